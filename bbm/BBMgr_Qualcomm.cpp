// "Qualcomm MSM6100 style" (see BBMgr_Qualcomm.h).
#include "bbm/BBMgr_Qualcomm.h"

#include "BBSchemeUnit.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_Qualcomm, BBMgr_Qualcomm, 6, "Qualcomm MSM6100 style")
BB_SCHEME_CONSTRUCT(BBMgr_Qualcomm, 0)

BBMgr_Qualcomm::BBMgr_Qualcomm(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("%s", BBText::kDtorQualcomm); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
