// "RBAQNV25": the RBA table-page family with the reserved area fixed at block
// 1984 and the two table blocks placed in the gap [1976, 1984) below it; the
// table page is big-endian with the GF(2^14) BCH code of every sector, the
// other pages of the table blocks carry blank pages. "RBAQNV22" is the same
// with the reserved area at 3968 and the gap [3952, 3968).
#pragma once

#include "bbm/remap/BBMgrRBA4BCM.h"

class BBMgrRBAQNV25 : public BBMgrRBA4BCM {
public:
    explicit BBMgrRBAQNV25(const BB_SCHEME_ARGS& a);

    void Initialize() override;

protected:
    BBMgrRBAQNV25(const BB_SCHEME_ARGS& a, const char* file);
    // The family's course with the first RBA block and the first gap block.
    void GapInitialize(u32 rbaStart, u32 firstTableBlock);
};
