// Texts of the multiple-partition schemes and their models that users, the
// host and the debug channel see, each written once: code and tests use
// these. One namespace per family.
#pragma once

#include "types.h"

// The QMP partition model and "Qualcomm Multiple Partition style".
namespace QmpText {
inline constexpr char kSettingStart[] = "QMP Partition %u Start";
inline constexpr char kSettingEnd[] = "QMP Partition %u End";
inline constexpr char kSettingLength[] = "QMP Partition %u Length";

inline constexpr char kNotEnoughBlocksSkt[] = "Not enough blocks in partition %d on SKT %d \n";
inline constexpr char kPageSizeNotSupported[] = "Page Size is not supported";
inline constexpr char kStartInvalid[] = "Partition Start Address is invalid value.";
inline constexpr char kLengthInvalid[] = "Partition Length is invalid value.";

// Refusals of settings that describe no sound layout (n: the setting's
// partition number).
inline constexpr char kEndBelowStart[] = "QMP Partition %u End lies below its Start.";
inline constexpr char kLengthTooLarge[] = "QMP Partition %u Length exceeds the partition.";
inline constexpr char kOutOfOrder[] = "QMP Partition %u starts at or below the end of QMP Partition %u.";
inline constexpr char kImageOverlap[] = "QMP Partition %u starts inside the image part of QMP Partition %u.";
inline constexpr char kUsedAfterUnused[] = "QMP Partition %u is used but QMP Partition %u is not.";
inline constexpr char kOffsetPastDescriptor[] =
    "Bad Block Marker Offset %u is past the special BB mark descriptor (at most %u).";

inline constexpr char kDtorQualcommMPF[] = "BBMgr_QualcommMPF: dtor\n";
inline constexpr char kMarkPositionPastEnd[] =
    "BB Mark position %u is past the special BB mark descriptor (at most %u).";
}  // namespace QmpText

// The QMP v2.1 model (partitions counted from 0, a data offset) and its
// schemes.
namespace Qmp21Text {
inline constexpr char kSettingMaxPartitions[] = "QMP Max Partitions";
inline constexpr char kSettingDataOffset[] = "QMP Data Offset";
inline constexpr char kSettingBBMarkPosition[] = "BB Mark position";
inline constexpr char kNoPartitions[] = "Image Error: Number of Partitions set to 0.";
inline constexpr char kTooManyPartitions[] = "QMP Max Partitions %u exceeds the blocks of the device.";
inline constexpr char kNotBlockOffset[] = "This algorithm only supports data beginning at a block offset.";
// A used partition whose image part, moved by the data offset, passes its
// End (n: the setting's partition number).
inline constexpr char kOffsetPastEnd[] = "QMP Partition %u Length and the data offset exceed the partition.";
inline constexpr char kBlock7Bad[] = "Block#7 is bad on DUT%d \n";
inline constexpr char kDtor[] = "BBMgr_QualcommMPF_21: dtor\n";
inline constexpr char kDtorTrellimark[] = "BBMgr_TM_R840_04: dtor\n";
}  // namespace Qmp21Text

// "BroadCom XOR Remapping": the QMP model over a 512 MiB address window
// whose 4 MiB units are stored in reverse order.
namespace XorWindowText {
inline constexpr char kStartOffset[] = "m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n";
inline constexpr char kGeometryNotSupported[] =
    "Bad block manager supports main areas of 128 MiB, 256 MiB or 512 MiB up to below 4 GiB only.";
inline constexpr char kAcrossWindow[] = "QMP Partition %u starts inside the 512 MiB window and ends past it.";
inline constexpr char kDtor[] = "BBMgr_DW610_Broadcom: dtor\n";
}  // namespace XorWindowText

// "Generic Multiple Partition" and the schemes built on it.
namespace GenericMpfText {
// The source-file name of the family's settings errors and map checks.
inline constexpr char kHeaderFile[] = "..\\BBMgr_GenericMPF.h";
inline constexpr char kDtor[] = "BBMgr_GenericMPF: dtor\n";
}  // namespace GenericMpfText

// "Marvell File System".
namespace MarvellText {
inline constexpr char kDtor[] = "BBMgr_Marvell: dtor\n";
}  // namespace MarvellText

// "Multiple Partition Uboot".
namespace UbootText {
inline constexpr char kTableTooLarge[] = "Bad block manager does not support creating tables larger than 1 page.";
inline constexpr char kNoMemory[] = "Not Enough Available memory.";
inline constexpr char kTableAreaBad[] = "Device failed due to bad block in table area: skt:%d blkNum:%d";
}  // namespace UbootText

// "Skip Zolte": its messages and the names of the partition head's entries.
namespace ZolteText {
inline constexpr char kCheckFailed[] = "BBMgr_Skip_Zolte::Initialize===> Partition table check failed!";
inline constexpr char kNotContiguous[] = "Partition %d start %d not contiguous with Parition %d end %d\n";
inline constexpr char kBlockSize[] = "m_blocksize = 0x%X\n";
inline constexpr char kHeadPastDevice[] =
    "Skip Zolte: the partition head needs QMP Partitions 1 to 9 on the device; QMP Partition %u %s is block %u, "
    "past the good blocks of SKT %u.";
inline constexpr char kHeadStart[] = "Start";
inline constexpr char kHeadEnd[] = "End";
inline constexpr u32 kMagic = 0xB005F1ADu;
inline constexpr u32 kEntries = 9;
inline constexpr char kNames[kEntries][16] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                              "k1",    "root0", "root1", "ZolteFS"};
}  // namespace ZolteText

// The schemes fixed to one page geometry (PageGeometry.h).
namespace MpfPageText {
inline constexpr char kOnly2048Plus64[] = "Bad block manager supports only 8-bit pages of 2048 + 64 bytes.";
}  // namespace MpfPageText

// The QMP variants (217, 219, 231, 153, 136, and the registry entries 256
// and 167) and the Dunsel multiple-partition schemes (190, 221).
namespace QmpVariantText {
inline constexpr char kNotEnoughBlocksDut[] = "Not enough blocks in partition %d on DUT%d \n";

inline constexpr char kImpSettingStart[] = "IMP Partition %u Start";
inline constexpr char kImpSettingEnd[] = "IMP Partition %u End";
inline constexpr char kImpSettingLength[] = "IMP Partition %u Length";

inline constexpr char kSettingBbmPage[] = "BBM location Page within Block";
inline constexpr char kSettingBbmPages[] = "BBM location Pages";
inline constexpr char kSettingBbmLoc[] = "BBM location in Main Area";
inline constexpr char kSettingBbmBytes[] = "BBM bytes in Main Area";
inline constexpr char kBbmLine1[] = "If use the BBM specified BBM detection, then:\n";
inline constexpr char kBbmLine2[] =
    "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n";
inline constexpr char kBbmLine3[] = "In page #%d to #%d, (0 based) of each block\n";
inline constexpr char kBbmLine4[] = "----------------------------------------------\n";
inline constexpr char kNoMemBBTable[] = "Not Enough Available Memory., NULL == m_BBTable\n";
inline constexpr char kWidthNotSupported[] = "DEVICE WIDTH not supported!\n";

inline constexpr char kSettingValidPageCnt[] = "QMP Partition %u validpagecnt";

inline constexpr char kConstructSpBBM[] = "BBMgr_QMP_spBBM construct\n";
inline constexpr char kInitializeSpBBM[] = "BBMgr_QMP_spBBM Initialize()\n";
inline constexpr char kDestructSpBBM[] = "BBMgr_QMP_spBBM Destruct()\n";
inline constexpr char kConstructBrcmEcc[] = "BBMgr_QMP_BRCM_ECC construct\n";
inline constexpr char kInitializeBrcmEcc[] = "BBMgr_QMP_BRCM_ECC Initialize()\n";
inline constexpr char kDestructBrcmEcc[] = "BBMgr_QMP_BRCM_ECC Destruct()\n";
inline constexpr char kDtorSkipMpfOmap[] = "BBMgr_Skip_MPF_OMAP: dtor\n";
inline constexpr char kDtorSkipMpfMlc[] = "BBMgr_SkipMPF_MLC: dtor\n";
inline constexpr char kDtorInfinionMpf[] = "BBMgr_InfinionMPF: dtor\n";
inline constexpr char kDtorDunselMpf[] = "BBMgr_DunselMPF: dtor\n";
inline constexpr char kDtorDunselMpfV2[] = "BBMgr_DunselMPF_V2: dtor\n";
}  // namespace QmpVariantText

// "Skip with mixed ECC" and "Skip ECC BL": the QMP model with on-chip ECC
// from partition 2 on, and a boot page carrying the block table.
namespace QmpEccText {
inline constexpr char kDtorMixedEcc[] = "BBMgr_Skip_MixedECC: dtor\n";
inline constexpr char kDtorEccBl[] = "BBMgr_Skip_ECC_BL: dtor\n";
inline constexpr char kGeometryNotSupported[] =
    "Skip ECC BL supports devices with 2048-byte main areas on an 8-bit bus only.";
}  // namespace QmpEccText

// "Marvell Multiple Partition style", "Velko Multiple Partition style" and
// "BBM_Parwick": copies of the QMP model.
namespace QmpCopyText {
inline constexpr char kMmpSettingStart[] = "MMP Partition %u Start";
inline constexpr char kMmpSettingEnd[] = "MMP Partition %u End";
inline constexpr char kMmpSettingLength[] = "MMP Partition %u Length";
inline constexpr char kDtorMarvellMPF[] = "MarvellMPF: dtor\n";
inline constexpr char kDtorVelko[] = "BBMgr_VelkoKVRMPF: dtor\n";
inline constexpr char kDtorParwick[] = "BBMgr_Parwick: dtor\n";
inline constexpr char kSettingMtd1Start[] = "MTD1 Start block";
inline constexpr char kSettingMtd2Start[] = "MTD2 Start block";
inline constexpr char kSettingMtd3Start[] = "MTD3 Start block";
inline constexpr char kSettingMtd4Start[] = "MTD4 Start block";
inline constexpr char kMtd1StartBlk[] = "m_MTD1_StartBLK=%x\n";
inline constexpr char kMtd2StartBlk[] = "m_MTD2_StartBLK=%x\n";
inline constexpr char kMtd3StartBlk[] = "m_MTD3_StartBLK=%x\n";
inline constexpr char kMtd4StartBlk[] = "m_MTD4_StartBLK=%x\n";
inline constexpr char kPad[] = "m_dwPad[%d]=%x\n";
inline constexpr char kPass[] = "PassCCCCC\n";
}  // namespace QmpCopyText
// The MBBS partition schemes.
namespace MbbsText {
inline constexpr char kSettingStart[] = "ALG_MBBS: Partition %d Start";
inline constexpr char kSettingLength[] = "ALG_MBBS: Partition %d Length";
inline constexpr char kSettingSize[] = "ALG_MBBS: Partition %d Size";
inline constexpr char kSettingBoundary[] = "ALG_MBBS: BBS %d partition";
inline constexpr char kSizeTooSmall[] = "Partition size too small for data.";
inline constexpr char kOverlap[] = "Partition overlap.";
inline constexpr char kBoundaryError[] = "BBS Partition index error.";
inline constexpr char kPairsOdd[] = "BBS 2 must be aligned to 2.";
inline constexpr char kDtor[] = "BBMgr_MBBS_MPF: dtor\n";
inline constexpr char kDtorBch4[] = "BBMgr_MBBS_MPF_BCH4: dtor\n";
inline constexpr char kOnlyLargePage[] = "This BBM only support large page device.";
inline constexpr char kTableFormatWrong[] = "BBTable format is wrong.";
inline constexpr char kDbgPartition[] = "Partition %d Start 0x%X Length 0x%X Size 0x%X\n";
inline constexpr char kDbgBoundary[] = "BBS %d End block 0x%X\n";
inline constexpr char kSettingGroup[] = "MBBS BCH4: Blocks Group for U-Boot";
inline constexpr char kGroupNotMultiple[] = "U-Boot Size must be multiple of Blocks Group.";
inline constexpr char kGroupZero[] = "MBBS BCH4: Blocks Group for U-Boot must not be 0.";
inline constexpr char kDbgGroup[] = "MBBS BCH4: Blocks Group for U-Boot %d\n";
inline constexpr char kSettingInitVersion[] = "MBBS BCH4: BB-Table Init Version";
inline constexpr char kDbgInitVersion[] = "MBBS BCH4: BB-Table Init Version %d\n";
inline constexpr char kDbgResetVersion[] = "MBBS BCH4: Reset BB-Table Version %d\n";
inline constexpr char kSettingLocation[] = "BB-Table location";
inline constexpr char kSettingReserve[] = "BB-Table reserved block number";
inline constexpr char kDbgLocation[] = "BB-Table location %d\n";
inline constexpr char kDbgReserve[] = "BB-Table reserved block number %d\n";
inline constexpr char kLocationError[] = "BB-Table location or reserved block number error.";
inline constexpr char kReservedSelected[] = "Warning: BBT reserved block %d may be replaced with BBT information!\n";
inline constexpr char kSettingGoodBlock[] = "Good Block %d number";
inline constexpr char kGoodStart[] = "Good block information start";
inline constexpr char kGoodItem[] = "%d. block %d must be good";
inline constexpr char kGoodOnly20[] = "Only 20 items listed";
inline constexpr char kGoodEnd[] = "Good block information end";
inline constexpr char kMustBeGoodBad[] = "Dut %d found bad block at %d";
inline constexpr char kNoTableBlock[] = "Not enough blocks to store BBTable on SKT %d \n";
inline constexpr char kLogicToPhysError[] = "ConvertLogicPageToPhysicalPage() Parameter error";
inline constexpr char kPhysToLogicError[] = "ConvertPhysicalPageToLogicPage() Parameter error";
inline constexpr char kDbgCreateVersion[] = "BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n";
inline constexpr char kDbgCreateUpdate[] = "BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n";
inline constexpr char kDbgQueryPage[] = "BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n";
inline constexpr char kDbgAnalyze[] = "BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n";
inline constexpr char kDbgFound[] = "BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n";
inline constexpr char kDbgInfo[] = "BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n";
inline constexpr char kDbgInitial[] = "BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n";
inline constexpr char kDbgInitialExist[] = "BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n";
}  // namespace MbbsText

// "Qualcomm V2.1 FlashFXPro 4" (279): QMP v2.1 in front, FlashFX Pro 4.1
// from the last partition's start to the chip's end.
namespace QmpFxText {
// The last partition's Start, named with n - 1 as a signed number.
inline constexpr char kSettingLastStart[] = "QMP Partition %d Start";
inline constexpr char kDbgInitialize[] = "BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n";
inline constexpr char kEvtFxStart[] = "m_FXstartBlock= #%d \n";
inline constexpr char kDbgDevBlocks[] = "m_dev_blocks= %d\n";
inline constexpr char kQmpNotConstructed[] = "QualcommMPF V2.1 not contructed";
inline constexpr char kDbgTranslated[] = "blk %d, translated_block_nums[3] %d\n";
// Refusals of layouts the FlashFX area cannot take.
inline constexpr char kDataOffsetWithFx[] =
    "QMP Data Offset of %u blocks: the FlashFX partition takes no data offset (set 0).";
inline constexpr char kFxStartPastDevice[] = "QMP Partition %d Start %u leaves no block of the %u for FlashFX.";
inline constexpr char kNoMemory[] = "Not Enough Available memory.";
inline constexpr char kDtor[] = "BBMgr_QualcommMPF_21_FX4: dtor\n";
}  // namespace QmpFxText

// The EFS schemes (9, 56, 43).
namespace EfsText {
inline constexpr char kDevStart[] = "EFS: Device Start block";
inline constexpr char kImgStart[] = "EFS: Image Start block";
inline constexpr char kBootSize[] = "EFS: Boot/Code Partition Size";
inline constexpr char kFsBeforeImage[] = "Device FS start is less than the Image FS start.";
inline constexpr char kPastDevice[] = "EFS: Device Start block, Image Start block and Boot/Code Partition Size must lie inside the device.";
inline constexpr char kBootOverFs[] = "EFS: Boot/Code Partition Size is above the Device Start block.";
inline constexpr char kStartBad[] = "Device FS Start block is bad on DUT %d.";
inline constexpr char kPaddingShort[] =
    "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n";
inline constexpr char kReserveShort[] = "Reserved block array too small, need:%d blocks on DUT%d \n";
inline constexpr char kDtorEfs[] = "BBMgr_QualcommEFS: dtor\n";
inline constexpr char kDtor6280[] = "BBMgr_Qualcomm6280EFS: dtor\n";
inline constexpr char kDtorSkipEfs[] = "BBMgr_QualcommSkipEFS: dtor\n";
}  // namespace EfsText
