// "Marvell File System": the QMP partition model with the gap deselection
// (the head, each partition's spare blocks with the gap behind them, the
// tail behind the last used partition unless that is partition 16), closed
// by one selection commit, and the seven-code special mark for every page
// size.
#include "BBSchemeUnit.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_Marvell : public QmpPartitionScheme {
public:
    explicit BBMgr_Marvell(const BB_SCHEME_ARGS& a);
    ~BBMgr_Marvell() override;

protected:
    void SelectionApply() override;
};

BB_SCHEME_UNIT(BBMgr_Marvell, 105, "Marvell File System", "..\\BBMgr_Marvell")

BBMgr_Marvell::BBMgr_Marvell(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, SmpText::kNotEnoughBlocks) {}

BBMgr_Marvell::~BBMgr_Marvell() { dbgprintf("%s", MarvellText::kDtor); }

void BBMgr_Marvell::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(false, false);
    // Without the commit a host that needs it would keep its own selection.
    m_api_p->BlockSelectionCommit();
}
