// "Generic Multiple Partition" (see BBMgr_GenericMPF.h).
#include "bbm/mpf/BBMgr_GenericMPF.h"

#include "BBSchemeUnit.h"
#include "bbm/SmpPartitionModel.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_GenericMPF, 116, "Generic Multiple Partition", "..\\BBMgr_GenericMPF")

BBMgr_GenericMPF::BBMgr_GenericMPF(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, GenericMpfText::kHeaderFile, SmpText::kNotEnoughBlocks) {}

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("%s", GenericMpfText::kDtor); }

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_mainarea_sz_words <= 512; }

void BBMgr_GenericMPF::SelectionApply() {
    m_parts.ImageRangesCheck();
    m_parts.LayoutCheck(false);
    m_parts.SelectImageOnly();
    // Without the commit a host that needs it would keep its own selection.
    m_api_p->BlockSelectionCommit();
}
