// Reed-Solomon core, the GF(2^9) and GF(2^10) sector codes and the
// 528-byte sector layout helpers.
#include "bbm/mpf/NfcRs9Ecc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;
typedef std::vector<u32> Symbols;

// Field product by shift and add, no tables.
u32 FieldMul(u32 a, u32 b, u32 m, u32 poly) {
    u32 r = 0;
    while (b) {
        if (b & 1u) r ^= a;
        b >>= 1;
        a <<= 1;
        if (a & (1u << m)) a ^= poly;
    }
    return r;
}

u32 FieldPow(u32 e, u32 m, u32 poly) {
    u32 x = 1;
    for (u32 i = 0; i < e; ++i) x = FieldMul(x, 2, m, poly);
    return x;
}

// Remainder of M(x) x^8 mod g, g monic of degree 8 given as g[0..7]; the
// result is r[0..7], r[i] the coefficient of x^i.
Symbols RefRemainder(const Symbols& msg, const Symbols& g, u32 m, u32 poly) {
    Symbols r(8, 0);
    for (u32 s : msg) {
        const u32 f = s ^ r[7];
        for (int i = 7; i >= 1; --i) r[i] = r[i - 1] ^ FieldMul(f, g[i], m, poly);
        r[0] = FieldMul(f, g[0], m, poly);
    }
    return r;
}

// GF(2^9): g7 .. g0 = alpha^400, ^209, ^121, ^112, ^130, ^227, ^427, ^36.
Symbols Rs9Generator() {
    const u32 exps[8] = {36, 427, 227, 130, 112, 121, 209, 400};  // g0 .. g7
    Symbols g(8);
    for (int i = 0; i < 8; ++i) g[i] = FieldPow(exps[i], 9, 0x211);
    return g;
}

// GF(2^10): g0 .. g7 as the format lists them.
Symbols Rs10Generator() { return {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE}; }

// The GF(2^9) code exactly as its format gives it.
Bytes RefRs9(const Bytes& msg) {
    std::vector<int> bits;
    for (u8 v : msg)
        for (int k = 0; k < 8; ++k) bits.push_back(((u8)~v >> k) & 1);
    Symbols syms;
    for (size_t i = 0; i < bits.size(); i += 9) {
        u32 s = 0;
        for (size_t k = 0; k < 9 && i + k < bits.size(); ++k) s |= (u32)bits[i + k] << k;
        syms.push_back(s);
    }
    EXPECT_EQ(syms.size(), 462u);
    const Symbols r = RefRemainder(syms, Rs9Generator(), 9, 0x211);
    std::vector<int> out;
    for (int i = 7; i >= 0; --i)
        for (int k = 0; k < 9; ++k) out.push_back((r[i] >> k) & 1);
    Bytes parity(9, 0);
    for (size_t k = 0; k < out.size(); ++k) parity[k / 8] |= (u8)(out[k] << (k % 8));
    for (auto& x : parity) x = (u8)~x;
    return parity;
}

// The GF(2^10) code exactly as its format gives it.
Bytes RefRs10(const Bytes& data, const Bytes& spare) {
    Bytes msg(data);
    for (int i = 0; i < 6; ++i) msg.push_back(spare[i]);
    Symbols syms;
    for (size_t w = 0; w < msg.size() / 2; ++w) {
        syms.push_back(msg[2 * w + 1]);
        syms.push_back(msg[2 * w]);
    }
    const Symbols r = RefRemainder(syms, Rs10Generator(), 10, 0x409);
    std::vector<int> bits;
    for (int i = 7; i >= 0; --i)
        for (int k = 9; k >= 0; --k) bits.push_back((r[i] >> k) & 1);
    Bytes code;
    for (int w = 0; w < 5; ++w) {
        u32 word = 0;
        for (int k = 0; k < 16; ++k) word = (word << 1) | (u32)bits[16 * w + k];
        code.push_back((u8)(word & 0xFF));
        code.push_back((u8)(word >> 8));
    }
    return code;
}

Bytes FromHex(const char* s) {
    Bytes out;
    unsigned v;
    while (sscanf(s, "%2x", &v) == 1) {
        out.push_back((u8)v);
        s += 2;
        while (*s == ' ') ++s;
    }
    return out;
}

Bytes Rs9(const Bytes& msg) {
    Bytes p(9, 0xEE);
    NfcRs9Ecc(msg.data(), p.data());
    return p;
}

Bytes Rs10(const Bytes& data, const Bytes& spare) {
    Bytes c(10, 0xEE);
    Rs10Ecc(data.data(), spare.data(), c.data());
    return c;
}

std::vector<Bytes> Messages(size_t len, u32 seed) {
    std::vector<Bytes> m;
    m.push_back(Bytes(len, 0x00));
    m.push_back(Bytes(len, 0xFF));
    Bytes first(len, 0);
    first[0] = 0x01;
    m.push_back(first);
    Bytes last(len, 0);
    last[len - 1] = 0x80;
    m.push_back(last);
    std::mt19937 gen(seed);
    for (int n = 0; n < 10; ++n) {
        Bytes r(len);
        for (auto& x : r) x = (u8)(gen() & 0xFF);
        m.push_back(r);
    }
    return m;
}

Bytes WithTail(u8 fill, const char* tail, size_t tailLen) {
    Bytes m(512 + tailLen, fill);
    for (size_t i = 0; i < tailLen; ++i) m[512 + i] = (u8)tail[i];
    return m;
}

}  // namespace

TEST(NfcRs9Ecc, KnownAnswers) {
    EXPECT_EQ(Rs9(Bytes(519, 0x00)), FromHex("0F BD B0 78 C0 40 41 B5 28"));
    EXPECT_EQ(Rs9(WithTail(0x00, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7)),
              FromHex("0C E7 1C A0 93 3F 41 13 8F"));
    EXPECT_EQ(Rs9(Bytes(519, 0xFF)), Bytes(9, 0xFF));
    EXPECT_EQ(Rs9(WithTail(0xFF, "Bbt0\x01\xFF\xFF", 7)), FromHex("C8 7C A1 AC F5 D9 62 B7 EB"));
    EXPECT_EQ(Rs9(WithTail(0xFF, "1tbB\x01\xFF\xFF", 7)), FromHex("C8 2B 8B C6 30 9A EB 9B 35"));
}

TEST(NfcRs9Ecc, MatchesReference) {
    for (const Bytes& m : Messages(519, 3108u)) EXPECT_EQ(Rs9(m), RefRs9(m));
}

TEST(NfcRs9Ecc, GeneratorIsTheFormatsPolynomial) {
    const ReedSolomon& rs = NfcRs9Code();
    ASSERT_TRUE(rs.valid());
    const Symbols g = Rs9Generator();
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rs.generator(i), g[i]) << i;
    EXPECT_EQ(rs.generator(8), 1);
}

TEST(NfcRs9Ecc, CalcEccWritesBytes7To15Only) {
    const Bytes m = WithTail(0xFF, "Bbt0\x01\xFF\xFF", 7);
    Bytes out(16, 0xEE);
    calc_ecc(m.data(), out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), Bytes(7, 0xEE));
    EXPECT_EQ(Bytes(out.begin() + 7, out.end()), FromHex("C8 7C A1 AC F5 D9 62 B7 EB"));
}

TEST(Rs10Ecc, KnownAnswers) {
    const Bytes zero(512, 0x00);
    const Bytes ones(512, 0xFF);
    const Bytes spareZero(6, 0x00);
    const Bytes spareOnes(6, 0xFF);
    EXPECT_EQ(Rs10(zero, spareZero), Bytes(10, 0x00));
    EXPECT_EQ(Rs10(zero, spareOnes), FromHex("83 5D 1B FB F9 E3 C5 0A D1 CA"));
    EXPECT_EQ(Rs10(ones, spareOnes), FromHex("56 05 C9 71 3F 71 03 6B 1D 14"));
    Bytes one(512, 0x00);
    one[0] = 0x01;
    EXPECT_EQ(Rs10(one, spareZero), FromHex("AE E0 AB 37 51 1E C1 F0 3A 7B"));
}

TEST(Rs10Ecc, GeneratorIsTheFormatsTable) {
    const ReedSolomon& rs = Rs10Code();
    ASSERT_TRUE(rs.valid());
    const u16 gx[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};
    for (u32 i = 0; i <= 8; ++i) EXPECT_EQ(rs.generator(i), gx[i]) << i;
}

TEST(Rs10Ecc, MatchesReference) {
    std::mt19937 gen(4106u);
    for (const Bytes& d : Messages(512, 4106u)) {
        Bytes spare(6);
        for (auto& x : spare) x = (u8)(gen() & 0xFF);
        EXPECT_EQ(Rs10(d, spare), RefRs10(d, spare));
        EXPECT_EQ(Rs10(d, Bytes(6, 0xFF)), RefRs10(d, Bytes(6, 0xFF)));
    }
}

// ---------------------------------------------------------------------------

TEST(ReedSolomon, OtherGeneratorsAreParameters) {
    // GF(2^10) with the roots alpha^0 .. alpha^5.
    const ReedSolomon rs(10, 0x409, 0, 6);
    ASSERT_TRUE(rs.valid());
    const u16 g[7] = {288, 455, 17, 1006, 806, 63, 1};
    for (u32 i = 0; i <= 6; ++i) EXPECT_EQ(rs.generator(i), g[i]) << i;
    // Every generator has its roots where it was asked to.
    for (u32 i = 0; i < 6; ++i) {
        const u32 a = FieldPow(i, 10, 0x409);
        u32 acc = 0;
        for (int k = 6; k >= 0; --k) acc = FieldMul(acc, a, 10, 0x409) ^ rs.generator((u32)k);
        EXPECT_EQ(acc, 0u) << i;
    }
}

TEST(ReedSolomon, RefusesUnusableParameters) {
    EXPECT_FALSE(ReedSolomon(1, 0x3, 1, 4).valid());
    EXPECT_FALSE(ReedSolomon(17, 0x20009, 1, 4).valid());
    EXPECT_FALSE(ReedSolomon(9, 0x211, 1, 0).valid());
    EXPECT_FALSE(ReedSolomon(9, 0x211, 1, 17).valid());
    EXPECT_FALSE(ReedSolomon(9, 0x411, 1, 8).valid());  // another degree
    EXPECT_FALSE(ReedSolomon(4, 0x1F, 1, 4).valid());   // not primitive
    const ReedSolomon bad(4, 0x1F, 1, 4);
    const u16 msg[3] = {1, 2, 3};
    u16 parity[4] = {9, 9, 9, 9};
    bad.Encode(msg, 3, parity);
    for (u16 p : parity) EXPECT_EQ(p, 0);
}

TEST(SymbolStream, BitOrders) {
    const u16 syms[2] = {0x1A5, 0x003};  // 9-bit symbols
    struct Case {
        SymbolStreamOrder order;
        u32 lead;
        Bytes expected;
    };
    const Case cases[] = {
        // LSB-first stream, LSB-first symbols: 1 0100 1011 | 1100 0000 0...
        {{true, true}, 0, {0xA5, 0x07, 0x00}},
        // MSB-first stream, MSB-first symbols: 1 1010 0101 0000 0001 1
        {{false, false}, 0, {0xD2, 0x80, 0xC0}},
        // MSB-first stream, LSB-first symbols, four leading zero bits.
        {{false, true}, 4, {0x0A, 0x5E, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes out(3, 0xEE);
        PackSymbols(syms, 2, 9, c.order, c.lead, false, out.data());
        EXPECT_EQ(out, c.expected);
        if (c.lead == 0) {
            u16 back[2] = {0, 0};
            UnpackSymbols(out.data(), 18, 9, c.order, false, back);
            EXPECT_EQ(back[0], syms[0]);
            EXPECT_EQ(back[1], syms[1]);
        }
    }
    Bytes inv(3, 0);
    PackSymbols(syms, 2, 9, SymbolStreamOrder{true, true}, 0, true, inv.data());
    EXPECT_EQ(inv, Bytes({0x5A, 0xF8, 0xFF}));
}

// ---------------------------------------------------------------------------

TEST(NfcSectorLayout, InsertEccAndInterleave) {
    std::mt19937 gen(2110u);
    Bytes view(2112);
    for (auto& x : view) x = (u8)(gen() & 0xFF);
    Bytes page = view;
    ASSERT_TRUE(NfcRs9InsertPageEcc(page.data(), 2048, 64));
    for (int s = 0; s < 4; ++s) {
        Bytes msg(519);
        for (int i = 0; i < 512; ++i) msg[i] = view[512 * s + i];
        for (int i = 0; i < 7; ++i) msg[512 + i] = view[2048 + 16 * s + i];
        const Bytes parity(page.begin() + 2048 + 16 * s + 7, page.begin() + 2048 + 16 * s + 16);
        EXPECT_EQ(parity, RefRs9(msg)) << s;
    }
    // Everything else unchanged.
    for (int i = 0; i < 2112; ++i) {
        const bool parityByte = i >= 2048 && (i - 2048) % 16 >= 7;
        if (!parityByte) {
            ASSERT_EQ(page[i], view[i]) << i;
        }
    }
    Bytes out(2112, 0xEE);
    ASSERT_TRUE(NfcSectorInterleave(page.data(), out.data(), 2048, 64));
    for (u32 k = 0; k < 2112; ++k) {
        const u32 expected = (k % 528 < 512) ? 512 * (k / 528) + k % 528
                                             : 2048 + 16 * (k / 528) + (k % 528 - 512);
        ASSERT_EQ(out[k], page[expected]) << k;
    }
}

TEST(NfcSectorLayout, RefusesOtherGeometries) {
    Bytes page(4096 + 128, 0x11);
    Bytes out(page.size(), 0xEE);
    const Bytes before = page;
    struct Case {
        u32 main, spare;
    };
    for (const Case& c : {Case{0, 0}, Case{2000, 64}, Case{2048, 32}, Case{2048, 128}}) {
        EXPECT_FALSE(NfcRs9InsertPageEcc(page.data(), c.main, c.spare));
        EXPECT_FALSE(NfcSectorInterleave(page.data(), out.data(), c.main, c.spare));
    }
    EXPECT_EQ(page, before);
    EXPECT_EQ(out, Bytes(page.size(), 0xEE));
    EXPECT_TRUE(NfcRs9InsertPageEcc(page.data(), 4096, 128));
}
