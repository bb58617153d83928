// "NFC MPF": "Generic Multiple Partition" with its own 64-code special mark
// (spare bytes 0 and 53 on an 8-bit bus, spare words 0 and 5 on a 16-bit
// bus) for every page size; the engine fills the sockets' bad blocks with
// zeros.
#include <new>

#include "BBSchemeUnit.h"
#include "LM_Phapi.h"
#include "bbm/BBText.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_ARGS& a);
    ~BBMgr_NFC_ECC_Multiple_Parition() override;

    bool FillBadBlocksWithZeros() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    u16* m_nfc_mark;  // 64 entries from the heap
};

BB_SCHEME_UNIT(BBMgr_NFC_ECC_Multiple_Parition, 129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition")

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_ARGS& a)
    : BBMgr_GenericMPF(a), m_nfc_mark(nullptr) {
    u16 codes[SpecialBBMarkDescriptor::kEntries];
    if (!NfcMpfSpecialMarkFill(codes, m_dev_word_size))
        MgrErrorRaise(553, __LINE__, _BBFileName, SpecialMarkText::kBadDataWidth);
    m_nfc_mark = new (std::nothrow) u16[SpecialBBMarkDescriptor::kEntries];
    if (m_nfc_mark == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    for (u32 k = 0; k < SpecialBBMarkDescriptor::kEntries; ++k) m_nfc_mark[k] = codes[k];
}

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() {
    delete[] m_nfc_mark;
    m_nfc_mark = nullptr;
}

bool BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return true; }

bool BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return true; }

u16* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_nfc_mark; }
