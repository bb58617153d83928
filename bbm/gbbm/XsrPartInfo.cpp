// Partition information of the XSR and RFS volumes (see XsrPartInfo.h).
#include "bbm/gbbm/XsrPartInfo.h"

#include <cstdio>

#include "bbm/gbbm/GbbmText.h"
#include "ose.h"

XsrPartInfo::XsrPartInfo() : m_read(0), m_partition_num(0) {
    for (u32 i = 0; i < kXsrPartMax; ++i) m_id[i] = m_attribute[i] = m_start[i] = m_length[i] = 0;
}

void XsrPartInfo::Read(FlashProgAPI* api, bool debugEach, CountRule rule) {
    for (u32 i = 0; i < kXsrPartMax; ++i) m_id[i] = m_attribute[i] = m_start[i] = m_length[i] = 0;
    m_read = kXsrPartMax;
    char names[4][48];
    for (u32 i = 0; i < kXsrPartMax && m_read == kXsrPartMax; ++i) {
        const unsigned n = i + 1;
        std::snprintf(names[0], sizeof names[0], GbbmText::kSettingPartId, n);
        std::snprintf(names[1], sizeof names[1], GbbmText::kSettingPartAttribute, n);
        std::snprintf(names[2], sizeof names[2], GbbmText::kSettingPartStart, n);
        std::snprintf(names[3], sizeof names[3], GbbmText::kSettingPartLength, n);
        u32* const values[4] = {&m_id[i], &m_attribute[i], &m_start[i], &m_length[i]};
        for (u32 f = 0; f < 4; ++f) {
            if (!api->SFValueGet(names[f], values[f])) {
                m_read = i;  // this partition and the rest are not in the list
                break;
            }
        }
        if (m_read == kXsrPartMax && debugEach)
            dbgprintf(GbbmText::kPartDebug, (int)i, m_id[i], m_attribute[i], m_start[i], m_length[i]);
    }
    if (m_read < kXsrPartMax) {
        char line[160];
        std::snprintf(line, sizeof line, GbbmText::kLogPartCount, (int)m_read);
        api->EvtLogPost(line);
        const u32 last = m_read > 0 ? m_read - 1 : 0;
        const bool any = m_read > 0;
        std::snprintf(line, sizeof line, GbbmText::kLogLastPart, (int)m_read, any ? m_id[last] : 0u,
                      any ? m_attribute[last] : 0u, any ? m_start[last] : 0u, any ? m_length[last] : 0u);
        api->EvtLogPost(line);
    }
    u32 num = m_read;
    if (rule == COUNT_NONZERO_STARTS) {
        num = 1;
        for (u32 j = 0; j < m_read; ++j)
            if (m_start[j] != 0) ++num;
    }
    // Never more entries than partitions read (nor than the table holds).
    if (num > m_read) num = m_read;
    if (num > kXsrPartMax) num = kXsrPartMax;
    m_partition_num = (u8)num;
    dbgprintf(GbbmText::kPartNumDebug, (int)m_partition_num);
}

u32 XsrPartInfo::TableBuild(XsrPartEntry* table, u32 format, u64 blockBytes) const {
    for (u32 j = 0; j < m_partition_num; ++j) {
        XsrPartEntry e{m_id[j], m_attribute[j], m_start[j], m_length[j]};
        if (format != 0 && blockBytes != 0) {
            e.start = (u32)(m_start[j] / blockBytes);
            e.length = (u32)(m_length[j] / blockBytes);
        }
        table[j] = e;
    }
    return m_partition_num;
}
