// "MTK ZNU/QF7/RJ8 Style V306": the ZNU/QF7/RJ8 layouts in their later
// revision (B-image beside the U-image, every partition a code partition in
// layout 1 until one starts the file system, no debug lines).
#include "BBSchemeUnit.h"
#include "bbm/ftl/mtk/BBMgr_MTK_ZNU.h"

class BBMgr_MTK_ZNU_V306 : public BBMgr_MTK_ZNU {
public:
    explicit BBMgr_MTK_ZNU_V306(const BB_SCHEME_ARGS& a);
};

BB_SCHEME_UNIT(BBMgr_MTK_ZNU_V306, 185, "MTK ZNU/QF7/RJ8 Style V306", "..\\BBMgr_MTK_ZNU_V306")

BBMgr_MTK_ZNU_V306::BBMgr_MTK_ZNU_V306(const BB_SCHEME_ARGS& a) : BBMgr_MTK_ZNU(a, Options{_BBFileName, true}) {}
