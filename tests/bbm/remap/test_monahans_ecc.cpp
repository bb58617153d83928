// The 6-byte Monahans sector code: known answers and a reference computed
// bit by bit from the code's definition.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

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

}  // namespace
