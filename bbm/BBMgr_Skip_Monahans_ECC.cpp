// "Skip With Monahans ECC": the plain skip of "Skip Bad Blocks" under its own
// name; translation errors and the destructor line are its own.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_Skip_Monahans_ECC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_Monahans_ECC(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_Monahans_ECC() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_Monahans_ECC, 192, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC")

BBMgr_Skip_Monahans_ECC::BBMgr_Skip_Monahans_ECC(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a, _BBFileName) {}

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() { dbgprintf("%s", FixedSkipText::kDtorMonahansEcc); }
