// The 6-byte Monahans sector code: known answers and a reference computed
// bit by bit from the code's definition.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "bbm/EccGen.h"
#include "bbm/remap/MonahansEcc.h"

namespace {

using Code = std::array<u8, 6>;

Code Ecc(const std::vector<u8>& data, u8 mode) {
    Code c{};
    ECC_Monahans_6BYTE(data.data(), c.data(), mode);
    return c;
}

// The definition: 256 words, two planes of 8-bit values, 22 parities each
// (column and line parities over the bits whose index bit is 0, then over
// those whose index bit is 1), interleaved into a 48-bit number.
Code Reference(const std::vector<u8>& data, u8 mode) {
    unsigned long long code = 0;
    for (int s = 0; s < 2; ++s) {
        int p[22] = {};
        for (int k = 0; k < 256; ++k) {
            const unsigned w = mode == 2 ? (data[2 * k] << 8 | data[2 * k + 1]) : (data[2 * k] | data[2 * k + 1] << 8);
            for (int i = 0; i < 8; ++i) {
                const int bit = (w >> (2 * i + s)) & 1;
                for (int m = 0; m < 3; ++m) {
                    if (((i >> m) & 1) == 0) p[m] ^= bit;
                    else p[11 + m] ^= bit;
                }
                for (int m = 0; m < 8; ++m) {
                    if (((k >> m) & 1) == 0) p[3 + m] ^= bit;
                    else p[14 + m] ^= bit;
                }
            }
        }
        for (int q = 0; q < 22; ++q) code |= (unsigned long long)p[q] << (2 * q + s);
    }
    Code c{};
    for (int i = 0; i < 6; ++i) c[i] = (u8)(code >> (8 * i));
    return c;
}

TEST(ECC_Monahans_6BYTE, KnownAnswers) {
    std::vector<u8> d(512, 0);
    EXPECT_EQ(Ecc(d, 1), (Code{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Ecc(d, 2), (Code{0, 0, 0, 0, 0, 0}));
    d[0] = 0x01;  // bit 0 of word 0 in mode 1: every column and line parity of plane 0 "bit 0" set
    EXPECT_EQ(Ecc(d, 1), (Code{0x55, 0x55, 0x15, 0x00, 0x00, 0x00}));
    // In mode 2 the same byte is the high byte of word 0: bit 8, plane 0, bit 4 of the value.
    EXPECT_EQ(Ecc(d, 2), Reference(d, 2));
    EXPECT_NE(Ecc(d, 2), Ecc(d, 1));
}

TEST(ECC_Monahans_6BYTE, MatchesTheDefinition) {
    std::mt19937 rng(108);
    for (int run = 0; run < 40; ++run) {
        std::vector<u8> d(512);
        for (auto& b : d) b = (u8)rng();
        if (run == 0) std::fill(d.begin(), d.end(), 0xFF);
        for (u8 mode : {1, 2}) {
            const Code c = Ecc(d, mode);
            EXPECT_EQ(c, Reference(d, mode)) << run << " mode " << (int)mode;
            EXPECT_EQ(c[5] & 0xF0, 0) << run;
        }
    }
}

TEST(ECC_Monahans_6BYTE, ModesDifferOnlyInTheWordByteOrder) {
    std::mt19937 rng(7);
    std::vector<u8> d(512), swapped(512);
    for (auto& b : d) b = (u8)rng();
    for (int i = 0; i < 512; i += 2) {
        swapped[i] = d[i + 1];
        swapped[i + 1] = d[i];
    }
    EXPECT_EQ(Ecc(d, 1), Ecc(swapped, 2));
}

// Compute256 from its definition: LP/LPc over the indexes of the bytes of odd
// parity, CP/CPc over the bit numbers of the 1 bits of the XOR of all bytes.
std::array<u8, 3> Ref256(const u8* d) {
    int lp = 0, lpc = 0, t = 0;
    for (int i = 0; i < 256; ++i) {
        t ^= d[i];
        if (__builtin_parity(d[i])) {
            lp ^= i;
            lpc ^= 255 - i;
        }
    }
    int cp = 0, cpc = 0;
    for (int b = 0; b < 8; ++b)
        if ((t >> b) & 1) {
            cp ^= b;
            cpc ^= 7 - b;
        }
    const auto pairs = [](int a, int c, int from) {
        int v = 0;
        for (int k = 0; k < 4; ++k) v = v << 2 | ((a >> (from - k)) & 1) << 1 | ((c >> (from - k)) & 1);
        return v;
    };
    const int b2 = (((cp >> 2) & 1) << 7) | (((cpc >> 2) & 1) << 6) | (((cp >> 1) & 1) << 5) |
                   (((cpc >> 1) & 1) << 4) | ((cp & 1) << 3) | ((cpc & 1) << 2);
    return {(u8)~pairs(lp, lpc, 7), (u8)~pairs(lp, lpc, 3), (u8)~b2};
}

TEST(Compute256, MatchesTheDefinition) {
    std::mt19937 rng(201);
    for (int run = 0; run < 60; ++run) {
        std::vector<u8> d(256, 0);
        if (run < 32)  // single bits first, then random bytes
            d[(run * 37) % 256] = (u8)(1u << (run % 8));
        else
            for (auto& b : d) b = (u8)rng();
        std::array<u8, 3> e{};
        Compute256(d.data(), e.data());
        EXPECT_EQ(e, Ref256(d.data())) << run;
        EXPECT_EQ(e[2] & 3, 3) << run;
    }
    std::vector<u8> zero(256, 0);
    std::array<u8, 3> e{};
    Compute256(zero.data(), e.data());
    EXPECT_EQ(e, (std::array<u8, 3>{0xFF, 0xFF, 0xFF}));
}

TEST(ECC_Monahans_2_3BByte, KnownAnswersAndHalves) {
    std::vector<u8> d(512, 0);
    Code c{};
    ECC_Monahans_2_3BByte(d.data(), c.data());
    EXPECT_EQ(c, (Code{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    d[0] = 0x01;  // the pair exchange moves it to index 1
    ECC_Monahans_2_3BByte(d.data(), c.data());
    EXPECT_EQ(c, (Code{0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}));
    // Each half is Compute256 of its pair-exchanged copy.
    std::mt19937 rng(2);
    for (auto& b : d) b = (u8)rng();
    ECC_Monahans_2_3BByte(d.data(), c.data());
    for (int h = 0; h < 2; ++h) {
        std::vector<u8> half(d.begin() + 256 * h, d.begin() + 256 * h + 256);
        for (int i = 0; i < 256; i += 2) std::swap(half[i], half[i + 1]);
        EXPECT_EQ((std::array<u8, 3>{c[3 * h], c[3 * h + 1], c[3 * h + 2]}), Ref256(half.data())) << h;
    }
}

}  // namespace
