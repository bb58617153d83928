// Scheme 118 on the simulated programmer: each socket's areas skip its own
// bad blocks, and block 0 pages 0..7 hold the socket's system block with its
// drive lists in the four-sector page format with the sector code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/ftl/gravlin/GravlinRef.h"
#include "bbm/ftl/gravlin/GravlinText.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using gravlinref::Bytes;

// The last area starts at block 1024, so 1032 image blocks leave it eight, enough to reach past
// the bad block 1030.
const u32 kImageBlocks = 1032;

u8 ImageByte(u32 block, u32 page, u32 i) {
    // Byte 2048 stays 0xFF on every page, while the other bytes mix block, page and offset so that
    // misplaced data shows up as a mismatch.
    if (i == 2048) return 0xFF;
    u32 x = block * 0x9E3779B1u ^ page * 0x85EBCA77u ^ i * 0xC2B2AE3Du;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 13;
    return (u8)x;
}

TEST(GravlinOnChips, Scheme118SkipsAreasAndWritesTheSystemBlock) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(118);
    job.Set(GravlinText::kSettingBootSize, 10);
    job.Set(GravlinText::kSettingData1Size, 20);
    job.Set(GravlinText::kSettingData2Size, 30);
    job.Image(kImageBlocks, ImageByte);
    // One bad block per area on socket 1: inside the first, at the very start of the second, near
    // the image's end in the third.
    job.FactoryBad(BadMap{{1, {5, 384, 1030}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    r = job.Run({job.Window(0, 10), job.Window(384, 20), job.Window(1024, kImageBlocks - 1024)});
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    const std::vector<u32> none[3] = {{}, {}, {}};
    // An entry is the block number times 16: 5 gives 80, 384 gives 6144, 1030 gives 16480.
    const std::vector<u32> lists[3] = {{80}, {6144}, {16480}};
    const Bytes blank = gravlinref::SystemBlock(none), dut1 = gravlinref::SystemBlock(lists);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Bytes& sys = d == 1 ? dut1 : blank;
        for (u32 p = 0; p < 8; ++p) EXPECT_EQ(job.ChipPage(d, 0, p), gravlinref::SystemPage(sys, p)) << p;
        for (u32 p : {8u, 63u}) EXPECT_EQ(job.ChipPage(d, 0, p), job.ImagePage(ImageByte, 0, p)) << p;
        // The shift restarts in each area: 9 lands in 10 and 384 in 385, yet 1024 stays in place
        // and 1030 moves to 1031.
        auto phys = [d](u32 l) {
            if (d != 1) return l;
            if (l < 384) return l < 5 ? l : l + 1;
            if (l < 1024) return l + 1;
            return l < 1030 ? l : l + 1;
        };
        for (u32 l : {1u, 4u, 5u, 9u, 384u, 403u, 1024u, 1029u, 1030u, kImageBlocks - 1})
            EXPECT_EQ(job.Holds(d, phys(l), l, ImageByte), "");
        // Unused logical blocks are not programmed.
        EXPECT_EQ(job.ChipPage(d, 12, 0), Bytes(gravlinref::kPage, 0xFF));
    }
    // Literal bytes from the end of the first 528-byte sector pin the code independently of
    // gravlinref, whose model supplies the expected pages above.
    const Bytes p6 = job.ChipPage(0, 0, 6);
    EXPECT_EQ(Bytes(p6.begin() + 520, p6.begin() + 528), (Bytes{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));
}

}  // namespace
