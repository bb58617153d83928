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
    FixedLayoutInitialize(FixedLayout{rbaStart, 0, firstTableBlock, {firstTableBlock, firstTableBlock + 1},
                                      firstTableBlock, firstTableBlock});

    for (u32 b = m_bbt_blk[0]; b < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
    m_api_p->BlockSelectedSet(1, m_bbt_blk[0], true);
    dbgprintf(Rba25Text::kDbgBbtEnabled, (int)m_bbt_blk[0]);
    m_api_p->BlockSelectedSet(1, m_bbt_blk[1], true);
    dbgprintf(Rba25Text::kDbgBbtDuplicate, (int)m_bbt_blk[1]);
    m_api_p->BlockSelectionCommit();
}
