// "BCM Rererved Style": a reserved block area (RBA) at the top of the chip,
// 32 blocks per full 1024, supplies replacements for the bad user blocks,
// counted downward from the chip's last block; each socket gets a block map,
// and its bad-block table page goes into page 0 of the two table blocks just
// below the RBA, with the controller's 4-bit BCH code in the spare area.
// The family's shared course (see BBMgrRBA4BCM.h) lives here too.
#include "bbm/remap/BBMgrRBA4BCM.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgrRBA4BCM, 193, "BCM Rererved Style", "..\\BBMgr_RBA4BCM")

namespace {
// Replacement table of a socket (heap): the replacement of each listed block,
// then the replacements of the table page's entries, m_blk_bad_max + 1 each.
RemapScheme::RemapLayout Layout(const char* file) {
    return {
        file,
        RemapScheme::kByBlockMap,
        RemapScheme::kReplInHeap,
        0x00,  // the table page's unused main-area bytes are zero
        BBText::kNoEnoughMemory,
        RemapScheme::kPagesOfAllAfterScan,
    };
}


const u32 kChunkBytes = 528;
const u32 kChunkData = 512;
const u32 kChunkFill = 6;  // spare bytes in front of the code
}  // namespace

BBMgrRBA4BCM::RbaFamily BBMgrRBA4BCM::BcmFamily() {
    return {_BBFileName,
            RbaBbtPage::kSignature,
            true,
            &RbaBbtPage::BchT4M13Message,
            kPlainPage,
            kCountConsumed,
            kTableNearRba,
            false,
            false,
            false,
            false,
            true,
            false,
            RbaText::kDtor};
}

BBMgrRBA4BCM::BBMgrRBA4BCM(const BB_SCHEME_ARGS& a) : BBMgrRBA4BCM(a, BcmFamily()) {}

BBMgrRBA4BCM::BBMgrRBA4BCM(const BB_SCHEME_ARGS& a, const RbaFamily& family)
    : RemapScheme(a, Layout(family.file)),
      m_family(family),
      m_usRBAStart(0),
      m_rba_blocks(0),
      m_uba_start(0),
      m_user_blocks(0),
      m_stBadBlkInfo{},
      m_bbt_blk{0, 0},
      m_countBelow(0),
      m_walkLimit(0),
      m_remapEnd(0),
      m_entryEnd(0),
      m_userPhysEnd(0),
      m_stop(false) {}

BBMgrRBA4BCM::~BBMgrRBA4BCM() { dbgprintf("%s", m_family.dtorText); }

void BBMgrRBA4BCM::Initialize() {
    const u32 N = m_dev_blocks;
    m_usRBAStart = N - 32 * (N / 1024);
    m_rba_blocks = N - m_usRBAStart;
    m_user_blocks = m_usRBAStart;
    m_bbt_blk[0] = m_mainarea_sz_words * m_dev_word_size <= 2048 ? m_usRBAStart - 32 : m_usRBAStart - 16;
    m_bbt_blk[1] = m_usRBAStart - 1;
    m_walkLimit = m_bbt_blk[0];
    m_remapEnd = N;
    m_entryEnd = m_bbt_blk[0];
    m_userPhysEnd = m_bbt_blk[0];
    char line[96];
    std::snprintf(line, sizeof line, RbaText::kEvtTotalBlocks, (int)N);
    m_api_p->EvtLogPost(line);
    m_uba_start = 0;
    std::snprintf(line, sizeof line, RbaText::kEvtUserStart, (int)m_uba_start);
    m_api_p->EvtLogPost(line);

    GeometryCheck();
    BadBlockMgr::Initialize();
    FamilyTablesTake();

    m_api_p->BlockSelectedSet(1, m_bbt_blk[0], true);
    m_api_p->BlockSelectedSet(1, m_bbt_blk[1], true);
    dbgprintf(RbaText::kDbgBbtEnabled, (int)m_bbt_blk[0], (int)m_bbt_blk[1]);
    m_api_p->BlockSelectionCommit();
    ReserveDeselect(m_usRBAStart, N);
}

void BBMgrRBA4BCM::GeometryCheck() {
    const u32 N = m_dev_blocks;
    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, File(), RbaText::kImageTooLarge);
    if (m_uba_start >= N) MgrErrorRaise(553, __LINE__, File(), RbaText::kUbaExceeds);
    if ((u64)m_usRBAStart + m_rba_blocks > N) MgrErrorRaise(553, __LINE__, File(), RbaText::kRbaExceeds);
    if (m_usRBAStart <= m_uba_start && (u64)m_uba_start <= (u64)m_usRBAStart + m_rba_blocks)
        MgrErrorRaise(553, __LINE__, File(), RbaText::kUbaInRba);
    if (m_family.lowerBadMax) {
        if (m_blk_bad_max > m_rba_blocks) m_blk_bad_max = m_rba_blocks;
    } else if (m_rba_blocks > m_blk_bad_max) {
        m_blk_bad_max = m_rba_blocks;
    }
}

void BBMgrRBA4BCM::FixedLayoutInitialize(const FixedLayout& l) {
    const u32 N = m_dev_blocks;
    // A chip below the fixed RBA start has no room for the layout.
    if (N < l.rbaStart) MgrErrorRaisef(553, __LINE__, File(), Rba25Text::kChipTooSmall, (int)l.rbaStart);
    m_usRBAStart = l.rbaStart;
    m_rba_blocks = N - l.rbaStart;
    m_uba_start = l.ubaStart;
    m_user_blocks = l.userBlocks;
    m_bbt_blk[0] = l.tableBlocks[0];
    m_bbt_blk[1] = l.tableBlocks[1];
    m_countBelow = l.countBelow;
    m_walkLimit = l.rbaStart - 1;
    m_remapEnd = l.rbaStart;
    m_entryEnd = l.rbaStart;
    m_userPhysEnd = l.userPhysEnd;
    char line[96];
    std::snprintf(line, sizeof line, Rba25Text::kEvtTotalBlocks, (int)N, (int)m_rba_blocks);
    m_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, RbaText::kEvtUserStart, (int)m_uba_start);
    m_api_p->EvtLogPost(line);

    GeometryCheck();
    BadBlockMgr::Initialize();
    FamilyTablesTake();
}

void BBMgrRBA4BCM::FamilyTablesTake() {
    TablesTake(2 * (m_blk_bad_max + 1));
    if (!m_family.blankPages || m_blank_page.get() != nullptr) return;  // built once
    u8* blank = m_blank_page.Take(m_api_p, m_page_sz_bytes, __LINE__, File(),
                                  m_family.format == kChunks528 ? Rba14Text::kNoBlankPage : BBText::kNoEnoughMemory);
    // Zero main area (zero data parts), 0xFF spare, the codes of zero sectors.
    PageLay(blank, RbaBbtPage::Header{0, 0, 0}, nullptr, nullptr, 0);
}

u32 BBMgrRBA4BCM::NumBlocksProgGet() { return m_user_blocks + 2; }

ReserveArea BBMgrRBA4BCM::Reserve() const { return ReserveArea(m_usRBAStart, m_dev_blocks, ReserveArea::kDownward); }

bool BBMgrRBA4BCM::BadBlocksReadNotify() {
    m_stop = false;
    const bool stop = RemapScheme::BadBlocksReadNotify();
    return stop || m_stop;
}

void BBMgrRBA4BCM::ScanBegin() {
    dbgprintf("%s", RbaText::kDbgMapBlocks);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) dbgprintf(RbaText::kDbgBadBlockNum, d, (int)m_bad_blk_listed[d]);
    dbgprintf(RbaText::kDbgRbaStart, (int)m_usRBAStart);
}

void BBMgrRBA4BCM::SocketLeftAsIs(u32 d) {
    BadBlkInfo& info = m_stBadBlkInfo[d];
    info.dwSignature = m_family.signature;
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
    info.dwSignature = m_family.signature;
    u32* repl = Repl(d);

    if (m_family.block0Check && L.Contains(0)) {
        char evt[96];
        std::snprintf(evt, sizeof evt, Rba25Text::kEvtBlock0Bad, skt);
        m_api_p->EvtLogPost(evt);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) m_stop = true;
    }

    // Replacements from the top of the RBA downward, never below it; a
    // listed block above the walk's limit ends it.
    const ReserveArea rba = Reserve();
    ReserveArea::Walk walk(rba, L);
    const u32 placed = ReplacementsByWalk(d, walk, m_walkLimit, m_family.takeRbaStart);
    for (u32 j = 0; j < placed; ++j) dbgprintf(RbaText::kDbgReplace, skt, (int)L[j], (int)repl[j]);
    if (m_family.count == kCountConsumed)
        info.dwBadBlkCnt = walk.Consumed();
    else
        info.dwBadBlkCnt = L.CountIn(0, m_countBelow) + (walk.Consumed() - walk.Taken());
    info.dwReDirectBlkIdx = walk.Next();
    dbgprintf(RbaText::kDbgBadBlkCnt, (unsigned)info.dwBadBlkCnt, (unsigned)info.dwBadBlkCnt);
    dbgprintf(RbaText::kDbgReDirect, (unsigned)info.dwReDirectBlkIdx, (unsigned)info.dwReDirectBlkIdx);

    // A user block without a replacement, or more entries than the table
    // page holds: the socket cannot be built.
    u32 listed = 0, unplaced = 0;
    for (u32 i = 0; i < n; ++i) {
        if (L[i] < m_entryEnd) ++listed;
        if (L[i] >= m_uba_start && L[i] < m_userPhysEnd && repl[i] == BLOCK_UNMAPPED) ++unplaced;
    }
    if (unplaced > 0 || listed > EntriesFit()) {
        std::snprintf(line, size, BBText::kTooManyBadBlocks, skt, (int)(info.dwBadBlkCnt + unplaced));
        return false;
    }

    // Block map: logical l in physical l + m_uba_start, a listed block below
    // m_remapEnd to its replacement (none: no block).
    u32* map = BlockMap(d);
    for (u32 m = 0; m < N; ++m) map[m] = (u64)m + m_uba_start < N ? m + m_uba_start : BLOCK_UNMAPPED;
    for (u32 i = 0; i < n; ++i) {
        const u32 p = L[i];
        if (p >= N || p < m_uba_start || p >= m_remapEnd) continue;
        map[p - m_uba_start] = repl[i];
        if (repl[i] == BLOCK_UNMAPPED) continue;
        if (m_family.reservedAllocText)
            dbgprintf(Rba25Text::kDbgAlloc, skt, (int)p, (int)repl[i]);
        else
            dbgprintf(RbaText::kDbgAlloc, skt, (int)p, (int)repl[i]);
    }
    if (m_family.placement == kTableNearRba) dbgprintf("%s", RbaText::kDbgMapEnd);
    const bool ok = TableBlocksPlace(d, line, size);
    if (m_family.placement != kTableNearRba) dbgprintf("%s", RbaText::kDbgMapEnd);
    return ok;
}

bool BBMgrRBA4BCM::TableBlocksPlace(u32 d, char* line, size_t size) {
    const u32 N = m_dev_blocks;
    const BadListView L = List(d);
    const int skt = (int)SocketNumChange(d + 1);
    u32* map = BlockMap(d);
    switch (m_family.placement) {
    case kTableAtBlock0:
        map[m_bbt_blk[0]] = 0;
        return true;
    case kTableInGap: {
        // Both in the gap [m_bbt_blk[0], m_usRBAStart): the first good block
        // upward, below the gap's last one, and the first good block from the
        // gap's last one downward, above the first.
        const u32 last = m_usRBAStart - 1;
        u32 b0 = m_bbt_blk[0];
        while (b0 < last && L.Contains(b0)) ++b0;
        u32 b1 = last;
        while (b1 > b0 && L.Contains(b1)) --b1;
        if (b0 >= last || b1 <= b0) {
            dbgprintf(Rba25Text::kDbgNoTableBlocks, (int)m_bbt_blk[0], (int)last, skt);
            MgrErrorRaise(553, __LINE__, File(), Rba25Text::kNoTableBlocks);
        }
        map[m_bbt_blk[0]] = b0;
        dbgprintf(Rba25Text::kDbgTableBlock, (int)m_bbt_blk[0], (int)b0);
        map[m_bbt_blk[1]] = b1;
        dbgprintf(Rba25Text::kDbgTableBlock, (int)m_bbt_blk[1], (int)b1);
        return true;
    }
    case kTableNearRba:
        break;
    }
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
    if (m_family.mapDump) BlockMapDump();
    dbgprintf("%s", RbaText::kDbgBmpGenerate);
}

u32 BBMgrRBA4BCM::EntriesFit() const {
    if (m_family.format == kPlainPage) return RbaBbtPage::EntriesFit(m_mainarea_sz_bytes);
    u32 chunks = (m_mainarea_sz_bytes + kChunkData - 1) / kChunkData;
    if (chunks > m_page_sz_bytes / kChunkBytes) chunks = m_page_sz_bytes / kChunkBytes;
    return RbaBbtPage::EntriesFit(chunks * kChunkData);
}

void BBMgrRBA4BCM::PageLay(u8* page, const RbaBbtPage::Header& h, const u32* bad, const u32* repl, u32 n) const {
    if (m_family.format == kPlainPage) {
        RbaBbtPage::MainBuild(page, m_mainarea_sz_bytes, h, bad, repl, n, m_family.bigEndian);
        RbaBbtPage::SpareBuild(page, m_mainarea_sz_bytes, m_spare_sz_bytes, m_family.sectorCode);
        return;
    }
    // The table T (header and entries) runs through the data parts of the
    // chunks: byte t at data byte t mod 512 of chunk t / 512.
    const auto put = [&](u32 t, u32 v) {
        for (u32 i = 0; i < 4; ++i) {
            const u32 at = t + i;
            const u8 byte = (u8)(m_family.bigEndian ? v >> (8 * (3 - i)) : v >> (8 * i));
            page[(at / kChunkData) * kChunkBytes + at % kChunkData] = byte;
        }
    };
    std::memset(page, 0x00, m_page_sz_bytes);
    const u32 chunks = m_page_sz_bytes / kChunkBytes;
    for (u32 c = 0; c < chunks; ++c) std::memset(page + c * kChunkBytes + kChunkData, 0xFF, kChunkBytes - kChunkData);
    if (bad != nullptr) {
        put(0, h.signature);
        put(4, h.badBlkCnt);
        put(8, h.reDirectBlkIdx);
        for (u32 i = 0; i < n && i < EntriesFit(); ++i) {
            put(RbaBbtPage::kHeaderBytes + RbaBbtPage::kEntryBytes * i, bad[i]);
            put(RbaBbtPage::kHeaderBytes + RbaBbtPage::kEntryBytes * i + 4, repl[i]);
        }
    }
    for (u32 c = 0; c < chunks; ++c) {
        u8* chunk = page + c * kChunkBytes;
        Rs10Ecc(chunk, chunk + kChunkData, chunk + kChunkData + kChunkFill);
    }
}

void BBMgrRBA4BCM::TablePageBuild(u32 d) {
    u32* bad = m_bad_blk_tmp;  // m_blk_bad_max + 1 words
    u8* page = TablePage(d);
    const BadBlkInfo& info = m_stBadBlkInfo[d];
    const RbaBbtPage::Header h = {info.dwSignature, info.dwBadBlkCnt, info.dwReDirectBlkIdx};
    dbgprintf("%s", RbaText::kDbgMakeTable);
    // The entries of the listed blocks below m_entryEnd that have a
    // replacement, in list order; the rest of the entry area stays zero.
    const BadListView L = List(d);
    u32* repl = Repl(d) + m_blk_bad_max + 1;
    u32 used = 0;
    for (u32 j = 0; j < L.size(); ++j)
        if (L[j] < m_entryEnd && Repl(d)[j] != BLOCK_UNMAPPED) {
            bad[used] = L[j];
            repl[used] = Repl(d)[j];
            ++used;
        }
    const u32 fit = EntriesFit();
    PageLay(page, h, bad, repl, used < fit ? used : fit);
    if (!m_family.mapDump) return;

    dbgprintf("%s", RbaText::kDbgPageViewHead);
    const u32 view = m_page_sz_bytes < 160 ? m_page_sz_bytes : 160;
    for (u32 i = 0; i < view; ++i) {
        if (i % 16 == 0) dbgprintf(RbaText::kDbgPageViewRow, (unsigned)i);
        dbgprintf(RbaText::kDbgPageViewByte, (unsigned)page[i]);
        if (i % 16 == 15) dbgprintf("%s", RbaText::kDbgPageViewEnd);
    }
    dbgprintf("%s", RbaText::kDbgRuleEq);
}

bool BBMgrRBA4BCM::IsTableBlock(u32 block) const {
    return block == m_bbt_blk[0] || (m_family.placement != kTableAtBlock0 && block == m_bbt_blk[1]);
}

bool BBMgrRBA4BCM::IsTablePage(u32 block, u32 page) const { return IsTableBlock(block) && page == 0; }

void BBMgrRBA4BCM::TablePagesHand(u32 block, u32 page, u8** data) {
    dbgprintf(RbaText::kDbgMapBlock, (int)block);
    RemapScheme::TablePagesHand(block, page, data);
}

void BBMgrRBA4BCM::OtherPageData(u32 block, u32, DATA_MODE_E& mode, u8** data) {
    if (!m_family.blankPages || !IsTableBlock(block)) return;
    mode = DATA_MODE_COMMON;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_blank_page.get();
}
