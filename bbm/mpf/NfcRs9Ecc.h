// Reed-Solomon codes of the NAND controllers' sector ECC.
//
// ReedSolomon is the one encoder for every field size and generator the
// schemes use; symbol streams are read from and written to bytes by
// UnpackSymbols / PackSymbols with the bit orders as parameters. On top of it:
//  - NfcRs9Ecc: GF(2^9) (x^9 + x^4 + 1), 8 check symbols, the i.MX NAND flash
//    controller's code of a 528-byte sector (parity over its first 519 bytes,
//    stored inverted);
//  - Rs10Ecc: GF(2^10) (x^10 + x^3 + 1), 8 check symbols, over 512 data bytes
//    and 6 spare bytes of a 528-byte chunk;
//  - the page helpers of the 2048 + 64-byte sector layout (four sectors of 512
//    data bytes and 16 spare bytes).
#pragma once

#include <vector>

#include "types.h"

class ReedSolomon {
public:
    static const u32 kMaxParitySymbols = 16;

    // The code over GF(2^m) with the field polynomial fieldPoly (x^m term
    // included), alpha = x, and the generator
    // g(x) = (x - alpha^firstRoot)(x - alpha^(firstRoot + 1))...(nsym factors).
    // valid() is false when m is not 2..16, fieldPoly is not primitive of
    // degree m, or nsym is not 1..kMaxParitySymbols.
    ReedSolomon(u32 m, u32 fieldPoly, u32 firstRoot, u32 nsym);

    bool valid() const { return valid_; }
    u32 m() const { return m_; }
    u32 paritySymbols() const { return nsym_; }
    // Coefficient of x^i of g(x), i = 0..paritySymbols() (the last is 1).
    u16 generator(u32 i) const { return i <= nsym_ ? gen_[i] : 0; }
    // alpha^i (i taken modulo 2^m - 1).
    u16 Power(u32 i) const;
    // Product in the field.
    u16 Multiply(u16 a, u16 b) const;

    // parity[i] := coefficient of x^i of M(x) * x^nsym mod g(x), where
    // M(x) = msg[0] x^(count-1) + ... + msg[count-1] (msg[0] enters the
    // shift register first). Only the low m bits of each symbol count. An
    // invalid object gives zero parity.
    void Encode(const u16* msg, u32 count, u16* parity) const;

private:
    bool valid_;
    u32 m_;
    u32 n_;  // 2^m - 1
    u32 nsym_;
    std::vector<u16> exp_;  // alpha^i for i = 0 .. 2n - 1
    std::vector<u16> log_;  // log_[alpha^i] = i; log_[0] unused
    u16 gen_[kMaxParitySymbols + 1];
    u32 genLog_[kMaxParitySymbols + 1];  // log of gen_[i], n_ for 0
};

// Bit orders of a symbol stream kept in bytes. The stream fills each byte from
// bit 0 (byteLsbFirst) or from bit 7; each symbol of 'bits' bits takes its bits
// from the stream least significant bit first (symbolLsbFirst) or most
// significant bit first. Symbols are 1 to 16 bits wide.
struct SymbolStreamOrder {
    bool byteLsbFirst;
    bool symbolLsbFirst;
};

// Reads ceil(nbits / bits) symbols from the first nbits stream bits of bytes
// (each byte complemented first when invert); a last, partial symbol is
// completed with zero stream bits.
void UnpackSymbols(const u8* bytes, u32 nbits, u32 bits, SymbolStreamOrder order, bool invert,
                   u16* symbols);

// Writes leadZeroBits zero bits and then the count symbols of 'bits' bits as a
// stream into out; the last byte is completed with zero bits; with invert every
// byte is complemented at the end. ceil((leadZeroBits + count * bits) / 8)
// bytes are written.
void PackSymbols(const u16* symbols, u32 count, u32 bits, SymbolStreamOrder order,
                 u32 leadZeroBits, bool invert, u8* out);

// ---------------------------------------------------------------------------
// NfcRs9Ecc
// ---------------------------------------------------------------------------

// The GF(2^9) code: x^9 + x^4 + 1, g(x) = (x - alpha)...(x - alpha^8).
const ReedSolomon& NfcRs9Code();

// Parity of message[0..518] into parity[0..8]: the message bytes complemented,
// read least significant bit first as 9-bit symbols (first bit = symbol bit 0;
// the last symbol holds 3 bits), m0 the highest power; the check symbols
// r7 .. r0 continue the stream in the same bit order, 72 bits = 9 bytes, which
// are complemented. An all-0xFF message gives nine 0xFF bytes.
void NfcRs9Ecc(const u8* message, u8* parity);

// The same parity written to out[7..15]; out[0..6] are not touched.
void calc_ecc(const u8* message, u8* out);

// ---------------------------------------------------------------------------
// Rs10Ecc
// ---------------------------------------------------------------------------

// The GF(2^10) code: x^10 + x^3 + 1, g(x) = (x - alpha)...(x - alpha^8).
const ReedSolomon& Rs10Code();

// Code of a chunk into code[0..9]: the message is data[0..511] and
// spare[0..5] taken as little-endian 16-bit words, high byte first (symbol
// order data[1], data[0], data[3], ..., spare[5], spare[4]), each byte one
// symbol, the first the highest power. The check symbols P7 .. P0, each
// 10 bits most significant bit first, form 80 bits that are cut into five
// 16-bit words, each stored low byte first.
void Rs10Ecc(const u8* data, const u8* spare, u8* code);

// ---------------------------------------------------------------------------
// Sector layout of 528-byte sectors (512 data + 16 spare bytes)
// ---------------------------------------------------------------------------

// page holds the main area (mainBytes, a multiple of 512) followed by the
// spare area (16 bytes per sector). For each sector s the NfcRs9Ecc parity of
// its 512 data bytes page[512 s ..] and its first 7 spare bytes
// page[main + 16 s ..] goes to page[main + 16 s + 7 .. + 15]. Returns false and
// writes nothing when mainBytes is 0 or not a multiple of 512 or spareBytes
// differs from 16 per sector.
bool NfcRs9InsertPageEcc(u8* page, u32 mainBytes, u32 spareBytes);

// out := the sector layout of a main + spare view: sector s (528 bytes at
// out[528 s]) holds view[512 s .. + 511] and then view[main + 16 s .. + 15].
// Same geometry rule as NfcRs9InsertPageEcc; out must not overlap view.
bool NfcSectorInterleave(const u8* view, u8* out, u32 mainBytes, u32 spareBytes);
