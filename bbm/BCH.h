// Binary BCH codes: one encoder for every field size and correction
// capability the schemes use, and the 30-byte boot-ROM code built on it.
//
// A BCH object holds the generator g(x) of the narrow-sense binary BCH code
// over GF(2^m) (field polynomial given, alpha = x) that corrects t bits: the
// product of (x + alpha^r) over the union of the cyclotomic cosets
// {i * 2^k mod (2^m - 1)} of i = 1..2t, i.e. the least common multiple of the
// minimal polynomials of alpha^1 .. alpha^2t. Its degree is the number of
// parity bits. Encoding divides by g a byte at a time through a 256-entry
// remainder table.
//
// The message polynomial is the data bits in order (each byte most or least
// significant bit first, see BchBitOrder), optionally followed by zero bits;
// the first bit is the coefficient of the highest power. The parity is the
// remainder of (message) * x^(parity bits) modulo g(x).
#pragma once

#include <vector>

#include "types.h"

// Order in which the bits of each message byte enter the division.
enum BchBitOrder {
    kBchMsbFirst = 0,  // bit 7 of each byte first
    kBchLsbFirst = 1,  // bit 0 of each byte first
};

// How the parity bits are laid into the output bytes. The output is read as a
// stream of 8 * count bits that fills each byte from bit 7 (lsbFirst false) or
// from bit 0 (lsbFirst true). With lowDegreeFirst false the stream holds
// 8 * count - (parity bits) zero bits and then the parity from the highest
// degree down to x^0 (that is, with lsbFirst false, the parity as a big-endian
// number of count bytes); with lowDegreeFirst true it holds the parity from
// x^0 up, followed by the zero bits. zerosLast (with lowDegreeFirst false):
// the parity from the highest degree down first, the zero bits after it.
// keepOtherBits: the bits of out that carry no parity bit (the zero bits of
// the stream) keep the values out holds instead of being cleared.
struct BchPacking {
    bool lowDegreeFirst;
    bool lsbFirst;
    bool zerosLast = false;
    bool keepOtherBits = false;
};

class BCH {
public:
    static const u32 kMaxParityBits = 256;

    // The code over GF(2^m) with the field polynomial fieldPoly (x^m term
    // included, e.g. 0x201B for x^13 + x^4 + x^3 + x + 1) correcting t bits.
    // The object is unusable (valid() false) when m is not 2..16, fieldPoly
    // is not primitive of degree m, t is 0, or the generator's degree lies
    // outside 8..kMaxParityBits.
    BCH(u32 m, u32 fieldPoly, u32 t);

    // The code with an explicit generator: bit k of `generator` is the
    // coefficient of x^k, `degree` its degree (8..63). Unusable (valid()
    // false) when bit `degree` is not the highest set bit or x^0 is absent.
    // m() and t() answer 0.
    BCH(u64 generator, u32 degree);

    bool valid() const { return valid_; }
    u32 m() const { return m_; }
    u32 t() const { return t_; }
    // Degree of g(x): the number of parity bits.
    u32 parityBits() const { return degree_; }
    // Coefficient of x^i of g(x) (0 or 1), i = 0..parityBits().
    int generatorBit(u32 i) const;

    // Parity of data[0..len-1] (bit order 'order') followed by zeroBits zero
    // bits, packed into out[0..count-1] as 'packing' says. Returns false and
    // writes nothing when the object is not valid or 8 * count is below the
    // number of parity bits.
    bool Encode(const u8* data, u32 len, BchBitOrder order, u32 zeroBits, BchPacking packing,
                u8* out, u32 count) const;

private:
    static const u32 kMaxWords = kMaxParityBits / 64;
    struct Reg {
        u64 w[kMaxWords];  // w[0] most significant; remainder left-aligned
    };

    void FeedByte(Reg& r, u8 msbFirstByte) const;
    void FeedBit(Reg& r, u32 bit) const;
    int RemainderBit(const Reg& r, u32 degree) const;
    void BuildTables();  // from gen_: degree_, words_, genLow_, table_, valid_

    bool valid_;
    u32 m_;
    u32 t_;
    u32 degree_;
    u32 words_;                 // 64-bit words of the register
    std::vector<u8> gen_;       // g[0..degree]
    Reg genLow_;                // g(x) - x^degree, left-aligned
    std::vector<u64> table_;    // 256 * words_: (i(x) * x^degree mod g), left-aligned
};

// The boot-ROM code: BCH over GF(2^15) (x^15 + x + 1), t = 16, 240 parity
// bits. Built on its first use and kept.
const BCH& BootRomBch();

// The 30-byte boot-ROM code of data[0..2079]: the data bits, each byte least
// significant bit first, the first bit the highest power; ecc[j] bit 7 - k is
// the remainder's coefficient of x^(8j + k), so x^0 is the most significant
// bit of ecc[0] and x^239 the least significant bit of ecc[29].
void CalBootRomEcc(const u8* data, u8* ecc);
