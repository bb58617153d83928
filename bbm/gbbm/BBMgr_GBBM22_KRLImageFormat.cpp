// "GBBM v2.2 for KRL Image Format": a GBBM v2.2 volume (see GbbmV22.h) whose
// pages are built after every power-up scan.
#include "BBSchemeUnit.h"
#include "bbm/gbbm/GbbmV22.h"
#include "ose.h"

class BBMgr_GBBM22_KRLImageFormat : public GbbmV22Scheme {
public:
    BBMgr_GBBM22_KRLImageFormat(const BB_SCHEME_ARGS& a);
    ~BBMgr_GBBM22_KRLImageFormat() override;
};

BB_SCHEME_UNIT(BBMgr_GBBM22_KRLImageFormat, 95, "GBBM v2.2 for KRL Image Format", "..\\BBMgr_GBBM22_KRLImageFormat")

BBMgr_GBBM22_KRLImageFormat::BBMgr_GBBM22_KRLImageFormat(const BB_SCHEME_ARGS& a)
    : GbbmV22Scheme(a, _BBFileName) {
    dbgprintf("%s", GbbmText::kCtorKrl);
}

BBMgr_GBBM22_KRLImageFormat::~BBMgr_GBBM22_KRLImageFormat() { dbgprintf("%s", GbbmText::kDtorKrl); }
