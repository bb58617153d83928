// The one way product code reaches hardware registers: the FPGA's registers,
// ports and page RAMs, the controller's stream loader and timer, and the
// PowerPC memory controller. On the controller these are plain volatile
// accesses; a simulated build routes them to the simulated register bus.
#pragma once

#include "types.h"

u16 RegRead16(RegAddr addr);
void RegWrite16(RegAddr addr, u16 value);
u32 RegRead32(RegAddr addr);
void RegWrite32(RegAddr addr, u32 value);

// Special-purpose register read (mfspr); 638 is the internal memory map base.
u32 SprRead(u32 spr);

// Interrupt lock around timing-critical bus cycles. Returns the previous state.
u32 IntLock();
void IntUnlock(u32 previous);
