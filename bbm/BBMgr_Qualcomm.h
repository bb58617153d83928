// "Qualcomm MSM6100 style": the skip scheme with its own (empty) new-image
// notification. Base of most multiple-partition, controller and file-system
// schemes.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    BBMgr_Qualcomm(const BB_SCHEME_ARGS& a);
    ~BBMgr_Qualcomm() override;

    void NewImageDataNotify() override;
};
