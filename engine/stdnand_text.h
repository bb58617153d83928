// Texts of the NAND algorithm: setting names, event-log and debug lines and
// error messages, each written once and used by the code and its tests.
#pragma once

namespace StdNandText {

// Source-file name passed with every error the algorithm raises.
inline constexpr char kFile[] = "..\\stdnand";

// ------------------------------------------------------------------ settings
inline constexpr char kSetBBMaxAllowed[] = "BB: max allowed";
// A setting name is the key by which the value is looked up, so it must match the host's spelling
// exactly, capitals and blanks included. These names carry no line break.
inline constexpr char kSetBBMarkPosition[] = "BB: mark position";
inline constexpr char kSetBBMarkMask[] = "BB: mark mask";
inline constexpr char kSetCheckBBMarkInData[] = "Check BB Marker In DataFile";
inline constexpr char kSetErrBitsInPage[] = "Error bits allowed in one page";
inline constexpr char kSetForceOTPBlankCheck[] = "Force OTP Blank Check";
inline constexpr char kSetBBHandlingType[] = "Bad block handling type";
inline constexpr char kSetFill00InitialBB[] = "Fill00 to Initial BB";
inline constexpr char kSetVerifyAfterProg[] = "Verify After Programming";
inline constexpr char kSetVerifyLevel[] = "Verify Level";
inline constexpr char kSetSkipFreePages[] = "Skip Free Pages";
inline constexpr char kSetSkipLastFreeSpace[] = "Skip Last Free Space";
inline constexpr char kSetBBDetection[] = "bad block detection";
inline constexpr char kSetSafetyIDCheckOff[] = "forcely close safety ID check";
inline constexpr char kSetHardwareECC[] = "Hardware ECC";
inline constexpr char kSetDisableFluxStride[] = "Disable Flux-Stride";
inline constexpr char kSetExtraIDCount[] = "extra ID: check extra IDs";
// Not a key yet but a pattern for one: it must be printed with an index first. Index 2 gives
// "extra ID: 2th ID value"; the "th" is fixed text for every index.
inline constexpr char kSetExtraIDValue[] = "extra ID: %dth ID value";
// SpecialBBmarkCompare reads this one; a missing or zero value keeps the normal compare. With any
// other value, kSetSpecialBBFlag must be set too, or error 552 is raised with kNoSpecialBBFlag.
inline constexpr char kSetBBFlagType[] = "Bad Block Flag Type";
inline constexpr char kSetSpecialBBFlag[] = "Special BB flag";

// ------------------------------------------------------------- construction
inline constexpr char kCtorInit[] = "StdNand CtorInit\n";
inline constexpr char kDtor[] = "StdNand dtor\n";
inline constexpr char kObsoleteCtor[] = "Obsolete ctor used; please use Parameterset with Pins";
inline constexpr char kPinSEOnK317[] = "m_pinSE must be A9 on adapter K317";
inline constexpr char kNoMemBlocksToMark[] = "No enough memory for the blocks-to-mark lists";
inline constexpr char kProtect[] = "StdNand::Protect()\n";

// --------------------------------------------------------------- Initialize
inline constexpr char kBuiltAt[] = "*******StdNand was built at %s*******************\n";
inline constexpr char kNoMemPrimary[] = "No enough memory m_PrimaryBadBlockInfo_p";
inline constexpr char kNoMemSecondary[] = "No enough memory m_SecondaryBadBlockInfo_p";
inline constexpr char kNandApiInitFailed[] = "NandAPI initialize failed";
// Takes position and mask after the maximum, in that order. Bits set in the mask are not compared,
// so a printed 0xFF00 means that only the low byte of the mark counts.
inline constexpr char kBBSettings[] = "m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n";
inline constexpr char kMarkPosBeyondDescriptor[] = "BB: mark position lies beyond the bad block mark descriptor";
inline constexpr char kBusyPollDelay[] = "m_uSdelayBusyPoll = #%d(uS)\n";
inline constexpr char kInitFailed[] = "Initialization failed";
// The value is printed without leading zeros, so 0x04 appears as 0x4.
inline constexpr char kReadyBit[] = "Ready Bit status is 0x%X\n";
inline constexpr char kNoMemPageBuffer[] = "No enough memory for the page buffer";
inline constexpr char kSkipFreePages[] =
    "Within a block, Free Pages which is filled with all 0xFF will skip programming\n";
inline constexpr char kSkipLastFreeSpace[] =
    "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n";
inline constexpr char kNoMemPageFreeStatus[] = "No enough space for m_pPageFreeStatus";
inline constexpr char kNoMemLastFreeSpace[] = "No enough space for m_pBlockLastFreeSpaceBgnPage";
inline constexpr char kNoDieInfo[] = "Error: No die info while die numbers > 1";
inline constexpr char kBBDetectionIs[] = "bad block detection is #%d\n";
inline constexpr char kDieNumber[] = "StdNand::Initialize DieNumber = #%d\n";
inline constexpr char kSubtractStartBlk[] = "SUBTRACT_STARTBLK for die block translate = true\n";
inline constexpr char kForceStdMode[] = "Force HXII to use std mode\n";
// The "#" stands before the percent sign and is plain text, not a format flag: 2110 prints as
// "#2110B".
inline constexpr char kPageNotAligned[] = "Warnning, pagesize = #%dB not 4bytes aligned!\n";
inline constexpr char kDisturbBlankCheck[] =
    "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die supportted!\n";
inline constexpr char kPreProgBlocks[] = "#%d blocks needs to be pre-programmed!\n";
inline constexpr char kNoMemPreProg[] = "No enough memory for the pre-programmed blocks buffer";
inline constexpr char kAddrFormat1[] = "While an addressed error report, The address is formatted as:\n";
// Completes kAddrFormat1, so the two belong together in this order. Block 3, page 5 is reported as
// 0x3005; the page field has room for 0 to 4095.
inline constexpr char kAddrFormat2[] = "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n";
inline constexpr char kQSOffSkipFree[] = "Disable QS as Skip Free Pages enabled.\n";
inline constexpr char kQSOffOnChipECC[] = "Disable QS as On-Chip ECC enabled.\n";
inline constexpr char kQSOffMultiDie[] = "Disable QS as Multi-Dies not supported yet\n";
inline constexpr char kQSOffSetting[] = "Disable QS as special feature disabled it\n";
inline constexpr char kQSWarn1[] = "WARNNING: Flux-Stride can't fully support checking BB mark within data file\n";
// Quotes the setting name in kSetDisableFluxStride by hand, so a change to the name has to be made
// here as well.
inline constexpr char kQSWarn2[] = "Flux-Stride can be disabled via speical feature [Disable Flux-Stride]\n";
// Has no line break so that the items of kExtraIDItem can follow on the same line, as in "check #2
// extra IDs: _0x1A_0x2B".
inline constexpr char kExtraIDsHead[] = "check #%d extra IDs: ";
inline constexpr char kExtraIDItem[] = "_0x%X";

inline constexpr char kErrBitsInPage[] = "Error bits allowed in one page=%d";
// The limit is written into the text, here 14 and in kErrBitsMax254 254. A changed limit in the
// code needs a changed text.
inline constexpr char kErrBitsMax14[] = "Error bits allowed per page exceeds maximum of 14";
// The name between the angle brackets repeats kSetErrBitsInPage and has to follow it.
inline constexpr char kErrBitsNoSFCheck[] = "We don't check SF <Error bits allowed in one page>";
inline constexpr char kErrBitsMax254[] = "Error bits allowed per page exceeds maximum of 254";
inline constexpr char kForceOTPBlankCheck[] = "Force OTP Blank Check Enabled \n";
inline constexpr char kEraseBadBlocksAllowed[] =
    "Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n";
// The quoted name repeats kSetFill00InitialBB and must be kept the same as that key.
inline constexpr char kFill00ProgramJobOnly[] = "\"Fill00 to Initial BB\" can only be used in Program Job";
inline constexpr char kFill00On[] = "For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n";
// Takes the setting name first and an integer second, for example "Verify Level=1".
inline constexpr char kSettingValue[] = "%s=%d";
inline constexpr char kUnexpectedSetting[] = "Unexpected setting for %s";
// The line goes on in kStyleWarn2, which gives the practical consequence for the operator.
inline constexpr char kStyleWarn1[] =
    "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n";
inline constexpr char kStyleWarn2[] = "Please NOT put on programmed chips and blank chips together!\n";
inline constexpr char kStyleDefault[] = "BBM Use BBMARK_DEFAULT BB mark style\n";
// Describes the mode in which ScanDefault compares the mark with 0x0000 and takes the sockets that
// match as bad.
inline constexpr char kStyleZeroIsBad[] = "value 0x00 of BB mark means bad block, otherwise good block\n";
inline constexpr char kStylePageCheck[] = "BBM Use BBMARK_PAGECHECK BB mark style\n";
inline constexpr char kStyleTable[] = "BBM Use BBMARK_TABLE BB mark style\n";
inline constexpr char kStyleUnknown[] = "Error: Unknown BB MARK STYLE";
// The compiler joins the two literals into one line; the blank at the end of the first keeps
// "been" and "forcely" apart.
inline constexpr char kSafetyIDCheckOff[] =
    "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
    "forcely closed, NOT recommend!\n";

// ------------------------------------------------ power-up, ID, power-down
inline constexpr char kAleStyleInvalid[] = "m_AleStyle invalid";
inline constexpr char kNotInitialized[] = "assert failed: StdNand initialized before device operations";
inline constexpr char kPowerUp[] = "StdNand::PowerUp\n";
inline constexpr char kSetUpPrePowerUp[] = "StdNand::SetUpPrePowerUp\n";
inline constexpr char kSetUpPostPowerUp[] = "StdNand::SetUpPostPowerUp\n";
inline constexpr char kErrResetDie[] = "Unknown error calling ResetDie";
inline constexpr char kErrBadBlockMemUpdate[] = "Unknown error calling BadBlockMemUpdate";
inline constexpr char kErrMemoryLeak[] = "Memory Leak Detected";
inline constexpr char kNoMemSnapshot[] = "No enough memory for the power-up bad block snapshot";
inline constexpr char kErrReportBadBlock[] = "Unknown error calling ReportBadBlock";
inline constexpr char kErrBadBlocksRead[] = "unexpected number or position of bad blocks see eventlog";
inline constexpr char kIDCheck[] = "StdNand::IDCheck()\n";
inline constexpr char kIDCheckLoopCount[] = "StdNand::IDCheckLoop: count = %d";
// Ends in a colon and a blank, without a line break, because a list of sockets is meant to follow.
inline constexpr char kIDCheckLoopFailed[] = "StdNand::IDCheckLoop(): failed on socket(s): ";
inline constexpr char kPowerDown[] = "StdNand::PowerDown()\n";
// Takes the block, the earlier entry and the present one. The entries are DUT masks: "was 0x1, now
// it's 0x3" says that DUT 1 has become bad as well.
inline constexpr char kInconsistentBB[] = "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n";
// Socket list items for DUT bits 3, 2, 1, 0.
inline constexpr char kSocketItem[] = "%d, ";

// ------------------------------------------------------------ bad-block scan
inline constexpr char kNoActiveSockets[] = "No active sockets left!\n";
inline constexpr char kSchemeTableTrue[] = "m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n";
// Logged when the detection setting is above 1, just before the reset and the default scan.
// kStyleErrorMet is its counterpart for the case without a fallback.
inline constexpr char kFallBackDefault[] = "Use BBMARK_DEFAULT BB mark style As error met\n";
inline constexpr char kStyleErrorMet[] = "BB mark style As error met\n";
// ScanIDSanity prints this into a 128-byte buffer and appends the socket list to it, so a longer
// text leaves less room for the list.
inline constexpr char kScanIDFailed[] = "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ";
// Takes the value, block, page and DUT number. The DUT number counts from 1, so socket bit 1 is
// printed as DUT2.
inline constexpr char kScanReadMark[] = "StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n";
// Shared by the four page buffers of ScanTable, so it does not tell which one failed.
inline constexpr char kNoMemTable[] = "No enough memory allocated\n";
inline constexpr char kNoMemZeroPage[] = "No enough memory for the zero page";
// The NoConfirm texts are used for large pages and the Confirm texts for small ones, following the
// two paths in ReadSchemePage. They are printed through "%s", as plain text.
inline constexpr char kTableAddrNoConfirm[] =
    "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n";
inline constexpr char kScanBusyWait[] = "BusyWait(m_read_timeout, READ, addr) != 0\n";
inline constexpr char kTableAddrConfirm[] =
    "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n";
inline constexpr char kPageAddrNoConfirm[] =
    "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n";
inline constexpr char kPageAddrConfirm[] =
    "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n";
// ScanPageCheck has a separate text for each of its three buffers, so the error shows which
// allocation failed.
inline constexpr char kNoMemCompData[] = "NO enough memory for pcompdata\n";
inline constexpr char kNoMemCompMask[] = "NO enough memory for pcompmask\n";
inline constexpr char kNoMemCompResult[] = "NO enough memory for pcompresult\n";
inline constexpr char kNoSpecialBBFlag[] = "Cannot find Special BB mark";
// The last number is the descriptor index at which the check stopped, counted in bus words from
// the start of the spare area.
inline constexpr char kImageMarkCommon[] =
    "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n";
// Takes one more number than the common form, the socket, between page and index. The two forms
// cannot share an argument list.
inline constexpr char kImageMarkPerDut[] =
    "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n";
// Used for the check without a descriptor. This line gives the place, and kImageMarkDetail follows
// with the settings that led to the byte or word looked at.
inline constexpr char kImageMarkPlain[] = "Datafile has invalid bad block mark: blk=%d, page=%d\n";
// The third number is a byte offset and the fourth the configured position. An adjusted offset of
// 0 is also what the modes print that do not adjust it.
inline constexpr char kImageMarkDetail[] =
    "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n";
// Raised with error 32 by IsBlockBad when the block number is equal to the device's block count or
// above it.
inline constexpr char kAssertBlockNum[] = "assert failed: nBlockNum<m_DevBlocks";

}  // namespace StdNandText
