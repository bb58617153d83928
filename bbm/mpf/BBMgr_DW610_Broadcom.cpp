// "BroadCom XOR Remapping": the QMP partition model (16 partitions given by
// the QMP partition settings, the gap deselection with a commit per
// partition, a spare check per socket) for a target that sees the device
// through a 512 MiB address window. The device's main area begins at window
// address StartOffset (so that a 128 MiB or 256 MiB device ends at the top
// of the window), and a window address is stored at that address XOR
// 0x1FC00000: the window's 128 units of 4 MiB lie in reverse order, the
// blocks inside a unit in their order. Each socket's bad blocks are turned
// into window (logical) block numbers, sorted, and each partition skips them
// as the image sees them; its logical cursor then goes through the window to
// the physical block.
//
// On a device larger than the window, a partition that starts at or past
// the window's end is laid over its good blocks from Start without the
// transform, with the socket's physical bad blocks (and its spare check over
// them); one that starts inside the window and ends past it is refused
// (553). Main areas other than 128 MiB, 256 MiB, or 512 MiB up to below
// 4 GiB are refused (553): the transform would place blocks outside the
// device. No special bad-block mark.
#include <algorithm>
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

namespace {

// The window transform, all arithmetic 32-bit unsigned as the target does
// it. B: main-area bytes of a block.
struct XorWindow {
    static constexpr u32 kWindowBytes = 0x20000000u;
    static constexpr u32 kUnitsReversed = 0x1FC00000u;

    u32 block_bytes = 1;
    u32 start_offset = 0;

    // The window address of the device's first main-area byte, from its
    // main-area bytes T.
    static u32 StartOffset(u64 T) {
        if (T <= 0x08000000u) return 0x18000000u;
        if (T <= 0x10000000u) return 0x10000000u;
        return 0;
    }
    // 128 MiB, 256 MiB, or 512 MiB up to below 4 GiB.
    static bool Supported(u64 T) { return T == 0x08000000u || T == 0x10000000u || (T >= kWindowBytes && T < (1ull << 32)); }

    u32 Physical(u32 l) const { return ((l * block_bytes + start_offset) ^ kUnitsReversed) / block_bytes; }
    u32 Logical(u32 b) const { return (((b * block_bytes) ^ kUnitsReversed) - start_offset) / block_bytes; }
    // Blocks of the device inside the window.
    u32 WindowBlocks() const { return kWindowBytes / block_bytes; }
};

// The QMP model with the window's placement.
class XorWindowModel : public QmpPartitionModel {
public:
    using QmpPartitionModel::QmpPartitionModel;

    XorWindow window;
    // The sockets' physical bad-block lists, for the partitions past the
    // window; set before MapBlocks.
    BadBlockMgr::BadBlkTable* const* physical = nullptr;
    const u32* physical_listed = nullptr;

    // A used partition that starts inside the window and ends past it
    // (error 553).
    void WindowCheck() const {
        const u32 w = window.WindowBlocks();
        for (u32 j = 0; j < m_part_count; ++j)
            if (Used(j) && m_part_start[j] < w && m_part_end[j] >= w)
                Raisef(553, __LINE__, XorWindowText::kAcrossWindow, (unsigned)(j + 1));
    }

protected:
    bool PastWindow(u32 j) const { return m_part_start[j] >= window.WindowBlocks(); }

    void SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override {
        if (PastWindow(j) && physical)
            QmpPartitionModel::SpareCheck(d, j, physical[d], physical_listed[d]);
        else
            QmpPartitionModel::SpareCheck(d, j, list, listed);
    }

    void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override {
        const u32 start = m_part_start[j], end = m_part_end[j];
        if (PastWindow(j)) {
            SkipPlace(d, start, end, physical ? physical[d] : nullptr, physical ? physical_listed[d] : 0);
            return;
        }
        // The skip over the logical bad blocks gives each logical block its
        // window block; the window gives the physical one.
        SkipPlace(d, start, end, list, listed);
        u32* map = MapEntries(d);
        for (u32 l = start; l <= end; ++l)
            if (map[l] != BadBlockMgr::BLOCK_UNMAPPED) map[l] = window.Physical(map[l]);
    }
};

}  // namespace

class BBMgr_DW610_Broadcom : public BBMgr_Qualcomm {
public:
    explicit BBMgr_DW610_Broadcom(const BB_SCHEME_ARGS& a);
    ~BBMgr_DW610_Broadcom() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

private:
    // The window of this device (error 553 for a main area it cannot map).
    void WindowSet();

    XorWindowModel m_parts;
    HostArray<BadBlkTable> m_logical_bad[MAX_SOCKET_NUM];
    u32 m_logical_listed[MAX_SOCKET_NUM] = {0, 0, 0, 0};
};

BB_SCHEME_UNIT(BBMgr_DW610_Broadcom, 86, "BroadCom XOR Remapping", "..\\BBMgr_DW610_Broadcom")

BBMgr_DW610_Broadcom::BBMgr_DW610_Broadcom(const BB_SCHEME_ARGS& a)
    : BBMgr_Qualcomm(a), m_parts(a.api_p, _BBFileName, a.dev_blocks, SmpText::kNotEnoughBlocks) {}

BBMgr_DW610_Broadcom::~BBMgr_DW610_Broadcom() { dbgprintf("%s", XorWindowText::kDtor); }

void BBMgr_DW610_Broadcom::WindowSet() {
    const u64 B = (u64)m_mainarea_sz_words * m_dev_word_size * m_pages_per_blk;
    const u64 T = B * m_dev_blocks;
    if (B == 0 || !XorWindow::Supported(T)) MgrErrorRaise(553, __LINE__, _BBFileName, XorWindowText::kGeometryNotSupported);
    m_parts.window.block_bytes = (u32)B;
    m_parts.window.start_offset = XorWindow::StartOffset(T);
}

void BBMgr_DW610_Broadcom::Initialize() {
    BadBlockMgr::Initialize();
    m_parts.ReadSettings(*this);
    WindowSet();
    dbgprintf(XorWindowText::kStartOffset, (int)m_dev_blocks, (unsigned)m_parts.window.start_offset);
    m_parts.LayoutCheck(true);
    m_parts.WindowCheck();
    m_parts.DeselectGaps(true, true);
    m_parts.MapsAlloc();
    for (auto& l : m_logical_bad)
        if (!l) l.Take(m_api_p, (size_t)m_blk_bad_max + 1, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
}

void BBMgr_DW610_Broadcom::BlockNumTranslate(u32 logical, u32* phys) { m_parts.Translate(logical, phys); }

u32 BBMgr_DW610_Broadcom::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_DW610_Broadcom::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    WindowSet();
    BadBlkTable* lists[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        HostArray<BadBlkTable>& logical = m_logical_bad[d];
        if (!logical || m_bad_blk_list[d] == nullptr) {
            m_logical_listed[d] = 0;
            continue;
        }
        const u32 n = std::min<u32>(m_bad_blk_listed[d], (u32)logical.size());
        for (u32 i = 0; i < n; ++i) logical[i] = BadBlkTable{m_parts.window.Logical(m_bad_blk_list[d][i].blk), 0};
        std::sort(logical.get(), logical.get() + n, [](const BadBlkTable& a, const BadBlkTable& b) { return a.blk < b.blk; });
        m_logical_listed[d] = n;
        lists[d] = logical.get();
    }
    m_parts.physical = m_bad_blk_list;
    m_parts.physical_listed = m_bad_blk_listed;
    m_parts.MapBlocks(lists, m_logical_listed);
    return false;
}
