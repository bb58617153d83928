// "Velko Multiple Partition style": the QMP partition scheme (16 partitions,
// the gap deselection with one commit per partition) whose QMP descriptor
// has one code per spare byte on every page size; no page size is refused.
#include "BBSchemeUnit.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_VelkoKVRMPF : public QmpPartitionScheme {
public:
    explicit BBMgr_VelkoKVRMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_VelkoKVRMPF() override;

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override;
};

BB_SCHEME_UNIT(BBMgr_VelkoKVRMPF, 154, "Velko Multiple Partition style", "..\\BBMgr_VelkoKVRMPF")

BBMgr_VelkoKVRMPF::BBMgr_VelkoKVRMPF(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {}

BBMgr_VelkoKVRMPF::~BBMgr_VelkoKVRMPF() { dbgprintf("%s", QmpCopyText::kDtorVelko); }

void BBMgr_VelkoKVRMPF::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_VelkoKVRMPF::SpecialMarkPrepare() { QmpSpecialMarkTake(m_spare_sz_words * m_dev_word_size); }
