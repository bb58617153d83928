// Texts of the NAND algorithm's Flux-Stride engine (program, verify and blank
// check streamed through the FPGA page RAM): debug lines and error messages,
// each written once and used by the code and its tests.
#pragma once

namespace StdNandQsText {

// Operation names in the engine's debug lines.
inline constexpr char kNameBlank[] = "Blank  ";
inline constexpr char kNameProgram[] = "Program";
inline constexpr char kNameVerify[] = "Verify ";

// ------------------------------------------------------------------- debug
inline constexpr char kRuns[] = "StdNand::PV_QS runs blk %d to %d\n";
inline constexpr char kSeek[] = "StdNand::PV_QS: runnning Seek\n";
inline constexpr char kBlocks[] = "StdNand::%s_QS() blk %d to %d\n";
inline constexpr char kCalcCrc[] = "StdNand::%s_QS() blk %d to %d - Calc CRC\n";
inline constexpr char kSpecialBBM[] = "This special BBM might can't run with QS\n";
inline constexpr char kProbe[] = "blk_idx = #%d page_idx = #%d i = 0x%X\n";
inline constexpr char kFail[] = "Prog/Verify fail @ blk %d, page %d\n";
inline constexpr char kFinalFail[] = "Final Prog/Verify fail @ blk %d, page %d\n";

// ------------------------------------------------------------------ errors
inline constexpr char kPartialPage[] = "QS des not support  partial page yet\n";
inline constexpr char kBufMismatch[] = "buf_p != data_pp[0]";
inline constexpr char kProbeNoMemory[] = "assert failed: impi.beg_data_p != NULL";
inline constexpr char kNotCompatible[] = "QS not compatible with this BBM\n";
inline constexpr char kFillLevel[] = "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS";
inline constexpr char kNumPages[] = "assert failed: nNumPages_MS > 0";
inline constexpr char kNumPagesDrain[] = "assert failed: nNumPages_MS>0";

}  // namespace StdNandQsText
