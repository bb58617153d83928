// The MediaTek partition and file-system-region model (see BBMgr_MTKModel.h).
#include "bbm/ftl/mtk/BBMgr_MTKModel.h"

#include <cstdio>
#include <cstring>

#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/ftl/mtk/MtkScan.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "ose.h"

BBMgr_MTKModel::Maps::Maps(FlashProgAPI* api, const char* file, u32 devBlocks)
    : PartitionMaps(api, file, devBlocks, MtkText::kTooManyBad, PastEnd::kRunOn, 1) {}

BBMgr_MTKModel::BBMgr_MTKModel(const BB_SCHEME_ARGS& a, const Options& opt)
    : BBMgr_Qualcomm(a),
      m_Part_Start(),
      m_Part_Size(),
      m_Part_CodeFlag(),
      m_Part_MFlag(),
      m_Part_MaxBlocks(),
      m_Codepart_num(0),
      m_FS_Start(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_bFSExist(0),
      m_geo{0, 0, 0},
      m_opt(opt),
      m_maps(m_api_p, opt.file, m_dev_blocks) {}

BBMgr_MTKModel::~BBMgr_MTKModel() = default;

void BBMgr_MTKModel::Initialize() {
    BadBlockMgr::Initialize();
    m_geo = mtk::PageGeometry{m_mainarea_sz_words, m_mainarea_sz_bytes, m_spare_sz_bytes};

    const char* const names[5] = {MtkText::kSettingStart, MtkText::kSettingSize, MtkText::kSettingCodeFlag,
                                  m_opt.flagSetting, MtkText::kSettingMaxBlocks};
    for (u32 k = 0; k < kPartitions; ++k) {
        // Start, Size, CodeFlag, the flag family, then Max blocks.
        u32* const values[5] = {&m_Part_Start[k], &m_Part_Size[k], &m_Part_CodeFlag[k], &m_Part_MFlag[k],
                                &m_Part_MaxBlocks[k]};
        for (u32 f = 0; f < (m_opt.maxBlocks ? 5u : 4u); ++f) {
            char name[48];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(name, sizeof name, names[f], (unsigned)(k + 1));
#pragma GCC diagnostic pop
            SFValueGetPrivate(name, values[f], __LINE__, m_opt.file);
        }
        if (m_Part_Start[k] != kUnused && m_Part_Start[k] > m_dev_blocks)
            MgrErrorRaise(553, __LINE__, m_opt.file, MtkText::kPartitionPastDevice);
    }
    SchemeSettingsRead();
    if (!m_geo.Supported()) MgrErrorRaise(553, __LINE__, m_opt.file, MtkText::kPageNotSupported);

    m_Codepart_num = kPartitions;
    m_FS_Start = m_dev_blocks;
    m_bFSExist = 0;
    m_region_num = 0;
    m_logical_blk_num = 0;
    for (u32 k = 0; k < kPartitions; ++k) {
        if (m_Part_CodeFlag[k] != 0) continue;
        m_Codepart_num = k;
        if (m_Part_Start[k] != kUnused) {
            m_FS_Start = m_Part_Start[k];
            m_bFSExist = 1;
            m_region_num = m_Part_Size[k] >> 8;
            m_logical_blk_num = m_opt.maxBlocks ? m_Part_MaxBlocks[k] : m_Part_MFlag[k];
        }
        break;
    }
    if (m_opt.debugLines)
        dbgprintf(MtkText::kDbgCounts, (int)m_region_num, (int)m_logical_blk_num, (int)m_Codepart_num);

    const u32 F = m_FS_Start, L = m_logical_blk_num, R = m_region_num;
    if (m_bFSExist) {
        const u32 size = m_Part_Size[m_Codepart_num];
        if (L > 0 && (size < kRegionBlocks || (u64)L > (u64)kRegionData * R))
            MgrErrorRaisef(553, __LINE__, m_opt.file, MtkText::kFsTooSmall, (unsigned)size, (unsigned)L);
        if ((u64)F + (u64)kRegionBlocks * R > m_dev_blocks)
            MgrErrorRaise(553, __LINE__, m_opt.file, MtkText::kFsPastDevice);
        const u64 patternEnd = (u64)F + L + R;
        if (R > 0 && patternEnd > NumBlocksProgGet())
            MgrErrorRaisef(553, __LINE__, m_opt.file, MtkText::kPatternPastEnd, (unsigned)(patternEnd - 1),
                           (unsigned)NumBlocksProgGet());
        if (m_Codepart_num == 1) MgrErrorRaise(553, __LINE__, m_opt.file, MtkText::kPartition2IsFs);
    }
    if (ReservedLayout()) {
        for (u32 k = ReservedEnd(); k < m_Codepart_num; ++k)
            if (m_Part_Start[k] != kUnused)
                MgrErrorRaisef(553, __LINE__, m_opt.file, MtkText::kCodeWithoutPlace, (unsigned)(k + 1));
    }

    m_maps.MapsAlloc();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_PageBuf[d]) {
            m_PageBuf[d] = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, m_opt.file, BBText::kNoEnoughMemory);
            std::memset(m_PageBuf[d].get(), 0xFF, m_page_sz_bytes);
        }
        if (m_bFSExist)
            m_BadBlksInRegion[d] = HeapTake<u32>(m_api_p, R, __LINE__, m_opt.file, BBText::kNoEnoughMemory);
    }

    for (u32 k = 0; k < m_Codepart_num; ++k)
        if (m_Part_Start[k] != kUnused && m_Part_Start[k] < m_dev_blocks) m_api_p->BlockSelectedSet(1, m_Part_Start[k], true);
    if (m_bFSExist) {
        for (u32 b = F + L; b < F + L + R; ++b) m_api_p->BlockSelectedSet(1, b, true);
        const u32 codeEnd = CodeEnd();
        for (u32 b = codeEnd; b < F; ++b) m_api_p->BlockSelectedSet(1, b, false);
        if (m_opt.debugLines) dbgprintf(MtkText::kDbgGap, (int)codeEnd, (int)F);
        for (u32 b = F + L + R; b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
        if (m_opt.debugLines) dbgprintf(MtkText::kDbgTail, (int)(F + L + R), (int)m_dev_blocks);
    }
    m_api_p->BlockSelectionCommit();
}

u32 BBMgr_MTKModel::CodeEnd() const {
    for (u32 k = m_Codepart_num; k-- > 0;)
        if (m_Part_Start[k] != kUnused) {
            const u64 end = (u64)m_Part_Start[k] + m_Part_Size[k];
            return end < m_FS_Start ? (u32)end : m_FS_Start;
        }
    return m_FS_Start;
}

u32 BBMgr_MTKModel::ReservedEnd() const {
    for (u32 k = 2; k < kPartitions; ++k)
        if (m_Part_CodeFlag[k] != 1) return k;
    return kPartitions;
}

u32 BBMgr_MTKModel::Phys(u32 d, u32 logical) const {
    const u32* map = m_maps.Map(d);
    return (map && logical < m_dev_blocks) ? map[logical] : BLOCK_UNMAPPED;
}

void BBMgr_MTKModel::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = Phys(d, logical);
        if (phys[d] == BLOCK_UNMAPPED) dbgprintf(MtkText::kDbgUnused, (int)logical, (int)d);
    }
}

u32 BBMgr_MTKModel::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

bool BBMgr_MTKModel::SocketFail(u32 d, const char* line) { return mtk::SocketFail(m_api_p, d, line); }

bool BBMgr_MTKModel::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (mtk::ScanChecks(m_api_p, m_bad_blk_list, m_bad_blk_listed, m_blk_bad_max, m_bFSExist != 0, m_FS_Start,
                        m_region_num, m_logical_blk_num))
        return true;
    return MapBlocks();
}

HeapArray<u32> BBMgr_MTKModel::BlockTableRead() {
    const u32 L = m_logical_blk_num;
    const u64 offset = ((u64)m_FS_Start + L + m_region_num) * m_pages_per_blk * m_page_sz_bytes;
    const u64 len = (u64)L * 4;
    if (offset + len > 0xFFFFFFFFull) MgrErrorRaise(552, __LINE__, m_opt.file, MtkText::kTableShort);
    HeapArray<u8> bytes = HeapTake<u8>(m_api_p, (size_t)len, __LINE__, m_opt.file, BBText::kNoEnoughMemory);
    u8* p = bytes.get();
    const u32 got = m_api_p->ImageBufGet((u32)offset, &p, (u32)len);
    if (got < len || p == nullptr) MgrErrorRaise(552, __LINE__, m_opt.file, MtkText::kTableShort);
    HeapArray<u32> table = HeapTake<u32>(m_api_p, L, __LINE__, m_opt.file, BBText::kNoEnoughMemory);
    for (u32 i = 0; i < L; ++i) table[i] = GetLE32(p + 4 * i);
    return table;
}

bool BBMgr_MTKModel::MapBlocks() {
    HeapArray<u32> table;
    if (m_bFSExist && m_logical_blk_num > 0) table = BlockTableRead();
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) stop = MapSocket(d, table.get()) || stop;
    return stop;
}

u64 BBMgr_MTKModel::NthGood(const BadBlkTable* list, u32 n, u64 from, u32 idx) {
    u32 c = 0;
    while (c < n && list[c].blk < from) ++c;
    u64 p = from;
    for (u32 k = 0;; ++k, ++p) {
        while (c < n && list[c].blk == p) {
            ++p;
            ++c;
        }
        if (k == idx) return p;
    }
}
u32 BBMgr_MTKModel::MapValue(u64 p) { return p < BLOCK_UNMAPPED ? (u32)p : BLOCK_UNMAPPED; }

BBMgr_MTKModel::RegionFault BBMgr_MTKModel::RegionsPlace(const BadBlkTable* list, u32 n, u32 physStart, u32 R,
                                                         const u32* bad, const u32* table, u32 L, u32* out,
                                                         u32* entry) {
    u32 prev = R, inRegion = 0;
    for (u32 i = 0; i < L; ++i) {
        *entry = i;
        const u32 v = table[i];
        u64 cum = 0;
        u32 k = 0;
        for (; k < R; ++k) {
            if (bad[k] < kRegionData) cum += kRegionData - bad[k];
            if (v < cum) break;
        }
        if (k == R) return RegionFault::kPastCapacity;
        if (prev != R && k < prev) return RegionFault::kFallsBack;
        if (k != prev) inRegion = 0;
        prev = k;
        if (++inRegion > kRegionData - bad[k]) {
            *entry = k;
            return RegionFault::kRegionFull;
        }
        out[i] = MapValue(NthGood(list, n, (u64)physStart + (u64)kRegionBlocks * k, inRegion));
    }
    return RegionFault::kNone;
}

bool BBMgr_MTKModel::MapAnchored(u32 d, u32* map, const BadBlkTable* list, u32 n, u32 e) {
    const u32 a = ReservedStart(e);
    char line[96];
    for (u32 k = a; k < e; ++k) {
        if (m_Part_Start[k] == kUnused || m_Part_Start[k - 1] == kUnused) break;
        const u32 prevFirst = Phys(d, m_Part_Start[k - 1]);
        u64 anchor;
        if (m_Part_MaxBlocks[k - 1] != 0)
            anchor = (u64)prevFirst + m_Part_MaxBlocks[k - 1];
        else if (m_Part_Size[k - 1] == 0)
            anchor = prevFirst;
        else
            anchor = (u64)Phys(d, m_Part_Start[k - 1] + m_Part_Size[k - 1] - 1) + 1;
        const u32 start = m_Part_Start[k];
        const u32 end = (u64)start + m_Part_Size[k] < m_dev_blocks ? start + m_Part_Size[k] : m_dev_blocks;
        u64 p = anchor;
        for (u32 l = start; l < end; ++l, ++p) {
            p = NthGood(list, n, p, 0);
            map[l] = MapValue(p);
        }
        if (m_Part_MaxBlocks[k] != 0 && end > start &&
            (u64)Phys(d, end - 1) >= (u64)Phys(d, start) + m_Part_MaxBlocks[k]) {
            std::snprintf(line, sizeof line, MtkText::kPartitionPastReserve, (int)(k + 1), (int)m_Part_MaxBlocks[k],
                          (int)SocketNumChange(d + 1));
            return SocketFail(d, line);
        }
    }
    return false;
}

bool BBMgr_MTKModel::MapSocket(u32 d, const u32* table) {
    u32* map = m_maps.MapEntries(d);
    if (map == nullptr) return false;
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = BLOCK_UNMAPPED;
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    const u32 F = m_FS_Start, L = m_logical_blk_num, R = m_region_num;
    char line[96];

    // The code area: one skip run, or a skip run and the anchored partitions.
    const u32 e = ReservedLayout() ? ReservedEnd() : kPartitions;
    const u32 a = ReservedLayout() ? ReservedStart(e) : e;
    const u32 s = a == e ? F : m_Part_Start[a];
    if (s > 0) m_maps.SkipPlace(d, 0, s - 1, list, n);
    if (a < e && MapAnchored(d, map, list, n, e)) return true;
    // Every selected block of the code area must stay below the file-system area.
    const u32 codeEnd = CodeEnd();
    for (u32 b = 0; b < codeEnd; ++b)
        if (map[b] != BLOCK_UNMAPPED && map[b] >= F) {
            std::snprintf(line, sizeof line, MtkText::kCodePastArea, (int)b, (int)map[b], (int)SocketNumChange(d + 1));
            if (SocketFail(d, line)) return true;
            break;
        }

    if (!m_bFSExist) return false;
    u32* bad = m_BadBlksInRegion[d].get();
    u32 inFs = 0;
    for (u32 r = 0; r < R; ++r) {
        const u32 sr = F + kRegionBlocks * r;
        bad[r] = 0;
        for (u32 i = 0; i < n; ++i)
            if (list[i].blk >= sr && list[i].blk < sr + kRegionBlocks) ++bad[r];
        inFs += bad[r];
        if (m_opt.debugLines) dbgprintf(MtkText::kDbgRegionBad, (int)d, (int)r, (int)bad[r]);
    }
    for (u32 r = 0; r < R; ++r) {
        map[F + L + r] = MapValue(NthGood(list, n, F + kRegionBlocks * r, 0));
        if (m_opt.debugLines) dbgprintf(MtkText::kDbgPattern, (int)(F + L + r), (int)map[F + L + r]);
    }
    // A socket already reported for its file-system area keeps no
    // file-system blocks: the table may not fit its regions.
    if (table == nullptr || inFs > kRegionData * R - L) return false;
    u32 entry = 0;
    switch (RegionsPlace(list, n, F, R, bad, table, L, map + F, &entry)) {
        case RegionFault::kPastCapacity:
            MgrErrorRaisef(552, __LINE__, m_opt.file, MtkText::kTablePastCapacity, (unsigned)entry, (unsigned)table[entry]);
        case RegionFault::kFallsBack:
            MgrErrorRaisef(552, __LINE__, m_opt.file, MtkText::kTableFallsBack, (unsigned)entry, (unsigned)table[entry]);
        case RegionFault::kRegionFull:
            MgrErrorRaisef(552, __LINE__, m_opt.file, MtkText::kTableRegionFull, (unsigned)entry);
        case RegionFault::kNone:
            break;
    }
    return false;
}

u32 BBMgr_MTKModel::ReservedStart(u32 e) const {
    for (u32 k = 2; k < e; ++k)
        if (m_Part_MaxBlocks[k] != 0) return k;
    return e;
}

u8* BBMgr_MTKModel::PageCopy(u32 d, const u8* image) {
    u8* buf = m_PageBuf[d].get();
    std::memcpy(buf, image, m_page_sz_bytes);
    return buf;
}

void BBMgr_MTKModel::SpareWrite(u8* page, bool pattern, u32 value, bool version2) {
    if (version2)
        mtk::SpareV2Write(m_geo, page, page + m_mainarea_sz_bytes, pattern);
    else
        mtk::SpareV1Write(m_geo, page, page + m_mainarea_sz_bytes, pattern, value);
}

bool BBMgr_MTKModel::BootMapPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, bool v2) {
    if (block != 0 || page != 0) return false;
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = PageCopy(d, image);
        for (u32 c = 0; c < 8; ++c)
            for (u32 k = 1; k <= 6; ++k) {
                const u32 v = k < m_Part_Size[0] ? Phys(d, k) & 0xFFFFu : 0u;
                PutLE16(buf + 64 * c + 50 + 2 * (k - 1), (u16)v);
            }
        SpareWrite(buf, false, 0, v2);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
    return true;
}

bool BBMgr_MTKModel::BlockTablePage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, bool v2) {
    if (block >= m_FS_Start) return false;
    for (u32 k = 0; k < m_Codepart_num; ++k) {
        if (m_Part_Start[k] != block) continue;
        if (m_Part_MFlag[k] != 1 || m_Part_CodeFlag[k] != 1) return false;
        const u32 perPage = m_mainarea_sz_words / 4;
        const u64 first = (u64)page * perPage;
        const u32 size = m_Part_Size[k];
        if (first > size) return false;
        const u8* image = data[0];
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* buf = PageCopy(d, image);
            for (u64 e = first; e < size && e < first + perPage; ++e)
                PutLE32(buf + 4 * (e - first), Phys(d, (u32)((u64)block + 1 + e)));
            SpareWrite(buf, false, 0, v2);
            data[d] = buf;
        }
        mode = DATA_MODE_PER_DUT;
        return true;
    }
    return false;
}

bool BBMgr_MTKModel::PatternPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, bool v2) {
    const u32 first = m_FS_Start + m_logical_blk_num;
    if (!m_bFSExist || page != 0 || block < first || block >= first + m_region_num) return false;
    const u32 r = block - first;
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = PageCopy(d, image);
        const u32 bad = BadInRegion(d, r);
        const u32 value = bad + 12;
        PutLE32(buf + 64, value);
        PutLE32(buf + 320, value);
        dbgprintf(MtkText::kDbgPatternValue, (int)d, (int)r, (int)bad, (int)value);
        SpareWrite(buf, true, value, v2);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
    return true;
}

void BBMgr_MTKModel::PartitionTablePage(DATA_MODE_E& mode, u8** data, const mtk::PartitionTableLayout& lay,
                                        u32 first, u32 count, bool v2) {
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = PageCopy(d, image);
        u32 blocks[kPartitions] = {};
        u32 flags[kPartitions] = {};
        for (u32 j = 0; j < lay.count && first + j < kPartitions; ++j) {
            const u32 k = first + j;
            blocks[j] = (k < m_Codepart_num && m_Part_Start[k] != kUnused) ? Phys(d, m_Part_Start[k]) : 0;
            flags[j] = m_Part_MFlag[k];
        }
        mtk::PartitionTableWrite(buf, lay, blocks, flags, count);
        SpareWrite(buf, false, 0, v2);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}

void BBMgr_MTKModel::ReserveTablePage(DATA_MODE_E& mode, u8** data, bool v2) {
    static constexpr mtk::ReserveTableLayout kLayout{4, {{8, 10}, {144, 4}}, {{128, 16, 0xFF}, {192, 76, 0}}, 268};
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = PageCopy(d, image);
        u32 entries[kPartitions][3] = {};
        for (u32 k = 2; k < kPartitions; ++k) {
            if (k >= m_Codepart_num || m_Part_Start[k] == kUnused) continue;
            const u32 first = Phys(d, m_Part_Start[k]);
            const u32 last = Phys(d, m_Part_Start[k] + m_Part_Size[k] - 1);
            entries[k - 2][0] = first;
            entries[k - 2][1] = last;
            entries[k - 2][2] = m_Part_MaxBlocks[k] != 0 ? first + m_Part_MaxBlocks[k] - 1 : last;
        }
        mtk::ReserveTableWrite(buf, kLayout, entries, m_Codepart_num - 2);
        SpareWrite(buf, false, 0, v2);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}

void BBMgr_MTKModel::FotaHeaderPage(DATA_MODE_E& mode, u8** data) {
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = PageCopy(d, image);
        mtk::FotaHeaderWrite(buf);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}
