// "Skip BBT": the plain skip from block 0, with the pages of logical block 0
// replaced per socket by the socket's block map: for every logical block of
// the usable area (M = device blocks - maximum bad blocks) the physical block
// it went to, as a big-endian 16-bit number, main-area bytes / 2 entries per
// page. "Special partition end block" ends the programmed area early.
#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "ose.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    BBMgr_Skip_BBT(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_BBT() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    // Entries on one table page (main-area bytes / 2).
    u32 EntriesPerPage() const { return m_mainarea_sz_bytes / 2; }
    // The last table page: ceil((M + 1) / e) - 1.
    u32 LastTablePage() const;

private:
    u16 m_end_block;
    HostArray<u16> m_map[MAX_SOCKET_NUM];  // per DUT, M + 1 entries
    HostArray<u8> m_page[MAX_SOCKET_NUM];  // per DUT, page bytes + 100
    u32 m_mapped;                          // M
};

BB_SCHEME_UNIT(BBMgr_Skip_BBT, 247, "Skip BBT", "..\\BBMgr_Skip_BBT")

BBMgr_Skip_BBT::BBMgr_Skip_BBT(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a, _BBFileName), m_end_block(0), m_mapped(0) {}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() { dbgprintf("%s", BBText::kDtorSkip); }

u32 BBMgr_Skip_BBT::LastTablePage() const {
    const u32 e = EntriesPerPage();
    return e == 0 ? 0 : (m_mapped + 1 + e - 1) / e - 1;
}

void BBMgr_Skip_BBT::Initialize() {
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    m_mapped = N - m_blk_bad_max;

    // The end block is kept in 16 bits.
    u32 end = N;
    const u32 endMax = N < 0xFFFFu ? N : 0xFFFFu;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(SkipBbtText::kSettingEndBlock, &end, N).Range(0, endMax, SkipBbtText::kEndBlockRange),
    };
    SettingsRead(settings, _BBFileName);
    m_end_block = (u16)end;

    if (EntriesPerPage() == 0 || LastTablePage() >= m_pages_per_blk)
        MgrErrorRaise(552, __LINE__, _BBFileName, SkipBbtText::kTooManyTablePages);

    for (u32 b = m_end_block; b < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectedSet(1, 0, true);
    m_api_p->BlockSelectionCommit();

    const u32 pageBuf = m_page_sz_bytes + 100;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_map[d]) {
            m_map[d].Take(m_api_p, (size_t)m_mapped + 1, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
            for (u32 i = 0; i <= m_mapped; ++i) m_map[d][i] = 0xFFFF;
        }
        if (!m_page[d]) {
            m_page[d].Take(m_api_p, pageBuf, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
            for (u32 i = 0; i < pageBuf; ++i) m_page[d][i] = 0xFF;
        }
    }
}

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!m_map[0]) return stop;  // Initialize did not finish
    u32 phys[MAX_SOCKET_NUM];
    for (u32 i = 0; i < m_mapped; ++i) {
        BBMgr_Skip::BlockNumTranslate(i, phys, 0);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) m_map[d][i] = (u16)phys[d];
    }
    return stop;
}

void BBMgr_Skip_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != 0 || !m_page[0]) return;

    const u32 e = EntriesPerPage();
    const u32 g = LastTablePage();
    const u32 h = m_mapped % e;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = m_page[d].get();
        for (u32 i = 0; i < m_page_sz_bytes; ++i) buf[i] = 0xFF;
        u32 count = 0;
        if (page < g) {
            count = e;
        } else if (page == g) {
            // A socket with h or more bad blocks gets no entries on the last page.
            const u32 c = m_bad_blk_listed[d];
            count = c < h ? h - c : 0;
        }
        const u32 first = page * e;
        for (u32 k = 0; k < count && first + k < m_mapped; ++k) PutBE16(buf + 2 * k, m_map[d][first + k]);
        data[d] = buf;
    }
}
