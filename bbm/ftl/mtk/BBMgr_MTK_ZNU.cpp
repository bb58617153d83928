// "MTK ZNU/QF7/RJ8 Style" (see the header for the layouts).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/ftl/mtk/BBMgr_MTKModel.h"
#include "bbm/ftl/mtk/BBMgr_MTK_ZNU.h"
#include "bbm/ftl/mtk/MtkSpare.h"
#include "bbm/ftl/mtk/MtkScan.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "ose.h"

// Plans and fills the programmed flash for MediaTek images whose code and file-system areas must
// step over bad blocks. Initialize reads the settings, validates the image's tables, allocates the
// per-socket buffers and chooses which image blocks are programmed. At power-up
// BadBlocksReadNotify rebuilds each socket's logical-to-physical map from its own bad-block list,
// by FMD4MapBlocks or, for FMD version 0x500, by FMD5MapBlocks. BlockNumTranslate reads those
// maps, and PageDataGet patches copies of image pages with references taken from them, so the maps
// have to exist before pages are asked for. A socket has one page buffer, so a generated page
// lasts only until the next one is built.
BB_SCHEME_UNIT(BBMgr_MTK_ZNU, 178, "MTK ZNU/QF7/RJ8 Style", "..\\BBMgr_MTK_ZNU")

BBMgr_MTK_ZNU::BBMgr_MTK_ZNU(const BB_SCHEME_ARGS& a) : BBMgr_MTK_ZNU(a, Options{_BBFileName, false}) {}

BBMgr_MTK_ZNU::BBMgr_MTK_ZNU(const BB_SCHEME_ARGS& a, const Options& opt)
    : BBMgr_Qualcomm(a),
      m_opt(opt),
      m_dwPartitionStartBlock(),
      m_dwPartitionSize(),
      m_dwPartitionAttr(),
      m_dwPartitionMaxblocks(),
      m_ECCVersion(0),
      m_FMDVersion(0),
      m_Feature(0),
      m_max_partitions(0),
      m_num_code_partitions(0),
      m_num_fs_partitions(0),
      m_MapTableOffset(0),
      m_ExHeaderImage(),
      m_FS_Start_L(kUnused),
      m_FS_Start_P(0),
      m_FS_PhysBlks(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_HeaderBlks(0),
      m_bFSExist(0),
      m_CodeTableLen(0),
      m_RemapCount(),
      m_ex_header0(0),
      m_ex_header1(0),
      m_ex_addr(0),
      m_UImageIdx(-1),
      m_geo{0, 0, 0} {
    // The initialiser list leaves the starts at 0, which is a valid block number, so they are set
    // to the unused mark here.
    for (u32 k = 0; k < kParts; ++k) m_dwPartitionStartBlock[k] = kUnused;
    if (!m_opt.v306) dbgprintf("%s", MtkText::kCtorZnu);
}

BBMgr_MTK_ZNU::~BBMgr_MTK_ZNU() {
    if (!m_opt.v306) dbgprintf("%s", MtkText::kDtorZnu);
}

// This and BImage test opposite values of v306 and so are never true together. ListPage and
// SpacePage rely on that: their limit drops by one partition at most.
bool BBMgr_MTK_ZNU::UImageLast() const { return !m_opt.v306 && Layout() == 1 && LastCodeHas(0x10u); }

bool BBMgr_MTK_ZNU::BImage() const { return m_opt.v306 && Layout() == 1 && LastCodeHas(0x80u); }

// The bad-block allowance is held back from the device size, so a skip run over this many blocks
// still fits on a device with the full allowance of bad ones. With 4096 blocks and an allowance of
// 80, 4016 remain.
u32 BBMgr_MTK_ZNU::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// The order matters: the layout-dependent settings need the feature setting, the partition loop
// fixes the code and file-system split, and the buffers and block selection are derived from that
// split.
void BBMgr_MTK_ZNU::Initialize() {
    BadBlockMgr::Initialize();
    const char* const file = m_opt.file;
    m_geo = mtk::PageGeometry{m_mainarea_sz_words, m_mainarea_sz_bytes, m_spare_sz_bytes};
    const SchemeSetting first[] = {
        SchemeSetting::Optional(MtkText::kZnuFmdVersion, &m_FMDVersion, 0),
        SchemeSetting::Optional(MtkText::kZnuEccVersion, &m_ECCVersion, 0),
        SchemeSetting::Optional(MtkText::kSettingFeatureSet, &m_Feature, 0),
        SchemeSetting::Optional(MtkText::kZnuMapTableOffset, &m_MapTableOffset, 0),
    };
    SettingsRead(first, file);
    if (!m_geo.Supported()) MgrErrorRaise(553, __LINE__, file, MtkText::kPageNotSupported);

    m_region_num = 0;
    m_logical_blk_num = 0;
    if (Layout() == 1) {
        u32 exBlock = 0;
        const SchemeSetting ex[] = {
            SchemeSetting::Optional(MtkText::kZnuExHeaderBlock, &exBlock, 0),
            SchemeSetting::Optional(MtkText::kZnuExHeaderAddr, &m_ex_addr, 0),
        };
        SettingsRead(ex, file);
        // One setting packs two block numbers, the low half for the first ex-header block and the
        // high half for the second. The value 0x00050004 gives blocks 4 and 5. The image is read
        // from the first, and ExHeaderPage writes both.
        m_ex_header0 = (u16)(exBlock & 0xFFFFu);
        m_ex_header1 = (u16)(exBlock >> 16);
        // The 128 bytes lie in the main areas of block m_ex_header0.
        if ((u64)m_ex_addr + kExHeaderBytes > (u64)m_pages_per_blk * m_mainarea_sz_bytes)
            MgrErrorRaise(553, __LINE__, file, MtkText::kZnuExHeaderPastBlock);
        // The ex-header address counts main-area bytes, while the image interleaves a spare after
        // each main area, so a header crossing a page end is read in two pieces. With 2048 + 64
        // byte pages and address 2000, the head is 48 bytes at page offset 2000 and the tail is 80
        // bytes at offset 0 of the next page.
        const u32 inPage = m_ex_addr % m_mainarea_sz_bytes;
        const u32 head = std::min<u32>(kExHeaderBytes, m_mainarea_sz_bytes - inPage);
        const u64 at = (u64)m_ex_header0 * m_pages_per_blk * m_page_sz_bytes +
                       (u64)(m_ex_addr / m_mainarea_sz_bytes) * m_page_sz_bytes + inPage;
        const u32 part[2] = {head, kExHeaderBytes - head};
        const u64 from[2] = {at, at - inPage + m_page_sz_bytes};
        for (u32 i = 0; i < 2; ++i) {
            if (part[i] == 0) continue;
            u8* dst = m_ExHeaderImage + (i ? head : 0);
            // ImageBufGet takes the pointer by address and may leave it pointing elsewhere, so the
            // bytes are copied only when it no longer equals the destination.
            u8* p = dst;
            if (from[i] + part[i] > 0xFFFFFFFFull || m_api_p->ImageBufGet((u32)from[i], &p, part[i]) < part[i] ||
                p == nullptr)
                MgrErrorRaise(553, __LINE__, file, MtkText::kZnuExHeaderPastImage);
            if (p != dst) std::memcpy(dst, p, part[i]);
        }
        m_FS_Start_L = kUnused;
    } else {
        const SchemeSetting fs[] = {SchemeSetting::Optional(MtkText::kZnuFsStart, &m_FS_Start_L, kUnused)};
        SettingsRead(fs, file);
    }
    // In layout 1 this is false for now, because the file-system start comes from the partition
    // attributes read further down. The physical start and region count settings are therefore not
    // read for that layout.
    m_bFSExist = Layout() != 1 && m_FS_Start_L != kUnused;
    // FMD 5 regions have their pages in layout 1 only.
    if (m_bFSExist && m_FMDVersion == 0x500) MgrErrorRaise(553, __LINE__, file, MtkText::kZnuFmd5Layout);
    if (m_bFSExist) {
        const SchemeSetting phys[] = {
            SchemeSetting::Optional(MtkText::kZnuFsStartPhys, &m_FS_Start_P, 0),
            SchemeSetting::Optional(MtkText::kZnuFsPhysBlocks, &m_FS_PhysBlks, 0),
        };
        SettingsRead(phys, file);
        // A region is 256 blocks, so the shift drops an incomplete last region: 1000 physical
        // blocks give 3 regions.
        m_region_num = (u16)((m_FS_PhysBlks >> 8) & 0xFFFFu);
    }
    const SchemeSetting maxp[] = {SchemeSetting::Optional(MtkText::kZnuMaxPartitions, &m_max_partitions, 0)};
    SettingsRead(maxp, file);
    if (m_max_partitions == 0) MgrErrorRaise(553, __LINE__, file, MtkText::kZnuNoPartitions);
    if (m_max_partitions > kParts) MgrErrorRaise(553, __LINE__, file, MtkText::kZnuTooManyPartitions);
    // Layout 1 counts the partitions before the one starting the file system
    // (none: 0, or all of them in the revision).
    m_num_code_partitions = (Layout() != 1 || m_opt.v306) ? m_max_partitions : 0;
    bool fsFound = false;
    for (u32 k = 0; k < m_max_partitions; ++k) {
        const char* const names[4] = {MtkText::kZnuStart, MtkText::kZnuSize, MtkText::kZnuAttr,
                                      MtkText::kZnuMaxBlks};
        u32* const values[4] = {&m_dwPartitionStartBlock[k], &m_dwPartitionSize[k], &m_dwPartitionAttr[k],
                                &m_dwPartitionMaxblocks[k]};
        char name[4][48];
        // The formatted names live in the loop body because the setting records below point at
        // them until SettingsRead has run.
        for (u32 f = 0; f < 4; ++f) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(name[f], sizeof name[f], names[f], (unsigned)k);
#pragma GCC diagnostic pop
        }
        const SchemeSetting part[] = {
            SchemeSetting::Optional(name[0], values[0], kUnused),
            SchemeSetting::Optional(name[1], values[1], 0),
            SchemeSetting::Optional(name[2], values[2], 0),
            SchemeSetting::Optional(name[3], values[3], 0),
        };
        SettingsRead(part, file);
        // A start equal to the device size is accepted, so later code that uses a start as a block
        // number checks it against m_dev_blocks again.
        if (m_dwPartitionStartBlock[k] != kUnused && m_dwPartitionStartBlock[k] > m_dev_blocks)
            MgrErrorRaise(553, __LINE__, file, MtkText::kPartitionPastDevice);
        // Only the first partition with attribute bit 2 counts. If that is partition 5, partitions
        // 0 to 4 are code and its start becomes the file-system start, which may still be the
        // unused mark.
        if (Layout() == 1 && !fsFound && (m_dwPartitionAttr[k] & 4u)) {
            fsFound = true;
            m_num_code_partitions = k;
            m_FS_Start_L = m_dwPartitionStartBlock[k];
        }
    }
    // Layout 1: a file-system area is refused per socket at power-up (FMD 4).
    if (Layout() == 1) m_bFSExist = m_FS_Start_L != kUnused;
    // Without a file system the boundary moves to the device end, so the loops and page tests that
    // compare with m_FS_Start_L treat the whole device as code area.
    if (!m_bFSExist) m_FS_Start_L = m_dev_blocks;
    // Image blocks ahead of partition 0 are header blocks. They are deselected below, and the
    // mapping code subtracts their number so that partition 0 begins at the first good physical
    // block.
    m_HeaderBlks = m_dwPartitionStartBlock[0] != kUnused ? m_dwPartitionStartBlock[0] : 0;
    m_num_fs_partitions = m_max_partitions - m_num_code_partitions;

    // R is captured before MakeFSData runs. For FMD version 0x500 it is therefore still 0 here,
    // and no per-region bad-block counters are allocated.
    const u32 L0 = m_FS_Start_L, R = m_region_num;
    u32 L = 0;
    if (m_bFSExist && Layout() != 1 && m_FMDVersion != 0x500) {
        if ((u64)m_FS_Start_P + (u64)BBMgr_MTKModel::kRegionBlocks * R > m_dev_blocks)
            MgrErrorRaise(553, __LINE__, file, MtkText::kZnuFsPastDevice);
        // The pattern template is the page before the map table.
        u8 word[4];
        // The first word of the map table is the number of file-system blocks L; the L region
        // numbers after it are read at power-up. The offset has to be at least one page because
        // the pattern template is taken from the page in front of it.
        u8* p = word;
        if (m_MapTableOffset < m_page_sz_bytes || m_api_p->ImageBufGet(m_MapTableOffset, &p, 4) < 4 || p == nullptr)
            MgrErrorRaise(553, __LINE__, file, MtkText::kZnuMapOffset);
        L = GetLE32(p);
        // A region takes at most 244 file-system blocks even with no bad block, so 4 regions
        // accept up to 976.
        if ((u64)L > (u64)BBMgr_MTKModel::kRegionData * R)
            MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuTooManyFsBlocks, (unsigned)L, (unsigned)R);
        // The file-system blocks and one pattern block per region follow the code in the image
        // numbering. With L0 = 100, L = 900 and R = 4, the last pattern block is 1003, so at least
        // 1004 programmable blocks are needed.
        if ((u64)L0 + L + R > NumBlocksProgGet())
            MgrErrorRaisef(553, __LINE__, file, MtkText::kPatternPastEnd, (unsigned)(L0 + L + R - 1),
                           (unsigned)NumBlocksProgGet());
        m_logical_blk_num = L;
        m_pattern_data = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, file, BBText::kNoEnoughMemory);
        u8* t = m_pattern_data.get();
        if (m_api_p->ImageBufGet(m_MapTableOffset - m_page_sz_bytes, &t, m_page_sz_bytes) < m_page_sz_bytes ||
            t == nullptr)
            MgrErrorRaise(553, __LINE__, file, MtkText::kZnuMapOffset);
        if (t != m_pattern_data.get()) std::memcpy(m_pattern_data.get(), t, m_page_sz_bytes);
    }

    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_dwBlockMap[d].Take(m_api_p, m_dev_blocks, __LINE__, file, BBText::kNoEnoughMemory);
        std::memset(m_dwBlockMap[d].get(), 0xFF, (size_t)m_dev_blocks * 4);
        m_PageBuf[d] = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, file, BBText::kNoEnoughMemory);
        std::memset(m_PageBuf[d].get(), 0xFF, m_page_sz_bytes);
        if (m_bFSExist && R > 0)
            m_BadBlksInRegion[d] = HeapTake<u32>(m_api_p, R, __LINE__, file, BBText::kNoEnoughMemory);
        // FMD 5 also needs, for each code block, the index of the code-table entry it was placed
        // on, because partition reserves are counted in table entries there.
        if (m_FMDVersion == 0x500) {
            m_dwBlockIdx[d].Take(m_api_p, m_dev_blocks, __LINE__, file, BBText::kNoEnoughMemory);
            std::memset(m_dwBlockIdx[d].get(), 0xFF, (size_t)m_dev_blocks * 4);
        }
    }
    if (m_FMDVersion == 0x500) CodeTableRead();

    for (u32 b = 0; b < m_HeaderBlks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
    if (m_bFSExist && m_FMDVersion == 0x500) {
        MakeFSData();
    } else if (m_bFSExist) {
        // The pattern blocks are selected explicitly since PageDataGet generates their first page
        // from the template, whatever the image holds at that position. Everything behind them is
        // deselected next.
        for (u32 b = L0 + L; b < L0 + L + R; ++b) m_api_p->BlockSelectedSet(1, b, true);
        m_api_p->BlockSelectionCommit();
        for (u32 b = L0 + L + R; b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
        m_api_p->BlockSelectionCommit();
    }
    for (u32 k = 0; k < m_num_code_partitions; ++k) {
        const u32 s = m_dwPartitionStartBlock[k];
        if (s == kUnused) continue;
        // The first block of a code partition is forced in because generated tables may go there.
        // The bound is needed as a start may equal the device size.
        if (s < m_dev_blocks) m_api_p->BlockSelectedSet(1, s, true);
        const u64 end = (u64)s + m_dwPartitionSize[k];
        // The gap between a partition's end and the next start is not programmed. With start 10,
        // size 4 and the next start at 20, blocks 14 to 19 are cleared. If the next partition is
        // unused or not a code partition, the gap runs to the file-system start.
        u32 next = m_FS_Start_L;
        if (k + 1 < m_num_code_partitions && m_dwPartitionStartBlock[k + 1] != kUnused)
            next = m_dwPartitionStartBlock[k + 1];
        for (u64 b = end; b < next && b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, (u32)b, false);
    }
    m_api_p->BlockSelectionCommit();

    if (Layout() == 1) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            m_ExHeaderData[d] = HeapTake<u8>(m_api_p, kExHeaderBytes, __LINE__, file, BBText::kNoEnoughMemory);
            std::memset(m_ExHeaderData[d].get(), 0, kExHeaderBytes);
        }
        // Only the last code partition may be the U-image; in the revision
        // a U-image may stand anywhere before a last B-image.
        for (u32 k = 0; k + 1 < m_num_code_partitions; ++k) {
            if (m_opt.v306 && (m_dwPartitionAttr[k] & 0x80u))
                MgrErrorRaise(553, __LINE__, file, MtkText::kZnuBImageNotLast);
            if ((m_dwPartitionAttr[k] & 0x10u) == 0) continue;
            // If several partitions carry the U-image flag, the highest index stays. ListPage and
            // SpacePage then give this partition separate treatment.
            if (m_opt.v306 && LastCodeHas(0x80u))
                m_UImageIdx = (i32)k;
            else
                MgrErrorRaise(553, __LINE__, file, MtkText::kZnuUImageNotLast);
        }
    }
}

void BBMgr_MTK_ZNU::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = Ref(d, logical);
        if (phys[d] == BLOCK_UNMAPPED && !m_opt.v306) dbgprintf(MtkText::kZnuDbgUnused, (int)logical);
    }
}

bool BBMgr_MTK_ZNU::SocketFail(u32 d, const char* line) { return mtk::SocketFail(m_api_p, d, line); }

// The result is true when the host asks to stop. The maps are built before the ex-headers because
// ExHeaderMake looks up references in them.
bool BBMgr_MTK_ZNU::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // Layout 1 passes false for the file system because its regions are not described by the
    // physical start and region count settings.
    if (mtk::ScanChecks(m_api_p, m_bad_blk_list, m_bad_blk_listed, m_blk_bad_max, m_bFSExist && Layout() != 1,
                        m_FS_Start_P,
                        m_region_num, m_logical_blk_num))
        return true;
    bool stop = false;

    // The region table comes from the image and is the same for all sockets, so it is read once
    // and shared. It stays null when there are no file-system blocks, and FMD4MapBlocks tests for
    // that.
    HeapArray<u32> table;
    const u32 L = m_logical_blk_num;
    if (m_bFSExist && Layout() != 1 && m_FMDVersion != 0x500 && L > 0) {
        const u64 len = (u64)L * 4;
        const u64 at = (u64)m_MapTableOffset + 4;
        if (at + len > 0xFFFFFFFFull) MgrErrorRaise(552, __LINE__, m_opt.file, MtkText::kZnuMapShort);
        HeapArray<u8> bytes = HeapTake<u8>(m_api_p, (size_t)len, __LINE__, m_opt.file, BBText::kNoEnoughMemory);
        u8* p = bytes.get();
        if (m_api_p->ImageBufGet((u32)at, &p, (u32)len) < len || p == nullptr)
            MgrErrorRaise(552, __LINE__, m_opt.file, MtkText::kZnuMapShort);
        table = HeapTake<u32>(m_api_p, L, __LINE__, m_opt.file, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < L; ++i) table[i] = GetLE32(p + 4 * i);
    }
    // The mapping call stands to the left of the ||, so the remaining sockets are still mapped and
    // reported after one of them has asked to stop.
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        stop = (m_FMDVersion == 0x500 ? FMD5MapBlocks(d) : FMD4MapBlocks(d, table.get())) || stop;
    if (!stop && Layout() == 1)
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) ExHeaderMake(d);
    return stop;
}

// The image's ex-header with the references of partition 1: its first ten
// blocks from 32 on (from block 0 when the ex-header lies in block 0) and
// its last block at 72.
void BBMgr_MTK_ZNU::ExHeaderMake(u32 d) {
    u8* ex = m_ExHeaderData[d].get();
    if (ex == nullptr) return;
    std::memcpy(ex, m_ExHeaderImage, kExHeaderBytes);
    if (m_max_partitions < 2 || m_dwPartitionStartBlock[1] == kUnused || m_dwPartitionSize[1] == 0) return;
    // This is the last block itself, not one past it; the zero-size return above keeps the
    // subtraction from wrapping. For start 4 and size 6 it is 9, so the references of blocks 4 to
    // 9 go to offsets 32 to 52 and the slots at 56 to 68 keep the image's bytes.
    const u64 last = (u64)m_dwPartitionStartBlock[1] + m_dwPartitionSize[1] - 1;
    const u64 first = m_ex_header0 != 0 ? m_dwPartitionStartBlock[1] : 0;
    for (u32 k = 0; k < 10 && first + k <= last; ++k)
        PutLE32(ex + 32 + 4 * k, last < m_dev_blocks ? PageRef(d, (u32)(first + k)) : BLOCK_UNMAPPED);
    PutLE32(ex + 72, last < m_dev_blocks ? PageRef(d, (u32)last) : BLOCK_UNMAPPED);
}

// Block b goes to the good block numbered b - m_HeaderBlks + shift, counted from physical block 0.
// With 2 header blocks, b = 7, shift 0 and block 3 bad, the index is 5 and the result is block 6.
// The range must not start below m_HeaderBlks, or the unsigned subtraction wraps.
void BBMgr_MTK_ZNU::ShiftedSkip(u32 d, u32 from, u32 to, u32 shift) {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    u32* map = m_dwBlockMap[d].get();
    for (u32 b = from; b < to && b < m_dev_blocks; ++b)
        map[b] = BBMgr_MTKModel::MapValue(BBMgr_MTKModel::NthGood(list, n, 0, b - m_HeaderBlks + shift));
}

// Places partition a and the following ones, each relative to the physical position of the one
// before, so they must be handled in ascending order and partition a - 1 must already be mapped.
// The loop starts at 1 at the lowest because it reads k - 1. An unused or unmapped predecessor
// ends it, leaving the rest unmapped.
void BBMgr_MTK_ZNU::Anchored(u32 d, u32 a) {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    u32* map = m_dwBlockMap[d].get();
    for (u32 k = (a > 0 ? a : 1); k < m_num_code_partitions; ++k) {
        const u32 prev = m_dwPartitionStartBlock[k - 1], start = m_dwPartitionStartBlock[k];
        if (prev == kUnused || start == kUnused) break;
        const u32 prevFirst = Ref(d, prev);
        if (prevFirst == BLOCK_UNMAPPED) break;
        // The reserve counts physical blocks, bad ones included. If the previous partition begins
        // at block 20 with Max blocks 10, the anchor is 30 however many bad blocks it met; without
        // a reserve the anchor is the block after its last one, and an empty partition uses up no
        // space.
        u64 anchor;
        if (m_dwPartitionMaxblocks[k - 1] != 0)
            anchor = (u64)prevFirst + m_dwPartitionMaxblocks[k - 1];
        else if (m_dwPartitionSize[k - 1] == 0)
            anchor = prevFirst;
        else
            anchor = (u64)Ref(d, prev + m_dwPartitionSize[k - 1] - 1) + 1;
        const u64 end = (u64)start + m_dwPartitionSize[k];
        u64 p = anchor;
        // The step moves past the block just used and NthGood with index 0 then returns the first
        // good block from there. From anchor 30 with blocks 30 and 32 bad, the partition gets 31,
        // 33, 34 and so on.
        for (u64 l = start; l < end && l < m_FS_Start_L; ++l, ++p) {
            p = BBMgr_MTKModel::NthGood(list, n, p, 0);
            map[l] = BBMgr_MTKModel::MapValue(p);
        }
    }
}

// Builds one socket's map: first the code area by layout, then, if there is a file system, the
// pattern blocks and the file-system blocks. The result only says whether the host asked to stop,
// so false does not mean that all blocks were mapped.
bool BBMgr_MTK_ZNU::FMD4MapBlocks(u32 d, const u32* table) {
    u32* map = m_dwBlockMap[d].get();
    if (map == nullptr) return false;
    // Clearing first drops the placements of the previous device in this socket, and blocks that
    // no rule below places then read as unmapped.
    std::memset(map, 0xFF, (size_t)m_dev_blocks * 4);
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    const u32 fsL = m_FS_Start_L, L = m_logical_blk_num, R = m_region_num;

    if (Layout() == 3) {
        ShiftedSkip(d, m_HeaderBlks, fsL, 0);
    } else if (Layout() == 2) {
        u32 a = m_num_code_partitions;
        // The first partition from index 2 with a Max blocks value ends the plain skip run; it and
        // its successors are anchored. With no such partition, the run goes up to the file-system
        // start.
        for (u32 k = 2; k < m_num_code_partitions; ++k)
            if (m_dwPartitionMaxblocks[k] != 0) {
                a = k;
                break;
            }
        const u32 s = (a < m_num_code_partitions && m_dwPartitionStartBlock[a] != kUnused)
                          ? m_dwPartitionStartBlock[a]
                          : fsL;
        ShiftedSkip(d, m_HeaderBlks, s, 0);
        if (a < m_num_code_partitions) Anchored(d, a);
    } else if (Layout() == 1) {
        // From partition 3 on the code sits 5 good blocks further up.
        u32 a = m_num_code_partitions;
        for (u32 k = 4; k < m_num_code_partitions; ++k)
            if (m_dwPartitionMaxblocks[k] != 0) {
                a = k;
                break;
            }
        // Without a partition 3 the start falls back to fsL, which leaves the second, shifted run
        // empty.
        const u32 p3 = StartOr(3, fsL);
        const u32 s = a < m_num_code_partitions ? StartOr(a, fsL) : fsL;
        ShiftedSkip(d, m_HeaderBlks, p3, 0);
        // The max keeps the start of the run from falling below the header blocks, which
        // ShiftedSkip needs for its subtraction.
        ShiftedSkip(d, std::max(p3, m_HeaderBlks), s, 5);
        if (a < m_num_code_partitions) Anchored(d, a);
    }
    if (!m_bFSExist) return false;

    u32 last = 0;
    bool any = false;
    // Looks for the highest physical block the code occupies, since that, not the image block
    // number, is what can run into the file-system area. If the code reaches block 205 and the
    // area starts at 200, the socket is reported and gets no file-system blocks.
    for (u32 b = 0; b < fsL && b < m_dev_blocks; ++b)
        if (map[b] != BLOCK_UNMAPPED && (!any || map[b] > last)) {
            last = map[b];
            any = true;
        }
    char line[96];
    if (any && m_FS_Start_P < last) {
        std::snprintf(line, sizeof line, MtkText::kZnuFsStartAfter, (int)m_FS_Start_P, (int)SocketNumChange(d + 1),
                      (int)last);
        return SocketFail(d, line);
    }
    if (Layout() == 1) return SocketFail(d, MtkText::kZnuFormat3);
    u32* bad = m_BadBlksInRegion[d].get();
    u32 inFs = 0;
    for (u32 r = 0; r < R; ++r) {
        // Region r covers 256 physical blocks from here: with the area starting at 1024, region 1
        // is 1280 to 1535. Its bad blocks are counted for the capacity test and for the value
        // PageDataGet writes, and its first good block becomes the pattern block.
        const u64 sr = (u64)m_FS_Start_P + (u64)BBMgr_MTKModel::kRegionBlocks * r;
        bad[r] = 0;
        for (u32 i = 0; i < n; ++i)
            if (list[i].blk >= sr && list[i].blk < sr + BBMgr_MTKModel::kRegionBlocks) ++bad[r];
        inFs += bad[r];
        map[fsL + L + r] = BBMgr_MTKModel::MapValue(BBMgr_MTKModel::NthGood(list, n, sr, 0));
    }
    // A socket already reported for its file-system area keeps no
    // file-system blocks: the table may not fit its regions.
    if (table == nullptr || inFs > BBMgr_MTKModel::kRegionData * R - L) return false;
    u32 entry = 0;
    // A fault here lies in the image's table and not in the device, so it raises an error instead
    // of failing the socket. The raising cases have no break and rely on the raise not returning.
    switch (BBMgr_MTKModel::RegionsPlace(list, n, m_FS_Start_P, R, bad, table, L, map + fsL, &entry)) {
        case BBMgr_MTKModel::RegionFault::kPastCapacity:
            MgrErrorRaisef(552, __LINE__, m_opt.file, MtkText::kTablePastCapacity, (unsigned)entry,
                           (unsigned)table[entry]);
        case BBMgr_MTKModel::RegionFault::kFallsBack:
            MgrErrorRaisef(552, __LINE__, m_opt.file, MtkText::kTableFallsBack, (unsigned)entry,
                           (unsigned)table[entry]);
        case BBMgr_MTKModel::RegionFault::kRegionFull:
            MgrErrorRaisef(552, __LINE__, m_opt.file, MtkText::kTableRegionFull, (unsigned)entry);
        case BBMgr_MTKModel::RegionFault::kNone:
            break;
    }
    return false;
}

// The copy covers main area and spare. Callers keep data[0] in a local before their loop over the
// sockets, because the first pass replaces data[0] with socket 0's patched buffer, and the other
// sockets must start from the unpatched page.
u8* BBMgr_MTK_ZNU::Copy(u32 d, const u8* src) {
    u8* buf = m_PageBuf[d].get();
    std::memcpy(buf, src, m_page_sz_bytes);
    return buf;
}

// Must come after the last change to the main area, as it works on the finished page. An ECC
// version other than 2 takes the version 1 format, and only that one receives the value.
void BBMgr_MTK_ZNU::Spare(u8* page, bool pattern, u32 value) {
    u8* spare = page + m_mainarea_sz_bytes;
    if (m_ECCVersion == 2)
        mtk::SpareV2Write(m_geo, page, spare, pattern, 4);
    else
        mtk::SpareV1Write(m_geo, page, spare, pattern, value, 4, m_FMDVersion != 0x500);
}

// The partition table: ten entries from partition `first` (layout 3: 1,
// else 2), their Start references below the limit (layout 1: not in the
// first entry, and not for the end images), the flags of every entry.
void BBMgr_MTK_ZNU::ListPage(DATA_MODE_E& mode, u8** data) {
    static constexpr mtk::PartitionTableLayout kLayout{10, 16, 160, 4, true};
    const u32 first = Layout() == 3 ? 1u : 2u;
    // Partitions at or above the limit get no Start reference. As the limit never exceeds the
    // number of partitions, the test against it also keeps k, which can run to first + 9, from
    // indexing past the start array.
    u32 limit = m_num_code_partitions;
    if (UImageLast() || BImage()) --limit;
    const bool uIdx = BImage() && UImageIdxSet(limit);
    // The count leaves out the partitions before the first listed one, a last end image, and a
    // U-image ahead of it. In layout 1 with 6 code partitions and a last U-image, the limit is 5,
    // less is 3 and the count is 3. Small partition numbers give 0 instead of wrapping.
    const u32 less = first + (m_num_code_partitions - limit) + (uIdx ? 1u : 0u);
    const u32 count = m_num_code_partitions > less ? m_num_code_partitions - less : 0u;
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = Copy(d, image);
        u32 blocks[10] = {}, flags[10] = {};
        u32 also = kUnused;
        for (u32 j = 0; j < 10; ++j) {
            const u32 k = first + j;
            const u32 attr = Attr(k);
            // Bit 0 takes precedence over bit 1, so attribute 3 is written as flag 1.
            flags[j] = (attr & 1u) ? 1u : (attr & 2u) ? 2u : 0u;
            if (k < limit && m_dwPartitionStartBlock[k] != kUnused && !(Layout() == 1 && j == 0)) {
                blocks[j] = PageRef(d, m_dwPartitionStartBlock[k]);
                if (attr & 8u) also = blocks[j];
            }
        }
        mtk::PartitionTableWrite(buf, kLayout, blocks, flags, count);
        // The reference of a partition with attribute bit 3 is repeated at offset 8. It is written
        // after the table so that the table writer cannot overwrite it; if several have the bit,
        // the last one listed wins.
        if (also != kUnused) PutLE32(buf + 8, also);
        // The revision's U-image before the B-image keeps the image's entry.
        if (uIdx && (u32)m_UImageIdx >= first && (u32)m_UImageIdx < first + 10)
            std::memcpy(buf + 16 * ((u32)m_UImageIdx - first), image + 16 * ((u32)m_UImageIdx - first), 16);
        Spare(buf, false, 0);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}

// The space table: entries from partition 2 (layout 1: 3) below the limit,
// the end images' slot at 128 and the checksum.
void BBMgr_MTK_ZNU::SpacePage(DATA_MODE_E& mode, u8** data) {
    static constexpr mtk::ReserveTableLayout kLayout{4, {{8, 10}, {144, 4}}, {{128, 16, 0xFF}, {192, 76, 0}}, 268};
    const u32 first = Layout() == 1 ? 3u : 2u;
    const u8* image = data[0];
    const u32 lastCode = m_num_code_partitions > 0 ? m_num_code_partitions - 1 : 0;
    // In layout 1 a last U-image appears only in the separate slot, because the limit is lowered
    // for it. In the other layouts it is written to the slot and also keeps its ordinary entry.
    const bool uLast = Layout() == 1 ? UImageLast() : LastCodeHas(0x10u);
    u32 limit = m_num_code_partitions;
    if ((Layout() == 1 && uLast) || BImage()) --limit;
    const bool uIdx = BImage() && UImageIdxSet(limit);
    const u32 less = first + (m_num_code_partitions - limit) + (uIdx ? 1u : 0u);
    const u32 count = m_num_code_partitions > less ? m_num_code_partitions - less : 0u;
    // The slot's two halves: the U-image, then (revision) the B-image.
    u32 slot[2] = {kUnused, kUnused};
    if (uLast) slot[0] = lastCode;
    if (uIdx) slot[0] = (u32)m_UImageIdx;
    if (BImage()) slot[1] = lastCode;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = Copy(d, image);
        u32 entries[14][3] = {};
        for (u32 j = 0; j < 14; ++j) {
            const u32 k = first + j;
            // A skipped partition leaves its entry at zero without moving the later ones up, so an
            // entry's position always gives its partition number.
            if (k >= limit || m_dwPartitionStartBlock[k] == kUnused || (uIdx && k == (u32)m_UImageIdx)) continue;
            const u32 s = m_dwPartitionStartBlock[k];
            const u32 a = PageRef(d, s);
            const u32 z = PageRef(d, s + m_dwPartitionSize[k] - 1);
            entries[j][0] = a;
            entries[j][1] = z;
            // An entry holds the first block, the last block and the end of the reserve.
            // References 20 and 23 with Max blocks 10 give 20, 23 and 29; without a reserve the
            // third value repeats the last block, 23.
            entries[j][2] = m_dwPartitionMaxblocks[k] != 0 ? a + m_dwPartitionMaxblocks[k] - 1 : z;
        }
        mtk::ReserveTableWrite(buf, kLayout, entries, count);
        // The first half of the slot takes offsets 128 and 132, the second 136 and 140. A half
        // without a used partition is left as the table writer made it.
        for (u32 h = 0; h < 2; ++h) {
            const u32 k = slot[h];
            if (k == kUnused || m_dwPartitionStartBlock[k] == kUnused) continue;
            const u32 s = m_dwPartitionStartBlock[k];
            PutLE32(buf + 128 + 8 * h, PageRef(d, s));
            PutLE32(buf + 132 + 8 * h, PageRef(d, s + m_dwPartitionSize[k] - 1));
        }
        // The slot was filled after the table was written, so the checksum is computed over the
        // final words, and the spare follows because the checksum belongs to the page data.
        PutLE32(buf + kLayout.checksumOffset, mtk::Sum32LE(buf, kLayout.checksumOffset / 4));
        Spare(buf, false, 0);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}

// Handles the page only if a code partition from index `from` on starts exactly at this block and
// has attribute bit 0. The table lists where the blocks after the partition's first one went,
// which differs between sockets.
bool BBMgr_MTK_ZNU::BlockTable(u32 block, u32 page, DATA_MODE_E& mode, u8** data, u32 from) {
    for (u32 k = from; k < m_num_code_partitions; ++k) {
        if (m_dwPartitionStartBlock[k] != block) continue;
        if ((Attr(k) & 1u) == 0) return false;
        // Layout 1 with attribute 0x20: the table starts at page 1.
        if (Layout() == 1 && (Attr(k) & 0x20u)) {
            // Page 0 stays as in the image, and the table index is counted from page 1.
            if (page == 0) return false;
            --page;
        }
        // A page holds one 4-byte reference per four main-area bytes. With 2048-byte main areas,
        // table page 0 has entries 0 to 511, and page 1 begins with entry 512, the reference of
        // image block + 513.
        const u32 perPage = m_mainarea_sz_bytes / 4;
        const u64 first = (u64)page * perPage;
        const u32 size = m_dwPartitionSize[k];
        if (first > size) return false;
        const u8* image = data[0];
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* buf = Copy(d, image);
            for (u64 e = first; e < size && e < first + perPage; ++e)
                PutLE32(buf + 4 * (e - first), PageRef(d, (u32)((u64)block + 1 + e)));
            Spare(buf, false, 0);
            data[d] = buf;
        }
        mode = DATA_MODE_PER_DUT;
        return true;
    }
    return false;
}

// The socket's ex-header in both ex-header blocks at "Ex-Header Addr",
// its tail at the start of the next page's main area when it crosses.
bool BBMgr_MTK_ZNU::ExHeaderPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data) {
    if (block != m_ex_header0 && block != m_ex_header1) return false;
    // The page test uses the same head and tail split as the read in Initialize. The page after p0
    // is taken only when the header crosses into it; otherwise it is left to the later cases.
    const u32 p0 = m_ex_addr / m_mainarea_sz_bytes, at = m_ex_addr % m_mainarea_sz_bytes;
    const u32 head = std::min<u32>(kExHeaderBytes, m_mainarea_sz_bytes - at);
    if (page != p0 && !(page == p0 + 1 && head < kExHeaderBytes)) return false;
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = Copy(d, image);
        const u8* ex = m_ExHeaderData[d].get();
        if (page == p0)
            std::memcpy(buf + at, ex, head);
        else
            std::memcpy(buf, ex + head, kExHeaderBytes - head);
        Spare(buf, false, 0);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
    return true;
}

// The base call fills data[0] with the image page that the cases below copy. The first matching
// case wins, and a page that none takes keeps the mode and data of the base call.
void BBMgr_MTK_ZNU::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u8* image = data[0];
    if (block == m_HeaderBlks && page == 0) {
        const u32 p1 = StartOr(1, kUnused);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* buf = Copy(d, image);
            u32 exSum = 0;
            // All 32-bit words of the socket's patched ex-header are folded together by XOR, so
            // sockets with different references get different sums. The sum is then XORed into the
            // image's word at offset 24 of each of the eight copies.
            if (Layout() == 1 && m_ExHeaderData[d])
                for (u32 w = 0; w < kExHeaderBytes / 4; ++w) exSum ^= GetLE32(m_ExHeaderData[d].get() + 4 * w);
            for (u32 c = 0; c < 8; ++c) {
                if (Layout() == 1) PutLE32(buf + 64 * c + 24, GetLE32(image + 64 * c + 24) ^ exSum);
                for (u32 k = 1; k <= 6; ++k) {
                    // The six blocks after partition 0's first one are listed as 16-bit numbers,
                    // and those at or beyond partition 1 are written as 0. With 2 header blocks
                    // and partition 1 at block 6, blocks 3, 4 and 5 get references and the last
                    // three fields are 0.
                    const u64 l = (u64)m_HeaderBlks + k;
                    const u32 v = l < p1 ? Ref(d, (u32)l) & 0xFFFFu : 0u;
                    PutLE16(buf + 64 * c + 50 + 2 * (k - 1), (u16)v);
                }
            }
            Spare(buf, false, 0);
            data[d] = buf;
        }
        mode = DATA_MODE_PER_DUT;
        return;
    }
    if (block < m_FS_Start_L) {
        if (Layout() == 1 && ExHeaderPage(block, page, mode, data)) return;
        // The block with the generated partition tables belongs to partition 2 in layout 1 and to
        // partition 1 otherwise. The first index given to BlockTable lies above it in each layout,
        // so the two kinds of table do not compete for a block.
        const u32 fota = StartOr(Layout() == 1 ? 2 : 1, kUnused);
        if (Layout() == 3) {
            if (block == fota && page == m_pages_per_blk - 1) {
                ListPage(mode, data);
                return;
            }
            BlockTable(block, page, mode, data, 2);
        } else if (Layout() == 2 || Layout() == 1) {
            if (block == fota && page <= 2) {
                if (page == 0) {
                    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
                        u8* buf = Copy(d, image);
                        mtk::FotaHeaderWrite(buf);
                        data[d] = buf;
                    }
                    mode = DATA_MODE_PER_DUT;
                } else if (page == 1) {
                    SpacePage(mode, data);
                } else {
                    ListPage(mode, data);
                }
                return;
            }
            BlockTable(block, page, mode, data, Layout() == 1 ? 4 : 3);
        }
        return;
    }
    if (Layout() == 1) {
        MappingTablePage(block, page, mode, data);
        return;
    }
    // The pattern blocks follow the L file-system blocks in the image numbering, one per region,
    // so the distance from the first is the region number. Only page 0 is generated.
    const u32 first = m_FS_Start_L + m_logical_blk_num;
    if (!m_bFSExist || page != 0 || block < first || block >= first + m_region_num) return;
    const u32 r = block - first;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = Copy(d, m_pattern_data.get());
        // The 12 is what a 256-block region keeps beyond its 244 file-system blocks. A region with
        // 3 bad blocks gets 15, and 256 - 15 = 241 equals its capacity of 244 - 3.
        const u32 value = (m_BadBlksInRegion[d] ? m_BadBlksInRegion[d][r] : 0u) + 12;
        PutLE32(buf + 64, value);
        PutLE32(buf + 320, value);
        Spare(buf, true, value);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}

// Image bytes at an offset; false past the image.
bool BBMgr_MTK_ZNU::ImageRead(u64 offset, u8* dst, u32 len) {
    u8* p = dst;
    if (offset + len > 0xFFFFFFFFull || m_api_p->ImageBufGet((u32)offset, &p, len) < len || p == nullptr)
        return false;
    if (p != dst) std::memcpy(dst, p, len);
    return true;
}

// The FMD 5 code table: at main-area address "Map Table Offset" its entry
// count (LE32), then the physical blocks of the code area in image order.
void BBMgr_MTK_ZNU::CodeTableRead() {
    const char* const file = m_opt.file;
    // Turns a main-area address into an image offset by adding one spare for each full page before
    // it. With 2048 + 64 byte pages, address 2052 becomes 2116. It is applied per entry, so a
    // table running over a page end skips the spare.
    auto at = [this](u64 addr) { return addr + (addr / m_mainarea_sz_bytes) * m_spare_sz_bytes; };
    u8 w[4];
    if (!ImageRead(at(m_MapTableOffset), w, 4)) MgrErrorRaise(553, __LINE__, file, MtkText::kZnuCodeTableShort);
    const u32 n = GetLE32(w);
    // The count comes from the image and is bounded by the device size before it is used to size
    // the allocation.
    if (n > m_dev_blocks) MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuCodeTableLong, (unsigned)n);
    m_CodeTable = HeapTake<u32>(m_api_p, n, __LINE__, file, BBText::kNoEnoughMemory);
    for (u32 i = 0; i < n; ++i) {
        if (!ImageRead(at((u64)m_MapTableOffset + 4 + 4ull * i), w, 4))
            MgrErrorRaise(552, __LINE__, file, MtkText::kZnuCodeTableShort);
        m_CodeTable[i] = GetLE32(w);
    }
    m_CodeTableLen = n;
}

// The FMD 5 regions of the file-system partitions: each region's header
// and physical-block table at the start of its first image block; its
// header blocks are not programmed, its map block is.
void BBMgr_MTK_ZNU::MakeFSData() {
    const char* const file = m_opt.file;
    const u64 blockBytes = (u64)m_pages_per_blk * m_page_sz_bytes;
    static constexpr u32 kMaxRegions = 256;  // the records' u8 region index
    // A scratch list of the largest permitted length, as the number of regions is known only after
    // the first pass; the final arrays are allocated to size at the end.
    HeapArray<Fmd5Region> found = HeapTake<Fmd5Region>(m_api_p, kMaxRegions, __LINE__, file, BBText::kNoEnoughMemory);
    u32 regions = 0, entries = 0;
    // The first pass checks the region headers and adds up their table lengths, and the array is
    // allocated between the passes. The second pass copies the tables and sets the block
    // selection. Both must visit the regions in the same order, since the second finds its records
    // by position.
    for (u32 pass = 0; pass < 2; ++pass) {
        regions = 0;
        u32 e = 0, disk = 0;
        for (u32 k = m_num_code_partitions; k < m_max_partitions; ++k) {
            const u32 start = m_dwPartitionStartBlock[k];
            if (start == kUnused) continue;
            ++disk;
            const u64 end = (u64)start + m_dwPartitionSize[k];
            for (u64 g = start; g < end && g < m_dev_blocks;) {
                if (pass == 0) {
                    if (regions == kMaxRegions)
                        MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuRegionsTooMany, (unsigned)kMaxRegions);
                    u8 h[48];
                    if (!ImageRead(g * blockBytes, h, 48))
                        MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuRegionPastImage, (unsigned)g);
                    // The running total is stored before this region's length is added, so it
                    // marks where the region's table begins in the shared entry array. The last
                    // field numbers the partitions in use from 0, leaving unused ones out.
                    Fmd5Region r{(u32)g,          GetLE32(h),      GetLE32(h + 4),  GetLE32(h + 8),
                                 GetLE32(h + 12), GetLE32(h + 20), GetLE32(h + 28), entries,  disk - 1};
                    // The later code depends on these bounds: the group number is a divisor in
                    // FMD5Region, MappingTablePage subtracts 16 from the map size, and the data
                    // count and reserve start index a table of physNum entries.
                    if (r.groupNum == 0 || r.mapSize < 16 || r.dataNum > r.physNum || r.rvdStart > r.physNum ||
                        r.physNum > m_dev_blocks || (u64)r.headerBlks + r.dataNum + 1 > m_dev_blocks)
                        MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuRegionBad, (unsigned)g);
                    if ((u64)g * blockBytes + 48 + 4ull * r.physNum > 0xFFFFFFFFull)
                        MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuRegionPastImage, (unsigned)g);
                    entries += r.physNum;
                    found[regions] = r;
                } else {
                    const Fmd5Region& r = found[regions];
                    u8 w[4];
                    for (u32 i = 0; i < r.physNum; ++i, ++e) {
                        if (!ImageRead(g * blockBytes + 48 + 4ull * i, w, 4))
                            MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuRegionPastImage, (unsigned)g);
                        m_RegionEntries[e] = GetLE32(w);
                        // The mapping table has a slot for groups 0..7.
                        if (i < r.dataNum && (m_RegionEntries[e] & 0xFFu) >= 8)
                            MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuRegionGroup, (unsigned)g, (unsigned)i);
                    }
                    // The map block follows the header blocks. Its table is generated per socket,
                    // so it is selected while the header blocks are not.
                    const u64 map = g + r.headerBlks;
                    for (u64 b = g; b < map && b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, (u32)b, false);
                    if (!m_opt.v306) m_api_p->BlockSelectionCommit();
                    if (map < m_dev_blocks) m_api_p->BlockSelectedSet(1, (u32)map, true);
                    m_api_p->BlockSelectionCommit();
                }
                // A region spans its header blocks, one map block and its data blocks: 2 header
                // and 100 data blocks put the next region 103 blocks on. The 1 also guarantees
                // progress when both counts are 0.
                g += (u64)found[regions].headerBlks + found[regions].dataNum + 1;
                ++regions;
            }
        }
        if (pass == 0) m_RegionEntries = HeapTake<u32>(m_api_p, entries, __LINE__, file, BBText::kNoEnoughMemory);
    }
    m_region_num = (u16)regions;
    m_regions = HeapTake<Fmd5Region>(m_api_p, regions, __LINE__, file, BBText::kNoEnoughMemory);
    m_logical_remap_blk.Take(m_api_p, regions, __LINE__, file, BBText::kNoEnoughMemory);
    for (u32 r = 0; r < regions; ++r) {
        m_regions[r] = found[r];
        m_logical_remap_blk[r] = RemapBlk{found[r].first + found[r].headerBlks, found[r].mapSize};
    }
    // The record space is the bad-block allowance per socket, which FMD5Region checks before it
    // adds a record.
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        m_RemapRecords[d].Take(m_api_p, m_blk_bad_max, __LINE__, file, BBText::kNoEnoughMemory);
}

bool BBMgr_MTK_ZNU::FMD5MapBlocks(u32 d) {
    u32* map = m_dwBlockMap[d].get();
    u32* idx = m_dwBlockIdx[d].get();
    if (map == nullptr || idx == nullptr) return false;
    std::memset(map, 0xFF, (size_t)m_dev_blocks * 4);
    std::memset(idx, 0xFF, (size_t)m_dev_blocks * 4);
    // The replacements are those of this power-up's devices only.
    m_RemapCount[d] = 0;
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    const char* const file = m_opt.file;

    // Partition 0: plain skip from block 0.
    const u32 size0 = m_dwPartitionStartBlock[0] != kUnused ? m_dwPartitionSize[0] : 0;
    // Header blocks take no physical space, so image block m_HeaderBlks + i goes to the i-th good
    // block counted from 0.
    for (u32 i = 0; i < size0 && (u64)m_HeaderBlks + i < m_dev_blocks; ++i)
        map[m_HeaderBlks + i] = BBMgr_MTKModel::MapValue(BBMgr_MTKModel::NthGood(list, n, 0, i));
    // The code table from the entry after partition 0's last block.
    u32 at = 0;
    if (size0 > 0 && m_num_code_partitions > 1) {
        // Partition 0 was placed without the code table, so the table position has to be found
        // from the physical block it ended on. The next partition continues with the following
        // entry; a block that the table does not list is an error.
        const u32 last = Ref(d, m_HeaderBlks + size0 - 1);
        while (at < m_CodeTableLen && m_CodeTable[at] != last) ++at;
        if (at == m_CodeTableLen) MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuCodeTableNoStart, (unsigned)last);
        ++at;
    }
    const u32 p3 = StartOr(3, kUnused);
    for (u32 k = 1; k < m_num_code_partitions; ++k) {
        const u32 start = m_dwPartitionStartBlock[k];
        if (start == kUnused) continue;
        const u32 prev = m_dwPartitionStartBlock[k - 1];
        // The reserve is counted in table entries from the previous partition's first one: entry
        // 10 with Max blocks 20 continues at entry 30. The clamp to the table length lets the end
        // check below raise the error. A reserve of partition 0 is ignored, as its blocks have no
        // entry index.
        if (k >= 2 && prev != kUnused && m_dwPartitionMaxblocks[k - 1] != 0 && prev < m_dev_blocks &&
            idx[prev] != BLOCK_UNMAPPED)
            at = (u32)std::min<u64>((u64)idx[prev] + m_dwPartitionMaxblocks[k - 1], m_CodeTableLen);
        const u64 after = k == 1 ? (u64)m_HeaderBlks + size0
                                 : (prev != kUnused ? (u64)prev + m_dwPartitionSize[k - 1] : (u64)kUnused);
        // Five table entries are left out when the preceding partition ends right where partition
        // 3 starts. This corresponds to the shift of 5 good blocks in layout 1 of FMD4MapBlocks.
        if (after == p3) at += 5;
        for (u64 l = start; l < (u64)start + m_dwPartitionSize[k] && l < m_dev_blocks; ++l) {
            while (at < m_CodeTableLen && BBMgr_MTKModel::NthGood(list, n, m_CodeTable[at], 0) != m_CodeTable[at]) ++at;
            // The skip above stops at the table end, and the extra 5 may also carry the position
            // past it, so this check has to come before the entry is read.
            if (at >= m_CodeTableLen)
                MgrErrorRaisef(552, __LINE__, file, MtkText::kZnuCodeTableEnds, (unsigned)k);
            map[l] = m_CodeTable[at];
            // The entry index is kept so that the next partition can measure its reserve from it.
            idx[l] = at++;
        }
    }
    if (!m_bFSExist) return false;
    bool stop = false;
    // The region call comes first in the ||, so the other regions are still placed after one has
    // asked to stop.
    for (u32 r = 0; r < m_region_num; ++r) stop = FMD5Region(d, r) || stop;
    return stop;
}

// Region r on DUT d: the data blocks on their listed blocks, a bad one
// replaced by the next reserve entry of its group (recorded), and the map
// block on the highest good group-0 entry above the reserve in use.
bool BBMgr_MTK_ZNU::FMD5Region(u32 d, u32 r) {
    const Fmd5Region& g = m_regions[r];
    const u32* e = m_RegionEntries.get() + g.entries;
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    u32* map = m_dwBlockMap[d].get();
    // NthGood with index 0 returns its start block itself exactly when that block is not listed as
    // bad.
    auto good = [&](u32 block) { return BBMgr_MTKModel::NthGood(list, n, block, 0) == block; };
    char line[112];
    // One cursor per group marks the next reserve entry to try. The group is the low byte of an
    // entry, hence 256 cursors. They only move forward, so a reserve entry is handed out once.
    u32 rvd[256];
    for (u32& v : rvd) v = g.rvdStart;
    const u64 M = (u64)g.first + g.headerBlks;
    for (u32 i = 0; i < g.dataNum; ++i) {
        // An entry holds the physical block in its upper 24 bits and the group in the low 8:
        // 0x00001203 is block 18 in group 3.
        u32 phys = e[i] >> 8;
        const u32 group = e[i] & 0xFFu;
        // A replacement can be bad as well, so the search repeats until a good block is found.
        // Each attempt is recorded in order, and MappingTablePage lets the later record of the
        // same data block overwrite the earlier one.
        while (!good(phys)) {
            while (rvd[group] < g.physNum && (e[rvd[group]] & 0xFFu) != group) ++rvd[group];
            if (rvd[group] >= g.physNum) {
                std::snprintf(line, sizeof line, MtkText::kZnuNoReserve, (int)r, (int)SocketNumChange(d + 1));
                return SocketFail(d, line);
            }
            const u32 at = rvd[group]++;
            phys = e[at] >> 8;
            // When the record space is full the replacement is still used for the map, but no
            // record is kept. The two last values come from the entry's position: entry 41 with 4
            // groups gives 41 / 4 = 10, and 11 as the one-based number.
            if (m_RemapCount[d] < m_blk_bad_max)
                m_RemapRecords[d][m_RemapCount[d]++] =
                    RemapRecord{(u8)r, (u16)i, (u8)group, (u16)(at / g.groupNum + 1), (u16)(at / g.groupNum)};
        }
        // Image block M is the map block, so data block i belongs at M + 1 + i. The bound is
        // needed because the region may reach past the device end.
        if (M + 1 + i < m_dev_blocks) map[M + 1 + i] = phys;
        // The first file-system partition's regions start at the physical start.
        if (i == 0 && g.disk == 0 && phys < m_FS_Start_P) {
            std::snprintf(line, sizeof line, MtkText::kZnuFsStartAfter, (int)m_FS_Start_P,
                          (int)SocketNumChange(d + 1), (int)phys);
            // A low start is reported, but placement goes on unless the host asks to stop.
            if (SocketFail(d, line)) return true;
        }
    }
    // The search runs down from the table end and stops at group 0's reserve cursor, so the map
    // block cannot be one already given out as a replacement in that group. It must follow the
    // data loop, which settles the cursor.
    for (u32 at = g.physNum; at-- > 0;) {
        if (at <= rvd[0]) break;
        if ((e[at] & 0xFFu) == 0 && good(e[at] >> 8)) {
            if (M < m_dev_blocks) map[M] = e[at] >> 8;
            return false;
        }
    }
    std::snprintf(line, sizeof line, MtkText::kZnuNoMapBlock, (int)SocketNumChange(d + 1));
    return SocketFail(d, line);
}

// A page of region k's map block inside its mapping table: the image page
// with the socket's replacements of that region.
bool BBMgr_MTK_ZNU::MappingTablePage(u32 block, u32 page, DATA_MODE_E& mode, u8** data) {
    if (m_FMDVersion != 0x500 || !m_bFSExist) return false;
    for (u32 k = 0; k < m_region_num; ++k) {
        const RemapBlk& rb = m_logical_remap_blk[k];
        // The mapping table runs through the main areas from page 0 of the block. This page covers
        // bytes lo to hi of it, and pages that begin at or after the table's end are not touched.
        const u64 lo = (u64)page * m_mainarea_sz_bytes, hi = lo + m_mainarea_sz_bytes;
        if (rb.log_blk_num != block || lo >= rb.mapping_table_size) continue;
        const u8* image = data[0];
        // The last 16 bytes hold one 16-bit value for each of the groups 0 to 7, and the
        // data-block values come before them. MakeFSData has refused map sizes below 16.
        const u64 groups = (u64)rb.mapping_table_size - 16;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* buf = Copy(d, image);
            const RemapRecord* rec = m_RemapRecords[d].get();
            for (u32 i = 0; rec && i < m_RemapCount[d]; ++i) {
                if (rec[i].region != k) continue;
                // Each data block has a 16-bit value, and only those inside this page are written.
                // With 2048-byte main areas, data block 1030 lies at table byte 2060, which is
                // offset 12 of page 1.
                const u64 at = 2ull * rec[i].index;
                if (at >= lo && at + 2 <= hi && at + 2 <= rb.mapping_table_size) PutLE16(buf + (at - lo), rec[i].used);
                // With a table of 4096 bytes the group values start at 4080, so group 3 is at
                // 4086, offset 2038 of page 1. Records are applied in order, and the last
                // replacement of a group therefore decides its value.
                const u64 gat = groups + 2ull * rec[i].group;
                if (groups >= lo && groups < hi && gat + 2 <= hi) PutLE16(buf + (gat - lo), rec[i].next);
            }
            Spare(buf, true, 0);
            data[d] = buf;
        }
        mode = DATA_MODE_PER_DUT;
        return true;
    }
    return false;
}
