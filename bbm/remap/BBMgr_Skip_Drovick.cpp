// "Skip Drovick": the plain skip, with page 15 of block 0 replaced on every
// socket by the socket's list of bad blocks: the head CE FA AD BA, the count
// and the blocks, 32-bit little-endian, the tail AF DE FE CA, 0xFF to the
// main area's end, and in the spare area (clear of the bad-block marker) the
// CRC of the main area. Three or more bad blocks among blocks 0-3 fail the
// socket.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/Crc.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgr_Skip_Drovick : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_Drovick(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_Drovick() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    // The base's; the lists are taken whatever it answered.
    bool BadBlocksReadNotify() override;

    // The CRC of the table page: MSB-first 0x04C11DB7, the register
    // preloaded from data[0..3], no trailing zero bytes.
    static u32 calc_crc(const u8* data, int len);

private:
    static constexpr u32 kTablePage = 15;
    static constexpr u8 kHead[4] = {0xCE, 0xFA, 0xAD, 0xBA};
    static constexpr u8 kTail[4] = {0xAF, 0xDE, 0xFE, 0xCA};

    // Takes each socket's list; true: a socket failed and the host asked to stop.
    bool MapBlocks();
    u32 EntriesFit() const { return m_mainarea_sz_words < 12 ? 0 : (m_mainarea_sz_words - 12) / 4; }
    void TablePageBuild(u32 d);

    u32 m_head_magic;
    u32 m_tail_magic;
    u32 m_list_cnt[MAX_SOCKET_NUM];
    bool m_refused[MAX_SOCKET_NUM];
    HostArray<u8> m_page[MAX_SOCKET_NUM];
    HostArray<u32> m_bb_list[MAX_SOCKET_NUM];
    HostArray<u8> m_bb_hi[MAX_SOCKET_NUM];
    HostArray<u8> m_bb_lo[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_Skip_Drovick, 39, "Skip Drovick", "..\\BBMgr_Skip_Drovick")

constexpr u8 BBMgr_Skip_Drovick::kHead[4];
constexpr u8 BBMgr_Skip_Drovick::kTail[4];

BBMgr_Skip_Drovick::BBMgr_Skip_Drovick(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a, _BBFileName), m_head_magic(0), m_tail_magic(0), m_list_cnt{}, m_refused{} {
    // Asked before Initialize: the marker's spare byte follows from the page.
    m_bb_marker_offset = m_mainarea_sz_words == 2048 ? 0 : 5;
}

BBMgr_Skip_Drovick::~BBMgr_Skip_Drovick() { dbgprintf("%s", DrovickText::kDtor); }

void BBMgr_Skip_Drovick::Initialize() {
    m_head_magic = 0xCEFAADBA;
    m_tail_magic = 0xAFDEFECA;
    const u32 page = m_mainarea_sz_words + m_spare_sz_words;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_list_cnt[d] = 0;
        if (!m_page[d]) m_page[d].Take(m_api_p, page, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_bb_list[d]) m_bb_list[d].Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_bb_hi[d]) m_bb_hi[d].Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_bb_lo[d]) m_bb_lo[d].Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_page[d].get(), 0xFF, page);
        std::memset(m_bb_list[d].get(), 0xFF, (size_t)m_dev_blocks * sizeof(u32));
    }
    m_bb_marker_offset = m_mainarea_sz_words == 2048 ? 0 : 5;
    BadBlockMgr::Initialize();
}

bool BBMgr_Skip_Drovick::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    const bool mapped_stop = MapBlocks();
    return stop || mapped_stop;
}

bool BBMgr_Skip_Drovick::MapBlocks() {
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 c = m_bad_blk_listed[d] < m_dev_blocks ? m_bad_blk_listed[d] : m_dev_blocks;
        u32 early = 0;
        for (u32 k = 0; k < c; ++k) {
            const u32 b = m_bad_blk_list[d][k].blk;
            m_bb_hi[d][k] = (u8)((b >> 8) & 0xFFu);
            m_bb_lo[d][k] = (u8)(b & 0xFFu);
            m_bb_list[d][k] = (u32)m_bb_hi[d][k] << 8 | m_bb_lo[d][k];
            if (b < 4) {
                ++early;
                if (early == 3 || early == 4) {
                    char line[64];
                    std::snprintf(line, sizeof line, DrovickText::kEarlyBad, (int)d);
                    m_api_p->EvtLogPost(line);
                    if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
                }
            }
        }
        m_list_cnt[d] = c;
        m_refused[d] = c > EntriesFit();
        if (m_refused[d]) {
            char line[96];
            std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, (int)SocketNumChange(d + 1), (int)c);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
        }
    }
    return stop;
}

u32 BBMgr_Skip_Drovick::calc_crc(const u8* data, int len) {
    return kCrc32Preloaded.Compute(data, len < 0 ? 0 : (size_t)len);
}

void BBMgr_Skip_Drovick::TablePageBuild(u32 d) {
    const u32 W = m_mainarea_sz_words;
    const u32 page_bytes = W + m_spare_sz_words;
    u8* page = m_page[d].get();
    std::memset(page, 0xFF, page_bytes);
    const u32 c = m_list_cnt[d];
    std::memcpy(page, kHead, 4);
    PutLE32(page + 4, c);
    for (u32 k = 0; k < c; ++k) PutLE32(page + 8 + 4 * k, m_bb_list[d][k]);
    std::memcpy(page + 8 + 4 * c, kTail, 4);
    const u32 crc_at = W == 2048 ? W + 1 : W;
    if (crc_at + 4 <= page_bytes) PutLE32(page + crc_at, calc_crc(page, (int)W));
}

void BBMgr_Skip_Drovick::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page != kTablePage) return;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_refused[d]) {
            data[d] = nullptr;
            continue;
        }
        TablePageBuild(d);
        data[d] = m_page[d].get();
    }
}
