// "Skip with Partition style": the chip divided into up to 28 partitions
// given in pages (SmpPartitionModel). Each partition's image blocks go to the
// socket's good blocks of that partition; spare tails and the blocks outside
// every partition are taken out of the data operations. The power-on scan
// uses the standard special bad-block-mark descriptor.
#include "bbm/BBMgr_SkipMPF.h"

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_SkipMPF : public SmpSkipScheme<SmpSkipPartitions> {
public:
    explicit BBMgr_SkipMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_SkipMPF() override;
};

BB_SCHEME_UNIT(BBMgr_SkipMPF, 66, "Skip with Partition style", "..\\BBMgr_Skip_Partition")

BBMgr_SkipMPF::BBMgr_SkipMPF(const BB_SCHEME_ARGS& a) : SmpSkipScheme(a, _BBFileName) {}

BBMgr_SkipMPF::~BBMgr_SkipMPF() { dbgprintf("%s", BBText::kDtorSkipMPF); }
