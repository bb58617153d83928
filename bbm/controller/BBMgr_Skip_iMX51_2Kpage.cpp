// "Skip_iMX51_2Kpage": for chips of 2048-byte main areas behind an i.MX51
// controller. The image is laid out with the plain skip from block 0
// (logical blocks below N - M; N device blocks, M maximum bad blocks); SMP
// partitions, given in bytes, only decide which blocks are programmed: each
// partition's data blocks on, the rest of it off, everything after the last
// partition up to N - 3 off, blocks N - 2 and N - 1 on. Each socket gets a
// Linux-MTD-style table from its own bad blocks: the main copy "Bbt0" for
// logical block N - 1 and the mirror "1tbB" for N - 2, on the two highest
// good of the top four blocks (the main copy on the higher). Table page:
// 2-bit entries in bytes 0..511 (blocks 0..2047), the tag 42 62 74 30 01 FF
// FF FF (mirror 31 74 62 42 ...) at 512, the controller's 4-bit BCH parity
// of bytes 0..519 at 520, the rest 0xFF.
//
// A socket fails, its map still built, when fewer than two of its top four
// blocks are good, when a table block also receives an image block, or when
// one of its bad blocks lies beyond the table's entries.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Mx51Bch.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "ose.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    static constexpr u32 kPartitions = 16;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kTableEntries = 2048;
    static constexpr u32 kTagAt = 512;
    static constexpr u32 kParityAt = 520;
    static constexpr u32 kTopBlocks = 4;

    explicit BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_iMX51_2Kpage() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override { return m_dev_blocks; }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    // The 8-byte parity of a 520-byte chunk.
    static void ECC_Skip_iMX51_8BYTE(const u8* chunk, u8* ecc8);

private:
    void SelectionApply();
    void TableBuild(u32 d, MtdBbtCopy copy);
    void TablesPlace(u32 d);
    u8* TablePage(u32 d, MtdBbtCopy copy) {
        return m_tables.get() + 2 * m_page_sz_bytes * d + (copy == kMtdBbtMain ? m_page_sz_bytes : 0);
    }
    void Fail(u32 d, u32 address) { m_api_p->SocketFailReport(6, (u8)(1u << d), address, 1); }

    SmpPartitionModel m_parts;
    HostArray<u32> m_map[MAX_SOCKET_NUM];  // N entries; BLOCK_UNMAPPED = not mapped
    HostArray<u8> m_tables;                // per DUT: mirror page, then main page
    HeapArray<u8> m_flags;                 // the table's entries: 1 = bad on the DUT being built
};

BB_SCHEME_UNIT(BBMgr_Skip_iMX51_2Kpage, 197, "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage")

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a), m_parts(a.api_p, _BBFileName, a.dev_blocks, a.pages_per_blk, kPartitions) {
    u32 offset = m_bb_marker_offset;
    const SchemeSetting settings[] = {SchemeSetting::Optional(BBText::kSettingBBMarkerOffset, &offset, offset)};
    SettingsRead(settings, _BBFileName);
    m_bb_marker_offset = offset;
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() { dbgprintf("%s", Mx51Text::kDtor197); }

void BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(const u8* chunk, u8* ecc8) {
    Mx51BchEcc(chunk, kParityAt, 4, ecc8);
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BadBlockMgr::Initialize();
    m_parts.ReadSettings(*this, PartitionMaps::PartitionUnits::kBytes, m_pages_per_blk * m_mainarea_sz_bytes,
                         PartitionMaps::EndRounding::kWholeBlocks);
    if (m_mainarea_sz_bytes != kMainBytes || m_dev_blocks < kTopBlocks) {
        dbgprintf("%s", Mx51Text::kPageSize197);
        MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }
    for (auto& m : m_map)
        if (!m) m.Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, Mx51Text::kNoMemory);
    SelectionApply();
    if (!m_tables) m_tables.Take(m_api_p, 2 * MAX_SOCKET_NUM * m_page_sz_bytes, __LINE__, _BBFileName, Mx51Text::kNoMemory);
    if (!m_flags) m_flags = HeapTake<u8>(m_api_p, kTableEntries, __LINE__, _BBFileName, Mx51Text::kNoMemory);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 b = 0; b < m_dev_blocks; ++b) m_map[d][b] = BLOCK_UNMAPPED;
        TableBuild(d, kMtdBbtMirror);
        TableBuild(d, kMtdBbtMain);
    }
}

void BBMgr_Skip_iMX51_2Kpage::SelectionApply() {
    const u32 N = m_dev_blocks;
    const u32 P = m_parts.Count();
    // The model keeps every partition inside the device and in order.
    for (u32 j = 0; j < P; ++j) {
        const u32 start = m_parts.Start(j), len = m_parts.Length(j), end = m_parts.End(j);
        for (u32 b = start; b <= end; ++b) m_api_p->BlockSelectedSet(1, b, b - start < len);
    }
    if (P > 0) {
        // With no partition nothing below N - 2 is deselected.
        for (u32 b = m_parts.End(P - 1) + 1; b + 2 < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    }
    m_api_p->BlockSelectedSet(1, N - 2, true);
    m_api_p->BlockSelectedSet(1, N - 1, true);
    m_api_p->BlockSelectionCommit();
}

void BBMgr_Skip_iMX51_2Kpage::TableBuild(u32 d, MtdBbtCopy copy) {
    const u32 blocks = m_dev_blocks < kTableEntries ? m_dev_blocks : kTableEntries;
    for (u32 b = 0; b < kTableEntries; ++b) m_flags[b] = 0;
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 listed = list ? m_bad_blk_listed[d] : 0;
    for (u32 i = 0; i < listed; ++i)
        if (list[i].blk < blocks) m_flags[list[i].blk] = 1;  // beyond the entries: the socket has failed
    u8* page = TablePage(d, copy);
    const MtdBbtPlacement where{0, kTableEntries / 4, kTagAt, 7};  // byte 519 stays 0xFF
    MtdBbtBuildPage(page, m_page_sz_bytes, where, copy, m_flags.get(), blocks);
    ECC_Skip_iMX51_8BYTE(page, page + kParityAt);
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (!m_tables) return false;  // Initialize did not finish
    const u32 N = m_dev_blocks;
    const u32 M = m_blk_bad_max;
    u32 phys[MAX_SOCKET_NUM];
    for (auto& m : m_map)
        for (u32 b = 0; b < N; ++b) m[b] = BLOCK_UNMAPPED;
    for (u32 l = 0; l + M < N; ++l) {
        BBMgr_Skip::BlockNumTranslate(l, phys, 0);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) m_map[d][l] = phys[d];
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        TablesPlace(d);
        TableBuild(d, kMtdBbtMirror);
        TableBuild(d, kMtdBbtMain);
    }
    return false;
}

void BBMgr_Skip_iMX51_2Kpage::TablesPlace(u32 d) {
    const u32 N = m_dev_blocks;
    const int skt = (int)SocketNumChange(d + 1);
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 listed = list ? m_bad_blk_listed[d] : 0;
    // The list is ascending: its last entry is the highest bad block.
    if (listed > 0 && list[listed - 1].blk >= kTableEntries) {
        u32 i = 0;
        while (list[i].blk < kTableEntries) ++i;
        char line[128];
        std::snprintf(line, sizeof line, ImxNfcText::kBadBeyondTable, (int)list[i].blk, skt, (int)kTableEntries);
        m_api_p->EvtLogPost(line);
        Fail(d, 0);
    }
    u32 found[2] = {BLOCK_UNMAPPED, BLOCK_UNMAPPED};
    u32 good = 0;
    for (u32 k = 1; k <= 2; ++k) {
        const u32 b = TopGoodBlock(list, listed, N, k);
        if (b == BLOCK_UNMAPPED || b + kTopBlocks < N) break;
        found[good++] = b;
    }
    if (good < 2) {
        char line[128];
        std::snprintf(line, sizeof line, Mx51Text::kNoTableBlocks, (int)(kTopBlocks - good), skt);
        m_api_p->EvtLogPost(line);
        Fail(d, kTopBlocks - good);
        return;
    }
    // An image block the skip puts on a table block would be overwritten.
    for (u32 l = 0; l + 2 < N; ++l) {
        const u32 b = m_map[d][l];
        if ((b != found[0] && b != found[1]) || !m_api_p->BlockSelectedGet(1, l)) continue;
        char line[128];
        std::snprintf(line, sizeof line, Mx51Text::kTopBlockHoldsData, (int)b, skt, (int)l);
        m_api_p->EvtLogPost(line);
        Fail(d, b);
        return;
    }
    m_map[d][N - 1] = found[0];
    m_map[d][N - 2] = found[1];
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = m_map[d] && logical < m_dev_blocks ? m_map[d][logical] : BLOCK_UNMAPPED;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || (block != m_dev_blocks - 1 && block != m_dev_blocks - 2) || !m_tables) return;
    const MtdBbtCopy copy = block == m_dev_blocks - 1 ? kMtdBbtMain : kMtdBbtMirror;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = TablePage(d, copy);
}
