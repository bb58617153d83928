// "Samsung Windows CE style": each socket's highest good block holds the
// image's first page and, in its pages 1 to P - 1, the BBFI: a run of 16-bit
// slots, slot 0 the count of blocks the remap used, then one slot per block
// (0xFFFF for a good block, else its replacement, taken from the top of the
// chip downward). A slot run that fills a page's main area is followed by a
// copy of the image's first spare area with its own Hamming code. The rest of
// the image moves down one page. Logical block N - M - 1 carries each
// socket's table.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgr_SamMS : public BadBlockMgr {
public:
    static constexpr u32 kMarkerOffset = 2;

    explicit BBMgr_SamMS(const BB_SCHEME_ARGS& a);
    ~BBMgr_SamMS() override;

    void Initialize() override;
    // N - M - 1 to the socket's table block; others by the socket's BBFI.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // min(image blocks, N - M).
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    // The slot of block j in a BBFI.
    u8* GetPointerToBlockInBBFI(u8* table, u32 block) const;

private:
    struct Record {
        u32 m_table_blk;
        u32 m_used_cnt;
        u32 m_next_repl;
        bool built;  // table made; false: the socket failed
    };

    // The slot index of block j.
    u32 SlotOf(u32 block) const;
    void TooMany(u32 d, bool& stop);
    // Builds the socket's BBFI; false when the used count reached M.
    bool TableBuild(u32 d);

    Record m_rec[MAX_SOCKET_NUM];
    u32 m_bbfi_bytes;
    u32 m_spare_bytes;
    HostArray<u8> m_bbfi[MAX_SOCKET_NUM];
    HostArray<u8> m_first_page;
    HostArray<u8> m_carry_page;
    HostArray<u8> m_first_spare;
};

BB_SCHEME_UNIT(BBMgr_SamMS, 16, "Samsung Windows CE style", "..\\BBMgr_SamMS")

BBMgr_SamMS::BBMgr_SamMS(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_rec{}, m_bbfi_bytes(0), m_spare_bytes(m_spare_sz_words * m_dev_word_size) {}

BBMgr_SamMS::~BBMgr_SamMS() { dbgprintf("%s", SamMsText::kDtor); }

void BBMgr_SamMS::Initialize() {
    const u32 page = m_page_sz_bytes;
    if (!m_first_page) m_first_page.Take(m_api_p, page, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    if (!m_carry_page) m_carry_page.Take(m_api_p, page, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    if (!m_first_spare) m_first_spare.Take(m_api_p, m_spare_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    u8* first = m_first_page.get();
    if (m_api_p->ImageBufGet(0, &first, page) < page)
        MgrErrorRaise(552, __LINE__, _BBFileName, SamMsText::kImageBufGet);
    if (first != m_first_page.get()) std::memcpy(m_first_page.get(), first, page);
    std::memcpy(m_first_spare.get(), m_first_page.get() + m_mainarea_sz_bytes, m_spare_bytes);
    const u64 bbfi = (u64)(m_pages_per_blk ? m_pages_per_blk - 1 : 0) * page;
    if (bbfi == 0 || bbfi > 0xFFFFFFFFull) MgrErrorRaise(553, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    m_bbfi_bytes = (u32)bbfi;
    for (auto& t : m_bbfi)
        if (!t) t.Take(m_api_p, m_bbfi_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    BadBlockMgr::Initialize();
}

u32 BBMgr_SamMS::NumBlocksProgGet() {
    const u32 user = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < user ? m_img_blocks : user;
}

u32 BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BBMgr_SamMS::SlotOf(u32 block) const {
    const u32 W = m_mainarea_sz_words;
    return 1 + block + m_spare_sz_words * ((block + 1) / W);
}

u8* BBMgr_SamMS::GetPointerToBlockInBBFI(u8* table, u32 block) const { return table + 2u * SlotOf(block); }

void BBMgr_SamMS::TooMany(u32 d, bool& stop) {
    char line[96];
    std::snprintf(line, sizeof line, SamMsText::kTooManyBad, (int)SocketNumChange(d + 1));
    m_api_p->EvtLogPost(line);
    if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
}

bool BBMgr_SamMS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        Record& r = m_rec[d];
        r.built = false;
        if (!TableBuild(d)) TooMany(d, stop);
    }
    return stop;
}

bool BBMgr_SamMS::TableBuild(u32 d) {
    const u32 N = m_dev_blocks;
    const u32 M = m_blk_bad_max;
    const u32 W = m_mainarea_sz_words;
    const u32 S = m_spare_sz_words;
    const BadListView L(m_bad_blk_list[d], m_bad_blk_listed[d]);
    Record& r = m_rec[d];
    u8* table = m_bbfi[d].get();
    std::memset(table, 0xFF, m_bbfi_bytes);
    r.m_used_cnt = 0;
    r.m_next_repl = 0;

    // The table block: the highest good block, no lower than N - 2 - M.
    const long long lowest = (long long)N - 2 - (long long)M;
    long long blk = (long long)N - 1;
    while (blk > lowest && blk >= 0 && L.Contains((u32)blk)) {
        ++r.m_used_cnt;
        --blk;
    }
    if (blk < 0 || r.m_used_cnt >= M) return false;
    r.m_table_blk = (u32)blk;
    r.m_next_repl = r.m_table_blk - 1;

    // Replacements from the block below the table block downward.
    const ReserveArea below(0, r.m_table_blk, ReserveArea::kDownward);
    ReserveArea::Walk walk(below, L);
    const u32 top_skipped = r.m_used_cnt;
    const u32 page_slots = W + S;
    for (u32 j = 0; j < N; ++j) {
        const u32 slot = SlotOf(j);
        if (2u * slot + 2u > m_bbfi_bytes) return false;
        if (L.Contains(j)) {
            u32 repl = 0;
            if (!walk.Take(&repl)) return false;
            PutLE16(table + 2u * slot, (u16)repl);
            r.m_used_cnt = top_skipped + walk.Consumed();
            r.m_next_repl = walk.Next();
        }
        // The entry that fills a page's main slots: the first spare area
        // follows, its bytes 8-10 the code of the 512 bytes before it.
        if (slot % page_slots == W - 1) {
            const u32 spare_at = 2u * (slot + 1);
            if (spare_at + m_spare_bytes <= m_bbfi_bytes && spare_at >= m_mainarea_sz_bytes) {
                std::memcpy(table + spare_at, m_first_spare.get(), m_spare_bytes);
                if (m_spare_bytes >= 11) {
                    make_ecc_512(table + spare_at - m_mainarea_sz_bytes);
                    table[spare_at + 8] = ecc_gen[0];
                    table[spare_at + 9] = ecc_gen[1];
                    table[spare_at + 10] = ecc_gen[2];
                }
            }
        }
    }
    r.m_used_cnt = top_skipped + walk.Consumed();
    if (r.m_used_cnt >= M) return false;
    PutLE16(table, (u16)r.m_used_cnt);
    r.built = true;
    return true;
}

void BBMgr_SamMS::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 table_logical = m_dev_blocks - m_blk_bad_max - 1;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const Record& r = m_rec[d];
        if (!r.built || logical >= m_dev_blocks) {
            phys[d] = BLOCK_UNMAPPED;
        } else if (logical == table_logical) {
            phys[d] = r.m_table_blk;
        } else {
            const u16 e = GetLE16(GetPointerToBlockInBBFI(m_bbfi[d].get(), logical));
            phys[d] = e == 0xFFFF ? logical : e;
        }
    }
}

void BBMgr_SamMS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 P = m_pages_per_blk;
    if (block == m_dev_blocks - m_blk_bad_max - 1) {
        if (page >= P) MgrErrorRaise(553, __LINE__, _BBFileName, SamMsText::kBadBfi);
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
            data[d] = page == 0 ? m_first_page.get() : m_bbfi[d].get() + (size_t)(page - 1) * m_page_sz_bytes;
        return;
    }
    if (page + 1 < P) {
        BadBlockMgr::PageDataGet(block, page + 1, mode, data, info);
        return;
    }
    // The last page carries page 0 of the next block.
    const bool last_in_window = block + 1 == info.first_block + info.num_blocks;
    if (block + 1 < m_img_blocks && !last_in_window) {
        BadBlockMgr::PageDataGet(block + 1, 0, mode, data, info);
        return;
    }
    mode = DATA_MODE_COMMON;
    u8* carry = m_carry_page.get();
    if (block + 1 >= m_img_blocks) {
        std::memset(carry, 0xFF, m_page_sz_bytes);
    } else {
        const u64 off = (u64)(block + 1) * P * m_page_sz_bytes;
        u8* got = carry;
        if (off > 0xFFFFFFFFull || m_api_p->ImageBufGet((u32)off, &got, m_page_sz_bytes) < m_page_sz_bytes)
            MgrErrorRaise(552, __LINE__, _BBFileName, SamMsText::kImageBufGet);
        if (got != carry) std::memcpy(carry, got, m_page_sz_bytes);
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = carry;
}
