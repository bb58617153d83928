// "RBAQNV22": RBAQNV25 with the reserved area at block 3968 and the table
// gap [3952, 3968).
#include "BBSchemeUnit.h"
#include "bbm/remap/BBMgrRBAQNV25.h"

class BBMgrRBAQNV22 : public BBMgrRBAQNV25 {
public:
    explicit BBMgrRBAQNV22(const BB_SCHEME_ARGS& a);

    void Initialize() override;
};

BB_SCHEME_UNIT(BBMgrRBAQNV22, 280, "RBAQNV22", "..\\BBMgrRBAQNV22")

BBMgrRBAQNV22::BBMgrRBAQNV22(const BB_SCHEME_ARGS& a) : BBMgrRBAQNV25(a, _BBFileName) {}

void BBMgrRBAQNV22::Initialize() { GapInitialize(3968, 3952); }
