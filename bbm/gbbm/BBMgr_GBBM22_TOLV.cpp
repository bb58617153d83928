// "TOLV GBBM v2.2": the GBBM v2.2 volume of "GBBM v2.2 for KRL Image Format"
// (see GbbmV22.h) whose pages are also rebuilt from the current lists
// whenever page 0 of logical block 0 is asked for, that is at the start of
// every program or verify pass from the image's first block.
#include "BBSchemeUnit.h"
#include "bbm/gbbm/GbbmV22.h"
#include "ose.h"

class BBMgr_GBBM22_TOLV : public GbbmV22Scheme {
public:
    BBMgr_GBBM22_TOLV(const BB_SCHEME_ARGS& a);
    ~BBMgr_GBBM22_TOLV() override;

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
};

BB_SCHEME_UNIT(BBMgr_GBBM22_TOLV, 112, "TOLV GBBM v2.2", "..\\BBMgr_GBBM22_TOLV")

BBMgr_GBBM22_TOLV::BBMgr_GBBM22_TOLV(const BB_SCHEME_ARGS& a) : GbbmV22Scheme(a, _BBFileName) {
    dbgprintf("%s", GbbmText::kCtorTolv);
}

BBMgr_GBBM22_TOLV::~BBMgr_GBBM22_TOLV() { dbgprintf("%s", GbbmText::kDtorTolv); }

void BBMgr_GBBM22_TOLV::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    if (block == 0 && page == 0) PCBBufferGenerate();  // its answer stops nothing here
    GbbmV22Scheme::PageDataGet(block, page, mode, data, info);
}
