// "QMP v2.1 Enhance": the registry entry that runs "Qualcomm Multiple
// Partition v2.1" as it is, under its own ID and name.
#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"

class BBMgr_QualcommMPF_21_Enhance : public BBMgr_QualcommMPF_21 {
public:
    using BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21;
};

BB_SCHEME_UNIT(BBMgr_QualcommMPF_21_Enhance, 266, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance")
