// "VOR No Map style": the boot-area replacement in memory only.
#include "bbm/remap/BBMgrVOR_No_Map.h"

#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgrVOR_No_Map, 127, "VOR No Map style", "..\\BBMgr_VOR_No_Map")

namespace {
struct BootGeometry {
    u32 main_words;
    u32 pages;
    u32 area;
    u32 reserve;
};
const BootGeometry kFindNumBootBlocks[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};
}  // namespace

BBMgrVOR_No_Map::BBMgrVOR_No_Map(const BB_SCHEME_ARGS& a) : BadBlockMgr(a), m_area_blocks(0), m_reserve_blocks(0), m_dtor_text(VorText::kDtor) {
    Setup(_BBFileName);
}

BBMgrVOR_No_Map::BBMgrVOR_No_Map(const BB_SCHEME_ARGS& a, const char* unitFile)
    : BadBlockMgr(a), m_area_blocks(0), m_reserve_blocks(0), m_dtor_text(VorText::kDtor) {
    Setup(unitFile);
}

void BBMgrVOR_No_Map::Setup(const char* unitFile) {
    bool found = false;
    for (const BootGeometry& g : kFindNumBootBlocks)
        if (g.main_words == m_mainarea_sz_words && g.pages == m_pages_per_blk) {
            m_area_blocks = g.area;
            m_reserve_blocks = g.reserve;
            found = true;
            break;
        }
    if (!found) MgrErrorRaise(40, __LINE__, unitFile, VorText::kNoGeometry);
    for (auto& map : m_blk_map) map = HeapTake<u32>(m_api_p, m_area_blocks, __LINE__, unitFile, BBText::kNoEnoughMemory);
}

BBMgrVOR_No_Map::~BBMgrVOR_No_Map() { dbgprintf("%s", m_dtor_text); }

void BBMgrVOR_No_Map::Initialize() {
    BadBlockMgr::Initialize();
    for (u32 b = m_area_blocks - m_reserve_blocks; b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
}

u32 BBMgrVOR_No_Map::NumBlocksProgGet() {
    const u32 user = m_area_blocks - m_reserve_blocks;
    return m_img_blocks < user ? m_img_blocks : user;
}

u32 BBMgrVOR_No_Map::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BBMgrVOR_No_Map::BadCounted(u32 d) const { return m_bad_blk_listed[d]; }

bool BBMgrVOR_No_Map::AreaOnly() const { return false; }

void BBMgrVOR_No_Map::TooManyPost(u32 d, u32 count, bool& stop) {
    char line[128];
    const int skt = (int)SocketNumChange(d + 1);
    if (AreaOnly())
        std::snprintf(line, sizeof line, VorText::kTooManyBadConfig, skt, (int)count);
    else
        std::snprintf(line, sizeof line, VorText::kTooManyBad, skt, (int)count);
    m_api_p->EvtLogPost(line);
    if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
}

bool BBMgrVOR_No_Map::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    const u32 B = m_area_blocks;
    const u32 user = B - m_reserve_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadListView L(m_bad_blk_list[d], m_bad_blk_listed[d]);
        const u32 c = BadCounted(d);
        bool failed = false;
        if (BadAllowed() < c) {
            TooManyPost(d, c, stop);
            failed = true;
        }
        // The j-th bad user block takes the (j + 1)-th good block counted
        // down from B - 1; a reserve used up leaves the rest without a block
        // and fails the socket.
        u32* map = m_blk_map[d].get();
        for (u32 k = 0; k < B; ++k) map[k] = k;
        const ReserveArea rba(user, B, ReserveArea::kDownward);
        ReserveArea::Walk walk(rba, L);
        bool exhausted = false;
        for (u32 j = 0; j < L.size() && L[j] < user; ++j) {
            u32 r = 0;
            if (!exhausted && walk.Take(&r)) {
                map[L[j]] = r;
            } else {
                exhausted = true;
                map[L[j]] = BLOCK_UNMAPPED;
            }
        }
        if (exhausted && !failed) TooManyPost(d, c, stop);
    }
    return stop;
}

void BBMgrVOR_No_Map::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = logical < m_area_blocks ? m_blk_map[d][logical] : BLOCK_UNMAPPED;
}
