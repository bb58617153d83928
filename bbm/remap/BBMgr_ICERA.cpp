// "BBM ICERA": header copies, boot copies and file-system partitions (see
// BBMgr_ICERA.h); the table pages carry a 14-bit code per 528-byte fragment.
#include "bbm/remap/BBMgr_ICERA.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_ICERA, 152, "BBM ICERA", "..\\BBMgr_ICERA")

namespace {
const BBMgr_ICERA::Variant& Variant152() {
    static const BBMgr_ICERA::Variant v = {_BBFileName, IceraText::kDbgInitialize, IceraText::kDbgName,
                                           IceraText::kDtor, false};
    return v;
}

// A block number of the header's fields: values beyond 32 bits stay beyond
// every chip (the skip saturates there), never wrap onto a small block.
u32 FieldBlock(u64 logical) { return logical > 0xFFFFFFFFull ? 0xFFFFFFFFu : (u32)logical; }
}  // namespace

BBMgr_ICERA::BBMgr_ICERA(const BB_SCHEME_ARGS& a) : BBMgr_ICERA(a, Variant152()) {}

BBMgr_ICERA::BBMgr_ICERA(const BB_SCHEME_ARGS& a, const Variant& v)
    : BadBlockMgr(a),
      m_v(v),
      m_last_table_page(-1),
      m_dwNumHeaderCpy(4),
      m_dwMaxBBallowedWithinHeaderArea(0),
      m_dwBootCodeBlocks(1),
      m_dwBootCodeCopies(4),
      m_dwImageFSStartBlock(16),
      m_dwFSPartStartBlock{0, 0, 0, 0, 0},
      m_dwFSPartDataBlocks{0, 0, 0, 0, 0},
      m_dwFSPartMaxBB{0, 0, 0, 0, 0},
      m_dwBootCodeSpareBlocks(0) {}

BBMgr_ICERA::~BBMgr_ICERA() { dbgprintf("%s", m_v.dtor); }

bool BBMgr_ICERA::Listed(u32 d, u32 block) const {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    for (u32 j = 0; j < n; ++j)
        if (list[j].blk == block) return true;
    return false;
}

bool BBMgr_ICERA::PartPresent(u32 p) const {
    return p < kParts && m_dwFSPartStartBlock[p] < ProgBlocks() && m_dwFSPartDataBlocks[p] != 0;
}

int BBMgr_ICERA::FindFSPartition(int block) const {
    for (u32 p = 0; p < kParts; ++p) {
        if (!PartPresent(p)) continue;
        const i64 start = m_dwFSPartStartBlock[p];
        if (start <= block && block < start + (i64)m_dwFSPartDataBlocks[p]) return (int)p;
    }
    return -1;
}

u32 BBMgr_ICERA::CalculateChecksumI4(const u8* data, u32 len) {
    u32 s = 0;
    for (u32 k = 0; k + 4 <= len; k += 4) s += (u32)data[k + 2] + ((u32)data[k] << 8) + ((u32)data[k + 1] << 16);
    while (s >= 0x10000u) s = (s & 0xFFFFu) | (s >> 16);
    return ~s;
}

// ------------------------------------------------------------ settings

void BBMgr_ICERA::PartitionsSet(u32 P) {
    u32 starts[kParts] = {0, 0, 0, 0, 0};
    u32 blocks[kParts] = {0, 0, 0, 0, 0};
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_START_BLK[1], &starts[1], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_START_BLK[2], &starts[2], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_START_BLK[3], &starts[3], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_START_BLK[4], &starts[4], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_DATABLKs[0], &blocks[0], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_DATABLKs[1], &blocks[1], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_DATABLKs[2], &blocks[2], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_DATABLKs[3], &blocks[3], 0),
        SchemeSetting::Optional(IceraText::SPNAMEs_FILESYSTEMPRTs_DATABLKs[4], &blocks[4], 0),
    };
    SettingsRead(settings, m_v.file);

    // Starts rise strictly: a start at or below the previous one, or at or
    // beyond P, leaves this partition and the later ones absent.
    for (u32 p = 0; p < kParts; ++p) {
        u32 start = m_dwImageFSStartBlock;
        if (p > 0) {
            start = P;
            if (m_dwFSPartStartBlock[p - 1] < starts[p] && starts[p] < P) start = starts[p];
        }
        m_dwFSPartStartBlock[p] = start;
        const u32 room = start < P ? P - start : 0;
        m_dwFSPartDataBlocks[p] = (blocks[p] != 0 && blocks[p] < room) ? blocks[p] : room;
    }

    // Each partition's reserve reaches the next partition's start; the last
    // one keeps the chip's maximum.
    for (u32 p = 0; p < kParts; ++p) {
        if (!PartPresent(p)) continue;
        m_dwFSPartMaxBB[p] = (i32)m_blk_bad_max;
        const u32 q = p + 1;
        if (q >= kParts || !PartPresent(q)) continue;
        const i64 gap = (i64)m_dwFSPartStartBlock[q] - ((i64)m_dwFSPartStartBlock[p] + m_dwFSPartDataBlocks[p]);
        m_dwFSPartMaxBB[p] = (i32)gap;
        if (gap < 0) {
            dbgprintf(IceraText::kDbgOverlapCurrent, (int)p, (int)m_dwFSPartStartBlock[p], (int)m_dwFSPartDataBlocks[p],
                      (int)gap);
            dbgprintf(IceraText::kDbgOverlapNext, (int)q, (int)m_dwFSPartStartBlock[q]);
            MgrErrorRaise(553, __LINE__, m_v.file, IceraText::kOverlapped);
        }
    }
}

void BBMgr_ICERA::Initialize() {
    dbgprintf("%s", m_v.dbgInit);
    dbgprintf(IceraText::kDbgSizes, (int)m_mainarea_sz_bytes, (int)m_spare_sz_bytes, (int)m_page_sz_bytes);
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    const u32 P = ProgBlocks();

    const SchemeSetting settings[] = {
        SchemeSetting::Optional(IceraText::kSettingHeaderCopies, &m_dwNumHeaderCpy, 4),
        SchemeSetting::Optional(IceraText::kSettingBootCodeBlocks, &m_dwBootCodeBlocks, 1),
        SchemeSetting::Optional(IceraText::kSettingBootCodeCopies, &m_dwBootCodeCopies, 4),
        SchemeSetting::Optional(IceraText::kSettingFsStart, &m_dwImageFSStartBlock, 16),
        SchemeSetting::Optional(IceraText::kSettingMaxBBHeader, &m_dwMaxBBallowedWithinHeaderArea, 0),
    };
    SettingsRead(settings, m_v.file);
    const u32 H = m_dwNumHeaderCpy;
    // No header copy would be left to read back (and none would hand the
    // engine an all-good map).
    if (H < 2) MgrErrorRaise(553, __LINE__, m_v.file, IceraText::kTooFewHeaderCopies);
    if (m_dwMaxBBallowedWithinHeaderArea >= H - 1) MgrErrorRaise(553, __LINE__, m_v.file, IceraText::kTooManyBBHeader);

    PartitionsSet(P);

    const u64 bootEnd = (u64)H + (u64)m_dwBootCodeBlocks * m_dwBootCodeCopies;
    if ((u64)m_dwImageFSStartBlock < bootEnd) MgrErrorRaise(553, __LINE__, m_v.file, IceraText::kFsStartError);
    m_dwBootCodeSpareBlocks = m_dwImageFSStartBlock - (u32)bootEnd;

    // The page's code fields lie inside the page.
    const u32 fr = Fragments();
    if (fr == 0 || CodeOffset(m_mainarea_sz_bytes, fr - 1) + CodeBytes() > m_page_sz_bytes)
        MgrErrorRaisef(553, __LINE__, m_v.file, IceraText::kNoRoomForCodes, (unsigned)m_page_sz_bytes);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if (!m_EccPage_p[d]) m_EccPage_p[d].Take(m_api_p, m_page_sz_bytes, __LINE__, m_v.file, IceraText::kNoMemory);

    // The boot area's spare (blocks beyond the chip have nothing to
    // deselect), then the blocks outside every partition.
    const u32 spareEnd = m_dwImageFSStartBlock < N ? m_dwImageFSStartBlock : N;
    for (u32 b = (u32)bootEnd; b < spareEnd; ++b) m_api_p->BlockSelectedSet(1, b, false);
    for (u32 b = m_dwImageFSStartBlock; b < P; ++b)
        if (FindFSPartition((int)b) < 0) m_api_p->BlockSelectedSet(1, b, false);

    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, m_v.file, IceraText::kImageTooLarge);
    if (N == 0) MgrErrorRaise(553, __LINE__, m_v.file, IceraText::kUbaExceeds);
    if (N == m_blk_bad_max) MgrErrorRaise(553, __LINE__, m_v.file, IceraText::kUbaInRba);
    // Every block's bit lies in the bitmap's main area.
    if ((u64)N > 8ull * m_mainarea_sz_bytes) MgrErrorRaisef(553, __LINE__, m_v.file, IceraText::kBitmapTooSmall, (unsigned)N);
    m_api_p->BlockSelectionCommit();

    m_BadBlockInfo_p.Take(m_api_p, N, __LINE__, m_v.file, 32, IceraText::kNoMap);

    dbgprintf("%s", m_v.dbgName);
    dbgprintf(IceraText::kDbgCopies, (int)H, (int)m_dwMaxBBallowedWithinHeaderArea);
    dbgprintf(IceraText::kDbgBoot, (int)m_dwBootCodeBlocks, (int)m_dwBootCodeCopies, (int)m_dwImageFSStartBlock);
    for (u32 p = 0; p < kParts; ++p)
        if (PartPresent(p))
            dbgprintf(IceraText::kDbgPartition, (int)p, (int)m_dwFSPartStartBlock[p], (int)m_dwFSPartDataBlocks[p],
                      (int)m_dwFSPartMaxBB[p]);
}

// ------------------------------------------------------------ mapping

u32 BBMgr_ICERA::NumBlocksProgGet() { return ProgBlocks(); }

u32 BBMgr_ICERA::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_ICERA::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = logical;
    if (logical < m_dwNumHeaderCpy) {
        // A header block that is bad on a socket holds nothing there.
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
            if (Listed(d, logical)) phys[d] = BLOCK_UNMAPPED;
        return;
    }
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, phys, m_dwNumHeaderCpy);
        return;
    }
    const int p = FindFSPartition((int)logical);
    BlockNumTranslate_Skip(logical, phys, p >= 0 ? m_dwFSPartStartBlock[p] : m_dwImageFSStartBlock);
}

bool BBMgr_ICERA::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea != 0; }

// ------------------------------------------------------------ table pages

void BBMgr_ICERA::HeaderPageBuild(u32 d, u32 copy, const u8* image, const u32 (&boot)[5][MAX_SOCKET_NUM]) {
    u8* pg = m_EccPage_p[d].get();
    std::memcpy(pg, image, m_page_sz_bytes);
    BBMgr_SwapEndian(pg, m_page_sz_bytes, nullptr, 0);
    PutLE32(pg + 16, m_dev_blocks);
    pg[20] = (u8)(copy & 0xFFu);
    pg[21] = 0;
    pg[22] = 0;
    pg[23] = 0;
    for (u32 k = 0; k < 4; ++k) PutLE32(pg + 24 + 4 * k, boot[k][d]);
    if (m_v.lastBootBlock) PutLE32(pg + 56, boot[4][d]);
    PutLE32(pg, CalculateChecksumI4(pg + 4, 56));
}

void BBMgr_ICERA::BitmapPageBuild(u32 d) {
    u8* pg = m_EccPage_p[d].get();
    std::memset(pg, 0x00, m_mainarea_sz_bytes);
    std::memset(pg + m_mainarea_sz_bytes, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    for (u32 j = 0; j < n; ++j) {
        const u32 b = list[j].blk;
        if ((u64)b < 8ull * m_mainarea_sz_bytes) pg[b / 8] = (u8)(pg[b / 8] | (1u << (b % 8)));
    }
}

void BBMgr_ICERA::CodePass(u8* page) const {
    for (u32 j = 0; j < Fragments(); ++j) {
        u8* field = page + CodeOffset(m_mainarea_sz_bytes, j);
        field[0] = 0;
        field[1] = 0;
        PutLE16(field, (u16)mphalnand_ECCCalculate(page + kFragmentBytes * j, kFragmentBytes));
    }
}

void BBMgr_ICERA::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 H = m_dwNumHeaderCpy;
    if (block >= H) return;
    if (page == 0 || page == 1) {
        mode = DATA_MODE_PER_DUT;
        const u8* image = data[0];
        if (page == 0) {
            // Where each boot copy starts on each socket (and the last boot
            // block), by the skip from H.
            u32 boot[5][MAX_SOCKET_NUM] = {};
            for (u32 k = 0; k < 4; ++k)
                BlockNumTranslate_Skip(FieldBlock((u64)H + (u64)k * m_dwBootCodeBlocks), boot[k], H);
            if (m_v.lastBootBlock) BlockNumTranslate_Skip(FieldBlock((u64)H + 4ull * m_dwBootCodeBlocks - 1), boot[4], H);
            for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) HeaderPageBuild(d, block, image, boot);
        } else {
            for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) BitmapPageBuild(d);
        }
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* pg = m_EccPage_p[d].get();
            CodePass(pg);
            BBMgr_SwapEndian(pg, m_page_sz_bytes, nullptr, 0);
            data[d] = pg;
        }
    }
    // A header block that is bad on a socket is left alone there.
    if (m_dwMaxBBallowedWithinHeaderArea != 0) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            if (!Listed(d, block)) continue;
            mode = DATA_MODE_PER_DUT;
            data[d] = nullptr;
        }
    }
}

// ------------------------------------------------------------ the scan

bool BBMgr_ICERA::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const u32 H = m_dwNumHeaderCpy;
    const u32 F = m_dwImageFSStartBlock;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM && !stop; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        u32 h = 0, bt = 0;
        u32 c[kParts] = {0, 0, 0, 0, 0};
        for (u32 j = 0; j < n; ++j) {
            const u32 b = list[j].blk;
            if (b < H) ++h;
            if (b >= H && b < F) ++bt;
            for (u32 p = 0; p < kParts; ++p) {
                if (!PartPresent(p)) continue;
                const u64 start = m_dwFSPartStartBlock[p];
                const i64 end = (i64)start + m_dwFSPartDataBlocks[p] + m_dwFSPartMaxBB[p];
                if (b >= start && (i64)b < end) ++c[p];
            }
        }
        const int skt = (int)SocketNumChange(d + 1);
        char msg[160];
        const auto fail = [&] {
            m_api_p->EvtLogPost(msg);
            stop = !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
        };
        if (h > m_dwMaxBBallowedWithinHeaderArea) {
            std::snprintf(msg, sizeof msg, IceraText::kTooManyInHeader, (int)h, skt, (int)m_dwMaxBBallowedWithinHeaderArea);
            fail();
            continue;
        }
        if (bt > m_dwBootCodeSpareBlocks) {
            std::snprintf(msg, sizeof msg, IceraText::kTooManyInBoot, (int)bt, skt, (int)m_dwBootCodeSpareBlocks);
            fail();
            continue;
        }
        for (u32 p = 0; p < kParts && !stop; ++p) {
            if (!PartPresent(p) || (i64)c[p] <= (i64)m_dwFSPartMaxBB[p]) continue;
            std::snprintf(msg, sizeof msg, IceraText::kTooManyInPartition, (int)c[p], (int)p, skt, (int)m_dwFSPartMaxBB[p]);
            fail();
        }
    }
    return stop;
}

// ------------------------------------------------------------ table read-back

int BBMgr_ICERA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_ICERA::BB_InitialHandleBBMark() {
    m_last_table_page = -1;
    m_BadBlockInfo_p.Begin();
    return 1;
}

int BBMgr_ICERA::BB_TableGetNumPages() { return (int)m_dwNumHeaderCpy; }

int BBMgr_ICERA::BB_TableQueryPage(int i, int& block, int& page) {
    if ((u32)i >= m_dwNumHeaderCpy) return 0;
    block = i;
    page = 1;
    return 1;
}

bool BBMgr_ICERA::CodesMatch(u32 d, int i, u8* page) {
    for (u32 j = 0; j < Fragments(); ++j) {
        const u32 at = CodeOffset(m_mainarea_sz_bytes, j);
        u8* field = page + at;
        const u32 stored = GetLE16(field);
        field[0] = 0;
        field[1] = 0;
        const u32 computed = mphalnand_ECCCalculate(page + kFragmentBytes * j, kFragmentBytes);
        if (computed != stored) {
            dbgprintf(IceraText::kDbgPageIndex, i);
            dbgprintf(IceraText::kDbgMismatch, (int)d, (unsigned)j, (int)at, (int)(kFragmentBytes * j));
            dbgprintf(IceraText::kDbgEcc, (unsigned)computed, (unsigned)stored);
            return false;
        }
        PutLE16(field, (u16)stored);
    }
    return true;
}

int BBMgr_ICERA::BB_TableAnalyzeResult(int i, u16** data) {
    if ((u32)i >= m_dwNumHeaderCpy) return 0;
    const u16 active = (u16)(::ActiveDUTMaskGet() & 0xFFu);
    const u32 words = m_mainarea_sz_words + m_spare_sz_words;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d))) continue;
        u8* pg = m_EccPage_p[d].get();
        std::memset(pg, 0xFF, m_page_sz_bytes);
        if (data != nullptr && data[d] != nullptr) TableReadBack::PageBytes(pg, data[d], words, m_dev_word_size);
        if (!CodesMatch(d, i, pg)) {
            m_api_p->EvtLogPost(IceraText::kEvtMismatch);
            return 0;
        }
        for (u32 j = 0; j < m_mainarea_sz_bytes && 8ull * j < m_dev_blocks; ++j)
            for (u32 k = 0; k < 8; ++k)
                if (((u32)pg[j] >> k) & 1u) m_BadBlockInfo_p.Mark(d, 8 * j + k);
        m_BadBlockInfo_p.Analysed(d);
    }
    m_last_table_page = i;
    return 1;
}

bool BBMgr_ICERA::BB_GetBadBlockInfo(u8* blockMaskMap) {
    if (blockMaskMap == nullptr || m_last_table_page != (i32)m_dwNumHeaderCpy - 1) return false;
    return m_BadBlockInfo_p.Hand(blockMaskMap, ::ActiveDUTMaskGet());
}
