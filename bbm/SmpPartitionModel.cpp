// The SMP skip-partition model (see SmpPartitionModel.h).
#include "bbm/SmpPartitionModel.h"

#include <cstdarg>
#include <cstdio>

#include "LM_Phapi.h"

SmpPartitionModel::SmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, u32 pagesPerBlk,
                                     u32 maxPartitions)
    : m_api(api),
      m_file(file),
      m_dev_blocks(devBlocks),
      m_pages_per_blk(pagesPerBlk),
      m_max_parts(maxPartitions < kMaxPartitions ? maxPartitions : kMaxPartitions),
      m_part_start(),
      m_part_end(),
      m_part_len(),
      m_part_size(),
      m_part_bad(),
      m_part_num(0),
      m_map{nullptr, nullptr, nullptr, nullptr} {}

void SmpPartitionModel::Raise(u32 code, u16 line, const char* msg) const {
    m_api->ErrorRaise(code, line, m_file, msg);
    ExcErrorMsg(code, line, m_file, msg);
}

void SmpPartitionModel::Raisef(u32 code, u16 line, const char* fmt, ...) const {
    char msg[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    Raise(code, line, msg);
}

void SmpPartitionModel::ReadSettings(BadBlockMgr& mgr) {
    u32 num = 0;
    mgr.SFValueGetPrivate(SmpText::kSettingNumber, &num, __LINE__, m_file);
    if (num > m_max_parts) Raisef(553, __LINE__, SmpText::kNumberTooLarge, (unsigned)num, (unsigned)m_max_parts);
    m_part_num = num;

    const u32 P = m_pages_per_blk;
    for (u32 j = 0; j < m_part_num; ++j) {
        const unsigned n = j + 1;
        char name[48];
        u32 startPg = 0, endPg = 0, lenPg = 0;
        std::snprintf(name, sizeof name, SmpText::kSettingStart, n);
        mgr.SFValueGetPrivate(name, &startPg, __LINE__, m_file);
        std::snprintf(name, sizeof name, SmpText::kSettingEnd, n);
        mgr.SFValueGetPrivate(name, &endPg, __LINE__, m_file);
        std::snprintf(name, sizeof name, SmpText::kSettingLength, n);
        mgr.SFValueGetPrivate(name, &lenPg, __LINE__, m_file);

        const u32 start = startPg / P;
        const u32 end = endPg / P;
        const u32 len = lenPg / P + (lenPg % P ? 1u : 0u);
        // The last block is m_dev_blocks - 1; an end at m_dev_blocks would
        // map past the chip.
        if (end >= m_dev_blocks) Raise(553, __LINE__, SmpText::kEndExceedsDevice);
        if (end < start) Raisef(553, __LINE__, SmpText::kEndBelowStart, n);
        const u32 size = end - start + 1;
        if (len > size) Raisef(553, __LINE__, SmpText::kLengthTooLarge, n);
        if (j > 0 && start <= m_part_end[j - 1]) Raisef(553, __LINE__, SmpText::kOutOfOrder, n, n - 1);

        m_part_start[j] = start;
        m_part_end[j] = end;
        m_part_len[j] = len;
        m_part_size[j] = size;
    }
}

void SmpPartitionModel::DeselectTails(u32 firstIndex) {
    for (u32 j = m_part_num; j-- > firstIndex;) {
        const u32 spare = Spare(j);
        for (u32 i = 0; i < spare; ++i) m_api->BlockSelectedSet(1, m_part_end[j] - i, false);
    }
}

void SmpPartitionModel::DeselectOutside() {
    u32 j = 0;
    for (u32 k = 0; k < m_dev_blocks; ++k) {
        if (j == m_part_num || k < m_part_start[j]) {
            m_api->BlockSelectedSet(1, k, false);
        } else {
            k = m_part_end[j];
            ++j;
        }
    }
}

void SmpPartitionModel::MapsAlloc() {
    for (auto& m : m_map) {
        if (m != nullptr) continue;
        m = static_cast<u32*>(m_api->BufAlloc((u32)(sizeof(u32) * m_dev_blocks)));
        if (m == nullptr) Raise(553, __LINE__, BBText::kNoEnoughMemory);
        for (u32 b = 0; b < m_dev_blocks; ++b) m[b] = BadBlockMgr::BLOCK_UNMAPPED;
    }
}

void SmpPartitionModel::MapsFree() {
    for (auto& m : m_map) {
        if (m) m_api->BufFree(m);
        m = nullptr;
    }
}

void SmpPartitionModel::MapBlocks(BadBlockMgr::BadBlkTable* const* lists, const u32* listed) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32* map = m_map[d];
        if (map == nullptr) continue;
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = BadBlockMgr::BLOCK_UNMAPPED;
        for (u32 j = 0; j < kMaxPartitions; ++j) m_part_bad[d][j] = 0;

        const BadBlockMgr::BadBlkTable* list = lists[d];
        const u32 n = list ? listed[d] : 0;
        for (u32 j = 0; j < m_part_num; ++j) {
            const u32 start = m_part_start[j];
            const u32 end = m_part_end[j];
            for (u32 i = 0; i < n; ++i)
                if (list[i].blk >= start && list[i].blk <= end) ++m_part_bad[d][j];

            if (m_part_bad[d][j] > m_part_size[j] - m_part_len[j]) {
                char line[96];
                std::snprintf(line, sizeof line, SmpText::kNotEnoughBlocks, (int)j,
                              (int)BadBlockMgr::SocketNumChange(d + 1));
                m_api->EvtLogPost(line);
                m_api->SocketFailReport(6, (u8)(1u << d), 0, 1);
            }
            if (end >= m_dev_blocks) Raise(32, __LINE__, SmpText::kAssertEnd);
            if ((i32)start < 0) Raise(32, __LINE__, SmpText::kAssertStart);

            MapPartition(d, j, list, n);
        }
    }
}

void SmpPartitionModel::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    u32* map = m_map[d];
    const u32 start = m_part_start[j];
    const u32 end = m_part_end[j];
    u32 p = start;
    u32 n = 0;
    for (u32 l = start; l <= end; ++l) {
        // Entries behind the cursor (below start at first) are passed; a run
        // of consecutive bad blocks at the cursor is stepped over.
        while (n < listed && list[n].blk < p) ++n;
        while (n < listed && list[n].blk == p) {
            ++p;
            ++n;
        }
        map[l] = p;
        ++p;
    }
}

void SmpPartitionModel::Translate(u32 logical, u32* phys) const {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = (m_map[d] != nullptr && logical < m_dev_blocks) ? m_map[d][logical] : BadBlockMgr::BLOCK_UNMAPPED;
}
