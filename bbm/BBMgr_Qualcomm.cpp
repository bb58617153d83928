// "Qualcomm MSM6100 style" (see BBMgr_Qualcomm.h).
#include "bbm/BBMgr_Qualcomm.h"

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_Qualcomm, 6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm")

BBMgr_Qualcomm::BBMgr_Qualcomm(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("%s", BBText::kDtorQualcomm); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
