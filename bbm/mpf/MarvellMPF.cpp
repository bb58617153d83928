// "Marvell Multiple Partition style": the QMP partition scheme with the
// settings "MMP Partition <n> Start", "... End" and "... Length" (n = 1..16,
// all required) and a fixed special bad-block-mark descriptor for a 224-byte
// spare area: spare bytes 0 and 90 compared (8-bit bus, end code in entry
// 224), or spare words 0 and 45 (16-bit bus, end code in entry 112), on every
// page size.
#include "BBSchemeUnit.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class MarvellMPF : public QmpPartitionScheme {
public:
    explicit MarvellMPF(const BB_SCHEME_ARGS& a);
    ~MarvellMPF() override;

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override;

private:
    // One entry per spare byte of a 224-byte spare area and the end code.
    static constexpr u32 kEntries = 225;
};

BB_SCHEME_UNIT(MarvellMPF, 283, "Marvell Multiple Partition style", "..\\MarvellMPF")

namespace {
const PartitionMaps::PartitionSettings kMmpNames{QmpCopyText::kMmpSettingStart, QmpCopyText::kMmpSettingEnd,
                                                 QmpCopyText::kMmpSettingLength,
                                                 PartitionMaps::PartitionUnits::kBlocks};
}  // namespace

MarvellMPF::MarvellMPF(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {
    m_setting_names = &kMmpNames;
}

MarvellMPF::~MarvellMPF() { dbgprintf("%s", QmpCopyText::kDtorMarvellMPF); }

void MarvellMPF::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void MarvellMPF::SpecialMarkPrepare() {
    if (m_special_mark) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        MgrErrorRaise(553, __LINE__, _BBFileName, SpecialMarkText::kBadDataWidth);
    m_special_mark.Take(m_api_p, kEntries, __LINE__, _BBFileName, BBText::kNoEnoughMemory);  // 450 bytes
    for (u32 k = 0; k < kEntries; ++k) m_special_mark[k] = SpecialBBMarkDescriptor::kIgnore;
    if (m_dev_word_size == 1) {
        m_special_mark[0] = SpecialBBMarkDescriptor::kLowByteAnd;
        m_special_mark[90] = SpecialBBMarkDescriptor::kLowByteAnd;
        m_special_mark[224] = SpecialBBMarkDescriptor::kEnd;
    } else {
        m_special_mark[0] = SpecialBBMarkDescriptor::kWordAnd;
        m_special_mark[45] = SpecialBBMarkDescriptor::kWordAnd;
        m_special_mark[112] = SpecialBBMarkDescriptor::kEnd;
    }
}
