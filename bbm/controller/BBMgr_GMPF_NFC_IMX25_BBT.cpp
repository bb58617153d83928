// "Generic MPF NFC IMX25 BBT": the i.MX NFC frame for an i.MX25 target. It
// always writes the main table "Bbt0" in page 0 of logical block N - 1 and
// the mirror "1tbB" in page 0 of logical block N - 2, and places the four
// top logical blocks N - 1 .. N - 4 on the socket's four highest good blocks
// (never below the last partition's Start: a socket whose walk would leave
// the partition fails). The other pages of the two table blocks are written
// all 0xFF. Table byte j lies at page offset j below 512 and j + 16 above;
// the tag, 01, FF at 512..517; sector 0's Reed-Solomon check bytes
// (NfcRs9Ecc) at 519..527, and sector 1's at 1047..1055 when the table
// reaches into sector 1 (more than 2048 blocks), where the entries of blocks
// 4124..4159 would lie: a socket with a listed bad block there fails. The
// progress lines go to the debug channel. Pages are 2048 + 64 bytes.
#include "BBSchemeUnit.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxNfcFrame.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "ose.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public ImxNfcFrame {
public:
    static constexpr u32 kTopBlocks = 4;
    static constexpr u32 kCode1 = 1047;  // sector 1's check bytes (nine)

    explicit BBMgr_GMPF_NFC_IMX25_BBT(const BB_SCHEME_ARGS& a);

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    u32 GetNumBlocksPreProg() override { return 0; }

    // The nine check bytes of the sector at page + offset (its first 519
    // bytes) into out9, also printed to the debug channel.
    static void ComputeNFC_ECC_IMX25(const u8* page, u8* out9, u32 offset);

protected:
    u32 TableEntries() const override { return 4 * kMainBytes; }
    u32 TableByteOffset(u32 j) const override { return j < 512 ? j : j + 16; }
    bool TableByteHeld(u32 j) const override {
        const u32 at = TableByteOffset(j);
        return SectorOneCoded() && at >= kCode1 && at < kCode1 + 9;
    }
    bool TagAccepted(const u8* page) const override { return SpareMainTag(page); }
    void LastImageBlocks(u32 j, u32& first, u32& count) const override;
    void LastPartitionPlace(u32 d, u32 j, const BadBlkTable* list, u32 listed) override;
    void OwnBlockBad(u32 d, u32 b, int i, u32 j) override;
    void SpecialMarkSettings(u32& valid, u32& offset, u32& masks) override;
    void PostAddingBad(u32 d, u32 block, u32 b, u32 at, u8 now) override;
    bool DumpAfterMap() const override { return false; }
    const char* PreProgText() const override { return ImxNfcText::kPreProg220; }
    void PostSearching(int) override {}
    void PostPageRead(u32 d, int i, const u8* page) override;
    void PostSignature(u32 d, int i) override;
    void PostOwnBlockBad(u32, u32, int, u32, bool) override {}

private:
    // The table reaches into sector 1: its check bytes are written.
    bool SectorOneCoded() const { return m_dev_blocks / 4 > 512; }
    void TopFail(u32 d, u32 j);
};

BB_SCHEME_UNIT(BBMgr_GMPF_NFC_IMX25_BBT, 252, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT")

BBMgr_GMPF_NFC_IMX25_BBT::BBMgr_GMPF_NFC_IMX25_BBT(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{true, true, ImxNfcText::kLengthExceedsPart252}, ImxNfcText::kMallocFailed,
                  ImxNfcText::kNotEnoughBlocks252) {}

void BBMgr_GMPF_NFC_IMX25_BBT::SpecialMarkSettings(u32& valid, u32& offset, u32& masks) {
    // Code 3 (8-bit bus) or 1 (16-bit bus) at the default entry D and at the
    // "Bad Block Marker Offset" (default D; halved on a 16-bit bus).
    const u32 d = (m_dev_word_size == 1 && m_mainarea_sz_words == 512) ? 5 : 0;
    u32 o = d;
    m_api_p->SFValueGet(BBText::kSettingBBMarkerOffset, &o);
    valid = 1;
    offset = m_dev_word_size == 2 ? o / 2 : o;
    masks = 0;
}

void BBMgr_GMPF_NFC_IMX25_BBT::LastImageBlocks(u32 j, u32& first, u32& count) const {
    // The partition's top four blocks, whatever its Length.
    const PartitionMaps& p = Partitions();
    const u32 size = p.Size(j);
    count = size < kTopBlocks ? size : kTopBlocks;
    first = p.End(j) - count + 1;
}

void BBMgr_GMPF_NFC_IMX25_BBT::TopFail(u32 d, u32 j) {
    const u32 bad = Partitions().Bad(d, j);
    Post(ImxNfcText::kTooManyBad252, (int)bad, (int)j, (int)SocketNumChange(d + 1));
    SocketFail(d, bad, 0x4444);
}

void BBMgr_GMPF_NFC_IMX25_BBT::LastPartitionPlace(u32 d, u32 j, const BadBlkTable* list, u32 listed) {
    // Logical N - 1, N - 2, N - 3, N - 4 (not below Start) on the k-th
    // highest good block, k = 1..4; every block stays in the partition.
    const u32 start = Partitions().Start(j);
    const u32 top = m_dev_blocks - 1;
    u32* map = MapEntries(d);
    u32 mapped = 0;
    for (u32 k = 0; k < kTopBlocks && top >= k && top - k >= start; ++k) {
        const u32 logical = top - k;
        const u32 cand = TopGoodBlock(list, listed, m_dev_blocks, k + 1);
        if (cand == BLOCK_UNMAPPED || cand < start) {
            // Nothing goes into another partition: the rest get no block.
            for (u32 r = k; r < kTopBlocks && top >= r && top - r >= start; ++r) map[top - r] = BLOCK_UNMAPPED;
            TopFail(d, j);
            return;
        }
        map[logical] = cand;
        ++mapped;
        if (cand != logical)
            dbgprintf(ImxNfcText::kMappedTable252, (int)SocketNumChange(d + 1), (int)logical, (int)cand);
        if (logical - cand > kTopBlocks) TopFail(d, j);
    }
    if (mapped < kTopBlocks) TopFail(d, j);
}

void BBMgr_GMPF_NFC_IMX25_BBT::OwnBlockBad(u32 d, u32 b, int i, u32) {
    // The block being read is selected again, whatever the debug level.
    dbgprintf(ImxNfcText::kOwnBadEnable252, (int)SocketNumChange(d + 1), (int)b, i);
    SelectBoth(m_dev_blocks - kTablePages + (u32)i, true);
}

void BBMgr_GMPF_NFC_IMX25_BBT::PostPageRead(u32 d, int i, const u8* page) {
    dbgprintf(ImxNfcText::kHello252, (int)d, (unsigned)(m_dev_blocks - kTablePages + (u32)i), i,
              (unsigned)m_mainarea_sz_words, (unsigned)::ActiveDUTMaskGet(), (unsigned)d, (unsigned)page[512],
              (unsigned)page[513]);
}

void BBMgr_GMPF_NFC_IMX25_BBT::PostSignature(u32 d, int i) {
    dbgprintf(ImxNfcText::kSignatureFound252, (int)SocketNumChange(d + 1), (int)(m_dev_blocks - kTablePages) + i,
              i);
}

void BBMgr_GMPF_NFC_IMX25_BBT::PostAddingBad(u32 d, u32 block, u32 b, u32 at, u8 now) {
    dbgprintf(ImxNfcText::kAddingBad252, (unsigned)SocketNumChange(d + 1), (unsigned)(m_dev_blocks - block), (int)b,
              (unsigned)at, (unsigned)now, (unsigned)(b % 4));
}

void BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(const u8* page, u8* out9, u32 offset) {
    NfcRs9Ecc(page + offset, out9);
    dbgprintf("%s", ImxNfcText::kEcc252);
    for (u32 k = 0; k < 9; ++k) dbgprintf(ImxNfcText::kEccByte252, (unsigned)out9[k]);
    dbgprintf("\n");
}

void BBMgr_GMPF_NFC_IMX25_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != m_dev_blocks - 1 && block != m_dev_blocks - 2) return;
    if (page != 0) {
        // The table blocks' other pages are written erased-blank.
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            for (u32 k = 0; k < m_page_sz_bytes; ++k) m_page[d][k] = 0xFF;
            data[d] = m_page[d].get();
        }
        return;
    }
    dbgprintf(ImxNfcText::kPageDataGet252, (int)block, (int)page, (int)m_page_sz_bytes);
    const MtdBbtCopy copy = TablePagesStart(block, mode);
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d))) continue;
        RsKnownAnswerCheck(copy, false);
        u8* out = m_page[d].get();
        TablePageBuild(d, copy, block, out);
        ComputeNFC_ECC_IMX25(out, out + 519, 0);
        if (SectorOneCoded()) ComputeNFC_ECC_IMX25(out, out + kCode1, kSectorBytes);
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_page[d].get();
    dbgprintf(ImxNfcText::kAdded252, (int)block, (int)page, (unsigned)data[0][512], (unsigned)data[0][513]);
}
