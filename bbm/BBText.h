// Texts of the bad-block framework, the registry, the base schemes of bbm/
// and their models and codecs that users, the host and the debug channel see
// (messages, setting names, event-log and debug lines), each written once:
// code and tests use these.
#pragma once

namespace BBText {
// Source-file name passed with the errors of BadBlockMgr and its registry.
inline constexpr char kFile[] = "..\\BadBlockMgr";

inline constexpr char kNotInitialized[] = "not intialized";
inline constexpr char kNeededGoodAreaTooLarge[] = "NeededGoodBlock area exceeds device size.";
inline constexpr char kMissingParameter[] = "Missing parameter: %s";
inline constexpr char kAssertPostBuf[] = "assert failed: strlen(msg)+6 < buf_len";
inline constexpr char kAssertTableNull[] = "assert failed: pBBTable != NULL";
inline constexpr char kAssertDutRange[] = "assert failed: nDUT < MAX_SOCKET_NUM";

inline constexpr char kTooManyBadBlocks[] = "To many bad blocks on Skt%d, need:%d blocks";
inline constexpr char kBlock0Bad[] = "Block 0 is bad on Skt%d";
inline constexpr char kBadInRequiredArea[] = "Bad block in Required good block area on Skt%d";

inline constexpr char kReportHead[] = "Skt%d bad blocks= ";
inline constexpr char kReportDisabled[] = "<disabled> ";
inline constexpr char kReportFound[] = "<%2d>";
inline constexpr char kReportOnlyListed[] = " found(only %2d listed)";
inline constexpr char kReportBlock[] = " %d,";

inline constexpr char kSpareAreaSettings[] = "Spare Area settings = ";
inline constexpr char kSpareAreaNames[6][17] = {"unused",    "enabled",          "ecc",
                                                "ecc linux", "update ecc field", "ecc imx31"};
inline constexpr char kSpareAreaUnknown[] = "unkonw option";
inline constexpr char kSpareAreaNote[] =
    "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n";
inline constexpr char kParamChecksOn[] = "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n";
inline constexpr char kDtor[] = "BadBlockMgr: dtor\n";

inline constexpr char kUserDataFormat[] = "%s (%d bytes provided, %d bytes max)";
inline constexpr char kUserDataTooLarge[] = "User data image size exceeds maximum available size";
inline constexpr char kUserDataWholeTooLarge[] =
    "Whole user data image size exceeds whole maximum available size on the devic";
inline constexpr char kUserDataDieTooLarge[] =
    "User data image size for the Die exceeds maximum available size on the Die";
inline constexpr char kUserDataSchemeTooLarge[] =
    "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme";

// Registry.
inline constexpr char kRegistryHead[] = "Registered Bad Blocking schemes are:\n";
inline constexpr char kRegistryLine[] = "    %-30s\tID=0x%2X  FileName=%-20s\n";
inline constexpr char kRegistryQueryError[] = "Error querying BadBlocking Scheme\n";
inline constexpr char kRegistryOverRange[] = "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n";
inline constexpr char kAssertQueryNull[] = "assert failed: fpQuery!=NULL";
inline constexpr char kUnsupportedScheme[] = "Unsupported %s ID=0x%2X";
inline constexpr char kErrorQuerying[] = "Error querying BadBlocking Scheme";
inline constexpr char kErrorConstructing[] = "Error constructing BadBlocking Scheme";
inline constexpr char kSchemeChosen[] = "Bad blocking scheme = ";

// Settings and messages the base schemes share.
inline constexpr char kSettingBBMarkerOffset[] = "Bad Block Marker Offset";
inline constexpr char kInvalidBBMarkerOffset[] = "Invalid setting for \"BB Marker Offset\"";
inline constexpr char kNoEnoughMemory[] = "No Enough Memory!";
inline constexpr char kDropBlock[] = "   Drop Block %d, Skt %d\n";
inline constexpr char kDtorNone[] = "BBMgr_None: dtor\n";
inline constexpr char kDtorSkip[] = "BBMgr_Skip: dtor\n";
inline constexpr char kDtorQualcomm[] = "BBMgr_Qualcomm: dtor\n";
inline constexpr char kDtorNoneIgnoreBB[] = "BBMgr_None_IgnoreBB: dtor\n";
inline constexpr char kDtorSkipMPF[] = "BBMgr_SkipMPF: dtor\n";
inline constexpr char kDtorSkipQRV[] = "BBMgr_Skip_QRV: dtor\n";
inline constexpr char kDtorSkipMX31[] = "BBMgr_Skip_MX31: dtor\n";

// Setting names every scheme shares (BadBlockMgr's m_setting_... members).
inline constexpr char kSettingRbaStart[] = "RBA area: Start block";
inline constexpr char kSettingRbaSize[] = "RBA area: Number of blocks";
inline constexpr char kSettingUbaStart[] = "UBA area: Start block";
inline constexpr char kSettingBBType[] = "Bad block handling type";
inline constexpr char kSettingSpareAreaType[] = "Spare area";
inline constexpr char kSettingNeededGoodBlkStart[] = "Required good block area: Start block";
inline constexpr char kSettingNeededGoodBlkSize[] = "Required good block area: Number of blocks";
}  // namespace BBText

// The byte-order conversions (bbm/EccGen.h): messages of the error 553 that
// BadBlockMgr and the schemes raise for a failed conversion.
namespace ByteOrderText {
inline constexpr char kMsgWrongParameters1[] = "wrong parameters 1\n";
inline constexpr char kMsgWrongParametersA[] = "wrong parameters A\n";
inline constexpr char kMsgWrongParameters2[] = "wrong parameters 2\n";
inline constexpr char kMsgBBTableFlexmemcpyError[] = "BBTable_Flexmemcpy Error\n";
// The same failure of the schemes' own Flexmemcpy copies.
inline constexpr char kMsgFlexmemcpyError[] = "Flexmemcpy Error\n";
}  // namespace ByteOrderText

// The per-socket partition maps (bbm/PartitionMaps.h).
namespace PartitionMapsText {
inline constexpr char kAssertEnd[] = "assert failed: endPart<m_dev_blocks";
inline constexpr char kAssertStart[] = "assert failed: logBlock>=0";
}  // namespace PartitionMapsText

// The SMP skip-partition model (bbm/SmpPartitionModel.h).
namespace SmpText {
inline constexpr char kSettingNumber[] = "SMP Partition Number";
inline constexpr char kSettingStart[] = "SMP Partition %u Start";
inline constexpr char kSettingEnd[] = "SMP Partition %u End";
inline constexpr char kSettingLength[] = "SMP Partition %u Length";

inline constexpr char kEndExceedsDevice[] = "Partition End Address exceeds device size.";
inline constexpr char kNotEnoughBlocks[] = "Not enough blocks in partition %d on DUT%d \n";

// Refusals of settings that describe no sound layout (n: the setting's
// partition number).
inline constexpr char kNumberTooLarge[] = "SMP Partition Number %u exceeds the maximum of %u partitions.";
inline constexpr char kEndBelowStart[] = "SMP Partition %u End lies below its Start.";
inline constexpr char kLengthTooLarge[] = "SMP Partition %u Length exceeds the partition.";
inline constexpr char kOutOfOrder[] = "SMP Partition %u starts at or below the end of SMP Partition %u.";
}  // namespace SmpText

// The SMP variants: 120 with a boot partition, 149 without, 215 with pair
// steps in a special block range.
namespace SmpVariantText {
inline constexpr char kDtorOmap[] = "BBMgr_SkipMPF_OMAP: dtor\n";
inline constexpr char kDtorNoOmap[] = "BBMgr_SkipMPF_No_OMAP: dtor\n";
inline constexpr char kDtorV21[] = "BBMgr_SkipMPF_V21: dtor\n";

inline constexpr char kSettingSwpStart[] = "SWP: Special Range Start Block";
inline constexpr char kSettingSwpEnd[] = "SWP: Special Range End Block";
inline constexpr char kOddRange[] = "The special Range must have even number of blocks!";

inline constexpr char kNoBootPartition[] = "SMP Partition Number 0: partition 1 (the boot partition) is required.";
inline constexpr char kBootWorkspaceSmall[] =
    "Boot partition: workspace of %u bytes is smaller than the %u bytes of image block 0.";
inline constexpr char kBootBlockTooLarge[] = "Boot partition: image block 0 does not fit the host's 32-bit sizes.";
inline constexpr char kBootImageShort[] = "Boot partition: image gave %u of the %u bytes of image block 0.";
}  // namespace SmpVariantText

// "Vesk MultiPartition" (93): boot code, tokens and OS image partitions.
namespace VeskText {
inline constexpr char kCtor[] = "BBMgr_VeskMP: contruct\n";
inline constexpr char kDtor[] = "BBMgr_VeskMP: dtor\n";

inline constexpr char kSettingBootCodeMaxBB[] = "VMP: BootCode Parition MaxBB";
inline constexpr char kSettingTokensMaxBB[] = "VMP: Tokens Parition MaxBB";
inline constexpr char kSettingTokensStart[] = "VMP: Tokens Parition Physical Block starts";
inline constexpr char kSettingOSImageStart[] = "VMP: OS Image Parition Physical Block starts";
inline constexpr char kMissedBootCodeMaxBB[] = "Missed Special Feature 'VMP: BootCode Parition MaxBB'";
inline constexpr char kMissedTokensMaxBB[] = "Missed Special Feature 'VMP: Tokens Parition MaxBB'";
inline constexpr char kMissedTokensStart[] = "Missed VMP: Tokens Parition Physical Block starts'";
inline constexpr char kMissedOSImageStart[] = "Missed VMP: OS Image Parition Physical Block starts'";

inline constexpr char kBootCodeMaxBBTooLarge[] = "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock";
inline constexpr char kTokensMaxBBTooLarge[] =
    "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock";
inline constexpr char kOSImageStartOutside[] =
    "VMP: OS Image Parition Physical Block starts %u lies outside the tokens start %u and the device end %u.";
inline constexpr char kTooManyBadBlocks[] = "Too many BadBlocks ERROR: Please use another chip to load!";

inline constexpr char kInitialize[] = "BBMgr_VeskMP::Initialize ()\n";
inline constexpr char kSettingsLine[] = "BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n";
inline constexpr char kBootCodeFull[] = "There are too many bad blocks#%d in bootcode partition on DUT%d \n";
inline constexpr char kTokensFull[] = "There are too many bad blocks#%d in tokens partition on DUT%d \n";
}  // namespace VeskText

// "Mixed style Multiple Partition" (203): an 8-block boot row and a
// file-system row.
namespace TorvelmText {
inline constexpr char kCtor[] = "BBMgr_TorvelmSkipType: construct\n";
inline constexpr char kDtor[] = "BBMgr_TorvelmSkipType: dtor\n";
inline constexpr char kBuilt[] = "*******StdNand was built at %s*******************\n";

inline constexpr char kSettingFsLength[] = "Torvelm FileSystem Partition Length";
inline constexpr char kFsLengthTooLarge[] =
    "Torvelm FileSystem Partition Length %u exceeds the blocks from block 8 to the device end.";
inline constexpr char kNotEnoughBlocks[] = "Not enough blocks in partition %d on skt %d \n";
inline constexpr char kWarning16Bit[] =
    "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
    "16bit mode.\n";
}  // namespace TorvelmText

// "MTK_MTD_MP" (213): up to 32 partitions in bytes, data back to back.
namespace MtkMtdText {
inline constexpr char kCtor[] = "BBMgr_MTK_MTD_MP: ctor\n";
inline constexpr char kDtor[] = "BBMgr_MTK_MTD_MP: dtor\n";
inline constexpr char kInitialize[] = "BBMgr_MTK_MTD_MP::Initialize()\n";

inline constexpr char kSettingPhysStart[] = "Partition %d Physical Start";
inline constexpr char kSettingDataSize[] = "Partition %d Data Size";
inline constexpr char kPartitionLine[] = "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n";
inline constexpr char kPartitionsOverlap[] = "Partition %u overlaps partition %u on the device.";
inline constexpr char kNoPadding[] = "Please note data blocks should be continuously allocated, NO padding data!!!!\n";
inline constexpr char kFirmware[] = "Please note FW >= 5.35.00 required!!!!\n";
inline constexpr char kNoPartition[] = "blk = #%d, doesn't belongs to any partition!\n";
inline constexpr char kOverRange[] = "blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n";
}  // namespace MtkMtdText

// The standard special bad-block-mark descriptor (bbm/SpecialMark.h); its
// offset setting is BBText::kSettingBBMarkerOffset.
namespace SpecialMarkText {
inline constexpr char kSettingValid[] = "Special BB Mark Valid";
inline constexpr char kSettingMasks[] = "Bad Block Mark Masks";
inline constexpr char kBadDataWidth[] = "device data width specified niether 16 nor 8!?";
inline constexpr char kOffsetPastDescriptor[] =
    "Bad Block Marker Offset %u is past the special BB mark descriptor (at most 62).";
}  // namespace SpecialMarkText

// The boot-control header schemes (84 "Skip with QRV", 134 "Skip_MX31";
// bbm/QRVBootHeader.h).
namespace BootControlText {
inline constexpr char kQrvAllocFailed[] = "Allocation of QRV Failed.";
inline constexpr char kQrvPageSize[] = "Skip with QRV needs pages of 2048 + 64 bytes.";
inline constexpr char kQrvNoBootBlocks[] =
    "Skip with QRV: fewer than four blocks to program, no room for the boot-control blocks.";
inline constexpr char kMx31PageSize[] = "Skip_MX31 needs pages of 2048 + 64 bytes.";
inline constexpr char kMx31DeviceTooSmall[] = "Skip_MX31: device blocks leave no room for the boot-control blocks.";
inline constexpr char kMx31WorkspaceTooSmall[] = "Skip_MX31: workspace of %u bytes is smaller than %u bytes.";
inline constexpr char kMx31ImageOffset[] =
    "Skip_MX31: boot-control header lies beyond the image offsets the host serves.";
inline constexpr char kMx31ImageShort[] = "Skip_MX31: image gave %u of %u bytes of the boot-control header pages.";
inline constexpr char kMx31EntryBlock[] = "Skip_MX31: boot-control header entry %u names block %u beyond the device.";
}  // namespace BootControlText

// The page filter of the MLC skips (bbm/MlcPageFilter.h): 98 "Skip Bad
// Blocks for MLC", 138, 176, 186 and 139 "Skip bad blocks MLC2" .. "MLC5".
namespace MlcText {
inline constexpr char kPageSkip[] = "Page Skip on Blk = %d, Page = %d\n";
inline constexpr char kDtorMlc[] = "BBMgr_Skip_MLC: dtor\n";
inline constexpr char kDtorMlc2[] = "BBMgr_Skip_MLC2: dtor\n";
inline constexpr char kDtorMlc3[] = "BBMgr_Skip_MLC3: dtor\n";
inline constexpr char kDtorMlc4[] = "BBMgr_Skip_MLC4: dtor\n";
inline constexpr char kDtorMlc5[] = "BBMgr_Skip_MLC5: dtor\n";
}  // namespace MlcText

// 140 "BBM_ReadBack": reading a window of a master chip into the image.
namespace ReadBackText {
inline constexpr char kSettingReadBad[] = "BBM RB: Read Bad Blocks";
inline constexpr char kSettingMove[] = "BBM RB: Move Read Blocks";
inline constexpr char kSettingFrom[] = "BBM RB: Read Chip Blocks From";
inline constexpr char kSettingTotal[] = "BBM RB: Total Read Blocks";
inline constexpr char kSettingMarkStyle[] = "BBM RB: BB Mark Style";
inline constexpr char kSettingMarkLocation[] = "BBM RB: BB Mark Location";

inline constexpr char kLocationMissed[] = "'BBM RB: BB Mark Location' missed";
inline constexpr char kLocationBad[] = "'BBM RB: BB Mark Location' has bad value";

inline constexpr char kInitialize[] = "BBMgr_ReadBack::Initialize()\n";
inline constexpr char kBangsOpen[] = "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
inline constexpr char kOnlyLoadMaster[] = "This BBM can only be used for 'Load Master' or 'Read Job'\n";
inline constexpr char kIfDead[] = "If you machine get dead while read or verify, Please ask Quorvane Algo Engineer\n";
inline constexpr char kWether[] =
    "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n";
inline constexpr char kPartialDownload[] = "\nAnd, it's prefered to close the 'partial download' feature\n";
inline constexpr char kBangsClose[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n";
inline constexpr char kMarkLocated[] = "BB mark located at #%dth of spare area, style is 0x%X\n";
inline constexpr char kAccording[] = "\nAccording the default settings and/or the special feature settings, \n";
inline constexpr char kWorkAsBelow[] = "This BBM will work as below information: \n";
inline constexpr char kReadBadEnabled[] =
    "As enabled to read the bad block, Please pay attention to the below settings:\n";
inline constexpr char kReadBadFirst[] =
    "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n";
inline constexpr char kReadBadSecond[] = "___2nd, Verify may have errors because of the error-bits;\n\n";
inline constexpr char kOnlyBlocks[] =
    "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is meaningless\n";
inline constexpr char kMovedTo[] =
    "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n";
inline constexpr char kSamePlace[] =
    "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n";
inline constexpr char kMayAdjust[] =
    "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n";

inline constexpr char kTranslateBad[] = "BlockNumTranslate Bad block at dut #%d, block #%d\n";
inline constexpr char kOverRangeA[] = "PageDataGetRead Block #%d over range A\n";
inline constexpr char kOverRangeB[] = "PageDataGetRead Block #%d over range B\n";
inline constexpr char kReadBad[] = "PageDataGetRead Bad block at dut #%d, block #%d\n";
inline constexpr char kDtor[] = "BBMgr_ReadBack: dtor\n";
}  // namespace ReadBackText

// 146 "EMP File System for SDKR2A".
namespace EmpText {
inline constexpr char kBadDataWidth[] = "device\tdata width specified niether 16\tnor\t8!?";
inline constexpr char kMbbsBad[] = "\tMBBS block of DUT%d\tis bad\n";
inline constexpr char kIfbsBad[] = "\tIFBS block of DUT%d\tis bad\n";
inline constexpr char kDtor[] = "BBMgr_EMP_SDKR2A:\tdtor\n";
}  // namespace EmpText

// 209 "Block 0 Only".
namespace Block0OnlyText {
inline constexpr char kConstruct[] = "BBMgr_Block0OnlyType: construct\n";
inline constexpr char kBuiltAt[] = "*******StdNand was built at %s*******************\n";
inline constexpr char kDtor[] = "BBMgr_Block0OnlyType: dtor\n";
}  // namespace Block0OnlyText
// The fixed-rule skip schemes (special marks, required-good areas, private
// area, 1000-block zones, block 0 on its own).
namespace FixedSkipText {
inline constexpr char kLargePageOnly[] = "Only Large page devices supportted by this BBM now";
inline constexpr char kMissedRgbStart[] = "Missed Special Feature 'Required good block area: Start block'";
inline constexpr char kMissedRgbNum[] = "Missed Special Feature 'Required good block area: Number of blocks'";
inline constexpr char kRgbArea[] = "RequiredGood Block start=#%d, Number of Required good block=#%d\n";
inline constexpr char kRgbBadInArea[] =
    "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n";
inline constexpr char kBorvalinBadInArea[] =
    "BBMgr_Skip_Borvalin::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n";
inline constexpr char kPraInitialize[] = "BBMgr_Skip_PRA::Initialize ()\n";
inline constexpr char kSettingPra[] = "Blocks of Private Area";
inline constexpr char kMissedPra[] = "Missed Special Feature 'Blocks of Private Area'";
inline constexpr char kPraOverRange[] = "the value of 'Blocks of Private Area' is over range!";
inline constexpr char kPraBlocks[] = "Blocks of Private Area=#%d\n";
inline constexpr char kZonesTooFew[] = "Device does not contain the correct number of blocks for this method";
inline constexpr char kZoneTooManyBad[] = "Too many bad blocks in DUT%d (Zone %d: %d blks)";
inline constexpr char kMarkOffsetPastEnd[] =
    "Bad Block Marker Offset %u is past the special BB mark descriptor (at most 30).";
inline constexpr char kMarkMasksInvalid[] =
    "Bad Block Mark Masks %u on a 16-bit bus is none of 0, 1, 2: no spare word would be compared.";
inline constexpr char kDtorBBMark[] = "BBMgr_Skip_BBMark: dtor\n";
inline constexpr char kDtor1000[] = "BBMgr_1000_Logical_Block_Skip: dtor\n";
inline constexpr char kDtor1000v2[] = "BBMgr_2_1000_LogBlock_Skip: dtor\n";
inline constexpr char kDtorBorvalin[] = "BBMgr_Skip_Borvalin: dtor\n";
inline constexpr char kDtorRgb[] = "BBMgr_Skip_RGB: dtor\n";
inline constexpr char kDtorPra[] = "BBMgr_Skip_PRA: dtor\n";
inline constexpr char kDtorMerrow[] = "BBMgr_Merrow_Nav_Skip: dtor\n";
inline constexpr char kDtorCastimer[] = "BBMgr_Castimer_Nav_Skip: dtor\n";
inline constexpr char kDtorMonahansEcc[] = "BBMgr_Skip_Monahans_ECC: dtor\n";
inline constexpr char kDtorBch24[] = "BBMgr_Skip_BCH24EC: dtor\n";
inline constexpr char kDtorCheckImageEcc[] = "BBMgr_Skip_with_Check_image_ECC: dtor\n";
inline constexpr char kDtorOmap4[] = "BBMgr_SKIP_OMAP4KQ2600: dtor\n";
}  // namespace FixedSkipText

// A composite scheme building a registered scheme by its ID.
namespace ChildText {
// At least two hexadecimal digits, zero-padded.
inline constexpr char kUnsupportedFormat[] = "%s ID=0x%02X";
inline constexpr char kUnsupported[] = "Unsupported ";
inline constexpr char kNotConstructed[] = "Error, BBM not contructed";
// The composites that give a FlashFX scheme the last part of the chip.
inline constexpr char kOnly2048[] = "Only 2048 page devices supportted by this BBM now";
inline constexpr char kFxNotConstructed[] = "FX41 not contructed";
inline constexpr char kTranslateOverRange[] = "BlockNumTranslate() blk over range!";
inline constexpr char kDbgTranslate[] = "BlockNumTranslate blk = %d translated_block_nums[0] = %d\n";
}  // namespace ChildText
