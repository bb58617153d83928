// Software Hamming codes of a sector and the byte-order helpers that the
// bad-block schemes share.
//
// Hamming code: every data bit has the position p = 8 * (byte index) + (bit
// number, 0 = least significant). P is the XOR of the positions of all 1-bits,
// Q the XOR of their complements within the position width; bit m of P (P_m)
// is the parity of the data bits whose position bit m is 1, bit m of Q (Q_m)
// the parity of those whose position bit m is 0. The routines below differ
// only in how they place the P_m/Q_m pairs into bytes.
//
// Byte-order helpers: free functions for the conversions that many schemes
// need (value byte swaps, pair/quad/triple swaps of a buffer, bit reversal)
// and the buffer conversions behind BadBlockMgr::BBMgr_SwapEndian and
// BadBlockMgr::BBTable_Flexmemcpy, which report a status instead of raising.
#pragma once

#include "bbm/BBText.h"
#include "types.h"

// ---------------------------------------------------------------------------
// Hamming codes
// ---------------------------------------------------------------------------

// The one result buffer of EccGen3 and make_ecc_512. A caller copies the three
// bytes out right after the call, before any other code computes a code.
extern u8 ecc_gen[3];

// P and Q of a data area (see above), each positionBits wide.
struct SwHammingParities {
    u32 p;
    u32 q;
};

// P and Q of data[0..len-1] over positions of positionBits bits (12 for a
// 512-byte sector, 5 for three bytes). 8 * len must not exceed
// 2^positionBits; positionBits is at most 31.
SwHammingParities SwHammingParity(const u8* data, u32 len, u32 positionBits);

// The 3-byte code of data[0..511] into ecc_gen[0..2] (bit 7 first):
//   byte 0: P6 Q6 P5 Q5 P4 Q4 P3 Q3
//   byte 1: P10 Q10 P9 Q9 P8 Q8 P7 Q7
//   byte 2: P2 Q2 P1 Q1 P0 Q0 P11 Q11
// With invert true the three bytes are stored complemented.
void EccGen3(const u8* data, bool invert);

// The same code with byte 0 = P6 Q6 P5 Q5 Q4 P4 Q3 P3 into ecc_gen[0..2];
// never complemented.
void make_ecc_512(const u8* data);

// The code of a 512-byte sector as a 24-bit value, bits 2k+1..2k holding
// (P_j, Q_j): k = 0..3 for j = 4..7, k = 4..7 for j = 8..11, k = 8..11 for
// j = 0..3; all 24 bits complemented (512 zero bytes give 0xFFFFFF). Callers
// store it least significant byte first.
u32 make_ecc_512byte(const u8* sector);

// The 3-byte sector code of the ADI targets over data[0..511] into out[0..2]
// (nothing else is written), bit 7 first, every bit complemented:
//   8-bit bus (wordSize 1): P8 Q8 P7 Q7 P6 Q6 P5 Q5 | P0 Q0 P11 Q11 P10 Q10 P9 Q9
//                           | P4 Q4 P3 Q3 P2 Q2 P1 Q1
//   16-bit bus (wordSize 2): the same with every index one higher (modulo 12):
//                           P9 Q9 .. P6 Q6 | P1 Q1 P0 Q0 P11 Q11 P10 Q10 | P5 Q5 .. P2 Q2
// 512 zero bytes or 512 bytes 0xFF give FF FF FF.
void AdiSectorEcc(const u8* data, u32 wordSize, u8* out);

// The code of three bytes (position bits 0-2 the bit number, 3-4 the byte
// index) as a 10-bit value: bits 1-0 the pair of position bit 4, bits 3-2,
// 5-4, 7-6 those of position bits 0, 1, 2, bits 9-8 that of position bit 3;
// the 10 bits complemented (three zero bytes give 0x3FF), bits 10-31 zero.
u32 make_ecc_3byte(const u8* data);

// The 4-byte code of data[0..511] into out4[0..3], complemented:
//   out4[0] = ~(P >> 8) (upper four bits 1), out4[1] = ~(P & 0xFF),
//   out4[2] = ~(Q >> 8) (upper four bits 1), out4[3] = ~(Q & 0xFF).
// 512 bytes of 0x00 or of 0xFF give FF FF FF FF.
void ComputeECC_V1(const u8* data, u8* out4);

// The 3-byte code of data[0..255] (position bits 0-2 the bit number, 3-10
// the byte index) into ecc[0..2], complemented, bit 7 first:
//   byte 0: P10 Q10 P9 Q9 P8 Q8 P7 Q7
//   byte 1: P6 Q6 P5 Q5 P4 Q4 P3 Q3
//   byte 2: P2 Q2 P1 Q1 P0 Q0 1 1
// (the byte order of the Linux MTD software ECC; 256 zero bytes give FF FF FF).
void Compute256(const u8* data, u8* ecc);

// The 16-bit code of a 256-byte chunk (position bits 0-2 the bit number,
// 3-10 the byte index) that the XJ bad-block tables keep per chunk: bits 0-10
// P0..P10, bit 11 zero, bit 12 Q0, bit 13 Q1, bit 14 zero, bit 15 the XOR of
// bits 1-10 and 13. All 0xFF and all 0x00 give 0x0000. Callers store it least
// significant byte first.
u16 NAND_m_Ecc1Calculate(const u8* chunk);

// The SmartMedia code of data[0..255]: the code of Compute256 handed out
// byte by byte (ecc0 = line parities P10 Q10 .. P7 Q7, ecc1 = P6 Q6 .. P3
// Q3, ecc2 = column parities P2 Q2 P1 Q1 P0 Q0 1 1, each complemented).
void SmartMediaEcc21(const u8* data, u8* ecc0, u8* ecc1, u8* ecc2);

// The 3-byte code of a 512-byte sector into out[0..2], never complemented:
// out[0] = Q bits 0-7, out[1] = P bits 0-7, out[2] = P bits 8-11 in bits 7-4
// and Q bits 8-11 in bits 3-0. Width 1: positions as above. Width 2: the
// sector is 256 16-bit words, byte 2n the high and byte 2n + 1 the low one,
// and bit j of word n has the position 16n + j.
void ECC_Hamming_3BYTE(const u8* sector, u8* out, u8 width);

// out[0..7] := bits 0..7 of c (least significant first); out[8] := their XOR.
void parity_code(u8 c, int out[9]);

// The 14-bit fragment code of data[0..len-1] (len / 4 whole 4-byte words are
// used; 528 bytes in the header-copy schemes): bits 4 and up the XOR of the
// indexes of the bytes of odd parity (the P row bits of SwHammingParity),
// bits 0-3 column bits of the XOR c of all bytes (c0 least significant):
//   bit 0 = c0^c1^c5^c6^c7, bit 1 = c1^c3^c4^c7, bit 2 = c0^c1^c2^c4^c6,
//   bit 3 = c0^c2^c3^c5.
// Stored as a 16-bit little-endian value.
u32 mphalnand_ECCCalculate(const u8* data, u32 len);

// The 52-bit parity of the (8191, 8139) BCH code with t = 4 over GF(2^13)
// (field polynomial 0x25AF) of data[0..len-1] into out[0..7]: the message is
// the bytes in order, each from its least significant bit, taken in whole
// 4-byte words (a partial last word padded with zero bytes) and cut to its
// first 8139 bits; the first bit is the highest power. out holds the
// remainder from its highest degree down, filling each byte from bit 0, the
// last 12 bits zero (the register of the 32-bit controller's routine, stored
// as two little-endian words).
void CalculateParity(const u8* data, u32 len, u8* out);

// ---------------------------------------------------------------------------
// Byte-order operations on values and buffers
// ---------------------------------------------------------------------------

// x with its four bytes reversed.
u32 SwapBytes32(u32 x);
// x with its two bytes exchanged.
u16 SwapBytes16(u16 x);
// x with its four bytes reversed when swap is true, x unchanged otherwise.
u32 SwapBytes32If(u32 x, bool swap);
// The two bytes of each pair of buf[0..len-1] exchanged, in place.
void SwapPairs(u8* buf, u32 len);
// Each group of four bytes of buf[0..len-1] reversed, in place.
void ReverseQuads(u8* buf, u32 len);
// size 2: SwapPairs; size 4: ReverseQuads; any other size: nothing.
void SwapGroups(u8* buf, u32 len, u32 size);
// In each group of three bytes of buf[0..len-1], the first and the third
// exchanged, in place.
void SwapTriples(u8* buf, u32 len);
// x with its bit order reversed (bit i to bit 7 - i).
u8 ReverseBits8(u8 x);
// The group operations touch whole groups only: a trailing partial group
// (len not a multiple of the group size) is left as it is.

// ---------------------------------------------------------------------------
// Buffer conversions of BadBlockMgr
// ---------------------------------------------------------------------------

// Outcome of a buffer conversion; the caller raises error 553 with the
// message that SwapEndianMessage / the Flexmemcpy messages give.
enum ByteOrderStatus {
    kByteOrderOk = 0,
    kByteOrderNoBuffer,   // no buffer given
    kByteOrderBadLength,  // length not a multiple of the group size
    kByteOrderBadWidth,   // width not 8, 16 or 32 (16 or 8 for Flexmemcpy)
};

// Messages of the error 553 that BadBlockMgr raises for a failed conversion
// (ByteOrderText in bbm/BBText.h), by their plain names.
using ByteOrderText::kMsgWrongParameters1;
using ByteOrderText::kMsgWrongParametersA;
using ByteOrderText::kMsgWrongParameters2;
using ByteOrderText::kMsgBBTableFlexmemcpyError;
// The same failure of the schemes' own Flexmemcpy copies.
using ByteOrderText::kMsgFlexmemcpyError;

// The conversion of BBMgr_SwapEndian(src, len, dst, width):
// dst null means in place (dst := src); width 0 means busWidthBits; len 0
// means pageBytes. Width 8 copies len bytes (nothing when dst is src),
// width 16 exchanges the bytes of each pair, width 32 reverses each group of
// four; in place is allowed. Nothing is written unless the result is
// kByteOrderOk: src null -> kByteOrderNoBuffer; width 16 with an odd len or
// width 32 with len not a multiple of 4 -> kByteOrderBadLength; another width
// -> kByteOrderBadWidth.
ByteOrderStatus SwapEndianConvert(u8* src, u32 len, u8* dst, u32 width, u32 busWidthBits,
                                  u32 pageBytes);

// The message of error 553 for a failed SwapEndianConvert; nullptr for
// kByteOrderOk.
const char* SwapEndianMessage(ByteOrderStatus status);

// The copy of BBTable_Flexmemcpy(dst, src, count, width): width 0 means
// busWidthBits, count 0 means pageWords (main + spare bus words per page).
// Width 16 copies 2 * count bytes unchanged; width 8 keeps the low byte of each
// big-endian 16-bit word: dst[k] := src[2k + 1] for k < count (dst may be src).
// Another width writes nothing and gives kByteOrderBadWidth (message
// kMsgBBTableFlexmemcpyError, or kMsgFlexmemcpyError for the schemes' copies).
ByteOrderStatus FlexmemcpyConvert(u8* dst, const u8* src, u32 count, u32 width, u32 busWidthBits,
                                  u32 pageWords);
