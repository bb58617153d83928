// "Datalight FlashFX Pro 3.3" (see BBMgrDatalight_v33.h).
#include "bbm/ftl/ffx/BBMgrDatalight_v33.h"

#include "BBSchemeUnit.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgrDatalight_v33, 206, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33")

BBMgrDatalight_v33::BBMgrDatalight_v33(const BB_SCHEME_ARGS& a)
    : FlashFXHeaderScheme(a, Layout{24, 2, false, _BBFileName}) {}

BBMgrDatalight_v33::~BBMgrDatalight_v33() { dbgprintf("%s", FfxText::kDtorV33); }
