// The replacement search of the reserved-area schemes (see ReserveArea.h).
#include "bbm/remap/ReserveArea.h"

bool BadListView::Contains(u32 block) const {
    for (u32 j = 0; j < m_n; ++j)
        if (m_list[j].blk == block) return true;
    return false;
}

u32 BadListView::ReplacementOf(u32 block) const {
    for (u32 j = 0; j < m_n; ++j)
        if (m_list[j].blk == block) return m_list[j].replace_blk;
    return block;
}

u32 BadListView::CountAtMost(u32 block) const {
    u32 c = 0;
    for (u32 j = 0; j < m_n; ++j)
        if (m_list[j].blk <= block) ++c;
    return c;
}

u32 BadListView::CountIn(u32 lo, u32 hi) const {
    u32 c = 0;
    for (u32 j = 0; j < m_n; ++j)
        if (m_list[j].blk >= lo && m_list[j].blk < hi) ++c;
    return c;
}

bool ReserveArea::NthFree(const BadListView& bad, u32 k, u32* block) const {
    const u32 size = Size();
    if (k == 0 || k > size) return false;
    // Fixed point from the start end: the candidate moves on by the listed
    // blocks it has covered until it covers exactly k unlisted ones. Each step
    // moves it monotonically, so it stops at the first fixed point, the answer.
    if (m_dir == kDownward) {
        u32 c = m_end - k;
        for (;;) {
            const u32 m = bad.CountIn(c, m_end);
            if (m > size - k) return false;  // m_end - k - m would leave the reserve
            const u32 next = m_end - k - m;
            if (next == c) break;
            c = next;
        }
        *block = c;
    } else {
        u32 c = m_first + k - 1;
        for (;;) {
            const u32 m = bad.CountIn(m_first, c + 1);
            if (m > size - k) return false;
            const u32 next = m_first + k - 1 + m;
            if (next == c) break;
            c = next;
        }
        *block = c;
    }
    return true;
}

ReserveArea::Walk::Walk(const ReserveArea& area, const BadListView& bad)
    : m_area(area), m_bad(bad), m_next(area.m_dir == kDownward ? area.m_end - 1 : area.m_first), m_consumed(0), m_taken(0) {
    // An empty reserve starts used up.
    if (area.Size() == 0) m_next = area.m_dir == kDownward ? area.m_first - 1 : area.m_end;
}

ReserveArea::Walk::Walk(const ReserveArea& area, const BadListView& bad, const ReserveTakenBlocks* taken)
    : Walk(area, bad) {
    m_held = taken;
}

bool ReserveArea::Walk::Exhausted() const { return !m_area.Contains(m_next) || m_area.Size() == 0; }

bool ReserveArea::Walk::Take(u32* block) {
    const bool down = m_area.m_dir == kDownward;
    while (!Exhausted() && (m_bad.Contains(m_next) || (m_held && m_held->Taken(m_next)))) {
        ++m_consumed;
        m_next = down ? m_next - 1 : m_next + 1;
    }
    if (Exhausted()) return false;
    *block = m_next;
    ++m_consumed;
    ++m_taken;
    m_next = down ? m_next - 1 : m_next + 1;
    return true;
}
