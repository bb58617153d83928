// "Mixed style Multiple Partition": up to 16 QMP partitions ("QMP Partition
// <n> Start", "... End", "... Length", "... Attribute", "... Style", "...
// maxBB", all optional), each with its own bad-block style:
//
//   0  none: blocks 1:1, a socket's bad blocks get no data;
//   1  skip: upward from the partition's Start;
//   2  BB map skip: the image part at the partition's top, skipped downward
//      from its End;
//   3  BB map none: 1:1 as style 0;
//
// The attribute gives the style (bits 6..0; a low byte 0xFF: style 1), NO
// PADDING (bit 7: the image holds only the partition's Length blocks, so the
// image blocks of the partitions behind it move down) and the bad blocks
// allowed (bits 31..16; 0xFFFF: derived from the partition). A "Style" or
// "maxBB" setting other than 0xFFFFFFFF overrides the attribute.
//
// The first pages of every image block of a map-style partition carry the
// socket's Linux-MTD-style table: sector k (528 bytes: 512 data + 16 spare)
// holds the two-bit entries of 2048 blocks, the tag "Bbt0" (block N - 1) or
// "1tbB" at bytes 514..517, 0x01 at byte 1040, and the Reed-Solomon parity
// over GF(2^10) of its 512 data bytes at 518..527; the rest comes from the
// image. At power-up chips programmed before are read back from these pages
// (table style): a page counts when sector 0 carries a tag and every sector
// its parity. While programming, logical block 0 and the last map block
// trade places, so the map block is written first.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "ose.h"

// GF(2^10) of the map pages' Reed-Solomon code, as the shared code holds it.
class BinaryGaloisField {
public:
    explicit BinaryGaloisField(const ReedSolomon& code) : m_code(&code) {}
    BinaryGaloisField(const BinaryGaloisField&) = default;

    u16 Multiply(u16 a, u16 b) const { return m_code->Multiply(a, b); }
    u16 AlphaFromIndex(u32 i) const { return m_code->Power(i); }
    // Index of the highest set bit (-1 for 0).
    static int Order(u32 x) {
        int n = -1;
        for (; x != 0; x >>= 1) ++n;
        return n;
    }
    // The primitive field polynomial of a degree 2..16 (0 for others).
    static u32 FieldPolynomial(u32 degree) {
        static const u32 kPolys[15] = {7, 11, 19, 37, 67, 137, 285, 529, 1033, 2053, 4179, 8219, 17475, 32771, 69643};
        return degree >= 2 && degree <= 16 ? kPolys[degree - 2] : 0;
    }

private:
    const ReedSolomon* m_code;
};

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    static constexpr u32 kPartitions = 16;
    static constexpr u32 kNone = 16;  // FindPartition: no partition
    static constexpr u32 kUnused = 0xFFFFFFFFu;
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kSectorEntries = 2048;
    static constexpr u32 kParityAt = 518;
    static constexpr u32 kTagAt = 514;
    static constexpr u32 kVersionAt = 1040;

    enum Style : u32 { kStyleNone = 0, kStyleSkip = 1, kStyleMapSkip = 2, kStyleMapNone = 3 };

    explicit BBMgr_MixedStyleMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_MixedStyleMPF() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override { return AnyStyle(kStyleNone, kStyleMapNone); }
    int BB_QueryStyle() override { return AnyStyle(kStyleMapSkip, kStyleMapNone) ? BBMARK_TABLE : BBMARK_DEFAULT; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** data) override;
    int BB_TableGetNumPages() override { return (int)m_BBTablepages; }
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;
    // The downward skip: per socket, `logical` moved below the socket's
    // listed bad blocks between it and `end`.
    virtual void Skip_Rev(u32 logical, u32* phys, u32 end);

    u32 FindPartition(u32 block) const;
    bool IsPartitionUsed(u32 i) const {
        return i < kPartitions && m_start[i] != kUnused && m_len[i] != 0 && m_len[i] != kUnused;
    }
    u32 DataFileStart(u32 i) const { return m_dfs[i]; }
    u32 PartitionStyle(u32 i) const { return m_style[i]; }
    u32 MaxBB(u32 i) const { return m_maxbb[i]; }
    bool NoPadding(u32 i) const { return m_nopad[i]; }
    u32 TablePagesPerBlock() const { return m_BBTablepagesPerBlock; }
    const BinaryGaloisField& Field() const { return m_field; }

    // The Reed-Solomon parity of a sector's 512 data bytes into out[0..9].
    static void SectorParity(const u8* data, u8* out);

private:
    bool AnyStyle(u32 a, u32 b) const;
    // The first used partition of a map style (kNone when none).
    u32 FirstMapPartition() const;
    // The block a logical block is handled as (the trade of logical 0 and the
    // map block while programming).
    u32 Traded(u32 logical);
    // The table page of DUT d for page p of device block e, over page.
    void TablePageBuild(u32 d, u32 e, u32 p, u8* page);
    bool ListedBad(u32 d, u32 block) const;

    u32 m_dfs[kPartitions];
    u32 m_start[kPartitions];
    u32 m_end[kPartitions];
    u32 m_len[kPartitions];
    u32 m_style[kPartitions];
    u32 m_maxbb[kPartitions];
    bool m_nopad[kPartitions];
    HostArray<u8> m_page[MAX_SOCKET_NUM];
    u32 m_BBTablepages = 0;
    u32 m_BBTablepagesPerBlock = 1;
    i32 m_page_index[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
    HostArray<u8> m_BadBlockInfo_p;
    BinaryGaloisField m_field;
    u32 m_bbmark_location = 0;
    u32 m_bbmarkmask = 0xFF00;
    i32 m_map_block = -1;
    HostArray<u8> m_image_page;
    HeapArray<u8> m_stage;  // bus words of a read page, big-endian
};

BB_SCHEME_UNIT(BBMgr_MixedStyleMPF, 156, "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF")

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(const BB_SCHEME_ARGS& a) : BadBlockMgr(a), m_field(Rs10Code()) {
    for (u32 i = 0; i < kPartitions; ++i) {
        m_dfs[i] = m_start[i] = m_end[i] = kUnused;
        m_len[i] = 0;
        m_style[i] = kStyleSkip;
        m_maxbb[i] = 0;
        m_nopad[i] = false;
    }
    m_bbmark_location = (m_page_sz_bytes / kSectorBytes) * kSectorBytes - 15;
    dbgprintf("%s", MixedMpfText::kConstruct);
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() { dbgprintf("%s", MixedMpfText::kDtor); }

void BBMgr_MixedStyleMPF::SectorParity(const u8* data, u8* out) {
    u16 msg[512];
    for (u32 k = 0; k < 512; ++k) msg[k] = data[k];
    u16 parity[8];
    Rs10Code().Encode(msg, 512, parity);
    PackSymbols(parity, 8, 10, SymbolStreamOrder{true, true}, 0, false, out);
}

u32 BBMgr_MixedStyleMPF::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

bool BBMgr_MixedStyleMPF::AnyStyle(u32 a, u32 b) const {
    for (u32 i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && (m_style[i] == a || m_style[i] == b)) return true;
    return false;
}

u32 BBMgr_MixedStyleMPF::FirstMapPartition() const {
    for (u32 i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && (m_style[i] == kStyleMapSkip || m_style[i] == kStyleMapNone)) return i;
    return kNone;
}

u32 BBMgr_MixedStyleMPF::FindPartition(u32 block) const {
    // By the partition's blocks in the image: a NO PADDING partition before
    // it moves them below its Start.
    for (u32 i = 0; i < kPartitions; ++i) {
        if (!IsPartitionUsed(i)) continue;
        u64 first = m_dfs[i];
        if (m_style[i] == kStyleMapSkip) first += (u64)(m_end[i] - m_start[i] + 1) - m_len[i];
        if (block >= first && block < first + m_len[i]) return i;
    }
    return kNone;
}

void BBMgr_MixedStyleMPF::Initialize() {
    dbgprintf(MixedMpfText::kBuilt, __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    m_map_block = -1;
    for (auto& p : m_page)
        if (!p) p.Take(m_api_p, m_page_sz_bytes_rd, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    if (!m_image_page) m_image_page.Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    if (!m_stage) m_stage = HeapTake<u8>(m_api_p, 2 * (size_t)m_page_sz_words, __LINE__, _BBFileName, BBText::kNoEnoughMemory);

    const u32 N = m_dev_blocks;
    for (u32 i = 0; i < kPartitions; ++i) {
        const int n = (int)(i + 1);
        char names[6][48];
        std::snprintf(names[0], sizeof names[0], MixedMpfText::kSettingStart, n);
        std::snprintf(names[1], sizeof names[1], MixedMpfText::kSettingEnd, n);
        std::snprintf(names[2], sizeof names[2], MixedMpfText::kSettingLength, n);
        std::snprintf(names[3], sizeof names[3], MixedMpfText::kSettingAttribute, n);
        std::snprintf(names[4], sizeof names[4], MixedMpfText::kSettingStyle, n);
        std::snprintf(names[5], sizeof names[5], MixedMpfText::kSettingMaxBB, n);
        auto get = [&](u32 which, u32& v, u32 absent) {
            v = absent;
            return m_api_p->SFValueGet(names[which], &v);
        };
        get(0, m_start[i], kUnused);
        get(1, m_end[i], kUnused);
        get(2, m_len[i], 0);
        m_dfs[i] = m_start[i];
        u32 attr = 0;
        const bool hasAttr = get(3, attr, 0);
        m_nopad[i] = hasAttr && (attr & 0xFFu) != 0xFFu && (attr & 0x80u) != 0;
        m_style[i] = hasAttr && (attr & 0xFFu) != 0xFFu ? (attr & 0x7Fu) : (u32)kStyleSkip;
        u32 v = kUnused;
        if (get(4, v, kUnused) && v != kUnused) m_style[i] = v;
        const u32 fromAttr = attr >> 16;
        if (hasAttr && fromAttr != 0xFFFFu) {
            m_maxbb[i] = fromAttr;
        } else {
            const u32 span = m_end[i] - m_start[i];
            if (m_style[i] == kStyleNone)
                m_maxbb[i] = span;
            else if (m_style[i] == kStyleMapNone)
                m_maxbb[i] = span == 0 ? 0 : span - 1;
            else
                m_maxbb[i] = span - m_len[i] + 1;
        }
        v = kUnused;
        if (get(5, v, kUnused) && v != kUnused) m_maxbb[i] = v;
    }
    for (u32 j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j) || !m_nopad[j]) continue;
        const u32 omitted = m_end[j] - m_start[j] - m_len[j] + 1;
        for (u32 k = 0; k < kPartitions; ++k)
            if (IsPartitionUsed(k) && m_start[k] > m_start[j]) m_dfs[k] -= omitted;
    }

    char line[256];
    for (u32 i = 0; i < kPartitions; ++i) {
        if (!IsPartitionUsed(i)) continue;
        if (m_end[i] >= N && m_end[i] != kUnused) MgrErrorRaise(553, __LINE__, _BBFileName, SmpText::kEndExceedsDevice);
        int at = std::snprintf(line, sizeof line, MixedMpfText::kPartition, (int)i);
        at += std::snprintf(line + at, sizeof line - (size_t)at, MixedMpfText::kBounds, (unsigned)m_start[i],
                            (unsigned)m_end[i], (unsigned)m_len[i], (int)m_dfs[i]);
        if (m_nopad[i]) at += std::snprintf(line + at, sizeof line - (size_t)at, "%s", MixedMpfText::kNoPadding);
        at += std::snprintf(line + at, sizeof line - (size_t)at, MixedMpfText::kStyle, (unsigned)m_style[i],
                            (int)m_maxbb[i]);
        MgrLogMsg(line, at);
    }
    std::snprintf(line, sizeof line, "%s", MixedMpfText::kStyles);
    MgrLogMsg(line, (int)std::strlen(line));

    const bool mapStyle = AnyStyle(kStyleMapSkip, kStyleMapNone);
    if (mapStyle && m_dev_word_size == 2)
        MgrErrorRaise(552, __LINE__, _BBFileName, MixedMpfText::kSixteenBitMapStyle);
    const u32 sectors = m_mainarea_sz_bytes / 512;
    if (mapStyle && (sectors == 0 || m_mainarea_sz_bytes % 512 != 0 || m_spare_sz_bytes != 16 * sectors))
        MgrErrorRaisef(552, __LINE__, _BBFileName, MixedMpfText::kSectorLayout, (unsigned)m_mainarea_sz_bytes,
                       (unsigned)m_spare_sz_bytes);

    const u32 blocks = NumBlocksProgGet();
    for (u32 b = 0; b < blocks; ++b) {
        const u32 i = FindPartition(b);
        if (i == kNone) {
            m_api_p->BlockSelectedSet(1, b, false);
        } else if (m_style[i] == kStyleMapSkip || m_style[i] == kStyleMapNone) {
            m_api_p->BlockSelectedSet(1, b, true);
            m_map_block = (i32)b;
            dbgprintf(MixedMpfText::kFoundMapBlock, (int)b);
        }
    }
    m_api_p->BlockSelectionCommit();

    if (!m_BadBlockInfo_p) m_BadBlockInfo_p.Take(m_api_p, N, __LINE__, _BBFileName, MixedMpfText::kNoInfoMemory, 32);
    if (m_dev_word_size == 2) m_api_p->EvtLogPost(MixedMpfText::kSixteenBit);

    const u32 perPage = 4 * m_mainarea_sz_bytes;
    m_BBTablepagesPerBlock = perPage == 0 ? 1 : (N + perPage - 1) / perPage;
    const u32 f = FirstMapPartition();
    m_BBTablepages = f == kNone ? 0 : m_BBTablepagesPerBlock * m_len[f];
    dbgprintf(MixedMpfText::kTablePages, (int)m_BBTablepagesPerBlock, (int)m_BBTablepages);
    std::snprintf(line, sizeof line, MixedMpfText::kMarkLocation,
                  (int)((m_bbmark_location - m_mainarea_sz_words) / m_dev_word_size), (unsigned)m_bbmarkmask);
    m_api_p->EvtLogPost(line);
}

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32 count[kPartitions] = {};
        const u32 listed = m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0;
        for (u32 k = 0; k < listed; ++k) {
            const u32 b = m_bad_blk_list[d][k].blk;
            for (u32 i = 0; i < kPartitions; ++i) {
                if (!IsPartitionUsed(i) || b < m_start[i] || b > m_end[i]) continue;
                ++count[i];
                break;
            }
        }
        for (u32 i = 0; i < kPartitions; ++i) {
            if (!IsPartitionUsed(i) || count[i] <= m_maxbb[i]) continue;
            char line[160];
            std::snprintf(line, sizeof line, MixedMpfText::kTooManyBad, (int)count[i], (int)i, (int)d, (int)m_maxbb[i]);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::BB_SCAN, (u8)(1u << d), 0, 1)) return true;
        }
    }
    return false;
}

u32 BBMgr_MixedStyleMPF::Traded(u32 logical) {
    if (m_map_block < 0) return logical;
    const u32* op = m_api_p->CurrentOpGet();
    if (op == nullptr || (*op != 3 && *op != 10)) return logical;
    if (logical == 0) return (u32)m_map_block;
    if (logical == (u32)m_map_block) return 0;
    return logical;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 l = Traded(logical);
    const u32 i = FindPartition(l);
    if (i == kNone) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    const u32 e = l + m_start[i] - m_dfs[i];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = e;
    switch (m_style[i]) {
    case kStyleNone:
    case kStyleMapNone: return;
    case kStyleSkip: BlockNumTranslate_Skip(e, phys, m_start[i]); return;
    case kStyleMapSkip: Skip_Rev(e, phys, m_end[i]); return;
    default: MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }
}

void BBMgr_MixedStyleMPF::Skip_Rev(u32 logical, u32* phys, u32 end) {
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 listed = list ? m_bad_blk_listed[d] : 0;
        u32 c = logical, bound = end;
        while (c != kUnused && c <= bound) {
            u32 n = 0;
            for (u32 k = 0; k < listed; ++k)
                if (list[k].blk >= c && list[k].blk <= bound) ++n;
            if (n == 0) break;
            bound = c - 1;
            c = n > c ? kUnused : c - n;
        }
        phys[d] = c;
        if ((active & (1u << d)) && c >= m_dev_blocks) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }
}

bool BBMgr_MixedStyleMPF::ListedBad(u32 d, u32 block) const {
    const u32 listed = m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0;
    for (u32 k = 0; k < listed; ++k)
        if (m_bad_blk_list[d][k].blk == block) return true;
    return false;
}

void BBMgr_MixedStyleMPF::TablePageBuild(u32 d, u32 e, u32 p, u8* page) {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    const u32 first = p * 4 * m_mainarea_sz_bytes;
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 listed = list ? m_bad_blk_listed[d] : 0;
    for (u32 k = 0; k < sectors; ++k) {
        u8* sector = page + kSectorBytes * k;
        for (u32 i = 0; i < 512; ++i) sector[i] = 0xFF;
        const u32 g = kSectorEntries * k + first;
        for (u32 i = 0; i < listed; ++i) {
            const u32 b = list[i].blk;
            if (b >= g && b - g < kSectorEntries) MtdBbtMarkBad(sector, 512, b - g);
        }
    }
    // The tag of sector 0 and the version byte.
    const char* tag = e == m_dev_blocks - 1 ? kMtdBbtMainTag : kMtdBbtMirrorTag;
    for (u32 i = 0; i < kMtdBbtTagBytes; ++i) page[kTagAt + i] = (u8)tag[i];
    if (kVersionAt < m_page_sz_bytes) page[kVersionAt] = kMtdBbtVersion;
    for (u32 k = 0; k < sectors; ++k) SectorParity(page + kSectorBytes * k, page + kSectorBytes * k + kParityAt);
}

void BBMgr_MixedStyleMPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 t = Traded(block);
    mode = DATA_MODE_COMMON;
    if (t == block) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    } else {
        if (page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
        const u64 at = ((u64)t * m_pages_per_blk + page) * m_page_sz_bytes;
        u8* buf = m_image_page.get();
        if (at > 0xFFFFFFFFull || m_api_p->ImageBufGet((u32)at, &buf, m_page_sz_bytes) != m_page_sz_bytes)
            MgrErrorRaisef(552, __LINE__, _BBFileName, MixedMpfText::kImageRead, (unsigned)at);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = buf;
    }
    const u32 i = FindPartition(t);
    if (i == kNone) return;
    const u32 e = t + m_start[i] - m_dfs[i];
    const u32 style = m_style[i];
    if (style == kStyleNone || style == kStyleMapNone) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            if (!ListedBad(d, e)) continue;
            mode = DATA_MODE_PER_DUT;
            data[d] = nullptr;
        }
    }
    if ((style != kStyleMapSkip && style != kStyleMapNone) || (u64)page * 4 * m_mainarea_sz_bytes >= m_dev_blocks)
        return;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (data[d] == nullptr) continue;
        u8* own = m_page[d].get();
        for (u32 k = 0; k < m_page_sz_bytes; ++k) own[k] = data[d][k];
        TablePageBuild(d, e, page, own);
        data[d] = own;
    }
}

// ------------------------------------------------------------ read-back

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
    for (i32& p : m_page_index) p = -1;
    if (m_BadBlockInfo_p)
        for (u32 b = 0; b < m_dev_blocks; ++b) m_BadBlockInfo_p[b] = 0;
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int i, int& block, int& page) {
    const u32 f = FirstMapPartition();
    if (i < 0 || (u32)i >= m_BBTablepages || f == kNone) return 0;
    page = (int)((u32)i % m_BBTablepagesPerBlock);
    const u32 a = (u32)i / m_BBTablepagesPerBlock;
    block = (int)(m_style[f] == kStyleMapNone ? m_start[f] + a : m_end[f] - m_len[f] + 1 + a);
    dbgprintf(MixedMpfText::kQueryPage, block, page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int i, u16** data) {
    if (i < 0 || (u32)i >= m_BBTablepages || data == nullptr || !m_BadBlockInfo_p) return 0;
    const u32 p = (u32)i % m_BBTablepagesPerBlock;
    const u32 sectors = m_mainarea_sz_bytes / 512;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d)) || data[d] == nullptr) continue;
        u8* buf = m_page[d].get();
        for (u32 k = 0; k < m_page_sz_bytes_rd; ++k) buf[k] = 0xFF;
        // The words as they lie in the controller's memory (big-endian).
        u8* stage = m_stage.get();
        for (u32 k = 0; k < m_page_sz_words; ++k) {
            stage[2 * k] = (u8)(data[d][k] >> 8);
            stage[2 * k + 1] = (u8)(data[d][k] & 0xFFu);
        }
        BBTable_Flexmemcpy(buf, stage, m_page_sz_words, 0);
        if (MtdBbtTagOf(buf + kTagAt) == kMtdBbtNone) {
            dbgprintf("%s", MixedMpfText::kSignatureError);
            continue;
        }
        for (u32 k = 0; k < sectors; ++k) {
            const u32 g = kSectorEntries * k + p * 4 * m_mainarea_sz_bytes;
            if (g > m_dev_blocks) break;
            const u8* sector = buf + kSectorBytes * k;
            u8 parity[10];
            SectorParity(sector, parity);
            bool same = true;
            for (u32 j = 0; j < 10; ++j) same = same && parity[j] == sector[kParityAt + j];
            if (!same) {
                dbgprintf("%s", MixedMpfText::kEccError);
                break;
            }
            for (u32 b = 0; b < 512; ++b)
                for (u32 pos = 0; pos < 4; ++pos) {
                    const u32 block = g + 4 * b + pos;
                    if (block < m_dev_blocks && (((u32)sector[b] >> (2 * pos)) & 3u) != 3u)
                        m_BadBlockInfo_p[block] = (u8)(m_BadBlockInfo_p[block] | (1u << d));
                }
            if (m_page_index[d] < (i32)p) m_page_index[d] = (i32)p;
        }
    }
    return 1;
}

bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(u8* blockMaskMap) {
    if (blockMaskMap == nullptr || !m_BadBlockInfo_p) return false;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if ((active & (1u << d)) && m_page_index[d] < (i32)m_BBTablepagesPerBlock - 1) return false;
    for (u32 b = 0; b < m_dev_blocks; ++b) blockMaskMap[b] = m_BadBlockInfo_p[b];
    return true;
}
