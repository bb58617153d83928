// The 6-byte spare-area code of a 512-byte sector that the Monahans boot code
// checks: the sector read as 256 16-bit words, split into the plane of the
// even bits and the plane of the odd bits of each word; each plane (a
// sequence of 256 bytes) gets the 22-bit sector Hamming code (column
// parities, then line parities, first of the bits whose position bit is 0,
// then of those whose position bit is 1), and the two codes are interleaved
// bit by bit into a 48-bit little-endian number (bit 2q + plane = parity q).
#pragma once

#include "types.h"

// Byte order of the sector's 16-bit words: 1 as an x8 chip holds them (low
// byte first), 2 as an x16 page buffer holds them (high byte first).
// ecc[0..5] := the code, ecc[0] its bits 0..7; bits 44..47 are 0. Any other
// mode reads the words as mode 1 does. The result carries nothing (0).
int ECC_Monahans_6BYTE(const u8* data, u8* ecc, u8 mode);

// The 6-byte spare-area code of a 512-byte sector that the Atmel controller
// of the Monahans boards checks: for each 256-byte half h, a copy of the half
// with the two bytes of every pair exchanged gets its Compute256 code
// (bbm/EccGen.h) into ecc[3h .. 3h + 2]. The word size plays no part. The
// result carries nothing (0).
int ECC_Monahans_2_3BByte(const u8* data, u8* ecc);
