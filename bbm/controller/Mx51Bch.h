// The BCH parity of the i.MX51 NAND flash controller over GF(2^13), for a
// sector of 524 bytes with t = 8 (14 bytes) or a chunk of 520 bytes with t =
// 4 (8 bytes): the data's bytes exchanged in pairs and every bit inverted,
// taken from bit 7 down (the first bit the highest power); the parity bits,
// highest degree first, fill bytes from bit 7 with their zero bits at the
// end (BchPacking zerosLast), a byte 0x00 follows, and the result is
// exchanged in pairs and inverted again. A sector of 0xFF has parity 0xFF.
#pragma once

#include "types.h"

// Parity bytes of the code that corrects t bits (t = 4: 8, t = 8: 14; 0
// for another t).
u32 Mx51BchBytes(int t);

// The parity of data[0..len-1] (len even, at most 528) into
// out[0..Mx51BchBytes(t)-1]. False, writing nothing, for another t or len.
bool Mx51BchEcc(const u8* data, u32 len, int t, u8* out);
