// "Monahans with BCH ECC": the Monahans relocation table with the boot ROM's
// BCH code of the table page's first 2080 bytes, reversed at spare 32..61,
// when "Spare area" is set. On x16 chips the code covers the chip's byte
// sequence: it is computed over a copy of the page with every byte pair
// exchanged.
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "bbm/remap/NrRelocationPage.h"
#include "bbm/remap/RemapText.h"

class BBMgr_Monahans_with_BCH_ECC : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_with_BCH_ECC(const BB_SCHEME_ARGS& a);
    // The Monahans Initialize, then on x16 chips the scratch copy.
    void Initialize() override;

protected:
    void SpareFill(u8* table) override;

private:
    HeapArray<u8> m_scratch;  // x16: the coded bytes in the chip's order
};

BB_SCHEME_UNIT(BBMgr_Monahans_with_BCH_ECC, 248, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC")

BBMgr_Monahans_with_BCH_ECC::BBMgr_Monahans_with_BCH_ECC(const BB_SCHEME_ARGS& a)
    : BBMgr_Monahans(a, MonahansTexts{_BBFileName, MonText::kDbgInitialize, MonText::kDtor}, 16) {}

void BBMgr_Monahans_with_BCH_ECC::Initialize() {
    m_scratch.reset();
    BBMgr_Monahans::Initialize();
    if (m_dev_word_size == 2)
        m_scratch = HeapTake<u8>(m_api_p, NrRelocationPage::kBootRomCodedBytes, __LINE__, File(), MonText::kNoMemory);
}

void BBMgr_Monahans_with_BCH_ECC::SpareFill(u8* table) {
    if (!m_bUpdateEcc) return;
    u8* scratch = m_scratch.get();
    if (m_dev_word_size == 2 && scratch && m_page_sz_bytes >= NrRelocationPage::kBootRomCodedBytes) {
        std::memcpy(scratch, table, NrRelocationPage::kBootRomCodedBytes);
        SwapPairs(scratch, NrRelocationPage::kBootRomCodedBytes);
        BootRomEccPut(table, scratch);
    } else {
        BootRomEccPut(table, table);
    }
}
