// "Monahans with InternalECC V2": the Monahans relocation table where the
// first "OMAP ECC Block Cnt" blocks carry software codes and the rest of the
// chip corrects with its own ECC. With "Spare area" set, the table page gets
// the 6-byte codes when block 0 is among the software-coded blocks, else its
// code fields are left erased.
#include "BBSchemeUnit.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "bbm/remap/NrRelocationPage.h"
#include "bbm/remap/RemapText.h"

class BBMgr_Monahans_InternalECC_V2 : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_InternalECC_V2(const BB_SCHEME_ARGS& a);
    // 0 (software codes) below the count, 15 (the chip's ECC) from it on.
    int QueryExpOnChipECCState(int block) override;

protected:
    // The count (1 when absent), then the Monahans settings.
    void SettingsStep() override;
    void SpareFill(u8* table) override;

private:
    i32 m_omap_ecc_blk_cnt;  // blocks from block 0 on with software codes
};

BB_SCHEME_UNIT(BBMgr_Monahans_InternalECC_V2, 233, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2")

BBMgr_Monahans_InternalECC_V2::BBMgr_Monahans_InternalECC_V2(const BB_SCHEME_ARGS& a)
    : BBMgr_Monahans(a, MonahansTexts{_BBFileName, MonText::kDbgInitializeInternalEccV2, MonText::kDtorInternalEccV2}, 16),
      m_omap_ecc_blk_cnt(1) {}

void BBMgr_Monahans_InternalECC_V2::SettingsStep() {
    u32 count = 1;
    const SchemeSetting own[] = {SchemeSetting::Optional(MonText::kSettingOmapEccBlkCnt, &count, 1)};
    SettingsRead(own, File());
    m_omap_ecc_blk_cnt = (i32)count;  // a signed count: values from 2^31 on are negative
    BBMgr_Monahans::SettingsStep();
}

int BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int block) { return m_omap_ecc_blk_cnt > block ? 0 : 15; }

void BBMgr_Monahans_InternalECC_V2::SpareFill(u8* table) {
    if (!m_bUpdateEcc) return;
    if (m_omap_ecc_blk_cnt > 0)
        BBMgr_Monahans::SpareFill(table);
    else
        NrRelocationPage::SpareInternalEccErase(table, m_mainarea_sz_bytes, m_spare_sz_bytes);
}
