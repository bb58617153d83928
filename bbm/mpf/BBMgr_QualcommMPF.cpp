// "Qualcomm Multiple Partition style": up to 16 partitions given in blocks
// by the QMP partition settings (QmpPartitionModel). Each socket's logical
// blocks of a partition go to that socket's good blocks of the partition;
// the head in front of partition 1, each partition's spare blocks with the
// gap behind them, and the tail behind the last partition's image part are
// taken out of the data operations, one selection commit per partition
// step. The power-on scan gets the QMP descriptor, one code per spare byte.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_QualcommMPF : public QmpPartitionScheme {
public:
    explicit BBMgr_QualcommMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_QualcommMPF() override;

protected:
    // The layout check, then the gap deselection with 16 commits.
    void SelectionApply() override;
    // The page-size check (every time), then the QMP descriptor once.
    void SpecialMarkPrepare() override;
};

BB_SCHEME_UNIT(BBMgr_QualcommMPF, 26, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF")

BBMgr_QualcommMPF::BBMgr_QualcommMPF(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("%s", QmpText::kDtorQualcommMPF); }

void BBMgr_QualcommMPF::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_QualcommMPF::SpecialMarkPrepare() {
    if (!QmpPageSizeSupported(m_mainarea_sz_words * m_dev_word_size))
        MgrErrorRaise(553, __LINE__, _BBFileName, QmpText::kPageSizeNotSupported);
    if (m_special_mark) return;
    u32 valid = 0, offset = 0, masks = 0;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(SpecialMarkText::kSettingValid, &valid, 0),
        SchemeSetting::Optional(BBText::kSettingBBMarkerOffset, &offset, 0),
        SchemeSetting::Optional(SpecialMarkText::kSettingMasks, &masks, 0),
    };
    SettingsRead(settings, _BBFileName);
    m_special_mark = QmpSpecialMarkBuild(m_api_p, m_dev_word_size, m_mainarea_sz_words, m_spare_sz_words, valid,
                                         offset, masks, _BBFileName);
}
