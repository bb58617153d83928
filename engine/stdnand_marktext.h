// Texts of the NAND algorithm's bad-block marking and filling: debug lines
// and error messages, each written once and used by the code and its tests.
// (The reset, scan-report and memory messages are shared with the power-up
// and program units: StdNandText, StdNandOpText.)
#pragma once

namespace StdNandMarkText {

// ------------------------------------------------------- new bad blocks
inline constexpr char kMarkingNew[] = "StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:";
inline constexpr char kMarkingItem[] = "DUT%d-%d, ";
inline constexpr char kMarkingEnd[] = "\n";

// ------------------------------------------------------ scheme-88 marks
inline constexpr char kMarkLargePageOnly[] = "MarkBadBlock() can only run with large page device!";

}  // namespace StdNandMarkText
