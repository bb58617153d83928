// "Skip Bad Blocks for MLC": the plain skip; pages 2..5, 126 and 127 of
// logical block 0 get no data, so they stay erased on every socket.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/MlcPageFilter.h"
#include "ose.h"

class BBMgr_Skip_MLC : public BBMgr_SkipMlc {
public:
    explicit BBMgr_Skip_MLC(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_MLC() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_MLC, 98, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC")

namespace {
const u32 kLeftOut[] = {2, 3, 4, 5, 126, 127};
}  // namespace

BBMgr_Skip_MLC::BBMgr_Skip_MLC(const BB_SCHEME_ARGS& a)
    : BBMgr_SkipMlc(a, MlcPageFilter(kLeftOut, sizeof kLeftOut / sizeof kLeftOut[0])) {}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("%s", MlcText::kDtorMlc); }
