// Texts of the GBBM schemes that users, the host and the debug channel see,
// each written once: setting names, event-log lines, error messages, debug
// lines and the lifecycle lines of the units. Code and tests use these.
#pragma once

namespace GbbmText {
// ---- the volume (GbbmVolume) ----
inline constexpr char kSettingUnlockedStart[] = "Unlocked area: Start block";
inline constexpr char kSettingOsStart[] = "OS: Start block";
inline constexpr char kSettingOsSize[] = "OS: Number of blocks";

inline constexpr char kLogRba[] = "m_usRBAStartNo=%d, m_usRBABlkAmount=%d";
inline constexpr char kLogUba[] = "m_usUBAStartNo=%d";
inline constexpr char kLogUnlocked[] = "m_UnlockedAreaStartBlk=%d";

inline constexpr char kImageExceedsDevice[] = "Image blks exceed device blks";
inline constexpr char kUbaExceedsDevice[] = "UBA area exceeds device size.";
inline constexpr char kRbaExceedsDevice[] = "RBA area exceeds device size.";
inline constexpr char kRbaNotAtEnd[] = "RBA area is not at the end of the device";
inline constexpr char kUbaInRba[] = "UBA start block is in RBA area.";
inline constexpr char kUnlockedBelowUba[] = "Start of second partition is below UBA start";
inline constexpr char kUnlockedInRba[] = "Start of second partition overlaps with RBA area";
// An image that does not reach beyond the UBA start and the RBA: no user area.
inline constexpr char kNoUserArea[] = "Image blks too few for UBA and RBA area";
// An RBA that cannot hold the special blocks.
inline constexpr char kRbaTooSmall[] = "RBA area too small for the special blocks";

inline constexpr char kRbaArrayTooSmall[] = "Reserved block array too small, need:%d blocks on DUT%d \n";
inline constexpr char kRbaOverflow[] = "RBA table overflow";
inline constexpr char kSpecialsDebug[] = " m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n";
inline constexpr char kEffectiveBlockTooLarge[] = "effective block number exceeds device size";

inline constexpr char kMapTooSmall[] = "Map table is too small for %d blocks on DUT%d \n";
inline constexpr char kUnderDevelopment[] = "Under development.";
inline constexpr char kPageSizeDebug[] = "m_page_size = %d\n";
inline constexpr char kNoSpareLayout[] = "Not defined spare area.";
inline constexpr char kSpecialBlockDebug[] = "special_block = %d\n";
inline constexpr char kNotSpecialBlock[] = "Not a special block.";
inline constexpr char kBlock511Debug[] = "block_num = 511, blk_num = %d\n";
inline constexpr char kWorkspaceTooSmall[] = "Work Space not large enough, check Database !!!";

// ---- GBBM v2 ("Samsung GBBM2", "Samsung GBBM2_UPCB") ----
inline constexpr char kSettingLpcbLocation[] = "LPCB location in image file";
inline constexpr char kLpcbLocation0[] = "m_LPCB_Location=0, Next block after UPCB#2";
inline constexpr char kLpcbLocation1[] = "m_LPCB_Location=1, Last block of device image";
inline constexpr char kLpcbLocation2[] = "m_LPCB_Location=2, Last block of device image (DLL handle)";
inline constexpr char kLpcbLocationBad[] = "Error: m_LPCB_Location = %d is larger than 2";
inline constexpr char kDtorGbbm2[] = "BBMgr_GBBM2: dtor\n";
inline constexpr char kDtorGbbm2Upcb[] = "BBMgr_GBBM2_UPCB: dtor\n";

// ---- GBBM v2.2 ("GBBM v2.2 for KRL Image Format", "TOLV GBBM v2.2") ----
inline constexpr char kSettingPartCount[] = "NumOfPartEntry";
inline constexpr char kSettingPartId[] = "Partition %u ID";
inline constexpr char kSettingPartAttribute[] = "Partition %u Attribute";
inline constexpr char kSettingPartStart[] = "Partition %u Start";
inline constexpr char kSettingPartLength[] = "Partition %u Length";
inline constexpr char kSettingEpiaId[] = "EPIAID";
inline constexpr char kSettingEpiaSize[] = "EPIASize";
inline constexpr char kSettingEpiaInf1[] = "EPIAInf1";
inline constexpr char kSettingEpiaInf2[] = "EPIAInf2";
// A partition count the table cannot hold.
inline constexpr char kTooManyPartitions[] = "NumOfPartEntry exceeds 31 partitions";
inline constexpr char kCtorKrl[] = "BBMgr_GBBM22_KRLImageFormat::ctor\n";
inline constexpr char kCtorTolv[] = "BBMgr_GBBM22_TOLV::ctor\n";
inline constexpr char kDtorKrl[] = "BBMgr_GBBM22_KRLImageFormat: dtor\n";
inline constexpr char kDtorTolv[] = "BBMgr_GBBM22_TOLV: dtor\n";

// ---- partition information read up to the first missing setting (XsrPartInfo) ----
inline constexpr char kSettingPartFormat[] = "Partition Table Format start size";
inline constexpr char kLogPartCount[] = "Partition info number is %d \n";
inline constexpr char kLogLastPart[] =
    "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n";
inline constexpr char kPartNumDebug[] = "m_partition_num = %d\n";
inline constexpr char kPartDebug[] =
    "m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
    "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n";
}  // namespace GbbmText
