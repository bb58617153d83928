// The skip with a required-good area (see SkipRequiredGood.h).
#include "bbm/SkipRequiredGood.h"

#include "bbm/BBText.h"
#include "ose.h"

// Extends the plain skip scheme with a range of blocks that must all be good. Initialize runs the
// base setup, refuses other spare sizes and then lets the subclass set the range through AreaSet;
// ReportBadBlock tests reported blocks against that range. A hit goes to the host as a socket
// failure, other blocks go to the socket's list.
SkipRequiredGood::SkipRequiredGood(const BB_SCHEME_ARGS& a, const char* unitFile, const char* areaLine)
    : BBMgr_Skip(a, unitFile), m_unit_file(unitFile), m_rgb_start(0), m_rgb_num(0), m_area_line(areaLine) {}

void SkipRequiredGood::Initialize() {
    BBMgr_Skip::Initialize();
    if (m_spare_sz_words != 64) MgrErrorRaise(553, __LINE__, m_unit_file, FixedSkipText::kLargePageOnly);
    AreaSet();
}

int SkipRequiredGood::ReportBadBlock(u16 dutMask, u32 block) {
    if (!m_bInitialized) MgrErrorRaise(32, __LINE__, m_unit_file, BBText::kNotInitialized);
    // Inside the area: start <= block < start + num, without letting the sum wrap.
    const bool inArea = block >= m_rgb_start && block - m_rgb_start < m_rgb_num;
    // Turns 1 when SocketFailReport answers false for at least one socket; listing a block leaves
    // it 0.
    int result = 0;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(dutMask & (1u << d))) continue;
        // Counted before the area test, so a block that fails its socket is in the found count
        // though not in the list.
        m_bad_blk_found[d] += 1;
        if (inArea) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // A block in the area implies m_rgb_num is at least 1, so the last block cannot fall
            // below the start: start 4 and num 3 print 6.
            dbgprintf(m_area_line, (int)block, (int)m_rgb_start, (int)(m_rgb_start + m_rgb_num - 1));
#pragma GCC diagnostic pop
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), (block << 12) + 0x800, 0)) result = 1;
        } else if (m_bad_blk_listed[d] <= m_blk_bad_max) {
            m_bad_blk_list[d][m_bad_blk_listed[d]].blk = block;
            m_bad_blk_listed[d] += 1;
        }
    }
    return result;
}
