// "Qualcomm Multiple Partition style" under ID 217: the QMP partition scheme
// whose descriptor length follows the main area alone, 16 entries for 512
// bytes, 64 for 2048 and 224 for 4096, whatever the spare area holds. Other
// page sizes have no descriptor length and are refused as the QMP scheme
// refuses them.
#include "BBSchemeUnit.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_Skip_MPF_OMAP : public QmpPartitionScheme {
public:
    explicit BBMgr_Skip_MPF_OMAP(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_MPF_OMAP() override;

protected:
    // The layout check, then the gap deselection with 16 commits.
    void SelectionApply() override;
    // The descriptor length by page size (every time), then the descriptor once.
    void SpecialMarkPrepare() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_MPF_OMAP, 217, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP")

BBMgr_Skip_MPF_OMAP::BBMgr_Skip_MPF_OMAP(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {}

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP() { dbgprintf("%s", QmpVariantText::kDtorSkipMpfOmap); }

void BBMgr_Skip_MPF_OMAP::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_Skip_MPF_OMAP::SpecialMarkPrepare() {
    u32 entries = 0;
    switch (m_mainarea_sz_words * m_dev_word_size) {
    case 512: entries = 16; break;
    case 2048: entries = 64; break;
    case 4096: entries = 224; break;
    default: MgrErrorRaise(553, __LINE__, _BBFileName, QmpText::kPageSizeNotSupported);
    }
    QmpSpecialMarkTake(entries);
}
