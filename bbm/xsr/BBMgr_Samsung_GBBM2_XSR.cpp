// "Samsung GBBM2 XSR": the GBBM v2 volume of "Samsung GBBM2" (three special
// blocks per socket) whose LPCB carries a partition page ("PARTI") built from
// the numbered partition settings read up to the first one missing, whose
// locked map starts FE FC 00 00, with doubled pages for 512 words on a 16-bit
// bus and, for 1024 words on a 16-bit bus, a marker sector in the first UPCB
// and the sector code in every spare slot.
#include "BBSchemeUnit.h"
#include "bbm/gbbm/GbbmV2.h"
#include "bbm/xsr/XsrText.h"
#include "ose.h"

namespace {

const u8 B = GBBM_SRC_BLANK;

// First UPCB, second UPCB, LPCB.
const GbbmRowPlan kRows[3] = {
    {{0, 0, B, 3}, {0, B, 3, B}, {Gbbm2kPairPlan(0, GBBM_SRC_MARKER), Gbbm2kMapPlan(3)}},
    {{B, B, B, B}, {B, B, B, B}, {Gbbm2kBlankPlan(), Gbbm2kBlankPlan()}},
    {{2, 2, 1, 4}, {2, 1, 4, B}, {Gbbm2kPairPlan(2, 1), Gbbm2kMapPlan(4)}},
};

const GbbmV2Layout kLayout = {
    GbbmVolume::GBBM_V2,
    GbbmV2Scheme::kSocketLimit,
    kRows,
    false,                     // no "OS:" settings
    kXsrPartiTag,              // "PARTI" 00 00 00, rest of the main area 0x00
    0x00,
    kGbbmMapSectorHeadLocked,  // FE FC 00 00 on the locked map
    GBBM_SPARE16_LAYOUT2,
    true,   // 512 words on 16 bits: pages doubled
    false,  // plain layout 3
    false,  // 2048 words: no 2 KB form
    true,   // 1024 words on 8 bits refused
    GBBM_SLOT_SECTOR_CODE,
    true,
};

}  // namespace

class BBMgr_Samsung_GBBM2_XSR : public GbbmV2Scheme {
public:
    BBMgr_Samsung_GBBM2_XSR(const BB_SCHEME_ARGS& a);
    ~BBMgr_Samsung_GBBM2_XSR() override;

protected:
    void InitializePartInfo() override;
};

BB_SCHEME_UNIT(BBMgr_Samsung_GBBM2_XSR, 262, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR")

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(const BB_SCHEME_ARGS& a) : GbbmV2Scheme(a, kLayout, _BBFileName) {
    dbgprintf("%s", XsrText::kCtorGbbm2Xsr);
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() { dbgprintf("%s", XsrText::kDtorGbbm2Xsr); }

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
    dbgprintf("%s", XsrText::kInitDebug);
    m_parts.Read(m_api_p, true, XsrPartInfo::COUNT_NONZERO_STARTS);
    dbgprintf("%s", XsrText::kInitDebug);
}
