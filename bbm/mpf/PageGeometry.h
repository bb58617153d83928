// The page geometry that the fixed table and head layouts of the
// multiple-partition schemes are written for: an 8-bit bus and pages of
// 2048 main + 64 spare bytes (four 512-byte sectors with 16 spare bytes
// each). Schemes whose layout is fixed to it refuse any other geometry with
// error 553 and MpfPageText::kOnly2048Plus64.
#pragma once

#include "bbm/mpf/MpfText.h"
#include "types.h"

inline bool IsPage2048Plus64x8(u32 wordSize, u32 mainWords, u32 spareWords) {
    return wordSize == 1 && mainWords == 2048 && spareWords == 64;
}
