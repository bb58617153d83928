// "ADI With KoFFS System": a boot loader plus the KoFFS file system.
// Blocks 0..7 hold the boot code in their first "BootCode SizeBlock" good
// blocks (bad blocks skipped); the file-system area from block 8 is addressed
// 1:1, its bad blocks replaced from the top of a reserved area of R =
// bad-block maximum + V blocks at the device's end; the first V good blocks
// of that area are map blocks, each a copy of the reserved-area map as KoFFS
// map sectors (one per page) with the ADI sector code in the spare.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/koffs/AdiBootArea.h"
#include "bbm/ftl/koffs/AdiKoffsText.h"
#include "bbm/remap/KoFFSMapSector.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

namespace {
const u32 kBootMapEntries = 7;  // boot logical blocks 0..6 get a block
}  // namespace

class BBMgr_ADI_KoFFS : public BadBlockMgr {
public:
    explicit BBMgr_ADI_KoFFS(const BB_SCHEME_ARGS& a);
    ~BBMgr_ADI_KoFFS() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override { return m_U + m_V; }
    u32 NumBlocksReadGet() override { return m_U + m_V; }
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}

    // The reserved-area tables, then the replacements; true when a socket-
    // fail report asked to stop the job.
    virtual bool BMPBufferGenerate();

    // ---- as placed (read by tests) ----
    u32 MapCopiesGet() const { return m_V; }
    u32 ReservedSizeGet() const { return m_R; }
    u32 ReservedStartGet() const { return m_S; }
    // Entry i (block S + i) of DUT index d's reserved-area table.
    u32 TableEntryGet(u32 d, u32 i) const { return d < MAX_SOCKET_NUM && i < m_R ? Table(d)[i] : 0; }
    u32 MapBlockGet(u32 d, u32 k) const { return d < MAX_SOCKET_NUM && k < m_V ? MapBlocks(d)[k] : BLOCK_UNMAPPED; }

private:
    void BootLoaderBlockMapGenerate();
    void SetSpareAreaValues(const u8* page, u8* spare) const;
    void MakeECC(const u8* sector, u8* out) const { AdiSectorEcc(sector, m_dev_word_size, out); }
    bool SocketFail(u32 d, const char* line);

    u32* Table(u32 d) const { return m_tables.get() + (size_t)d * m_R; }
    u32* BootMap(u32 d) const { return m_boot.get() + (size_t)d * kAdiBootAreaBlocks; }
    u32* MapBlocks(u32 d) const { return m_maps.get() + (size_t)d * m_V; }
    u8* PageBuf(u32 d) const { return m_pages.get() + (size_t)d * m_page_bytes; }

    u32 m_V;  // map copies
    u32 m_R;  // reserved-area blocks
    u32 m_S;  // first reserved block
    u32 m_U;  // image blocks less the reserved area
    u32 m_P;  // pages of one map copy
    u32 m_boot_code_blocks;
    u32 m_page_bytes;
    HeapArray<u32> m_tables;
    HeapArray<u32> m_boot;
    HeapArray<u32> m_maps;
    HeapArray<u8> m_pages;   // one page per DUT
    HeapArray<u8> m_blank;   // the shared page of 0xFF
};

BB_SCHEME_UNIT(BBMgr_ADI_KoFFS, 163, "ADI With KoFFS System", "..\\BBMgr_KoFFS_ADI")

BBMgr_ADI_KoFFS::BBMgr_ADI_KoFFS(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_V(0), m_R(0), m_S(0), m_U(0), m_P(0), m_boot_code_blocks(0), m_page_bytes(0) {
    dbgprintf("%s", AdiKoffsText::kCtor);
}

BBMgr_ADI_KoFFS::~BBMgr_ADI_KoFFS() { dbgprintf("%s", AdiKoffsText::kDtor); }

void BBMgr_ADI_KoFFS::Initialize() {
    dbgprintf("%s", AdiKoffsText::kDbgInitialize);
    BadBlockMgr::Initialize();

    const SchemeSetting settings[] = {
        SchemeSetting::Required(AdiKoffsText::kSettingVersion, &m_V),
        SchemeSetting::Required(AdiKoffsText::kSettingBootCodeBlocks, &m_boot_code_blocks),
    };
    SettingsRead(settings, _BBFileName);
    if (m_V == 0) m_V = 2;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) m_bad_blk_listed[d] = 0;

    m_page_bytes = (m_mainarea_sz_words + m_spare_sz_words) * m_dev_word_size;
    const u64 r = (u64)m_blk_bad_max + m_V;
    if (m_img_blocks > m_dev_blocks) MgrErrorRaise(553, __LINE__, _BBFileName, AdiKoffsText::kImageExceedsDevice);
    if (r > m_dev_blocks) MgrErrorRaise(553, __LINE__, _BBFileName, AdiKoffsText::kRbaExceedsDevice);
    m_R = (u32)r;
    m_S = m_dev_blocks - m_R;
    m_U = m_img_blocks >= m_R ? m_img_blocks - m_R : 0;
    // Logical 7 has no block: the boot code must leave it as padding.
    if (m_boot_code_blocks >= kAdiBootAreaBlocks)
        MgrErrorRaise(553, __LINE__, _BBFileName, AdiKoffsText::kBootCodeTooLarge);
    // The page data take the map copies at U .., the translation at S ..:
    // both must be the same blocks.
    if (m_U != m_S || m_S < kAdiBootAreaBlocks)
        MgrErrorRaise(553, __LINE__, _BBFileName, AdiKoffsText::kImageNotDevice);
    m_P = (m_R + KoFFSMapSector::kEntries - 1) / KoFFSMapSector::kEntries;
    if (m_P > m_pages_per_blk)
        MgrErrorRaisef(553, __LINE__, _BBFileName, AdiKoffsText::kMapPastBlock, m_P, m_pages_per_blk);

    m_tables = HeapTake<u32>(m_api_p, (size_t)MAX_SOCKET_NUM * m_R, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    m_boot = HeapTake<u32>(m_api_p, (size_t)MAX_SOCKET_NUM * kAdiBootAreaBlocks, __LINE__, _BBFileName,
                           BBText::kNoEnoughMemory);
    m_maps = HeapTake<u32>(m_api_p, (size_t)MAX_SOCKET_NUM * m_V, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    m_pages = HeapTake<u8>(m_api_p, (size_t)MAX_SOCKET_NUM * m_page_bytes, __LINE__, _BBFileName,
                           BBText::kNoEnoughMemory);
    m_blank = HeapTake<u8>(m_api_p, m_page_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    for (size_t i = 0; i < (size_t)MAX_SOCKET_NUM * m_R; ++i) m_tables[i] = 0xFFFFFFFFu;
    for (size_t i = 0; i < (size_t)MAX_SOCKET_NUM * kAdiBootAreaBlocks; ++i) m_boot[i] = 0xFFFFFFFFu;
    for (size_t i = 0; i < (size_t)MAX_SOCKET_NUM * m_V; ++i) m_maps[i] = 0xFFFFFFFFu;
    for (size_t i = 0; i < (size_t)MAX_SOCKET_NUM * m_page_bytes; ++i) m_pages[i] = 0xFF;
    for (u32 i = 0; i < m_page_bytes; ++i) m_blank[i] = 0xFF;

    for (u32 b = m_boot_code_blocks; b < kAdiBootAreaBlocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
    for (u32 b = m_S; b < m_S + m_V; ++b) {
        m_api_p->BlockSelectedSet(1, b, true);
        m_api_p->BlockSelectedSet(0, b, true);
        dbgprintf(AdiKoffsText::kDbgMapBlockSelected, (int)b);
    }
    m_api_p->BlockSelectionCommit();
}

u32 BBMgr_ADI_KoFFS::NumWordsProgPerPageGet(u32 block, u32) {
    if (!m_bProgSpare && block < m_U) return m_mainarea_sz_words;
    return m_mainarea_sz_words + m_spare_sz_words;
}

bool BBMgr_ADI_KoFFS::SocketFail(u32 d, const char* line) {
    m_api_p->EvtLogPost(line);
    return !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool BBMgr_ADI_KoFFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (!m_tables) MgrErrorRaise(32, __LINE__, _BBFileName, BBText::kNotInitialized);
    bool stop = false;
    char line[160];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
        if (AdiBootAreaFailLine(line, sizeof line, bad, m_blk_bad_max, kAdiBootAreaBlocks - m_boot_code_blocks, 1,
                                SocketNumChange(d + 1), ADI_BOOT_PARTITION) &&
            SocketFail(d, line))
            stop = true;
    }
    if (stop) return true;
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
}

void BBMgr_ADI_KoFFS::BootLoaderBlockMapGenerate() {
    dbgprintf("%s", AdiKoffsText::kDbgBootMap);
    if (m_dev_blocks == 0) MgrErrorRaise(32, __LINE__, _BBFileName, AdiKoffsText::kAssertBootMap);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
        for (u32 l = 0; l < kBootMapEntries; ++l) {
            // A boot block never lands in the file-system area.
            const u32 c = AdiBootBlock(bad, l, 0);
            BootMap(d)[l] = c < kAdiBootAreaBlocks ? c : BLOCK_UNMAPPED;
        }
    }
}

bool BBMgr_ADI_KoFFS::BMPBufferGenerate() {
    dbgprintf("%s", AdiKoffsText::kDbgBmp);
    bool stop = false;
    char line[128];
    const u32 dev = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32* table = Table(d);
        u32* maps = MapBlocks(d);
        const u32 n = m_bad_blk_listed[d];
        const BadListView bad(m_bad_blk_list[d], n);
        for (u32 i = 0; i < m_R; ++i) table[i] = KoFFSMapSector::kFree;
        for (u32 k = 0; k < m_V; ++k) maps[k] = BLOCK_UNMAPPED;

        // The map copies: the first V good blocks from S upward.
        u32 b = m_S, found = 0;
        for (; b < dev && found < m_V; ++b) {
            if (bad.Contains(b)) {
                table[b - m_S] = KoFFSMapSector::kBad;
                continue;
            }
            maps[found++] = b;
            table[b - m_S] = KoFFSMapSector::kMapBlock;
        }
        // Replacements from the device's last block downward, never below
        // the last map block.
        const ReserveArea area(b, dev, ReserveArea::kDownward);
        ReserveArea::Walk walk(area, bad);
        bool shortOf = found < m_V;
        for (u32 i = 0; i < n && !shortOf; ++i) {
            BadBlkTable& e = m_bad_blk_list[d][i];
            if (e.blk >= m_S + m_V) break;
            if (e.blk < kAdiBootAreaBlocks) continue;
            u32 r = 0;
            if (!walk.Take(&r)) {
                shortOf = true;
                break;
            }
            e.replace_blk = r;
            table[r - m_S] = e.blk;
        }
        // Listed blocks the walk passed over.
        for (u32 j = 0; j < n; ++j)
            if (bad[j] > walk.Next() && bad[j] < dev && bad[j] >= area.First()) table[bad[j] - m_S] = KoFFSMapSector::kBad;
        if (shortOf || n > m_blk_bad_max) {
            std::snprintf(line, sizeof line, KoffsText::kRsvTooSmall, (int)n, (int)(d + 1));
            if (SocketFail(d, line)) stop = true;
        }
    }
    return stop;
}

void BBMgr_ADI_KoFFS::BlockNumTranslate(u32 logical, u32* phys) {
    if (!m_boot) MgrErrorRaise(32, __LINE__, _BBFileName, BBText::kNotInitialized);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (logical < kAdiBootAreaBlocks) {
            phys[d] = BootMap(d)[logical];
        } else if (logical >= m_S && logical < m_S + m_V) {
            phys[d] = MapBlocks(d)[logical - m_S];
            dbgprintf(AdiKoffsText::kDbgMapTranslate, (int)logical, (int)phys[d]);
        } else {
            phys[d] = BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]).ReplacementOf(logical);
            if (phys[d] != logical) dbgprintf(AdiKoffsText::kDbgBadTranslate, (int)d, (int)logical, (int)phys[d]);
        }
    }
}

void BBMgr_ADI_KoFFS::SetSpareAreaValues(const u8* page, u8* spare) const {
    // Bytes 2..7 are 0xFF: their 2-byte check is EB FF and they hold no 0-bit.
    u8 s[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xEB, 0xFF, 0xFF, 0x00, 0xFF};
    MakeECC(page, s + 8);
    for (u32 i = 0; i < 16 && i < m_spare_sz_bytes; ++i) spare[i] = s[i];
}

void BBMgr_ADI_KoFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block < m_U) return BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 k = block - m_U;
    if (k >= m_V) MgrErrorRaise(32, __LINE__, _BBFileName, AdiKoffsText::kAssertMapCopy);
    if (!m_pages) MgrErrorRaise(32, __LINE__, _BBFileName, BBText::kNotInitialized);
    if ((u64)page * KoFFSMapSector::kEntries >= m_R) {
        mode = DATA_MODE_COMMON;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_blank.get();
        return;
    }
    const u32 sequence = page + k * m_P;
    dbgprintf(AdiKoffsText::kDbgMapPage, (int)block, (int)sequence);
    const u32 first = page * KoFFSMapSector::kEntries;
    const bool swap = m_dev_width_bits == 16 && !m_api_p->HostOptionGet(8);
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = PageBuf(d);
        for (u32 i = 0; i < m_page_bytes; ++i) buf[i] = 0xFF;
        KoFFSMapSector::Build(buf, sequence, page, Table(d) + first, m_R - first);
        SetSpareAreaValues(buf, buf + m_mainarea_sz_bytes);
        if (swap) SwapGroups(buf, m_page_bytes, 2);
        data[d] = buf;
    }
}
