// "QMP with BRCM ECC": the QMP partition scheme itself, with debug lines of
// its own at construction, initialisation and destruction. It computes no
// ECC.
#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_QualcommMPF.h"
#include "bbm/mpf/MpfText.h"
#include "ose.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
public:
    explicit BBMgr_QMP_BRCM_ECC(const BB_SCHEME_ARGS& a);
    ~BBMgr_QMP_BRCM_ECC() override;
    void Initialize() override;
};

BB_SCHEME_UNIT(BBMgr_QMP_BRCM_ECC, 231, "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC")

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(const BB_SCHEME_ARGS& a) : BBMgr_QualcommMPF(a) {
    dbgprintf("%s", QmpVariantText::kConstructBrcmEcc);
}

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { dbgprintf("%s", QmpVariantText::kDestructBrcmEcc); }

void BBMgr_QMP_BRCM_ECC::Initialize() {
    dbgprintf("%s", QmpVariantText::kInitializeBrcmEcc);
    BBMgr_QualcommMPF::Initialize();
}
