// The SMP skip-partition model (see SmpPartitionModel.h).
#include "bbm/SmpPartitionModel.h"

// Takes a partition table from the job settings, checks it and takes blocks without image data out
// of the data operations. ReadSettings gets the count and leaves the reading to
// PartitionSettingsRead, while PartitionRead checks one partition against the chip and its
// predecessor. The Deselect methods rely on the bounds and order checked there, so they belong
// after ReadSettings.
SmpPartitionModel::SmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, u32 pagesPerBlk,
                                     u32 maxPartitions)
    : PartitionMaps(api, file, devBlocks, SmpText::kNotEnoughBlocks, PastEnd::kRunOn),
      m_pages_per_blk(pagesPerBlk),
      m_max_parts(maxPartitions < kMaxPartitions ? maxPartitions : kMaxPartitions) {}

void SmpPartitionModel::ReadSettings(BadBlockMgr& mgr) {
    ReadSettings(mgr, PartitionUnits::kPages, m_pages_per_blk, EndRounding::kDown);
}

void SmpPartitionModel::ReadSettings(BadBlockMgr& mgr, PartitionUnits units, u32 unitsPerBlk,
                                     EndRounding endRounding) {
    u32 num = 0;
    mgr.SFValueGetPrivate(SmpText::kSettingNumber, &num, __LINE__, m_file);
    if (num > m_max_parts) Raisef(553, __LINE__, SmpText::kNumberTooLarge, (unsigned)num, (unsigned)m_max_parts);
    m_part_count = num;

    const PartitionSettings names{SmpText::kSettingStart, SmpText::kSettingEnd, SmpText::kSettingLength, units,
                                  endRounding};
    PartitionSettingsRead(mgr, names, m_part_count, Absent::kRaise, unitsPerBlk);
}

void SmpPartitionModel::PartitionRead(u32 j) {
    const unsigned n = j + 1;
    const u32 start = m_part_start[j], end = m_part_end[j], len = m_part_len[j];
    // The last block is m_dev_blocks - 1; an end at m_dev_blocks would map
    // past the chip.
    if (end >= m_dev_blocks) Raise(553, __LINE__, SmpText::kEndExceedsDevice);
    if (end < start) Raisef(553, __LINE__, SmpText::kEndBelowStart, n);
    // The check above keeps this from wrapping. Both ends count: blocks 10..19 make 10, and a
    // length of 10 leaves no spare.
    const u32 size = end - start + 1;
    if (len > size) Raisef(553, __LINE__, SmpText::kLengthTooLarge, n);
    // Comparing with the predecessor is enough, since that one passed the same test. Starting on
    // the block where it ends is already an overlap.
    if (j > 0 && start <= m_part_end[j - 1]) Raisef(553, __LINE__, SmpText::kOutOfOrder, n, n - 1);
}

void SmpPartitionModel::DeselectTails(u32 firstIndex) {
    // The test uses j before the decrement, so the body sees m_part_count - 1 down to firstIndex,
    // and nothing runs for an empty table.
    for (u32 j = m_part_count; j-- > firstIndex;) {
        const u32 spare = Spare(j);
        // With blocks 10..19 and a length of 7, the spare is 3 and blocks 19, 18 and 17 are
        // deselected.
        for (u32 i = 0; i < spare; ++i) m_api->BlockSelectedSet(1, m_part_end[j] - i, false);
    }
}

void SmpPartitionModel::DeselectOutside() {
    u32 j = 0;
    for (u32 k = 0; k < m_dev_blocks; ++k) {
        // j is the next partition not yet passed. Testing it against the count first keeps
        // m_part_start from being read past the last partition.
        if (j == m_part_count || k < m_part_start[j]) {
            m_api->BlockSelectedSet(1, k, false);
        } else {
            // Jumps to the partition's last block, and the loop's ++k steps past it: for 10..19, k
            // goes from 10 to 19 and then 20.
            k = m_part_end[j];
            ++j;
        }
    }
}
