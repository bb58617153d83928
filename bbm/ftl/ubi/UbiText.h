// Texts of the UBI partition-image schemes (event-log lines, debug lines,
// error messages), each written once; code and tests use these.
#pragma once

namespace UbiText {
// The erase-counter header scheme.
inline constexpr char kVelkoDtor[] = "BBMgr_VELKOUBI: dtor\n";
inline constexpr char kVelkoInit[] = "BBMgr_VELKOUBI::Initialize\n";
inline constexpr char kVelkoBbRead[] = "BBMgr_VELKOUBI::BadBlocksReadNotify\n";
inline constexpr char kVelkoMap[] = "BBMgr_VELKOUBI::MapBlocks \n";
inline constexpr char kLoadingComplite[] = "UBI Loading complite\n";
inline constexpr char kDwEndBelow[] = "assert failed: dwEnd < m_img_blocks";
// The template-page scheme.
inline constexpr char kUbifsDtor[] = "BBMgr_UBIFSMPF: dtor\n";
inline constexpr char kUbifsInit[] = "BBMgr_UBIFSMPF::Initialize\n";
inline constexpr char kUbifsBbRead[] = "BBMgr_UBIFSMPF::BadBlocksReadNotify\n";
inline constexpr char kUbifsMap[] = "BBMgr_UBIFSMPF::MapBlocks \n";
inline constexpr char kLoadingComplete[] = "UBI Loading complete\n";
inline constexpr char kDwEndAtMost[] = "assert failed: dwEnd <= m_img_blocks";

// Both schemes.
inline constexpr char kNoPartitions[] = "Image Error: Number of Partitions set to 0.";
inline constexpr char kDwStBelow[] = "assert failed: dwSt < m_img_blocks";
inline constexpr char kEndPart[] = "assert failed: endPart<m_dev_blocks";
inline constexpr char kNotEnough[] = "Not enough blocks in partition %d on SKT %d \n";
inline constexpr char kNumPartitions[] = "m_num_partitions = %d\n";
inline constexpr char kEntry[] = "ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n";
inline constexpr char kBlankRange[] = "ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n";
inline constexpr char kTotImg[] = "m_tot_img_blks = %d\n";
inline constexpr char kTotRealImg[] = "m_tot_real_img_blks = %d\n";
inline constexpr char kNoMemory[] = "No Enough Memory!";
inline constexpr char kSkipSocket[] = "Skip to program on skt %d: block_num == %d && page_num == %d\n";
// The partition table in image block 0 is refused.
inline constexpr char kShortImage[] = "Image Error: image block 0 is shorter than its partition table.";
inline constexpr char kPSizeBelowLSize[] = "Image Error: partition %d: PSize %u is smaller than LSize %u.";
inline constexpr char kPastDevice[] = "Image Error: partition %d: PStart %u + PSize %u runs past the device (%u blocks).";
inline constexpr char kOverlap[] = "Image Error: partitions %d and %d overlap on the device.";
inline constexpr char kShortBlock[] = "Image Error: image block %u could not be read whole.";
inline constexpr char kTemplatePastBlock[] = "Image Error: template page %u of partition %d lies past image block 0.";
// A UBI data block whose first page is empty but whose other pages hold
// data is programmed as the image gives it.
inline constexpr char kKeptBlock[] = "UBI: image block %u holds data after an empty page 0; programmed from the image\n";
}  // namespace UbiText
