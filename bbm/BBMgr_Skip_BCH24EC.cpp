// "Skip BCH24-EC": "Skip Bad Blocks" under its own name and destructor line.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_BCH24EC(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
    ~BBMgr_Skip_BCH24EC() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_BCH24EC, 251, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC")

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("%s", FixedSkipText::kDtorBch24); }
