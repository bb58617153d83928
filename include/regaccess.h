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

// Repeated-access forms for a data register and a register block. On the
// controller each is the loop of the single accesses it describes, in that
// order; the simulated bus hands each form to the device in one call.

// Writes values[0 .. n-1] to the 16-bit register at addr, one after the
// other (a data port); the u8 form writes each byte as a 16-bit value.
void RegWriteRep16(RegAddr addr, const u8* values, u32 n);
void RegWriteRep16(RegAddr addr, const u16* values, u32 n);

// For i = 0 .. n-1: writes values[i] to the 16-bit register wr, then reads
// the 16-bit register rd (a compare value and the port that compares), and
// ORs the reads into *read_or. With stop_at_nonzero it stops after the first
// read that is not 0. Returns the number of write-read pairs made.
u32 RegWriteReadRep16(RegAddr wr, RegAddr rd, const u8* values, u32 n, u16* read_or, bool stop_at_nonzero);
u32 RegWriteReadRep16(RegAddr wr, RegAddr rd, const u16* values, u32 n, u16* read_or, bool stop_at_nonzero);

// Writes n consecutive 32-bit registers from addr on (a page RAM): word k,
// bytes 4k .. 4k+3 of data in big-endian order, to addr + 4k.
void RegWriteBlock32(RegAddr addr, const u8* data, u32 words);

// Reads the 32-bit register at addr while (value & mask) != 0, at most max
// times. Returns the number of reads; *last holds the last value read (it is
// left alone when max is 0).
u32 RegPollWhile32(RegAddr addr, u32 mask, u32 max, u32* last);

// Special-purpose register read (mfspr); 638 is the internal memory map base.
u32 SprRead(u32 spr);

// Interrupt lock around timing-critical bus cycles. Returns the previous state.
u32 IntLock();
void IntUnlock(u32 previous);
