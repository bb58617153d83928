// Texts of the controller boot-layout schemes that users, the host and the
// debug channel see, each written once: code and tests use these. One
// namespace per family.
#pragma once

#include "types.h"

// The i.MX NFC family frame (ImxNfcFrame) and its schemes.
namespace ImxNfcText {
// Every text in this header is an inline constexpr array, so all units that include it share one
// object, and sizeof counts the closing zero. Texts with conversions are printf formats: a changed
// conversion needs the matching change at its callers.
inline constexpr char kSettingDebug[] = "Debug Messages in Eventlog";
// kBbtEnabledRange repeats this name in its message, so a rename has to touch both.
inline constexpr char kSettingBbtEnabled[] = "BBT Enabled";

// Partition checks.
inline constexpr char kEndExceedsDevice[] = "Partition End Address exceeds device size.";
inline constexpr char kStartExceedsEnd[] = "Partition Start address exceeds end address.";
inline constexpr char kLengthExceedsSize[] = "Partition length exceeds partition size.";
inline constexpr char kOverlap[] = "Partition overlap.";
inline constexpr char kBadDataWidth[] = "device data width specified nither 16 nor 8!?";
inline constexpr char kMallocFailed[] = "Malloc is not successful.";
inline constexpr char kWrongBlock[] = "Wrong Block # Passed In";
// Takes main bytes, then spare bytes, the same order as the 2048 + 64 it names.
inline constexpr char kPageSizeNotSupported[] = "Page Size is not supported: %u + %u bytes (2048 + 64 needed).";
inline constexpr char kBbtEnabledRange[] = "BBT Enabled must be 0 or 1.";
// The refused offset comes first, the largest accepted one second.
inline constexpr char kOffsetPastDescriptor[] =
    "Bad Block Marker Offset %u is past the special BB mark descriptor (at most %u).";

// Maps.
inline constexpr char kNotEnoughBlocks[] = "Not enough blocks in partition %d on DUT%d \n";
// Order is count, partition, DUT. The text of the same name in NfcLinBbtText takes count, DUT,
// limit, and the one in MixedMpfText takes count, partition, DUT, limit, so the namespace at a
// call decides the arguments.
inline constexpr char kTooManyBad[] = "Too many bad (%d) blocks in partition %d on DUT%d";
inline constexpr char kMappedTable[] = "Mapped socket: %d  BB/PP-table blocks to: %d ";
// Takes partition, then DUT. The same name in XjBbtText takes copy and socket, and in M7200Text
// the socket alone.
inline constexpr char kNoTableBlock[] = "No good block for the BB-table in partition %d on DUT%d";
// Four values: table block, DUT, image block, partition. The M7200Text version stops after the
// image block.
inline constexpr char kTableBlockTaken[] =
    "BB-table block %d on DUT%d also holds image block %d of partition %d";
// BBMgr_Skip_iMX51_2Kpage::TablesPlace uses this text too. It passes the lowest bad block outside
// the table, the socket and the entry count: with bad blocks 5, 2050 and 2060 and 2048 entries the
// line names 2050.
inline constexpr char kBadBeyondTable[] = "Bad block %d on DUT%d lies beyond the %d blocks the BB-table holds";
inline constexpr char kBadUnderCode[] = "Bad block %d on DUT%d has no BB-table entry: page byte %u holds ECC";
inline constexpr char kPartitionHeader[] = "Skt P StartB EndB Size BB";
// Row under kPartitionHeader: socket and partition in hex, the rest decimal. Partition 10 prints
// as A, and 15 as F is the last that fits one column. The widths are minimums, so a five-digit
// block number shifts the columns after it.
inline constexpr char kPartitionRow[] = "%3X %1X %4d %4d %4d %4d";
inline constexpr char kMappedRow[] = "SKT:%d, Blocks mapped %d --> %d";

// Read-back.
inline constexpr char kFreshMixed[] = "Fresh and Reprogram devices are mixed %x";
inline constexpr char kFlexmemcpyError[] = "Flexmemcpy Error\n";

// "Generic MPF NFC_IMX_ECC & BBT".
inline constexpr char kBuilt173[] = "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s";
inline constexpr char kPreProg173[] = "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ";
inline constexpr char kSearching173[] = "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x";
// Takes the same three values as kSignatureFound252, which adds a closing newline.
inline constexpr char kSignatureFound[] = "BB-Signature found in device: %d  block: %d  index: %d";
// Three values; kOwnBadDisable220 takes a hex offset as a fourth.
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
// Nine hex values. kTableCheck prints nine as well but puts a decimal table number before them, so
// it needs ten arguments.
inline constexpr char kSanityCheck[] = "ecc-SanityChk %X %X %X %X %X %X %X %X %X";
inline constexpr char kEccCalcError[] = "BB-TABLE ECC Calculation Error! %X %X %X ";
inline constexpr char kWrongEcc[] = "Bbt0 Signature has wrong ECC value.";
// The widths pad with spaces: location 0x1F prints as "  1f" and data byte 0x0C as " c".
inline constexpr char kAddingBad[] = "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x";
inline constexpr char kTableCheck[] = "ecc-tbl%dCheck %X %X %X %X %X %X %X %X %X";
inline constexpr char kAdded220[] = "Added BB-TABLE in image.bin %d %d %x %x";
inline constexpr char kSearching220[] = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
// Eight values, with DUT and index in decimal and the others in hex. kHello234 and kHello252 take
// the same eight in the same order.
inline constexpr char kHello220[] = "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
inline constexpr char kOwnBadDisable220[] =
    "BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.";
inline constexpr char kOwnBadEnable220[] =
    "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.";
inline constexpr char kMirrorOnBad[] = "BB-table mirror block %d is bad on DUT%d";

// "Generic MPF IMX27 BBT".
inline constexpr char kBuilt270[] = "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s";
inline constexpr char kNoBlocksForBbts[] = "There are no enough blocks for BBTs.";
// Five values: the socket, then the from and to blocks of BBT[0], then those of BBT[1].
inline constexpr char kBbtsMapped[] = "SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n";
inline constexpr char kTooManyBadInBbts[] = "Too many bad (%d) blocks in BBTs reserved blocks on DUT%d";
inline constexpr char kBbtOnImageBlock[] = "BB-table block %d on DUT%d also holds image block %d";

// "MPF MECC".
inline constexpr char kBuilt234[] = "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d";
inline constexpr char kSearching234[] = "BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
inline constexpr char kHello234[] = "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";

// "Generic MPF NFC IMX25 BBT" (its progress lines go to the debug channel).
inline constexpr char kLengthExceedsPart252[] = "Partition length exceeds part size.";
// This text and kTooManyBad252 take the same values in the same order as kNotEnoughBlocks and
// kTooManyBad; they differ in saying "part".
inline constexpr char kNotEnoughBlocks252[] = "Not enough blocks in part %d on DUT%d \n";
inline constexpr char kTooManyBad252[] = "Too many bad (%d) blocks in part %d on DUT%d";
// Takes three values where kMappedTable takes two: a number follows the word table here, so the
// two formats cannot be exchanged.
inline constexpr char kMappedTable252[] = "Mapped socket: %d  BB/PP-table %d blocks to: %d \n";
inline constexpr char kPageDataGet252[] = "PageDataGet Blk:%d P:%d S:%d\n";
inline constexpr char kAddingBad252[] = "skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n";
inline constexpr char kAdded252[] = "Added BB-TABLE in image.bin %d %d %x %x\n";
// Opens a line that kEccByte252 continues with one byte per call. Neither carries a newline, so
// the end of the line has to be sent separately.
inline constexpr char kEcc252[] = "ECC : ";
inline constexpr char kEccByte252[] = "%2X ";
inline constexpr char kHello252[] =
    "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n";
inline constexpr char kSignatureFound252[] = "BB-Signature found in device: %d  block: %d  index: %d\n";
inline constexpr char kOwnBadEnable252[] =
    "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n";

// "MPF IECC".
inline constexpr char kSettingEccStart[] = "Internal ECC Starting Block #";
inline constexpr char kBuilt257[] = "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d";
// Opens with the text of kSettingEccStart, so the two should be kept alike. The # stands outside a
// conversion and prints as itself.
inline constexpr char kNoEccStart[] = "Internal ECC Starting Block # not set: no block expects on-chip ECC (start %d)";

// "MPF - Davinci".
inline constexpr char kSettingKernelBlock[] = "Kernel Block #";
inline constexpr char kBuilt284[] = "BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d";
inline constexpr char kNoGoodInBoot[] = "Not enough good blocks in partition %d on DUT%d \n";
// Six values; the three block fields are padded to five columns, so lines with blocks 7 and 1023
// stay aligned.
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
// Carries the name from kSettingChipIdBlock, so a rename has to reach this message as well.
inline constexpr char kChipIdBlockRange[] = "ChipID-Sector %u lies beyond the device.";

// One decimal block and four hex values; the three dots before the last are literal text.
inline constexpr char kSignatureFound[] = "BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x";
// Two strings come first, then seven integers: the FW block in decimal, three values in hex and
// three more in decimal.
inline constexpr char kBuilt[] = "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d";
// The offset is padded with zeros to eight digits: 0x20000 prints as 00020000.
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
// Needs 27 values: block, page, twelve data bytes, and thirteen bytes after "crc:" in groups of 4,
// 4, 4 and 1.
inline constexpr char kChipIdParity[] =
    "CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X %2X ";
inline constexpr char kAssertPageSize[] = "assert failed: img_page_sz <= m_page_sz_bytes";
inline constexpr char kAssertPageShort[] = "assert failed: img_page_sz >= m_page_sz_bytes";
inline constexpr char kAssertOneBlock[] = "assert failed: img_page_info.num_sectors == 1";

// Zero padding to four digits: 7 prints as 0007, while 12345 takes the five digits it needs.
inline constexpr char kCreateTook[] = "BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() took %04d ms\n";
// Needs 18 values: the page, four CRC bytes and thirteen ECC bytes. Bytes below 0x10 are padded
// with a space, so 0x0A prints as " A".
inline constexpr char kDbbtAdded[] =
    "DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ";
inline constexpr char kEccGenerationError[] = "DBBT->ECC Generation error!";
// Order is capacity, socket, count found. kBadtFull in Mx51Text runs the other way: count, DUT,
// capacity.
inline constexpr char kTableTooSmall[] = "DBBT table page holds %d bad blocks, Skt%d has %d";
inline constexpr char kCheckSum[] = "CheckSum32 : %4x %2x %2x %2x %2x ";

inline constexpr char kTableQuery[] = "TableQuery  pI, bchkI, pchkI  %d %d %d";
inline constexpr char kSearching[] = "Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X";
inline constexpr char kSearchingDetail[] = "Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X";
// Ten values: six describe the read, the last four are data.
inline constexpr char kPageRead[] = "Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x";
inline constexpr char kDbbtFound[] = "DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x";
// Count and limit are unsigned, socket and page signed; the order is count, socket, limit, page.
inline constexpr char kDbbtCountRefused[] = "DBBT count %u on Skt%d does not fit the table page (at most %u); page %d passed over";
inline constexpr char kSearchingTable[] =
    "Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ";
inline constexpr char kTableFound[] = "DBBT-Table found in Dut: %d  indx: %d  BB Count: %x";
inline constexpr char kTablesHere[] = "  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d";
// Takes three hex values, while kFreshMixed in ImxNfcText takes one.
inline constexpr char kFreshMixed[] = "Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x";
}  // namespace Imx28Text

// The i.MX51 skip schemes "Skip_MX51" (177) and "Skip_iMX51_2Kpage" (197).
namespace Mx51Text {
// BBMgr_Skip_iMX51_2Kpage::Initialize passes this with each of its allocations: the socket maps,
// the table pages and the flag array.
inline constexpr char kNoMemory[] = "No Enough memory allocated\n";
// Printed just before error 40, which is raised with a null text. The same branch handles a device
// of fewer than four blocks, so the line alone does not prove that the page size was the cause.
inline constexpr char kPageSize197[] = "BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n";
inline constexpr char kDtor197[] = "BBMgr_Skip_iMX51_2Kpage: dtor\n";
// TablesPlace passes 4 minus the good blocks it found, then the socket. It looks for two, so the
// figure is 3 after one find and 4 after none; the same figure is reported as the failure address.
inline constexpr char kNoTableBlocks[] = "Too many bad (%d) blocks among the top four blocks for the BB-tables on DUT%d";
// Order is physical block, socket, logical image block. It is posted for the first selected image
// block that lands on a table block; TablesPlace then returns without entering the table blocks in
// the map.
inline constexpr char kTopBlockHoldsData[] = "Block %d on DUT%d is a top block and also holds image block %d";

inline constexpr char kPagePattern[] = "page pattern: %d + %d\n";
inline constexpr char kPageSize177[] = "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n";
inline constexpr char kWrongSignatureLog[] = "Wrong QRV Signature in data file";
inline constexpr char kWrongSignatureDbg[] = "Wrong QRV Signature.\n";
inline constexpr char kBadDataWidth[] = "device data width specified neither 16 nor 8!?";
inline constexpr char kBadtSignature[] = "BBT Signature is not correct in SKT%d";
inline constexpr char kDtor177[] = "BBMgr_Skip_MX51: dtor\n";
inline constexpr char kWorkspaceTooSmall[] = "Work Space not large enough, check Database !!!";
inline constexpr char kDeviceTooSmall177[] = "Skip_MX51: device blocks leave no room for the boot control blocks.";
// The bytes received come first, the bytes needed second.
inline constexpr char kImageShort177[] = "Skip_MX51: image gave %u of the %u bytes of the boot control pages.";
inline constexpr char kEntryBlockBeyond[] = "Boot control entry %u names block %u beyond the device.";
inline constexpr char kNoBadtBlock[] = "No BADT block named in the boot control block: no BADT page is written";
inline constexpr char kBadtFull[] = "%d bad blocks on DUT%d: the BADT page holds %d";
inline constexpr char kOffsetPastProgram[] = "Bad Block Marker Offset %u is past the special BB mark program (at most %u).";
}  // namespace Mx51Text

// "Skip BBT": the skip with each socket's block map in logical block 0.
namespace SkipBbtText {
inline constexpr char kSettingEndBlock[] = "Special partition end block";
// Repeats the name in kSettingEndBlock, followed by the refused value.
inline constexpr char kEndBlockRange[] = "Special partition end block %u exceeds the device.";
inline constexpr char kTooManyTablePages[] = "The block map needs more pages than a block has.";
}  // namespace SkipBbtText

// "MTK Android Nand Writer 6516" and "Skip With ReedSolomonECC".
namespace Mtk6516Text {
// BBMgr_Skip_With_ReedSolomonECC::Initialize looks the setting up by this text, so another
// spelling would no longer find existing entries. kMarkPositionRange repeats it.
inline constexpr char kSettingMarkPosition[] = "BB: mark position";
inline constexpr char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";  // with its 0x00: 41 bytes
inline constexpr char kInit[] = "BBMgr_MTK6516::Initialize\n";
inline constexpr char kMarkLine[] = "MARK = %s\n";
// Used directly as the format, with the flag cast to int for %d. BadBlocksReadNotify prints it
// after setting the flag, so the line it produces ends in 1.
inline constexpr char kSetTableLine[] = "m_bSetBBTable = %d\n";
// ~BBMgr_Skip_With_ReedSolomonECC prints this line, so the class named in a debug log does not by
// itself tell which scheme ended.
inline constexpr char kDtor[] = "BBMgr_MTK6516: dtor\n";
// Printed as the last step of BBMgr_Skip_With_ReedSolomonECC::Initialize, once the setting, the
// buffers and the table block number are in place.
inline constexpr char kInit242[] = "BBMgr_Skip_With_Hamming_ECC::Initialize\n";
inline constexpr char kMarkPositionRange[] = "BB: mark position %u lies beyond the page.";
inline constexpr char kRemarkBlockBad[] = "Re-mark block %d is bad on socket %d";
// The socket comes last, after both blocks; kTopBlockHoldsData in Mx51Text has it in the middle.
inline constexpr char kRemarkBlockTaken[] = "Re-mark block %d holds image block %d on socket %d";
}  // namespace Mtk6516Text

// "Skip MPF KQRS": the QMP partitions with a bad-block list page and a status
// page per socket in logical block 0.
namespace KqrsText {
// BBMgr_XJ_BBT_MPF::Initialize expands this with j + 1, so the names count from 1: j = 0 gives
// "QMP Partition 1 Attribute". A two-digit number needs 27 characters with the closing zero, and
// the buffer there has 48.
inline constexpr char kSettingAttribute[] = "QMP Partition %u Attribute";
inline constexpr char kDtor[] = "BBMgr_MPF_KQSR: dtor\n";
inline constexpr char kNotEnoughBlocks[] = "Not enough blocks in partition %d on DUT%d \n";
// BBMgr_XJ_BBT::WorkspaceTake raises this with error 545 when the host returns no workspace, fewer
// than 33792 bytes, or less than four pages per socket.
inline constexpr char kWorkspaceTooSmall[] = "Work Space not large enough, check Database !!!";
inline constexpr char kPageSizeNotSupported[] = "Skip MPF KQRS supports only pages of 2112 bytes, not %u bytes.";
inline constexpr char kListTooLong[] = "%d bad blocks on SKT %d do not fit the bad block list page (at most %d)";
}  // namespace KqrsText

// "Multi-Partition w NFC an BBT": the QMP partitions with a Linux-MTD-style
// table page in the last partition.
namespace NfcLinBbtText {
inline constexpr char kDtor[] = "BBMgr_NFC_GMPF_LinBBT: dtor\n";
inline constexpr char kNotify[] = "\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n";
inline constexpr char kNotifyBuild[] = "\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n";
inline constexpr char kCallMapBlocks[] = "\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n";
inline constexpr char kMapBlocks[] = "BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n";
inline constexpr char kTooManyBad[] = "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n";
// Starts a line that kEccByte fills one byte at a time. Neither ends in a newline; kLocation
// begins with one and so closes the line.
inline constexpr char kEccFor[] = "\n ECC for Socket# %d: ";
// Pads with a zero, 0x0A printing as "0A ", where kEccByte252 pads with a space.
inline constexpr char kEccByte[] = "%02X ";
inline constexpr char kLocation[] = "\n Location of BBT is Block# %d; page %d\n";
inline constexpr char kNotEnoughBlocks[] = "Not enough blocks in partition %d on DUT%d \n";
inline constexpr char kNoMemory[] = "No Enough memory allocated\n";
inline constexpr char kPageTooSmall[] = "The bad block table page needs 528 bytes, a page has %u.";
}  // namespace NfcLinBbtText

// "M7200 Multiple Partition style": the SMP partitions in blocks with a
// signature page and a table page in the highest good of the top four blocks.
namespace M7200Text {
inline constexpr char kCtor[] = "BBMgr_M7200_MPF_BBT: ctor\n";
inline constexpr char kDtor[] = "BBMgr_M7200_MPF_BBT: dtor\n";
inline constexpr char kInit[] = "BBMgr_M7200_MPF_BBT: Initialize\n";
inline constexpr char kWriteFirst[] = "Write the signature in the 1st page of the last block.\n";
inline constexpr char kWriteSecond[] = "Write the signature in the 2nd page of the last block.\n";
inline constexpr char kNotify[] = "BBMgr_M7200_MPF_BBT: BadBlocksReadNotify\n";
inline constexpr char kMapBlocks[] = "BBMgr_M7200_MPF_BBT: MapBlocks\n";
inline constexpr char kMakeSpare[] = "BBMgr_M7200_MPF_BBT: PageDataGet : MakeSpare\n";
inline constexpr char kFirstPage[] = "BBMgr_M7200_MPF_BBT: PageDataGet : 1st page\n";
inline constexpr char kSecondPage[] = "BBMgr_M7200_MPF_BBT: PageDataGet : 2nd page\n";
inline constexpr char kFourStraight[] = "There are 4 bad blocks straight on SKT %d \n";
inline constexpr char kNoTableBlock[] = "There is no block for the bad block table on SKT %d. \n";
inline constexpr char kTableBlockTaken[] = "The bad block table block %d on SKT %d also holds image block %d";
inline constexpr char kBadBeyondTable[] = "Bad block %d on SKT %d lies beyond the %d blocks the bad block table holds";
// Main bytes first, then spare bytes, as in the 2048 + 64 before them.
inline constexpr char kPageSize[] = "M7200 Multiple Partition style supports only pages of 2048 + 64 bytes, not %u + %u.";
}  // namespace M7200Text

// "Mixed style Multiple Partition": a bad-block style per QMP partition, with
// in-partition bad-block map pages.
namespace MixedMpfText {
inline constexpr char kSettingStart[] = "QMP Partition %d Start";
inline constexpr char kSettingEnd[] = "QMP Partition %d End";
inline constexpr char kSettingLength[] = "QMP Partition %d Length";
// Uses %d where KqrsText has %u; for the same partition number both expand to the same setting
// name.
inline constexpr char kSettingAttribute[] = "QMP Partition %d Attribute";
inline constexpr char kSettingStyle[] = "QMP Partition %d Style";
inline constexpr char kSettingMaxBB[] = "QMP Partition %d maxBB";
inline constexpr char kConstruct[] = "BBMgr_MixedStyleMPF: construct\n";
inline constexpr char kDtor[] = "BBMgr_MixedStyleMPF: dtor\n";
inline constexpr char kBuilt[] = "*******StdNand was built at %s*******************\n";
// kPartition, kBounds, kNoPadding and kStyle read as pieces of one line. The newline is in kStyle,
// so without that piece the next partition would continue on the same line.
inline constexpr char kPartition[] = "Partition#%d: ";
// Three hex values and one decimal: a length of 16 shows as 0x10, a data file start of 16 as #16.
inline constexpr char kBounds[] = "start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ";
inline constexpr char kNoPadding[] = "NO PADDING ";
inline constexpr char kStyle[] = "style = 0x%X, maxBB = #%d [IN BLOCK]\n";
// Explains the number kStyle prints. Styles 2 and 3 are the ones kSixteenBitMapStyle refuses on a
// 16-bit device.
inline constexpr char kStyles[] =
    "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n";
inline constexpr char kFoundMapBlock[] = "Found BBMAP block, setting program flag for block #%d\n";
inline constexpr char kNoInfoMemory[] = "assert failed: m_BadBlockInfo_p";
inline constexpr char kSixteenBit[] =
    "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under 16bit "
    "mode.\n";
inline constexpr char kSixteenBitMapStyle[] =
    "Mixed style Multiple Partition: the BB map styles (2, 3) are not supported on a 16-bit device.";
inline constexpr char kSectorLayout[] =
    "Mixed style Multiple Partition: BB map pages need sectors of 512 + 16 bytes, the page has %u + %u.";
inline constexpr char kImageRead[] = "Mixed style Multiple Partition: image page at offset %u could not be read.";
inline constexpr char kTablePages[] = "m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n";
inline constexpr char kMarkLocation[] = "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n";
// Four values: count found, partition, DUT, count allowed.
inline constexpr char kTooManyBad[] = "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n";
inline constexpr char kQueryPage[] = "BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n";
inline constexpr char kSignatureError[] = "BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n";
inline constexpr char kEccError[] = "BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n";
}  // namespace MixedMpfText

// "Skip_XJ_BBT" and "Skip_XJ_BBT_MPF": the two-copy bad-block tables.
namespace XjBbtText {
inline constexpr char kDtor[] = "BBMgr_XJ_BBT: dtor\n";
// Handed to the base constructor by BBMgr_XJ_BBT_MPF; the base destructor prints whichever line it
// was given, so one line appears per object.
inline constexpr char kDtorMpf[] = "BBMgr_XJ_BBT_MPF: dtor\n";
// Raised with error 553 when the main area is not 2048 words or the spare area does not reach byte
// 48.
inline constexpr char kGeometry[] = "Not supported NAND GEOMETRY ";
inline constexpr char kGeometryBus[] = "Not supported NAND GEOMETRY : the tables need an 8-bit bus";
// GeometryCheck also raises this for a device of fewer than two blocks and for a bad-block maximum
// above the block count minus 2. The 8192 is written out here, so a change of kMaxBlocks must be
// carried over by hand.
inline constexpr char kGeometryBlocks[] = "Not supported NAND GEOMETRY : the state page holds 8192 blocks";
// Takes copy, then socket. TablesBuild formats it into 96 bytes; the 43 fixed characters, two
// integers of up to 11 and the closing zero need at most 66.
inline constexpr char kNoTableBlock[] = "No good block for BB-table copy %d on socket %d";
// Order is logical block, physical block, socket. It shares the 96-byte buffer with kNoTableBlock:
// 52 fixed characters, three integers of up to 11 and the zero make 86, which leaves ten bytes for
// longer wording.
inline constexpr char kTableMet[] = "Data block %d on %d meets the BB-table blocks on socket %d";
}  // namespace XjBbtText

// "Skip in Partitions with Table": pair skip with the image's table pages
// patched per socket.
namespace PairTableText {
inline constexpr char kSettingTableStart[] = "SPWT:Table Partition Start Block";
inline constexpr char kSettingTableLength[] = "SPWT:Table Partition Block Number";
inline constexpr char kSettingDataStart[] = "SPWT:Data Partition Start Block";
inline constexpr char kSettingFree[] = "SPWT:Free Block Numer";
// The partition number is decimal and the four values after it are hex: a length of 16 prints as
// 0x10.
inline constexpr char kPartitionLine[] =
    "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n";
inline constexpr char kEndBlockDebug[] = "endBlock = %d, m_dev_blocks = %d, map = %d\n";
inline constexpr char kPartitionEndDebug[] = "m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n";
inline constexpr char kDtor[] = "BBMgr_Skip_Partition_Table: dtor\n";
// Three unsigned values: main bytes, spare bytes, bus width in bits.
inline constexpr char kGeometry[] =
    "Skip in Partitions with Table: pages of 4096 + 128 bytes on an 8-bit bus needed (%u + %u bytes, %u-bit bus).";
inline constexpr char kBlockRange[] = "SPWT: block setting %u lies beyond the device.";
// Repeats the name in kSettingFree, so both must change together. The limit of 256 is part of the
// text and is not passed in.
inline constexpr char kFreeRange[] = "SPWT:Free Block Numer %u: the table lists at most 256 free pairs.";
}  // namespace PairTableText
