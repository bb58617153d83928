// "BCM Rererved Style": a reserved block area (RBA) at the top of the chip,
// 32 blocks per full 1024, supplies replacements for the bad user blocks,
// counted downward from the chip's last block; each socket gets a block map,
// and its bad-block table page goes into page 0 of the two table blocks just
// below the RBA, with the controller's 4-bit BCH code in the spare area.
#include <cstdio>
#include <cstring>
#include <new>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/remap/RbaBbtPage.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgrRBA4BCM : public BadBlockMgr {
public:
    BBMgrRBA4BCM(const BB_SCHEME_ARGS& a);
    ~BBMgrRBA4BCM() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    // Replacements, records and block maps of every socket; false when a
    // socket-fail report was answered false (the job is to stop).
    bool MapBlocks();
    void BMPBufferGenerate();
    void SetSpareAreaValues(u8* page, u8* spare);
    bool CalculateECC(const u8* data, u8* ecc, u32 n, u32 k, u32 t, u32 length, u32 eccBytes);

private:
    struct BadBlkInfo {
        u32 dwSignature;
        u32 dwBadBlkCnt;
        u32 dwReDirectBlkIdx;
    };

    void MapIdentity(u32 d);
    // Posts the line, reports the socket and maps it 1:1; false when the
    // host answered false.
    bool SocketFail(u32 d, const char* line);
    void BuffersFree();

    u32 m_usRBAStart;
    u32 m_rba_blocks;
    u32 m_uba_start;
    u32 m_user_blocks;
    u8* m_bbt_page[MAX_SOCKET_NUM];
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    u32* dwBlockMap[MAX_SOCKET_NUM];
    u32 m_bbt_blk[2];
    // Replacement of each listed block, BLOCK_UNMAPPED for none, then the
    // replacements of the table page's entries (2 x (m_blk_bad_max + 1) per
    // socket, from the heap).
    u32* m_repl[MAX_SOCKET_NUM];
    // Sockets the base failed at this scan (their list is cut short): mapped
    // 1:1 and not reported again.
    u8 m_failed_by_base[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgrRBA4BCM, 193, "BCM Rererved Style", "..\\BBMgr_RBA4BCM")

BBMgrRBA4BCM::BBMgrRBA4BCM(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a),
      m_usRBAStart(0),
      m_rba_blocks(0),
      m_uba_start(0),
      m_user_blocks(0),
      m_bbt_page{nullptr, nullptr, nullptr, nullptr},
      m_stBadBlkInfo{},
      dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_bbt_blk{0, 0},
      m_repl{nullptr, nullptr, nullptr, nullptr},
      m_failed_by_base{0, 0, 0, 0} {}

BBMgrRBA4BCM::~BBMgrRBA4BCM() {
    dbgprintf("%s", RbaText::kDtor);
    BuffersFree();
}

void BBMgrRBA4BCM::BuffersFree() {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_bbt_page[d]) m_api_p->BufFree(m_bbt_page[d]);
        if (dwBlockMap[d]) m_api_p->BufFree(dwBlockMap[d]);
        delete[] m_repl[d];
        m_bbt_page[d] = nullptr;
        dwBlockMap[d] = nullptr;
        m_repl[d] = nullptr;
    }
}

void BBMgrRBA4BCM::Initialize() {
    const u32 N = m_dev_blocks;
    m_usRBAStart = N - 32 * (N / 1024);
    m_rba_blocks = N - m_usRBAStart;
    m_user_blocks = m_usRBAStart;
    m_bbt_blk[0] = m_mainarea_sz_words * m_dev_word_size <= 2048 ? m_usRBAStart - 32 : m_usRBAStart - 16;
    m_bbt_blk[1] = m_usRBAStart - 1;
    char line[96];
    std::snprintf(line, sizeof line, RbaText::kEvtTotalBlocks, (int)N);
    m_api_p->EvtLogPost(line);
    m_uba_start = 0;
    std::snprintf(line, sizeof line, RbaText::kEvtUserStart, (int)m_uba_start);
    m_api_p->EvtLogPost(line);

    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kImageTooLarge);
    if (m_uba_start >= N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaExceeds);
    if ((u64)m_usRBAStart + m_rba_blocks > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kRbaExceeds);
    if (m_usRBAStart <= m_uba_start && (u64)m_uba_start <= (u64)m_usRBAStart + m_rba_blocks)
        MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaInRba);

    if (m_rba_blocks > m_blk_bad_max) m_blk_bad_max = m_rba_blocks;
    BadBlockMgr::Initialize();

    BuffersFree();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        dwBlockMap[d] = static_cast<u32*>(m_api_p->BufAlloc(4 * N));
        if (dwBlockMap[d] == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(dwBlockMap[d], 0xFF, 4 * (size_t)N);  // every entry BLOCK_UNMAPPED
        m_bbt_page[d] = static_cast<u8*>(m_api_p->BufAlloc(m_page_sz_bytes));
        if (m_bbt_page[d] == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_bbt_page[d], 0, m_page_sz_bytes);
        m_repl[d] = new (std::nothrow) u32[2 * ((size_t)m_blk_bad_max + 1)];
        if (m_repl[d] == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    }

    m_api_p->BlockSelectedSet(1, m_bbt_blk[0], true);
    m_api_p->BlockSelectedSet(1, m_bbt_blk[1], true);
    dbgprintf(RbaText::kDbgBbtEnabled, (int)m_bbt_blk[0], (int)m_bbt_blk[1]);
    m_api_p->BlockSelectionCommit();
    for (u32 b = m_usRBAStart; b < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
}

void BBMgrRBA4BCM::BlockNumTranslate(u32 logical, u32* phys) {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = (dwBlockMap[d] && logical < m_dev_blocks) ? dwBlockMap[d][logical] : BLOCK_UNMAPPED;
}

u32 BBMgrRBA4BCM::NumBlocksProgGet() { return m_user_blocks + 2; }

u32 BBMgrRBA4BCM::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBA4BCM::MapIdentity(u32 d) {
    for (u32 m = 0; m < m_dev_blocks; ++m) dwBlockMap[d][m] = m;
}

bool BBMgrRBA4BCM::SocketFail(u32 d, const char* line) {
    m_api_p->EvtLogPost(line);
    MapIdentity(d);
    return m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool BBMgrRBA4BCM::BadBlocksReadNotify() {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) m_failed_by_base[d] = m_bad_blk_listed[d] > m_blk_bad_max;
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) MapIdentity(d);
        return true;
    }
    const bool go = MapBlocks();
    BMPBufferGenerate();
    return !go;
}

bool BBMgrRBA4BCM::MapBlocks() {
    const u32 N = m_dev_blocks;
    bool go = true;
    dbgprintf("%s", RbaText::kDbgMapBlocks);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) dbgprintf(RbaText::kDbgBadBlockNum, d, (int)m_bad_blk_listed[d]);
    dbgprintf(RbaText::kDbgRbaStart, (int)m_usRBAStart);

    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadListView L(m_bad_blk_list[d], m_bad_blk_listed[d]);
        const u32 n = L.size();
        const int skt = (int)SocketNumChange(d + 1);
        BadBlkInfo& info = m_stBadBlkInfo[d];
        info.dwSignature = RbaBbtPage::kSignature;

        // Replacements from the top of the RBA downward, never below it.
        const ReserveArea rba(m_usRBAStart, N, ReserveArea::kDownward);
        ReserveArea::Walk walk(rba, L);
        for (u32 j = 0; j < n; ++j) m_repl[d][j] = BLOCK_UNMAPPED;
        if (m_failed_by_base[d]) {
            info.dwBadBlkCnt = 0;
            info.dwReDirectBlkIdx = N - 1;
            MapIdentity(d);
            continue;
        }
        u32 j = 0;
        while (j < n && walk.Next() > m_usRBAStart && walk.Next() != BLOCK_UNMAPPED) {
            if (L[j] > m_bbt_blk[0]) break;  // above the first table block: no replacement
            u32 r = 0;
            if (!walk.Take(&r)) break;
            m_repl[d][j] = r;
            dbgprintf(RbaText::kDbgReplace, skt, (int)L[j], (int)r);
            ++j;
        }
        info.dwBadBlkCnt = walk.Consumed();
        info.dwReDirectBlkIdx = walk.Next();
        dbgprintf(RbaText::kDbgBadBlkCnt, (unsigned)info.dwBadBlkCnt, (unsigned)info.dwBadBlkCnt);
        dbgprintf(RbaText::kDbgReDirect, (unsigned)info.dwReDirectBlkIdx, (unsigned)info.dwReDirectBlkIdx);

        // A user block below the first table block without a replacement, or
        // more entries than the table page holds: the socket cannot be built.
        u32 below = 0, unplaced = 0;
        for (u32 i = 0; i < n; ++i)
            if (L[i] < m_bbt_blk[0]) {
                ++below;
                if (m_repl[d][i] == BLOCK_UNMAPPED) ++unplaced;
            }
        if (unplaced > 0 || below > RbaBbtPage::EntriesFit(m_mainarea_sz_bytes)) {
            char line[96];
            std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, skt, (int)(info.dwBadBlkCnt + unplaced));
            if (!SocketFail(d, line)) go = false;
            continue;
        }

        // Block map: 1:1, a listed block to its replacement; a listed block
        // without one (between the table blocks, or in the RBA) has no block.
        MapIdentity(d);
        for (u32 i = 0; i < n; ++i) {
            if (L[i] >= N) continue;
            dwBlockMap[d][L[i]] = m_repl[d][i];
            if (m_repl[d][i] != BLOCK_UNMAPPED) dbgprintf(RbaText::kDbgAlloc, skt, (int)L[i], (int)m_repl[d][i]);
        }
        dbgprintf("%s", RbaText::kDbgMapEnd);

        // First table block: the first good block from it upward.
        u32 b0 = m_bbt_blk[0];
        while (b0 < N && L.Contains(b0)) ++b0;
        // Second table block: the first good block from it downward, above the first.
        u32 b1 = m_bbt_blk[1];
        bool placed = b0 < N;
        while (placed && L.Contains(b1)) {
            --b1;
            if (b0 >= b1) placed = false;
        }
        if (!placed) {
            char line[96];
            std::snprintf(line, sizeof line, RbaText::kNoTableBlocks, skt, skt);
            if (!SocketFail(d, line)) go = false;
            continue;
        }
        dwBlockMap[d][m_bbt_blk[0]] = b0;
        dwBlockMap[d][m_bbt_blk[1]] = b1;
    }

    dbgprintf("%s", RbaText::kDbgRuleEq);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        dbgprintf(RbaText::kDbgSocket, (int)SocketNumChange(d + 1));
        for (u32 m = 0; m < N; ++m)
            if (dwBlockMap[d][m] != m) dbgprintf(RbaText::kDbgLogPhy, (int)m, (int)dwBlockMap[d][m]);
        dbgprintf("%s", RbaText::kDbgRuleDash);
    }
    dbgprintf("%s", RbaText::kDbgRuleEq);
    return go;
}

void BBMgrRBA4BCM::BMPBufferGenerate() {
    dbgprintf("%s", RbaText::kDbgBmpGenerate);
    u32* bad = m_bad_blk_tmp;  // m_blk_bad_max + 1 words
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* page = m_bbt_page[d];
        const BadBlkInfo& info = m_stBadBlkInfo[d];
        const RbaBbtPage::Header h = {info.dwSignature, info.dwBadBlkCnt, info.dwReDirectBlkIdx};
        dbgprintf("%s", RbaText::kDbgMakeTable);
        // The entries of the bad blocks below the first table block, in list
        // order; the rest of the entry area stays zero.
        const BadListView L(m_bad_blk_list[d], m_bad_blk_listed[d]);
        u32* repl = m_repl[d] + m_blk_bad_max + 1;
        u32 used = 0;
        for (u32 j = 0; j < L.size(); ++j)
            if (L[j] < m_bbt_blk[0]) {
                bad[used] = L[j];
                repl[used] = m_repl[d][j];
                ++used;
            }
        const u32 fit = RbaBbtPage::EntriesFit(m_mainarea_sz_bytes);
        RbaBbtPage::MainBuild(page, m_mainarea_sz_bytes, h, bad, repl, used < fit ? used : fit);
        SetSpareAreaValues(page, page + m_mainarea_sz_bytes);

        dbgprintf("%s", RbaText::kDbgPageViewHead);
        const u32 view = m_page_sz_bytes < 160 ? m_page_sz_bytes : 160;
        for (u32 i = 0; i < view; ++i) {
            if (i % 16 == 0) dbgprintf(RbaText::kDbgPageViewRow, (unsigned)i);
            dbgprintf(RbaText::kDbgPageViewByte, (unsigned)page[i]);
            if (i % 16 == 15) dbgprintf("\n");
        }
        dbgprintf("%s", RbaText::kDbgRuleEq);
    }
}

void BBMgrRBA4BCM::SetSpareAreaValues(u8* page, u8*) { RbaBbtPage::SpareBuild(page, m_mainarea_sz_bytes, m_spare_sz_bytes); }

bool BBMgrRBA4BCM::CalculateECC(const u8* data, u8* ecc, u32 n, u32 k, u32 t, u32 length, u32 eccBytes) {
    return RbaBbtPage::CalculateECC(data, ecc, n, k, t, length, eccBytes);
}

void BBMgrRBA4BCM::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if ((block == m_bbt_blk[0] || block == m_bbt_blk[1]) && page == 0) {
        dbgprintf(RbaText::kDbgMapBlock, (int)block);
        mode = DATA_MODE_PER_DUT;
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_bbt_page[d];
    }
}
