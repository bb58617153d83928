// The Kelvantor2 region scheme with three language groups ending 330 blocks
// before the chip's end and a tail region.
#include "bbm/remap/BBMgr_Kelvantor2.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_Kelvantor2, 51, "Kelvantor2", "..\\BBMgr_Kelvantor2")

namespace {
const BBMgr_Kelvantor2::Run kRuns51[] = {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {3, 3}};
// Group block offsets 0, 1, 2, 3, 68, 69 (two tables, their check words, a
// third table and its check words).
const u32 kGroupBlocks[6] = {0, 1, 2, 3, 68, 69};
}  // namespace

BBMgr_Kelvantor2::BBMgr_Kelvantor2(const BB_SCHEME_ARGS& a) : BBMgr_Kelvantor2(a, _BBFileName) {}

BBMgr_Kelvantor2::BBMgr_Kelvantor2(const BB_SCHEME_ARGS& a, const char* unitFile)
    : BBMgr_Skip(a, unitFile), m_file(unitFile), m_groups(0), m_group0(0), m_A(0), m_run_blk{}, m_group_blk{},
      m_workspace(nullptr), m_shared_failed{}, m_main_bytes(m_mainarea_sz_bytes),
      m_page_bytes(m_page_sz_bytes) {
    const u32 N = m_dev_blocks;
    Layout l{};
    l.runs = kRuns51;
    l.run_cnt = 8;
    l.run_end = 192;
    l.fixed[0] = {1, 65};
    l.fixed[1] = {19, 193};
    l.fixed[2] = {21, 449};
    l.fixed[3] = {23, 513};
    l.fixed[4] = {24, N - 330};
    l.fixed[5] = {25, N};
    l.fixed_cnt = 6;
    l.search[0] = {0, 1};
    l.search[1] = {20, 193};
    l.search[2] = {22, 449};
    l.regions[0] = {1, 64};
    l.regions[1] = {193, 448};
    l.regions[2] = {449, 512};
    l.regions[3] = {513, N - 1525};
    l.tables[0] = {79, 90, 92, 7, 2};
    l.table_cnt = 1;
    l.group_ws = 0;
    l.ws_blocks = 100;
    l.tail = true;
    l.dtor = Kelvantor2Text::kDtor;
    LayoutSet(l, 3, N - 1524);
    for (auto& d : m_run_blk)
        for (auto& r : d) r = kNone;
}

BBMgr_Kelvantor2::~BBMgr_Kelvantor2() {
    dbgprintf("%s", m_layout.dtor);
}

void BBMgr_Kelvantor2::LayoutSet(const Layout& layout, u32 groups, u32 group0) {
    m_layout = layout;
    m_groups = groups;
    m_group0 = group0;
}

void BBMgr_Kelvantor2::Initialize() {
    m_A = m_main_bytes * m_pages_per_blk;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if (!m_mgmt_page[d]) m_mgmt_page[d].Take(m_api_p, m_page_bytes, __LINE__, m_file, BBText::kNoEnoughMemory);
    u8* area = nullptr;
    const u32 size = m_api_p->WorkspaceGet(&area);
    const u64 need = (u64)m_layout.ws_blocks * BlockBytes();
    if (area == nullptr || size < need)
        MgrErrorRaisef(545, __LINE__, m_file, Kelvantor2Text::kWorkspaceTooSmall, (unsigned)size, (unsigned)need);
    m_workspace = area;
    for (u32 t = 0; t < m_layout.table_cnt; ++t) {
        ImageBlockRead(m_layout.tables[t].img, m_layout.tables[t].ws);
        ImageBlockRead(m_layout.tables[t].img + 1, m_layout.tables[t].ws + 1);
    }
    for (u32 g = 0; g < m_groups; ++g)
        for (u32 i = 0; i < 6; ++i) ImageBlockRead(Group(g) + kGroupBlocks[i], m_layout.group_ws + 30 * g + i);
    m_api_p->BlockSelectedSet(1, 65, true);
    m_api_p->BlockSelectionCommit();
    BadBlockMgr::Initialize();
}

// A block the image does not reach holds no pointers (0xFF), as a block past
// the image is programmed; a short copy inside the image is an error.
void BBMgr_Kelvantor2::ImageBlockRead(u32 image_block, u32 ws_block) {
    u8* dst = WorkspaceBlock(ws_block);
    const u32 bw = BlockBytes();
    std::memset(dst, 0xFF, bw);
    const u64 off = (u64)image_block * bw;
    if (image_block >= m_img_blocks || off > 0xFFFFFFFFu) return;
    u8* buf = dst;
    const u32 got = m_api_p->ImageBufGet((u32)off, &buf, bw);
    if (got == 0) {
        std::memset(dst, 0xFF, bw);
        return;
    }
    if (got != bw) MgrErrorRaise(552, __LINE__, m_file, Kelvantor2Text::kImageBufGetFailed);
    if (buf != dst) std::memcpy(dst, buf, bw);
}

u32 BBMgr_Kelvantor2::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_Kelvantor2::Search_Valid_Block(u32 d, u32 start) const {
    const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
    u32 x = start;
    while (x < m_dev_blocks && bad.Contains(x)) ++x;
    return x;
}

u32 BBMgr_Kelvantor2::Assign_Dynamic_Region(u32 d, u32 start, u32 n, u32 limit) const {
    const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
    u32 x = start;
    for (;;) {
        if (x >= limit || limit - x < n) return kNone;
        u32 last = kNone;
        for (u32 b = x; b < x + n; ++b)
            if (bad.Contains(b)) last = b;
        if (last == kNone) return x;
        x = last + 1;
    }
}

void BBMgr_Kelvantor2::Store_Address_Into_Managment_Block(u32 d, u32 slot, u32 block) {
    const u32 at = slot < 100 ? 10 + 4 * slot : slot < 200 ? 128 + 4 * (slot % 100) : 256 + 4 * (slot % 200);
    if (at + 4 > m_page_bytes) return;
    PutBE32(m_mgmt_page[d].get() + at, block * m_A);
}

void BBMgr_Kelvantor2::Store_ECC_Into_Managment_Block(u32 d, u32 which, u32 word) {
    PutBE32(m_mgmt_page[d].get() + (which == 0 ? 124 : 252), word);
}

u32 BBMgr_Kelvantor2::tools_calculate_ecc(const u8* data, u32 len) {
    if (len > 255) len = 255;
    // Positions 8 * index + bit: bits 0-2 of a position give the column
    // parities, bits 3 and up the line parities of the byte index.
    const SwHammingParities h = SwHammingParity(data, len, 11);
    const auto P = [&](u32 m) { return (h.p >> m) & 1u; };
    const auto Q = [&](u32 m) { return (h.q >> m) & 1u; };
    const u32 c = Q(0) << 7 | P(0) << 6 | Q(1) << 5 | P(1) << 4 | Q(2) << 3 | P(2) << 2;
    u32 rl = P(3) << 6 | Q(3) << 7 | P(4) << 4 | Q(4) << 5;
    u32 rh = 0;
    if (len > 4) {
        rl |= P(5) << 2 | Q(5) << 3 | P(6) | Q(6) << 1;
        rh = P(7) << 6 | Q(7) << 7 | P(8) << 4 | Q(8) << 5 | P(9) << 2 | Q(9) << 3;
    }
    return (u32)ReverseBits8((u8)c) << 16 | (u32)ReverseBits8((u8)rh) << 8 | ReverseBits8((u8)rl);
}

void BBMgr_Kelvantor2::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    const u32 bw = BlockBytes();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_shared_failed[d] = false;
        for (auto& r : m_run_blk[d]) r = kNone;
        for (auto& g : m_group_blk[d]) g[0] = g[1] = kNone;
        if (m_mgmt_page[d]) {
            u8* p = m_mgmt_page[d].get();
            std::memset(p, 0xFF, m_page_bytes);
            std::memcpy(p, Kelvantor2Text::kTag, 10);
            for (u32 i = 0; i < m_layout.fixed_cnt; ++i)
                Store_Address_Into_Managment_Block(d, m_layout.fixed[i].slot, m_layout.fixed[i].block);
        }
        if (!m_workspace) continue;
        for (u32 t = 0; t < m_layout.table_cnt; ++t) {
            const Table& tb = m_layout.tables[t];
            std::memcpy(WorkspaceBlock(tb.dut + 2 * d), WorkspaceBlock(tb.ws), bw);
            std::memcpy(WorkspaceBlock(tb.dut + 2 * d + 1), WorkspaceBlock(tb.ws + 1), bw);
        }
        for (u32 g = 0; g < m_groups; ++g)
            for (u32 i = 0; i < 6; ++i) {
                const u32 w = m_layout.group_ws + 30 * g;
                std::memcpy(WorkspaceBlock(w + 6 * (d + 1) + i), WorkspaceBlock(w + i), bw);
            }
    }
}

bool BBMgr_Kelvantor2::FailSocket(u32 d, const char* line) {
    m_api_p->EvtLogPost(line);
    for (auto& r : m_run_blk[d]) r = kNone;
    return !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

// Fills DUT d's management page and runs; true: the socket failed and the
// host asked to stop.
bool BBMgr_Kelvantor2::ChooseBlocks(u32 d) {
    const u32 listed = m_bad_blk_listed[d];
    char line[128];
    if (listed > kMaxListed) {
        std::snprintf(line, sizeof line, Kelvantor2Text::kTooManyListed, (unsigned)listed,
                      (int)SocketNumChange(d + 1));
        return FailSocket(d, line);
    }
    for (const FixedSlot& s : m_layout.search) Store_Address_Into_Managment_Block(d, s.slot, Search_Valid_Block(d, s.block));
    u32 x = 65, slot = 2;
    for (u32 j = 0; j < m_layout.run_cnt; ++j) {
        const Run& r = m_layout.runs[j];
        const u32 at = Assign_Dynamic_Region(d, x, r.n, m_layout.run_end);
        if (at == kNone) {
            std::snprintf(line, sizeof line, Kelvantor2Text::kRunNotFound, (unsigned)r.n, (unsigned)m_layout.run_end,
                          (int)SocketNumChange(d + 1));
            return FailSocket(d, line);
        }
        m_run_blk[d][j] = at;
        Store_Address_Into_Managment_Block(d, slot++, at);
        if (r.slots >= 2) Store_Address_Into_Managment_Block(d, slot++, at + r.n);
        if (r.slots >= 3) Store_Address_Into_Managment_Block(d, slot++, at + r.n);
        x = at + r.n;
    }
    u8* p = m_mgmt_page[d].get();
    Store_ECC_Into_Managment_Block(d, 0, tools_calculate_ecc(p, 128));
    const u32 N = m_dev_blocks;
    for (u32 g = 0; g < m_groups; ++g) {
        const u32 G = Group(g);
        const u32 a = Assign_Dynamic_Region(d, G, 2, N);
        const u32 b = a == kNone ? kNone : Assign_Dynamic_Region(d, a + 2, 2, N);
        m_group_blk[d][g][0] = a;
        m_group_blk[d][g][1] = b;
        Store_Address_Into_Managment_Block(d, 100 + 6 * g, a == kNone ? N : a);
        Store_Address_Into_Managment_Block(d, 101 + 6 * g, b == kNone ? N : b);
        Store_Address_Into_Managment_Block(d, 102 + 6 * g, G + 68);
        const u32 y = Search_Valid_Block(d, G + 68);
        Store_Address_Into_Managment_Block(d, 103 + 6 * g, y);
        Store_Address_Into_Managment_Block(d, 104 + 6 * g, Search_Valid_Block(d, y + 1));
        Store_Address_Into_Managment_Block(d, 105 + 6 * g, G + 398);
    }
    Store_ECC_Into_Managment_Block(d, 1, tools_calculate_ecc(p + 128, 128));
    for (u32 k = 0; k < listed; ++k) Store_Address_Into_Managment_Block(d, 200 + k, m_bad_blk_list[d][k].blk);
    return false;
}

bool BBMgr_Kelvantor2::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_bad_blk_list[d] || !m_mgmt_page[d]) continue;
        if (ChooseBlocks(d)) stop = true;
    }
    if (!m_workspace) return stop;
    const u32 bw = BlockBytes();
    const u32 N = m_dev_blocks;
    // Moves each pointer of DUT 0's copy of a table to the block its block
    // maps to on each socket (target(k, blk)), writing socket k's copy and
    // its check word; an unmoved pointer keeps the image's word and check.
    const auto relocate = [&](u32 table, u32 check_delta, u32 dut_step, const auto& target) {
        const u8* src = WorkspaceBlock(table);
        for (u32 o = 0; o + 4 <= bw; o += 4) {
            const u32 v = GetBE32(src + o);
            if (v == 0xFFFFFFFFu) continue;
            const u32 blk = v / m_A;
            if (blk >= N) {
                dbgprintf(Kelvantor2Text::kDbgPointerPastEnd, (unsigned)v);
                continue;
            }
            u32 phys[MAX_SOCKET_NUM];
            target(blk, phys);
            for (u32 k = 0; k < MAX_SOCKET_NUM; ++k) {
                if (phys[k] == blk || phys[k] >= N) continue;
                const u32 nv = v + m_A * phys[k] - m_A * blk;
                u8 bytes[4];
                PutBE32(bytes, nv);
                std::memcpy(WorkspaceBlock(table + dut_step * k) + o, bytes, 4);
                PutBE32(WorkspaceBlock(table + dut_step * k + check_delta) + o, tools_calculate_ecc(bytes, 4));
            }
        }
    };
    const auto translate = [&](u32 blk, u32* phys) { BlockNumTranslate(blk, phys); };
    for (u32 g = 0; g < m_groups; ++g) {
        const u32 w = m_layout.group_ws + 30 * g;
        relocate(w + 6, 2, 6, translate);
        relocate(w + 7, 2, 6, translate);
        relocate(w + 10, 1, 6, translate);
    }
    for (u32 t = 0; t < m_layout.table_cnt; ++t) {
        const Table& tb = m_layout.tables[t];
        relocate(tb.dut, 1, 2, [&](u32, u32* phys) {
            for (u32 k = 0; k < MAX_SOCKET_NUM; ++k) {
                const u32 r = m_run_blk[k][tb.run];
                phys[k] = r == kNone ? kNone : r + tb.off;
            }
        });
    }
    return stop;
}

u32 BBMgr_Kelvantor2::Skip(u32 d, u32 logical, u32 start, u32 last, bool* shared) const {
    const u32 phys = SkipBlockGet(d, logical, start);
    if (phys <= last) return phys;
    *shared = true;
    return last;
}

u32 BBMgr_Kelvantor2::Map(u32 d, u32 l, bool* shared) const {
    const u32 N = m_dev_blocks;
    const Layout& L = m_layout;
    *shared = false;
    if (l >= N) return l;
    if (l == 0) return Skip(d, 0, 0, N - 1, shared);
    if (l < 65) return Skip(d, l, L.regions[0].lo, L.regions[0].hi, shared);
    if (l < L.run_end) {
        u32 at = 65;
        for (u32 j = 0; j < L.run_cnt; ++j) {
            if (l < at + L.runs[j].n) {
                const u32 r = m_run_blk[d][j];
                return r == kNone ? kNone : r + (l - at);
            }
            at += L.runs[j].n;
        }
        *shared = true;
        return L.run_end;
    }
    if (l < m_group0) {
        for (u32 i = 1; i < 4; ++i)
            if (l >= L.regions[i].lo && l <= L.regions[i].hi)
                return Skip(d, l, L.regions[i].lo, L.regions[i].hi, shared);
        return l;
    }
    if (l < m_group0 + 398 * m_groups) {
        const u32 g = (l - m_group0) / 398, r = (l - m_group0) % 398, G = Group(g);
        const u32 a = m_group_blk[d][g][0], b = m_group_blk[d][g][1];
        if (r < 2) return a == kNone ? kNone : a + r;
        if (r < 4) return b == kNone ? kNone : b + r - 2;
        if (r < 68) return b == kNone ? kNone : Skip(d, b + 2 + (r - 4), b + 2, G + 67, shared);
        return Skip(d, l, G + 68, G + 397, shared);
    }
    return Skip(d, l, m_group0 + 398 * m_groups, N - 1, shared);
}

void BBMgr_Kelvantor2::BlockNumTranslate(u32 l, u32* phys) {
    bool shared = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = Map(d, l, &shared);
}

void BBMgr_Kelvantor2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const size_t at = (size_t)page * m_page_bytes;
    if ((block == 0 || block == 65) && page == 0) {
        mode = DATA_MODE_PER_DUT;
        for (u32 k = 0; k < MAX_SOCKET_NUM; ++k) data[k] = m_mgmt_page[k].get();
        return;
    }
    // A logical block that shares its socket's block with the block's own
    // logical block gets no data there when it is blank; with data it fails
    // the socket, never programming the block twice.
    bool any_shared = false;
    u8* own[MAX_SOCKET_NUM] = {};
    for (u32 k = 0; k < MAX_SOCKET_NUM; ++k) {
        bool shared = false;
        Map(k, block, &shared);
        if (!shared) continue;
        any_shared = true;
        const u8* p = data[k];
        bool blank = true;
        for (u32 i = 0; p && i < m_page_bytes && blank; ++i) blank = p[i] == 0xFF;
        if (!blank && !m_shared_failed[k]) {
            m_shared_failed[k] = true;
            char line[128];
            bool s2 = false;
            std::snprintf(line, sizeof line, Kelvantor2Text::kSharedBlockData, (unsigned)block,
                          (unsigned)Map(k, block, &s2), (int)SocketNumChange(k + 1));
            m_api_p->EvtLogPost(line);
            m_api_p->SocketFailReport(AlgorithmTypes::PROGRAM, (u8)(1u << k), block * m_pages_per_blk + page, 1);
        }
        own[k] = nullptr;
    }
    if (any_shared) {
        for (u32 k = 0; k < MAX_SOCKET_NUM; ++k) {
            bool shared = false;
            Map(k, block, &shared);
            own[k] = shared ? nullptr : data[k];
        }
        mode = DATA_MODE_PER_DUT;
        for (u32 k = 0; k < MAX_SOCKET_NUM; ++k) data[k] = own[k];
        return;
    }
    if (!m_workspace) return;
    for (u32 t = 0; t < m_layout.table_cnt; ++t) {
        const Table& tb = m_layout.tables[t];
        if (block == tb.img || block == tb.img + 1) {
            mode = DATA_MODE_PER_DUT;
            for (u32 k = 0; k < MAX_SOCKET_NUM; ++k) data[k] = WorkspaceBlock(tb.dut + 2 * k + (block - tb.img)) + at;
            return;
        }
    }
    for (u32 g = 0; g < m_groups; ++g)
        for (u32 i = 0; i < 6; ++i)
            if (block == Group(g) + kGroupBlocks[i]) {
                mode = DATA_MODE_PER_DUT;
                for (u32 k = 0; k < MAX_SOCKET_NUM; ++k)
                    data[k] = WorkspaceBlock(m_layout.group_ws + 30 * g + 6 * (k + 1) + i) + at;
                return;
            }
}
