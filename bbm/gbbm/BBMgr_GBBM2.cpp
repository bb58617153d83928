// "Samsung GBBM2": a GBBM v2 volume (see GbbmV2.h) with the LPCB's data taken
// from the image block after the second UPCB. Special pages are served for
// main areas of 512 words and, in the 2 KB sector form, of 1024 words on a
// 16-bit bus.
#include "BBSchemeUnit.h"
#include "bbm/gbbm/GbbmV2.h"
#include "ose.h"

class BBMgr_GBBM2 : public GbbmV2Scheme {
public:
    BBMgr_GBBM2(const BB_SCHEME_ARGS& a);
    ~BBMgr_GBBM2() override;
};

BB_SCHEME_UNIT(BBMgr_GBBM2, 33, "Samsung GBBM2", "..\\BBMgr_GBBM2")

BBMgr_GBBM2::BBMgr_GBBM2(const BB_SCHEME_ARGS& a) : GbbmV2Scheme(a, GBBM2_PLAIN, _BBFileName) {}

BBMgr_GBBM2::~BBMgr_GBBM2() { dbgprintf("%s", GbbmText::kDtorGbbm2); }
