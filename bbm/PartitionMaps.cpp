// The per-socket partition maps (see PartitionMaps.h).
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"

#include <cstdarg>
#include <cstdio>

#include "LM_Phapi.h"

PartitionMaps::PartitionMaps(FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnoughFmt,
                             PastEnd pastEnd, u32 capacity)
    : m_api(api),
      m_file(file),
      m_dev_blocks(devBlocks),
      m_capacity(capacity ? capacity : 1),
      m_part_count(0),
      m_not_enough_fmt(notEnoughFmt),
      m_past_end(pastEnd) {
    m_part_start = HeapTake<u32>(api, m_capacity, __LINE__, file, BBText::kNoEnoughMemory);
    m_part_end = HeapTake<u32>(api, m_capacity, __LINE__, file, BBText::kNoEnoughMemory);
    m_part_len = HeapTake<u32>(api, m_capacity, __LINE__, file, BBText::kNoEnoughMemory);
    for (auto& b : m_part_bad) b = HeapTake<u32>(api, m_capacity, __LINE__, file, BBText::kNoEnoughMemory);
}

void PartitionMaps::Raise(u32 code, u16 line, const char* msg) const {
    m_api->ErrorRaise(code, line, m_file, msg);
    ExcErrorMsg(code, line, m_file, msg);
}

void PartitionMaps::Raisef(u32 code, u16 line, const char* fmt, ...) const {
    char msg[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    Raise(code, line, msg);
}

void PartitionMaps::PartitionSettingsRead(BadBlockMgr& mgr, const PartitionSettings& names, u32 count, Absent absent,
                                          u32 pagesPerBlk, u32 firstNumber) {
    if (count > m_capacity) count = m_capacity;
    const u32 P = pagesPerBlk ? pagesPerBlk : 1;
    const char* const formats[3] = {names.start, names.end, names.length};
    const u32 unused[3] = {kUnused, kUnused, 0};
    for (u32 j = 0; j < count; ++j) {
        u32 v[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            char name[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(name, sizeof name, formats[k], (unsigned)(j + firstNumber));
#pragma GCC diagnostic pop
            if (absent == Absent::kRaise)
                mgr.SFValueGetPrivate(name, &v[k], __LINE__, m_file);
            else if (!m_api->SFValueGet(name, &v[k]))
                v[k] = unused[k];
        }
        if (names.units != PartitionUnits::kBlocks) {
            v[0] /= P;
            if (names.endRounding == EndRounding::kWholeBlocks)
                v[1] = v[1] == kUnused ? kUnused : (u32)(((u64)v[1] + 1) / P) - 1u;
            else
                v[1] /= P;
            v[2] = v[2] / P + (v[2] % P ? 1u : 0u);
        }
        m_part_start[j] = v[0];
        m_part_end[j] = v[1];
        m_part_len[j] = v[2];
        PartitionRead(j);
    }
}

void PartitionMaps::PartitionRead(u32) {}

void PartitionMaps::MapsAlloc() {
    // A map whose byte count does not fit the host's 32-bit size is refused
    // as no memory before anything is taken.
    for (auto& m : m_map) {
        if (m) continue;
        m.Take(m_api, m_dev_blocks, __LINE__, m_file, BBText::kNoEnoughMemory);
        for (u32 b = 0; b < m_dev_blocks; ++b) m[b] = BadBlockMgr::BLOCK_UNMAPPED;
    }
}

void PartitionMaps::MapsFree() {
    for (auto& m : m_map) m.Reset();
}

void PartitionMaps::MapBlocks(BadBlockMgr::BadBlkTable* const* lists, const u32* listed) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32* map = m_map[d].get();
        if (map == nullptr) continue;
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = m_identity_fill ? b : BadBlockMgr::BLOCK_UNMAPPED;
        for (u32 j = 0; j < m_capacity; ++j) m_part_bad[d][j] = 0;

        const BadBlockMgr::BadBlkTable* list = lists[d];
        const u32 n = list ? listed[d] : 0;
        for (u32 j = 0; j < m_part_count; ++j) {
            if (!Used(j)) continue;
            const u32 start = m_part_start[j];
            const u32 end = m_part_end[j];
            SpareCheck(d, j, list, n);
            if (end >= m_dev_blocks) Raise(32, __LINE__, PartitionMapsText::kAssertEnd);
            if ((i32)start < 0) Raise(32, __LINE__, PartitionMapsText::kAssertStart);

            MapPartition(d, j, list, n);
        }
    }
}

void PartitionMaps::BadCount(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    const u32 start = m_part_start[j];
    const u32 end = m_part_end[j];
    for (u32 i = 0; i < listed; ++i)
        if (list[i].blk >= start && list[i].blk <= end) ++m_part_bad[d][j];
}

void PartitionMaps::SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    BadCount(d, j, list, listed);
    if (m_part_bad[d][j] > Size(j) - m_part_len[j]) NotEnough(d, j);
}

void PartitionMaps::NotEnough(u32 d, u32 j) {
    char line[96];
    // The line the model gave at construction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(line, sizeof line, m_not_enough_fmt, (int)j, (int)BadBlockMgr::SocketNumChange(d + 1));
#pragma GCC diagnostic pop
    m_api->EvtLogPost(line);
    m_api->SocketFailReport(6, (u8)(1u << d), 0, 1);
}

void PartitionMaps::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    SkipPlace(d, m_part_start[j], m_part_end[j], list, listed);
}

void PartitionMaps::SkipPlace(u32 d, u32 start, u32 end, const BadBlockMgr::BadBlkTable* list, u32 listed, u32 back,
                              StepOver stepOver) {
    u32* map = m_map[d].get();
    // The cursor as a signed block number: below start it may lie below 0.
    i64 p = (i64)start - (i64)back;
    u32 c = 0;
    for (u32 l = start; l <= end; ++l) {
        // Entries below the cursor (or below start) are passed; a run of
        // consecutive bad blocks at the cursor is stepped over.
        const i64 from = (stepOver == StepOver::kFromStart && p < (i64)start) ? (i64)start : p;
        while (c < listed && (i64)list[c].blk < from) ++c;
        while (c < listed && (i64)list[c].blk == p) {
            ++p;
            ++c;
        }
        // Past the partition's end the socket has run out of good blocks.
        map[l] = (p > (i64)end && m_past_end == PastEnd::kUnmapped) ? BadBlockMgr::BLOCK_UNMAPPED : (u32)p;
        ++p;
    }
}

void PartitionMaps::Translate(u32 logical, u32* phys) const {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = (m_map[d] && logical < m_dev_blocks) ? m_map[d][logical] : BadBlockMgr::BLOCK_UNMAPPED;
}

u32 TopGoodBlockFrom(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 top, u32 k) {
    if (k == 0 || top == BadBlockMgr::BLOCK_UNMAPPED) return BadBlockMgr::BLOCK_UNMAPPED;
    u32 n = listed;  // entries above the cursor are passed
    u32 found = 0;
    for (u32 b = top + 1; b-- > 0;) {
        while (n > 0 && list[n - 1].blk > b) --n;
        if (n > 0 && list[n - 1].blk == b) continue;
        if (++found == k) return b;
    }
    return BadBlockMgr::BLOCK_UNMAPPED;
}

u32 TopGoodBlock(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks, u32 k) {
    if (devBlocks == 0) return BadBlockMgr::BLOCK_UNMAPPED;
    return TopGoodBlockFrom(list, listed, devBlocks - 1, k);
}
