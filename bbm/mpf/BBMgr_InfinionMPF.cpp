// "Infinion Multiple Partitions style": the QMP partition scheme over its own
// "IMP Partition %d Start", "... End" and "... Length" settings (1..16, all
// 48 required, the same meaning). The power-on scan gets a fixed descriptor
// that tests spare bytes 0, 52 and 53, but only on devices with more than
// 512 main-area bus words; smaller pages keep the engine's own mark.
#include "BBSchemeUnit.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_InfinionMPF : public QmpPartitionScheme {
public:
    explicit BBMgr_InfinionMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_InfinionMPF() override;
    // Only with more than 512 main-area bus words.
    bool HasSpecialBBmark() override;

protected:
    // The layout check, then the gap deselection with 16 commits.
    void SelectionApply() override;
    // The fixed spare-byte 0/52/53 descriptor once.
    void SpecialMarkPrepare() override;
};

BB_SCHEME_UNIT(BBMgr_InfinionMPF, 136, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF")

namespace {
const PartitionMaps::PartitionSettings kImpNames{QmpVariantText::kImpSettingStart, QmpVariantText::kImpSettingEnd,
                                                 QmpVariantText::kImpSettingLength,
                                                 PartitionMaps::PartitionUnits::kBlocks};
}  // namespace

BBMgr_InfinionMPF::BBMgr_InfinionMPF(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpVariantText::kNotEnoughBlocksDut) {
    m_setting_names = &kImpNames;
}

BBMgr_InfinionMPF::~BBMgr_InfinionMPF() { dbgprintf("%s", QmpVariantText::kDtorInfinionMpf); }

bool BBMgr_InfinionMPF::HasSpecialBBmark() { return m_mainarea_sz_words > 512; }

void BBMgr_InfinionMPF::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_InfinionMPF::SpecialMarkPrepare() {
    if (!m_special_mark) m_special_mark = ImpSpecialMarkBuild(m_api_p, m_dev_word_size, _BBFileName);
}
