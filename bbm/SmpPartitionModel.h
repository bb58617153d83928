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
// from it. Partition j is setting n = j + 1; the table, the per-DUT maps and
// bad counts are those of PartitionMaps.
//
// Settings that describe no sound layout are refused when they are read, with
// error 553: a count above the model's maximum, an End at or beyond the
// device's end, an End below its Start, a Length larger than its partition,
// and partitions out of ascending order or overlapping.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"
#include "types.h"

class SmpPartitionModel : public PartitionMaps {
public:
    static constexpr u32 kMaxPartitions = 28;

    // file: the scheme unit's source-file name for the errors; maxPartitions:
    // the highest partition count the scheme accepts (at most 28).
    SmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, u32 pagesPerBlk, u32 maxPartitions);

    // Reads "SMP Partition Number", then Start, End and Length of each
    // partition in that order (all required, through mgr's
    // SFValueGetPrivate), converts them to blocks (Start and End rounded
    // down, Length rounded up) and checks each partition as it is read.
    void ReadSettings(BadBlockMgr& mgr);
    // The same with the values in `units` (unitsPerBlk of them to a block)
    // and the End rounded as `endRounding` says.
    void ReadSettings(BadBlockMgr& mgr, PartitionUnits units, u32 unitsPerBlk, EndRounding endRounding);

    // Deselects (data operations) the spare tail of every partition from the
    // last down to index firstIndex, each tail from its end block down.
    void DeselectTails(u32 firstIndex = 0);
    // Deselects (data operations) every block outside all partitions, in
    // ascending order.
    void DeselectOutside();

    // The maps are those of PartitionMaps: a partition out of good blocks
    // posts SmpText::kNotEnoughBlocks, and a logical block whose good block
    // lies beyond its partition's End still maps to that block.

    u32 Spare(u32 j) const { return Size(j) - m_part_len[j]; }
    // A scheme may set a partition's length itself (at most its size).
    void LengthSet(u32 j, u32 len) { m_part_len[j] = len <= Size(j) ? len : Size(j); }

protected:
    // The checks of partition j as it is read.
    void PartitionRead(u32 j) override;

    u32 m_pages_per_blk;
    u32 m_max_parts;
};
