// The MediaTek partition and file-system-region model, the base of the
// MediaTek file-system schemes.
//
// Up to 16 partitions come from numbered settings. The partitions before the
// first one whose CodeFlag is 0 are the code partitions; that one is the
// file-system partition (its Start F; no file-system area when its Start is
// unused). The image holds, in logical blocks: the code area 0..F-1, the L
// file-system blocks F..F+L-1, one pattern block per region F+L..F+L+R-1,
// then the file-system block table (L LE32 values) at block F+L+R.
//
// On the chip the code area is one skip run from block 0, or, in the
// reserved-area layout, a skip run followed by partitions anchored after the
// reserve of the one before. The file-system area is R regions of 256 blocks:
// each region's first good block is its pattern block, and the file-system
// blocks go to the following good blocks of the region the block table
// names; a region holds at most 244 - (its bad blocks) of them.
//
// Generated pages start as a copy of the image page; their fields are
// written and the spare codes recomputed (PageGenerate).
#pragma once

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/mtk/MtkSpare.h"

class BBMgr_MTKModel : public BBMgr_Qualcomm {
public:
    static constexpr u32 kPartitions = 16;
    static constexpr u32 kRegionBlocks = 256;
    static constexpr u32 kRegionData = 244;
    static constexpr u32 kUnused = 0xFFFFFFFFu;

    // What differs between the schemes of the family.
    struct Options {
        const char* file;         // source-file name of the errors
        const char* flagSetting;  // the fourth family: the "MFlag" or "MRFlag" names
        bool maxBlocks;           // a fifth family "Max blocks" (L of the file-system partition)
        bool debugLines;          // the debug lines of Initialize and MapBlocks
    };

    BBMgr_MTKModel(const BB_SCHEME_ARGS& a, const Options& opt);
    ~BBMgr_MTKModel() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

    // The model's view, for the schemes and their tests.
    u32 CodePartNum() const { return m_Codepart_num; }
    u32 FsStart() const { return m_FS_Start; }
    u32 RegionNum() const { return m_region_num; }
    u32 LogicalBlkNum() const { return m_logical_blk_num; }
    bool FsExists() const { return m_bFSExist != 0; }
    u32 BadInRegion(u32 d, u32 r) const { return m_BadBlksInRegion[d] ? m_BadBlksInRegion[d][r] : 0; }
    // DUT d's physical block of a logical block (BLOCK_UNMAPPED: none).
    u32 Phys(u32 d, u32 logical) const;

    // The idx-th good block (0 = the first) at or above `from`, stepping
    // over the listed bad blocks (ascending).
    static u64 NthGood(const BadBlkTable* list, u32 n, u64 from, u32 idx);
    static u32 MapValue(u64 p);
    // The region placement of L file-system blocks into R regions of 256
    // blocks from physStart, region k holding 244 - bad[k] of them after its
    // pattern block: table[i] chooses block i's region. out[i]: its block;
    // entry: the table entry (the region when full) of a fault.
    enum class RegionFault { kNone, kPastCapacity, kFallsBack, kRegionFull };
    static RegionFault RegionsPlace(const BadBlkTable* list, u32 n, u32 physStart, u32 R, const u32* bad,
                                    const u32* table, u32 L, u32* out, u32* entry);

protected:
    // Read after the partition loop, before the checks.
    virtual void SchemeSettingsRead() {}
    // The reserved-area layout of the code area (false: one skip run).
    virtual bool ReservedLayout() const { return false; }

    // The reserved-area layout's end E (the first index from 2 whose
    // CodeFlag is not 1, else 16) and its first anchored partition A (the
    // first index in 2..E-1 with a Max blocks value, else E).
    u32 ReservedEnd() const;
    u32 ReservedStart(u32 e) const;

    // Builds every socket's map; true: a socket-fail report asked to stop.
    bool MapBlocks();

    // DUT d's page buffer holding a copy of the image page.
    u8* PageCopy(u32 d, const u8* image);
    // The spare of a generated page in DUT d's buffer: version 2 or 1.
    void SpareWrite(u8* page, bool pattern, u32 value, bool version2);

    // Page-data cases shared by the schemes; each answers whether it took
    // the page (mode and data set).
    bool BootMapPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, bool v2);
    bool BlockTablePage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, bool v2);
    bool PatternPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, bool v2);
    // The partition table of partitions first..first+9 (index) at the given
    // page of partition 2's first block; count written as its layout says.
    void PartitionTablePage(DATA_MODE_E& mode, u8** data, const mtk::PartitionTableLayout& lay, u32 first,
                            u32 count, bool v2);
    // The reserve table (reserved-area layout).
    void ReserveTablePage(DATA_MODE_E& mode, u8** data, bool v2);
    void FotaHeaderPage(DATA_MODE_E& mode, u8** data);

    // Post a socket's line and report it failed; true: the host asks to stop.
    bool SocketFail(u32 d, const char* line);

    u32 m_Part_Start[kPartitions];
    u32 m_Part_Size[kPartitions];
    u32 m_Part_CodeFlag[kPartitions];
    u32 m_Part_MFlag[kPartitions];  // MFlag or MRFlag
    u32 m_Part_MaxBlocks[kPartitions];
    u32 m_Codepart_num;
    u32 m_FS_Start;
    u32 m_region_num;
    u32 m_logical_blk_num;
    u8 m_bFSExist;
    mtk::PageGeometry m_geo;
    Options m_opt;

private:
    // The block maps of the sockets: PartitionMaps' host maps.
    class Maps : public PartitionMaps {
    public:
        Maps(FlashProgAPI* api, const char* file, u32 devBlocks);
        using PartitionMaps::MapEntries;
        using PartitionMaps::SkipPlace;
    };

    bool MapSocket(u32 d, const u32* table);
    bool MapAnchored(u32 d, u32* map, const BadBlkTable* list, u32 n, u32 e);
    HeapArray<u32> BlockTableRead();
    u32 CodeEnd() const;

    Maps m_maps;
    HeapArray<u8> m_PageBuf[MAX_SOCKET_NUM];
    HeapArray<u32> m_BadBlksInRegion[MAX_SOCKET_NUM];
};
