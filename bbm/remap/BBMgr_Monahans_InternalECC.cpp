// "Monahans with InternalECC": the Monahans relocation table for chips that
// correct with their own ECC. With "Spare area" set, the table page's code
// fields are left erased for the chip to fill, and every block is expected
// with the chip's ECC on.
#include "BBSchemeUnit.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "bbm/remap/NrRelocationPage.h"
#include "bbm/remap/RemapText.h"

class BBMgr_Monahans_InternalECC : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_InternalECC(const BB_SCHEME_ARGS& a);
    // 15: the chip's ECC on every socket.
    int QueryExpOnChipECCState(int block) override;

protected:
    // The code fields 16s + 8 .. 16s + 15 erased when "Spare area" is set.
    void SpareFill(u8* table) override;
};

BB_SCHEME_UNIT(BBMgr_Monahans_InternalECC, 230, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC")

BBMgr_Monahans_InternalECC::BBMgr_Monahans_InternalECC(const BB_SCHEME_ARGS& a)
    : BBMgr_Monahans(a, MonahansTexts{_BBFileName, MonText::kDbgInitializeInternalEcc, MonText::kDtorInternalEcc}, 16) {}

int BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int) { return 15; }

void BBMgr_Monahans_InternalECC::SpareFill(u8* table) {
    if (m_bUpdateEcc) NrRelocationPage::SpareInternalEccErase(table, m_mainarea_sz_bytes, m_spare_sz_bytes);
}
