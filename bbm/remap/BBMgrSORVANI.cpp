// "SORVANI": a reserved area of 20 blocks per full 1024, just below two
// table blocks at the top of the chip, supplies replacements for the bad
// user blocks, counted downward from the block below the table blocks; each
// socket gets a block map, and page 0 of both table blocks carries the
// socket's table: the magic 81 7E, the reserve blocks consumed and one
// {bad block, replacement} pair per listed block, 16-bit little-endian, with
// the 3-byte Hamming code of its first 512 bytes in the spare area.
//
// The table blocks sit in physical blocks 2046 and 2047 on a chip of 2048
// blocks and in 1022 and 1023 on every other chip. Where those are not the
// chip's last two blocks they lie among the user blocks: user blocks 1022
// and 1023 are then replaced as if they were bad (listed in the table,
// counted, mapped), so that no block holds two things.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/remap/RemapScheme.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgrSORVANI : public RemapScheme {
public:
    BBMgrSORVANI(const BB_SCHEME_ARGS& a);
    ~BBMgrSORVANI() override;

    void Initialize() override;
    u32 NumBlocksProgGet() override;

protected:
    // [RBA start, first table block), counted downward.
    ReserveArea Reserve() const override;
    // The walk over the socket's list and the user blocks under the table
    // blocks, the socket's record and its block map; a block that carries
    // data without a replacement, more entries than the page holds, or a bad
    // table block fail the socket.
    bool ReplacementsChoose(u32 d, char* line, size_t size) override;
    void TablePageBuild(u32 d) override;
    // Page 0 of either table block.
    bool IsTablePage(u32 block, u32 page) const override;
    void TablePagesHand(u32 block, u32 page, u8** data) override;
    void SocketLeftAsIs(u32 d) override;
    void ScanBegin() override;
    void ScanEnd() override;

private:
    static constexpr u16 kMagic = 0x817E;
    static constexpr u32 kSpareEccOffset = 6;

    struct BadBlkInfo {
        u16 magic;
        u16 count;
    };

    // The socket's listed blocks with the user blocks that hold the tables.
    BadListView Occupied(u32 d) const { return BadListView(m_occupied[d].get(), m_occupied_n[d]); }
    // Entries of a main area after the magic and the count.
    u32 EntriesFit() const { return m_mainarea_sz_bytes < 4 ? 0 : (m_mainarea_sz_bytes - 4) / 4; }

    u32 m_usRBAStart;
    u32 m_rba_blocks;
    u32 m_uba_start;
    u32 m_user_blocks;
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    u32 m_bbt_blk[2];   // the logical table blocks
    u32 m_device_blk;   // the physical block of the first table
    HeapArray<BadBlkTable> m_occupied[MAX_SOCKET_NUM];
    u32 m_occupied_n[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgrSORVANI, 218, "SORVANI", "..\\BBMgrSORVANI")

namespace {
const RemapScheme::RemapLayout kLayout = {
    _BBFileName,
    RemapScheme::kByBlockMap,
    RemapScheme::kReplInHeap,
    0xFF,
    BBText::kNoEnoughMemory,
    RemapScheme::kPagesOfAllAfterScan,
};
}  // namespace

BBMgrSORVANI::BBMgrSORVANI(const BB_SCHEME_ARGS& a)
    : RemapScheme(a, kLayout),
      m_usRBAStart(0),
      m_rba_blocks(0),
      m_uba_start(0),
      m_user_blocks(0),
      m_stBadBlkInfo{},
      m_bbt_blk{0, 0},
      m_device_blk(0),
      m_occupied_n{0, 0, 0, 0} {}

BBMgrSORVANI::~BBMgrSORVANI() { dbgprintf("%s", SorText::kDtor); }

void BBMgrSORVANI::Initialize() {
    const u32 N = m_dev_blocks;
    const u32 B = N - 20 * (N / 1024);
    m_usRBAStart = B - 2;
    m_rba_blocks = N - m_usRBAStart - 2;
    m_uba_start = 0;
    m_user_blocks = B - 3;
    m_bbt_blk[0] = N - 2;
    m_bbt_blk[1] = N - 1;
    m_device_blk = N == 2048 ? 2046 : 1022;
    dbgprintf(SorText::kDbgTableBlocks, (int)m_bbt_blk[0], (int)m_bbt_blk[1]);
    char line[96];
    std::snprintf(line, sizeof line, SorText::kEvtTotalBlocks, (int)N, (int)m_rba_blocks);
    m_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, RbaText::kEvtUserStart, (int)m_uba_start);
    m_api_p->EvtLogPost(line);

    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kImageTooLarge);
    if (m_uba_start >= N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaExceeds);
    if ((u64)m_usRBAStart + m_rba_blocks > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kRbaExceeds);
    if (m_usRBAStart <= m_uba_start && (u64)m_uba_start <= (u64)m_usRBAStart + m_rba_blocks)
        MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaInRba);

    if (m_blk_bad_max > m_rba_blocks) m_blk_bad_max = m_rba_blocks;
    BadBlockMgr::Initialize();

    // Each socket's list, and the two user blocks under the tables.
    TablesTake(m_blk_bad_max + 3);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_occupied[d] = HeapTake<BadBlkTable>(m_api_p, m_blk_bad_max + 3, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        m_occupied_n[d] = 0;
    }

    for (u32 b : m_bbt_blk) {
        m_api_p->BlockSelectedSet(1, b, true);
        dbgprintf(SorText::kDbgBbtEnabled, (int)b);
    }
    m_api_p->BlockSelectionCommit();
    ReserveDeselect(m_usRBAStart, m_bbt_blk[0]);
}

u32 BBMgrSORVANI::NumBlocksProgGet() { return m_dev_blocks; }

ReserveArea BBMgrSORVANI::Reserve() const { return ReserveArea(m_usRBAStart, m_bbt_blk[0], ReserveArea::kDownward); }

// ------------------------------------------------------------ the scan

void BBMgrSORVANI::ScanBegin() {
    dbgprintf("%s", RbaText::kDbgMapBlocks);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) dbgprintf(RbaText::kDbgBadBlockNum, d, (int)m_bad_blk_listed[d]);
    dbgprintf(RbaText::kDbgRbaStart, (int)m_usRBAStart);
}

void BBMgrSORVANI::SocketLeftAsIs(u32 d) {
    m_stBadBlkInfo[d] = {kMagic, 0};
    m_occupied_n[d] = 0;
    OneToOne(d);
}

bool BBMgrSORVANI::ReplacementsChoose(u32 d, char* line, size_t size) {
    const u32 N = m_dev_blocks;
    const BadListView L = List(d);
    const int skt = (int)SocketNumChange(d + 1);

    // The listed blocks, with the physical table blocks where they are user
    // blocks, ascending.
    BadBlkTable* occ = m_occupied[d].get();
    u32 n = 0;
    {
        u32 extra[2] = {BLOCK_UNMAPPED, BLOCK_UNMAPPED};
        if (m_device_blk != m_bbt_blk[0])
            for (u32 i = 0; i < 2; ++i)
                if (m_device_blk + i < m_bbt_blk[0]) extra[i] = m_device_blk + i;
        u32 j = 0, e = 0;
        while (j < L.size() || (e < 2 && extra[e] != BLOCK_UNMAPPED)) {
            const u32 next_e = e < 2 ? extra[e] : BLOCK_UNMAPPED;
            u32 b = 0;
            if (j < L.size() && L[j] <= next_e) {
                b = L[j++];
                if (b == next_e) ++e;
            } else {
                b = next_e;
                ++e;
            }
            occ[n++] = BadBlkTable{b, 0};
        }
    }
    m_occupied_n[d] = n;
    const BadListView O = Occupied(d);

    // Replacements from the top of the reserve downward, never below it;
    // the blocks in the reserve and above get none.
    u32* repl = Repl(d);
    for (u32 j = 0; j < n; ++j) repl[j] = BLOCK_UNMAPPED;
    const ReserveArea rba = Reserve();
    ReserveArea::Walk walk(rba, O);
    for (u32 j = 0; j < n && walk.Next() > rba.First() && walk.Next() != BLOCK_UNMAPPED; ++j) {
        if (O[j] > m_usRBAStart) break;
        u32 r = 0;
        if (!walk.Take(&r)) break;
        repl[j] = r;
        dbgprintf(RbaText::kDbgReplace, skt, (int)O[j], (int)r);
    }
    BadBlkInfo& info = m_stBadBlkInfo[d];
    info.magic = kMagic;
    info.count = (u16)walk.Consumed();
    dbgprintf(SorText::kDbgBadBlkCnt, (unsigned)info.count);
    dbgprintf(RbaText::kDbgBadBlkCnt, (unsigned)info.count, (unsigned)SwapBytes16(info.count));

    // A block that carries data (below the reserve) without a replacement,
    // or more entries than the page holds: the socket cannot be built.
    u32 entries = 0, unplaced = 0;
    for (u32 j = 0; j < n; ++j) {
        if (O[j] < m_bbt_blk[0]) ++entries;
        if (O[j] < m_usRBAStart && repl[j] == BLOCK_UNMAPPED) ++unplaced;
    }
    if (unplaced > 0 || entries > EntriesFit()) {
        std::snprintf(line, size, BBText::kTooManyBadBlocks, skt, (int)(info.count + unplaced));
        return false;
    }

    // Block map: 1:1, an occupied block to its replacement; one without a
    // replacement (in the reserve) has no block. The table blocks go to the
    // physical table blocks.
    u32* map = BlockMap(d);
    OneToOne(d);
    for (u32 j = 0; j < n; ++j) {
        if (O[j] >= N) continue;
        map[O[j]] = repl[j];
        if (repl[j] != BLOCK_UNMAPPED) dbgprintf(RbaText::kDbgAlloc, skt, (int)O[j], (int)repl[j]);
    }
    dbgprintf("%s", RbaText::kDbgMapEnd);
    dbgprintf(SorText::kDbgDeviceBlk, (int)m_device_blk);
    map[m_bbt_blk[0]] = m_device_blk;
    map[m_bbt_blk[1]] = m_device_blk + 1;
    // The tables stay where they are: a bad table block fails the socket.
    for (u32 i = 0; i < 2; ++i)
        if (L.Contains(m_device_blk + i)) {
            std::snprintf(line, size, RbaText::kNoTableBlocks, skt, skt);
            return false;
        }
    return true;
}

void BBMgrSORVANI::ScanEnd() {
    BlockMapDump();
    dbgprintf("%s", RbaText::kDbgBmpGenerate);
}

void BBMgrSORVANI::TablePageBuild(u32 d) {
    u8* page = TablePage(d);
    std::memset(page, 0xFF, m_page_sz_bytes);
    const BadBlkInfo& info = m_stBadBlkInfo[d];
    PutBE16(page, info.magic);
    PutLE16(page + 2, info.count);
    // The entries of the blocks below the first table block, in list order;
    // a block without a replacement has 0.
    const BadListView O = Occupied(d);
    const u32 fit = EntriesFit();
    u32 at = 0;
    for (u32 j = 0; j < O.size() && at < fit; ++j) {
        if (O[j] >= m_bbt_blk[0]) continue;
        const u32 r = Repl(d)[j];
        PutLE16(page + 4 + 4 * at, (u16)O[j]);
        PutLE16(page + 6 + 4 * at, (u16)(r == BLOCK_UNMAPPED ? 0 : r));
        ++at;
    }
    if (m_mainarea_sz_bytes >= 512 && m_spare_sz_bytes >= kSpareEccOffset + 3) {
        EccGen3(page, true);
        std::memcpy(page + m_mainarea_sz_bytes + kSpareEccOffset, ecc_gen, 3);
    }

    dbgprintf("%s", RbaText::kDbgPageViewHead);
    const u32 view = m_mainarea_sz_bytes < 160 ? m_mainarea_sz_bytes : 160;
    for (u32 i = 0; i < view; ++i) {
        if (i % 16 == 0) dbgprintf(RbaText::kDbgPageViewRow, (unsigned)i);
        dbgprintf(SorText::kDbgViewByte, (unsigned)page[i]);
        if (i % 16 == 15) dbgprintf("%s", RbaText::kDbgPageViewEnd);
    }
    dbgprintf("%s", SorText::kDbgSpareViewHead);
    const u32 spare = m_spare_sz_bytes < 64 ? m_spare_sz_bytes : 64;
    for (u32 i = 0; i < spare; ++i) {
        if (i % 16 == 0) dbgprintf(RbaText::kDbgPageViewRow, (unsigned)i);
        dbgprintf(SorText::kDbgViewByte, (unsigned)page[m_mainarea_sz_bytes + i]);
        if (i % 16 == 15) dbgprintf("%s", RbaText::kDbgPageViewEnd);
    }
}

// ------------------------------------------------------------ page data

bool BBMgrSORVANI::IsTablePage(u32 block, u32 page) const {
    return (block == m_bbt_blk[0] || block == m_bbt_blk[1]) && page == 0;
}

void BBMgrSORVANI::TablePagesHand(u32 block, u32 page, u8** data) {
    dbgprintf(RbaText::kDbgMapBlock, (int)block);
    RemapScheme::TablePagesHand(block, page, data);
}
