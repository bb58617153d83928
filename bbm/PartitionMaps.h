// The per-socket block maps of a chip divided into partitions: the core the
// partition models (SmpPartitionModel, QmpPartitionModel) are built on.
//
// A partition j is blocks Start(j)..End(j) (inclusive) of which the first
// Length(j) carry image data; the rest are its spare blocks. A partition
// whose Start is kUnused takes no part. Inside each partition, and for each
// socket separately, the logical blocks go to the partition's good blocks in
// ascending order (the skip placement). A socket fails when a partition holds
// more of its bad blocks than spare blocks: the model's line is posted
// ("... partition %d on ... %d", partition index from 0, socket number) and
// the socket is reported failed; its map is still built.
//
// Three things differ between the models and are given at construction: the
// line for a partition out of good blocks, what a logical block gets whose
// good block would lie beyond its partition's End (PastEnd), and how many
// partitions the table holds. A model or scheme with another placement rule
// overrides MapPartition, one with another spare check SpareCheck.
//
// Each socket's map has one entry per block of the device, taken from the
// host (BLOCK_UNMAPPED = not mapped). The model fills the partition table
// (m_part_start, m_part_end, m_part_len, m_part_count) from its settings and
// checks it; the core only reads it.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "types.h"

class PartitionMaps {
public:
    // The partitions a table holds unless the model sizes it otherwise.
    static constexpr u32 kMaxPartitions = 28;
    // A Start of all ones: the partition is not used.
    static constexpr u32 kUnused = 0xFFFFFFFFu;

    // What a logical block gets whose good block would lie beyond its
    // partition's End: that block all the same (the map runs on into what
    // follows, up to past the device, which the engine treats as no data),
    // or BLOCK_UNMAPPED.
    enum class PastEnd { kRunOn, kUnmapped };

    // file: the source-file name of the errors; notEnoughFmt: the line for a
    // partition out of good blocks (int partition index, int socket number);
    // capacity: the partitions of the table (at least one), taken from the
    // heap (no memory: error 553 "No Enough Memory!").
    PartitionMaps(FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnoughFmt, PastEnd pastEnd,
                  u32 capacity = kMaxPartitions);
    virtual ~PartitionMaps() = default;
    PartitionMaps(const PartitionMaps&) = delete;
    PartitionMaps& operator=(const PartitionMaps&) = delete;

    // Takes each DUT's map (N entries) from the host where it has none yet,
    // every entry unmapped. No memory, or a map larger than the host can
    // address: error 553 "No Enough Memory!".
    void MapsAlloc();
    // Gives the maps back to the host now; they go back by themselves with
    // the model.
    void MapsFree();

    // Rebuilds every DUT's map from its ascending bad-block list (listed[d]
    // entries of lists[d]), for partitions 0..Count()-1 that are used: the
    // bad blocks of each partition are counted, a partition with more bad
    // blocks than spare blocks posts the line and reports the socket failed
    // (SocketFailReport(6, DUT bit, 0, 1), answer not used), then the
    // partition is placed (MapPartition). A used End at or beyond the device
    // raises error 32 "assert failed: endPart<m_dev_blocks", a negative
    // Start "assert failed: logBlock>=0".
    void MapBlocks(BadBlockMgr::BadBlkTable* const* lists, const u32* listed);

    // phys[d] := map[d][logical]; unmapped without a map or beyond it.
    void Translate(u32 logical, u32* phys) const;

    u32 Count() const { return m_part_count; }
    u32 Capacity() const { return m_capacity; }
    bool Used(u32 j) const { return m_part_start[j] != kUnused; }
    u32 Start(u32 j) const { return m_part_start[j]; }
    u32 End(u32 j) const { return m_part_end[j]; }
    u32 Length(u32 j) const { return m_part_len[j]; }
    // End - Start + 1 (unsigned).
    u32 Size(u32 j) const { return m_part_end[j] - m_part_start[j] + 1; }
    u32 Bad(u32 d, u32 j) const { return m_part_bad[d][j]; }
    const u32* Map(u32 d) const { return m_map[d].get(); }
    u32 DevBlocks() const { return m_dev_blocks; }

    // The numbered settings of a model's partitions: printf names taking the
    // partition number (from 1) for its Start, End and Length, and the unit
    // they are given in. Page values become blocks: Start and End the block
    // holding that page, Length whole blocks rounded up.
    // Byte values become blocks the same way, with the bytes of a block in
    // place of the pages. EndRounding::kWholeBlocks: the End names the last
    // unit of its partition, so the partition ends with the last block it
    // fills whole ((End + 1) / units per block - 1; all ones stays all ones).
    enum class PartitionUnits { kBlocks, kPages, kBytes };
    enum class EndRounding { kDown, kWholeBlocks };
    struct PartitionSettings {
        const char* start;
        const char* end;
        const char* length;
        PartitionUnits units;
        EndRounding endRounding = EndRounding::kDown;
    };
    // What an absent setting does: raise "Missing parameter: %s" (through
    // the scheme, with the model's file), or leave the partition unused
    // (Start and End kUnused, Length 0).
    enum class Absent { kRaise, kUnused };

protected:
    // Reads partitions 0..count-1 (count at most Capacity()) into the
    // partition table in their order, Start, End, Length; after each
    // partition the model's PartitionRead(j) checks it before the next one is
    // read. pagesPerBlk: for settings in pages (in bytes: the bytes of a
    // block). firstNumber: the number the
    // names give partition 0 (1, or 0 for the families counted from 0).
    void PartitionSettingsRead(BadBlockMgr& mgr, const PartitionSettings& names, u32 count, Absent absent,
                               u32 pagesPerBlk = 1, u32 firstNumber = 1);
    // The model's checks of partition j just read; none by default.
    virtual void PartitionRead(u32 j);

    // The placement of partition j for DUT d; the skip placement over the
    // partition's blocks unless overridden.
    virtual void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed);

    // The spare check of partition j for DUT d, run by MapBlocks before the
    // partition is placed: the bad blocks of the partition counted into
    // Bad(d, j), and more of them than spare blocks reported (NotEnough).
    virtual void SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed);
    // The count of SpareCheck alone: the listed bad blocks of partition j
    // added to Bad(d, j).
    void BadCount(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed);
    // The model's line for partition j out of good blocks on DUT d, and the
    // socket reported failed (SocketFailReport(6, DUT bit, 0, 1)).
    void NotEnough(u32 d, u32 j);

    // Which listed bad blocks the skip placement steps over.
    enum class StepOver {
        kFromStart,  // those at or above start only
        kAll,        // every one the cursor meets
    };
    // The skip placement: logical blocks start..end (end below the device)
    // of DUT d go to the DUT's good blocks from start up (blocks in
    // list[0..listed-1] stepped over), past end as PastEnd says. back: the
    // cursor begins that many blocks below start (it wraps below block 0),
    // so logical block start + back + k goes to the k-th good block at or
    // above start; the blocks the cursor passes below start are stepped over
    // when they are listed only with StepOver::kAll.
    void SkipPlace(u32 d, u32 start, u32 end, const BadBlockMgr::BadBlkTable* list, u32 listed, u32 back = 0,
                   StepOver stepOver = StepOver::kFromStart);

    // DUT d's map for a placement of the model's own (null before MapsAlloc).
    u32* MapEntries(u32 d) { return m_map[d].get(); }
    PastEnd PastEndRule() const { return m_past_end; }
    // What MapBlocks fills each map with before the partitions are placed:
    // unmapped, or with identity true every block to itself.
    void IdentityFillSet(bool identity) { m_identity_fill = identity; }

    [[noreturn]] void Raise(u32 code, u16 line, const char* msg) const;
    [[noreturn]] void Raisef(u32 code, u16 line, const char* fmt, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;

    FlashProgAPI* m_api;
    const char* m_file;
    u32 m_dev_blocks;

    // The partition table, filled by the model: Capacity() entries each.
    u32 m_capacity;
    HeapArray<u32> m_part_start;
    HeapArray<u32> m_part_end;  // inclusive
    HeapArray<u32> m_part_len;
    u32 m_part_count;  // partitions 0..m_part_count-1 are walked

private:
    const char* m_not_enough_fmt;
    PastEnd m_past_end;
    bool m_identity_fill = false;
    HeapArray<u32> m_part_bad[MAX_SOCKET_NUM];
    HostArray<u32> m_map[MAX_SOCKET_NUM];
};

// The k-th block, counted downward from `top` (inclusive), that is not in the
// socket's ascending list of bad blocks (k = 1: the highest good block at or
// below top). BadBlockMgr::BLOCK_UNMAPPED when k is 0 or fewer than k blocks
// 0..top are good.
u32 TopGoodBlockFrom(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 top, u32 k);
// The same counted from devBlocks - 1 (the top of the device).
u32 TopGoodBlock(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks, u32 k);
