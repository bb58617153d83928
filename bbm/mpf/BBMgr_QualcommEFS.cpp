// "Qualcomm MSM6100 EFS style" (see BBMgr_QualcommEFS.h).
#include "bbm/mpf/BBMgr_QualcommEFS.h"

#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/mpf/MpfText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_QualcommEFS, 9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS")

BBMgr_QualcommEFS::BBMgr_QualcommEFS(const BB_SCHEME_ARGS& a)
    : BBMgr_QualcommEFS(a, _BBFileName, GapRule::kNone) {}

BBMgr_QualcommEFS::BBMgr_QualcommEFS(const BB_SCHEME_ARGS& a, const char* unitFile, GapRule gap)
    : BBMgr_Qualcomm(a), m_unit_file(unitFile), m_gap(gap) {}

// The unit with its own gap rule prints its own line instead.
BBMgr_QualcommEFS::~BBMgr_QualcommEFS() {
    if (m_gap == GapRule::kNone) dbgprintf("%s", EfsText::kDtorEfs);
}

void BBMgr_QualcommEFS::Initialize() {
    BadBlockMgr::Initialize();
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(EfsText::kDevStart, &m_efs_dev_start, m_efs_dev_start),
        SchemeSetting::Optional(EfsText::kImgStart, &m_efs_img_start, m_efs_img_start),
        SchemeSetting::Optional(EfsText::kBootSize, &m_boot_size, m_boot_size),
    };
    SettingsRead(settings, m_unit_file);
    if (m_efs_img_start > m_efs_dev_start) MgrErrorRaise(553, __LINE__, m_unit_file, EfsText::kFsBeforeImage);
    // The maps hold one entry per device block, and the padding must not
    // wrap (its checks would never fail).
    if (m_efs_dev_start >= m_dev_blocks) MgrErrorRaise(553, __LINE__, m_unit_file, EfsText::kPastDevice);
    if (m_boot_size > m_efs_dev_start) MgrErrorRaise(553, __LINE__, m_unit_file, EfsText::kBootOverFs);
    m_efs_padding = m_efs_dev_start - m_boot_size;

    for (auto& m : m_map) {
        if (m) continue;
        m.Take(m_api_p, m_dev_blocks, (u16)__LINE__, m_unit_file, BBText::kNoEnoughMemory);
        for (u32 b = 0; b < m_dev_blocks; ++b) m[b] = BLOCK_UNMAPPED;  // nothing mapped before a scan
    }
    // The gap carries no data.
    for (u32 b = m_boot_size; b < m_efs_img_start; ++b) m_api_p->BlockSelectedSet(1, b, false);
    if (m_boot_size < m_efs_img_start) m_api_p->BlockSelectionCommit();
}

void BBMgr_QualcommEFS::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = (m_map[d] && logical < m_dev_blocks) ? m_map[d][logical] : BLOCK_UNMAPPED;
        if (phys[d] != BLOCK_UNMAPPED && phys[d] >= m_dev_blocks) MgrErrorRaise(40, __LINE__, m_unit_file, nullptr);
    }
}

bool BBMgr_QualcommEFS::PaddingShort(u32 d, u32 n, int s, char* line, size_t size) const {
    u32 before = 0;
    for (u32 k = 0; k < n; ++k) before += m_bad_blk_list[d][k].blk <= m_efs_dev_start ? 1u : 0u;
    if (before <= m_efs_padding) return false;
    std::snprintf(line, size, EfsText::kPaddingShort, (int)m_efs_padding, s);
    return true;
}

bool BBMgr_QualcommEFS::SocketCheck(u32 d, u32 n, int s, char* line, size_t size) const {
    for (u32 k = 0; k < n; ++k) {
        if (m_bad_blk_list[d][k].blk != m_efs_dev_start) continue;
        std::snprintf(line, size, EfsText::kStartBad, s);
        return true;
    }
    return PaddingShort(d, n, s, line, size);
}

bool BBMgr_QualcommEFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        char line[160];
        if (!SocketCheck(d, m_bad_blk_listed[d], (int)SocketNumChange(d + 1), line, sizeof line)) continue;
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(6, (u8)(1u << d), 0, 1)) stop = true;
    }
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_QualcommEFS::MapBlocks() {
    bool deselected = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32* map = m_map[d].get();
        if (map == nullptr) continue;
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = BLOCK_UNMAPPED;
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        u32 a = 0;
        u32 p = 0;
        u32 j = 0;
        // Boot/code partition over the good blocks from block 0.
        for (; j < m_boot_size; ++j, ++p) {
            while (a < n && list[a].blk == p) ++p, ++a;
            map[j] = p;
        }
        // The gap.
        for (; j < m_efs_img_start; ++j, ++p) {
            if (m_gap == GapRule::kNone) continue;  // no block
            while (a < n && list[a].blk == p) {
                if (p < m_efs_dev_start) ++a;  // an entry from the start block on stays for the file system
                ++p;
            }
            if (p >= m_efs_dev_start) {
                m_api_p->BlockSelectedSet(0, j, false);  // neither programmed nor erased
                deselected = true;
            } else {
                map[j] = p;
            }
        }
        // File system over the good blocks from the device start block.
        p = m_efs_dev_start;
        for (; j < NumBlocksProgGet() && j < m_dev_blocks; ++j, ++p) {
            while (a < n && list[a].blk < p) ++a;
            while (a < n && list[a].blk == p) ++p, ++a;
            map[j] = p;
        }
    }
    if (deselected) m_api_p->BlockSelectionCommit();
}
