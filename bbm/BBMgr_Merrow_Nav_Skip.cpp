// "Merrow Navigation Skip": the plain skip of "Skip Bad Blocks" under its own
// name; translation errors and the destructor line are its own.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_Merrow_Nav_Skip : public BBMgr_Skip {
public:
    explicit BBMgr_Merrow_Nav_Skip(const BB_SCHEME_ARGS& a);
    ~BBMgr_Merrow_Nav_Skip() override;
};

BB_SCHEME_UNIT(BBMgr_Merrow_Nav_Skip, 23, "Merrow Navigation Skip", "..\\BBMgr_Merrow_Nav_Skip")

BBMgr_Merrow_Nav_Skip::BBMgr_Merrow_Nav_Skip(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a, _BBFileName) {}

BBMgr_Merrow_Nav_Skip::~BBMgr_Merrow_Nav_Skip() { dbgprintf("%s", FixedSkipText::kDtorMerrow); }
