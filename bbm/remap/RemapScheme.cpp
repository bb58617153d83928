// The base of the reserved-area schemes (see RemapScheme.h).
#include "bbm/remap/RemapScheme.h"

#include <cstring>

#include "bbm/remap/RemapText.h"
#include "ose.h"

RemapScheme::RemapScheme(const BB_SCHEME_ARGS& a, const RemapLayout& layout)
    : BadBlockMgr(a),
      m_layout(layout),
      m_repl{nullptr, nullptr, nullptr, nullptr},
      m_repl_entries(0),
      m_remapped{0, 0, 0, 0} {}

RemapScheme::~RemapScheme() = default;

// ------------------------------------------------------------ tables

void RemapScheme::TablesFree() {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_block_map[d].Reset();
        m_repl_host[d].Reset();
        m_repl_heap[d].reset();
        m_table_page[d].Reset();
        m_repl[d] = nullptr;
        m_remapped[d] = 0;
    }
    m_repl_entries = 0;
}

void RemapScheme::TablesTake(u32 replEntries) {
    TablesFree();
    const char* file = m_layout.file;
    const char* msg = m_layout.no_memory;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_layout.translation == kByBlockMap) {
            u32* map = m_block_map[d].Take(m_api_p, m_dev_blocks, __LINE__, file, msg);
            std::memset(map, 0xFF, 4 * (size_t)m_dev_blocks);  // every entry BLOCK_UNMAPPED
        }
        if (m_layout.repl_memory == kReplInHost)
            m_repl[d] = m_repl_host[d].Take(m_api_p, replEntries, __LINE__, file, msg);
        u8* page = m_table_page[d].Take(m_api_p, m_page_sz_bytes, __LINE__, file, msg);
        std::memset(page, m_layout.page_fill, m_page_sz_bytes);
        if (m_layout.repl_memory == kReplInHeap) {
            m_repl_heap[d] = HeapTake<u32>(m_api_p, replEntries, __LINE__, file, msg);
            m_repl[d] = m_repl_heap[d].get();
        }
    }
    m_repl_entries = replEntries;
}

void RemapScheme::ReserveDeselect(u32 first, u32 end) {
    for (u32 b = first; b < end; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
}

// ------------------------------------------------------------ translation

void RemapScheme::OneToOne(u32 d) {
    m_remapped[d] = 0;
    u32* map = m_block_map[d].get();
    if (map)
        for (u32 m = 0; m < m_dev_blocks; ++m) map[m] = m;
}

void RemapScheme::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_layout.translation == kByBlockMap) {
            const u32* map = m_block_map[d].get();
            phys[d] = (map && logical < m_dev_blocks) ? map[logical] : BLOCK_UNMAPPED;
            continue;
        }
        phys[d] = logical;
        if (m_remapped[d] && m_bad_blk_list[d]) {
            for (u32 j = 0; j < m_bad_blk_listed[d] && j < m_repl_entries; ++j)
                if (m_bad_blk_list[d][j].blk == logical) {
                    phys[d] = m_repl[d][j];
                    break;
                }
        }
        if (phys[d] >= m_dev_blocks) MgrErrorRaise(40, __LINE__, m_layout.file, nullptr);
    }
}

u32 RemapScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

// ------------------------------------------------------------ replacement rules

void RemapScheme::ReplacementsClear(u32 d) {
    for (u32 j = 0; j < m_bad_blk_listed[d]; ++j) m_repl[d][j] = BLOCK_UNMAPPED;
}

bool RemapScheme::ReplacementsByRank(u32 d, u32 userEnd) {
    return ReplacementsByRank(d, userEnd, ReserveArea(0, 0, ReserveArea::kDownward));
}

bool RemapScheme::ReplacementsByRank(u32 d, u32 userEnd, const ReserveArea& idle) {
    const BadListView bad = List(d);
    const ReserveArea area = Reserve();
    const auto carriesData = [&](u32 block) { return block < userEnd && !idle.Contains(block); };
    for (u32 j = 0; j < bad.size(); ++j) {
        const u32 b = bad[j];
        u32 c = 0;
        // A replacement must lie in the reserve and must not be a block that
        // carries image data of its own (possible when the reserve is placed
        // below the top of the chip).
        if (area.NthFree(bad, bad.CountAtMost(b), &c) && !carriesData(c)) {
            m_repl[d][j] = c;
        } else {
            // The reserve is used up: a block that carries image data has no
            // place; a block that never does keeps no replacement.
            if (carriesData(b)) return false;
            m_repl[d][j] = BLOCK_UNMAPPED;
        }
    }
    return true;
}

u32 RemapScheme::ReplacementsByWalk(u32 d, ReserveArea::Walk& walk, u32 limit, bool floorIncluded) {
    const BadListView bad = List(d);
    const u32 floor = Reserve().First();
    ReplacementsClear(d);
    u32 j = 0;
    while (j < bad.size() && (walk.Next() > floor || (floorIncluded && walk.Next() == floor)) &&
           walk.Next() != BLOCK_UNMAPPED) {
        if (bad[j] > limit) break;
        u32 r = 0;
        if (!walk.Take(&r)) break;
        m_repl[d][j] = r;
        ++j;
    }
    return j;
}

// ------------------------------------------------------------ the scan

bool RemapScheme::SocketFail(u32 d, const char* line) {
    m_api_p->EvtLogPost(line);
    OneToOne(d);
    return m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool RemapScheme::BadBlocksReadNotify() {
    bool failedByBase[MAX_SOCKET_NUM];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_remapped[d] = 0;
        failedByBase[d] = m_bad_blk_listed[d] > m_blk_bad_max;  // its list is cut short
    }
    if (ScanChecks()) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) OneToOne(d);
        return true;
    }
    ScanBegin();
    bool go = true;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (failedByBase[d]) {  // reported by the framework
            SocketLeftAsIs(d);
            continue;
        }
        char line[128];
        if (!ReplacementsChoose(d, line, sizeof line)) {
            if (!SocketFail(d, line)) go = false;
            continue;
        }
        m_remapped[d] = 1;
        if (m_layout.page_build == kPageOfEachRemappedSocket) TablePageBuild(d);
    }
    ScanEnd();
    if (m_layout.page_build == kPagesOfAllAfterScan)
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) TablePageBuild(d);
    return !go;
}

// ------------------------------------------------------------ page data

void RemapScheme::PageCheck(u32, u32) {}

void RemapScheme::OtherPageData(u32, u32, DATA_MODE_E&, u8**) {}

void RemapScheme::TablePagesHand(u32, u32, u8** data) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_table_page[d].get();
}

void RemapScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    PageCheck(block, page);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (IsTablePage(block, page)) {
        mode = DATA_MODE_PER_DUT;
        TablePagesHand(block, page, data);
    } else {
        OtherPageData(block, page, mode, data);
    }
}

void RemapScheme::BlockMapDump() const {
    dbgprintf("%s", RbaText::kDbgRuleEq);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32* map = BlockMap(d);
        dbgprintf(RbaText::kDbgSocket, (int)SocketNumChange(d + 1));
        for (u32 m = 0; m < m_dev_blocks; ++m)
            if (map[m] != m) dbgprintf(RbaText::kDbgLogPhy, (int)m, (int)map[m]);
        dbgprintf("%s", RbaText::kDbgRuleDash);
    }
    dbgprintf("%s", RbaText::kDbgRuleEq);
}
