// The SMP skip-partition model: the chip divided into partitions given by the
// job settings "SMP Partition Number" and "SMP Partition <n> Start", "... End"
// and "... Length" (n from 1, values in pages). Inside each partition, and for
// each socket separately, the logical blocks go to the partition's good blocks
// in ascending order. A partition's first Length pages (rounded up to blocks)
// carry image data; its other blocks are spare and, with the blocks outside
// every partition, taken out of the data operations. A socket fails when a
// partition holds more of its bad blocks than spare blocks.
//
// The model is a part of the scheme object: the scheme calls its steps from
// its own Initialize and BadBlocksReadNotify and answers BlockNumTranslate
// from it. Its state: per partition j (setting n = j + 1) the first and last
// block, the blocks of image data and the partition size; per DUT index the
// bad blocks inside each partition and the logical-to-physical map of N
// entries in host memory (BLOCK_UNMAPPED = not mapped).
//
// Settings that describe no sound layout are refused when they are read, with
// error 553: a count above the model's maximum, an End at or beyond the
// device's end, an End below its Start, a Length larger than its partition,
// and partitions out of ascending order or overlapping.
#pragma once

#include "BadBlockMgr.h"
#include "types.h"

namespace SmpText {
inline constexpr char kSettingNumber[] = "SMP Partition Number";
inline constexpr char kSettingStart[] = "SMP Partition %u Start";
inline constexpr char kSettingEnd[] = "SMP Partition %u End";
inline constexpr char kSettingLength[] = "SMP Partition %u Length";

inline constexpr char kEndExceedsDevice[] = "Partition End Address exceeds device size.";
inline constexpr char kNotEnoughBlocks[] = "Not enough blocks in partition %d on DUT%d \n";
inline constexpr char kAssertEnd[] = "assert failed: endPart<m_dev_blocks";
inline constexpr char kAssertStart[] = "assert failed: logBlock>=0";

// Refusals of settings that describe no sound layout (n: the setting's
// partition number).
inline constexpr char kNumberTooLarge[] = "SMP Partition Number %u exceeds the maximum of %u partitions.";
inline constexpr char kEndBelowStart[] = "SMP Partition %u End lies below its Start.";
inline constexpr char kLengthTooLarge[] = "SMP Partition %u Length exceeds the partition.";
inline constexpr char kOutOfOrder[] = "SMP Partition %u starts at or below the end of SMP Partition %u.";
}  // namespace SmpText

class SmpPartitionModel {
public:
    static constexpr u32 kMaxPartitions = 28;

    // file: the scheme unit's source-file name for the errors; maxPartitions:
    // the highest partition count the scheme accepts (at most 28).
    SmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, u32 pagesPerBlk, u32 maxPartitions);
    virtual ~SmpPartitionModel() = default;
    SmpPartitionModel(const SmpPartitionModel&) = delete;
    SmpPartitionModel& operator=(const SmpPartitionModel&) = delete;

    // Reads "SMP Partition Number", then Start, End and Length of each
    // partition in that order (all required, through mgr's
    // SFValueGetPrivate), converts them to blocks (Start and End rounded
    // down, Length rounded up) and checks each partition as it is read.
    void ReadSettings(BadBlockMgr& mgr);

    // Deselects (data operations) the spare tail of every partition from the
    // last down to index firstIndex, each tail from its end block down.
    void DeselectTails(u32 firstIndex = 0);
    // Deselects (data operations) every block outside all partitions, in
    // ascending order.
    void DeselectOutside();

    // Takes each DUT's map (N entries) from the host where it has none yet,
    // every entry unmapped. No memory: error 553 "No Enough Memory!".
    void MapsAlloc();
    // Gives the maps back to the host.
    void MapsFree();

    // Rebuilds every DUT's map from its ascending bad-block list (listed[d]
    // entries of lists[d]); a partition with more bad blocks than spare
    // blocks posts "Not enough blocks in partition %d on DUT%d \n" (index
    // from 0, socket number) and reports the socket failed; its map is still
    // built.
    void MapBlocks(BadBlockMgr::BadBlkTable* const* lists, const u32* listed);

    // phys[d] := map[d][logical]; unmapped for a block beyond the maps.
    void Translate(u32 logical, u32* phys) const;

    u32 Count() const { return m_part_num; }
    u32 Start(u32 j) const { return m_part_start[j]; }
    u32 End(u32 j) const { return m_part_end[j]; }
    u32 Length(u32 j) const { return m_part_len[j]; }
    u32 Size(u32 j) const { return m_part_size[j]; }
    u32 Spare(u32 j) const { return m_part_size[j] - m_part_len[j]; }
    u32 Bad(u32 d, u32 j) const { return m_part_bad[d][j]; }
    // A scheme may set a partition's length itself (at most its size).
    void LengthSet(u32 j, u32 len) { m_part_len[j] = len <= m_part_size[j] ? len : m_part_size[j]; }
    const u32* Map(u32 d) const { return m_map[d]; }

protected:
    // The walk of one partition for one DUT: logical blocks start..end go to
    // the DUT's good blocks from start up (blocks in list[0..listed-1]
    // skipped), each map entry from a physical cursor that starts at start.
    // A scheme with another placement rule overrides it.
    virtual void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed);

    [[noreturn]] void Raise(u32 code, u16 line, const char* msg) const;
    [[noreturn]] void Raisef(u32 code, u16 line, const char* fmt, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;

    FlashProgAPI* m_api;
    const char* m_file;
    u32 m_dev_blocks;
    u32 m_pages_per_blk;
    u32 m_max_parts;

    u32 m_part_start[kMaxPartitions];
    u32 m_part_end[kMaxPartitions];  // inclusive
    u32 m_part_len[kMaxPartitions];
    u32 m_part_size[kMaxPartitions];
    u32 m_part_bad[MAX_SOCKET_NUM][kMaxPartitions];
    u32 m_part_num;
    u32* m_map[MAX_SOCKET_NUM];
};
