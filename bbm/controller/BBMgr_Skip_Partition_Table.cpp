// "Skip in Partitions with Table": for a target that manages its flash in
// block pairs. The chip is a boot area (blocks 0 .. T - 1, left alone), the
// table partition from T (its system area, then the data area from D) and
// F free blocks at the top. Blocks are skipped in pairs: a physical pair is
// used only when both of its blocks are good. The first eight logical blocks
// of the table partition carry the image's table pages; each socket gets its
// own copy of them with its physical block numbers, its counts and its list
// of free pairs, and fresh BCH-8 parity (BchM13(8) over 515 bytes) in the
// spare of every sector that changed. Pages of 4096 + 128 bytes only.
#include <cstdio>

#include "AlgorithmTypes.h"
#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/bch_ecc.h"
#include "ose.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    static constexpr u32 kMarkerOffset = 0;
    static constexpr u32 kMainBytes = 4096;
    static constexpr u32 kSpareBytes = 128;
    static constexpr u32 kSectors = 8;
    static constexpr u32 kSectorBytes = 512;
    static constexpr u32 kSectorSpare = 16;
    static constexpr u32 kProtectedSpare = 3;  // spare bytes 0..2 of a sector
    static constexpr u32 kParityBytes = 13;    // spare bytes 3..15
    static constexpr u32 kMessageBytes = kSectorBytes + kProtectedSpare;
    static constexpr u32 kTableBlocks = 8;
    static constexpr u32 kSlots = 236;
    static constexpr u32 kMaxFreePairs = 256;
    // Field offsets of a table page.
    static constexpr u32 kSystemAt = 12, kSystemEntries = 24, kSystemFirst = 64;
    static constexpr u32 kOddDataAt = 16, kEvenDataAt = 1208, kDataEntries = 8;
    static constexpr u32 kPairAt = 1804, kFreeCountAt = 2256, kFreeListAt = 2260;
    static constexpr u32 kGoodAt = 3284, kBadAt = 3288;

    explicit BBMgr_Skip_Partition_Table(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_Partition_Table() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    void MapBlocks();
    // Writes value as the little-endian 32-bit field at pos of buf.
    static void UpdateInfo(u8* buf, u32 pos, u32 value);
    // The parity of length (515) bytes: length - 3 bytes as big-endian 16-bit
    // words, each fed least significant bit first, then the last three bytes
    // as one big-endian 24-bit value, least significant bit first; the 104
    // parity bits least significant byte first (bit i of byte k: x^(8k+i)).
    // False, writing nothing, for another length.
    static bool Ecc_13B_BCH(const u8* data, u8* parity, u32 length);

    u32 GoodCount(u32 d) const { return m_good[d]; }
    u32 BadCount(u32 d) const { return m_bad[d]; }
    u32 FreePairs(u32 d) const { return m_free[d]; }

private:
    // Socket d's physical block of a logical block, unmapped beyond the map.
    u32 Phys(u32 d, u32 logical) const;
    // Page page of table block b (T .. T + 7): whether the scheme patches it.
    bool Patched(u32 block, u32 page) const;
    void Patch(u32 d, u8* buf, u32 block, u32 page);
    void SectorParity(u8* buf, u32 sector);
    // The pair skip of logicals l .. end - 1 from physical p; p continues.
    void PairSkip(u32 d, u32& l, u32& p, u32 end, bool freeArea);

    HostArray<u32> m_map[MAX_SOCKET_NUM];  // per DUT, N entries
    u8 m_bus_width;
    HostArray<u8> m_page[MAX_SOCKET_NUM];  // per DUT, one page
    u32 m_dwDevPartitionSt[2];
    u32 m_dwDevPartitionLen[2];
    u32 m_data_start;  // D
    u32 m_free_blocks;  // F
    u32 m_good[MAX_SOCKET_NUM];
    u32 m_bad[MAX_SOCKET_NUM];
    u32 m_free[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_Skip_Partition_Table, 183, "Skip in Partitions with Table", "..\\BBMgr_Skip_Partition_Table")

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a),
      m_bus_width((u8)a.data_width),
      m_dwDevPartitionSt(),
      m_dwDevPartitionLen(),
      m_data_start(0),
      m_free_blocks(0),
      m_good(),
      m_bad(),
      m_free() {}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() { dbgprintf("%s", PairTableText::kDtor); }

void BBMgr_Skip_Partition_Table::Initialize() {
    // The field offsets, the eight sectors and their spare slots are those
    // of a 4096 + 128-byte page.
    if (m_bus_width != 8 || m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes)
        MgrErrorRaisef(552, __LINE__, _BBFileName, PairTableText::kGeometry, (unsigned)m_mainarea_sz_bytes,
                       (unsigned)m_spare_sz_bytes, (unsigned)m_bus_width);
    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_page[d]) m_page[d].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_map[d]) {
            m_map[d].Take(m_api_p, N, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
            for (u32 b = 0; b < N; ++b) m_map[d][b] = BLOCK_UNMAPPED;
        }
    }

    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    u32 T = 64, L1 = 3776, D = 112, F = 208;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(PairTableText::kSettingTableStart, &T, 64).Range(0, N, PairTableText::kBlockRange),
        SchemeSetting::Optional(PairTableText::kSettingTableLength, &L1, 3776).Range(0, N, PairTableText::kBlockRange),
        SchemeSetting::Optional(PairTableText::kSettingDataStart, &D, 112).Range(0, N, PairTableText::kBlockRange),
        SchemeSetting::Optional(PairTableText::kSettingFree, &F, 208)
            .Range(0, N < 2 * kMaxFreePairs ? N : 2 * kMaxFreePairs, PairTableText::kFreeRange),
    };
    SettingsRead(settings, _BBFileName);
    m_dwDevPartitionSt[1] = T;
    m_dwDevPartitionLen[1] = L1;
    m_data_start = D;
    m_free_blocks = F;

    for (u32 i = 0; i < 2; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, PairTableText::kPartitionLine, (int)i, (unsigned)m_dwDevPartitionSt[i],
                      (unsigned)m_dwDevPartitionLen[i], (unsigned)F, (unsigned)D);
        m_api_p->EvtLogPost(line);
    }
    // The boot area is left alone.
    for (u32 b = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]; b < T; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();

    BadBlockMgr::Initialize();
}

u32 BBMgr_Skip_Partition_Table::Phys(u32 d, u32 logical) const {
    return (m_map[d] && logical < m_dev_blocks) ? m_map[d][logical] : BLOCK_UNMAPPED;
}

void BBMgr_Skip_Partition_Table::PairSkip(u32 d, u32& l, u32& p, u32 end, bool freeArea) {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 listed = list ? m_bad_blk_listed[d] : 0;
    const u32 N = m_dev_blocks;
    while (l < end) {
        for (u32 i = 0; i < listed && list[i].blk <= (u64)p + 1; ++i)
            if (list[i].blk == p || list[i].blk == (u64)p + 1) p += 2;
        if (freeArea && p >= N) return;
        // Entries stay inside the map, and no entry names a block past the
        // device.
        m_map[d][l] = p < N ? p : BLOCK_UNMAPPED;
        if (l + 1 < N) m_map[d][l + 1] = p + 1 < N ? p + 1 : BLOCK_UNMAPPED;
        if (freeArea) ++m_free[d];
        l += 2;
        p += 2;
    }
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
    const u32 N = m_dev_blocks;
    const u32 T = m_dwDevPartitionSt[1];
    const u32 F = m_free_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_map[d]) continue;
        m_free[d] = 0;
        for (u32 b = 0; b < N; ++b) m_map[d][b] = BLOCK_UNMAPPED;
        u32 l = m_dwDevPartitionSt[0], p = l;
        PairSkip(d, l, p, T, false);
        l = p = T;
        PairSkip(d, l, p, N - F, false);

        const u32 len = m_dwDevPartitionLen[1];
        if (len != 0) {
            const u64 endBlock = (u64)T + len - 1;
            const u32 last = endBlock < N ? m_map[d][(u32)endBlock] : BLOCK_UNMAPPED;
            if (last >= N) {
                dbgprintf(PairTableText::kEndBlockDebug, (int)endBlock, (int)N, (int)last);
                dbgprintf(PairTableText::kPartitionEndDebug, (int)(endBlock + 1));
                char line[96];
                std::snprintf(line, sizeof line, ImxNfcText::kNotEnoughBlocks, 1, (int)SocketNumChange(d + 1));
                m_api_p->EvtLogPost(line);
                m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
                continue;
            }
        }
        l = N - F;
        PairSkip(d, l, p, N, true);
    }
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    const u32 T = m_dwDevPartitionSt[1];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 listed = list ? m_bad_blk_listed[d] : 0;
        u32 bad = 0;
        for (u32 i = 0; i < listed; ++i) {
            const u32 b = list[i].blk;
            if (b < T) continue;
            bad += 2;
            // The odd partner of an even block belongs to the same pair.
            if (b % 2 == 0 && i + 1 < listed && list[i + 1].blk == b + 1) ++i;
        }
        m_bad[d] = bad;
        m_good[d] = m_dev_blocks - T - bad;
    }
    return false;
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = Phys(d, logical);
}

u32 BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_free_blocks;
    return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_Partition_Table::UpdateInfo(u8* buf, u32 pos, u32 value) { PutLE32(buf + pos, value); }

bool BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const u8* data, u8* parity, u32 length) {
    if (length != kMessageBytes) return false;
    BchT8M13SwappedWords(data, parity);
    return true;
}

void BBMgr_Skip_Partition_Table::SectorParity(u8* buf, u32 sector) {
    u8 msg[kMessageBytes];
    const u8* data = buf + kSectorBytes * sector;
    u8* spare = buf + m_mainarea_sz_bytes + kSectorSpare * sector;
    for (u32 i = 0; i < kSectorBytes; ++i) msg[i] = data[i];
    for (u32 i = 0; i < kProtectedSpare; ++i) msg[kSectorBytes + i] = spare[i];
    Ecc_13B_BCH(msg, spare + kProtectedSpare, kMessageBytes);
}

bool BBMgr_Skip_Partition_Table::Patched(u32 block, u32 page) const {
    const u32 T = m_dwDevPartitionSt[1];
    if (block < T || block - T >= kTableBlocks) return false;
    if (block - T < 6) return true;
    // Blocks T + 6 and T + 7 hold the slots left after the first three pairs.
    const u32 taken = 3 * (m_pages_per_blk / 2);
    return taken < kSlots && page / 2 < kSlots - taken;
}

void BBMgr_Skip_Partition_Table::Patch(u32 d, u8* buf, u32 block, u32 page) {
    const u32 N = m_dev_blocks;
    const u32 T = m_dwDevPartitionSt[1];
    const u32 D = m_data_start;
    const u32 slot = ((block - T) / 2) * (m_pages_per_blk / 2) + page / 2;
    // Slots past the device's end name no block.
    auto data = [&](u32 m) {
        const u64 l = (u64)D + 16u * (u64)slot + 2u * m;
        return l < N ? Phys(d, (u32)l) : BLOCK_UNMAPPED;
    };
    if (page % 2 == 1) {
        for (u32 m = 0; m < kDataEntries; ++m) UpdateInfo(buf, kOddDataAt + 4 * m, data(m));
        SectorParity(buf, 0);
        return;
    }
    for (u32 m = 0; m < kSystemEntries; ++m) UpdateInfo(buf, kSystemAt + 4 * m, Phys(d, kSystemFirst + 2 * m));
    for (u32 m = 0; m < kDataEntries; ++m) UpdateInfo(buf, kEvenDataAt + 4 * m, data(m));
    UpdateInfo(buf, kPairAt, Phys(d, block & ~1u));
    UpdateInfo(buf, kGoodAt, m_good[d]);
    UpdateInfo(buf, kBadAt, m_bad[d]);
    if (slot != kSlots - 1) {
        for (u32 s : {0u, 2u, 3u, 6u}) SectorParity(buf, s);
        return;
    }
    const u32 k = m_free[d] < kMaxFreePairs ? m_free[d] : kMaxFreePairs;
    UpdateInfo(buf, kFreeCountAt, k);
    for (u32 m = 0; m < k; ++m) UpdateInfo(buf, kFreeListAt + 4 * m, Phys(d, N - m_free_blocks + 2 * m));
    for (u32 s = 0; s < kSectors; ++s) SectorParity(buf, s);
}

void BBMgr_Skip_Partition_Table::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                             ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (!Patched(block, page) || !m_page[0]) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = m_page[d].get();
        for (u32 i = 0; i < m_page_sz_bytes; ++i) buf[i] = image[i];
        Patch(d, buf, block, page);
        data[d] = buf;
    }
}

void BBMgr_Skip_Partition_Table::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    // Reads compare against the image as it stands, not the patched pages.
    DATA_MODE_E mode = DATA_MODE_COMMON;
    u8* pages[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(block, page, mode, pages, info);
    data = pages[0];
}
