// "MPF MECC": the i.MX NFC frame with generated Linux-MTD-style table pages
// as "Generic MPF NFC BBT ECC" writes them ("BBT Enabled" 0: main copy
// "Bbt0" in page 0 of logical block N - 1 at the highest good block of the
// last partition, mirror "1tbB" in page 0 of logical block N - 2), but coded
// with a software Hamming code in place of the controller's Reed-Solomon
// bytes. Table byte j lies at page offset j below 512 and j + 16 above (only
// sector 0's spare bytes are passed over); the tag, 01, FF lies at 512..517.
// Code bytes: ComputeECC_V1 of page bytes 0..511 at 519..522 and of page
// bytes 528..1039 at 1047..1050, with 523..527 and 1051..1055 0xFF; the
// entries of blocks 4124..4159 would lie under sector 1's code bytes, so a
// socket with a listed bad block there fails. Pages are 2048 + 64 bytes.
#include "BBSchemeUnit.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxNfcFrame.h"
#include "bbm/mpf/MtdBbtPage.h"

class BBMgr_MPF_MECC : public ImxNfcFrame {
public:
    static constexpr u32 kCode0 = 519;   // sector 0's code bytes (nine)
    static constexpr u32 kCode1 = 1047;  // sector 1's code bytes (nine)

    explicit BBMgr_MPF_MECC(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

protected:
    u32 TableEntries() const override { return 4 * kMainBytes; }
    u32 TableByteOffset(u32 j) const override { return j < 512 ? j : j + 16; }
    bool TableByteHeld(u32 j) const override {
        const u32 at = TableByteOffset(j);
        return at >= kCode1 && at < kCode1 + 9;
    }
    bool TagAccepted(const u8* page) const override { return SpareMainTag(page); }
    bool LastPartitionHoldsTable() const override { return m_bbt_enabled == 0; }
    void LastImageBlocks(u32 j, u32& first, u32& count) const override { LastImageBlocksFromEnd(j, first, count); }
    void AfterMap(u32 d) override { MirrorCheck(d); }
    bool DumpAfterMap() const override { return true; }
    bool OwnBadEnables() const override { return true; }
    const char* PreProgText() const override { return ImxNfcText::kPreProg220; }
    void PostSearching(int i) override { PostSearchingLevels(ImxNfcText::kSearching234, i); }
    void PostPageRead(u32 d, int i, const u8* page) override { PostHelloLevels(ImxNfcText::kHello234, d, i, page); }
    void PostSignature(u32 d, int i) override { PostSignatureAbove(0, d, i); }
    void PostOwnBlockBad(u32 d, u32 b, int i, u32 j, bool enable) override;

private:
    void SelfTest();
    void PostCodes(int sector, const u8* at);

    u32 m_bbt_enabled = 0;
};

BB_SCHEME_UNIT(BBMgr_MPF_MECC, 234, "MPF MECC", "..\\BBMgr_MPF_MECC")

BBMgr_MPF_MECC::BBMgr_MPF_MECC(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{true, true}, ImxNfcText::kMallocFailed) {}

void BBMgr_MPF_MECC::Initialize() {
    BbtSettingsRead(m_bbt_enabled);
    Post(ImxNfcText::kBuilt234, __DATE__, __TIME__, (int)m_bbt_enabled, (int)m_debug);
    SelfTest();
    ImxNfcFrame::Initialize();
}

void BBMgr_MPF_MECC::SelfTest() {
    // The code of a sector whose only 1 bit is bit 4 of byte 3.
    static const u8 kKnown[4] = {0xFF, 0xE3, 0xF0, 0x1C};
    u8 sector[512];
    for (u8& b : sector) b = 0;
    sector[3] = 0x10;
    u8 ecc[4];
    ComputeECC_V1(sector, ecc);
    KnownAnswerCompare(kKnown, ecc, 4);
}




void BBMgr_MPF_MECC::PostOwnBlockBad(u32 d, u32 b, int i, u32, bool) {
    Post(ImxNfcText::kOwnBadEnable173, (int)SocketNumChange(d + 1), (int)b, i);
}

void BBMgr_MPF_MECC::PostCodes(int sector, const u8* at) {
    Post(ImxNfcText::kTableCheck, sector, at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7], at[8]);
}

void BBMgr_MPF_MECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (m_bbt_enabled != 0) return;
    if (page != 0 || (block != m_dev_blocks - 1 && block != m_dev_blocks - 2)) return;
    Post(ImxNfcText::kPageDataGet220, (int)block, (int)page, (int)m_page_sz_bytes, (unsigned)m_bbt_enabled);
    const MtdBbtCopy copy = TablePagesStart(block, mode);
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d))) continue;
        u8* out = m_page[d].get();
        TablePageBuild(d, copy, block, out);
        // Bytes 523..527 and 1051..1055 stay 0xFF.
        ComputeECC_V1(out, out + kCode0);
        ComputeECC_V1(out + kSectorBytes, out + kCode1);
        if (m_debug > 1) PostCodes(0, out + kCode0);
        if (m_debug > 0) PostCodes(1, out + kCode1);
        data[d] = out;
    }
    if (m_debug > 0) Post(ImxNfcText::kAdded220, (int)block, (int)page, (unsigned)data[0][512], (unsigned)data[0][513]);
}
