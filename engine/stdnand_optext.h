// Texts of the NAND algorithm's data operations (program, verify, read,
// erase, blank check, pre-programmed blocks): setting names, event-log and
// debug lines and error messages, each written once and used by the code and
// its tests.
#pragma once

namespace StdNandOpText {

// ------------------------------------------------------------------ settings
inline constexpr char kSetFillBadBlockZero[] = "Fill bad block with zero";

// ------------------------------------------------------------------- program
inline constexpr char kProgramBlk[] = "StdNand::Program() blk %d to %d\n";
inline constexpr char kProgramSMBlk[] = "StdNand::Program_SM() blk %d to %d\n";
inline constexpr char kProgramFail[] = "Program fail, log_blk %d, page %d\n";

// ---------------------------------------------------- pre-programmed blocks
inline constexpr char kPreProg[] = "STDNAND::PreProgVeriBlocks()\n";
inline constexpr char kPreProgBlock[] = "PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X";
inline constexpr char kPreProgWidth[] =
    "STDNAND::PreProgVeriBlocks() (m_DataWidth % 0x08) != 0x00, maybe cause problem\n";
inline constexpr char kNoEnoughMemory[] = "No Enough Memory!";
inline constexpr char kImageBufGetFailed[] = "ImageBufGet Failed";

// -------------------------------------------------------------------- verify
inline constexpr char kVerifyBlk[] = "StdNand::Verify() blk %d to %d\n";
inline constexpr char kVerifySMBlk[] = "StdNand::Verify_SM() blk %d to %d\n";
inline constexpr char kVerifySMPages[] = "StdNand::Verify_SM() - Verifying %d device pages per device block\n";
inline constexpr char kSkipSeparateVerify[] = "%s - Skip separate Verify\n";
inline constexpr char kVerifyFail[] = "Verify fail, blk %d, page %d\n";
inline constexpr char kBlockLimitNeedsFPGA[] = "TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n";
inline constexpr char kBlockLimitNotSupported[] = "TotallyErrorBitsAllowedInBlock not supported on HXI";
inline constexpr char kBitFailPage[] =
    "Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed %d\n";
inline constexpr char kBitPassPage[] = "Verify blk %d page %d - pass Skt%d (%d bit-errors)\n";
inline constexpr char kBitFailBlock[] =
    "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)\n";
inline constexpr char kBitFailSector[] =
    "Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- ErrBitsAllowedPerSector %d\n";
// Gang compare and per-DUT compare lines (they differ by one blank).
inline constexpr char kDutErrorBitsGang[] =
    "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n";
inline constexpr char kDutErrorBitsSet[] =
    "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n";

// ---------------------------------------------------------------------- read
inline constexpr char kReadBlk[] = "StdNand::Read()  blk %d to %d\n";

// --------------------------------------------------------------------- erase
inline constexpr char kEraseFullDevice[] = "StdNand::EraseFullDevice()\n";
inline constexpr char kEraseUsingBBM[] = "StdNand::EraseUsingBBM()\n";
inline constexpr char kEraseFail[] =
    "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, "
    "DUT4=#%d\n";

// --------------------------------------------------------------- blank check
inline constexpr char kBlankCheckStd[] = "StdNand::BlankCheck_Std()\n";
inline constexpr char kBlankCheckSM[] = "StdNand::BlankCheck_SM()\n";
inline constexpr char kBlankCheckSMPages[] = "StdNand::BlankCheck_SM() - Checking %d device pages per device block\n";
inline constexpr char kBlankCheckFail[] = "BlankCheck fail, blk %d, page %d\n";

}  // namespace StdNandOpText
