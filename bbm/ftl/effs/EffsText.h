// Texts of the HCC EFFS scheme (event-log lines, debug lines, error
// messages), each written once; code and tests use these.
#pragma once

namespace EffsText {
inline constexpr char kDtor[] = "BBMgr_Skip_HCC_EFFS: dtor\n";
inline constexpr char kNoMemory[] = "Not enough memory for the bad block list page";
// The list page is laid out for one page geometry only.
inline constexpr char kGeometry[] =
    "The bad block list page needs pages of 2048 + 64 bytes on an 8-bit bus, not %u + %u bytes on a %u-bit bus";
inline constexpr char kListTooLong[] = "%d bad blocks do not fit the bad block list page (at most %d) on socket %d";
}  // namespace EffsText
