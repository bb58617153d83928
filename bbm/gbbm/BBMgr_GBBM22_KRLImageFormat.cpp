// "GBBM v2.2 for KRL Image Format": a GBBM v2.2 volume (see GbbmV22.h) whose
// pages are built after every power-up scan.
#include "BBSchemeUnit.h"
#include "bbm/gbbm/GbbmV22.h"
#include "ose.h"

class BBMgr_GBBM22_KRLImageFormat : public GbbmV22Scheme {
public:
    BBMgr_GBBM22_KRLImageFormat(BB_SCHEME_CTOR_PARAMS);
    ~BBMgr_GBBM22_KRLImageFormat() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};

BB_SCHEME_UNIT(BBMgr_GBBM22_KRLImageFormat, BBMgr_GBBM22_KRLImageFormat, 95, "GBBM v2.2 for KRL Image Format")
BB_SCHEME_CONSTRUCT(BBMgr_GBBM22_KRLImageFormat, 0)

BBMgr_GBBM22_KRLImageFormat::BBMgr_GBBM22_KRLImageFormat(BB_SCHEME_CTOR_PARAMS)
    : GbbmV22Scheme(BB_SCHEME_CTOR_ARGS, _BBFileName) {
    dbgprintf("%s", GbbmText::kCtorKrl);
}

BBMgr_GBBM22_KRLImageFormat::~BBMgr_GBBM22_KRLImageFormat() { dbgprintf("%s", GbbmText::kDtorKrl); }
