// Schemes 142 and 141 on the simulated programmer: each socket's chip holds
// its two block-map copies where its own top-down walk put them, with the
// Monahans sector codes in the spare (142), the code images skipped past
// their bad blocks and their paddings left erased (141), and the file-system
// blocks 1:1 or in their replacement.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/ftl/ffx/FfxRef.h"
#include "bbm/remap/MonahansEcc.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using ffxref::Bytes;
using ffxref::kMain;
using ffxref::kPage;
using ffxref::kSpare;

const u32 P = 64;
const u32 M = 0x7FFFFFFF, B = 0x7FFFFFFE, X = 0x80000000u;

// Twelve blocks of data cover both tests, as the larger image here, scheme 141's, is 12 blocks
// long.
u8 ImageByte(u32 block, u32 page, u32 i) { return ffxref::ImageByteOf(12, block, page, i); }

// The chips here are 8 bits wide, so the code runs in mode 1 and its bytes are stored in order, at
// spare 40..63.
Bytes WithCodes(Bytes p) {
    for (u32 s = 0; s < kMain / 512; ++s) {
        u8 e[6];
        ECC_Monahans_6BYTE(p.data() + 512 * s, e, 1);
        for (u32 i = 0; i < 6; ++i) p[kMain + 40 + 6 * s + i] = e[i];
    }
    return p;
}

// The expected contents of one chip; its place in the array is the DUT index. copy0 is the lower
// block of the map pair, and erased lists blocks that must stay blank, such as paddings and unused
// reserve.
struct Socket {
    u32 copy0;
    std::vector<std::pair<u32, u32>> map;
    std::vector<std::pair<u32, u32>> holds;  // logical block -> physical block
    std::vector<u32> erased;
};

TEST(FlashFXTopDownOnChips, Scheme142) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(142);
    job.Image(10, ImageByte);
    job.FactoryBad(BadMap{{2, {5, 8190}}, {1, {3, 8189}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    const u32 U = 8000;
    // The second window covers logical U and U + 1, the two map copies. The image window alone
    // would not program them.
    ASSERT_EQ(job.Run({job.Window(), job.OwnWindow(U, 2, ImageByte)}), "");
    EXPECT_TRUE(job.host().FailReports().empty());

    // On DUT 2 bad block 8190 isolates 8191, which must therefore stay erased although it is good.
    // The pair goes to 8189 / 8188 and block 5 to 8187. On DUT 1 the top pair is free, and bad
    // block 8189 just makes block 3's replacement step down to 8188.
    const Socket sockets[4] = {
        {8190, {{0, M}, {1, M}}, {{5, 5}, {3, 3}}, {8189, 8188}},
        {8190, {{0, M}, {1, M}, {2, B}, {3, 3 | X}}, {{3, 8188}, {5, 5}}, {8187}},
        {8188, {{0, B}, {1, B}, {2, M}, {3, M}, {4, 5 | X}}, {{5, 8187}, {3, 3}}, {8191, 8186}},
        {8190, {{0, M}, {1, M}}, {{5, 5}}, {8189}},
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Socket& s = sockets[d];
        for (u32 copy = 0; copy < 2; ++copy) {
            EXPECT_EQ(job.ChipPage(d, s.copy0 + copy, 0),
                      WithCodes(ffxref::RefPage(8192, kMain, kSpare, P, ffxref::Map(s.map), copy)));
            EXPECT_EQ(job.ChipPage(d, s.copy0 + copy, P - 1), Bytes(kPage, 0xFF));
        }
        // Each pair names the logical block first, but Holds takes the physical block before the
        // logical one.
        for (const auto& h : s.holds) EXPECT_EQ(job.Holds(d, h.second, h.first, ImageByte), "") << h.first;
        for (u32 b : s.erased) EXPECT_EQ(job.ChipPage(d, b, 0), Bytes(kPage, 0xFF)) << b;
    }
}

TEST(FlashFXTopDownOnChips, Scheme141) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(141);
    // Image 1 in 0..2, padding 3; image 2 in 4..6, padding 7; file system from 8.
    job.Set({{"TI Partition: 2nd Image Start Block", 4},
             {"TI Partition: FS Image Start Block", 8},
             {"TI Partition: 1st Image Code Size (blocks)", 3},
             {"TI Partition: 2nd Image Code Size (blocks)", 3}});
    job.Image(12, ImageByte);
    // Each of three sockets has a bad block in a different region: image 1 on DUT 2, the file
    // system on DUT 1 and image 2 on DUT 0. DUT 3 stays without any.
    job.FactoryBad(BadMap{{2, {1}}, {1, {9}}, {0, {5}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    const u32 U = 8192 - 160;
    ASSERT_EQ(job.Run({job.Window(), job.OwnWindow(U, 2, ImageByte)}), "");
    EXPECT_TRUE(job.host().FailReports().empty());

    // With the file system at block 8, A is 8184 and Bres is 24552 / 128 = 191 rounded down, so
    // the header's block count is 7993.
    const u32 A = 8192 - 8, Bres = A * 3 / 128;
    // DUT 1's bad block 9 is file-system block 9 - 8 = 1, whose single set bit needs no parity
    // bit, so entry 2 is plain 1. On DUT 0 image 2 shifts over block 5 into padding 7, while
    // padding 3 stays erased.
    const Socket sockets[4] = {
        {8190, {{0, M}, {1, M}}, {{4, 4}, {5, 6}, {6, 7}, {9, 9}}, {3}},
        {8190, {{0, M}, {1, M}, {2, 1}}, {{9, 8189}, {2, 2}, {6, 6}, {10, 10}}, {3, 7}},
        {8190, {{0, M}, {1, M}}, {{0, 0}, {1, 2}, {2, 3}, {4, 4}}, {7}},
        {8190, {{0, M}, {1, M}}, {{2, 2}, {6, 6}, {11, 11}}, {3, 7, 8189}},
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Socket& s = sockets[d];
        for (u32 copy = 0; copy < 2; ++copy)
            EXPECT_EQ(job.ChipPage(d, s.copy0 + copy, 0),
                      ffxref::RefPageWith(kMain, kSpare, A - Bres, kMain * P, Bres, ffxref::Map(s.map), copy));
        for (const auto& h : s.holds) EXPECT_EQ(job.Holds(d, h.second, h.first, ImageByte), "") << h.first;
        for (u32 b : s.erased)
            for (u32 pg : {0u, P - 1}) EXPECT_EQ(job.ChipPage(d, b, pg), Bytes(kPage, 0xFF)) << b;
    }
}

}  // namespace
