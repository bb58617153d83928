// "MTK ZNU/QF7/RJ8 Style" and its later revision: MediaTek phone images with
// FMD 4 file-system regions placed from physical settings and the image's
// map table.
//
// "Feature set" bits 0..1 choose the code layout: 3 one shifted skip run;
// 2 a skip run then partitions anchored after the reserve ("Max Blks") of
// the one before, with the FOTA header, space table and partition table in
// the first pages of partition 1's first block; 1 as 2 with the code from
// partition 3 on shifted by 5 more good blocks, the FOTA pages in partition
// 2's first block and the 128-byte ex-header (references of partition 1) in
// the two "Ex-Header Block" blocks. The image blocks before partition 0 are
// header blocks that are never programmed. The file-system area (layouts 2
// and 3): "FileSystem Physical number of Blocks" / 256 regions from
// "FielSystem Start Physical Block"; the image holds its L blocks from
// "FielSystem Start Block", then one pattern block per region, and at "Map
// Table Offset" L (LE32) and one region value per block, just after the
// pattern template page.
//
// The revision (Options::v306) adds the B-image code partition (last, left
// out of the tables' counts, its references in the space table's slot)
// beside a U-image anywhere before it, counts every partition as code in
// layout 1 until one starts the file system, and writes no debug lines.
#pragma once

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/mtk/MtkSpare.h"

class BBMgr_MTK_ZNU : public BBMgr_Qualcomm {
public:
    static constexpr u32 kParts = 16;
    static constexpr u32 kUnused = 0xFFFFFFFFu;
    static constexpr u32 kExHeaderBytes = 128;

    // What differs between the revisions.
    struct Options {
        const char* file;  // source-file name of the errors
        bool v306;         // B-image, "Max Partitions" code count, no debug lines
    };

    explicit BBMgr_MTK_ZNU(const BB_SCHEME_ARGS& a);
    BBMgr_MTK_ZNU(const BB_SCHEME_ARGS& a, const Options& opt);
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
    // Partition k's Start, or `none` when it has none.
    u32 StartOr(u32 k, u32 none) const {
        return (k < m_max_partitions && m_dwPartitionStartBlock[k] != kUnused) ? m_dwPartitionStartBlock[k] : none;
    }
    // The last code partition carries attribute `bit` (layout 1's end images).
    bool LastCodeHas(u32 bit) const { return m_num_code_partitions > 0 && (Attr(m_num_code_partitions - 1) & bit); }
    bool UImageLast() const;
    bool BImage() const;
    bool UImageIdxSet(u32 limit) const { return m_UImageIdx > 0 && (u32)m_UImageIdx < limit; }
    void Debug(const char* line, int v) const;
    bool SocketFail(u32 d, const char* line);
    bool FMD4MapBlocks(u32 d, const u32* table);
    bool FMD5MapBlocks(u32 d);
    bool FMD5Region(u32 d, u32 r);
    void MakeFSData();
    void CodeTableRead();
    bool ImageRead(u64 offset, u8* dst, u32 len);
    bool MappingTablePage(u32 block, u32 page, DATA_MODE_E& mode, u8** data);
    // The reference a page carries: FMD 5 the code-table index.
    u32 PageRef(u32 d, u32 logical) const {
        if (m_FMDVersion != 0x500) return Ref(d, logical);
        return (m_dwBlockIdx[d] && logical < m_dev_blocks) ? m_dwBlockIdx[d][logical] : BLOCK_UNMAPPED;
    }
    void ShiftedSkip(u32 d, u32 from, u32 to, u32 shift);
    void Anchored(u32 d, u32 a);
    void ExHeaderMake(u32 d);
    void Spare(u8* page, bool pattern, u32 value);
    u8* Copy(u32 d, const u8* src);
    void ListPage(DATA_MODE_E& mode, u8** data);
    void SpacePage(DATA_MODE_E& mode, u8** data);
    bool BlockTable(u32 block, u32 page, DATA_MODE_E& mode, u8** data, u32 from);
    bool ExHeaderPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data);

    Options m_opt;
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
    HeapArray<u8> m_ExHeaderData[MAX_SOCKET_NUM];
    u8 m_ExHeaderImage[kExHeaderBytes];
    u32 m_FS_Start_L;
    u32 m_FS_Start_P;
    u32 m_FS_PhysBlks;
    u16 m_region_num;
    u32 m_logical_blk_num;
    u32 m_HeaderBlks;
    HeapArray<u32> m_BadBlksInRegion[MAX_SOCKET_NUM];
    u8 m_bFSExist;
    // FMD 5: the image's regions (header fields and where their
    // physical-block table starts in m_RegionEntries), the code table, the
    // map blocks, and each socket's replacements of the current power-up.
    struct Fmd5Region {
        u32 first, headerBlks, groupNum, physNum, dataNum, rvdStart, mapSize, entries, disk;
    };
    struct RemapRecord {
        u8 region;
        u16 index;
        u8 group;
        u16 next;
        u16 used;
    };
    struct RemapBlk {
        u32 log_blk_num;
        u32 mapping_table_size;
    };
    HostArray<u32> m_dwBlockIdx[MAX_SOCKET_NUM];
    HeapArray<Fmd5Region> m_regions;
    HeapArray<u32> m_RegionEntries;
    HeapArray<u32> m_CodeTable;
    u32 m_CodeTableLen;
    HostArray<RemapBlk> m_logical_remap_blk;
    HostArray<RemapRecord> m_RemapRecords[MAX_SOCKET_NUM];
    u32 m_RemapCount[MAX_SOCKET_NUM];
    u16 m_ex_header0;
    u16 m_ex_header1;
    u32 m_ex_addr;
    i32 m_UImageIdx;
    mtk::PageGeometry m_geo;
};
