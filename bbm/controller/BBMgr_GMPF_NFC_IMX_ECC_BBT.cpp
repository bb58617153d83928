// "Generic MPF NFC_IMX_ECC & BBT": the i.MX NFC frame with the bad-block
// table page taken from the image. Page 0 of the image's last block must
// begin with "Bbt0" 01 FF; each socket gets it rebuilt in the block its
// logical block N - 1 maps to: bytes 0..T-1 (T = main-area words / 4) the
// 2-bit entries (00 for each of the socket's bad blocks), "Bbt0" 01 FF at T,
// the 3-byte Hamming code of bytes 0..511 at T + 6 and the 10-bit code of
// bytes T..T+2 at T + 9, each least significant byte first; the rest of the
// page is the image's. On a 16-bit bus the page is swapped in pairs before
// the codes are computed. The table holds 4T blocks.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/EccGen.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxNfcFrame.h"
#include "bbm/mpf/MtdBbtPage.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public ImxNfcFrame {
public:
    explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

protected:
    u32 TableEntries() const override { return m_mainarea_sz_words; }
    u32 TableByteOffset(u32 j) const override { return j; }
    bool TagAccepted(const u8* page) const override;
    void DebugRefresh() override { DebugReadKeep(); }
    const char* PreProgText() const override { return ImxNfcText::kPreProg173; }
    void PostSearching(int i) override { HammingPostSearching(i); }
    void PostSignature(u32 d, int i) override { HammingPostSignature(d, i); }
    void PostOwnBlockBad(u32 d, u32 b, int i, u32, bool enable) override { HammingPostOwnBlockBad(d, b, i, enable); }

private:
    u32 TagOffset() const { return m_mainarea_sz_words / 4; }
};

BB_SCHEME_UNIT(BBMgr_GMPF_NFC_IMX_ECC_BBT, 173, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT")

namespace {
// "Bbt0", the version and 0xFF.
bool IsSignature(const u8* at) {
    return MtdBbtTagOf(at) == kMtdBbtMain && at[4] == kMtdBbtVersion && at[5] == 0xFF;
}
}  // namespace

BBMgr_GMPF_NFC_IMX_ECC_BBT::BBMgr_GMPF_NFC_IMX_ECC_BBT(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{false, false}, ImxNfcText::kMallocFailed) {}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize() {
    Post(ImxNfcText::kBuilt173, __DATE__, __TIME__);
    ImxNfcFrame::Initialize();
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::TagAccepted(const u8* page) const { return IsSignature(page + TagOffset()); }

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                             ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != m_dev_blocks - 1 || page != 0 || data[0] == nullptr) return;
    const u8* image = data[0];
    for (auto& buf : m_page)
        for (u32 k = 0; k < m_page_sz_bytes; ++k) buf[k] = image[k];
    if (!IsSignature(m_page[0].get())) {
        Post(ImxNfcText::kImageTableMissing, (int)page);
        MgrErrorRaise(552, __LINE__, _BBFileName, ImxNfcText::kImageSignatureMissing);
    }
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        HammingTablePage(d, m_page[d].get(), kMtdBbtMain);
        data[d] = m_page[d].get();
    }
}
