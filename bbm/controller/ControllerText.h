// Texts of the controller boot-layout schemes that users, the host and the
// debug channel see, each written once: code and tests use these. One
// namespace per family.
#pragma once

#include "types.h"

// The i.MX NFC family frame (ImxNfcFrame) and its schemes.
namespace ImxNfcText {
inline constexpr char kSettingDebug[] = "Debug Messages in Eventlog";
inline constexpr char kSettingBbtEnabled[] = "BBT Enabled";

// Partition checks.
inline constexpr char kEndExceedsDevice[] = "Partition End Address exceeds device size.";
inline constexpr char kStartExceedsEnd[] = "Partition Start address exceeds end address.";
inline constexpr char kLengthExceedsSize[] = "Partition length exceeds partition size.";
inline constexpr char kOverlap[] = "Partition overlap.";
inline constexpr char kBadDataWidth[] = "device data width specified nither 16 nor 8!?";
inline constexpr char kMallocFailed[] = "Malloc is not successful.";
inline constexpr char kWrongBlock[] = "Wrong Block # Passed In";
inline constexpr char kPageSizeNotSupported[] = "Page Size is not supported: %u + %u bytes (2048 + 64 needed).";
inline constexpr char kBbtEnabledRange[] = "BBT Enabled must be 0 or 1.";
inline constexpr char kOffsetPastDescriptor[] =
    "Bad Block Marker Offset %u is past the special BB mark descriptor (at most %u).";

// Maps.
inline constexpr char kNotEnoughBlocks[] = "Not enough blocks in partition %d on DUT%d \n";
inline constexpr char kTooManyBad[] = "Too many bad (%d) blocks in partition %d on DUT%d";
inline constexpr char kMappedTable[] = "Mapped socket: %d  BB/PP-table blocks to: %d ";
inline constexpr char kNoTableBlock[] = "No good block for the BB-table in partition %d on DUT%d";
inline constexpr char kTableBlockTaken[] =
    "BB-table block %d on DUT%d also holds image block %d of partition %d";
inline constexpr char kBadBeyondTable[] = "Bad block %d on DUT%d lies beyond the %d blocks the BB-table holds";
inline constexpr char kPartitionHeader[] = "Skt P StartB EndB Size BB";
inline constexpr char kPartitionRow[] = "%3X %1X %4d %4d %4d %4d";
inline constexpr char kMappedRow[] = "SKT:%d, Blocks mapped %d --> %d";

// Read-back.
inline constexpr char kFreshMixed[] = "Fresh and Reprogram devices are mixed %x";
inline constexpr char kFlexmemcpyError[] = "Flexmemcpy Error\n";

// "Generic MPF NFC_IMX_ECC & BBT".
inline constexpr char kBuilt173[] = "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s";
inline constexpr char kPreProg173[] = "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ";
inline constexpr char kSearching173[] = "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x";
inline constexpr char kSignatureFound[] = "BB-Signature found in device: %d  block: %d  index: %d";
inline constexpr char kOwnBadDisable173[] =
    "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.";
inline constexpr char kOwnBadEnable173[] =
    "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.";
inline constexpr char kImageTableMissing[] = "BB-TABLE not found in image.bin - %d";
inline constexpr char kImageSignatureMissing[] = "Bbt0 Signature not found in image.bin";

// "Generic MPF NFC BBT ECC".
inline constexpr char kBuilt220[] = "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d";
inline constexpr char kPreProg220[] = "PreProgram (BB-table) Block # %d ";
inline constexpr char kMappedNotUsed[] = "SKT:%d, Blocks mapped %d --> Not used";
inline constexpr char kPageDataGet220[] = "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X";
inline constexpr char kSanityCheck[] = "ecc-SanityChk %X %X %X %X %X %X %X %X %X";
inline constexpr char kEccCalcError[] = "BB-TABLE ECC Calculation Error! %X %X %X ";
inline constexpr char kWrongEcc[] = "Bbt0 Signature has wrong ECC value.";
inline constexpr char kAddingBad[] = "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x";
inline constexpr char kTableCheck[] = "ecc-tbl%dCheck %X %X %X %X %X %X %X %X %X";
inline constexpr char kAdded220[] = "Added BB-TABLE in image.bin %d %d %x %x";
inline constexpr char kSearching220[] = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
inline constexpr char kHello220[] = "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
inline constexpr char kOwnBadDisable220[] =
    "BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.";
inline constexpr char kOwnBadEnable220[] =
    "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.";
inline constexpr char kMirrorOnBad[] = "BB-table mirror block %d is bad on DUT%d";

// "MPF IECC".
inline constexpr char kSettingEccStart[] = "Internal ECC Starting Block #";
inline constexpr char kBuilt257[] = "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d";
inline constexpr char kNoEccStart[] = "Internal ECC Starting Block # not set: no block expects on-chip ECC (start %d)";

// "MPF - Davinci".
inline constexpr char kSettingKernelBlock[] = "Kernel Block #";
inline constexpr char kBuilt284[] = "BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d";
inline constexpr char kNoGoodInBoot[] = "Not enough good blocks in partition %d on DUT%d \n";
inline constexpr char kBootBadIgnored[] = "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d";
inline constexpr char kNoSignature284[] = "Image does not have proper Signature- %2X %2X %2X %2X!";
inline constexpr char kSignatureMissing284[] = "Signature missing in image.";
inline constexpr char kBadIgnored284[] = "Device bad block igored DUT %x block#: %x";
}  // namespace ImxNfcText

// "Generic MPF NFC IMX28 BBT".
namespace Imx28Text {
inline constexpr char kSettingFwStart[] = "iMX FW Starting Block #";
inline constexpr char kSettingDbbtCreate[] = "iMX DBBT Create?";
inline constexpr char kSettingFcbCopies[] = "iMX FCB Copies";
inline constexpr char kSettingDbbtCopies[] = "iMX DBBT Copies (if enabled)";
inline constexpr char kSettingChipIdProg[] = "ChipID-Programming";
inline constexpr char kSettingChipIdBlock[] = "ChipID-Sector";
inline constexpr char kSettingSignature[] = "SIGNATURE";
inline constexpr char kChipIdBlockRange[] = "ChipID-Sector %u lies beyond the device.";

inline constexpr char kSignatureFound[] = "BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x";
inline constexpr char kBuilt[] = "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d";
inline constexpr char kLoading[] = "BBMgr_GMPF_NFC_IMX28_BBT::Initialize: loading %d bytes from offset %08X\n";
inline constexpr char kImageBufGetFailed[] = "ImageBufGet failed";
inline constexpr char kImageDbbtSignature[] = "Image: DBBT signature incorrect";
inline constexpr char kChipIdEnabled[] = "iMX28 - Enabled CHIP_ID Block: %d";
inline constexpr char kDtor[] = "IMX28 dtor %x";

inline constexpr char kFcbMatched[] = "FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.";
inline constexpr char kFcbEccMismatch[] = "FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!";
inline constexpr char kFcbEccError[] = "FCB ECC error in Image!";
inline constexpr char kFcbVerified[] = "FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.";
inline constexpr char kBadIgnored[] = "PageDataGet-Device bad block igored DUT %x block: %x";
inline constexpr char kChipIdPage[] = "CHIP-ID - blk: %d %d %x %x %x";
inline constexpr char kChipIdRelocated[] = "CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X";
inline constexpr char kChipIdParity[] =
    "CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X %2X ";
inline constexpr char kAssertPageSize[] = "assert failed: img_page_sz <= m_page_sz_bytes";
inline constexpr char kAssertPageShort[] = "assert failed: img_page_sz >= m_page_sz_bytes";
inline constexpr char kAssertOneBlock[] = "assert failed: img_page_info.num_sectors == 1";

inline constexpr char kCreateTook[] = "BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() took %04d ms\n";
inline constexpr char kDbbtAdded[] =
    "DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ";
inline constexpr char kEccGenerationError[] = "DBBT->ECC Generation error!";
inline constexpr char kTableTooSmall[] = "DBBT table page holds %d bad blocks, Skt%d has %d";
inline constexpr char kCheckSum[] = "CheckSum32 : %4x %2x %2x %2x %2x ";

inline constexpr char kTableQuery[] = "TableQuery  pI, bchkI, pchkI  %d %d %d";
inline constexpr char kSearching[] = "Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X";
inline constexpr char kSearchingDetail[] = "Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X";
inline constexpr char kPageRead[] = "Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x";
inline constexpr char kDbbtFound[] = "DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x";
inline constexpr char kDbbtCountRefused[] = "DBBT count %u on Skt%d does not fit the table page (at most %u); page %d passed over";
inline constexpr char kSearchingTable[] =
    "Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ";
inline constexpr char kTableFound[] = "DBBT-Table found in Dut: %d  indx: %d  BB Count: %x";
inline constexpr char kTablesHere[] = "  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d";
inline constexpr char kFreshMixed[] = "Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x";
}  // namespace Imx28Text

// "Skip BBT": the skip with each socket's block map in logical block 0.
namespace SkipBbtText {
inline constexpr char kSettingEndBlock[] = "Special partition end block";
inline constexpr char kEndBlockRange[] = "Special partition end block %u exceeds the device.";
inline constexpr char kTooManyTablePages[] = "The block map needs more pages than a block has.";
}  // namespace SkipBbtText

// "MTK Android Nand Writer 6516" and "Skip With ReedSolomonECC".
namespace Mtk6516Text {
inline constexpr char kSettingMarkPosition[] = "BB: mark position";
inline constexpr char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";  // with its 0x00: 41 bytes
inline constexpr char kInit[] = "BBMgr_MTK6516::Initialize\n";
inline constexpr char kMarkLine[] = "MARK = %s\n";
inline constexpr char kSetTableLine[] = "m_bSetBBTable = %d\n";
inline constexpr char kDtor[] = "BBMgr_MTK6516: dtor\n";
inline constexpr char kInit242[] = "BBMgr_Skip_With_Hamming_ECC::Initialize\n";
inline constexpr char kMarkPositionRange[] = "BB: mark position %u lies beyond the page.";
inline constexpr char kRemarkBlockBad[] = "Re-mark block %d is bad on socket %d";
inline constexpr char kRemarkBlockTaken[] = "Re-mark block %d holds image block %d on socket %d";
}  // namespace Mtk6516Text
