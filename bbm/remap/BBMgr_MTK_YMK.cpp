// "YMK NAND Training" (ID 148): a reserve of "Bad Block Table Size" + 2
// blocks at the chip's top; bad user blocks take replacements from its
// bottom upward, and the last two logical blocks go to the two highest good
// blocks, where three page types of each socket replace bytes of the image's
// own pages: page 0 the next free reserve block, page 3 a bit mask of the bad
// user blocks, pages 4 .. the list of bad user blocks; each with a two-value
// code per 256-byte chunk in the spare area on large pages. The logical
// blocks between the user blocks and the two table blocks have no block.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgr_MTK_YMK : public BadBlockMgr {
public:
    explicit BBMgr_MTK_YMK(const BB_SCHEME_ARGS& a);
    ~BBMgr_MTK_YMK() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override { return m_dev_blocks; }
    u32 NumBlocksReadGet() override { return m_dev_blocks; }
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}

private:
    // Each socket's replacements, table blocks and tables; true = stop.
    bool CalculateReplacementBlks();
    // Socket d's; false, with its event-log line, when it cannot be built.
    bool SocketTables(u32 d, char* line, size_t size);
    // The spare code of the page's first 2048 main bytes.
    void UpdateECCLargeBlk(u8* page, u8* spare) const;
    u32 ListPages() const { return (m_usBBTSize + ListBytesPerPage() - 1) / ListBytesPerPage(); }
    u32 ListBytesPerPage() const { return m_mainarea_sz_bytes / 2 ? m_mainarea_sz_bytes / 2 : 1; }

    u32 m_rba_start;
    u32 m_rba_size;
    u32 m_uba_start;
    u32 m_usBitMaskSize;
    u32 m_usBBTSize;
    u32 m_page_bytes;
    u32 m_user_blocks;
    u32 m_next_repl[MAX_SOCKET_NUM];
    u32 m_tbl_blk[MAX_SOCKET_NUM][2];
    bool m_failed[MAX_SOCKET_NUM];
    HeapArray<u8> m_bbt_buf[MAX_SOCKET_NUM];  // 2-byte entries, m_usBBTSize of them
    HeapArray<u8> m_bit_mask[MAX_SOCKET_NUM];
    HeapArray<u8> m_table_page[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_MTK_YMK, 148, "YMK NAND Training", "..\\BBMgr_MTK_YMK")

BBMgr_MTK_YMK::BBMgr_MTK_YMK(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_rba_start(0), m_rba_size(0), m_uba_start(0), m_usBitMaskSize(0), m_usBBTSize(0),
      m_page_bytes(0), m_user_blocks(0), m_next_repl{}, m_tbl_blk{}, m_failed{} {
    dbgprintf("%s", YmkText::kCtor);
}

BBMgr_MTK_YMK::~BBMgr_MTK_YMK() { dbgprintf("%s", YmkText::kDtor); }

void BBMgr_MTK_YMK::Initialize() {
    const SchemeSetting settings[] = {
        SchemeSetting::Required(YmkText::kSettingBBTSize, &m_usBBTSize),
        SchemeSetting::Required(YmkText::kSettingBitMaskSize, &m_usBitMaskSize),
    };
    SettingsRead(settings, _BBFileName);
    dbgprintf(YmkText::kDbgBBTSize, (int)m_usBBTSize);
    dbgprintf(YmkText::kDbgBitMaskSize, (int)m_usBitMaskSize);
    const u32 N = m_dev_blocks;
    // The reserve is checked before the table sizes it and the lists take
    // memory: a reserve larger than the chip would wrap its start.
    const u64 rba_size = (u64)m_usBBTSize + 2;
    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kImageTooLarge);
    m_uba_start = 0;
    if (m_uba_start >= N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaExceeds);
    if (rba_size > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kRbaExceeds);
    m_rba_size = (u32)rba_size;
    m_rba_start = N - m_rba_size;
    if (m_rba_start + m_rba_size != N) MgrErrorRaise(553, __LINE__, _BBFileName, YmkText::kRbaNotAtEnd);
    if (m_uba_start >= m_rba_start && m_uba_start <= m_rba_start + m_rba_size)
        MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaInRba);
    // What the table pages carry: the bit mask in one main area, the list in
    // pages 4 .. of the block.
    if (m_usBitMaskSize > m_mainarea_sz_bytes)
        MgrErrorRaisef(553, __LINE__, _BBFileName, YmkText::kBitMaskPastPage, m_usBitMaskSize, m_mainarea_sz_bytes);
    if ((u64)4 + ListPages() > m_pages_per_blk)
        MgrErrorRaisef(553, __LINE__, _BBFileName, YmkText::kListPastBlock, m_usBBTSize, ListPages(), m_pages_per_blk);
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();
    m_page_bytes = m_page_sz_bytes;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_bbt_buf[d] = HeapTake<u8>(m_api_p, 2 * (size_t)m_usBBTSize, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        m_bit_mask[d] = HeapTake<u8>(m_api_p, m_usBitMaskSize, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        m_table_page[d] = HeapTake<u8>(m_api_p, m_page_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_bbt_buf[d].get(), 0xFF, 2 * (size_t)m_usBBTSize);
        std::memset(m_bit_mask[d].get(), 0xFF, m_usBitMaskSize);
        std::memset(m_table_page[d].get(), 0xFF, m_page_bytes);
        m_next_repl[d] = m_rba_start;
        m_tbl_blk[d][0] = N - 1;
        m_tbl_blk[d][1] = N - 2;
        m_failed[d] = false;
    }
    const u32 used = m_uba_start < m_rba_start ? m_uba_start + m_rba_size : m_uba_start;
    m_user_blocks = m_img_blocks > used ? m_img_blocks - used : 0;
    for (u32 b = m_rba_start; b + 2 < N; ++b) m_api_p->BlockSelectedSet(1, b, 0);
    m_api_p->BlockSelectedSet(1, N - 2, 1);
    m_api_p->BlockSelectedSet(1, N - 1, 1);
    m_api_p->BlockSelectionCommit();
}

bool BBMgr_MTK_YMK::BadBlocksReadNotify() {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_failed[d] = false;
        for (u32 j = 0; j < m_bad_blk_listed[d]; ++j) m_bad_blk_list[d][j].replace_blk = m_bad_blk_list[d][j].blk;
    }
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return CalculateReplacementBlks();
}

bool BBMgr_MTK_YMK::CalculateReplacementBlks() {
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        char line[128];
        if (SocketTables(d, line, sizeof line)) continue;
        // Nothing of the socket is moved, and it gets no table pages.
        for (u32 j = 0; j < m_bad_blk_listed[d]; ++j) m_bad_blk_list[d][j].replace_blk = m_bad_blk_list[d][j].blk;
        m_failed[d] = true;
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
    }
    return stop;
}

bool BBMgr_MTK_YMK::SocketTables(u32 d, char* line, size_t size) {
    const u32 N = m_dev_blocks;
    const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
    u8* mask = m_bit_mask[d].get();
    std::memset(mask, 0xFF, m_usBitMaskSize);
    // The table blocks: the highest good block and the next one below it.
    const ReserveArea top(0, N, ReserveArea::kDownward);
    if (!top.NthFree(bad, 1, &m_tbl_blk[d][0]) || !top.NthFree(bad, 2, &m_tbl_blk[d][1])) {
        std::snprintf(line, size, YmkText::kTableOverflow, (int)bad.size(), (int)(d + 1));
        return false;
    }
    // Replacements upward from the reserve's start, below the table blocks.
    const ReserveArea rba(m_rba_start, m_tbl_blk[d][1], ReserveArea::kUpward);
    ReserveArea::Walk walk(rba, bad);
    u32 users = 0;
    for (u32 j = 0; j < bad.size(); ++j) {
        const u32 b = bad[j];
        if (b >= m_rba_start) continue;  // stays where it is
        ++users;
        u32 r = 0;
        if (!walk.Take(&r)) {
            std::snprintf(line, size, YmkText::kTableOverflow, (int)bad.size(), (int)(d + 1));
            return false;
        }
        if (b / 8 >= m_usBitMaskSize) {
            std::snprintf(line, size, YmkText::kBitMaskTooSmall, (int)b, (int)m_usBitMaskSize, (int)(d + 1));
            return false;
        }
        mask[b / 8] = (u8)(mask[b / 8] & ~(1u << (b % 8)));
        m_bad_blk_list[d][j].replace_blk = r;
    }
    m_next_repl[d] = users ? walk.Next() : m_rba_start;
    // The chip carries m_usBBTSize bytes of the list.
    if (2 * (u64)users > m_usBBTSize) {
        std::snprintf(line, size, YmkText::kListTooLong, (int)users, (int)m_usBBTSize, (int)(d + 1));
        return false;
    }
    u8* list = m_bbt_buf[d].get();
    std::memset(list, 0xFF, 2 * (size_t)m_usBBTSize);
    u32 k = 0;
    for (u32 j = 0; j < bad.size(); ++j)
        if (bad[j] < m_rba_start) PutLE16(list + 2 * k++, (u16)bad[j]);
    return true;
}

void BBMgr_MTK_YMK::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 N = m_dev_blocks;
    if (logical >= NumBlocksProgGet()) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    if (logical >= m_user_blocks) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
            phys[d] = logical + 2 >= N ? m_tbl_blk[d][N - 1 - logical] : BLOCK_UNMAPPED;
        return;
    }
    u32 p = logical + m_uba_start;
    if (m_uba_start <= m_rba_start && m_rba_start <= p) p += m_rba_size;
    if (p >= N) MgrErrorRaise(553, __LINE__, _BBFileName, YmkText::kEffectiveBlockExceeds);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]).ReplacementOf(p);
}

u32 BBMgr_MTK_YMK::NumWordsProgPerPageGet(u32 block, u32) {
    if (!m_bProgSpare && block < m_user_blocks) return m_mainarea_sz_words;
    return m_mainarea_sz_words + m_spare_sz_words;
}

u32 BBMgr_MTK_YMK::NumWordsReadPerPageGet(u32, u32) {
    return m_mainarea_sz_words + (m_bProgSpare ? m_spare_sz_words : 0);
}

void BBMgr_MTK_YMK::UpdateECCLargeBlk(u8* page, u8* spare) const {
    // Chunks inside the main area whose fields lie in the spare area.
    for (u32 c = 0; c < 8 && 256 * (c + 1) <= m_mainarea_sz_bytes; ++c) {
        const u32 at = 16 * (c / 2) + 8 + 4 * (c % 2);
        if (at + 4 > m_spare_sz_bytes) break;
        const SwHammingParities h = SwHammingParity(page + 256 * c, 256, 11);
        PutLE16(spare + at, (u16)h.p);
        PutLE16(spare + at + 2, (u16)h.q);
    }
}

void BBMgr_MTK_YMK::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 N = m_dev_blocks;
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block + 2 < N) return;
    const bool list = page >= 4 && page - 4 < ListPages();
    if (page != 0 && page != 3 && !list) return;
    if (page == 3) dbgprintf(YmkText::kDbgMakeBitMask, (int)block, (int)page);
    if (list) dbgprintf(YmkText::kDbgMakeBadBlk, (int)block, (int)page);
    const u8* image = data[0];
    mode = DATA_MODE_PER_DUT;
    const u32 E = ListBytesPerPage();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_failed[d]) {
            data[d] = nullptr;
            continue;
        }
        u8* p = m_table_page[d].get();
        std::memcpy(p, image, m_page_bytes);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(p, 0, nullptr, 0);
        if (page == 0) {
            PutLE16(p + 12, (u16)m_next_repl[d]);
        } else if (page == 3) {
            std::memcpy(p, m_bit_mask[d].get(), m_usBitMaskSize);
        } else {
            const u32 k = page - 4;
            const u32 len = m_usBBTSize - k * E < E ? m_usBBTSize - k * E : E;
            std::memcpy(p, m_bbt_buf[d].get() + (size_t)k * E, len);
        }
        if (m_mainarea_sz_words > 512) UpdateECCLargeBlk(p, p + m_mainarea_sz_bytes);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(p, 0, nullptr, 0);
        data[d] = p;
    }
}
