// Texts of the MediaTek file-system schemes that users, the host and the
// debug channel see, each written once: code and tests use these.
#pragma once

namespace MtkText {
// Numbered partition settings: the partition number (1..16) in decimal.
inline constexpr char kSettingStart[] = "MTK Partition %u Start";
// These are templates: the partition number has to be formatted in before the text is a setting's
// name.
inline constexpr char kSettingSize[] = "MTK Partition %u Size";
inline constexpr char kSettingCodeFlag[] = "MTK Partition %u CodeFlag";
inline constexpr char kSettingMFlag[] = "MTK Partition %u MFlag";
inline constexpr char kSettingMRFlag[] = "MTK Partition %u MRFlag";
inline constexpr char kSettingMaxBlocks[] = "MTK Partition %u Max blocks";
// Version and Feature set carry no partition number, so they are used as they stand.
inline constexpr char kSettingVersion[] = "Version";
inline constexpr char kSettingFeatureSet[] = "Feature set";

// The constructor and destructor lines take no arguments and bring their own newline.
inline constexpr char kCtor[] = "BBMgr_MTK: ctor\n";
inline constexpr char kDtor[] = "BBMgr_MTK: dtor\n";
inline constexpr char kCtorFdm45[] = "BBMgr_MTK_FDM45: ctor\n";
inline constexpr char kDtorFdm45[] = "BBMgr_MTK_FDM45: dtor\n";

// The messages from here to kTableRegionFull end without a newline, unlike the DUT lines after
// them.
inline constexpr char kPartitionPastDevice[] = "Partition Address exceeds device size.";
// The partition's own block count comes first, the number of file-system blocks it should hold
// second. Both are %u, so swapped arguments would compile and mislead.
inline constexpr char kFsTooSmall[] = "File-system partition of %u blocks cannot hold %u file-system blocks.";
inline constexpr char kFsPastDevice[] = "File-system area exceeds device size.";
// Takes the end block first, then the number of programmable blocks it passes.
inline constexpr char kPatternPastEnd[] = "Pattern blocks end at block %u, past the %u blocks that can be programmed.";
inline constexpr char kPartition2IsFs[] = "Partition 2 cannot be the file-system partition.";
inline constexpr char kCodeWithoutPlace[] = "Code partition %u has no place in the reserved-area layout.";
inline constexpr char kPageNotSupported[] = "Page size is not supported by the MTK spare layout.";

inline constexpr char kTableShort[] = "File-system block table is missing from the image.";
// The first number is the entry's index, the one in parentheses the entry's value; kTableFallsBack
// uses the same order.
inline constexpr char kTablePastCapacity[] = "File-system block table entry %u (%u) is past the area's capacity.";
inline constexpr char kTableFallsBack[] = "File-system block table entry %u (%u) falls back to an earlier region.";
inline constexpr char kTableRegionFull[] = "File-system block table puts more blocks into region %u than it holds.";

// ScanChecks passes the count, the socket number and the limit, cast to int to match %d. With 25
// bad blocks on socket 1 and a limit of 20 it reads "Found too many bad blocks: 25, on DUT1, max
// allowed is 20".
inline constexpr char kTooManyBad[] = "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n";
// The fixed characters number 65, and ScanChecks formats into 96 bytes, which leaves 30 for the
// three numbers. A longer text could be cut, losing its newline first.
inline constexpr char kTooManyBadInFs[] = "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n";
// Here and in kPartitionPastReserve the DUT number is the last argument, not the middle one as in
// the two lines above.
inline constexpr char kCodePastArea[] = "Code block %d lands at %d, past the code area, on DUT%d \n";
inline constexpr char kPartitionPastReserve[] = "Partition %d runs past its %d reserved blocks, on DUT%d \n";

inline constexpr char kDbgCounts[] = "m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n";
inline constexpr char kDbgGap[] = "nBlk = %d, m_FS_Start = %d\n";
inline constexpr char kDbgTail[] = "nBlk = %d, m_dev_blocks = %d\n";
// Two indices, then the count stored there; kDbgPatternValue adds a fourth number in parentheses.
inline constexpr char kDbgRegionBad[] = "m_BadBlksInRegion[%d][%d] = %d\n";
inline constexpr char kDbgPattern[] = "Make Pattern blk %d ==> %d\n";
inline constexpr char kDbgPatternValue[] = "m_BadBlksInRegion[%d][%d] = %d (%d)\n";
// Takes two numbers, where kZnuDbgUnused takes one, so the two cannot be exchanged without
// changing the call.
inline constexpr char kDbgUnused[] = "unused %d blk in %d has called\n";

// The ZNU/QF7/RJ8 layouts: partitions numbered from 0.
inline constexpr char kZnuStart[] = "MTK Partition %u Start";
// The names for start and size equal kSettingStart and kSettingSize, but the numbering differs:
// "MTK Partition 1 Size" is the first partition there and the second here.
inline constexpr char kZnuSize[] = "MTK Partition %u Size";
inline constexpr char kZnuAttr[] = "MTK Partition %u Attribute";
// "Max Blks" is a different name from the "Max blocks" of kSettingMaxBlocks; a lookup with one
// does not find the other.
inline constexpr char kZnuMaxBlks[] = "MTK Partition %u Max Blks";
inline constexpr char kZnuFmdVersion[] = "FMD Version";
inline constexpr char kZnuEccVersion[] = "ECC Version";
inline constexpr char kZnuMapTableOffset[] = "Map Table Offset";
// The spelling is part of the text, here and in kZnuFsStartPhys, and differs from that of
// kZnuFsPhysBlocks; keep each exactly as it is.
inline constexpr char kZnuFsStart[] = "FielSystem Start Block";
inline constexpr char kZnuFsStartPhys[] = "FielSystem Start Physical Block";
inline constexpr char kZnuFsPhysBlocks[] = "FileSystem Physical number of Blocks";
inline constexpr char kZnuMaxPartitions[] = "Max Partitions";
inline constexpr char kCtorZnu[] = "BBMgr_MTK_ZNU: ctor\n";
inline constexpr char kDtorZnu[] = "BBMgr_MTK_ZNU: dtor\n";
inline constexpr char kZnuNoPartitions[] = "Image Error: Number of Partitions set to 0.";
// The limit of 16 is written into the text rather than passed in, so a changed limit needs this
// line changed too.
inline constexpr char kZnuTooManyPartitions[] = "Image Error: Number of Partitions exceeds 16.";
inline constexpr char kZnuExHeaderBlock[] = "Ex-Header Block";
inline constexpr char kZnuExHeaderAddr[] = "Ex-Header Addr";
// The 128 is fixed text as well. An ex-header of that size fits only if its offset is at most the
// block size less 128: in a 131072-byte block, 130944 at the latest.
inline constexpr char kZnuExHeaderPastBlock[] = "Ex-Header Addr puts the 128-byte ex-header past its block.";
inline constexpr char kZnuExHeaderPastImage[] = "Ex-Header lies past the image.";
inline constexpr char kZnuUImageNotLast[] = "U-Image is not the last code image";
inline constexpr char kZnuBImageNotLast[] = "B-Image is not the last code image";
inline constexpr char kZnuFmd5Layout[] = "FMD Version 0x500 places its file-system regions in Feature set layout 1 only.";
inline constexpr char kZnuCodeTableShort[] = "Code table at Map Table Offset runs past the image.";
inline constexpr char kZnuCodeTableLong[] = "Code table lists %u blocks, more than the device has.";
// The argument is a block number, the end of partition 0, whereas kZnuCodeTableLong takes a number
// of blocks and kZnuCodeTableEnds a partition number.
inline constexpr char kZnuCodeTableNoStart[] = "Code table does not list block %u, the end of partition 0.";
inline constexpr char kZnuCodeTableEnds[] = "Code table ends before partition %u is placed.";
inline constexpr char kZnuRegionsTooMany[] = "File-system partitions hold more than %u regions.";
inline constexpr char kZnuRegionPastImage[] = "Region header at block %u runs past the image.";
inline constexpr char kZnuRegionBad[] = "Region header at block %u is malformed.";
// Takes the region's block, then the data block; the limit of 8 groups is fixed in the text.
inline constexpr char kZnuRegionGroup[] = "Region at block %u: data block %u has a group past the mapping table's 8.";
// The region number comes first and the DUT second; kZnuNoMapBlock takes the DUT alone.
inline constexpr char kZnuNoReserve[] = "Found too many bad blocks in FS region %d, on DUT%d, no reserve block left \n";
inline constexpr char kZnuNoMapBlock[] = "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n";
inline constexpr char kZnuFormat3[] = "Format 3 does not use FMD4x \n";
inline constexpr char kZnuMapOffset[] = "Map Table Offset lies before the pattern page or past the image.";
inline constexpr char kZnuMapShort[] = "File-system map table runs past the image.";
// The listed blocks come first, then the number of regions, not the number of blocks those regions
// hold.
inline constexpr char kZnuTooManyFsBlocks[] = "File-system map table lists %u blocks, more than the %u regions hold.";
// Word for word the text of kFsPastDevice, so the message alone does not tell which layout raised
// it.
inline constexpr char kZnuFsPastDevice[] = "File-system area exceeds device size.";
// The DUT number stands between the two positions: the required start, the DUT, then the current
// position.
inline constexpr char kZnuFsStartAfter[] = "FS Image start after %d, on DUT%d, currently %d \n";
inline constexpr char kZnuDbgUnused[] = "unused %d blk has called\n";

// The FOTA super-block header, 31 characters written without a terminator.
inline constexpr char kFotaHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
}  // namespace MtkText
