// "Ostrand RBA style": the top R blocks of every chip are a reserve that is
// never programmed; the j-th bad block the scan lists gets the block
// next - (j + 1), next being "Ost: Next Block of Reserved Area". Block 0
// records it: header fields in page 0 and one entry per bad block in the
// entry page, each page with its code fields in the spare area, every other
// byte the image's. At power-up the entry page is read back (the table mark
// style) and the blocks it lists are the chip's bad blocks. The engine also
// gets its error-bit limits per block from the scheme.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/remap/OstrandTablePage.h"
#include "bbm/remap/RemapScheme.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/TableReadBack.h"
#include "ose.h"

class BBMgrOstrandRBA : public RemapScheme {
public:
    BBMgrOstrandRBA(const BB_SCHEME_ARGS& a);
    ~BBMgrOstrandRBA() override;

    void Initialize() override;
    using RemapScheme::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;
    int ErrorBitsAllowedPerSector(int block) override;
    int TotallyErrorBitsAllowedInBlock(int block) override;
    // Start is ignored: there is no skipping.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    // [next - R, next), counted downward.
    ReserveArea Reserve() const override;
    // The j-th listed block to next - (j + 1), and every block's map through
    // its chain of replacements.
    bool ReplacementsChoose(u32 d, char* line, size_t size) override;
    // The socket's staging page: the header fields and the entries.
    void TablePageBuild(u32 d) override;
    // Page 0 and the entry page of block 0.
    bool IsTablePage(u32 block, u32 page) const override;
    // The image's page with the socket's fields and the code fields.
    void TablePagesHand(u32 block, u32 page, u8** data) override;
    // Blocks beyond the user area and pages beyond the block raise error 40.
    void PageCheck(u32 block, u32 page) override;
    // No socket keeps the staging page of an earlier power-up.
    void ScanBegin() override;

private:
    u32 m_rsv_blk_num;   // R
    u32 m_rsv_next_blk;  // replacements counted downward from here - 1
    u32 m_swap_mode;
    u32 m_mfr_id;
    u32 m_dev_id;
    u32 m_max_err_bits;  // as a signed value: -1 no limit
    u32 m_no_err_start;
    u32 m_no_err_num;
    u32 m_entries[MAX_SOCKET_NUM];  // entries in the staging page
    HostArray<u8> m_stage_page[MAX_SOCKET_NUM];
    TableReadBack m_readback;
};

BB_SCHEME_UNIT(BBMgrOstrandRBA, 222, "Ostrand RBA style", "..\\BBMgrOstrandRBA")

namespace {
const RemapScheme::RemapLayout kLayout = {
    _BBFileName,
    RemapScheme::kByBlockMap,
    RemapScheme::kReplInHost,
    0xFF,
    OstText::kNoMemory,
    RemapScheme::kPageOfEachRemappedSocket,
};

// Bytes of a staging page: the page, and at least the entries the code covers.
u32 StageBytes(u32 pageBytes) {
    const u32 least = OstrandTablePage::kStageEntryOffset + OstrandTablePage::kCodedEntries * OstrandTablePage::kEntryBytes;
    return pageBytes > least ? pageBytes : least;
}
}  // namespace

BBMgrOstrandRBA::BBMgrOstrandRBA(const BB_SCHEME_ARGS& a)
    : RemapScheme(a, kLayout),
      m_rsv_blk_num(a.blk_bad_max),
      m_rsv_next_blk(a.dev_blocks),
      m_swap_mode(2),
      m_mfr_id(255),
      m_dev_id(255),
      m_max_err_bits(0xFFFFFFFFu),
      m_no_err_start(0),
      m_no_err_num(0),
      m_entries{0, 0, 0, 0} {
    dbgprintf("%s", OstText::kCtor);
}

BBMgrOstrandRBA::~BBMgrOstrandRBA() { dbgprintf("%s", OstText::kDtor); }

void BBMgrOstrandRBA::Initialize() {
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;

    m_mfr_id = 255;
    m_dev_id = 255;
    m_rsv_blk_num = m_blk_bad_max;
    const SchemeSetting ids[] = {
        SchemeSetting::Required(OstText::kSettingMakerId, &m_mfr_id, OstText::kMissedMakerId),
        SchemeSetting::Required(OstText::kSettingDeviceId, &m_dev_id, OstText::kMissedDeviceId),
        SchemeSetting::Required(OstText::kSettingRsvNum, &m_rsv_blk_num, OstText::kMissedRsvNum)
            .Range(0, N, OstText::kRsvNumOverRange),
    };
    SettingsRead(ids, _BBFileName);
    // Replacements are counted downward from next - 1: next must keep them
    // in the reserve's reach and on the chip.
    const SchemeSetting options[] = {
        SchemeSetting::Optional(OstText::kSettingNextRsvBlk, &m_rsv_next_blk, m_rsv_next_blk)
            .Range(N - m_rsv_blk_num, N, OstText::kNextRsvBlkOverRange),
        SchemeSetting::Optional(OstText::kSettingSwapMode, &m_swap_mode, m_swap_mode),
        SchemeSetting::Optional(OstText::kSettingMaxErrBits, &m_max_err_bits, 0xFFFFFFFFu),
        SchemeSetting::Optional(OstText::kSettingNoErrStart, &m_no_err_start, 0),
        SchemeSetting::Optional(OstText::kSettingNoErrNum, &m_no_err_num, 0),
    };
    SettingsRead(options, _BBFileName);
    char text[200];
    int len = std::snprintf(text, sizeof text, OstText::kEvtMaxErrBits, (int)m_max_err_bits);
    MgrLogMsg(text, len);
    len = std::snprintf(text, sizeof text, OstText::kEvtNoErrArea, (int)m_no_err_num, (int)m_no_err_start);
    MgrLogMsg(text, len);

    if (!OstrandTablePage::MainSizeSupported(m_mainarea_sz_bytes))
        MgrErrorRaise(553, __LINE__, _BBFileName, OstText::kMainSizeUnsupported);

    ReserveDeselect(N - m_rsv_blk_num, N);

    TablesTake(m_blk_bad_max + 1);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* stage = m_stage_page[d].Take(m_api_p, StageBytes(m_page_sz_bytes), __LINE__, _BBFileName, OstText::kNoMemory);
        std::memset(stage, 0xFF, StageBytes(m_page_sz_bytes));
        m_entries[d] = 0;
    }
    m_readback.Take(m_api_p, N, __LINE__, _BBFileName, 32, OstText::kNoScanMap);
}

u32 BBMgrOstrandRBA::NumBlocksProgGet() {
    const u32 user = m_dev_blocks - m_rsv_blk_num;
    return m_img_blocks < user ? m_img_blocks : user;
}

void BBMgrOstrandRBA::BlockNumTranslate(u32 logical, u32* phys, u32) { RemapScheme::BlockNumTranslate(logical, phys); }

ReserveArea BBMgrOstrandRBA::Reserve() const {
    return ReserveArea(m_rsv_next_blk - m_rsv_blk_num, m_rsv_next_blk, ReserveArea::kDownward);
}

// ------------------------------------------------------------ the scan

void BBMgrOstrandRBA::ScanBegin() {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        std::memset(m_stage_page[d].get(), 0xFF, StageBytes(m_page_sz_bytes));
        m_entries[d] = 0;
    }
}

bool BBMgrOstrandRBA::ReplacementsChoose(u32 d, char* line, size_t size) {
    const u32 N = m_dev_blocks;
    const BadListView L = List(d);
    const u32 n = L.size();
    const int skt = (int)SocketNumChange(d + 1);
    // The entry page's code covers no more entries than its region holds.
    const u32 most = m_rsv_blk_num < OstrandTablePage::kCodedEntries ? m_rsv_blk_num : OstrandTablePage::kCodedEntries;
    if (n > most) {
        std::snprintf(line, size, OstText::kTooManyBadBlocks, (int)n, skt, (int)most);
        return false;
    }
    u32* repl = Repl(d);
    const u32 floor = N - m_rsv_blk_num;
    for (u32 j = 0; j < n; ++j) {
        // Never a block of the user area, which carries image data.
        if (j + 1 > m_rsv_next_blk || m_rsv_next_blk - (j + 1) < floor) {
            std::snprintf(line, size, OstText::kReplBelowReserve, (int)m_rsv_next_blk - (int)(j + 1), (int)L[j], skt);
            return false;
        }
        repl[j] = m_rsv_next_blk - (j + 1);
    }

    // A replacement that is listed itself passes the block on to its own
    // replacement; a chain longer than the list goes round in a circle. A
    // block that carries image data must reach a good block; one that never
    // does is left without a block.
    u32* map = BlockMap(d);
    OneToOne(d);
    const u32 user = NumBlocksProgGet();
    for (u32 j = 0; j < n; ++j) {
        if (L[j] >= N) continue;
        u32 b = L[j];
        bool ends = false;
        for (u32 step = 0; step <= n; ++step) {
            u32 k = 0;
            while (k < n && L[k] != b) ++k;
            if (k == n) {
                ends = true;
                break;
            }
            b = repl[k];
        }
        if (!ends && L[j] < user) {
            std::snprintf(line, size, OstText::kChainEndless, (int)L[j], skt);
            return false;
        }
        map[L[j]] = ends ? b : BLOCK_UNMAPPED;
    }
    return true;
}

void BBMgrOstrandRBA::TablePageBuild(u32 d) {
    u8* stage = m_stage_page[d].get();
    std::memset(stage, 0xFF, StageBytes(m_page_sz_bytes));
    OstrandTablePage::HeaderPut(stage, m_swap_mode, m_mfr_id, m_dev_id, m_mainarea_sz_words_rd * m_pages_per_blk,
                                m_dev_blocks, m_blk_bad_max, m_mainarea_sz_bytes);
    const BadListView L = List(d);
    for (u32 j = 0; j < L.size(); ++j)
        OstrandTablePage::EntryPut(stage + OstrandTablePage::kStageEntryOffset + OstrandTablePage::kEntryBytes * j, L[j],
                                   Repl(d)[j], m_swap_mode);
    m_entries[d] = L.size();
}

// ------------------------------------------------------------ page data

void BBMgrOstrandRBA::PageCheck(u32 block, u32 page) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
}

bool BBMgrOstrandRBA::IsTablePage(u32 block, u32 page) const {
    return block == 0 && (page == 0 || page == OstrandTablePage::EntryPage(m_mainarea_sz_bytes));
}

void BBMgrOstrandRBA::TablePagesHand(u32, u32 page, u8** data) {
    const u32 main = m_mainarea_sz_bytes;
    const u8* image = data[0];
    const bool header = page == 0;
    const u32 region = header ? 0 : OstrandTablePage::EntryOffset(main);
    const u32 spare = header ? 0 : OstrandTablePage::EntryCodeSpare(main);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* out = TablePage(d);
        const u8* stage = m_stage_page[d].get();
        if (image)
            std::memcpy(out, image, m_page_sz_bytes);
        else
            std::memset(out, 0xFF, m_page_sz_bytes);
        if (header) {
            for (const auto& r : OstrandTablePage::kHeaderRanges) std::memcpy(out + r[0], stage + r[0], r[1] - r[0]);
        } else {
            std::memcpy(out + OstrandTablePage::EntryOffset(main), stage + OstrandTablePage::kStageEntryOffset,
                        OstrandTablePage::kEntryBytes * m_entries[d]);
        }
        OstrandTablePage::CodeFields(out + region, out + main + spare);
        data[d] = out;
    }
}

// ------------------------------------------------------------ table read-back

int BBMgrOstrandRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrOstrandRBA::BB_InitialHandleBBMark() {
    m_readback.Begin();
    return 1;
}

int BBMgrOstrandRBA::BB_TableGetNumPages() { return 1; }

int BBMgrOstrandRBA::BB_TableQueryPage(int i, int& block, int& page) {
    if (i != 0) return 0;
    page = (int)OstrandTablePage::EntryPage(m_mainarea_sz_bytes);
    block = 0;
    return 1;
}

int BBMgrOstrandRBA::BB_TableAnalyzeResult(int i, u16** data) {
    if (i != 0) return 0;
    const u16 active = ::ActiveDUTMaskGet();
    const u32 from = OstrandTablePage::EntryOffset(m_mainarea_sz_bytes);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d)) || data == nullptr || data[d] == nullptr) continue;
        u8* page = m_stage_page[d].get();
        std::memset(page, 0xFF, StageBytes(m_page_sz_bytes));
        TableReadBack::PageBytes(page, data[d], m_mainarea_sz_words + m_spare_sz_words, m_dev_word_size);
        for (u32 k = 0; k < OstrandTablePage::kReadBackEntries; ++k) {
            const u8* e = page + from + OstrandTablePage::kEntryBytes * k;
            if (e[2] == 0xFF && e[3] == 0xFF) continue;
            const u32 block = (u32)e[2] | ((u32)e[3] << 8);
            if (!m_readback.Mark(d, block)) dbgprintf(OstText::kDbgEntryBeyond, (int)d, (int)k, (int)block);
        }
        m_readback.Analysed(d);
    }
    return 1;
}

bool BBMgrOstrandRBA::BB_GetBadBlockInfo(u8* blockMaskMap) { return m_readback.Hand(blockMaskMap, ::ActiveDUTMaskGet()); }

// ------------------------------------------------------------ error bits

int BBMgrOstrandRBA::ErrorBitsAllowedPerSector(int block) {
    const i64 start = (i32)m_no_err_start;
    const i64 end = start + (i32)m_no_err_num;
    return (start <= block && block < end) ? 0 : -1;
}

int BBMgrOstrandRBA::TotallyErrorBitsAllowedInBlock(int) { return (int)(i32)m_max_err_bits; }
