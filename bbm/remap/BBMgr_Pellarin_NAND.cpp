// "Pellarin NAND" (ID 174): the user blocks 0 .. U - 6 (U = image blocks -
// M) stay in place, a bad one replaced from the pool above them (upward from
// N - M - 5); logical U - 5 .. U - 1 are the five table blocks on the five
// highest good blocks of each socket, tagged in page 0's spare area: a
// two-bit-per-block bad-block table (BBT, three copies) and a 16-bit-per-
// block replacement map (BBM, two copies), each page with a 3-byte Hamming
// code per 512-byte sector in its spare area. Logical blocks from U on have
// no block. A socket whose replacements would reach its table blocks fails.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SpecialMark.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgr_Pellarin_NAND : public BadBlockMgr {
public:
    explicit BBMgr_Pellarin_NAND(const BB_SCHEME_ARGS& a);
    ~BBMgr_Pellarin_NAND() override = default;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override {
        const u32 below = m_dev_blocks > M() ? m_dev_blocks - M() : 0;
        return m_img_blocks < below ? m_img_blocks : below;
    }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_special_mark.get(); }

private:
    static constexpr u32 kTableBlocks = 5;
    static constexpr u32 kCodesAt = 40;  // spare byte of the first sector's code
    static constexpr u32 kNone = 0xFFFFFFFFu;

    u32 M() const { return m_blk_bad_max; }
    u32 U() const { return m_img_blocks - M(); }
    u32 PoolFirst() const { return m_dev_blocks - M() - 5; }
    // Both tables of every socket; true when a failed socket's report was
    // answered with stop.
    bool MapTableGenerate();
    // The (j + 1)-th good block of the pool below the socket's table blocks;
    // kNone when there is none.
    u32 FindReplacement(u32 block, u32 index, u32 d) const;
    void UPDATE_BBT(u32 block, u8* table);
    void UPDATE_BBM(u32 block, u8* map, u32 replacement);
    void InsertTableMarker(u32 logical, u8* page) const;
    // The codes of the page's main sectors into its spare area.
    void CodesStore(u8* page) const;
    u32 CodeBytes() const;

    u32 m_bbt_pages;
    u32 m_bbm_pages;  // R
    u16 m_marker_len;
    u32 m_pool_top;
    u32 m_table_blk[MAX_SOCKET_NUM][kTableBlocks];
    bool m_failed[MAX_SOCKET_NUM];
    HeapArray<u8> m_blank_page;
    HeapArray<u8> m_bbt[MAX_SOCKET_NUM];   // m_bbt_pages main areas
    HeapArray<u8> m_bbm[MAX_SOCKET_NUM];   // R main areas
    HeapArray<u8> m_page[MAX_SOCKET_NUM];  // the table page handed out, spare included
    HostArray<u16> m_special_mark;
};

BB_SCHEME_UNIT(BBMgr_Pellarin_NAND, 174, "Pellarin NAND", "..\\BBMgr_Pellarin_NAND")

BBMgr_Pellarin_NAND::BBMgr_Pellarin_NAND(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_bbt_pages(0), m_bbm_pages(0), m_marker_len(4), m_pool_top(0), m_table_blk{}, m_failed{} {}

u32 BBMgr_Pellarin_NAND::CodeBytes() const {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    return m_dev_word_size == 2 ? 6 * ((sectors + 1) / 2) : 3 * sectors;
}

void BBMgr_Pellarin_NAND::Initialize() {
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    const u32 MB = m_mainarea_sz_bytes;
    const u32 W = m_mainarea_sz_words;
    m_bbt_pages = MB ? (N + 4 * MB - 1) / (4 * MB) : 0;
    m_bbm_pages = MB ? 2 * N / MB : 0;
    if (m_bbm_pages < 1024 && W > 512) ++m_bbm_pages;
    m_blank_page = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, PellarinText::kBlankPageNoMemory);
    std::memset(m_blank_page.get(), 0xFF, m_page_sz_bytes);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_bbm[d] = HeapTake<u8>(m_api_p, (size_t)m_bbm_pages * MB, __LINE__, _BBFileName, PellarinText::kBbmNoMemory);
        m_bbt[d] = HeapTake<u8>(m_api_p, (size_t)m_bbt_pages * MB, __LINE__, _BBFileName, PellarinText::kBbtNoMemory);
        m_page[d] = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, PellarinText::kBbtNoMemory);
        m_failed[d] = false;
    }
    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kImageTooLarge);
    // U - 5 must not wrap: the five table blocks lie below U.
    if (m_img_blocks < M() + kTableBlocks)
        MgrErrorRaisef(553, __LINE__, _BBFileName, PellarinText::kTooFewImageBlocks, m_img_blocks, M());
    // The codes and the marker must lie inside the spare area.
    const u32 spareNeeds = kCodesAt + CodeBytes();
    if (m_spare_sz_bytes < spareNeeds)
        MgrErrorRaisef(553, __LINE__, _BBFileName, PellarinText::kSpareTooSmall, m_spare_sz_bytes, spareNeeds);
    if (!m_special_mark)
        m_special_mark = StandardSpecialBBMarkRead(*this, m_api_p, m_dev_word_size, m_mainarea_sz_words, _BBFileName);
    m_pool_top = N - M() - 1;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        for (u32 i = 0; i < kTableBlocks; ++i) m_table_blk[d][i] = U() - kTableBlocks + i;
}

bool BBMgr_Pellarin_NAND::BadBlocksReadNotify() {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_failed[d] = false;
        for (u32 j = 0; j < m_bad_blk_listed[d]; ++j) m_bad_blk_list[d][j].replace_blk = m_bad_blk_list[d][j].blk;
    }
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) {
        for (u32 b = U() - kTableBlocks; b < U(); ++b) m_api_p->BlockSelectedSet(1, b, true);
        for (u32 b = m_dev_blocks - M(); b < m_dev_blocks; ++b) {
            m_api_p->BlockSelectedSet(0, b, true);
            m_api_p->BlockSelectedSet(1, b, false);
        }
        stop = MapTableGenerate();
    }
    m_api_p->BlockSelectionCommit();
    return stop;
}

bool BBMgr_Pellarin_NAND::MapTableGenerate() {
    const u32 N = m_dev_blocks;
    if (N > 8192) MgrErrorRaise(553, __LINE__, _BBFileName, PellarinText::kBbmTooLarge);
    const u32 MB = m_mainarea_sz_bytes;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        std::memset(m_bbm[d].get(), 0xFF, (size_t)m_bbm_pages * MB);
        std::memset(m_bbt[d].get(), 0xFF, (size_t)m_bbt_pages * MB);
        const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
        // The table blocks: the i-th highest good block of the socket.
        const ReserveArea top(PoolFirst(), N, ReserveArea::kDownward);
        u32 unplaced = kNone;
        for (u32 i = 0; i < kTableBlocks; ++i)
            if (!top.NthFree(bad, i + 1, &m_table_blk[d][i])) unplaced = N;
        for (u32 j = 0; j < bad.size() && unplaced == kNone; ++j) {
            const u32 b = bad[j];
            UPDATE_BBT(b, m_bbt[d].get());
            if (b + 6 > N - M()) continue;  // only user blocks, b <= N - M - 6
            const u32 r = FindReplacement(b, j, d);
            if (r == kNone) {
                unplaced = b;
                break;
            }
            m_bad_blk_list[d][j].replace_blk = r;
            UPDATE_BBM(b, m_bbm[d].get(), r);
        }
        if (unplaced == kNone) continue;
        // Nothing of the socket is moved, and it gets no tables.
        for (u32 j = 0; j < bad.size(); ++j) m_bad_blk_list[d][j].replace_blk = m_bad_blk_list[d][j].blk;
        for (u32 i = 0; i < kTableBlocks; ++i) m_table_blk[d][i] = U() - kTableBlocks + i;
        m_failed[d] = true;
        char line[128];
        std::snprintf(line, sizeof line, PellarinText::kPoolUsedUp, (unsigned)unplaced, (int)SocketNumChange(d + 1));
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
    }
    return stop;
}

u32 BBMgr_Pellarin_NAND::FindReplacement(u32, u32 index, u32 d) const {
    // The pool ends below the lowest of the socket's table blocks.
    const ReserveArea pool(PoolFirst(), m_table_blk[d][kTableBlocks - 1], ReserveArea::kUpward);
    u32 r = kNone;
    if (!pool.NthFree(BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]), index + 1, &r)) return kNone;
    return r;
}

void BBMgr_Pellarin_NAND::UPDATE_BBT(u32 block, u8* table) {
    u32 at = 0;
    u32 bit = 0;
    if (m_dev_word_size == 2) {
        // Word block / 8, high byte first; bits 2 (block mod 8) and + 1.
        const u32 wbit = 2 * (block % 8);
        at = 2 * (block / 8) + (wbit >= 8 ? 0 : 1);
        bit = wbit % 8;
    } else {
        at = block / 4;
        bit = 2 * (block % 4);
    }
    if (at >= m_bbt_pages * m_mainarea_sz_bytes) MgrErrorRaise(553, __LINE__, _BBFileName, PellarinText::kBadBbt);
    table[at] = (u8)(table[at] & ~(3u << bit));
}

void BBMgr_Pellarin_NAND::UPDATE_BBM(u32 block, u8* map, u32 replacement) {
    const u64 at = 2ull * block;
    if (at + 2 > (u64)m_bbm_pages * m_mainarea_sz_bytes)
        MgrErrorRaisef(553, __LINE__, _BBFileName, PellarinText::kBbmPastPages, block, m_bbm_pages);
    const u16 v = (u16)(replacement - PoolFirst());
    if (m_dev_word_size == 2)
        PutBE16(map + at, v);
    else
        PutLE16(map + at, v);
}

void BBMgr_Pellarin_NAND::InsertTableMarker(u32 logical, u8* page) const {
    static const char* const kMarkers[kTableBlocks] = {PellarinText::kMarkerNfi, PellarinText::kMarkerBbt0,
                                                       PellarinText::kMarkerBbt1, PellarinText::kMarkerBbm0,
                                                       PellarinText::kMarkerBbm1};
    const u32 i = logical - (U() - kTableBlocks);
    page[m_mainarea_sz_bytes + 1] = 0x00;
    std::memcpy(page + m_page_sz_bytes - m_marker_len, kMarkers[i], m_marker_len);
}

void BBMgr_Pellarin_NAND::CodesStore(u8* page) const {
    const u32 MB = m_mainarea_sz_bytes;
    u8* spare = page + MB + kCodesAt;
    const u32 sectors = MB / 512;
    if (m_dev_word_size != 2) {
        for (u32 s = 0; s < sectors; ++s) ECC_Hamming_3BYTE(page + 512 * s, spare + 3 * s, 1);
        return;
    }
    for (u32 p = 0; 2 * p < sectors; ++p) {
        u8 e0[3];
        u8 e1[3] = {0, 0, 0};
        ECC_Hamming_3BYTE(page + 1024 * p, e0, 2);
        if (2 * p + 1 < sectors) ECC_Hamming_3BYTE(page + 1024 * p + 512, e1, 2);
        u8* o = spare + 6 * p;
        o[0] = e0[1];
        o[1] = e0[0];
        o[2] = e1[0];
        o[3] = e0[2];
        o[4] = e1[2];
        o[5] = e1[1];
    }
}

void BBMgr_Pellarin_NAND::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 first = U() - kTableBlocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (logical >= U()) {
            phys[d] = BLOCK_UNMAPPED;
        } else if (logical >= first) {
            phys[d] = m_table_blk[d][logical - first];
        } else {
            phys[d] = BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]).ReplacementOf(logical);
        }
    }
}

void BBMgr_Pellarin_NAND::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 first = U() - kTableBlocks;
    if (block < first || block >= U()) return;
    mode = DATA_MODE_PER_DUT;
    const u32 MB = m_mainarea_sz_bytes;
    const bool bbm = block >= U() - 2;
    const u32 pages = bbm ? m_bbm_pages : m_bbt_pages;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_failed[d]) {
            data[d] = nullptr;
            continue;
        }
        if (page >= pages && page != 0) {
            data[d] = m_blank_page.get();
            continue;
        }
        u8* p = m_page[d].get();
        std::memset(p, 0xFF, m_page_sz_bytes);
        if (page < pages) {
            std::memcpy(p, (bbm ? m_bbm[d] : m_bbt[d]).get() + (size_t)page * MB, MB);
            CodesStore(p);
        }
        if (page == 0) InsertTableMarker(block, p);
        data[d] = p;
    }
}
