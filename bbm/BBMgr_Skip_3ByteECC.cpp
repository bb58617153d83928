// "Skip With 3 ByteECC": a second registration of "Skip Bad Blocks"; it
// builds that scheme's own class.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"

using BBMgr_Skip_3ByteECC = BBMgr_Skip;

BB_SCHEME_UNIT(BBMgr_Skip_3ByteECC, 278, "Skip With 3 ByteECC", "..\\BBMgr_Skip_3ByteECC")
