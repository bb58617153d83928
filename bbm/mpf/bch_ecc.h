// Binary BCH codes over GF(2^13) (x^13 + x^4 + x^3 + x + 1) with t = 4, 8
// and 12, and over GF(2^14) (x^14 + x^12 + x^11 + x + 1) with t = 4, as the
// table pages of many schemes carry them. All are the BCH encoder of
// bbm/BCH.h with fixed parameters; a scheme with another bit order or packing
// calls BchM13(t)->Encode itself.
#pragma once

#include "bbm/BCH.h"
#include "types.h"

// The shared GF(2^13) code for t = 4, 8 or 12 (52, 104 or 156 parity bits),
// built on its first use; nullptr for any other t.
const BCH* BchM13(int t);

// The shared GF(2^14) code with t = 4 (56 parity bits), built on first use.
const BCH& BchM14T4();

// BCH over GF(2^13) correcting t bits (t = 4, 8 or 12) of data[0..length-1]:
// the message is the data bytes, each most significant bit first, followed by
// 8 * count - 13 * t zero bits; out[0..count-1] := the remainder of
// message * x^(13 t) modulo g(x) as a big-endian number (so the first
// 8 * count - 13 * t bits of out are zero). Returns 0 on success and -1,
// with nothing written, when length differs from (8 * count - 13 * t + 4096) / 8,
// when 8 * count is smaller than 13 * t, or when t is not 4, 8 or 12.
int bch_ecc(const u8* data, int length, u8* out, int count, int t);

// bch_ecc(data, 512, out, 13, 8): 104 parity bits of a 512-byte sector.
void BchT8M13Ecc(const u8* data, u8* out13);

// bch_ecc(data, 512, out, 7, 4): four zero bits, then 52 parity bits.
void BchT4M13Ecc(const u8* data, u8* out7);

// GF(2^14), t = 4, over a 521-byte message (bit 7 of byte 0 the coefficient of
// x^4167): out[0..6] := M(x) * x^56 mod g(x) as a 56-bit big-endian number.
// Nothing is inverted.
void BchT4M14Ecc(const u8* message521, u8* out7);

// The GF(2^13) code of the MBBS table pages: field polynomial x^13 + x^11 +
// x^10 + x^9 + x^7 + x^4 + 1 (0x2E91), t = 4, built on first use.
const BCH& BchM13Mbbs();

// BCH_4bits_m13 of data[0..length-1] (each byte most significant bit first):
// the 52 parity bits of data * x^52 mod g(x), highest degree first, then
// zero bits, into out[0..parityBytes-1] (8: the last byte and the low
// nibble of the one before it 0). Nothing is written when parityBytes is
// below 7.
void BCH_4bits_m13(const u8* data, u8* out, int length, int parityBytes);

// The t = 8 code of a 512-byte sector and three spare bytes as the pair-skip
// table controller feeds it (message515: the sector, then the spare bytes):
// the sector as 256 big-endian 16-bit words, each least significant bit
// first, then the spare bytes as one big-endian 24-bit value, least
// significant bit first; out[0..12] := the 104 parity bits, bit i of out[k]
// the coefficient of x^(8k + i). 515 bytes 0xFF give C5 27 B4 B1 FF F9 D5 AA
// 7B F6 F9 83 43.
void BchT8M13SwappedWords(const u8* message515, u8* out13);
