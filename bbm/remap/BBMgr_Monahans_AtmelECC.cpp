// "Monahans with AtmelECC": the Monahans relocation table with the Atmel
// controller's codes, two 3-byte Hamming codes per 512-byte sector, at spare
// 40 + 6s of the table page when "Spare area" is set. On x16 chips
// "ECC Byte Swap Enable" keeps the six bytes in order in the page buffer.
#include "BBSchemeUnit.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "bbm/remap/NrRelocationPage.h"
#include "bbm/remap/RemapText.h"

class BBMgr_Monahans_AtmelECC : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_AtmelECC(const BB_SCHEME_ARGS& a);

protected:
    // The Monahans settings, then the byte-swap switch.
    void SettingsStep() override;
    void SpareFill(u8* table) override;

private:
    u8 m_bEccByteSwap;  // "ECC Byte Swap Enable" non-zero
};

BB_SCHEME_UNIT(BBMgr_Monahans_AtmelECC, 201, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC")

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(const BB_SCHEME_ARGS& a)
    : BBMgr_Monahans(a, MonahansTexts{_BBFileName, MonText::kDbgInitializeAtmelEcc, MonText::kDtorAtmelEcc}, 16),
      m_bEccByteSwap(0) {}

void BBMgr_Monahans_AtmelECC::SettingsStep() {
    BBMgr_Monahans::SettingsStep();
    u32 swap = 0;
    const SchemeSetting own[] = {SchemeSetting::Optional(MonText::kSettingEccByteSwap, &swap, 0)};
    SettingsRead(own, File());
    m_bEccByteSwap = swap != 0 ? 1 : 0;
}

void BBMgr_Monahans_AtmelECC::SpareFill(u8* table) {
    if (m_bUpdateEcc)
        NrRelocationPage::SpareEcc2x3Put(table, m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_word_size,
                                         m_bEccByteSwap != 0);
}
