// The RBA table page: field bytes, entry fit, and the sector code against
// its known answers and a bit-serial division by the code's generator.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/remap/RbaBbtPage.h"

namespace {

using Bytes = std::vector<u8>;

// M(x) * x^56 mod g(x) bit by bit, g = x^52 + ... (bit i = coefficient of x^i).
Bytes ReferenceEcc(const Bytes& message) {
    const unsigned long long g = 0x14523043AB86ABull;
    const unsigned long long top = 1ull << 52;
    unsigned long long r = 0;
    auto feed = [&](int bit) {
        const bool out = ((r >> 51) & 1) != (bit != 0);
        r = (r << 1) & (top - 1);
        if (out) r ^= g & (top - 1);
    };
    for (u8 b : message)
        for (int i = 7; i >= 0; --i) feed((b >> i) & 1);
    for (int i = 0; i < 4; ++i) feed(0);
    Bytes out(7);
    for (int i = 0; i < 7; ++i) out[i] = (u8)(r >> (8 * (6 - i)));
    return out;
}

Bytes SectorEcc(const Bytes& sector) {
    Bytes out(7);
    RbaBbtPage::SectorEcc(sector.data(), out.data());
    return out;
}

TEST(RbaBbtPage, SectorCodeKnownAnswers) {
    EXPECT_EQ(SectorEcc(Bytes(512, 0xFF)), (Bytes{0x0E, 0xAB, 0xB0, 0x22, 0xD0, 0x28, 0x3A}));
    EXPECT_EQ(SectorEcc(Bytes(512, 0x00)), (Bytes{0x09, 0x2F, 0x23, 0xD9, 0x17, 0xCE, 0xF6}));
    Bytes zero(521, 0), out(7, 0x55);
    ASSERT_TRUE(RbaBbtPage::CalculateECC(zero.data(), out.data(), 4224, 4172, 4, 521, 7));
    EXPECT_EQ(out, Bytes(7, 0));
    EXPECT_FALSE(RbaBbtPage::CalculateECC(zero.data(), out.data(), 4224, 4172, 5, 521, 7));
}

TEST(RbaBbtPage, SectorCodeMatchesBitSerialDivision) {
    std::mt19937 rng(193);
    for (int run = 0; run < 20; ++run) {
        Bytes sector(512);
        for (auto& b : sector) b = (u8)rng();
        Bytes message = sector;
        message.insert(message.end(), 9, 0xFF);
        const Bytes got = SectorEcc(sector);
        EXPECT_EQ(got, ReferenceEcc(message)) << run;
        EXPECT_EQ(got[0] & 0xF0, 0) << run;
    }
    EXPECT_EQ(SectorEcc(Bytes(512, 0xFF)), ReferenceEcc(Bytes(521, 0xFF)));
}

TEST(RbaBbtPage, FieldsMostSignificantByteFirst) {
    Bytes page(2112, 0xAA);
    const u32 bad[2] = {5, 0x01020304}, repl[2] = {1022, 0xA0B0C0D0};
    ASSERT_TRUE(RbaBbtPage::MainBuild(page.data(), 2048, {RbaBbtPage::kSignature, 2, 1021}, bad, repl, 2));
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 28),
              (Bytes{0x81, 0x92, 0xA5, 0xA7, 0, 0, 0, 2, 0, 0, 0x03, 0xFD, 0, 0, 0, 5, 0, 0, 0x03, 0xFE, 1, 2, 3, 4,
                     0xA0, 0xB0, 0xC0, 0xD0}));
    for (u32 i = 28; i < 2048; ++i) ASSERT_EQ(page[i], 0) << i;
    EXPECT_EQ(page[2048], 0xAA);  // the spare area is not the main builder's
    RbaBbtPage::SpareBuild(page.data(), 2048, 64);
    for (u32 s = 0; s < 4; ++s) {
        const Bytes sector(page.begin() + 512 * s, page.begin() + 512 * (s + 1));
        for (u32 i = 0; i < 9; ++i) EXPECT_EQ(page[2048 + 16 * s + i], 0xFF);
        EXPECT_EQ(Bytes(page.begin() + 2048 + 16 * s + 9, page.begin() + 2048 + 16 * s + 16), SectorEcc(sector)) << s;
    }
    // Entries that do not fit are refused, the header is still written.
    EXPECT_EQ(RbaBbtPage::EntriesFit(2048), 254u);
    std::vector<u32> many(255, 7);
    EXPECT_FALSE(RbaBbtPage::MainBuild(page.data(), 2048, {RbaBbtPage::kSignature, 0, 0}, many.data(), many.data(), 255));
    EXPECT_EQ(page[0], 0x81);
    EXPECT_EQ(page[12], 0);
    // A small spare area takes only the codes that fit.
    Bytes small(2048 + 40, 0x11);
    RbaBbtPage::SpareBuild(small.data(), 2048, 40);
    for (u32 i = 2048 + 32; i < small.size(); ++i) EXPECT_EQ(small[i], 0xFF) << i;
}

}  // namespace
