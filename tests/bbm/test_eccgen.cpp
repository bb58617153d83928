// Software Hamming codes and byte-order helpers.
#include "bbm/EccGen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

// Plain reference: P_m / Q_m straight from the definition, bit by bit.
struct RefParities {
    int p[12];
    int q[12];
};

RefParities RefHamming(const Bytes& d) {
    RefParities r;
    for (int m = 0; m < 12; ++m) r.p[m] = r.q[m] = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        for (int b = 0; b < 8; ++b) {
            if (!((d[i] >> b) & 1)) continue;
            const int pos = (int)(8 * i + b);
            for (int m = 0; m < 12; ++m) {
                if ((pos >> m) & 1) {
                    r.p[m] ^= 1;
                } else {
                    r.q[m] ^= 1;
                }
            }
        }
    }
    return r;
}

// A layout entry: 'P' or 'Q' and the position bit.
struct Cell {
    char kind;
    int bit;
};

// Bytes of a layout given bit 7 first, as the format tables write it.
Bytes Layout(const RefParities& r, const Cell cells[3][8]) {
    Bytes out(3, 0);
    for (int byte = 0; byte < 3; ++byte) {
        for (int k = 0; k < 8; ++k) {
            const Cell& c = cells[byte][k];
            const int v = (c.kind == 'P') ? r.p[c.bit] : r.q[c.bit];
            if (v) out[byte] |= (u8)(0x80 >> k);
        }
    }
    return out;
}

const Cell kEccGen3Layout[3][8] = {
    {{'P', 6}, {'Q', 6}, {'P', 5}, {'Q', 5}, {'P', 4}, {'Q', 4}, {'P', 3}, {'Q', 3}},
    {{'P', 10}, {'Q', 10}, {'P', 9}, {'Q', 9}, {'P', 8}, {'Q', 8}, {'P', 7}, {'Q', 7}},
    {{'P', 2}, {'Q', 2}, {'P', 1}, {'Q', 1}, {'P', 0}, {'Q', 0}, {'P', 11}, {'Q', 11}},
};

const Cell kMakeEcc512Layout[3][8] = {
    {{'P', 6}, {'Q', 6}, {'P', 5}, {'Q', 5}, {'Q', 4}, {'P', 4}, {'Q', 3}, {'P', 3}},
    {{'P', 10}, {'Q', 10}, {'P', 9}, {'Q', 9}, {'P', 8}, {'Q', 8}, {'P', 7}, {'Q', 7}},
    {{'P', 2}, {'Q', 2}, {'P', 1}, {'Q', 1}, {'P', 0}, {'Q', 0}, {'P', 11}, {'Q', 11}},
};

// Reference of make_ecc_512byte in the byte-offset / bit-number terms of the
// sector-ECC table: a = byte offset (a0..a8), b = bit number (b0..b2).
u32 RefMakeEcc512Byte(const Bytes& d) {
    auto parity = [&](auto cond) {
        int x = 0;
        for (int a = 0; a < 512; ++a)
            for (int b = 0; b < 8; ++b)
                if (((d[a] >> b) & 1) && cond(a, b)) x ^= 1;
        return (u32)x;
    };
    u32 e = 0;
    for (int k = 1; k <= 8; ++k) {
        e |= parity([k](int a, int) { return ((a >> k) & 1) == 0; }) << (2 * k - 2);
        e |= parity([k](int a, int) { return ((a >> k) & 1) == 1; }) << (2 * k - 1);
    }
    for (int j = 0; j < 3; ++j) {
        e |= parity([j](int, int b) { return ((b >> j) & 1) == 0; }) << (16 + 2 * j);
        e |= parity([j](int, int b) { return ((b >> j) & 1) == 1; }) << (17 + 2 * j);
    }
    e |= parity([](int a, int) { return (a & 1) == 0; }) << 22;
    e |= parity([](int a, int) { return (a & 1) == 1; }) << 23;
    return ~e & 0xFFFFFFu;
}

// Reference of make_ecc_3byte as the spare-code table writes it.
u32 RefMakeEcc3Byte(const u8* d) {
    auto bytePar = [&](int i) {
        int x = 0;
        for (int b = 0; b < 8; ++b) x ^= (d[i] >> b) & 1;
        return (u32)x;
    };
    auto colPar = [&](int j, int val) {
        int x = 0;
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 8; ++b)
                if (((b >> j) & 1) == val) x ^= (d[i] >> b) & 1;
        return (u32)x;
    };
    u32 e = 0;
    e |= (bytePar(0) ^ bytePar(1)) << 0;
    e |= bytePar(2) << 1;
    e |= colPar(0, 0) << 2;
    e |= colPar(0, 1) << 3;
    e |= colPar(1, 0) << 4;
    e |= colPar(1, 1) << 5;
    e |= colPar(2, 0) << 6;
    e |= colPar(2, 1) << 7;
    e |= (bytePar(0) ^ bytePar(2)) << 8;
    e |= bytePar(1) << 9;
    return ~e & 0x3FFu;
}

Bytes EccGen3Bytes(const Bytes& d, bool invert) {
    EccGen3(d.data(), invert);
    return Bytes(ecc_gen, ecc_gen + 3);
}

Bytes MakeEcc512Bytes(const Bytes& d) {
    make_ecc_512(d.data());
    return Bytes(ecc_gen, ecc_gen + 3);
}

Bytes Complement(Bytes b) {
    for (auto& x : b) x = (u8)~x;
    return b;
}

// Test sectors: edge patterns and random ones from a fixed seed.
std::vector<Bytes> Sectors() {
    std::vector<Bytes> s;
    s.push_back(Bytes(512, 0x00));
    s.push_back(Bytes(512, 0xFF));
    Bytes first(512, 0);
    first[0] = 0x01;
    s.push_back(first);
    Bytes last(512, 0);
    last[511] = 0x80;
    s.push_back(last);
    std::mt19937 gen(20240611u);
    for (int n = 0; n < 40; ++n) {
        Bytes r(512);
        for (auto& x : r) x = (u8)(gen() & 0xFF);
        s.push_back(r);
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------

struct HammingKnownAnswer {
    int index;  // byte set, -1 for none
    u8 value;
    u8 fill;
    u8 eccGen3[3];
    u8 makeEcc512[3];
};

TEST(SwHammingEcc, KnownAnswers) {
    const HammingKnownAnswer cases[] = {
        {-1, 0, 0x00, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}},
        {-1, 0, 0xFF, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}},
        {0, 0x01, 0x00, {0x55, 0x55, 0x55}, {0x5A, 0x55, 0x55}},
        {511, 0x80, 0x00, {0xAA, 0xAA, 0xAA}, {0xA5, 0xAA, 0xAA}},
        {1, 0x01, 0x00, {0x56, 0x55, 0x55}, {0x59, 0x55, 0x55}},
    };
    for (const auto& c : cases) {
        Bytes d(512, c.fill);
        if (c.index >= 0) d[c.index] = c.value;
        SCOPED_TRACE(c.index);
        EXPECT_EQ(EccGen3Bytes(d, false), Bytes(c.eccGen3, c.eccGen3 + 3));
        EXPECT_EQ(EccGen3Bytes(d, true), Complement(Bytes(c.eccGen3, c.eccGen3 + 3)));
        EXPECT_EQ(MakeEcc512Bytes(d), Bytes(c.makeEcc512, c.makeEcc512 + 3));
    }
    Bytes d(512, 0);
    d[0] = 0x02;
    EXPECT_EQ(EccGen3Bytes(d, false)[2], 0x59);
    EXPECT_EQ(MakeEcc512Bytes(d)[2], 0x59);
}

TEST(SwHammingEcc, MatchesBitSerialReference) {
    for (const Bytes& d : Sectors()) {
        const RefParities r = RefHamming(d);
        EXPECT_EQ(EccGen3Bytes(d, false), Layout(r, kEccGen3Layout));
        EXPECT_EQ(EccGen3Bytes(d, true), Complement(Layout(r, kEccGen3Layout)));
        EXPECT_EQ(MakeEcc512Bytes(d), Layout(r, kMakeEcc512Layout));
    }
}

TEST(SwHammingEcc, EverySingleBitPosition) {
    Bytes d(512, 0);
    for (int pos = 0; pos < 4096; ++pos) {
        d[pos / 8] = (u8)(1u << (pos % 8));
        const RefParities r = RefHamming(d);
        ASSERT_EQ(EccGen3Bytes(d, false), Layout(r, kEccGen3Layout)) << "bit " << pos;
        ASSERT_EQ(MakeEcc512Bytes(d), Layout(r, kMakeEcc512Layout)) << "bit " << pos;
        d[pos / 8] = 0;
    }
}

TEST(SwHammingEcc, EachCallReplacesTheSharedResult) {
    Bytes one(512, 0);
    one[0] = 0x01;
    EccGen3(one.data(), false);
    EccGen3(Bytes(512, 0).data(), true);
    EXPECT_EQ(Bytes(ecc_gen, ecc_gen + 3), Bytes({0xFF, 0xFF, 0xFF}));
    make_ecc_512(one.data());
    EXPECT_EQ(Bytes(ecc_gen, ecc_gen + 3), Bytes({0x5A, 0x55, 0x55}));
}

TEST(SwHammingEcc, ParityCoreGivesPositionXor) {
    Bytes d(512, 0);
    d[3] = 0x20;    // position 29
    d[100] = 0x01;  // position 800
    const SwHammingParities h = SwHammingParity(d.data(), 512, 12);
    EXPECT_EQ(h.p, (u32)(29 ^ 800));
    EXPECT_EQ(h.q, (u32)((4095 - 29) ^ (4095 - 800)));
}

Bytes Hamming3Byte(const Bytes& d, u8 width) {
    u8 out[3] = {0x5A, 0x5A, 0x5A};
    ECC_Hamming_3BYTE(d.data(), out, width);
    return Bytes(out, out + 3);
}

TEST(EccHamming3Byte, KnownAnswers) {
    const struct {
        u32 byte;
        u8 value;
        u8 width;
        Bytes code;
    } cases[] = {
        {0, 0x01, 1, {0xFF, 0x00, 0x0F}},
        {0, 0x01, 2, {0xF7, 0x08, 0x0F}},  // the high byte of word 0: position 8
        {1, 0x01, 2, {0xFF, 0x00, 0x0F}},  // the low byte of word 0: position 0
        {511, 0x80, 1, {0x00, 0xFF, 0xF0}},
        {511, 0x80, 2, {0x08, 0xF7, 0xF0}},  // position 16 * 255 + 7
    };
    for (const auto& c : cases) {
        Bytes d(512, 0);
        d[c.byte] = c.value;
        EXPECT_EQ(Hamming3Byte(d, c.width), c.code) << c.byte << " width " << (int)c.width;
    }
    for (u8 width : {1, 2}) {
        EXPECT_EQ(Hamming3Byte(Bytes(512, 0x00), width), Bytes(3, 0x00));
        EXPECT_EQ(Hamming3Byte(Bytes(512, 0xFF), width), Bytes(3, 0x00));
    }
}

TEST(EccHamming3Byte, EveryPositionOfBothWidths) {
    Bytes d(512, 0);
    for (u32 pos = 0; pos < 4096; ++pos) {
        const u32 q = 4095 - pos;
        const Bytes want = {(u8)(q & 0xFF), (u8)(pos & 0xFF), (u8)(((pos >> 8) << 4) | (q >> 8))};
        d[pos / 8] = (u8)(1u << (pos % 8));
        ASSERT_EQ(Hamming3Byte(d, 1), want) << pos;
        d[pos / 8] = 0;
        // Width 2: bit j of word n sits in byte 2n (j >= 8) or 2n + 1.
        const u32 n = pos / 16, j = pos % 16;
        d[2 * n + (j >= 8 ? 0 : 1)] = (u8)(1u << (j % 8));
        ASSERT_EQ(Hamming3Byte(d, 2), want) << pos;
        d[2 * n + (j >= 8 ? 0 : 1)] = 0;
    }
}

TEST(MakeEcc512Byte, KnownAnswers) {
    Bytes d(512, 0);
    EXPECT_EQ(make_ecc_512byte(d.data()), 0xFFFFFFu);
    d[0] = 0x01;
    EXPECT_EQ(make_ecc_512byte(d.data()), 0xAAAAAAu);
}

TEST(MakeEcc512Byte, MatchesReference) {
    for (const Bytes& d : Sectors()) EXPECT_EQ(make_ecc_512byte(d.data()), RefMakeEcc512Byte(d));
    Bytes d(512, 0);
    for (int pos : {0, 7, 8, 9, 100, 2047, 2048, 4088, 4095}) {
        d.assign(512, 0);
        d[pos / 8] = (u8)(1u << (pos % 8));
        EXPECT_EQ(make_ecc_512byte(d.data()), RefMakeEcc512Byte(d)) << "bit " << pos;
    }
}

// ComputeECC_V1: ~(P >> 8), ~(P & FF), ~(Q >> 8), ~(Q & FF).
Bytes RefComputeEccV1(const Bytes& d) {
    const RefParities r = RefHamming(d);
    u32 p = 0, q = 0;
    for (int m = 0; m < 12; ++m) {
        p |= (u32)r.p[m] << m;
        q |= (u32)r.q[m] << m;
    }
    return {(u8)~(p >> 8), (u8)~p, (u8)~(q >> 8), (u8)~q};
}

TEST(ComputeEccV1, KnownAnswersAndReference) {
    struct Case {
        u8 fill;
        int index;  // byte set to value, -1 for none
        u8 value;
        Bytes code;
    };
    const Case cases[] = {
        {0x00, -1, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0xFF, -1, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x00, 3, 0x10, {0xFF, 0xE3, 0xF0, 0x1C}},
    };
    for (const auto& c : cases) {
        Bytes d(512, c.fill);
        if (c.index >= 0) d[(size_t)c.index] = c.value;
        u8 out[4];
        ComputeECC_V1(d.data(), out);
        EXPECT_EQ(Bytes(out, out + 4), c.code) << (int)c.fill << " " << c.index;
    }
    for (const Bytes& d : Sectors()) {
        u8 out[4];
        ComputeECC_V1(d.data(), out);
        EXPECT_EQ(Bytes(out, out + 4), RefComputeEccV1(d));
        EXPECT_EQ(out[0] & 0xF0, 0xF0);
        EXPECT_EQ(out[2] & 0xF0, 0xF0);
    }
}

TEST(MakeEcc3Byte, KnownAnswerAndReference) {
    const u8 zero[3] = {0, 0, 0};
    EXPECT_EQ(make_ecc_3byte(zero), 0x3FFu);
    std::mt19937 gen(7u);
    for (int n = 0; n < 200; ++n) {
        u8 d[3];
        for (auto& x : d) x = (u8)(gen() & 0xFF);
        EXPECT_EQ(make_ecc_3byte(d), RefMakeEcc3Byte(d));
    }
    for (int pos = 0; pos < 24; ++pos) {
        u8 d[3] = {0, 0, 0};
        d[pos / 8] = (u8)(1u << (pos % 8));
        EXPECT_EQ(make_ecc_3byte(d), RefMakeEcc3Byte(d)) << "bit " << pos;
    }
    const u8 ones[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(make_ecc_3byte(ones), RefMakeEcc3Byte(ones));
}

TEST(ParityCode, BitsAndTheirXor) {
    int out[9];
    parity_code(0xA1, out);
    const int expected[9] = {1, 0, 0, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    parity_code(0x03, out);
    EXPECT_EQ(out[8], 0);
}

// ---------------------------------------------------------------------------

TEST(ByteOrder, ValueSwaps) {
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapBytes16(0xA1B2), 0xB2A1);
    EXPECT_EQ(SwapBytes32If(0x11223344u, true), 0x44332211u);
    EXPECT_EQ(SwapBytes32If(0x11223344u, false), 0x11223344u);
}

TEST(ByteOrder, ReverseBits8) {
    for (u32 x = 0; x < 256; ++x) {
        u32 expected = 0;
        for (int i = 0; i < 8; ++i) expected |= ((x >> i) & 1u) << (7 - i);
        EXPECT_EQ(ReverseBits8((u8)x), expected);
    }
}

struct GroupCase {
    const char* name;
    void (*op)(u8*, u32);
    u32 len;
    Bytes expected;  // of the input 00 01 02 ... 09
};

void Size2(u8* b, u32 n) { SwapGroups(b, n, 2); }
void Size4(u8* b, u32 n) { SwapGroups(b, n, 4); }
void Size3(u8* b, u32 n) { SwapGroups(b, n, 3); }

TEST(ByteOrder, BufferGroups) {
    const GroupCase cases[] = {
        {"pairs", SwapPairs, 10, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8}},
        {"pairs, partial group kept", SwapPairs, 9, {1, 0, 3, 2, 5, 4, 7, 6, 8, 9}},
        {"quads", ReverseQuads, 8, {3, 2, 1, 0, 7, 6, 5, 4, 8, 9}},
        {"quads, partial group kept", ReverseQuads, 10, {3, 2, 1, 0, 7, 6, 5, 4, 8, 9}},
        {"triples", SwapTriples, 9, {2, 1, 0, 5, 4, 3, 8, 7, 6, 9}},
        {"triples, partial group kept", SwapTriples, 10, {2, 1, 0, 5, 4, 3, 8, 7, 6, 9}},
        {"groups of 2", Size2, 10, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8}},
        {"groups of 4", Size4, 8, {3, 2, 1, 0, 7, 6, 5, 4, 8, 9}},
        {"groups of 3: nothing", Size3, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        Bytes b = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        c.op(b.data(), c.len);
        EXPECT_EQ(b, c.expected) << c.name;
    }
}

TEST(ByteOrder, PairsOver256Bytes) {
    Bytes b(258);
    for (size_t i = 0; i < b.size(); ++i) b[i] = (u8)i;
    SwapPairs(b.data(), 256);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[254], 255);
    EXPECT_EQ(b[255], 254);
    EXPECT_EQ(b[256], 0);  // 256 wraps in the byte value
    EXPECT_EQ(b[257], 1);
}

// ---------------------------------------------------------------------------

TEST(SwapEndianConvert, Messages) {
    EXPECT_STREQ(kMsgWrongParameters1, "wrong parameters 1\n");
    EXPECT_STREQ(kMsgWrongParametersA, "wrong parameters A\n");
    EXPECT_STREQ(kMsgWrongParameters2, "wrong parameters 2\n");
    EXPECT_STREQ(kMsgBBTableFlexmemcpyError, "BBTable_Flexmemcpy Error\n");
    EXPECT_STREQ(kMsgFlexmemcpyError, "Flexmemcpy Error\n");
    EXPECT_EQ(SwapEndianMessage(kByteOrderOk), nullptr);
    EXPECT_EQ(SwapEndianMessage(kByteOrderNoBuffer), kMsgWrongParameters1);
    EXPECT_EQ(SwapEndianMessage(kByteOrderBadLength), kMsgWrongParametersA);
    EXPECT_EQ(SwapEndianMessage(kByteOrderBadWidth), kMsgWrongParameters2);
}

struct SwapCase {
    const char* name;
    u32 width;
    u32 len;
    bool inPlace;
    u32 busBits;
    ByteOrderStatus status;
    Bytes expected;  // destination after the call; source 10 11 12 ... 17
};

TEST(SwapEndianConvert, Cases) {
    const Bytes src0 = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    const Bytes blank(8, 0xEE);
    const Bytes pairs = {0x11, 0x10, 0x13, 0x12, 0x15, 0x14, 0x17, 0x16};
    const Bytes quads = {0x13, 0x12, 0x11, 0x10, 0x17, 0x16, 0x15, 0x14};
    const SwapCase cases[] = {
        {"8 copies", 8, 8, false, 8, kByteOrderOk, src0},
        {"8 in place does nothing", 8, 8, true, 8, kByteOrderOk, src0},
        {"16", 16, 8, false, 8, kByteOrderOk, pairs},
        {"16 in place", 16, 8, true, 8, kByteOrderOk, pairs},
        {"32", 32, 8, false, 8, kByteOrderOk, quads},
        {"32 in place", 32, 8, true, 8, kByteOrderOk, quads},
        {"width 0 is the bus width", 0, 8, false, 16, kByteOrderOk, pairs},
        {"len 0 is the page size", 16, 0, false, 8, kByteOrderOk,
         {0x11, 0x10, 0x13, 0x12, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"16 odd length", 16, 7, false, 8, kByteOrderBadLength, blank},
        {"16 odd length in place", 16, 7, true, 8, kByteOrderBadLength, src0},
        {"32 length not a multiple of 4", 32, 6, false, 8, kByteOrderBadLength, blank},
        {"other width", 24, 8, false, 8, kByteOrderBadWidth, blank},
        {"bus width 0 and width 0", 0, 8, false, 0, kByteOrderBadWidth, blank},
    };
    for (const auto& c : cases) {
        Bytes src = src0;
        Bytes dst = blank;
        const ByteOrderStatus st = SwapEndianConvert(src.data(), c.len, c.inPlace ? nullptr : dst.data(),
                                                     c.width, c.busBits, 4);
        EXPECT_EQ(st, c.status) << c.name;
        EXPECT_EQ(c.inPlace ? src : dst, c.expected) << c.name;
        if (!c.inPlace) {
            EXPECT_EQ(src, src0) << c.name;
        }
    }
}

TEST(SwapEndianConvert, NoBuffer) {
    Bytes dst(4, 0xEE);
    EXPECT_EQ(SwapEndianConvert(nullptr, 4, nullptr, 16, 8, 4), kByteOrderNoBuffer);
    EXPECT_EQ(SwapEndianConvert(nullptr, 4, dst.data(), 16, 8, 4), kByteOrderNoBuffer);
    EXPECT_EQ(dst, Bytes(4, 0xEE));
}

TEST(FlexmemcpyConvert, Cases) {
    const Bytes words = {0x00, 0x12, 0x00, 0x34};
    Bytes dst(4, 0xEE);
    EXPECT_EQ(FlexmemcpyConvert(dst.data(), words.data(), 2, 8, 16, 99), kByteOrderOk);
    EXPECT_EQ(dst, Bytes({0x12, 0x34, 0xEE, 0xEE}));

    dst.assign(4, 0xEE);
    EXPECT_EQ(FlexmemcpyConvert(dst.data(), words.data(), 2, 16, 8, 99), kByteOrderOk);
    EXPECT_EQ(dst, words);

    // Width 0 takes the bus width, count 0 the page words.
    dst.assign(4, 0xEE);
    EXPECT_EQ(FlexmemcpyConvert(dst.data(), words.data(), 0, 0, 8, 2), kByteOrderOk);
    EXPECT_EQ(dst, Bytes({0x12, 0x34, 0xEE, 0xEE}));

    dst.assign(4, 0xEE);
    EXPECT_EQ(FlexmemcpyConvert(dst.data(), words.data(), 2, 32, 8, 2), kByteOrderBadWidth);
    EXPECT_EQ(dst, Bytes(4, 0xEE));

    Bytes inPlace = {0xA0, 0x01, 0xA1, 0x02, 0xA2, 0x03};
    EXPECT_EQ(FlexmemcpyConvert(inPlace.data(), inPlace.data(), 3, 8, 8, 0), kByteOrderOk);
    EXPECT_EQ(Bytes(inPlace.begin(), inPlace.begin() + 3), Bytes({0x01, 0x02, 0x03}));
}

// ---------------------------------------------------------------- ADI sector code

namespace {

// The placement of the ADI code by bus width, as the format gives it.
const Cell kAdiLayout8[3][8] = {
    {{'P', 8}, {'Q', 8}, {'P', 7}, {'Q', 7}, {'P', 6}, {'Q', 6}, {'P', 5}, {'Q', 5}},
    {{'P', 0}, {'Q', 0}, {'P', 11}, {'Q', 11}, {'P', 10}, {'Q', 10}, {'P', 9}, {'Q', 9}},
    {{'P', 4}, {'Q', 4}, {'P', 3}, {'Q', 3}, {'P', 2}, {'Q', 2}, {'P', 1}, {'Q', 1}},
};
const Cell kAdiLayout16[3][8] = {
    {{'P', 9}, {'Q', 9}, {'P', 8}, {'Q', 8}, {'P', 7}, {'Q', 7}, {'P', 6}, {'Q', 6}},
    {{'P', 1}, {'Q', 1}, {'P', 0}, {'Q', 0}, {'P', 11}, {'Q', 11}, {'P', 10}, {'Q', 10}},
    {{'P', 5}, {'Q', 5}, {'P', 4}, {'Q', 4}, {'P', 3}, {'Q', 3}, {'P', 2}, {'Q', 2}},
};

Bytes Adi(const Bytes& d, u32 wordSize) {
    // Bytes around the output show that only out[0..2] is written.
    Bytes out(5, 0x5A);
    AdiSectorEcc(d.data(), wordSize, out.data() + 1);
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(out[4], 0x5A);
    return Bytes(out.begin() + 1, out.begin() + 4);
}

}  // namespace

TEST(AdiSectorEcc, KnownAnswers) {
    struct Case {
        const char* what;
        Bytes sector;
        Bytes ecc8, ecc16;
    };
    Bytes bit0(512, 0x00);
    bit0[0] = 0x01;
    const std::vector<Case> cases = {
        {"zeros", Bytes(512, 0x00), {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {"ones", Bytes(512, 0xFF), {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {"byte 0 bit 0", bit0, {0xAA, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Adi(c.sector, 1), c.ecc8) << c.what;
        EXPECT_EQ(Adi(c.sector, 2), c.ecc16) << c.what;
    }
}

TEST(AdiSectorEcc, BothWidthsMatchThePlacementTable) {
    std::vector<Bytes> sectors = Sectors();
    Bytes d(512, 0);
    for (int pos : {1, 7, 8, 4095, 2048, 1234}) {
        d[pos / 8] = (u8)(1u << (pos % 8));
        sectors.push_back(d);
        d[pos / 8] = 0;
    }
    for (const Bytes& s : sectors) {
        const RefParities r = RefHamming(s);
        EXPECT_EQ(Adi(s, 1), Complement(Layout(r, kAdiLayout8)));
        EXPECT_EQ(Adi(s, 2), Complement(Layout(r, kAdiLayout16)));
    }
}
