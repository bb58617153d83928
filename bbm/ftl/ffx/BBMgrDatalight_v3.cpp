// "Datalight FlashFX Pro 3.0": the FlashFX block-map core (see
// BBMgrDatalight_v3.h) as a scheme of its own.
#include "bbm/ftl/ffx/BBMgrDatalight_v3.h"

#include <cstdio>
#include <cstring>

#include "AlgorithmTypes.h"
#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgrDatalight_v3, 76, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3")

namespace {
const u8 kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

// The reserve blocks a socket's map no longer shows free (bad, a map copy,
// or already handed out): the replacement walk passes over them.
class MapHeldBlocks : public ReserveTakenBlocks {
public:
    MapHeldBlocks(const u32* map, u32 entries, u32 top) : m_map(map), m_entries(entries), m_top(top) {}
    bool Taken(u32 block) const override {
        if (block > m_top || m_top - block >= m_entries) return true;
        return m_map[m_top - block] != BBMgrDatalight_v3::kEntryFree;
    }

private:
    const u32* m_map;
    u32 m_entries;
    u32 m_top;
};

u32 OnesOf(u32 v) {
    u32 n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}
}  // namespace

BBMgrDatalight_v3::BBMgrDatalight_v3(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a),
      m_rba_start_blk(0),
      m_rba_blk_num(0),
      m_uba_start_blk(0),
      m_user_blk_num(0),
      m_page_buf_size(0),
      m_top_blk(a.dev_blocks - 1),
      m_first_bmp_blk{0, 0, 0, 0},
      m_failed_mask(0),
      m_dtor_line(FfxText::kDtorV3) {}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("%s", m_dtor_line); }

u32 BBMgrDatalight_v3::MapEntries() const {
    return m_mainarea_sz_bytes > kMapOffset ? (m_mainarea_sz_bytes - kMapOffset) / 4 : 0;
}

u16 BBMgrDatalight_v3::BlockSizeCode(u32 bytes) {
    switch (bytes) {
    case 32u * 1024: return 15;
    case 64u * 1024: return 16;
    case 128u * 1024: return 17;
    case 256u * 1024: return 18;
    case 512u * 1024: return 19;
    case 1024u * 1024: return 20;
    case 2048u * 1024: return 21;
    default: return (u16)(bytes & 0xFFFFu);
    }
}

void BBMgrDatalight_v3::Initialize() {
    const u32 N = m_dev_blocks;
    const u32 R = (u32)((u64)N * 24 / 1024);
    m_blk_bad_max = R;
    BadBlockMgr::Initialize();
    ReserveSetUp(R, _BBFileName, true);

    if (!m_special_mark && HasSpecialBBmark()) {
        u16* code = m_special_mark.Take(m_api_p, 9, __LINE__, _BBFileName, FfxText::kMallocFailed);
        for (u32 i = 0; i < 9; ++i) code[i] = 0;
        code[0] = 3;
        code[2] = 3;
        code[6] = 0x000F;
    }

    char text[120];
    const u64 bytes = (u64)m_page_sz_bytes * m_user_blk_num * m_pages_per_blk;
    const int len = std::snprintf(text, sizeof text, FfxText::kMaxUserData, (int)bytes);
    MgrLogMsg(text, len);
}

void BBMgrDatalight_v3::ReserveSetUp(u32 R, const char* file, bool mapHoldsReserve) {
    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) m_bad_blk_listed[d] = 0;

    m_page_buf_size = m_page_sz_words * m_dev_word_size;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        for (u32 j = 0; j < 2; ++j) {
            m_bmp_page[d][j] = HeapTake<u8>(m_api_p, m_page_buf_size, __LINE__, file, FfxText::kMallocFailed);
            std::memset(m_bmp_page[d][j].get(), 0x50 + 2 * (int)d + (int)j, m_page_buf_size);
        }
    m_blank_page = HeapTake<u8>(m_api_p, m_page_buf_size, __LINE__, file, FfxText::kMallocFailed);
    std::memset(m_blank_page.get(), 0xFF, m_page_buf_size);

    m_rba_start_blk = R <= N ? N - R : 0;
    m_rba_blk_num = R;
    m_uba_start_blk = 0;
    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, file, FfxText::kImgExceedsDev);
    if (m_uba_start_blk >= N) MgrErrorRaise(553, __LINE__, file, FfxText::kUbaExceedsDev);
    if ((u64)m_rba_start_blk + R > N) MgrErrorRaise(553, __LINE__, file, FfxText::kRbaExceedsDev);
    if (m_rba_start_blk <= m_uba_start_blk && (u64)m_uba_start_blk <= (u64)m_rba_start_blk + R)
        MgrErrorRaise(553, __LINE__, file, FfxText::kUbaInRba);
    // Every reserve block has its entry in the page's map.
    if (mapHoldsReserve && (R > MapEntries() || m_mainarea_sz_bytes < kMapOffset))
        MgrErrorRaisef(553, __LINE__, file, FfxText::kReserveExceedsMap, R, MapEntries());

    const u32 base = m_rba_start_blk > m_uba_start_blk ? R : m_uba_start_blk;
    if (m_img_blocks < base) MgrErrorRaisef(553, __LINE__, file, FfxText::kImgBelowReserve, m_img_blocks, base);
    m_user_blk_num = m_img_blocks - base;
    m_api_p->BlockSelectedSet(1, m_user_blk_num, true);
    m_api_p->BlockSelectedSet(1, m_user_blk_num + 1, true);
    m_api_p->BlockSelectionCommit();
}

u32 BBMgrDatalight_v3::NumBlocksProgGet() { return m_user_blk_num + 2; }

u32 BBMgrDatalight_v3::NumBlocksReadGet() { return m_user_blk_num; }

u32 BBMgrDatalight_v3::NumWordsProgPerPageGet(u32 block, u32 /*page*/) {
    if (!m_bProgSpare && block < m_user_blk_num) return m_mainarea_sz_words;
    return m_mainarea_sz_words + m_spare_sz_words;
}

void BBMgrDatalight_v3::NewImageDataNotify() {}

bool BBMgrDatalight_v3::HasSpecialBBmark() { return m_dev_word_size == 2; }

u16* BBMgrDatalight_v3::GetSpecialBBmark() { return m_special_mark.get(); }

void BBMgrDatalight_v3::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical == m_user_blk_num || logical == m_user_blk_num + 1) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
            phys[d] = m_first_bmp_blk[d] == BLOCK_UNMAPPED ? BLOCK_UNMAPPED
                                                           : m_first_bmp_blk[d] + (logical - m_user_blk_num);
        return;
    }
    u32 b = logical + m_uba_start_blk;
    if (b >= m_rba_start_blk) b += m_rba_blk_num;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = b;
        const BadBlkTable* list = m_bad_blk_list[d];
        if (list == nullptr) continue;
        for (u32 j = 0; j < m_bad_blk_listed[d]; ++j)
            if (list[j].blk == b) {
                phys[d] = list[j].replace_blk;
                break;
            }
    }
}

u32 BBMgrDatalight_v3::BmpCopyOf(u32 block) const {
    const u32 copy = block - m_user_blk_num;
    if (block < m_user_blk_num || copy >= 2) MgrErrorRaise(32, __LINE__, _BBFileName, FfxText::kAssertBmpCopy);
    return copy;
}

void BBMgrDatalight_v3::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block < m_user_blk_num) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    if (page == 0) {
        const u32 copy = BmpCopyOf(block);
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_bmp_page[d][copy].get();
        return;
    }
    mode = DATA_MODE_COMMON;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_blank_page.get();
}

bool BBMgrDatalight_v3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrDatalight_v3::SocketFail(u32 d, FailKind kind, u32 count) {
    char text[120];
    const int len = kind == kMapTooSmall
                        ? std::snprintf(text, sizeof text, FfxText::kMapTooSmall, (int)count, (int)(d + 1))
                        : std::snprintf(text, sizeof text, FfxText::kRsvTooSmall, (int)count, (int)(d + 1));
    MgrLogMsg(text, len);
    m_failed_mask |= 1u << d;
    return !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
    const u32 entries = MapEntries();
    HostArray<u32> mapOwner;
    u32* map = mapOwner.Take(m_api_p, entries, __LINE__, _BBFileName, FfxText::kMallocFailed);
    bool stop = false;
    m_failed_mask = 0;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 j = 0; j < 2; ++j) std::memset(m_bmp_page[d][j].get(), 0x50 + 2 * (int)d + (int)j, m_page_buf_size);
        for (u32 k = 0; k < entries; ++k) map[k] = kEntryFree;

        const u32 count = m_bad_blk_listed[d];
        if (count > m_blk_bad_max || count + 2 > m_rba_blk_num) stop |= SocketFail(d, kReserveTooSmall, count);
        if (count + 2 > entries) stop |= SocketFail(d, kMapTooSmall, count);

        const u32 high = BlockMapGenerate((int)d, map, true);
        const bool paired = high <= m_top_blk && m_top_blk - high < entries && map[m_top_blk - high] == kEntryMap;
        if (!paired) {
            // No two adjacent free reserve blocks: the copies have no place.
            if (!(m_failed_mask & (1u << d))) stop |= SocketFail(d, kReserveTooSmall, count);
            m_first_bmp_blk[d] = BLOCK_UNMAPPED;
        } else {
            m_first_bmp_blk[d] = high - 1;
        }

        for (u32 j = 0; j < 2; ++j) {
            BmpPageBuild(m_bmp_page[d][j].get(), map, j);
            BBMgr_SwapEndian(m_bmp_page[d][j].get(), m_page_buf_size, nullptr, 0);
        }
    }
    return stop;
}

u32 BBMgrDatalight_v3::BlockMapGenerate(int dut, u32* map, bool fromTop) {
    const u32 d = (u32)dut;
    const u32 entries = MapEntries();
    const u32 top = m_top_blk;
    for (u32 k = 0; k < entries; ++k) map[k] = kEntryFree;
    BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    for (u32 j = 0; j < n; ++j) list[j].replace_blk = BLOCK_UNMAPPED;

    // Bad reserve blocks.
    char text[120];
    for (u32 j = n; j-- > 0 && list[j].blk >= m_rba_start_blk;) {
        if (list[j].blk > top || top - list[j].blk >= entries) continue;
        const u32 k = top - list[j].blk;
        map[k] = kEntryBad;
        const int len = std::snprintf(text, sizeof text, FfxText::kRbaBadBlock, (unsigned)d, (unsigned)k);
        MgrLogMsg(text, len);
    }

    // The block-map pair: the highest two adjacent free blocks.
    u32 result = top;
    bool paired = false;
    for (u32 i = 0; i + 3 <= m_rba_blk_num && i + 1 < entries; ++i)
        if (map[i] == kEntryFree && map[i + 1] == kEntryFree) {
            map[i] = kEntryMap;
            map[i + 1] = kEntryMap;
            result = top - i;
            paired = true;
            break;
        }

    // Replacements, from the top down, passing over every block the map
    // holds; none for a socket already failed or without a place for the map.
    if (!paired || (m_failed_mask & (1u << d))) return result;
    const u32 end = fromTop ? top + 1 : result - 1;
    const ReserveArea reserve(m_rba_start_blk, end, ReserveArea::kDownward);
    const MapHeldBlocks held(map, entries, top);
    ReserveArea::Walk walk(reserve, BadListView(list, n), &held);
    for (u32 j = 0; j < n; ++j) {
        if (list[j].blk >= m_rba_start_blk) continue;
        u32 block = 0;
        if (!walk.Take(&block)) MgrErrorRaise(553, __LINE__, _BBFileName, FfxText::kTooManyBlocks);
        list[j].replace_blk = block;
        map[top - block] = list[j].blk | kEntryReplaces;
    }
    return result;
}

void BBMgrDatalight_v3::InsertParityBit(u16& field, int parity, int bit) const {
    if (bit < 0 || bit > 15) MgrErrorRaise(553, __LINE__, _BBFileName, FfxText::kParityBitInvalid);
    const u16 mask = (u16)(1u << bit);
    const u32 ones = OnesOf((u32)(field & ~mask) & 0xFFFFu);
    field = (u16)(field & ~mask);
    const bool set = parity == 1 ? (ones % 2 == 0) : (ones % 2 == 1);
    if (set) field = (u16)(field | mask);
}

void BBMgrDatalight_v3::InsertParityBit(u32& field, int parity, int bit) const {
    if (bit < 0 || bit > 31) MgrErrorRaise(553, __LINE__, _BBFileName, FfxText::kParityBitInvalid);
    const u32 mask = 1u << bit;
    const u32 ones = OnesOf(field & ~mask);
    field &= ~mask;
    const bool set = parity == 1 ? (ones % 2 == 0) : (ones % 2 == 1);
    if (set) field |= mask;
}

BBMgrDatalight_v3::BmpFields BBMgrDatalight_v3::CoreBmpFields() const {
    return BmpFields{m_rba_start_blk, BlockSizeCode(m_mainarea_sz_bytes * m_pages_per_blk), m_rba_blk_num};
}

void BBMgrDatalight_v3::BmpPageBuild(u8* page, const u32* map, u32 copy) {
    BmpPageBuild(page, map, MapEntries(), copy, CoreBmpFields());
}

void BBMgrDatalight_v3::BmpPageBuild(u8* page, const u32* map, u32 mapLen, u32 copy, const BmpFields& fields) {
    std::memset(page, 0xFF, m_page_buf_size);
    for (u32 i = 0; i < 8; ++i) page[i] = kSignature[i];
    u32 first = fields.first;
    InsertParityBit(first, 1, 31);
    u16 sizeCode = (u16)(fields.blockSize & 0xFFFFu);
    InsertParityBit(sizeCode, 1, 15);
    u16 reserve = (u16)(fields.reserve & 0xFFFFu);
    InsertParityBit(reserve, 1, 15);
    PutLE32(page + 8, first);
    PutLE16(page + 12, sizeCode);
    PutLE16(page + 14, copy ? 0xFFFF : 0x0000);
    PutLE32(page + 16, first);
    PutLE16(page + 20, sizeCode);
    PutLE16(page + 22, m_mainarea_sz_bytes <= 512 ? 0x0200 : 0x0800);
    PutLE16(page + 26, reserve);
    PutLE16(page + 28, reserve);
    const u32 entries = mapLen < MapEntries() ? mapLen : MapEntries();
    for (u32 k = 0; k < entries; ++k) PutLE32(page + kMapOffset + 4 * k, map[k]);
}

BBMgrDatalight_v3::TopDownResult BBMgrDatalight_v3::TopDownMapBuild(u32 d, u32* map, u32 mapLen,
                                                                     const TopDownOptions& opt) {
    const u32 top = m_top_blk;
    const u32 first = m_rba_start_blk;
    for (u32 k = 0; k < mapLen; ++k) map[k] = kEntryFree;
    auto put = [&](u32 block, u32 value) {
        if (block <= top && top - block < mapLen) map[top - block] = value;
    };
    BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    for (u32 j = 0; j < n; ++j) list[j].replace_blk = BLOCK_UNMAPPED;
    TopDownResult r{BLOCK_UNMAPPED, false};

    // The pair: hi (copy 1) and hi - 1 (copy 0), moved down past the listed
    // blocks at the top; a bad block just below hi gives hi up as well.
    u32 hi = top;
    for (u32 j = n; j-- > 0 && hi > first;) {
        const u32 e = list[j].blk;
        if (e > hi) continue;
        if (e == hi) {
            put(hi, kEntryBad);
            hi -= 1;
        } else if (e == hi - 1) {
            put(hi, kEntryBad);
            put(hi - 1, kEntryBad);
            hi = hi >= 2 ? hi - 2 : 0;
        } else {
            break;
        }
    }
    if (hi <= first) {
        r.short_ = true;
        return r;
    }
    put(hi, kEntryMap);
    put(hi - 1, kEntryMap);
    r.firstCopy = hi - 1;

    // The replacements, from just below the pair down to the reserve's
    // first block.
    const ReserveArea reserve(first, hi - 1, ReserveArea::kDownward);
    ReserveArea::Walk walk(reserve, BadListView(list, n));
    for (u32 j = 0; j < n && list[j].blk <= first; ++j) {
        const u32 b = list[j].blk;
        if (b < opt.passBelow) continue;
        const u32 from = walk.Next();
        u32 c = 0;
        if (!walk.Take(&c)) {
            r.short_ = true;
            break;
        }
        for (u32 x = from; x > c; --x) put(x, kEntryBad);
        list[j].replace_blk = c;
        if (b >= first) continue;  // the reserve's first block: no entry
        u32 entry = b | kEntryReplaces;
        if (opt.relativeEntries) {
            entry = b - opt.passBelow;
            InsertParityBit(entry, 1, 31);
        }
        put(c, entry);
    }
    return r;
}

u32 BBMgrDatalight_v3::DclEccGenerate(const u8* data, u32 count) {
    // Position p = 8 * byte index + bit: P_m / Q_m the parities of the bits
    // whose position bit m is 1 / 0. The column parities are those of the
    // bit number (m = 0..2), the row parities those of the byte index
    // (m = 3 + k); the code keeps them complemented.
    const SwHammingParities h = SwHammingParity(data, count, 31);
    u32 result = 0;
    for (u32 k = 0; k < 13; ++k) {
        const u32 p = ((~h.p) >> (3 + k)) & 1u;
        const u32 q = ((~h.q) >> (3 + k)) & 1u;
        result |= p << (6 + 2 * k + 1);
        result |= q << (6 + 2 * k);
    }
    for (u32 m = 0; m < 3; ++m) {
        result |= (((~h.q) >> m) & 1u) << (2 * m);      // CP0, CP2, CP4
        result |= (((~h.p) >> m) & 1u) << (2 * m + 1);  // CP1, CP3, CP5
    }
    return result;
}
