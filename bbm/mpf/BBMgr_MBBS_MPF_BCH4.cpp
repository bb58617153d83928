// "Multi bad block scheme multi partition style" (249): the MBBS partitions
// up to "ALG_MBBS: BBS 0 partition" (default 0) kept in place by groups of G
// blocks ("MBBS BCH4: Blocks Group for U-Boot", default 3), the rest
// skipped; and per socket a two-bit bad-block table page (11 good, 00 bad)
// protected by BCH_4bits_m13, tagged "Bbt0" (logical block N - 1) and "1tbB"
// (logical N - 2, the mirror), each on one of the first two good blocks of
// the search area "BB-Table location" down ("BB-Table reserved block
// number" blocks). Page 0 of each table block carries the table; the other
// pages are left alone.
//
// Table page, logical view (2048 + 64 bytes): the table from byte 0, 0xFF
// to the end of the main area, the 8 parity bytes of sector k (main bytes
// 512 k .. 512 k + 511) at 2048 + 8 k, 0xFF, the tag at 2104 and the
// version at 2108. On the chip each sector is followed by its parity
// (520 k .. 520 k + 519), then logical bytes 2080..2111.
//
// At power-up the tables are read back (table mark style): a copy counts
// only when its tag and its four sector parities match, so a socket whose
// main copy is damaged is read from the mirror. A socket with a table found
// keeps its contents with the version raised by one; one without gets a new
// table from the scan with version 0xFF (or the initial version when
// "MBBS BCH4: BB-Table Init Version" is given and not 0).
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/mpf/MbbsPartitionModel.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "bbm/mpf/bch_ecc.h"
#include "ose.h"

namespace {

const u32 kMain = 2048;
const u32 kPage = 2112;
const u32 kSector = 512;
const u32 kParity = 8;
const u32 kSectors = 4;
const u32 kTail = 2080;      // the last 32 bytes, the same in both views
const u32 kTagAt = 2104;
const u32 kVersionAt = 2108;
const u32 kTagBytes = 5;     // tag and version
const u8 kAllFound = 0x0F;

}  // namespace

class BBMgr_MBBS_MPF_BCH4 : public QmpPartitionScheme {
public:
    explicit BBMgr_MBBS_MPF_BCH4(const BB_SCHEME_ARGS& a);
    ~BBMgr_MBBS_MPF_BCH4() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BBMDisturbBlankCheck() override { return true; }
    bool HasSpecialBBmark() override { return false; }
    u16* GetSpecialBBmark() override { return nullptr; }

    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** data) override;
    int BB_TableGetNumPages() override { return (int)m_reserve; }
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;

protected:
    void SelectionApply() override {}

private:
    void ConvertLogicPageToPhysicalPage(const u8* logical, u8* physical);
    void ConvertPhysicalPageToLogicPage(const u8* physical, u8* logical);
    // Whether the four sector parities of a logical page match its data.
    static bool ParityMatches(const u8* logical);
    void TableBlocksFind(u32 d);
    void CreateBB(u32 d);
    u32 TableBytes() const { return m_dev_blocks / 4; }

    MbbsPartitionModel m_mbbs;
    u32 m_boundary = 0;
    u32 m_group = 3;
    u32 m_location;
    u32 m_reserve = 4;
    u32 m_init_version = 0;
    bool m_version_reset = false;
    u8 m_BBTExist = 0;
    HostArray<u8> m_must_good;
    HostArray<u8> m_logical[MAX_SOCKET_NUM];
    HostArray<u8> m_physical[MAX_SOCKET_NUM];
    // Physical blocks of logical N - 1 and N - 2 per DUT index.
    u32 m_table_blk[MAX_SOCKET_NUM][2];
};

BB_SCHEME_UNIT(BBMgr_MBBS_MPF_BCH4, 249, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF_BCH4")

BBMgr_MBBS_MPF_BCH4::BBMgr_MBBS_MPF_BCH4(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt),
      m_mbbs(a.api_p, _BBFileName, a.dev_blocks),
      m_location(a.dev_blocks - 1) {
    for (auto& t : m_table_blk) t[0] = t[1] = BLOCK_UNMAPPED;
}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() { dbgprintf("%s", MbbsText::kDtorBch4); }

void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    if (m_mainarea_sz_words * m_dev_word_size != kMain || m_page_sz_bytes < kPage)
        MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kOnlyLargePage);
    if (N > 4 * kMain) MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kTableFormatWrong);

    m_mbbs.ReadMbbsSettings(true);

    char name[64];
    std::snprintf(name, sizeof name, MbbsText::kSettingBoundary, 0);
    m_boundary = 0;
    u32 v = 0;
    if (m_api_p->SFValueGet(name, &v)) m_boundary = v;
    m_api_p->BlockSelectionCommit();
    if (m_boundary >= QmpPartitionModel::kMaxPartitions) MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kBoundaryError);
    dbgprintf(MbbsText::kDbgBoundary, 0, (unsigned)m_boundary);

    m_group = 3;
    if (m_api_p->SFValueGet(MbbsText::kSettingGroup, &v)) m_group = v;
    if (m_group == 0) MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kGroupZero);
    if (m_mbbs.Length(m_boundary) % m_group != 0) MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kGroupNotMultiple);
    dbgprintf(MbbsText::kDbgGroup, (int)m_group);
    m_mbbs.PlacementSet(0, m_boundary, MbbsPartitionModel::Placement::kGroups, m_group);

    m_init_version = 0;
    if (m_api_p->SFValueGet(MbbsText::kSettingInitVersion, &v)) m_init_version = v;
    dbgprintf(MbbsText::kDbgInitVersion, (int)m_init_version);
    m_version_reset = m_api_p->SFValueGet(MbbsText::kSettingInitVersion, &v) && v != 0;
    if (m_version_reset) dbgprintf(MbbsText::kDbgResetVersion, (int)v);

    // The location and reserve are checked before any selection changes.
    m_location = N - 1;
    m_reserve = 4;
    if (m_api_p->SFValueGet(MbbsText::kSettingLocation, &v)) m_location = v;
    if (m_api_p->SFValueGet(MbbsText::kSettingReserve, &v)) m_reserve = v;
    dbgprintf(MbbsText::kDbgLocation, (int)m_location);
    dbgprintf(MbbsText::kDbgReserve, (int)m_reserve);
    if (m_location >= N || m_reserve < 2 || m_reserve - 1 > m_location)
        MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kLocationError);

    m_mbbs.DeselectGaps(true, true);

    for (u32 j = 0; j < 2; ++j) {
        const u32 b = N - 1 - j;
        if (m_api_p->BlockSelectedGet(1, b)) {
            char line[96];
            std::snprintf(line, sizeof line, MbbsText::kReservedSelected, (int)b);
            m_api_p->EvtLogPost(line);
        }
        m_api_p->BlockSelectedSet(1, b, true);
    }
    m_api_p->BlockSelectionCommit();

    m_mbbs.MapsAlloc();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_logical[d]) m_logical[d].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_physical[d]) m_physical[d].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < m_page_sz_bytes; ++i) m_logical[d][i] = m_physical[d][i] = 0xFF;
    }

    if (!m_must_good) m_must_good.Take(m_api_p, N, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    for (u32 b = 0; b < N; ++b) m_must_good[b] = 0;
    m_api_p->EvtLogPost(MbbsText::kGoodStart);
    for (u32 i = 0; i < N; ++i) {
        std::snprintf(name, sizeof name, MbbsText::kSettingGoodBlock, (int)i);
        if (!m_api_p->SFValueGet(name, &v)) break;
        if (v >= N) continue;
        m_must_good[v] = 1;
        char line[64];
        if (i < 20) {
            std::snprintf(line, sizeof line, MbbsText::kGoodItem, (int)i, (int)v);
            m_api_p->EvtLogPost(line);
        } else if (i == 20) {
            m_api_p->EvtLogPost(MbbsText::kGoodOnly20);
        }
    }
    m_api_p->EvtLogPost(MbbsText::kGoodEnd);
}

// ------------------------------------------------------------ page views

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const u8* logical, u8* physical) {
    if (logical == nullptr || physical == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kLogicToPhysError);
    for (u32 k = 0; k < kSectors; ++k) {
        for (u32 i = 0; i < kSector; ++i) physical[(kSector + kParity) * k + i] = logical[kSector * k + i];
        for (u32 i = 0; i < kParity; ++i) physical[(kSector + kParity) * k + kSector + i] = logical[kMain + kParity * k + i];
    }
    for (u32 i = kTail; i < kPage; ++i) physical[i] = logical[i];
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const u8* physical, u8* logical) {
    if (logical == nullptr || physical == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kPhysToLogicError);
    for (u32 k = 0; k < kSectors; ++k) {
        for (u32 i = 0; i < kSector; ++i) logical[kSector * k + i] = physical[(kSector + kParity) * k + i];
        for (u32 i = 0; i < kParity; ++i) logical[kMain + kParity * k + i] = physical[(kSector + kParity) * k + kSector + i];
    }
    for (u32 i = kTail; i < kPage; ++i) logical[i] = physical[i];
}

bool BBMgr_MBBS_MPF_BCH4::ParityMatches(const u8* logical) {
    for (u32 k = 0; k < kSectors; ++k) {
        u8 parity[kParity];
        BCH_4bits_m13(logical + kSector * k, parity, (int)kSector, (int)kParity);
        for (u32 i = 0; i < kParity; ++i)
            if (parity[i] != logical[kMain + kParity * k + i]) return false;
    }
    return true;
}

// ------------------------------------------------------------ read-back

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    dbgprintf("%s", MbbsText::kDbgInitial);
    m_BBTExist = 0xF0;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_api_p->SocketStateGet((u16)SocketNumChange(d + 1)) != 1) m_BBTExist = (u8)(m_BBTExist | (1u << d));
        for (HostArray<u8>* buf : {&m_logical[d], &m_physical[d]})
            if (*buf)
                for (u32 i = 0; i < m_page_sz_bytes; ++i) (*buf)[i] = 0xFF;
    }
    dbgprintf(MbbsText::kDbgInitialExist, (unsigned)m_BBTExist);
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int i, int& block, int& page) {
    dbgprintf(MbbsText::kDbgQueryPage, i);
    block = (int)(m_location - (u32)i);
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int i, u16** data) {
    dbgprintf(MbbsText::kDbgAnalyze, i);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if ((m_BBTExist & (1u << d)) || data == nullptr || data[d] == nullptr || !m_logical[d] || !m_physical[d])
            continue;
        // The engine hands one bus word per element: the chip's bytes are
        // taken by value (low byte first on a 16-bit bus), so the result does
        // not depend on the controller's byte order.
        u8* phys = m_physical[d].get();
        const u32 words = m_mainarea_sz_words + m_spare_sz_words;
        for (u32 w = 0; w < words; ++w) {
            if (m_dev_word_size == 2) {
                phys[2 * w] = (u8)(data[d][w] & 0xFFu);
                phys[2 * w + 1] = (u8)(data[d][w] >> 8);
            } else {
                phys[w] = (u8)(data[d][w] & 0xFFu);
            }
        }
        u8* logical = m_logical[d].get();
        ConvertPhysicalPageToLogicPage(phys, logical);
        BBMgr_SwapEndian(logical, 0, nullptr, 0);
        if (MtdBbtTagOf(logical + kTagAt) == kMtdBbtNone || !ParityMatches(logical)) continue;
        m_BBTExist = (u8)(m_BBTExist | (1u << d));
        dbgprintf(MbbsText::kDbgFound, (int)d);
    }
    return (m_BBTExist & kAllFound) == kAllFound ? 0 : 1;
}

bool BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(u8* blockMaskMap) {
    dbgprintf(MbbsText::kDbgInfo, (unsigned)m_BBTExist);
    if ((m_BBTExist & kAllFound) != kAllFound || blockMaskMap == nullptr) return false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_api_p->SocketStateGet((u16)SocketNumChange(d + 1)) != 1 || !m_logical[d]) continue;
        for (u32 b = 0; b < m_dev_blocks; ++b)
            if (MtdBbtIsBad(m_logical[d].get(), TableBytes(), b)) blockMaskMap[b] = (u8)(blockMaskMap[b] | (1u << d));
    }
    return true;
}

// ------------------------------------------------------------ maps and tables

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    u8 mask = 0;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        for (u32 i = 0; i < n && m_must_good; ++i) {
            const u32 b = list[i].blk;
            if (b >= m_dev_blocks || !m_must_good[b]) continue;
            char line[64];
            std::snprintf(line, sizeof line, MbbsText::kMustBeGoodBad, (int)d, (int)b);
            m_api_p->EvtLogPost(line);
            mask = (u8)(mask | (1u << d));
            break;
        }
    }
    if (mask != 0 && !m_api_p->SocketFailReport(6, mask, 0, 255)) return true;

    m_mbbs.Rebuild(m_bad_blk_list, m_bad_blk_listed);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) TableBlocksFind(d);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) CreateBB(d);
    return false;
}

void BBMgr_MBBS_MPF_BCH4::TableBlocksFind(u32 d) {
    m_table_blk[d][0] = m_table_blk[d][1] = BLOCK_UNMAPPED;
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    u32 found = 0;
    for (u32 k = 0; k < m_reserve && found < 2; ++k) {
        const u32 b = m_location - k;
        bool bad = false;
        for (u32 i = 0; i < n && !bad; ++i) bad = list[i].blk == b;
        if (!bad) m_table_blk[d][found++] = b;
    }
    if (found == 0) {
        char line[64];
        std::snprintf(line, sizeof line, MbbsText::kNoTableBlock, (int)SocketNumChange(d + 1));
        m_api_p->EvtLogPost(line);
        m_api_p->SocketFailReport(6, (u8)(1u << d), 0, 1);
    }
}

void BBMgr_MBBS_MPF_BCH4::CreateBB(u32 d) {
    u8* page = m_logical[d].get();
    if (page == nullptr) return;
    page[kVersionAt] = (u8)(page[kVersionAt] + 1);
    dbgprintf(MbbsText::kDbgCreateVersion, (int)d, (int)page[kVersionAt]);
    if (!(m_BBTExist & (1u << d))) {
        for (u32 i = 0; i < m_page_sz_bytes; ++i) page[i] = 0xFF;
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        for (u32 i = 0; i < n; ++i) MtdBbtMarkBad(page, TableBytes(), list[i].blk);
        dbgprintf(MbbsText::kDbgCreateUpdate, (int)d);
    }
    if (m_version_reset) page[kVersionAt] = (u8)m_init_version;
}

void BBMgr_MBBS_MPF_BCH4::BlockNumTranslate(u32 logical, u32* phys) {
    m_mbbs.Translate(logical, phys);
    for (u32 j = 0; j < 2; ++j) {
        if (logical != m_dev_blocks - 1 - j) continue;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = m_table_blk[d][j];
    }
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    u32 phys[MAX_SOCKET_NUM];
    BlockNumTranslate(block, phys);
    const bool table = block == m_dev_blocks - 1 || block == m_dev_blocks - 2;
    if (table && page != 0) {
        mode = DATA_MODE_COMMON;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = nullptr;
        return;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (phys[d] >= m_dev_blocks) {
            mode = DATA_MODE_PER_DUT;
            data[d] = nullptr;
            continue;
        }
        if (!table) continue;
        u8* logical = m_logical[d].get();
        u8* out = m_physical[d].get();
        const MtdBbtCopy copy = block == m_dev_blocks - 1 ? kMtdBbtMain : kMtdBbtMirror;
        MtdBbtPutDescriptor(logical + kTagAt, copy, kTagBytes, logical[kVersionAt]);
        for (u32 k = 0; k < kSectors; ++k)
            BCH_4bits_m13(logical + kSector * k, logical + kMain + kParity * k, (int)kSector, (int)kParity);
        ConvertLogicPageToPhysicalPage(logical, out);
        BBMgr_SwapEndian(out, 0, nullptr, 0);
        mode = DATA_MODE_PER_DUT;
        data[d] = out;
    }
}
