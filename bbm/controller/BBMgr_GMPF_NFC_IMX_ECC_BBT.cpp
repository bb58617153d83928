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
    void PostSearching(int i) override;
    void PostSignature(u32 d, int i) override { PostSignatureAbove(1, d, i); }
    void PostOwnBlockBad(u32 d, u32 b, int i, u32 j, bool enable) override;

private:
    u32 TagOffset() const { return m_mainarea_sz_words / 4; }
    void BuildTable(u32 d, u8* page);
};

BB_SCHEME_UNIT(BBMgr_GMPF_NFC_IMX_ECC_BBT, 173, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT")

namespace {
// "Bbt0", the version and 0xFF.
const u32 kSignatureBytes = 6;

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

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PostSearching(int i) {
    if (i == 0) Post(ImxNfcText::kSearching173, i, (unsigned)m_mainarea_sz_words);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PostOwnBlockBad(u32 d, u32 b, int i, u32, bool enable) {
    Post(enable ? ImxNfcText::kOwnBadEnable173 : ImxNfcText::kOwnBadDisable173, (int)SocketNumChange(d + 1), (int)b,
         i);
}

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
        BuildTable(d, m_page[d].get());
        data[d] = m_page[d].get();
    }
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::BuildTable(u32 d, u8* page) {
    const u32 T = TagOffset();
    for (u32 k = 0; k < T; ++k) page[k] = 0xFF;
    MtdBbtPutDescriptor(page + T, kMtdBbtMain, kSignatureBytes);
    // A block beyond the entries is not written (the socket has failed).
    for (u32 i = 0; i < Listed(d); ++i) MtdBbtMarkBad(page, T, m_bad_blk_list[d][i].blk);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
    const u32 ecc = make_ecc_512byte(page);
    page[T + 6] = (u8)(ecc & 0xFFu);
    page[T + 7] = (u8)((ecc >> 8) & 0xFFu);
    page[T + 8] = (u8)((ecc >> 16) & 0xFFu);
    const u32 ecc3 = make_ecc_3byte(page + T);
    page[T + 9] = (u8)(ecc3 & 0xFFu);
    page[T + 10] = (u8)((ecc3 >> 8) & 0xFFu);
}
