// "Skip with mixed ECC": the QMP partition scheme (16 partitions, the gap
// deselection with one commit per partition) whose chips apply their on-chip
// ECC from the first block of partition 2 on. The power-on scan uses the
// engine's own bad-block mark.
#include "BBSchemeUnit.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_Skip_MixedECC : public QmpPartitionScheme {
public:
    explicit BBMgr_Skip_MixedECC(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_MixedECC() override;

    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    // 15 (every socket) from partition 2's Start on, else 0; an unused
    // partition 2 gives 0 for every block.
    int QueryExpOnChipECCState(int block) override;

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_MixedECC, 259, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC")

BBMgr_Skip_MixedECC::BBMgr_Skip_MixedECC(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {}

BBMgr_Skip_MixedECC::~BBMgr_Skip_MixedECC() { dbgprintf("%s", QmpEccText::kDtorMixedEcc); }

void BBMgr_Skip_MixedECC::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_Skip_MixedECC::SpecialMarkPrepare() {}

bool BBMgr_Skip_MixedECC::HasSpecialBBmark() { return BadBlockMgr::HasSpecialBBmark(); }

u16* BBMgr_Skip_MixedECC::GetSpecialBBmark() { return BadBlockMgr::GetSpecialBBmark(); }

int BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block) {
    return (u32)block >= m_parts.Start(1) ? 15 : 0;
}
