// "Skip with Atmel BBM Largepage": a second registration of "Skip Bad
// Blocks"; it builds that scheme's own class.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"

using BBMgr_Skip_Atmel_BBM_Largepage = BBMgr_Skip;

BB_SCHEME_UNIT(BBMgr_Skip_Atmel_BBM_Largepage, 181, "Skip with Atmel BBM Largepage",
               "..\\BBMgr_Skip_Atmel_BBM_Largepage")
