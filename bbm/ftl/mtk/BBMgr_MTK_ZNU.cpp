// "MTK ZNU/QF7/RJ8 Style": MediaTek phone images with FMD 4 file-system
// regions placed from physical settings and the image's map table.
//
// "Feature set" bits 0..1 choose the code layout: 3 one shifted skip run,
// 2 a skip run then partitions anchored after the reserve ("Max Blks") of
// the one before, with the FOTA header, space table and partition table in
// the first pages of partition 1's first block. The image blocks before
// partition 0 are header blocks that are never programmed. The file-system
// area: "FileSystem Physical number of Blocks" / 256 regions from
// "FielSystem Start Physical Block"; the image holds its L blocks from
// "FielSystem Start Block", then one pattern block per region, and at "Map
// Table Offset" L (LE32) and one region value per block, just after the
// pattern template page.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/ftl/mtk/BBMgr_MTKModel.h"
#include "bbm/ftl/mtk/MtkSpare.h"
#include "bbm/ftl/mtk/MtkScan.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "ose.h"

class BBMgr_MTK_ZNU : public BBMgr_Qualcomm {
public:
    static constexpr u32 kParts = 16;
    static constexpr u32 kUnused = 0xFFFFFFFFu;
    explicit BBMgr_MTK_ZNU(const BB_SCHEME_ARGS& a);
    ~BBMgr_MTK_ZNU() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    u32 Layout() const { return m_Feature & 3u; }
    u32 Ref(u32 d, u32 logical) const {
        return (m_dwBlockMap[d] && logical < m_dev_blocks) ? m_dwBlockMap[d][logical] : BLOCK_UNMAPPED;
    }
    u32 Attr(u32 k) const { return k < m_max_partitions ? m_dwPartitionAttr[k] : 0u; }
    bool SocketFail(u32 d, const char* line);
    bool FMD4MapBlocks(u32 d, const u32* table);
    void ShiftedSkip(u32 d, u32 from, u32 to, u32 shift);
    void Anchored(u32 d, u32 a);
    void Spare(u8* page, bool pattern, u32 value);
    u8* Copy(u32 d, const u8* src);
    void ListPage(DATA_MODE_E& mode, u8** data, u32 first, u32 count);
    void SpacePage(DATA_MODE_E& mode, u8** data);
    bool BlockTable(u32 block, u32 page, DATA_MODE_E& mode, u8** data, u32 from);

    u32 m_dwPartitionStartBlock[kParts];
    u32 m_dwPartitionSize[kParts];
    u32 m_dwPartitionAttr[kParts];
    u32 m_dwPartitionMaxblocks[kParts];
    u32 m_ECCVersion;
    u32 m_FMDVersion;
    u32 m_Feature;
    u32 m_max_partitions;
    u32 m_num_code_partitions;
    u32 m_num_fs_partitions;
    u32 m_MapTableOffset;
    HostArray<u32> m_dwBlockMap[MAX_SOCKET_NUM];
    HeapArray<u8> m_PageBuf[MAX_SOCKET_NUM];
    HeapArray<u8> m_pattern_data;
    u32 m_FS_Start_L;
    u32 m_FS_Start_P;
    u32 m_FS_PhysBlks;
    u16 m_region_num;
    u32 m_logical_blk_num;
    u32 m_HeaderBlks;
    HeapArray<u32> m_BadBlksInRegion[MAX_SOCKET_NUM];
    u8 m_bFSExist;
    mtk::PageGeometry m_geo;
};

BB_SCHEME_UNIT(BBMgr_MTK_ZNU, 178, "MTK ZNU/QF7/RJ8 Style", "..\\BBMgr_MTK_ZNU")

BBMgr_MTK_ZNU::BBMgr_MTK_ZNU(const BB_SCHEME_ARGS& a)
    : BBMgr_Qualcomm(a),
      m_dwPartitionStartBlock(),
      m_dwPartitionSize(),
      m_dwPartitionAttr(),
      m_dwPartitionMaxblocks(),
      m_ECCVersion(0),
      m_FMDVersion(0),
      m_Feature(0),
      m_max_partitions(0),
      m_num_code_partitions(0),
      m_num_fs_partitions(0),
      m_MapTableOffset(0),
      m_FS_Start_L(kUnused),
      m_FS_Start_P(0),
      m_FS_PhysBlks(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_HeaderBlks(0),
      m_bFSExist(0),
      m_geo{0, 0, 0} {
    for (u32 k = 0; k < kParts; ++k) m_dwPartitionStartBlock[k] = kUnused;
    dbgprintf("%s", MtkText::kCtorZnu);
}

BBMgr_MTK_ZNU::~BBMgr_MTK_ZNU() { dbgprintf("%s", MtkText::kDtorZnu); }

u32 BBMgr_MTK_ZNU::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

void BBMgr_MTK_ZNU::Initialize() {
    BadBlockMgr::Initialize();
    m_geo = mtk::PageGeometry{m_mainarea_sz_words, m_mainarea_sz_bytes, m_spare_sz_bytes};
    const SchemeSetting first[] = {
        SchemeSetting::Optional(MtkText::kZnuFmdVersion, &m_FMDVersion, 0),
        SchemeSetting::Optional(MtkText::kZnuEccVersion, &m_ECCVersion, 0),
        SchemeSetting::Optional(MtkText::kSettingFeatureSet, &m_Feature, 0),
        SchemeSetting::Optional(MtkText::kZnuMapTableOffset, &m_MapTableOffset, 0),
        SchemeSetting::Optional(MtkText::kZnuFsStart, &m_FS_Start_L, kUnused),
        SchemeSetting::Optional(MtkText::kZnuMaxPartitions, &m_max_partitions, 0),
    };
    SettingsRead(first, _BBFileName);
    if (Layout() == 1 || m_FMDVersion == 0x500) MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kZnuNotBuilt);
    if (!m_geo.Supported()) MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kPageNotSupported);

    m_bFSExist = m_FS_Start_L != kUnused;
    m_region_num = 0;
    m_logical_blk_num = 0;
    if (!m_bFSExist) m_FS_Start_L = m_dev_blocks;
    if (m_bFSExist) {
        const SchemeSetting phys[] = {
            SchemeSetting::Optional(MtkText::kZnuFsStartPhys, &m_FS_Start_P, 0),
            SchemeSetting::Optional(MtkText::kZnuFsPhysBlocks, &m_FS_PhysBlks, 0),
        };
        SettingsRead(phys, _BBFileName);
        m_region_num = (u16)((m_FS_PhysBlks >> 8) & 0xFFFFu);
    }
    if (m_max_partitions == 0) MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kZnuNoPartitions);
    if (m_max_partitions > kParts) MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kZnuTooManyPartitions);
    m_num_code_partitions = m_max_partitions;
    for (u32 k = 0; k < m_max_partitions; ++k) {
        const char* const names[4] = {MtkText::kZnuStart, MtkText::kZnuSize, MtkText::kZnuAttr,
                                      MtkText::kZnuMaxBlks};
        u32* const values[4] = {&m_dwPartitionStartBlock[k], &m_dwPartitionSize[k], &m_dwPartitionAttr[k],
                                &m_dwPartitionMaxblocks[k]};
        char name[4][48];
        for (u32 f = 0; f < 4; ++f) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(name[f], sizeof name[f], names[f], (unsigned)k);
#pragma GCC diagnostic pop
        }
        const SchemeSetting part[] = {
            SchemeSetting::Optional(name[0], values[0], kUnused),
            SchemeSetting::Optional(name[1], values[1], 0),
            SchemeSetting::Optional(name[2], values[2], 0),
            SchemeSetting::Optional(name[3], values[3], 0),
        };
        SettingsRead(part, _BBFileName);
        if (m_dwPartitionStartBlock[k] != kUnused && m_dwPartitionStartBlock[k] > m_dev_blocks)
            MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kPartitionPastDevice);
    }
    m_HeaderBlks = m_dwPartitionStartBlock[0] != kUnused ? m_dwPartitionStartBlock[0] : 0;
    m_num_fs_partitions = m_max_partitions - m_num_code_partitions;

    const u32 L0 = m_FS_Start_L, R = m_region_num;
    u32 L = 0;
    if (m_bFSExist) {
        if ((u64)m_FS_Start_P + (u64)BBMgr_MTKModel::kRegionBlocks * R > m_dev_blocks)
            MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kZnuFsPastDevice);
        // The pattern template is the page before the map table.
        u8 word[4];
        u8* p = word;
        if (m_MapTableOffset < m_page_sz_bytes ||
            m_api_p->ImageBufGet(m_MapTableOffset, &p, 4) < 4 || p == nullptr)
            MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kZnuMapOffset);
        L = GetLE32(p);
        if ((u64)L > (u64)BBMgr_MTKModel::kRegionData * R)
            MgrErrorRaisef(552, __LINE__, _BBFileName, MtkText::kZnuTooManyFsBlocks, (unsigned)L, (unsigned)R);
        if ((u64)L0 + L + R > NumBlocksProgGet())
            MgrErrorRaisef(553, __LINE__, _BBFileName, MtkText::kPatternPastEnd, (unsigned)(L0 + L + R - 1),
                           (unsigned)NumBlocksProgGet());
        m_logical_blk_num = L;
        m_pattern_data = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        u8* t = m_pattern_data.get();
        if (m_api_p->ImageBufGet(m_MapTableOffset - m_page_sz_bytes, &t, m_page_sz_bytes) < m_page_sz_bytes ||
            t == nullptr)
            MgrErrorRaise(553, __LINE__, _BBFileName, MtkText::kZnuMapOffset);
        if (t != m_pattern_data.get()) std::memcpy(m_pattern_data.get(), t, m_page_sz_bytes);
    }

    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_dwBlockMap[d].Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_dwBlockMap[d].get(), 0xFF, (size_t)m_dev_blocks * 4);
        m_PageBuf[d] = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_PageBuf[d].get(), 0xFF, m_page_sz_bytes);
        if (m_bFSExist)
            m_BadBlksInRegion[d] = HeapTake<u32>(m_api_p, R, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    }

    for (u32 b = 0; b < m_HeaderBlks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
    if (m_bFSExist) {
        for (u32 b = L0 + L; b < L0 + L + R; ++b) m_api_p->BlockSelectedSet(1, b, true);
        m_api_p->BlockSelectionCommit();
        for (u32 b = L0 + L + R; b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
        m_api_p->BlockSelectionCommit();
    }
    for (u32 k = 0; k < m_num_code_partitions; ++k) {
        const u32 s = m_dwPartitionStartBlock[k];
        if (s == kUnused) continue;
        if (s < m_dev_blocks) m_api_p->BlockSelectedSet(1, s, true);
        const u64 end = (u64)s + m_dwPartitionSize[k];
        u32 next = m_FS_Start_L;
        if (k + 1 < m_num_code_partitions && m_dwPartitionStartBlock[k + 1] != kUnused)
            next = m_dwPartitionStartBlock[k + 1];
        for (u64 b = end; b < next && b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, (u32)b, false);
    }
    m_api_p->BlockSelectionCommit();
}

void BBMgr_MTK_ZNU::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = Ref(d, logical);
        if (phys[d] == BLOCK_UNMAPPED) dbgprintf(MtkText::kZnuDbgUnused, (int)logical);
    }
}

bool BBMgr_MTK_ZNU::SocketFail(u32 d, const char* line) { return mtk::SocketFail(m_api_p, d, line); }

bool BBMgr_MTK_ZNU::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (mtk::ScanChecks(m_api_p, m_bad_blk_list, m_bad_blk_listed, m_blk_bad_max, m_bFSExist != 0, m_FS_Start_P,
                        m_region_num, m_logical_blk_num))
        return true;
    bool stop = false;

    HeapArray<u32> table;
    const u32 L = m_logical_blk_num;
    if (m_bFSExist && L > 0) {
        const u64 len = (u64)L * 4;
        const u64 at = (u64)m_MapTableOffset + 4;
        if (at + len > 0xFFFFFFFFull) MgrErrorRaise(552, __LINE__, _BBFileName, MtkText::kZnuMapShort);
        HeapArray<u8> bytes = HeapTake<u8>(m_api_p, (size_t)len, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        u8* p = bytes.get();
        if (m_api_p->ImageBufGet((u32)at, &p, (u32)len) < len || p == nullptr)
            MgrErrorRaise(552, __LINE__, _BBFileName, MtkText::kZnuMapShort);
        table = HeapTake<u32>(m_api_p, L, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < L; ++i) table[i] = GetLE32(p + 4 * i);
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) stop = FMD4MapBlocks(d, table.get()) || stop;
    return stop;
}

void BBMgr_MTK_ZNU::ShiftedSkip(u32 d, u32 from, u32 to, u32 shift) {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    u32* map = m_dwBlockMap[d].get();
    for (u32 b = from; b < to && b < m_dev_blocks; ++b)
        map[b] = BBMgr_MTKModel::MapValue(BBMgr_MTKModel::NthGood(list, n, 0, b - m_HeaderBlks + shift));
}

void BBMgr_MTK_ZNU::Anchored(u32 d, u32 a) {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    u32* map = m_dwBlockMap[d].get();
    for (u32 k = (a > 0 ? a : 1); k < m_num_code_partitions; ++k) {
        const u32 prev = m_dwPartitionStartBlock[k - 1], start = m_dwPartitionStartBlock[k];
        if (prev == kUnused || start == kUnused) break;
        const u32 prevFirst = Ref(d, prev);
        if (prevFirst == BLOCK_UNMAPPED) break;
        u64 anchor;
        if (m_dwPartitionMaxblocks[k - 1] != 0)
            anchor = (u64)prevFirst + m_dwPartitionMaxblocks[k - 1];
        else if (m_dwPartitionSize[k - 1] == 0)
            anchor = prevFirst;
        else
            anchor = (u64)Ref(d, prev + m_dwPartitionSize[k - 1] - 1) + 1;
        const u64 end = (u64)start + m_dwPartitionSize[k];
        u64 p = anchor;
        for (u64 l = start; l < end && l < m_FS_Start_L; ++l, ++p) {
            p = BBMgr_MTKModel::NthGood(list, n, p, 0);
            map[l] = BBMgr_MTKModel::MapValue(p);
        }
    }
}

bool BBMgr_MTK_ZNU::FMD4MapBlocks(u32 d, const u32* table) {
    u32* map = m_dwBlockMap[d].get();
    if (map == nullptr) return false;
    std::memset(map, 0xFF, (size_t)m_dev_blocks * 4);
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    const u32 fsL = m_FS_Start_L, L = m_logical_blk_num, R = m_region_num;

    if (Layout() == 3) {
        ShiftedSkip(d, m_HeaderBlks, fsL, 0);
    } else if (Layout() == 2) {
        u32 a = m_num_code_partitions;
        for (u32 k = 2; k < m_num_code_partitions; ++k)
            if (m_dwPartitionMaxblocks[k] != 0) {
                a = k;
                break;
            }
        const u32 s = (a < m_num_code_partitions && m_dwPartitionStartBlock[a] != kUnused)
                          ? m_dwPartitionStartBlock[a]
                          : fsL;
        ShiftedSkip(d, m_HeaderBlks, s, 0);
        if (a < m_num_code_partitions) Anchored(d, a);
    }
    if (!m_bFSExist) return false;

    u32 last = 0;
    bool any = false;
    for (u32 b = 0; b < fsL && b < m_dev_blocks; ++b)
        if (map[b] != BLOCK_UNMAPPED && (!any || map[b] > last)) {
            last = map[b];
            any = true;
        }
    char line[96];
    if (any && m_FS_Start_P < last) {
        std::snprintf(line, sizeof line, MtkText::kZnuFsStartAfter, (int)m_FS_Start_P, (int)SocketNumChange(d + 1),
                      (int)last);
        return SocketFail(d, line);
    }
    u32* bad = m_BadBlksInRegion[d].get();
    u32 inFs = 0;
    for (u32 r = 0; r < R; ++r) {
        const u64 sr = (u64)m_FS_Start_P + (u64)BBMgr_MTKModel::kRegionBlocks * r;
        bad[r] = 0;
        for (u32 i = 0; i < n; ++i)
            if (list[i].blk >= sr && list[i].blk < sr + BBMgr_MTKModel::kRegionBlocks) ++bad[r];
        inFs += bad[r];
        map[fsL + L + r] = BBMgr_MTKModel::MapValue(BBMgr_MTKModel::NthGood(list, n, sr, 0));
    }
    // A socket already reported for its file-system area keeps no
    // file-system blocks: the table may not fit its regions.
    if (table == nullptr || inFs > BBMgr_MTKModel::kRegionData * R - L) return false;
    u32 entry = 0;
    switch (BBMgr_MTKModel::RegionsPlace(list, n, m_FS_Start_P, R, bad, table, L, map + fsL, &entry)) {
        case BBMgr_MTKModel::RegionFault::kPastCapacity:
            MgrErrorRaisef(552, __LINE__, _BBFileName, MtkText::kTablePastCapacity, (unsigned)entry,
                           (unsigned)table[entry]);
        case BBMgr_MTKModel::RegionFault::kFallsBack:
            MgrErrorRaisef(552, __LINE__, _BBFileName, MtkText::kTableFallsBack, (unsigned)entry,
                           (unsigned)table[entry]);
        case BBMgr_MTKModel::RegionFault::kRegionFull:
            MgrErrorRaisef(552, __LINE__, _BBFileName, MtkText::kTableRegionFull, (unsigned)entry);
        case BBMgr_MTKModel::RegionFault::kNone:
            break;
    }
    return false;
}

u8* BBMgr_MTK_ZNU::Copy(u32 d, const u8* src) {
    u8* buf = m_PageBuf[d].get();
    std::memcpy(buf, src, m_page_sz_bytes);
    return buf;
}

void BBMgr_MTK_ZNU::Spare(u8* page, bool pattern, u32 value) {
    u8* spare = page + m_mainarea_sz_bytes;
    if (m_ECCVersion == 2)
        mtk::SpareV2Write(m_geo, page, spare, pattern, 4);
    else
        mtk::SpareV1Write(m_geo, page, spare, pattern, value, 4, m_FMDVersion != 0x500);
}

void BBMgr_MTK_ZNU::ListPage(DATA_MODE_E& mode, u8** data, u32 first, u32 count) {
    static constexpr mtk::PartitionTableLayout kLayout{10, 16, 160, 4, true};
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = Copy(d, image);
        u32 blocks[10] = {}, flags[10] = {};
        u32 also = kUnused;
        for (u32 j = 0; j < 10; ++j) {
            const u32 k = first + j;
            const u32 attr = k < kParts ? Attr(k) : 0u;
            flags[j] = (attr & 1u) ? 1u : (attr & 2u) ? 2u : 0u;
            if (k < m_num_code_partitions && m_dwPartitionStartBlock[k] != kUnused) {
                blocks[j] = Ref(d, m_dwPartitionStartBlock[k]);
                if (attr & 8u) also = blocks[j];
            }
        }
        mtk::PartitionTableWrite(buf, kLayout, blocks, flags, count);
        if (also != kUnused) PutLE32(buf + 8, also);
        Spare(buf, false, 0);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}

void BBMgr_MTK_ZNU::SpacePage(DATA_MODE_E& mode, u8** data) {
    static constexpr mtk::ReserveTableLayout kLayout{4, {{8, 10}, {144, 4}}, {{128, 16, 0xFF}, {192, 76, 0}}, 268};
    const u8* image = data[0];
    const u32 lastCode = m_num_code_partitions - 1;
    const bool uImage = (Attr(lastCode) & 0x10u) != 0 && m_dwPartitionStartBlock[lastCode] != kUnused;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = Copy(d, image);
        u32 entries[14][3] = {};
        for (u32 j = 0; j < 14; ++j) {
            const u32 k = 2 + j;
            if (k >= m_num_code_partitions || m_dwPartitionStartBlock[k] == kUnused) continue;
            const u32 s = m_dwPartitionStartBlock[k];
            const u32 a = Ref(d, s);
            const u32 z = Ref(d, s + m_dwPartitionSize[k] - 1);
            entries[j][0] = a;
            entries[j][1] = z;
            entries[j][2] = m_dwPartitionMaxblocks[k] != 0 ? a + m_dwPartitionMaxblocks[k] - 1 : z;
        }
        mtk::ReserveTableWrite(buf, kLayout, entries, m_num_code_partitions > 2 ? m_num_code_partitions - 2 : 0);
        if (uImage) {
            const u32 s = m_dwPartitionStartBlock[lastCode];
            PutLE32(buf + 128, Ref(d, s));
            PutLE32(buf + 132, Ref(d, s + m_dwPartitionSize[lastCode] - 1));
            PutLE32(buf + kLayout.checksumOffset, mtk::Sum32LE(buf, kLayout.checksumOffset / 4));
        }
        Spare(buf, false, 0);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}

bool BBMgr_MTK_ZNU::BlockTable(u32 block, u32 page, DATA_MODE_E& mode, u8** data, u32 from) {
    for (u32 k = from; k < m_num_code_partitions; ++k) {
        if (m_dwPartitionStartBlock[k] != block) continue;
        if ((Attr(k) & 1u) == 0) return false;
        const u32 perPage = m_mainarea_sz_bytes / 4;
        const u64 first = (u64)page * perPage;
        const u32 size = m_dwPartitionSize[k];
        if (first > size) return false;
        const u8* image = data[0];
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* buf = Copy(d, image);
            for (u64 e = first; e < size && e < first + perPage; ++e)
                PutLE32(buf + 4 * (e - first), Ref(d, (u32)((u64)block + 1 + e)));
            Spare(buf, false, 0);
            data[d] = buf;
        }
        mode = DATA_MODE_PER_DUT;
        return true;
    }
    return false;
}

void BBMgr_MTK_ZNU::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u8* image = data[0];
    if (block == m_HeaderBlks && page == 0) {
        const u32 p1 = m_max_partitions > 1 ? m_dwPartitionStartBlock[1] : kUnused;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* buf = Copy(d, image);
            for (u32 c = 0; c < 8; ++c)
                for (u32 k = 1; k <= 6; ++k) {
                    const u64 l = (u64)m_HeaderBlks + k;
                    const u32 v = l < p1 ? Ref(d, (u32)l) & 0xFFFFu : 0u;
                    PutLE16(buf + 64 * c + 50 + 2 * (k - 1), (u16)v);
                }
            Spare(buf, false, 0);
            data[d] = buf;
        }
        mode = DATA_MODE_PER_DUT;
        return;
    }
    if (block < m_FS_Start_L) {
        const u32 p1 = m_max_partitions > 1 ? m_dwPartitionStartBlock[1] : kUnused;
        if (Layout() == 3) {
            if (block == p1 && page == m_pages_per_blk - 1) {
                ListPage(mode, data, 1, m_num_code_partitions > 1 ? m_num_code_partitions - 1 : 0);
                return;
            }
            BlockTable(block, page, mode, data, 2);
        } else if (Layout() == 2) {
            if (block == p1 && page <= 2) {
                if (page == 0) {
                    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
                        u8* buf = Copy(d, image);
                        mtk::FotaHeaderWrite(buf);
                        data[d] = buf;
                    }
                    mode = DATA_MODE_PER_DUT;
                } else if (page == 1) {
                    SpacePage(mode, data);
                } else {
                    ListPage(mode, data, 2, m_num_code_partitions > 2 ? m_num_code_partitions - 2 : 0);
                }
                return;
            }
            BlockTable(block, page, mode, data, 3);
        }
        return;
    }
    const u32 first = m_FS_Start_L + m_logical_blk_num;
    if (!m_bFSExist || page != 0 || block < first || block >= first + m_region_num) return;
    const u32 r = block - first;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = Copy(d, m_pattern_data.get());
        const u32 value = (m_BadBlksInRegion[d] ? m_BadBlksInRegion[d][r] : 0u) + 12;
        PutLE32(buf + 64, value);
        PutLE32(buf + 320, value);
        Spare(buf, true, value);
        data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
}
