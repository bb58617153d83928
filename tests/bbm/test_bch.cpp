// Binary BCH encoder core and the boot-ROM code.
#include "bbm/BCH.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;
typedef std::vector<int> Poly;  // coefficients, index = degree

// Field product by shift and add, no tables.
u32 FieldMul(u32 a, u32 b, u32 m, u32 poly) {
    u32 r = 0;
    while (b) {
        if (b & 1u) r ^= a;
        b >>= 1;
        a <<= 1;
        // poly carries its own x^m term, so the XOR clears bit m while reducing: with m = 4 and
        // poly 0x13, a = 8 doubles to 0x10 and becomes 0x03. This keeps a below 2^m as long as it
        // arrived below it.
        if (a & (1u << m)) a ^= poly;
    }
    return r;
}

// The base is fixed at 2, the field element x (alpha); e is the exponent, and e = 0 gives 1.
u32 FieldPow(u32 e, u32 m, u32 poly) {
    u32 x = 1;
    for (u32 i = 0; i < e; ++i) x = FieldMul(x, 2, m, poly);
    return x;
}

// The generator written out: the product of (x + alpha^r) over the cyclotomic
// cosets of 1..2t, coefficients in the field, which must all end up 0 or 1.
Poly RefGenerator(u32 m, u32 poly, u32 t) {
    const u32 n = (1u << m) - 1;
    std::vector<bool> root(n, false);
    // 2t must stay below n, because root is indexed with i before any reduction.
    for (u32 i = 1; i <= 2 * t; ++i) {
        u32 j = i;
        for (u32 k = 0; k < m; ++k) {
            root[j] = true;
            // A binary polynomial with root alpha^j also has root alpha^(2j), so doubling closes
            // the set. For m = 4 and t = 2, i = 1 marks 1, 2, 4, 8 and i = 3 marks 3, 6, 12, 9; i
            // = 2 and i = 4 mark nothing new, so no factor is multiplied in twice.
            j = (2 * j) % n;
        }
    }
    std::vector<u32> g(1, 1);
    u32 alphaR = 1;
    for (u32 r = 0; r < n; ++r) {
        if (root[r]) {
            // Each old coefficient feeds two new ones, times x and times alpha^r, so the product
            // needs its own vector.
            std::vector<u32> next(g.size() + 1, 0);
            for (size_t k = 0; k < g.size(); ++k) {
                next[k + 1] ^= g[k];
                next[k] ^= FieldMul(g[k], alphaR, m, poly);
            }
            g = next;
        }
        // Stands outside the if so that alphaR equals alpha^r for the next r even when r is no
        // root.
        alphaR = FieldMul(alphaR, 2, m, poly);
    }
    Poly out;
    for (u32 c : g) {
        EXPECT_LE(c, 1u);
        out.push_back((int)c);
    }
    return out;
}

// Remainder of (message bits, highest degree first) * x^r mod g, bit-serially.
Poly RefRemainder(const std::vector<int>& msg, const Poly& g) {
    const size_t r = g.size() - 1;
    Poly reg(r, 0);
    for (int bit : msg) {
        // Feeding the message bit in at the top of the register supplies the factor x^r, so
        // callers append no r zero bits. With g = x^3 + x + 1 and the single bit 1, fb is 1 and
        // reg becomes 1, 1, 0, which is x + 1 = x^3 mod g.
        const int fb = bit ^ reg[r - 1];
        // Runs downwards so that reg[i - 1] still holds its value from before this shift.
        for (size_t i = r - 1; i >= 1; --i) reg[i] = reg[i - 1] ^ (fb & g[i]);
        reg[0] = fb & g[0];
    }
    return reg;
}

std::vector<int> MessageBits(const Bytes& d, bool lsbFirst, u32 zeroBits) {
    std::vector<int> bits;
    for (u8 v : d)
        for (int k = 0; k < 8; ++k) bits.push_back(lsbFirst ? (v >> k) & 1 : (v >> (7 - k)) & 1);
    // Zero bits after the data multiply the message by x^zeroBits, which changes the remainder;
    // they are not mere padding.
    for (u32 i = 0; i < zeroBits; ++i) bits.push_back(0);
    return bits;
}

// Output bytes laid out from remainder coefficients as BchPacking describes.
Bytes Pack(const Poly& rem, u32 count, bool lowFirst, bool lsbFirst) {
    Bytes out(count, 0);
    const u32 total = 8 * count;
    const u32 r = (u32)rem.size();
    for (u32 k = 0; k < total; ++k) {
        int bit;
        if (lowFirst) {
            bit = k < r ? rem[k] : 0;
        } else {
            // count must offer at least r bits, or this unsigned difference wraps. For 52
            // coefficients in 7 bytes lead is 4: k = 0 to 3 give zeros, k = 4 takes rem[51] and k
            // = 55 takes rem[0].
            const u32 lead = total - r;
            bit = k < lead ? 0 : rem[r - 1 - (k - lead)];
        }
        if (bit) out[k / 8] |= (u8)(lsbFirst ? 1u << (k % 8) : 0x80u >> (k % 8));
    }
    return out;
}

Bytes FromHex(const char* s) {
    Bytes out;
    unsigned v;
    // At the end of the string sscanf no longer returns 1 and the loop stops. Each byte must be
    // written with two digits, since s moves on by two whatever was read.
    while (sscanf(s, "%2x", &v) == 1) {
        out.push_back((u8)v);
        s += 2;
        while (*s == ' ') ++s;
    }
    return out;
}

Bytes BootRom(const Bytes& d) {
    // The 0xEE filler makes a byte that the routine fails to write show up in the comparison.
    Bytes e(30, 0xEE);
    CalBootRomEcc(d.data(), e.data());
    return e;
}

// The boot-ROM reference exactly as its format gives it: message array of
// 16880 bits with msg[240 + 16639 - n] = data bit n (least significant bit of
// each byte first), shift-register division, ecc[j] bit 7 - k = r(8j + k).
Bytes RefBootRom(const Bytes& d, const Poly& g) {
    // g must have degree 240, since the packing below reads rem[0] to rem[239].
    const Poly rem = RefRemainder(MessageBits(d, true, 0), g);
    Bytes e(30, 0);
    for (int j = 0; j < 30; ++j)
        for (int k = 0; k < 8; ++k) e[j] |= (u8)(rem[8 * j + k] << (7 - k));
    return e;
}

const Poly& BootRomGenerator() {
    // Built on the first call and then shared, as the product runs over all 32767 powers of alpha.
    static const Poly g = RefGenerator(15, 0x8003, 16);
    return g;
}

}  // namespace

TEST(BootRomBch, KnownAnswers) {
    Bytes d(2080, 0);
    // The code is linear with no preset or final inversion, so a zero message has zero parity.
    EXPECT_EQ(BootRom(d), Bytes(30, 0));
    d[0] = 0x01;
    EXPECT_EQ(BootRom(d), FromHex("00 55 0B AE 78 36 A7 5C 39 F8 C5 A7 94 29 B7 FD 80 E0 1D 57 27 "
                                  "ED D6 AE 04 31 E1 ED E9 F3"));
    d.assign(2080, 0xFF);
    const Bytes ff = FromHex("FC 87 5C 7F 5D A4 ED 53 9F 01 99 E8 14 12 E8 CF D7 1B 5D 58 12 3E "
                             "F8 C1 6F 6C BE 08 C4 ED");
    EXPECT_EQ(BootRom(d), ff);
    // Later calls use the same prepared code.
    EXPECT_EQ(BootRom(d), ff);
}

TEST(BootRomBch, GeneratorIsTheNarrowSenseGeneratorOfDegree240) {
    const BCH& code = BootRomBch();
    ASSERT_TRUE(code.valid());
    EXPECT_EQ(code.parityBits(), 240u);
    const Poly& g = BootRomGenerator();
    // Stops the test here on a wrong size, before g is indexed up to 240.
    ASSERT_EQ(g.size(), 241u);
    for (u32 i = 0; i <= 240; ++i) EXPECT_EQ(code.generatorBit(i), g[i]) << i;
    // g(alpha^i) = 0 for i = 1..32, evaluated with the plain field product.
    for (u32 i = 1; i <= 32; ++i) {
        const u32 a = FieldPow(i, 15, 0x8003);
        u32 acc = 0;
        // Horner's rule from the highest coefficient down; addition in the field is XOR.
        for (int k = 240; k >= 0; --k) acc = FieldMul(acc, a, 15, 0x8003) ^ (u32)g[k];
        EXPECT_EQ(acc, 0u) << "alpha^" << i;
    }
}

TEST(BootRomBch, MatchesBitSerialReference) {
    const Poly& g = BootRomGenerator();
    std::vector<Bytes> cases;
    cases.push_back(Bytes(2080, 0xFF));
    Bytes first(2080, 0);
    first[0] = 0x01;
    cases.push_back(first);
    Bytes last(2080, 0);
    // Bit 7 of the last byte is the last message bit, so the expected remainder is g without its
    // x^240 term.
    last[2079] = 0x80;
    cases.push_back(last);
    // A fixed seed gives the same messages on each run, so a failure can be repeated.
    std::mt19937 gen(2105u);
    for (int n = 0; n < 4; ++n) {
        Bytes r(2080);
        for (auto& x : r) x = (u8)(gen() & 0xFF);
        cases.push_back(r);
    }
    for (const Bytes& d : cases) EXPECT_EQ(BootRom(d), RefBootRom(d, g));
}

// ---------------------------------------------------------------------------

TEST(BchCore, PackingsAndBitOrders) {
    // GF(2^13), t = 4: 52 parity bits into 7 bytes, four spare bits.
    const BCH code(13, 0x201B, 4);
    ASSERT_TRUE(code.valid());
    const Poly g = RefGenerator(13, 0x201B, 4);
    std::mt19937 gen(13u);
    for (int n = 0; n < 6; ++n) {
        Bytes d(100 + n);
        for (auto& x : d) x = (u8)(gen() & 0xFF);
        for (int order = 0; order < 2; ++order) {
            // 19 is no multiple of 8, so the zero bits also end in the middle of a byte.
            for (u32 zeroBits : {0u, 4u, 19u}) {
                const Poly rem = RefRemainder(MessageBits(d, order == 1, zeroBits), g);
                for (int low = 0; low < 2; ++low) {
                    for (int lsb = 0; lsb < 2; ++lsb) {
                        Bytes out(7, 0xEE);
                        const BchPacking packing = {low == 1, lsb == 1};
                        // The cast relies on BchBitOrder value 1 meaning least significant bit
                        // first, as in the order == 1 passed to the reference.
                        ASSERT_TRUE(code.Encode(d.data(), (u32)d.size(), (BchBitOrder)order, zeroBits,
                                                packing, out.data(), 7));
                        EXPECT_EQ(out, Pack(rem, 7, low == 1, lsb == 1))
                            << "order " << order << " zero bits " << zeroBits << " low " << low
                            << " lsb " << lsb;
                    }
                }
            }
        }
    }
}

TEST(BchCore, GeneratorsOfOtherFields) {
    // GF(2^14) t = 4 and GF(2^13) t = 8 against the written-out product.
    struct Case {
        u32 m, poly, t, degree;
    };
    // Each degree is t cosets of m members: 4 * 14 = 56, 8 * 13 = 104 and 4 * 13 = 52.
    for (const Case& c : {Case{14, 0x5803, 4, 56}, Case{13, 0x201B, 8, 104}, Case{13, 0x2E91, 4, 52}}) {
        const BCH code(c.m, c.poly, c.t);
        ASSERT_TRUE(code.valid());
        EXPECT_EQ(code.parityBits(), c.degree);
        const Poly g = RefGenerator(c.m, c.poly, c.t);
        ASSERT_EQ(g.size(), c.degree + 1);
        for (u32 i = 0; i <= c.degree; ++i) EXPECT_EQ(code.generatorBit(i), g[i]);
    }
}

TEST(BchCore, RefusesUnusableParameters) {
    struct Case {
        const char* name;
        u32 m, poly, t;
    };
    // Each row breaks one rule. 0x401B has degree 14, not 13; 0x1F divides x^5 + 1, so x has order
    // 5 instead of 15; t = 18 over GF(2^15) needs 18 * 15 = 270 parity bits.
    const Case cases[] = {
        {"field too small", 1, 0x3, 1},
        {"field too large", 17, 0x20009, 1},
        {"t zero", 13, 0x201B, 0},
        {"polynomial of another degree", 13, 0x401B, 4},
        {"polynomial not primitive", 4, 0x1F, 2},
        {"fewer than 8 parity bits", 4, 0x13, 1},
        {"more than 256 parity bits", 15, 0x8003, 18},
    };
    for (const auto& c : cases) {
        const BCH code(c.m, c.poly, c.t);
        EXPECT_FALSE(code.valid()) << c.name;
        // 40 bytes exceed the 32 that 256 parity bits need, so the refusal cannot come from the
        // output size.
        Bytes out(40, 0xEE);
        const u8 data[4] = {1, 2, 3, 4};
        EXPECT_FALSE(code.Encode(data, 4, kBchMsbFirst, 0, BchPacking{false, false}, out.data(), 40))
            << c.name;
        EXPECT_EQ(out, Bytes(40, 0xEE)) << c.name;
    }
    EXPECT_TRUE(BCH(15, 0x8003, 17).valid());  // 255 parity bits
}

TEST(BchCore, RefusesTooSmallOutput) {
    const BCH code(13, 0x201B, 4);
    // 6 bytes hold 48 bits, fewer than the 52 parity bits; a refused call must also leave them
    // untouched.
    Bytes out(6, 0xEE);
    const u8 data[4] = {1, 2, 3, 4};
    EXPECT_FALSE(code.Encode(data, 4, kBchMsbFirst, 0, BchPacking{false, false}, out.data(), 6));
    EXPECT_EQ(out, Bytes(6, 0xEE));
}
