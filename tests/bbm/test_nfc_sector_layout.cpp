// Sector layout of the 2112-byte boot-control pages and their sector codes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "BootHeaderRef.h"
#include "bbm/NfcSectorLayout.h"

namespace {

using Bytes = std::vector<u8>;

TEST(NfcSectorLayout, Offsets) {
    EXPECT_EQ(NfcSectorLayout::PageOffset(0), 0u);
    EXPECT_EQ(NfcSectorLayout::PageOffset(511), 511u);
    EXPECT_EQ(NfcSectorLayout::PageOffset(512), 528u);
    EXPECT_EQ(NfcSectorLayout::PageOffset(824), 840u);  // block number of header entry 15
    EXPECT_EQ(NfcSectorLayout::PageOffset(2047), 2047u + 48u);
    EXPECT_EQ(NfcSectorLayout::SpareOffset(0, 6), 518u);
    EXPECT_EQ(NfcSectorLayout::SpareOffset(3, 15), 2111u);
    EXPECT_EQ(NfcSectorLayout::SectorOffset(2), 1056u);
}

TEST(NfcSectorLayout, SectorEccKnownAnswers) {
    Bytes sector(512, 0);
    EXPECT_EQ(NfcSectorLayout::SectorEcc(sector.data()), 0xFFFFFFu);
    sector[0] = 0x01;  // every parity over an address bit 0 flips
    EXPECT_EQ(NfcSectorLayout::SectorEcc(sector.data()), 0xAAAAAAu);
}

// The code of every sector goes to its spare bytes 6..8 (least significant
// byte first), the spare code to bytes 9 and 10; nothing else changes.
TEST(NfcSectorLayout, CodesWrittenIntoEachSector) {
    std::mt19937 gen(2110u);
    for (int round = 0; round < 4; ++round) {
        Bytes page(NfcSectorLayout::kPageBytes);
        for (auto& b : page) b = (u8)gen();
        if (round == 0) std::fill(page.begin(), page.end(), 0);
        const Bytes before = page;
        for (u32 s = 0; s < 4; ++s) {
            NfcSectorLayout::SectorEccWrite(page.data(), s);
            NfcSectorLayout::SpareCodeWrite(page.data(), s);
        }
        for (u32 s = 0; s < 4; ++s) {
            const u8* data = page.data() + 528 * s;
            const u8* spare = data + 512;
            const auto ecc = bootref::SectorEcc(data);
            const auto code = bootref::SpareCode(spare);
            EXPECT_EQ(spare[6], ecc[0]) << s;
            EXPECT_EQ(spare[7], ecc[1]) << s;
            EXPECT_EQ(spare[8], ecc[2]) << s;
            EXPECT_EQ(spare[9], code[0]) << s;
            EXPECT_EQ(spare[10], code[1]) << s;
            if (round == 0) {
                EXPECT_EQ(spare[9], 0xFF);
                EXPECT_EQ(spare[10], 0x03);
            }
        }
        for (u32 i = 0; i < page.size(); ++i) {
            const u32 k = i % 528;
            if (k >= 512 + 6 && k <= 512 + 10) continue;
            ASSERT_EQ(page[i], before[i]) << i;
        }
    }
}

}  // namespace
