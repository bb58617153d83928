// "Generic MPF NFC BBT ECC": the i.MX NFC frame for a controller that reads a
// 2048 + 64-byte page as four 528-byte sectors (512 data bytes, 16 spare
// bytes), each with its Reed-Solomon check bytes (NfcRs9Ecc). With "BBT
// Enabled" 0 the scheme writes two Linux-MTD-style table pages per socket:
// the main copy "Bbt0" in page 0 of logical block N - 1 (placed as the
// frame places the table block) and the mirror "1tbB" in page 0 of logical
// block N - 2; table byte j lies at page offset j + 16 (j / 512), the tag
// opens sector 0's spare bytes, and each sector's check bytes close its
// spare bytes. The last partition's image blocks are selected from its End
// downward. With "BBT Enabled" 1 the last partition is an ordinary skip
// partition and no page is generated. The table holds 8192 blocks.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxNfcFrame.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "bbm/mpf/NfcRs9Ecc.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public ImxNfcFrame {
public:
    static constexpr u32 kSectors = 4;

    explicit BBMgr_GMPF_NFC_IMX35_BBT(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

    // The nine check bytes of the sector at page + offset (its first 519
    // bytes) into out9.
    static void ComputeNFC_ECC_IMX35(const u8* page, u8* out9, u32 offset);

protected:
    u32 TableEntries() const override { return 4 * kMainBytes; }
    u32 TableByteOffset(u32 j) const override { return j + 16 * (j / 512); }
    bool TagAccepted(const u8* page) const override { return SpareMainTag(page); }
    bool LastPartitionHoldsTable() const override { return m_bbt_enabled == 0; }
    void LastImageBlocks(u32 j, u32& first, u32& count) const override { LastImageBlocksFromEnd(j, first, count); }
    void AfterMap(u32 d) override { MirrorCheck(d); }
    bool DumpAfterMap() const override { return true; }
    const char* PreProgText() const override { return ImxNfcText::kPreProg220; }
    void PostSearching(int i) override { PostSearchingLevels(ImxNfcText::kSearching220, i); }
    void PostPageRead(u32 d, int i, const u8* page) override { PostHelloLevels(ImxNfcText::kHello220, d, i, page); }
    void PostSignature(u32 d, int i) override { PostSignatureAbove(0, d, i); }
    void PostOwnBlockBad(u32 d, u32 b, int i, u32 j, bool enable) override;
    void PrintMappedBlocks(u32 d) override;

private:
    void BuildTable(u32 d, MtdBbtCopy copy, u32 block, u8* out);

    u32 m_bbt_enabled = 0;
};

BB_SCHEME_UNIT(BBMgr_GMPF_NFC_IMX35_BBT, 220, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT")

BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{true, true}, ImxNfcText::kMallocFailed) {}

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
    BbtSettingsRead(m_bbt_enabled);
    Post(ImxNfcText::kBuilt220, __DATE__, __TIME__, (int)m_bbt_enabled, (int)m_debug);
    ImxNfcFrame::Initialize();
}


void BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(const u8* page, u8* out9, u32 offset) {
    NfcRs9Ecc(page + offset, out9);
}



void BBMgr_GMPF_NFC_IMX35_BBT::PostOwnBlockBad(u32 d, u32 b, int i, u32 j, bool enable) {
    Post(enable ? ImxNfcText::kOwnBadEnable220 : ImxNfcText::kOwnBadDisable220, (int)SocketNumChange(d + 1), (int)b,
         i, (unsigned)(16 * (j / 512)));
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintMappedBlocks(u32 d) {
    const u32* map = Map(d);
    if (map == nullptr) return;
    for (u32 i = 0; i < Listed(d); ++i) {
        const u32 b = m_bad_blk_list[d][i].blk;
        if (b >= m_dev_blocks) continue;
        if (map[b] == b)
            Post(ImxNfcText::kMappedNotUsed, (int)SocketNumChange(d + 1), (int)b);
        else
            Post(ImxNfcText::kMappedRow, (int)SocketNumChange(d + 1), (int)b, (int)map[b]);
    }
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (page != 0 || (block != m_dev_blocks - 1 && block != m_dev_blocks - 2)) return;
    Post(ImxNfcText::kPageDataGet220, (int)block, (int)page, (int)m_page_sz_bytes, (unsigned)m_bbt_enabled);
    if (m_bbt_enabled != 0) return;
    const MtdBbtCopy copy = TablePagesStart(block, mode);
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d))) continue;
        RsKnownAnswerCheck(copy, m_debug > 0);
        BuildTable(d, copy, block, m_page[d].get());
        data[d] = m_page[d].get();
    }
    if (m_debug > 0) Post(ImxNfcText::kAdded220, (int)block, (int)page, (unsigned)data[0][512], (unsigned)data[0][513]);
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildTable(u32 d, MtdBbtCopy copy, u32 block, u8* out) {
    TablePageBuild(d, copy, block, out);
    for (u32 c = 0; c < kSectors; ++c) {
        u8* e = out + kSectorBytes * c + 519;
        ComputeNFC_ECC_IMX35(out, e, kSectorBytes * c);
        if (m_debug > 0) Post(ImxNfcText::kTableCheck, (int)c, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
    }
}
