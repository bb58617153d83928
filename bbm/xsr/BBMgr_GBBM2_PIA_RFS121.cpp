// "Samsung GBBM2.2 For PIA File": a GBBM v2.2 volume (six special blocks per
// socket) for RFS images, with the partition page built from the numbered
// partition settings read up to the first one missing, five page kinds,
// one-sector block maps, the sector code in the large-page spare and the 2 KB
// sector form. Read-back covers the special blocks too.
#include "BBSchemeUnit.h"
#include "bbm/gbbm/GbbmV2.h"
#include "bbm/xsr/XsrText.h"
#include "ose.h"

namespace {

const u8 B = GBBM_SRC_BLANK;

// Blank blocks 1 and 2, first UPCB, second UPCB, first LPCB, second LPCB.
const GbbmRowPlan kBlankRow = {{B, B, B, B}, {B, B, B, B}, {Gbbm2kBlankPlan(), Gbbm2kBlankPlan()}};
const GbbmRowPlan kRows[6] = {
    kBlankRow,
    kBlankRow,
    {{0, 0, B, 3}, {0, B, 3, B}, {Gbbm2kPairPlan(0, B), Gbbm2kMapPlan(3)}},
    kBlankRow,
    {{2, 2, 1, 4}, {2, 1, 4, B}, {Gbbm2kPairPlan(2, 1), Gbbm2kMapPlan(4)}},
    kBlankRow,
};

const GbbmV2Layout kLayout = {
    GbbmVolume::GBBM_V22,
    GbbmV2Scheme::kSocketLimit,
    kRows,
    false,               // no "OS:" settings
    kXsrPartInfoTag,     // "XSRPARTI", rest of the main area 0xFF
    0xFF,
    kGbbmMapSectorHead,  // FE FC 01 00 on both maps
    GBBM_SPARE16_LAYOUT2,
    true,   // 512 words on 16 bits: pages doubled
    true,   // layout 3 with GetECC
    true,   // 2 KB form for 1024 words on 16 bits and 2048 words on 8 bits
    true,   // other 2 KB-form sizes refused
    GBBM_SLOT_NONE,
    true,
};

}  // namespace

class BBMgr_GBBM2_PIA_RFS121 : public GbbmV2Scheme {
public:
    BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_ARGS& a);
    ~BBMgr_GBBM2_PIA_RFS121() override;

    // U + 6: read-back covers the six special blocks too.
    u32 NumBlocksReadGet() override;
};

BB_SCHEME_UNIT(BBMgr_GBBM2_PIA_RFS121, 77, "Samsung GBBM2.2 For PIA File", "..\\BBMgr_GBBM2_PIA_RFS121")

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_ARGS& a) : GbbmV2Scheme(a, kLayout, _BBFileName) {
    dbgprintf("%s", XsrText::kCtorPiaRfs);
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() { dbgprintf("%s", XsrText::kDtorPiaRfs); }

u32 BBMgr_GBBM2_PIA_RFS121::NumBlocksReadGet() { return m_UserBlkCount + SpecialCountGet(); }
