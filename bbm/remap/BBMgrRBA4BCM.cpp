// "BCM Rererved Style": a reserved block area (RBA) at the top of the chip,
// 32 blocks per full 1024, supplies replacements for the bad user blocks,
// counted downward from the chip's last block; each socket gets a block map,
// and its bad-block table page goes into page 0 of the two table blocks just
// below the RBA, with the controller's 4-bit BCH code in the spare area.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/remap/RbaBbtPage.h"
#include "bbm/remap/RemapScheme.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgrRBA4BCM : public RemapScheme {
public:
    BBMgrRBA4BCM(const BB_SCHEME_ARGS& a);
    ~BBMgrRBA4BCM() override;

    void Initialize() override;
    u32 NumBlocksProgGet() override;

protected:
    // [RBA start, device end), counted downward.
    ReserveArea Reserve() const override;
    // The walk, the socket's record and its block map with the table blocks;
    // a user block below the first table block without a replacement, more
    // entries than the table page holds, or no good table blocks fail the
    // socket.
    bool ReplacementsChoose(u32 d, char* line, size_t size) override;
    // The table page from the socket's record and the entries below the first
    // table block, with its spare codes, and its view on the debug channel.
    void TablePageBuild(u32 d) override;
    // Page 0 of either table block.
    bool IsTablePage(u32 block, u32 page) const override;
    void TablePagesHand(u32 block, u32 page, u8** data) override;
    // The socket's record of no replacements, translated 1:1.
    void SocketLeftAsIs(u32 d) override;
    void ScanBegin() override;
    // The block maps on the debug channel.
    void ScanEnd() override;

private:
    struct BadBlkInfo {
        u32 dwSignature;
        u32 dwBadBlkCnt;
        u32 dwReDirectBlkIdx;
    };

    u32 m_usRBAStart;
    u32 m_rba_blocks;
    u32 m_uba_start;
    u32 m_user_blocks;
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    u32 m_bbt_blk[2];
};

BB_SCHEME_UNIT(BBMgrRBA4BCM, 193, "BCM Rererved Style", "..\\BBMgr_RBA4BCM")

namespace {
// Replacement table of a socket (heap): the replacement of each listed block,
// then the replacements of the table page's entries, m_blk_bad_max + 1 each.
const RemapScheme::RemapLayout kLayout = {
    _BBFileName,
    RemapScheme::kByBlockMap,
    RemapScheme::kReplInHeap,
    0x00,  // the table page's unused main-area bytes are zero
    BBText::kNoEnoughMemory,
    RemapScheme::kPagesOfAllAfterScan,
};
}  // namespace

BBMgrRBA4BCM::BBMgrRBA4BCM(const BB_SCHEME_ARGS& a)
    : RemapScheme(a, kLayout),
      m_usRBAStart(0),
      m_rba_blocks(0),
      m_uba_start(0),
      m_user_blocks(0),
      m_stBadBlkInfo{},
      m_bbt_blk{0, 0} {}

BBMgrRBA4BCM::~BBMgrRBA4BCM() { dbgprintf("%s", RbaText::kDtor); }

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

    TablesTake(2 * (m_blk_bad_max + 1));

    m_api_p->BlockSelectedSet(1, m_bbt_blk[0], true);
    m_api_p->BlockSelectedSet(1, m_bbt_blk[1], true);
    dbgprintf(RbaText::kDbgBbtEnabled, (int)m_bbt_blk[0], (int)m_bbt_blk[1]);
    m_api_p->BlockSelectionCommit();
    ReserveDeselect(m_usRBAStart, N);
}

u32 BBMgrRBA4BCM::NumBlocksProgGet() { return m_user_blocks + 2; }

ReserveArea BBMgrRBA4BCM::Reserve() const { return ReserveArea(m_usRBAStart, m_dev_blocks, ReserveArea::kDownward); }

void BBMgrRBA4BCM::ScanBegin() {
    dbgprintf("%s", RbaText::kDbgMapBlocks);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) dbgprintf(RbaText::kDbgBadBlockNum, d, (int)m_bad_blk_listed[d]);
    dbgprintf(RbaText::kDbgRbaStart, (int)m_usRBAStart);
}

void BBMgrRBA4BCM::SocketLeftAsIs(u32 d) {
    BadBlkInfo& info = m_stBadBlkInfo[d];
    info.dwSignature = RbaBbtPage::kSignature;
    ReplacementsClear(d);
    info.dwBadBlkCnt = 0;
    info.dwReDirectBlkIdx = m_dev_blocks - 1;
    OneToOne(d);
}

bool BBMgrRBA4BCM::ReplacementsChoose(u32 d, char* line, size_t size) {
    const u32 N = m_dev_blocks;
    const BadListView L = List(d);
    const u32 n = L.size();
    const int skt = (int)SocketNumChange(d + 1);
    BadBlkInfo& info = m_stBadBlkInfo[d];
    info.dwSignature = RbaBbtPage::kSignature;
    u32* repl = Repl(d);

    // Replacements from the top of the RBA downward, never below it; the
    // blocks above the first table block get none.
    const ReserveArea rba = Reserve();
    ReserveArea::Walk walk(rba, L);
    const u32 placed = ReplacementsByWalk(d, walk, m_bbt_blk[0]);
    for (u32 j = 0; j < placed; ++j) dbgprintf(RbaText::kDbgReplace, skt, (int)L[j], (int)repl[j]);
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
            if (repl[i] == BLOCK_UNMAPPED) ++unplaced;
        }
    if (unplaced > 0 || below > RbaBbtPage::EntriesFit(m_mainarea_sz_bytes)) {
        std::snprintf(line, size, BBText::kTooManyBadBlocks, skt, (int)(info.dwBadBlkCnt + unplaced));
        return false;
    }

    // Block map: 1:1, a listed block to its replacement; a listed block
    // without one (between the table blocks, or in the RBA) has no block.
    u32* map = BlockMap(d);
    OneToOne(d);
    for (u32 i = 0; i < n; ++i) {
        if (L[i] >= N) continue;
        map[L[i]] = repl[i];
        if (repl[i] != BLOCK_UNMAPPED) dbgprintf(RbaText::kDbgAlloc, skt, (int)L[i], (int)repl[i]);
    }
    dbgprintf("%s", RbaText::kDbgMapEnd);

    // First table block: the first good block from it upward.
    u32 b0 = m_bbt_blk[0];
    while (b0 < N && L.Contains(b0)) ++b0;
    // Second table block: the first good block from it downward, above the first.
    u32 b1 = m_bbt_blk[1];
    bool found = b0 < N;
    while (found && L.Contains(b1)) {
        --b1;
        if (b0 >= b1) found = false;
    }
    if (!found) {
        std::snprintf(line, size, RbaText::kNoTableBlocks, skt, skt);
        return false;
    }
    map[m_bbt_blk[0]] = b0;
    map[m_bbt_blk[1]] = b1;
    return true;
}

void BBMgrRBA4BCM::ScanEnd() {
    dbgprintf("%s", RbaText::kDbgRuleEq);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32* map = BlockMap(d);
        dbgprintf(RbaText::kDbgSocket, (int)SocketNumChange(d + 1));
        for (u32 m = 0; m < m_dev_blocks; ++m)
            if (map[m] != m) dbgprintf(RbaText::kDbgLogPhy, (int)m, (int)map[m]);
        dbgprintf("%s", RbaText::kDbgRuleDash);
    }
    dbgprintf("%s", RbaText::kDbgRuleEq);
    dbgprintf("%s", RbaText::kDbgBmpGenerate);
}

void BBMgrRBA4BCM::TablePageBuild(u32 d) {
    u32* bad = m_bad_blk_tmp;  // m_blk_bad_max + 1 words
    u8* page = TablePage(d);
    const BadBlkInfo& info = m_stBadBlkInfo[d];
    const RbaBbtPage::Header h = {info.dwSignature, info.dwBadBlkCnt, info.dwReDirectBlkIdx};
    dbgprintf("%s", RbaText::kDbgMakeTable);
    // The entries of the bad blocks below the first table block, in list
    // order; the rest of the entry area stays zero.
    const BadListView L = List(d);
    u32* repl = Repl(d) + m_blk_bad_max + 1;
    u32 used = 0;
    for (u32 j = 0; j < L.size(); ++j)
        if (L[j] < m_bbt_blk[0]) {
            bad[used] = L[j];
            repl[used] = Repl(d)[j];
            ++used;
        }
    const u32 fit = RbaBbtPage::EntriesFit(m_mainarea_sz_bytes);
    RbaBbtPage::MainBuild(page, m_mainarea_sz_bytes, h, bad, repl, used < fit ? used : fit);
    RbaBbtPage::SpareBuild(page, m_mainarea_sz_bytes, m_spare_sz_bytes);

    dbgprintf("%s", RbaText::kDbgPageViewHead);
    const u32 view = m_page_sz_bytes < 160 ? m_page_sz_bytes : 160;
    for (u32 i = 0; i < view; ++i) {
        if (i % 16 == 0) dbgprintf(RbaText::kDbgPageViewRow, (unsigned)i);
        dbgprintf(RbaText::kDbgPageViewByte, (unsigned)page[i]);
        if (i % 16 == 15) dbgprintf("%s", RbaText::kDbgPageViewEnd);
    }
    dbgprintf("%s", RbaText::kDbgRuleEq);
}

bool BBMgrRBA4BCM::IsTablePage(u32 block, u32 page) const {
    return (block == m_bbt_blk[0] || block == m_bbt_blk[1]) && page == 0;
}

void BBMgrRBA4BCM::TablePagesHand(u32 block, u32 page, u8** data) {
    dbgprintf(RbaText::kDbgMapBlock, (int)block);
    RemapScheme::TablePagesHand(block, page, data);
}
