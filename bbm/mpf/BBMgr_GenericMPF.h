// "Generic Multiple Partition": the QMP partition model (QmpPartitionModel)
// with every block of the device taken out of the data operations and then
// exactly the image part of each used partition put back, closed by one
// selection commit. Its special mark (seven codes: spare words 0 and 5) is
// handed to the power-on scan on small pages only. Base of "X-Loader Skip",
// "NFC MPF" and the U-Boot scheme. The settings errors and map checks carry
// the file name GenericMpfText::kHeaderFile, the other errors the unit's.
#pragma once

#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"

class BBMgr_GenericMPF : public QmpPartitionScheme {
public:
    explicit BBMgr_GenericMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_GenericMPF() override;

    // Main areas of at most 512 bus words.
    bool HasSpecialBBmark() override;

protected:
    // The Start and Length checks, the layout check, every block off, the
    // image parts on, one commit.
    void SelectionApply() override;
};
