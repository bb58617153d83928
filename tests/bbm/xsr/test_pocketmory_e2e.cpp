// "Samsung PocketMory Filesystem" on the simulated programmer: one bank, two
// planes, a 64-block image with data in some blocks of every region, bad
// blocks 20 and 52 on socket 4. Afterwards socket 4 holds 20 and 52 in the
// first two reserve blocks and the context page in block 32; socket 3 holds
// everything in place.
#include <gtest/gtest.h>

#include <string>

#include "ByteIO.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

// Programs a 64-block image through a simulated job and reads two chips back. ImageByteAt supplies
// the image and also the expected content, so a block in the wrong place shows as a mismatch.
// Settings has to describe the same regions as HasData, or data would fall on padding. Chip 0 is
// socket 4 with the bad blocks; chip 1 is socket 3 and serves as the reference without any.
constexpr u32 kPages = 64, kPageBytes = 2112;

bool HasData(u32 block) {
    // The data blocks at the start of each region. Regions 5 and 6 must stay empty, because the
    // context page and the replacements are written there.
    return block <= 1 || block == 4 || (block >= 8 && block <= 11) || (block >= 16 && block <= 23) ||
           (block >= 48 && block <= 55);
}

u8 ImageByteAt(u32 block, u32 page, u32 i) {
    // Byte 2048 is the first spare byte, where large-page NAND keeps its bad-block mark, so the
    // pattern leaves it at 0xFF.
    if (!HasData(block) || i == 2048) return 0xFF;
    const u64 off = ((u64)block * kPages + page) * kPageBytes + i;
    return (u8)((off * 29) ^ (off >> 9) ^ 0x5C);
}

chipjob::Settings Settings() {
    const u32 r[7][3] = {{0, 3, 2}, {4, 7, 1}, {8, 15, 4}, {16, 31, 8}, {32, 39, 0}, {40, 47, 0}, {48, 63, 8}};
    chipjob::Settings s;
    for (u32 j = 0; j < 7; ++j) {
        const std::string n = "PocketMory " + std::to_string(j + 1) + " ";
        s.push_back({n + "Start", r[j][0]});
        s.push_back({n + "End", r[j][1]});
        s.push_back({n + "Length", r[j][2]});
        s.push_back({n + "Option", j == 0 ? 0x00010000u : 0u});
    }
    return s;
}

TEST(PocketMoryJob, OneBankTwoPlanes) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(111);
    job.Set(Settings());
    job.Image(64, ImageByteAt);
    job.FactoryBad({{0, {20, 52}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine does not power up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine does not program yet";
    ASSERT_EQ(r, "");

    for (u32 b = 0; b < 64; ++b) {
        if (!HasData(b)) continue;
        SCOPED_TRACE(b);
        const u32 phys = b == 20 ? 40 : b == 52 ? 41 : b;
        EXPECT_EQ(job.Holds(0, phys, b, ImageByteAt, {0, 1, 63}), "");
        EXPECT_EQ(job.Holds(1, b, b, ImageByteAt, {0, 1, 63}), "");
    }
    // Pad blocks, the rest of the context region and reserve blocks beyond the two in use.
    for (u32 b : {2u, 3u, 5u, 7u, 12u, 15u, 24u, 31u, 33u, 39u, 42u, 47u, 56u, 63u}) {
        EXPECT_TRUE(job.chip(0).BlockErased(b)) << b;
        EXPECT_TRUE(job.chip(1).BlockErased(b)) << b;
    }
    EXPECT_TRUE(job.chip(1).BlockErased(40));

    const Bytes c4 = job.ChipPage(0, 32, 0);
    ASSERT_EQ(c4.size(), kPageBytes);
    EXPECT_EQ(GetLE32(c4.data()), 0u);
    EXPECT_EQ(GetLE16(c4.data() + 4), 24u);
    EXPECT_EQ(GetLE16(c4.data() + 144), 2u);
    // Two bad blocks over two planes count as 1.
    EXPECT_EQ(GetLE16(c4.data() + 150), 1u);
    EXPECT_EQ(Bytes(c4.begin() + 152, c4.begin() + 156), (Bytes{0x14, 0x00, 0x34, 0x00}));
    // Blocks 20 and 52 clear bits 20 / 8 = 2 and 52 / 8 = 6 from the top: 0xFF - 0x20 - 0x02.
    EXPECT_EQ(c4[1752], 0xDD);
    EXPECT_EQ(Bytes(c4.begin() + 2012, c4.begin() + 2048), Bytes(36, 0x00));
    EXPECT_EQ(Bytes(c4.begin() + 2048, c4.begin() + 2052), (Bytes{0xFF, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(c4[2048 + 8], 0x00);
    EXPECT_EQ(Bytes(c4.begin() + 2048 + 56, c4.end()), Bytes(c4.begin() + 2048 + 48, c4.begin() + 2048 + 56));
    EXPECT_TRUE(job.chip(0).PageErased(32, 1));

    const Bytes c3 = job.ChipPage(1, 32, 0);
    ASSERT_EQ(c3.size(), kPageBytes);
    EXPECT_EQ(GetLE16(c3.data() + 144), 0u);
    EXPECT_EQ(Bytes(c3.begin() + 1752, c3.begin() + 2008), Bytes(256, 0xFF));
}

}  // namespace
