// Texts of the reserved-area schemes (event-log lines, debug lines, error
// messages, setting names), each written once; code and tests use these.
#pragma once

#include "bbm/BBText.h"

namespace MonText {
inline constexpr char kSettingRsvNum[] = "MON: Number of Reserved blocks";
inline constexpr char kSettingForceFillFF[] = "MON: Force filling FF to reserved bad block tables";
inline constexpr char kSettingNextRsvBlk[] = "MON: Next Block of Reserved Area";

inline constexpr char kDbgInitialize[] = "BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n";
inline constexpr char kOnlyLargePage[] = "Only Large page devices supportted by this BBM now";
inline constexpr char kMissedRsvNum[] = "Missed Special Feature 'MON: Number of Reserved blocks'";
inline constexpr char kRsvNumOverRange[] = "the value of 'MON: Number of Reserved blocks' is over range!";
// The next-block setting outside [reserve size, device blocks].
inline constexpr char kNextRsvBlkOverRange[] = "the value of 'MON: Next Block of Reserved Area' is over range!";
inline constexpr char kNoSpaceForTable[] = "No Enough space for the BB table\n";
inline constexpr char kDbgRsvNum[] = "Number of Reserved blocks=#%d\n";
inline constexpr char kDbgUpdateEcc[] = "Need to Update ECC field\n";
inline constexpr char kNoMemory[] = "No Enough memory allocated\n";
inline constexpr char kTooManyBadBlocks[] = "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n";
inline constexpr char kDbgWordSize[] = "Not Supportted A\n";
inline constexpr char kDtor[] = "BBMgr_Monahans: dtor\n";

// The variants.
inline constexpr char kDbgInitializeInternalEcc[] =
    "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n";
inline constexpr char kDtorInternalEcc[] = "BBMgr_Monahans_InternalECC: dtor\n";
inline constexpr char kDbgInitializeInternalEccV2[] =
    "BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n";
inline constexpr char kDtorInternalEccV2[] = "BBMgr_Monahans_InternalECC_V2: dtor\n";
inline constexpr char kSettingOmapEccBlkCnt[] = "OMAP ECC Block Cnt";
inline constexpr char kDbgInitializeAtmelEcc[] = "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n";
inline constexpr char kDtorAtmelEcc[] = "BBMgr_Monahans_AtmelECC: dtor\n";
inline constexpr char kSettingEccByteSwap[] = "ECC Byte Swap Enable";
}  // namespace MonText

// The boot-ROM relocation scheme (the Monahans table with a placed reserve).
namespace BootRomText {
inline constexpr char kDbgInitialize[] = "BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n";
inline constexpr char kDtor[] = "BBMgr_BootRom: dtor\n";
inline constexpr char kSettingRsvDirection[] = "Reserved block direction";
inline constexpr char kMissedRsvNum[] = "Missed Special Feature 'RBA area: Number of blocks'";
inline constexpr char kRsvNumOverRange[] = "the value of 'RBA area: Number of blocks' is over range!";
inline constexpr char kDbgBadBlkFound[] = "m_usBadBlkFound[skt] %d";
// A bus width the table has no layout for (error 553).
inline constexpr char kWordSize[] = "Not Supportted A\n";
}  // namespace BootRomText

namespace RbaText {
inline constexpr char kEvtTotalBlocks[] = "Device Total Blocks=%d, Reserved Area Blocks";
inline constexpr char kEvtUserStart[] = "User Block Start=%d";
inline constexpr char kImageTooLarge[] = "Image blks exceed device blks";
inline constexpr char kUbaExceeds[] = "UBA area exceeds device size.";
inline constexpr char kRbaExceeds[] = "RBA area exceeds device size.";
inline constexpr char kUbaInRba[] = "UBA start block is in RBA area.";
inline constexpr char kDbgBbtEnabled[] = "%d & %d devices set enabled for BBT program";
inline constexpr char kDbgMapBlocks[] = "MapBlocks()\n";
inline constexpr char kDbgBadBlockNum[] = "BadBlockNum[%d] = %d\n";
inline constexpr char kDbgRbaStart[] = "m_usRBAStart#%d\n";
inline constexpr char kDbgReplace[] =
    "Skt#%d: fill a Replace Block of Invalid Block:: InvalidBlock#%d, RelocatedBlock#%d\n";
inline constexpr char kDbgBadBlkCnt[] = "m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n";
inline constexpr char kDbgReDirect[] = "m_stBadBlkInfo[skt].dwReDirectBlkIdx : %4X (%4X)\n";
inline constexpr char kDbgAlloc[] = "Skt#%d: Rererved alloc Blk#%d to Blk#%d\n";
inline constexpr char kDbgMapEnd[] = "fill a dwBlockMap End\n";
inline constexpr char kNoTableBlocks[] = "Not enough blocks for bad block table area %d on DUT%d \n";
inline constexpr char kDbgSocket[] = "SOCKET = %d\n";
inline constexpr char kDbgLogPhy[] = "Log Block#%d\t Phy Block#%d\n";
inline constexpr char kDbgRuleEq[] = "==================================================\n";
inline constexpr char kDbgRuleDash[] = "--------------------------------------------------\n";
inline constexpr char kDbgBmpGenerate[] = "BBMgrRBA4QNV::BMPBufferGenerate()\n";
inline constexpr char kDbgMakeTable[] = "BBMgrRBA4QNV::Make BadBlock Table Data\n";
inline constexpr char kDbgPageViewHead[] = "=========== Bad Block Information Page View ===================\n";
inline constexpr char kDbgPageViewRow[] = "0x%8Xh : ";
inline constexpr char kDbgPageViewByte[] = "%3X";
inline constexpr char kDbgPageViewEnd[] = "\n";
inline constexpr char kDbgMapBlock[] = "Map Block = %d\n";
inline constexpr char kDtor[] = "BBMgrRBA4BCM: dtor\n";
}  // namespace RbaText

namespace SorText {
inline constexpr char kDbgTableBlocks[] = "%d , %d \n";
inline constexpr char kEvtTotalBlocks[] = "Device Total Blocks=%d, Reserved Area Blocks = %d";
inline constexpr char kDbgBbtEnabled[] = "%d devices set enabled for BBT program\n";
inline constexpr char kDbgBadBlkCnt[] = "dwBadBlkCnt : %4X \n";
inline constexpr char kDbgDeviceBlk[] = "dwDeviceBlk : %d\n";
inline constexpr char kDbgSpareViewHead[] = "=========== Bad Block Information Spare View ===================\n";
inline constexpr char kDbgViewByte[] = "%3X ";
inline constexpr char kDtor[] = "BBMgrSORVANI: dtor\n";
}  // namespace SorText

// RBAQNV25 and RBAQNV22 (the RBA family with a table gap below a fixed RBA).
namespace Rba25Text {
using SorText::kEvtTotalBlocks;
using SorText::kDbgBbtEnabled;
inline constexpr char kDbgBbtDuplicate[] = "%d devices set enabled for BBT duplicate program\n";
inline constexpr char kEvtBlock0Bad[] = "0 block is bad block on DUT%d \n";
inline constexpr char kDbgAlloc[] = "Skt#%d: Reserved alloc Blk#%d to Blk#%d\n";
inline constexpr char kDbgTableBlock[] = "%d ==> %d\n";
// No two distinct good table blocks in the gap (error 553).
inline constexpr char kNoTableBlocks[] = ".";
inline constexpr char kDbgNoTableBlocks[] = "No two good table blocks in blocks %d..%d on DUT%d\n";
// A chip smaller than the fixed reserved area start (error 553).
inline constexpr char kChipTooSmall[] = "Device blks below the reserved area start block %d.";
inline constexpr char kDtor[] = "BBMgrRBAQNV25: dtor\n";
}  // namespace Rba25Text

// RBAQNV14 (the table in physical block 0, 528-byte chunks).
namespace Rba14Text {
inline constexpr char kDbgBbtEnabled[] = "%d devices set enabled for BBT program";
inline constexpr char kNoBlankPage[] = "No enough space for malloc m_PBankpage.";
using SpecialMarkText::kBadDataWidth;
inline constexpr char kDtor[] = "BBMgrRBAQNV14: dtor\n";
}  // namespace Rba14Text

namespace OstText {
inline constexpr char kSettingMakerId[] = "Ost: Manufactory ID";
inline constexpr char kSettingDeviceId[] = "Ost: Device ID";
inline constexpr char kSettingRsvNum[] = "Ost: Number of Reserved blocks";
inline constexpr char kSettingNextRsvBlk[] = "Ost: Next Block of Reserved Area";
inline constexpr char kSettingSwapMode[] = "Ost: Data Swap Mode";
inline constexpr char kSettingMaxErrBits[] = "Max Error Bits Per Block";
inline constexpr char kSettingNoErrStart[] = "No Error Bits Area: Start Block";
inline constexpr char kSettingNoErrNum[] = "No Error Bits Area: Num Blocks";

inline constexpr char kMissedMakerId[] = "Missed Special Feature 'Ost: Manufactory ID'";
inline constexpr char kMissedDeviceId[] = "Missed Special Feature 'Ost: Device ID'";
inline constexpr char kMissedRsvNum[] = "Missed Special Feature 'Ost: Number of Reserved blocks'";
inline constexpr char kRsvNumOverRange[] = "the value of 'Ost: Number of Reserved blocks' is over range!";
// The next-block setting outside [device blocks - reserve, device blocks].
inline constexpr char kNextRsvBlkOverRange[] = "the value of 'Ost: Next Block of Reserved Area' is over range!";
// A main area the tables have no layout for.
inline constexpr char kMainSizeUnsupported[] = "Only main areas of 512 and 2048 bytes supportted by this BBM";
using MonText::kNoMemory;
using MonText::kTooManyBadBlocks;
inline constexpr char kNoScanMap[] = "assert failed: m_BadBlockInfo_p";
inline constexpr char kEvtMaxErrBits[] = "Only #%d error-bits allowed at maximum per block\n";
inline constexpr char kEvtNoErrArea[] = "#%d Block(s) from #%d DO NOT allow error-bits\n";
// A replacement that would lie below the reserve, in the user area.
inline constexpr char kReplBelowReserve[] = "Replacement block %d of bad block %d is below the reserved area on DUT%d \n";
// A bad block whose replacements lead round in a circle.
inline constexpr char kChainEndless[] = "Replacement of bad block %d does not end on DUT%d \n";
// An entry read back that names a block beyond the chip.
inline constexpr char kDbgEntryBeyond[] = "BBMgrOstrandRBA: DUT%d entry #%d names block %d beyond the device, ignored\n";
inline constexpr char kCtor[] = "BBMgrOstrandRBA: ctor\n";
inline constexpr char kDtor[] = "BBMgrOstrandRBA: dtor\n";
}  // namespace OstText

// The File System and Windows CE styles.
namespace FsText {
inline constexpr char kEvtNoImagePage[] = "No image page get.\n";
inline constexpr char kAllocMap[] = "Allocation of FS map Failed.";
inline constexpr char kAllocMapPage0[] = "Allocation of FS map page 0 Failed.";
inline constexpr char kEvtRbaStart[] = "m_usRBAStartNo=%d, m_usRBABlkAmount=%d";
inline constexpr char kEvtUbaStart[] = "m_usUBAStartNo=%d";
inline constexpr char kEvtMaxUserData[] = "Max user data size = %d bytes";
inline constexpr char kBlock0Bad[] = "Block 0 for map table is bad on DUT%d.";
inline constexpr char kDtor[] = "BBMgrFS: dtor\n";
}  // namespace FsText

namespace SamMsText {
inline constexpr char kTooManyBad[] = "Number of bad blocks exceeds maximum on dut%d";
inline constexpr char kBadBfi[] = "Bad pBFFI";
inline constexpr char kImageBufGet[] = "ImageBufGet Failed";
inline constexpr char kDtor[] = "BBMgr_SamMS: dtor\n";
}  // namespace SamMsText

// The table-page skips.
namespace ModeText {
inline constexpr char kSettingBlkOffset[] = "device blocks offset";
inline constexpr char kSignatureMode4[] = "NAND128MMODE4";
inline constexpr char kSignatureMode5[] = "NAND002GMODE5";
inline constexpr char kDtorMode4[] = "BBMgr_MODE4: dtor\n";
inline constexpr char kDtorMode5[] = "BBMgr_MODE5: dtor\n";
}  // namespace ModeText

namespace DrovickText {
inline constexpr char kEarlyBad[] = "Too many early bad blocks on Skt%d";
inline constexpr char kDtor[] = "BBMgr_Skip_Drovick: dtor\n";
}  // namespace DrovickText

// The boot-area schemes without an on-chip map.
namespace VorText {
inline constexpr char kNoGeometry[] = "Device with these parameters is not found in table";
inline constexpr char kTooManyBad[] = "Too many bad blocks in SKT%d (%d bad blks)";
inline constexpr char kTooManyBadConfig[] = "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)";
inline constexpr char kSettingAllowedBad[] = "# of Allowable Bad Blocks in Boot Area";
inline constexpr char kDtor[] = "BBMgrVOR_No_Map: dtor\n";
inline constexpr char kDtorConfig[] = "BBMgrVOR_No_Map_Config: dtor\n";
}  // namespace VorText

// The Kelvantor2 region schemes.
namespace Kelvantor2Text {
inline constexpr char kTag[] = "Kelvantor2";
inline constexpr char kSettingLangCnt[] = "Kelvantor2 - language cnt";
inline constexpr char kLangCntOverRange[] = "Parameter out of range: Kelvantor2 - language cnt ";
inline constexpr char kImageBufGetFailed[] = "ImageBufGet Failed";
inline constexpr char kWorkspaceTooSmall[] = "Kelvantor2: host workspace of %u bytes, the tables need %u bytes";
inline constexpr char kRunNotFound[] = "Kelvantor2: no run of %u good blocks below block %u on Skt%d";
inline constexpr char kTooManyListed[] = "Kelvantor2: %u bad blocks on Skt%d, the management page holds 200";
inline constexpr char kSharedBlockData[] = "Kelvantor2: logical block %u holds data but shares block %u on Skt%d";
inline constexpr char kDbgPointerPastEnd[] = "Kelvantor2: pointer 0x%08X past the chip's end, kept\n";
inline constexpr char kDtor[] = "BBMgr_Kelvantor2: dtor\n";
inline constexpr char kDtor1[] = "BBMgr_Kelvantor2_1: dtor\n";
}  // namespace Kelvantor2Text

// The VQ KoFFS map scheme.
namespace KoffsText {
inline constexpr char kCtor[] = "BBMgr_VQ_KOFFS: ctor\n";
inline constexpr char kDtor[] = "BBMgr_VQ_KOFFS: dtor\n";
inline constexpr char kDbgInitialize[] = "BBMgr_VQ_KOFFS::Initialize()\n";
inline constexpr char kEvtTooManyAllowed[] =
    "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n";
inline constexpr char kTooManyAllowed[] = "Too many bad block allowed";
inline constexpr char kEvtMapBlocks[] =
    "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be empty in "
    "your data file\n";
inline constexpr char kDbgMapPhyBlk1[] = "m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n";
inline constexpr char kDbgMapPhyBlk2[] = "m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n";
// The image has fewer blocks than the two map blocks and the reserve need.
inline constexpr char kNoRoomForMap[] = "%u image blocks leave no room for the two map blocks beside %u reserved blocks";
// A socket whose replacements cannot all be recorded.
inline constexpr char kRsvTooSmall[] = "Reserved block array too small, need:%d blocks on DUT%d \n";
inline constexpr char kEntryPastMap[] = "Replacement block %d on DUT%d lies past the 120 entries of the map sector\n";
}  // namespace KoffsText

// The Pellarin NAND table scheme.
namespace PellarinText {
inline constexpr char kBlankPageNoMemory[] = "Unable to allocate Blank Page memory";
inline constexpr char kBbmNoMemory[] = "Unable to allocate BBM table memory";
inline constexpr char kBbtNoMemory[] = "Unable to allocate BBT table memory";
inline constexpr char kBadBbt[] = "Bad BBT table";
inline constexpr char kBbmTooLarge[] = "BBM table is larger than one block";
inline constexpr char kMarkerBbm1[] = "m1Bb";
inline constexpr char kMarkerBbm0[] = "bB0m";
inline constexpr char kMarkerBbt1[] = "t1Bb";
inline constexpr char kMarkerBbt0[] = "bB0t";
inline constexpr char kMarkerNfi[] = "fN0i";
// Fewer image blocks than the bad blocks and the five table blocks need.
inline constexpr char kTooFewImageBlocks[] = "%u image blocks leave no room for the five table blocks beside %u bad blocks";
// A spare area that cannot hold the codes of the table pages.
inline constexpr char kSpareTooSmall[] = "A spare area of %u bytes cannot hold the table page codes (%u bytes)";
// A BBM entry beyond the BBM pages the tables write.
inline constexpr char kBbmPastPages[] = "The BBM entry of block %u lies past the %u BBM pages";
// A socket whose replacements would reach its table blocks.
inline constexpr char kPoolUsedUp[] = "No replacement below the table blocks for block %u on Skt%d";
}  // namespace PellarinText

// The YMK training scheme.
namespace YmkText {
inline constexpr char kSettingBBTSize[] = "Bad Block Table Size";
inline constexpr char kSettingBitMaskSize[] = "Bit Mask Table Size";
inline constexpr char kCtor[] = "BBMgr_MTK_YMK::ctor\n";
inline constexpr char kDtor[] = "BBMgr_MTK_YMK: dtor\n";
inline constexpr char kDbgBBTSize[] = "m_usBBTSize = %d\n";
inline constexpr char kDbgBitMaskSize[] = "m_usBitMaskSize = %d\n";
inline constexpr char kRbaNotAtEnd[] = "RBA area is not at the end of the device";
inline constexpr char kEffectiveBlockExceeds[] = "effective block number exceeds device size";
inline constexpr char kDbgMakeBitMask[] = "Make BitMaskTable : blk = %d, page = %d\n";
inline constexpr char kDbgMakeBadBlk[] = "Make BadBlkTable : blk = %d, page = %d\n";
inline constexpr char kTableOverflow[] = "Bad block Table overflow : %d bad blocks on DUT%d \n";
// Tables that do not fit what the table pages carry.
inline constexpr char kBitMaskPastPage[] = "Bit Mask Table Size %u exceeds the %u main bytes of a page";
inline constexpr char kListPastBlock[] = "Bad Block Table Size %u needs %u list pages after page 4, a block has %u pages";
inline constexpr char kBitMaskTooSmall[] = "Bad block %d lies past the %d bytes of the bit mask on DUT%d \n";
inline constexpr char kListTooLong[] = "%d bad blocks do not fit the %d bytes of the bad block table on DUT%d \n";
}  // namespace YmkText

// The ICERA header-copy schemes.
namespace IceraText {
inline constexpr char kSettingHeaderCopies[] = "ICERA: Header Copies";
inline constexpr char kSettingBootCodeBlocks[] = "ICERA: Boot Code Blocks";
inline constexpr char kSettingBootCodeCopies[] = "ICERA: Boot Code Copies";
inline constexpr char kSettingFsStart[] = "ICERA: Filesystem Start Block";
inline constexpr char kSettingMaxBBHeader[] = "ICERA: Max BB in Header Area";
inline constexpr const char* SPNAMEs_FILESYSTEMPRTs_START_BLK[5] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
inline constexpr const char* SPNAMEs_FILESYSTEMPRTs_DATABLKs[5] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

inline constexpr char kDbgInitialize[] = "BBMgr_ICERA::Initialize ()\n";
inline constexpr char kDbgInitialize4bit[] = "BBMgr_ICERA_4bitECC::Initialize ()\n";
inline constexpr char kDbgSizes[] = "m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n";
inline constexpr char kTooManyBBHeader[] = "Too many BB allowed in header area!";
// Fewer than two header copies: no copy would be left to read back.
inline constexpr char kTooFewHeaderCopies[] = "ICERA: Header Copies must be at least 2";
inline constexpr char kDbgOverlapCurrent[] =
    "ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n";
inline constexpr char kDbgOverlapNext[] = "ERROR, next FS partition[#%d], start blok = #%d\n";
inline constexpr char kOverlapped[] = "FS partition settings overlapped!";
inline constexpr char kFsStartError[] = "Filesystem start block error";
using RbaText::kImageTooLarge;
using RbaText::kUbaExceeds;
using RbaText::kUbaInRba;
// A chip with more blocks than the bitmap's main area has bits.
inline constexpr char kBitmapTooSmall[] = "ICERA: the bad block bitmap cannot hold %u blocks";
inline constexpr char kNoMap[] = "assert failed: m_BadBlockInfo_p";
// A page too short for its fragment codes.
inline constexpr char kNoRoomForCodes[] = "ICERA: a page of %u bytes has no room for its code fields";
inline constexpr char kNoMemory[] = "No Enough memory allocated\n";
inline constexpr char kDbgName[] = "BBMgr_ICERA:\n";
inline constexpr char kDbgName4bit[] = "BBMgr_ICERA_4bitECC:\n";
inline constexpr char kDbgCopies[] = "m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n";
inline constexpr char kDbgBoot[] = "m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n";
inline constexpr char kDbgPartition[] = "FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n";
inline constexpr char kTooManyInHeader[] =
    "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n";
inline constexpr char kTooManyInBoot[] =
    "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n";
inline constexpr char kTooManyInPartition[] =
    "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n";
inline constexpr char kDbgPageIndex[] = "BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n";
inline constexpr char kDbgMismatch[] = "dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n";
inline constexpr char kDbgEcc[] = "ecc = 0x%X, realecc = 0x%X\n";
inline constexpr char kEvtMismatch[] = "BB_TableAnalyzeResult ECC mismatch!\n";
inline constexpr char kDtor[] = "BBMgr_ICERA: dtor\n";
inline constexpr char kDtor4bit[] = "BBMgr_ICERA_4bitECC: dtor\n";
}  // namespace IceraText

// The composite of the Monahans relocation scheme and a FlashFX scheme.
namespace MonFxText {
inline constexpr char kSettingMonBlocks[] = "MONFX41_MIX: Monahans blocks";
using MonText::kSettingRsvNum;
inline constexpr char kDbgInitialize[] = "BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n";
using ChildText::kOnly2048;
// No front area, or front and reserve leave the FlashFX area no block.
inline constexpr char kAreasOverRange[] =
    "MONFX41_MIX: Monahans blocks %u and reserved blocks %u leave no blocks of the %u for FlashFX";
inline constexpr char kEvtAreas[] =
    "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for BB(at the end of "
    "the chip)\n";
inline constexpr char kMonNotConstructed[] = "Monahans not contructed";
using ChildText::kFxNotConstructed;
using ChildText::kTranslateOverRange;
using ChildText::kDbgTranslate;
inline constexpr char kPageOverRange[] = "PageDataGet() block_num over range!";
inline constexpr char kDtor[] = "BBMgr_Monahans_FX41_MIX: dtor\n";
}  // namespace MonFxText
