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
    static constexpr u32 kSectorBytes = 528;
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
    bool TagAccepted(const u8* page) const override;
    void SelectionApply() override;
    bool LastPartitionHoldsTable() const override { return m_bbt_enabled == 0; }
    void LastImageBlocks(u32 j, u32& first, u32& count) const override;
    void AfterMap(u32 d) override;
    bool DumpAfterMap() const override { return true; }
    const char* PreProgText() const override { return ImxNfcText::kPreProg220; }
    void PostSearching(int i) override;
    void PostPageRead(u32 d, int i, const u8* page) override;
    void PostSignature(u32 d, int i) override;
    void PostOwnBlockBad(u32 d, u32 b, int i, u32 j, bool enable) override;
    void PrintMappedBlocks(u32 d) override;

private:
    void KnownAnswerCheck(MtdBbtCopy copy);
    void BuildTable(u32 d, MtdBbtCopy copy, u32 block, u8* out);

    u32 m_bbt_enabled = 0;
    HeapArray<u8> m_flags;  // N bytes: 1 = bad on the socket being built
    HeapArray<u8> m_view;   // main + spare view of one table page
};

BB_SCHEME_UNIT(BBMgr_GMPF_NFC_IMX35_BBT, 220, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT")

namespace {
const u32 kTagAt = 512;  // sector 0's first spare byte
const u8 kMainKnown[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const u8 kMirrorKnown[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
}  // namespace

BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{true, true}, ImxNfcText::kMallocFailed) {}

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(ImxNfcText::kSettingBbtEnabled, &m_bbt_enabled, 0)
            .Range(0, 1, ImxNfcText::kBbtEnabledRange),
        SchemeSetting::Optional(ImxNfcText::kSettingDebug, &m_debug, 1),
    };
    SettingsRead(settings, _BBFileName);
    Post(ImxNfcText::kBuilt220, __DATE__, __TIME__, (int)m_bbt_enabled, (int)m_debug);
    ImxNfcFrame::Initialize();
    if (!m_flags) m_flags = HeapTake<u8>(m_api_p, m_dev_blocks, __LINE__, _BBFileName, ImxNfcText::kMallocFailed);
    if (!m_view) m_view = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, ImxNfcText::kMallocFailed);
}

void BBMgr_GMPF_NFC_IMX35_BBT::SelectionApply() {
    SelectPartitions(m_bbt_enabled == 0);
    m_api_p->BlockSelectionCommit();
}

void BBMgr_GMPF_NFC_IMX35_BBT::LastImageBlocks(u32 j, u32& first, u32& count) const {
    // From End downward; the length check keeps them inside the partition.
    const PartitionMaps& p = Partitions();
    count = p.Length(j);
    first = p.End(j) - count + 1;
}

void BBMgr_GMPF_NFC_IMX35_BBT::AfterMap(u32 d) {
    if (m_bbt_enabled != 0 || m_max_partitions == 0) return;
    // The mirror stays on block N - 2; it is written only where that block
    // carries an image block.
    const u32 mirror = m_dev_blocks - 2;
    u32 first = 0, count = 0;
    LastImageBlocks(m_max_partitions - 1, first, count);
    if (mirror < first || (u64)mirror >= (u64)first + count || !ListedBad(d, mirror)) return;
    Post(ImxNfcText::kMirrorOnBad, (int)mirror, (int)SocketNumChange(d + 1));
    SocketFail(d, mirror, 1);
}

bool BBMgr_GMPF_NFC_IMX35_BBT::TagAccepted(const u8* page) const {
    const u8* at = page + kTagAt;
    return MtdBbtTagOf(at) == kMtdBbtMain && at[4] == kMtdBbtVersion && at[5] == 0xFF;
}

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(const u8* page, u8* out9, u32 offset) {
    NfcRs9Ecc(page + offset, out9);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostSearching(int i) {
    const int blk = (int)(m_dev_blocks - kTablePages) + i;
    if (m_debug > 0 && i == 0) Post(ImxNfcText::kSearching220, i, (unsigned)blk, (unsigned)m_mainarea_sz_words);
    if (m_debug > 2 && i < 10) Post(ImxNfcText::kSearching220, i, (unsigned)blk, (unsigned)m_mainarea_sz_words);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostPageRead(u32 d, int i, const u8* page) {
    if (m_debug <= 1) return;
    Post(ImxNfcText::kHello220, (int)d, (unsigned)(m_dev_blocks - kTablePages + (u32)i), i,
         (unsigned)m_mainarea_sz_words, (unsigned)::ActiveDUTMaskGet(), (unsigned)d, (unsigned)page[512],
         (unsigned)page[513]);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostSignature(u32 d, int i) {
    if (m_debug > 0)
        Post(ImxNfcText::kSignatureFound, (int)SocketNumChange(d + 1), (int)(m_dev_blocks - kTablePages) + i, i);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostOwnBlockBad(u32 d, u32 b, int i, u32 j, bool enable) {
    Post(enable ? ImxNfcText::kOwnBadEnable220 : ImxNfcText::kOwnBadDisable220, (int)SocketNumChange(d + 1), (int)b,
         i, (unsigned)(16 * (j / 512)));
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintMappedBlocks(u32 d) { PrintMappedRows(d, true); }

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (page != 0 || (block != m_dev_blocks - 1 && block != m_dev_blocks - 2)) return;
    Post(ImxNfcText::kPageDataGet220, (int)block, (int)page, (int)m_page_sz_bytes, (unsigned)m_bbt_enabled);
    if (m_bbt_enabled != 0) return;
    mode = DATA_MODE_PER_DUT;
    for (auto& buf : m_page)
        for (u32 k = 0; k < m_page_sz_bytes; ++k) buf[k] = 0xFF;
    const MtdBbtCopy copy = block == m_dev_blocks - 1 ? kMtdBbtMain : kMtdBbtMirror;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d))) continue;
        KnownAnswerCheck(copy);
        BuildTable(d, copy, block, m_page[d].get());
        data[d] = m_page[d].get();
    }
    if (m_debug > 0) Post(ImxNfcText::kAdded220, (int)block, (int)page, (unsigned)data[0][512], (unsigned)data[0][513]);
}

void BBMgr_GMPF_NFC_IMX35_BBT::KnownAnswerCheck(MtdBbtCopy copy) {
    // Sector 0 of a table page without bad blocks against its known check
    // bytes: the encoder must give them before any table is written.
    u8 sector[kSectorBytes];
    for (u32 k = 0; k < kSectorBytes; ++k) sector[k] = 0xFF;
    MtdBbtPutDescriptor(sector + kTagAt, copy, 6);
    u8 ecc[9];
    ComputeNFC_ECC_IMX35(sector, ecc, 0);
    if (m_debug > 0)
        Post(ImxNfcText::kSanityCheck, ecc[0], ecc[1], ecc[2], ecc[3], ecc[4], ecc[5], ecc[6], ecc[7], ecc[8]);
    const u8* known = copy == kMtdBbtMain ? kMainKnown : kMirrorKnown;
    bool wrong = false;
    for (u32 k = 0; k < 9; ++k) {
        if (ecc[k] == known[k]) continue;
        Post(ImxNfcText::kEccCalcError, (unsigned)k, (unsigned)known[k], (unsigned)ecc[k]);
        wrong = true;
    }
    if (wrong) MgrErrorRaise(552, __LINE__, _BBFileName, ImxNfcText::kWrongEcc);
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildTable(u32 d, MtdBbtCopy copy, u32 block, u8* out) {
    const u32 blocks = m_dev_blocks < TableEntries() ? m_dev_blocks : TableEntries();
    for (u32 b = 0; b < m_dev_blocks; ++b) m_flags[b] = 0;
    const BadBlkTable* list = m_bad_blk_list[d];
    u32 byteAt = BLOCK_UNMAPPED;
    u8 now = 0xFF;
    for (u32 i = 0; i < Listed(d); ++i) {
        const u32 b = list[i].blk;
        if (b >= blocks) continue;  // beyond the entries: the socket has failed
        m_flags[b] = 1;
        if (m_debug <= 1) continue;
        if (b / 4 != byteAt) {
            byteAt = b / 4;
            now = 0xFF;
        }
        now = (u8)(now & ~(3u << (2 * (b % 4))));
        Post(ImxNfcText::kAddingBad, (unsigned)SocketNumChange(d + 1), (unsigned)(m_dev_blocks - block), (int)b,
             (unsigned)TableByteOffset(b / 4), (unsigned)now, (unsigned)(b % 4));
    }
    u8* view = m_view.get();
    if (!MtdBbtBuildPage(view, m_page_sz_bytes, MtdBbtSpareTagPlacement(kMainBytes), copy, m_flags.get(), blocks))
        for (u32 k = 0; k < m_page_sz_bytes; ++k) view[k] = 0xFF;
    if (m_dev_word_size == 2) SwapEndianBuff(view, m_page_sz_bytes);
    NfcRs9InsertPageEcc(view, kMainBytes, kSpareBytes);
    if (m_debug > 0)
        for (u32 c = 0; c < kSectors; ++c) {
            const u8* e = view + kMainBytes + 16 * c + 7;
            Post(ImxNfcText::kTableCheck, (int)c, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
        }
    NfcSectorInterleave(view, out, kMainBytes, kSpareBytes);
}
