// "Qualcomm Multiple Partition style" (see BBMgr_QualcommMPF.h).
#include "bbm/mpf/BBMgr_QualcommMPF.h"

#include "BBSchemeUnit.h"
#include "bbm/mpf/MpfText.h"
#include "ose.h"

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
    QmpSpecialMarkTake(m_spare_sz_words * m_dev_word_size);
}
