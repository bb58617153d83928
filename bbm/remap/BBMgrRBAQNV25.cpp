// "RBAQNV25" (see BBMgrRBAQNV25.h).
#include "bbm/remap/BBMgrRBAQNV25.h"

#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/mpf/bch_ecc.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgrRBAQNV25, 275, "RBAQNV25", "..\\BBMgrRBAQNV25")

BBMgrRBAQNV25::BBMgrRBAQNV25(const BB_SCHEME_ARGS& a) : BBMgrRBAQNV25(a, _BBFileName) {}

BBMgrRBAQNV25::BBMgrRBAQNV25(const BB_SCHEME_ARGS& a, const char* file)
    : BBMgrRBA4BCM(a, RbaFamily{file,
                                RbaBbtPage::kSignature,
                                true,
                                &BchT4M14Ecc,
                                kPlainPage,
                                kCountListedAndPassed,
                                kTableInGap,
                                true,   // blank pages
                                true,   // m_blk_bad_max at most the RBA
                                true,   // the RBA's first block is a replacement too
                                true,   // block 0 reported
                                false,  // no map or page dump
                                true,   // "Reserved alloc"
                                Rba25Text::kDtor}) {}

void BBMgrRBAQNV25::Initialize() { GapInitialize(1984, 1976); }

void BBMgrRBAQNV25::GapInitialize(u32 rbaStart, u32 firstTableBlock) {
    const u32 N = m_dev_blocks;
    // A chip below the fixed RBA start has no room for the layout.
    if (N < rbaStart) MgrErrorRaisef(553, __LINE__, File(), Rba25Text::kChipTooSmall, (int)rbaStart);
    m_usRBAStart = rbaStart;
    m_rba_blocks = N - rbaStart;
    m_uba_start = 0;
    m_user_blocks = firstTableBlock;
    m_bbt_blk[0] = firstTableBlock;
    m_bbt_blk[1] = firstTableBlock + 1;
    m_countBelow = firstTableBlock;
    m_walkLimit = rbaStart - 1;
    m_remapEnd = rbaStart;
    m_entryEnd = rbaStart;
    m_userPhysEnd = firstTableBlock;
    char line[96];
    std::snprintf(line, sizeof line, Rba25Text::kEvtTotalBlocks, (int)N, (int)m_rba_blocks);
    m_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, RbaText::kEvtUserStart, (int)m_uba_start);
    m_api_p->EvtLogPost(line);

    GeometryCheck();
    BadBlockMgr::Initialize();
    FamilyTablesTake();

    for (u32 b = m_bbt_blk[0]; b < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
    m_api_p->BlockSelectedSet(1, m_bbt_blk[0], true);
    dbgprintf(Rba25Text::kDbgBbtEnabled, (int)m_bbt_blk[0]);
    m_api_p->BlockSelectedSet(1, m_bbt_blk[1], true);
    dbgprintf(Rba25Text::kDbgBbtDuplicate, (int)m_bbt_blk[1]);
    m_api_p->BlockSelectionCommit();
}
