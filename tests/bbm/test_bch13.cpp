// BCH codes over GF(2^13) (t = 4, 8, 12) and GF(2^14) (t = 4).
#include "bbm/mpf/bch_ecc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;
typedef std::vector<int> Poly;  // index = degree

// Generator from its hexadecimal value, bit i = coefficient of x^i.
Poly PolyFromHex(const char* hex) {
    const size_t digits = strlen(hex);
    // Four coefficients per digit, with the zeros at the top dropped afterwards so that size() - 1
    // is the degree: "13" starts with 8 entries and ends with 5, for x^4 + x + 1.
    Poly p(4 * digits, 0);
    for (size_t i = 0; i < digits; ++i) {
        const char c = hex[digits - 1 - i];
        // Letters must be upper case; a lower-case digit would give a wrong value.
        const int v = (c >= '0' && c <= '9') ? c - '0' : c - 'A' + 10;
        for (int b = 0; b < 4; ++b) p[4 * i + b] = (v >> b) & 1;
    }
    while (!p.empty() && p.back() == 0) p.pop_back();
    return p;
}

// The leading digit of these four strings is 1, so the degree is four times the number of digits
// after it: 13 digits give 52 here.
const char kG4[] = "14523043AB86AB";
const char kG8[] = "115F914E07B0C138741C5C4FB23";
const char kG12[] = "1E4873256115A56784A6940A4C6E6D7E1205E051";
const char kG14[] = "1B98B3A06375B75";

// Remainder of (message bits, highest first) * x^r mod g, bit-serially.
Poly RefRemainder(const std::vector<int>& msg, const Poly& g) {
    const size_t r = g.size() - 1;
    Poly reg(r, 0);
    for (int bit : msg) {
        const int fb = bit ^ reg[r - 1];
        // Going down keeps reg[i - 1] at its old value until it has been used.
        for (size_t i = r - 1; i >= 1; --i) reg[i] = reg[i - 1] ^ (fb & g[i]);
        reg[0] = fb & g[0];
    }
    return reg;
}

// The GF(2^13) routine as its format states: data bytes most significant bit
// first, then 8 * count - r zero bits; out = the last 8 * count codeword bits
// (those zero bits and the parity, highest degree first), bit 7 first.
Bytes RefBch(const Bytes& d, u32 count, const Poly& g, bool lsbFirst = false) {
    const u32 r = (u32)g.size() - 1;
    std::vector<int> msg;
    for (u8 v : d)
        for (int k = 0; k < 8; ++k) msg.push_back(lsbFirst ? (v >> k) & 1 : (v >> (7 - k)) & 1);
    // Needs 8 * count >= r, as the difference is unsigned. 7 bytes for degree 52 give 4 zero bits,
    // 13 for 104 give none, and 21 for 156 give 12.
    const u32 pad = 8 * count - r;
    for (u32 i = 0; i < pad; ++i) msg.push_back(0);
    const Poly rem = RefRemainder(msg, g);
    // The zero bits belong to the message, so they appear unchanged in front of the parity and
    // also take part in the division above.
    std::vector<int> tail(pad, 0);
    // i is signed so that the loop can end at -1.
    for (int i = (int)r - 1; i >= 0; --i) tail.push_back(rem[i]);
    Bytes out(count, 0);
    for (u32 k = 0; k < 8 * count; ++k)
        if (tail[k]) out[k / 8] |= (u8)(0x80u >> (k % 8));
    return out;
}

Bytes FromHex(const char* s) {
    Bytes out;
    unsigned v;
    while (sscanf(s, "%2x", &v) == 1) {
        out.push_back((u8)v);
        // Assumes two digits for each byte; only the spaces between bytes are optional.
        s += 2;
        while (*s == ' ') ++s;
    }
    return out;
}

std::vector<Bytes> Messages(size_t len, u32 seed) {
    std::vector<Bytes> m;
    m.push_back(Bytes(len, 0x00));
    m.push_back(Bytes(len, 0xFF));
    Bytes first(len, 0);
    // With the most significant bit first this is the first message bit, the one of highest
    // degree; the 0x01 in the last byte below is the lowest. Together they catch a message that is
    // shifted or cut short at either end.
    first[0] = 0x80;
    m.push_back(first);
    Bytes last(len, 0);
    last[len - 1] = 0x01;
    m.push_back(last);
    // The seed comes from the caller, so tests use different random messages that stay the same
    // from run to run.
    std::mt19937 gen(seed);
    for (int n = 0; n < 8; ++n) {
        Bytes r(len);
        for (auto& x : r) x = (u8)(gen() & 0xFF);
        m.push_back(r);
    }
    return m;
}

// count also sizes the vector, so a negative count must go to bch_ecc directly. rc may be left out
// when the caller checks only the bytes.
Bytes BchEcc(const Bytes& d, int count, int t, int* rc = nullptr) {
    Bytes out(count, 0xEE);
    const int result = bch_ecc(d.data(), (int)d.size(), out.data(), count, t);
    if (rc) *rc = result;
    return out;
}

}  // namespace

TEST(BchEccM13, GeneratorsAreTheFormatTables) {
    struct Case {
        int t;
        const char* hex;
        u32 degree;
    };
    for (const Case& c : {Case{4, kG4, 52}, Case{8, kG8, 104}, Case{12, kG12, 156}}) {
        const BCH* code = BchM13(c.t);
        // Must stop the test on null, since code is dereferenced next; BchM13 returns null for a t
        // it does not offer, as checked for 5 below.
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->parityBits(), c.degree);
        const Poly g = PolyFromHex(c.hex);
        ASSERT_EQ(g.size(), c.degree + 1);
        for (u32 i = 0; i <= c.degree; ++i) EXPECT_EQ(code->generatorBit(i), g[i]) << "t " << c.t;
    }
    EXPECT_EQ(BchM13(5), nullptr);
    const Poly g14 = PolyFromHex(kG14);
    ASSERT_EQ(g14.size(), 57u);
    for (u32 i = 0; i <= 56; ++i) EXPECT_EQ(BchM14T4().generatorBit(i), g14[i]);
}

TEST(BchEccM13, KnownAnswers) {
    const Bytes ff(512, 0xFF);
    Bytes out(13, 0xEE);
    BchT8M13Ecc(ff.data(), out.data());
    EXPECT_EQ(out, FromHex("10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"));
    out.assign(7, 0xEE);
    BchT4M13Ecc(ff.data(), out.data());
    EXPECT_EQ(out, FromHex("0C 91 10 52 CC 71 22"));
    const Bytes zero(512, 0x00);
    // Starts at a value other than the expected 0, so the check below cannot pass on the initial
    // value.
    int rc = 1;
    EXPECT_EQ(BchEcc(zero, 13, 8, &rc), Bytes(13, 0));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(BchEcc(zero, 7, 4), Bytes(7, 0));
    EXPECT_EQ(BchEcc(zero, 20, 12), Bytes(20, 0));
}

TEST(BchEccM13, MatchesBitSerialReference) {
    struct Case {
        int t;
        int count;
        const char* hex;
    };
    for (const Case& c : {Case{4, 7, kG4}, Case{8, 13, kG8}, Case{12, 20, kG12}}) {
        const Poly g = PolyFromHex(c.hex);
        // Adding t to the seed gives each code its own random messages.
        for (const Bytes& d : Messages(512, 3109u + c.t)) {
            int rc = 1;
            EXPECT_EQ(BchEcc(d, c.count, c.t, &rc), RefBch(d, c.count, g)) << "t " << c.t;
            EXPECT_EQ(rc, 0);
        }
    }
    // A longer output: t = 12 with 21 bytes codes 513 bytes and 12 zero bits.
    const Poly g = PolyFromHex(kG12);
    for (const Bytes& d : Messages(513, 99u)) {
        int rc = 1;
        EXPECT_EQ(BchEcc(d, 21, 12, &rc), RefBch(d, 21, g));
        EXPECT_EQ(rc, 0);
    }
}

TEST(BchEccM13, FourBitCodeStartsWithFourZeroBits) {
    // 7 bytes are 56 bits and the parity takes 52, so the top half of the first byte holds the
    // four zero bits.
    for (const Bytes& d : Messages(512, 4u)) EXPECT_EQ(BchEcc(d, 7, 4)[0] & 0xF0, 0);
}

TEST(BchEccM13, RefusesWhatItCannotCode) {
    struct Case {
        const char* name;
        size_t length;
        int count;
        int t;
    };
    // In the undersized case length and count both drop by one from the accepted 512 and 13, and
    // 12 bytes hold only 96 of the 104 parity bits.
    const Case cases[] = {
        {"length too short", 511, 13, 8},
        {"length too long", 513, 13, 8},
        {"t not 4, 8 or 12", 512, 13, 5},
        {"t zero", 512, 13, 0},
        {"t 16", 512, 26, 16},
        {"output smaller than the parity", 511, 12, 8},
        {"negative count", 512, -1, 8},
    };
    for (const auto& c : cases) {
        const Bytes d(c.length, 0x5A);
        // Larger than any count in the table, so a stray write by a refused call would land inside
        // the buffer and be seen.
        Bytes out(32, 0xEE);
        EXPECT_EQ(bch_ecc(d.data(), (int)d.size(), out.data(), c.count, c.t), -1) << c.name;
        EXPECT_EQ(out, Bytes(32, 0xEE)) << c.name;
    }
}

TEST(BchT4M14Ecc, KnownAnswers) {
    Bytes m(521, 0xFF);
    Bytes out(7, 0xEE);
    BchT4M14Ecc(m.data(), out.data());
    EXPECT_EQ(out, FromHex("5A 5C A9 0D 3F 49 C0"));
    m.assign(521, 0x00);
    // Sets only the last nine bytes of the 521, so the answer depends on the bytes beyond the
    // first 512 being coded.
    for (int i = 512; i < 521; ++i) m[i] = 0xFF;
    BchT4M14Ecc(m.data(), out.data());
    EXPECT_EQ(out, FromHex("EE 94 23 4B A3 78 19"));
    m.assign(521, 0x00);
    m[0] = 0x80;
    BchT4M14Ecc(m.data(), out.data());
    EXPECT_EQ(out, FromHex("F7 72 FD 8B A0 ED 20"));
    m.assign(521, 0x00);
    // Only the last message bit is set, so the parity is x^56 mod g, which is g without its top
    // term: kG14 less its leading 1 reads B98B3A06375B75, the bytes expected below.
    m[520] = 0x01;
    BchT4M14Ecc(m.data(), out.data());
    EXPECT_EQ(out, FromHex("B9 8B 3A 06 37 5B 75"));
}

TEST(BchT4M14Ecc, MatchesBitSerialReference) {
    const Poly g = PolyFromHex(kG14);
    for (const Bytes& d : Messages(521, 4105u)) {
        Bytes out(7, 0xEE);
        BchT4M14Ecc(d.data(), out.data());
        // 7 bytes are exactly the 56 parity bits, so the reference adds no zero bits here.
        EXPECT_EQ(out, RefBch(d, 7, g));
    }
}

TEST(BchEccM13, ControllerBitOrderIsAParameterSet) {
    // Message bits least significant first, parity highest degree first into
    // each byte from bit 0: the same t = 8 code in the other bit order.
    const BchPacking packing = {false, true};
    auto encode = [&](const Bytes& d) {
        Bytes out(13, 0xEE);
        // The zero-bit count is 0 because 104 parity bits fill the 13 bytes exactly.
        EXPECT_TRUE(BchM13(8)->Encode(d.data(), (u32)d.size(), kBchLsbFirst, 0, packing, out.data(), 13));
        return out;
    };
    Bytes d(512, 0xFF);
    // An all-ones message is the same in both bit orders, so these are the t = 8 bytes of
    // KnownAnswers with their bits mirrored: 10 becomes 08 and AE becomes 75.
    EXPECT_EQ(encode(d), FromHex("08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"));
    d.assign(512, 0);
    memcpy(d.data(), "abc", 3);
    EXPECT_EQ(encode(d), FromHex("76 FE 33 FB 1A 20 C3 B2 6F 39 E8 BE 0D"));
    d.assign(512, 0);
    // Bit 0 of the first byte is the first message bit in this order, the counterpart of 0x80 in
    // the other one.
    d[0] = 0x01;
    EXPECT_EQ(encode(d), FromHex("19 9F 9D B0 D8 5A EA C5 3B A3 E8 6D F7"));
    d.assign(512, 0);
    d[463] = 0xFF;
    EXPECT_EQ(encode(d), FromHex("92 2A BD 77 36 7E E7 BD 28 20 22 28 92"));
    // And against the reference with the bits of every byte mirrored.
    const Poly g = PolyFromHex(kG8);
    for (const Bytes& m : Messages(512, 28u)) {
        // The flag changes only how message bits are read; RefBch still packs from bit 7, so each
        // output byte is mirrored before the comparison.
        Bytes expected = RefBch(m, 13, g, true);
        for (auto& x : expected) {
            u8 r = 0;
            for (int i = 0; i < 8; ++i) r |= (u8)(((x >> i) & 1) << (7 - i));
            x = r;
        }
        EXPECT_EQ(encode(m), expected);
    }
}
