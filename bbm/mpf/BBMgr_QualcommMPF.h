// "Qualcomm Multiple Partition style": up to 16 partitions given in blocks
// by the QMP partition settings (QmpPartitionModel). Each socket's logical
// blocks of a partition go to that socket's good blocks of the partition;
// the head in front of partition 1, each partition's spare blocks with the
// gap behind them, and the tail behind the last partition's image part are
// taken out of the data operations, one selection commit per partition
// step. The power-on scan gets the QMP descriptor, one code per spare byte.
//
// The schemes that are this scheme with a few lines of their own derive from
// it; their inherited operations raise with this unit's file name.
#pragma once

#include "bbm/mpf/QmpPartitionModel.h"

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
