// Shared by the units of the FPGA NAND interface (NANDAPI*.cpp): the file
// name their errors carry and the read-modify-write of register bits.
#pragma once

#include "regaccess.h"
#include "types.h"

namespace NandApiUnit {

// Every unit of the interface reports its errors under this one file name.
inline constexpr char kFile[] = "..\\NANDAPI";

inline void Set32(RegAddr a, u32 bits) { RegWrite32(a, RegRead32(a) | bits); }
inline void Clr32(RegAddr a, u32 bits) { RegWrite32(a, RegRead32(a) & ~bits); }
inline void Set16(RegAddr a, u16 bits) { RegWrite16(a, (u16)(RegRead16(a) | bits)); }
inline void Clr16(RegAddr a, u16 bits) { RegWrite16(a, (u16)(RegRead16(a) & ~bits)); }

}  // namespace NandApiUnit
