// "Skip bad blocks MLC2": the plain skip; pages 4..9, 126 and 127 of
// logical block 0 get no data, so they stay erased on every socket.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/MlcPageFilter.h"
#include "ose.h"

class BBMgr_Skip_MLC2 : public BBMgr_SkipMlc {
public:
    explicit BBMgr_Skip_MLC2(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_MLC2() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_MLC2, 138, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2")

namespace {
const u32 kLeftOut[] = {4, 5, 6, 7, 8, 9, 126, 127};
}  // namespace

BBMgr_Skip_MLC2::BBMgr_Skip_MLC2(const BB_SCHEME_ARGS& a)
    : BBMgr_SkipMlc(a, MlcPageFilter(kLeftOut, sizeof kLeftOut / sizeof kLeftOut[0])) {}

BBMgr_Skip_MLC2::~BBMgr_Skip_MLC2() { dbgprintf("%s", MlcText::kDtorMlc2); }
