// "Skip ECC BL": the QMP partition scheme (16 partitions, the gap
// deselection with one commit per partition) whose page 0 of logical block 0
// is each socket's own: main bytes 8..39 hold the low bytes of the socket's
// physical blocks of logical blocks 1..32, and the spare area carries a
// 3-byte SmartMedia code per 256-byte sector (bytes 4s, 4s + 1, 4s + 2: ecc1,
// ecc0, ecc2 of sector s; the rest 0xFF). The page is laid out for 2048-byte
// main areas on an 8-bit bus; other devices are refused. The power-on scan
// uses the engine's own bad-block mark.
#include "BBSchemeUnit.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_Skip_ECC_BL : public QmpPartitionScheme {
public:
    explicit BBMgr_Skip_ECC_BL(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_ECC_BL() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override;

private:
    static constexpr u32 kTableBytes = 34;   // logical blocks 1..34
    static constexpr u32 kTableOffset = 8;   // main-area byte of entry 0
    static constexpr u32 kTableCopied = 32;  // entries in the page
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSectorBytes = 256;

    HostArray<u8> m_bl_table[MAX_SOCKET_NUM];  // low byte of the physical block of logical block k + 1
    HostArray<u8> m_bl_page[MAX_SOCKET_NUM];   // the socket's page 0 of logical block 0
};

BB_SCHEME_UNIT(BBMgr_Skip_ECC_BL, 261, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL")

BBMgr_Skip_ECC_BL::BBMgr_Skip_ECC_BL(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {}

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() { dbgprintf("%s", QmpEccText::kDtorEccBl); }

void BBMgr_Skip_ECC_BL::Initialize() {
    // Eight 256-byte sectors of an 8-bit 2048-byte main area, their codes in
    // the first 32 spare bytes: no other geometry has a place for them.
    if (m_dev_word_size != 1 || m_mainarea_sz_words != kMainBytes || m_spare_sz_words < 32 ||
        m_page_sz_bytes < kMainBytes)
        MgrErrorRaise(553, __LINE__, _BBFileName, QmpEccText::kGeometryNotSupported);
    QmpPartitionScheme::Initialize();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_bl_table[d]) {
            m_bl_table[d].Take(m_api_p, kTableBytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
            for (u32 k = 0; k < kTableBytes; ++k) m_bl_table[d][k] = 0xFF;
        }
        if (!m_bl_page[d]) {
            const u32 n = m_page_sz_bytes + 100;
            m_bl_page[d].Take(m_api_p, n, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
            for (u32 i = 0; i < n; ++i) m_bl_page[d][i] = 0xFF;
        }
    }
}

bool BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
    const bool stop = QmpPartitionScheme::BadBlocksReadNotify();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_bl_table[d]) continue;
        const u32* map = m_parts.Map(d);
        for (u32 k = 0; k < kTableBytes; ++k) {
            // Logical blocks past the device have no entry: 0xFF, as unmapped.
            const u32 logical = k + 1;
            const u32 phys = (map && logical < m_dev_blocks) ? map[logical] : BLOCK_UNMAPPED;
            m_bl_table[d][k] = (u8)(phys & 0xFFu);
        }
    }
    return stop;
}

void BBMgr_Skip_ECC_BL::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != 0 || page != 0) return;

    const u8* image = data[0];
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* p = m_bl_page[d].get();
        for (u32 i = 0; i < m_page_sz_bytes; ++i) p[i] = 0xFF;
        for (u32 i = 0; i < kMainBytes; ++i) p[i] = image[i];
        for (u32 k = 0; k < kTableCopied; ++k) p[kTableOffset + k] = m_bl_table[d][k];
        u8* spare = p + kMainBytes;
        for (u32 s = 0; s < kMainBytes / kSectorBytes; ++s) {
            u8 ecc0 = 0, ecc1 = 0, ecc2 = 0;
            SmartMediaEcc21(p + s * kSectorBytes, &ecc0, &ecc1, &ecc2);
            spare[4 * s] = ecc1;
            spare[4 * s + 1] = ecc0;
            spare[4 * s + 2] = ecc2;
        }
        data[d] = p;
    }
}

void BBMgr_Skip_ECC_BL::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_Skip_ECC_BL::SpecialMarkPrepare() {}

bool BBMgr_Skip_ECC_BL::HasSpecialBBmark() { return BadBlockMgr::HasSpecialBBmark(); }

u16* BBMgr_Skip_ECC_BL::GetSpecialBBmark() { return BadBlockMgr::GetSpecialBBmark(); }
