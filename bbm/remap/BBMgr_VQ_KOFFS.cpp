// "MTK_MTD_MP" (ID 214): a reserve of M + 2 blocks at the top of the chip,
// whose first two good blocks hold the KoFFS map sectors; bad user blocks
// take replacements from the reserve's top downward. The map travels in page
// 0 of two image blocks (n - M - 1: copy 0, n - M - 2: copy 1, n the blocks
// programmed), which go to the two map blocks of each socket; the image
// blocks above them have no block. A socket whose replacements would reach
// the map blocks, or lie past the sector's 120 entries, is failed.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/KoFFSMapSector.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgr_VQ_KOFFS : public BadBlockMgr {
public:
    explicit BBMgr_VQ_KOFFS(const BB_SCHEME_ARGS& a);
    ~BBMgr_VQ_KOFFS() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    // Socket d's replacements and its two sectors; false, with the socket's
    // event-log line, when its replacements cannot be recorded.
    bool SectorsBuild(u32 d, char* line, size_t size);

    u32 m_map_lblk1;
    u32 m_map_lblk2;
    u32 m_rba_start;
    u32 m_Map_PhyBlk_1[MAX_SOCKET_NUM];
    u32 m_Map_PhyBlk_2[MAX_SOCKET_NUM];
    bool m_failed[MAX_SOCKET_NUM];  // failed at the last scan: no map pages
    HeapArray<u8> m_map_sector_a[MAX_SOCKET_NUM];
    HeapArray<u8> m_map_sector_b[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_VQ_KOFFS, 214, "MTK_MTD_MP", "..\\BBMgr_VQ_KOFFS")

BBMgr_VQ_KOFFS::BBMgr_VQ_KOFFS(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_map_lblk1(0), m_map_lblk2(0), m_rba_start(0), m_Map_PhyBlk_1{}, m_Map_PhyBlk_2{},
      m_failed{} {
    dbgprintf("%s", KoffsText::kCtor);
}

BBMgr_VQ_KOFFS::~BBMgr_VQ_KOFFS() { dbgprintf("%s", KoffsText::kDtor); }

void BBMgr_VQ_KOFFS::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("%s", KoffsText::kDbgInitialize);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_map_sector_a[d])
            m_map_sector_a[d] = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_map_sector_b[d])
            m_map_sector_b[d] = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_map_sector_a[d].get(), 0xFF, m_page_sz_bytes);
        std::memset(m_map_sector_b[d].get(), 0xFF, m_page_sz_bytes);
        m_failed[d] = false;
    }
    const u32 M = m_blk_bad_max;
    if (M > KoFFSMapSector::kEntries) {
        char line[128];
        std::snprintf(line, sizeof line, KoffsText::kEvtTooManyAllowed, (int)M);
        m_api_p->EvtLogPost(line);
        MgrErrorRaise(553, __LINE__, _BBFileName, KoffsText::kTooManyAllowed);
    }
    // The map blocks and the reserve must both fit: n - M - 2 and N - M - 2
    // would wrap otherwise (n <= N).
    const u32 n = NumBlocksProgGet();
    if (n < M + 2) MgrErrorRaisef(553, __LINE__, _BBFileName, KoffsText::kNoRoomForMap, n, M + 2);
    m_map_lblk1 = n - M - 1;
    m_map_lblk2 = n - M - 2;
    char line[200];
    std::snprintf(line, sizeof line, KoffsText::kEvtMapBlocks, (int)m_map_lblk1, (int)m_map_lblk2);
    m_api_p->EvtLogPost(line);
    m_rba_start = m_dev_blocks - M - 2;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_Map_PhyBlk_1[d] = m_map_lblk1;
        m_Map_PhyBlk_2[d] = m_map_lblk2;
    }
    m_api_p->BlockSelectedSet(1, m_map_lblk1, 1);
    m_api_p->BlockSelectedSet(1, m_map_lblk2, 1);
    m_api_p->BlockSelectionCommit();
}

bool BBMgr_VQ_KOFFS::BadBlocksReadNotify() {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        for (u32 j = 0; j < m_bad_blk_listed[d]; ++j) m_bad_blk_list[d][j].replace_blk = m_bad_blk_list[d][j].blk;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_Map_PhyBlk_1[d] = SkipBlockGet(d, m_rba_start + 1, m_rba_start);
        m_Map_PhyBlk_2[d] = SkipBlockGet(d, m_rba_start, m_rba_start);
    }
    dbgprintf(KoffsText::kDbgMapPhyBlk1, m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1], m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
    dbgprintf(KoffsText::kDbgMapPhyBlk2, m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1], m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        char line[128];
        m_failed[d] = !SectorsBuild(d, line, sizeof line);
        if (!m_failed[d]) continue;
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
    }
    return stop;
}

bool BBMgr_VQ_KOFFS::SectorsBuild(u32 d, char* line, size_t size) {
    const u32 M = m_blk_bad_max;
    const u32 N = m_dev_blocks;
    const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
    u32 entries[KoFFSMapSector::kEntries];
    for (u32 i = 0; i < KoFFSMapSector::kEntries; ++i) entries[i] = i < M + 2 ? KoFFSMapSector::kFree : KoFFSMapSector::kUnused;
    const auto mark = [&](u32 block, u32 value) {
        const u32 i = block - m_rba_start;
        if (i < KoFFSMapSector::kEntries) entries[i] = value;
    };
    mark(m_Map_PhyBlk_1[d], KoFFSMapSector::kMapBlock);
    mark(m_Map_PhyBlk_2[d], KoFFSMapSector::kMapBlock);
    // Replacements from the top down to the block above the upper map block.
    const ReserveArea area(m_Map_PhyBlk_1[d] + 1, N, ReserveArea::kDownward);
    ReserveArea::Walk walk(area, bad);
    u32 users = 0;
    for (u32 j = 0; j < bad.size(); ++j) users += bad[j] < m_rba_start;
    for (u32 j = 0; j < bad.size(); ++j) {
        BadBlkTable& e = m_bad_blk_list[d][j];
        if (e.blk >= m_rba_start) {
            e.replace_blk = e.blk;
            mark(e.blk, KoFFSMapSector::kBad);
            continue;
        }
        u32 r = 0;
        if (!walk.Take(&r)) {
            std::snprintf(line, size, KoffsText::kRsvTooSmall, (int)users, (int)(d + 1));
        } else if (r - m_rba_start >= KoFFSMapSector::kEntries) {
            std::snprintf(line, size, KoffsText::kEntryPastMap, (int)r, (int)(d + 1));
        } else {
            e.replace_blk = r;
            mark(r, e.blk);
            continue;
        }
        // Nothing of the socket is moved.
        for (u32 k = 0; k < bad.size(); ++k) m_bad_blk_list[d][k].replace_blk = m_bad_blk_list[d][k].blk;
        return false;
    }
    KoFFSMapSector::Build(m_map_sector_b[d].get(), 1, 0, entries, KoFFSMapSector::kEntries);
    KoFFSMapSector::Build(m_map_sector_a[d].get(), 0, 0, entries, KoFFSMapSector::kEntries);
    return true;
}

void BBMgr_VQ_KOFFS::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (logical == m_map_lblk1) {
            phys[d] = m_Map_PhyBlk_1[d];
        } else if (logical == m_map_lblk2) {
            phys[d] = m_Map_PhyBlk_2[d];
        } else if (logical > m_map_lblk1) {
            phys[d] = BLOCK_UNMAPPED;  // the reserve's place in the image
        } else {
            phys[d] = BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]).ReplacementOf(logical);
        }
    }
}

void BBMgr_VQ_KOFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || (block != m_map_lblk1 && block != m_map_lblk2)) return;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_failed[d])
            data[d] = nullptr;
        else
            data[d] = block == m_map_lblk1 ? m_map_sector_a[d].get() : m_map_sector_b[d].get();
    }
}
