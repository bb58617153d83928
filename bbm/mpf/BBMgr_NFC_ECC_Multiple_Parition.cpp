// "NFC MPF": "Generic Multiple Partition" with its own 64-code special mark
// (spare bytes 0 and 53 on an 8-bit bus, spare words 0 and 5 on a 16-bit
// bus) for every page size; the engine fills the sockets' bad blocks with
// zeros.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    explicit BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_ARGS& a);

    bool FillBadBlocksWithZeros() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    HeapArray<u16> m_nfc_mark;  // 64 entries
};

BB_SCHEME_UNIT(BBMgr_NFC_ECC_Multiple_Parition, 129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition")

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_ARGS& a) : BBMgr_GenericMPF(a) {
    u16 codes[SpecialBBMarkDescriptor::kEntries];
    if (!NfcMpfSpecialMarkFill(codes, m_dev_word_size))
        MgrErrorRaise(553, __LINE__, _BBFileName, SpecialMarkText::kBadDataWidth);
    m_nfc_mark =
        HeapTake<u16>(m_api_p, SpecialBBMarkDescriptor::kEntries, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    for (u32 k = 0; k < SpecialBBMarkDescriptor::kEntries; ++k) m_nfc_mark[k] = codes[k];
}

bool BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return true; }

bool BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return true; }

u16* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_nfc_mark.get(); }
