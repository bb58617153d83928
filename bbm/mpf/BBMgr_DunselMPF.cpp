// "Dunsel Multiple Partition style": the QMP partition scheme with a
// descriptor of 64 entries whatever the page size, and the DUT form of the
// line for a partition out of good blocks.
#include "BBSchemeUnit.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_DunselMPF : public QmpPartitionScheme {
public:
    explicit BBMgr_DunselMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_DunselMPF() override;

protected:
    // The layout check, then the gap deselection with 16 commits.
    void SelectionApply() override;
    // The 64-entry QMP descriptor once.
    void SpecialMarkPrepare() override;
};

BB_SCHEME_UNIT(BBMgr_DunselMPF, 190, "Dunsel Multiple Partition style", "..\\BBMgr_DunselMPF")

BBMgr_DunselMPF::BBMgr_DunselMPF(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpVariantText::kNotEnoughBlocksDut) {}

BBMgr_DunselMPF::~BBMgr_DunselMPF() { dbgprintf("%s", QmpVariantText::kDtorDunselMpf); }

void BBMgr_DunselMPF::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_DunselMPF::SpecialMarkPrepare() { QmpSpecialMarkTake(SpecialBBMarkDescriptor::kEntries); }
