// "Dunsel Multiple Partition V3 Yavik": a registry entry of its own for the QMP
// partition scheme. A job with this ID runs "Qualcomm Multiple Partition
// style" exactly, with that scheme's messages and error file name.
#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_QualcommMPF.h"

using BBMgr_DunselMPF_V3 = BBMgr_QualcommMPF;

BB_SCHEME_UNIT(BBMgr_DunselMPF_V3, 256, "Dunsel Multiple Partition V3 Yavik", "..\\BBMgr_DunselMPF_V3")
