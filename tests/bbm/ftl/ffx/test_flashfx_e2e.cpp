// Scheme 76 on the simulated programmer: four chips with different factory
// bad blocks; each must hold its two block-map copies in its own highest pair
// of free reserve blocks, with its own map, the image blocks 1:1 or in their
// replacement, and the rest of the reserve erased.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/ftl/ffx/FfxRef.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using ffxref::Bytes;
using ffxref::kMain;
using ffxref::kPage;
using ffxref::kSpare;

const u32 P = 64;
const u32 kImageBlocks = 10;
const u32 U = 8000;  // 8192 - 192
const u32 M = 0x7FFFFFFF, B = 0x7FFFFFFE, X = 0x80000000u;

// Pseudo-random data in blocks 0..9, spare bytes 0 and 1 0xFF; 0xFF beyond.
u8 ImageByte(u32 block, u32 page, u32 i) { return ffxref::ImageByteOf(kImageBlocks, block, page, i); }

TEST(FlashFXOnChips, Scheme76PlacesMapsAroundBadBlocks) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(76);
    job.Image(kImageBlocks, ImageByte);
    // Socket 1 is DUT 3, socket 2 DUT 2.
    job.FactoryBad(BadMap{{3, {8190}}, {2, {4, 8191}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    // The image, then a window over the two map blocks (logical U, U + 1).
    r = job.Run({job.Window(), job.OwnWindow(U, 2, ImageByte)});
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    struct Socket {
        u32 copy0;
        std::vector<std::pair<u32, u32>> map;
        u32 block4;
        std::vector<u32> erased;
    } sockets[4] = {
        {8190, {{0, M}, {1, M}}, 4, {8189, 8188}},
        {8190, {{0, M}, {1, M}}, 4, {8189, 8188}},
        {8189, {{0, B}, {1, M}, {2, M}, {3, 4 | X}}, 8188, {8187}},
        {8188, {{1, B}, {2, M}, {3, M}}, 4, {8191, 8187}},
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Socket& s = sockets[d];
        for (u32 copy = 0; copy < 2; ++copy) {
            EXPECT_EQ(job.ChipPage(d, s.copy0 + copy, 0), ffxref::RefPage(8192, kMain, kSpare, P, ffxref::Map(s.map), copy));
            for (u32 pg = 1; pg < P; ++pg) EXPECT_EQ(job.ChipPage(d, s.copy0 + copy, pg), Bytes(kPage, 0xFF)) << pg;
        }
        for (u32 l = 0; l < kImageBlocks; ++l) EXPECT_EQ(job.Holds(d, l == 4 ? s.block4 : l, l, ImageByte), "");
        for (u32 b : s.erased)
            for (u32 pg : {0u, P - 1}) EXPECT_EQ(job.ChipPage(d, b, pg), Bytes(kPage, 0xFF)) << b;
    }
    // Socket 1's map entry 1 (block 8190) says bad.
    const Bytes p = job.ChipPage(3, 8188, 0);
    EXPECT_EQ(Bytes(p.begin() + 36, p.begin() + 40), (Bytes{0xFE, 0xFF, 0xFF, 0x7F}));
    const Bytes q = job.ChipPage(2, 8189, 0);
    EXPECT_EQ(Bytes(q.begin() + 44, q.begin() + 48), (Bytes{0x04, 0x00, 0x00, 0x80}));
}

}  // namespace
