// "Generic MPF NFC IMX28 BBT": the i.MX NFC partition frame for the boot ROM
// of an i.MX28. The image carries the boot area as the ROM reads it: FCB
// copies in blocks 0 .. "iMX FCB Copies" - 1, DBBT copies behind them up to
// "iMX FW Starting Block #", the firmware from there on.
//
// Partitions: the boot partitions (0, and 1 when DBBT pages are generated)
// keep their blocks in place, a bad block there left blank on its socket;
// the others get the skip placement. With "BBT Enabled" 0 the last
// partition's top Length blocks carry its image instead of its first ones,
// placed on its good blocks from End downward.
//
// Pages (Imx28BootPages.h): the FCB of image block 0 page 0 is checked
// (checksum, then its parity bytes: a wrong one stops the job); with "iMX
// DBBT Create?" each socket gets its DBBT header in page 0 and its bad-block
// table in page 4 of every DBBT block; with "ChipID-Programming" (or a
// "SIGNATURE") page 0 of the "ChipID-Sector" block, handed over as a window
// of one page, gets each socket's ChipID page once the FCB matched. On a
// 16-bit bus every generated page goes out with the bytes of each word
// exchanged.
//
// Read-back (table style): pages 0..4 of blocks 4..8; a DBBT header gives a
// socket's count, a later page with that count at bytes 14..17 its table.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "ose.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Imx28BootPages.h"
#include "bbm/controller/ImxNfcFrame.h"

class BBMgr_GMPF_NFC_IMX28_BBT : public ImxNfcFrame {
public:
    static constexpr u32 kScanFirstBlock = 4;
    static constexpr u32 kScanBlocks = 5;
    static constexpr u32 kScanPages = 5;
    static constexpr u32 kHeaderPage = 0;
    static constexpr u32 kTablePage = 4;

    explicit BBMgr_GMPF_NFC_IMX28_BBT(const BB_SCHEME_ARGS& a);
    ~BBMgr_GMPF_NFC_IMX28_BBT() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    u32 GetNumBlocksPreProg() override { return 0; }
    bool BBMDisturbBlankCheck() override { return true; }
    int BB_InitialHandleBBMark() override;

protected:
    u32 TableEntries() const override { return m_dev_blocks; }
    u32 TableByteOffset(u32 j) const override { return j; }
    bool TagAccepted(const u8*) const override { return false; }
    bool LastPartitionHoldsTable() const override { return false; }
    // Its top blocks carry the image: they go on its top good blocks.
    bool LastPartitionFromTop() const override { return m_bbt_enabled == 0; }
    bool KeepsBlocks(u32 j) const override { return j < (m_dbbt_create != 0 ? 2u : 1u); }
    void KeptPlaced(u32 d, u32 j, const BadBlkTable* list, u32 listed) override {
        KeptReport(d, j, list, listed, m_debug != 0);
    }
    void SelectionApply() override;
    void AfterMap(u32 d) override;
    bool DumpAfterMap() const override { return true; }
    const char* PreProgText() const override { return ImxNfcText::kPreProg220; }
    void PostSearching(int i) override;
    void PostPageRead(u32 d, int i, const u8* page) override;
    void PostSignature(u32, int) override {}
    void PostOwnBlockBad(u32, u32, int, u32, bool) override {}
    void PrintMappedBlocks(u32 d) override { PrintMappedRows(d, m_debug >= 2); }
    u32 TablePages() const override { return kScanBlocks * kScanPages; }
    void TablePagePlace(u32 i, u32& block, u32& page) override;
    bool TablePageTake(u32 d, u32 i, const u8* page) override;
    void PostFreshMixed(u32 d) override;

private:
    void SignatureRead();
    void ImageDbbtRead();
    void KnownAnswerCheck();
    void CreateDBBTPage();
    void FcbCheck(u32 block, u32 page, const u8* image);
    void ChipIdPages(u32 block, u32 page, DATA_MODE_E& mode, u8** data, const ImagePageInfo& info);
    // The bytes of every word exchanged on a 16-bit bus.
    void Finish(u8* page);
    u32 Capacity() const { return imx28::DbbtCapacity(m_page_sz_bytes, m_mainarea_sz_words); }
    int Skt(u32 d) { return (int)SocketNumChange(d + 1); }

    u32 m_bbt_enabled = 0;
    u32 m_fw_start_blk = 8;
    u32 m_fcb_copies = 4;
    u32 m_dbbt_create = 0;
    u32 m_dbbt_copies = 4;
    u32 m_chipid_prog = 0;
    u32 m_chipid_blk = 4096;
    u8 m_chipid_sig[imx28::kSignatureBytes];
    HostArray<u8> m_image_dbbt;
    HostArray<u8> m_dbbt_hdr[MAX_SOCKET_NUM];
    HostArray<u8> m_dbbt_tbl[MAX_SOCKET_NUM];
    bool m_dbbt_built[MAX_SOCKET_NUM] = {false, false, false, false};
    // Read-back: per DUT the header's count, whether the header and the
    // table were found; the headers found - 1.
    u32 m_dbbt_count[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    bool m_header_seen[MAX_SOCKET_NUM] = {false, false, false, false};
    bool m_table_seen[MAX_SOCKET_NUM] = {false, false, false, false};
    i32 m_table_state = -1;
    // The image's FCB matched its checksum (cleared with the maps).
    bool m_programming = false;
};

BB_SCHEME_UNIT(BBMgr_GMPF_NFC_IMX28_BBT, 281, "Generic MPF NFC IMX28 BBT", "..\\BBMgr_GMPF_NFC_IMX28_BBT")

namespace {
// The parity of a 512-byte chunk of zeros with 0xFF at byte 463.
const u8 kKnownAnswer[imx28::kParityBytes] = {0x92, 0x2A, 0xBD, 0x77, 0x36, 0x7E, 0xE7,
                                              0xBD, 0x28, 0x20, 0x22, 0x28, 0x92};
const u32 kKnownAt = 463;
// The encoder holds no buffers of its own: of the destructor's mask only
// its always-set bit 6 remains.
const u32 kDtorMask = 0x40;
}  // namespace

BBMgr_GMPF_NFC_IMX28_BBT::BBMgr_GMPF_NFC_IMX28_BBT(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{true, true}, ImxNfcText::kMallocFailed) {
    for (auto& b : m_chipid_sig) b = 0xFF;
}

BBMgr_GMPF_NFC_IMX28_BBT::~BBMgr_GMPF_NFC_IMX28_BBT() {
    if (m_api_p) Post(Imx28Text::kDtor, (unsigned)kDtorMask);
}

void BBMgr_GMPF_NFC_IMX28_BBT::Initialize() {
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(ImxNfcText::kSettingBbtEnabled, &m_bbt_enabled, 0)
            .Range(0, 1, ImxNfcText::kBbtEnabledRange),
        SchemeSetting::Optional(ImxNfcText::kSettingDebug, &m_debug, 1),
        SchemeSetting::Optional(Imx28Text::kSettingFwStart, &m_fw_start_blk, 8),
        SchemeSetting::Optional(Imx28Text::kSettingDbbtCreate, &m_dbbt_create, 0),
        SchemeSetting::Optional(Imx28Text::kSettingFcbCopies, &m_fcb_copies, 4),
        SchemeSetting::Optional(Imx28Text::kSettingDbbtCopies, &m_dbbt_copies, 4),
        SchemeSetting::Optional(Imx28Text::kSettingChipIdProg, &m_chipid_prog, 0),
        SchemeSetting::Optional(Imx28Text::kSettingChipIdBlock, &m_chipid_blk, 4096)
            .Range(0, m_dev_blocks - 1, Imx28Text::kChipIdBlockRange),
    };
    SettingsRead(settings, _BBFileName);
    SignatureRead();
    Post(Imx28Text::kBuilt, __DATE__, __TIME__, (int)m_fw_start_blk, (unsigned)m_fcb_copies,
         (unsigned)m_dbbt_copies, (unsigned)m_dbbt_create, (int)m_chipid_prog, (int)m_chipid_blk, (int)m_debug);
    KnownAnswerCheck();
    ImxNfcFrame::Initialize();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_dbbt_hdr[d]) m_dbbt_hdr[d].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, ImxNfcText::kMallocFailed);
        if (!m_dbbt_tbl[d]) m_dbbt_tbl[d].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, ImxNfcText::kMallocFailed);
        m_dbbt_built[d] = false;
    }
    if (m_dbbt_create != 0) ImageDbbtRead();
}

void BBMgr_GMPF_NFC_IMX28_BBT::SignatureRead() {
    char* text = nullptr;
    if (!m_api_p->SFStringGet(Imx28Text::kSettingSignature, &text) || text == nullptr) return;
    // Up to 32 bytes of the text; a shorter one is padded with 0xFF.
    u32 n = 0;
    for (; n < imx28::kSignatureBytes && text[n] != '\0'; ++n) m_chipid_sig[n] = (u8)text[n];
    for (; n < imx28::kSignatureBytes; ++n) m_chipid_sig[n] = 0xFF;
    // The text stays the host's (as every scheme here leaves it).
    if (m_chipid_sig[0] != 0xFF)
        Post(Imx28Text::kSignatureFound, (int)m_chipid_blk, (unsigned)m_chipid_sig[0], (unsigned)m_chipid_sig[1],
             (unsigned)m_chipid_sig[2], (unsigned)m_chipid_sig[30]);
    m_chipid_prog = 2;
}

void BBMgr_GMPF_NFC_IMX28_BBT::KnownAnswerCheck() {
    u8 chunk[imx28::kChunkBytes] = {};
    chunk[kKnownAt] = 0xFF;
    u8 parity[imx28::kParityBytes];
    imx28::Bch8Parity(chunk, imx28::kChunkBytes, parity);
    for (u32 k = 0; k < imx28::kParityBytes; ++k)
        if (parity[k] != kKnownAnswer[k]) MgrErrorRaise(552, __LINE__, _BBFileName, Imx28Text::kEccGenerationError);
}

void BBMgr_GMPF_NFC_IMX28_BBT::ImageDbbtRead() {
    if (!m_image_dbbt) m_image_dbbt.Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, ImxNfcText::kMallocFailed);
    u8* buf = m_image_dbbt.get();
    for (u32 k = 0; k < m_page_sz_bytes; ++k) buf[k] = 0;
    // Page 0 of the first DBBT block.
    const u64 offset = (u64)m_fcb_copies * m_pages_per_blk * m_page_sz_bytes_rd;
    dbgprintf(Imx28Text::kLoading, (int)m_page_sz_bytes_rd, (unsigned)offset);
    const u32 want = m_page_sz_bytes_rd < m_page_sz_bytes ? m_page_sz_bytes_rd : m_page_sz_bytes;
    if (offset > 0xFFFFFFFFu || m_api_p->ImageBufGet((u32)offset, &buf, want) < want)
        MgrErrorRaise(553, __LINE__, _BBFileName, Imx28Text::kImageBufGetFailed);
    if (!imx28::HasDbbtSignature(m_image_dbbt.get()))
        MgrErrorRaise(553, __LINE__, _BBFileName, Imx28Text::kImageDbbtSignature);
}

void BBMgr_GMPF_NFC_IMX28_BBT::SelectionApply() {
    PartitionsSelect();
    if (m_bbt_enabled == 0 && m_max_partitions > 0) {
        // The last partition's top Length blocks instead of its first ones.
        const u32 j = m_max_partitions - 1;
        const PartitionMaps& p = Partitions();
        for (u64 b = p.Start(j); b < (u64)p.Start(j) + p.Length(j) && b < m_dev_blocks; ++b)
            m_api_p->BlockSelectedSet(1, (u32)b, false);
        u32 first = 0, count = 0;
        LastImageBlocksFromEnd(j, first, count);
        for (u32 i = 0; i < count; ++i)
            if ((u64)first + i < m_dev_blocks) m_api_p->BlockSelectedSet(1, first + i, true);
    }
    if (m_chipid_prog != 0) {
        m_api_p->BlockSelectedSet(1, m_chipid_blk, true);
        Post(Imx28Text::kChipIdEnabled, (int)m_chipid_blk);
    }
    m_api_p->BlockSelectionCommit();
}

void BBMgr_GMPF_NFC_IMX28_BBT::AfterMap(u32) { m_programming = false; }

bool BBMgr_GMPF_NFC_IMX28_BBT::BadBlocksReadNotify() {
    if (ImxNfcFrame::BadBlocksReadNotify()) return true;
    CreateDBBTPage();
    return false;
}

void BBMgr_GMPF_NFC_IMX28_BBT::Finish(u8* page) {
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
}

void BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() {
    for (auto& b : m_dbbt_built) b = false;
    if (m_dbbt_create == 0 || !m_image_dbbt) return;
    const OSTICK t0 = get_ticks();
    const u32 cap = Capacity();
    bool first = true;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 n = Listed(d);
        if (n > cap) {
            Post(Imx28Text::kTableTooSmall, (int)cap, Skt(d), (int)n);
            SocketFail(d, 0, 1);
            continue;
        }
        u8* hdr = m_dbbt_hdr[d].get();
        imx28::BuildDbbtHeader(hdr, m_image_dbbt.get(), m_page_sz_bytes, n);
        if (m_debug >= 2)
            Post(Imx28Text::kCheckSum, (unsigned)GetLE32(hdr + 10), (unsigned)hdr[10], (unsigned)hdr[11],
                 (unsigned)hdr[12], (unsigned)hdr[13]);
        if (first) {
            const u8* e = hdr + imx28::LastParityOffset(m_page_sz_bytes);
            Post(Imx28Text::kDbbtAdded, 0, hdr[10], hdr[11], hdr[12], hdr[13], e[0], e[1], e[2], e[3], e[4], e[5],
                 e[6], e[7], e[8], e[9], e[10], e[11], e[12]);
            first = false;
        }
        imx28::BuildDbbtTable(m_dbbt_tbl[d].get(), m_page_sz_bytes, m_mainarea_sz_words, m_bad_blk_list[d], n);
        Finish(hdr);
        Finish(m_dbbt_tbl[d].get());
        m_dbbt_built[d] = true;
    }
    dbgprintf(Imx28Text::kCreateTook, (int)((get_ticks() - t0) / 1000));
}

void BBMgr_GMPF_NFC_IMX28_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (m_chipid_prog != 0 && block == m_chipid_blk) {
        ChipIdPages(block, page, mode, data, info);
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        mode = DATA_MODE_COMMON;
        if (block < m_fw_start_blk && block < m_fcb_copies) {
            if (block == 0 && page == 0) FcbCheck(block, page, data[0]);
        } else if (block < m_fw_start_blk && m_dbbt_create != 0 && (page == kHeaderPage || page == kTablePage)) {
            mode = DATA_MODE_PER_DUT;
            for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
                data[d] = !m_dbbt_built[d] ? nullptr : page == kHeaderPage ? m_dbbt_hdr[d].get() : m_dbbt_tbl[d].get();
        }
    }
    BlankBadBlocks(block, page, mode, data, Imx28Text::kBadIgnored);
}

void BBMgr_GMPF_NFC_IMX28_BBT::FcbCheck(u32 block, u32 page, const u8* image) {
    imx28::FcbCheck r;
    if (image == nullptr || !imx28::CheckFcb(image, m_page_sz_bytes, r) || !r.checksumMatched) return;
    m_programming = true;
    Post(Imx28Text::kFcbMatched, (int)block, (int)page, (unsigned)m_page_sz_bytes, r.checksum[0], r.checksum[1],
         r.checksum[2], r.checksum[3]);
    if (!r.parityOk) {
        Post(Imx28Text::kFcbEccMismatch, (int)block, (int)page, (unsigned)m_page_sz_bytes, r.imageParity,
             r.computedParity);
        MgrErrorRaise(552, __LINE__, _BBFileName, Imx28Text::kFcbEccError);
    }
    Post(Imx28Text::kFcbVerified, (int)block, (int)page, (unsigned)m_page_sz_bytes);
}

void BBMgr_GMPF_NFC_IMX28_BBT::ChipIdPages(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                           const ImagePageInfo& info) {
    // The block's pages all come from a window of exactly one page.
    const u64 bytes = info.end_data_p < info.beg_data_p ? 0 : (u64)(info.end_data_p - info.beg_data_p) + 1;
    if (bytes > m_page_sz_bytes) MgrErrorRaise(32, __LINE__, _BBFileName, Imx28Text::kAssertPageSize);
    if (bytes < m_page_sz_bytes) MgrErrorRaise(32, __LINE__, _BBFileName, Imx28Text::kAssertPageShort);
    if (info.num_blocks != 1) MgrErrorRaise(32, __LINE__, _BBFileName, Imx28Text::kAssertOneBlock);
    mode = DATA_MODE_COMMON;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = info.beg_data_p;
    if (page != 0 || !m_programming) return;
    // The line has a fifth field: signature byte 2.
    Post(Imx28Text::kChipIdPage, (int)block, (int)m_chipid_prog, (unsigned)m_chipid_sig[0],
         (unsigned)m_chipid_sig[1], (unsigned)m_chipid_sig[2]);
    mode = DATA_MODE_PER_DUT;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d))) continue;
        u8* out = m_page[d].get();
        for (u32 k = 0; k < m_page_sz_bytes; ++k) out[k] = info.beg_data_p[k];
        if (imx28::BuildChipIdPage(out, m_page_sz_bytes, m_chipid_sig)) {
            Post(Imx28Text::kChipIdRelocated, (int)block, (int)page, (int)imx28::kMetaBytes, out[10], out[11],
                 out[12], out[13]);
            const u8* e = out + imx28::LastParityOffset(m_page_sz_bytes);
            Post(Imx28Text::kChipIdParity, (int)block, (int)page, out[10], out[11], out[12], out[13], out[14],
                 out[15], out[16], out[17], out[18], out[19], out[20], out[21], e[0], e[1], e[2], e[3], e[4], e[5],
                 e[6], e[7], e[8], e[9], e[10], e[11], e[12]);
        }
        Finish(out);
        data[d] = out;
    }
}

// ------------------------------------------------------------ read-back

int BBMgr_GMPF_NFC_IMX28_BBT::BB_InitialHandleBBMark() {
    ImxNfcFrame::BB_InitialHandleBBMark();
    m_table_state = -1;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_dbbt_count[d] = 0;
        m_header_seen[d] = false;
        m_table_seen[d] = false;
    }
    return 1;
}

void BBMgr_GMPF_NFC_IMX28_BBT::TablePagePlace(u32 i, u32& block, u32& page) {
    block = kScanFirstBlock + i / kScanPages;
    page = i % kScanPages;
    if (m_debug > 2) Post(Imx28Text::kTableQuery, (int)i, (int)block, (int)page);
}

void BBMgr_GMPF_NFC_IMX28_BBT::PostSearching(int i) {
    if (m_debug != 0 && i == 0) Post(Imx28Text::kSearching, i, (int)TablePages(), (unsigned)m_mainarea_sz_words);
    if (m_debug > 2 && i < 10)
        Post(Imx28Text::kSearchingDetail, i, (unsigned)m_dev_blocks, (unsigned)m_mainarea_sz_words);
}

void BBMgr_GMPF_NFC_IMX28_BBT::PostPageRead(u32 d, int i, const u8* page) {
    if (m_debug <= 1) return;
    Post(Imx28Text::kPageRead, Skt(d), i, (unsigned)m_mainarea_sz_words, (unsigned)::ActiveDUTMaskGet(), (unsigned)d,
         14u, (unsigned)page[14], (unsigned)page[15], (unsigned)page[16], (unsigned)page[17]);
}

bool BBMgr_GMPF_NFC_IMX28_BBT::TablePageTake(u32 d, u32 i, const u8* page) {
    if (m_table_seen[d]) return false;
    if (!m_header_seen[d]) {
        if (!imx28::HasDbbtSignature(page)) return false;
        const u32 n = imx28::DbbtHeaderCount(page);
        if (n > Capacity()) {
            Post(Imx28Text::kDbbtCountRefused, (unsigned)n, Skt(d), (unsigned)Capacity(), (int)i);
            return false;
        }
        m_header_seen[d] = true;
        m_dbbt_count[d] = n;
        ++m_table_state;
        if (m_debug != 0 && i < kScanPages) Post(Imx28Text::kDbbtFound, Skt(d), (int)i, 22u, (unsigned)n);
        // A header without bad blocks needs no table.
        m_table_seen[d] = n == 0;
        return m_table_seen[d];
    }
    const u32 n = m_dbbt_count[d];
    if (imx28::HasDbbtSignature(page) || imx28::DbbtTableCount(page) != n) return false;
    if (m_debug > 1)
        Post(Imx28Text::kSearchingTable, Skt(d), (int)i, (unsigned)n, (unsigned)page[14], (unsigned)page[15],
             (unsigned)page[16], (unsigned)page[17]);
    Post(Imx28Text::kTableFound, Skt(d), (int)i, (unsigned)n);
    for (u32 k = 0; k < n; ++k) {
        const u32 b = imx28::DbbtTableEntry(page, k);
        if (m_debug > 1) Post(Imx28Text::kTablesHere, (unsigned)Skt(d), (unsigned)d, (int)n, (int)k, (int)b);
        if (b < m_dev_blocks) MarkBad(d, b);
    }
    m_table_seen[d] = true;
    return true;
}

void BBMgr_GMPF_NFC_IMX28_BBT::PostFreshMixed(u32 d) {
    Post(Imx28Text::kFreshMixed, (unsigned)Skt(d), (unsigned)(1u << d), (unsigned)m_table_state);
}
