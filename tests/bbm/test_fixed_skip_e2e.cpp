// "1000 Logical Block Skip 2.0" on the simulated programmer: the image is
// programmed and verified through the engine, and the chips must hold each
// zone's image blocks on that zone's good blocks, the blocks between the
// zones erased; a socket with too many bad blocks in a zone fails with its
// line and the others are programmed block for block.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "nandjob/image.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;

const u32 kScheme = 54;

class ZoneSkipOnChips : public ::testing::Test {
protected:
    // The generated image of the job runner (seed 54), as the host holds it.
    void Image(u32 blocks) {
        ASSERT_TRUE(job.Load());
        job.Scheme(kScheme);
        job.host().Image() = nandjob::GenerateImage(blocks, 54);
        image = job.host().Image();
    }
    chipjob::PageByte Byte() const {
        const u64 block = job.BlockBytes();
        const u32 page = job.PageBytes();
        return [this, block, page](u32 b, u32 p, u32 i) { return image[(size_t)(b * block + (u64)p * page + i)]; };
    }
    // Where the zone rule puts logical block l on a socket with `bad`.
    static u32 Place(const std::vector<u32>& bad, u32 l) {
        const u32 z = l / 1000;
        return chipjob::NthGoodBlock(bad, 1024 * z, l - 1000 * z);
    }
    // DUT d holds image blocks 0..n-1 by the zone rule (the listed ones on
    // every page, the others on their first and last page) and nothing else
    // but its factory-bad blocks.
    std::string HoldsZones(unsigned d, const std::vector<u32>& bad, u32 n, const std::set<u32>& whole) {
        std::set<u32> used;
        for (u32 l = 0; l < n; ++l) {
            const u32 phys = Place(bad, l);
            if (phys / 1024 != l / 1000) return "logical " + std::to_string(l) + " left its zone";
            used.insert(phys);
            const std::string v = whole.count(l) ? job.Holds(d, phys, l, Byte())
                                                  : job.Holds(d, phys, l, Byte(), {0, job.Pages() - 1});
            if (!v.empty()) return v;
        }
        for (u32 b : job.chip(d).NonBlankBlocks())
            if (!used.count(b) && std::find(bad.begin(), bad.end(), b) == bad.end())
                return "DUT " + std::to_string(d) + ": block " + std::to_string(b) + " written";
        return "";
    }

    ChipJob job;
    chipjob::Bytes image;
};

TEST_F(ZoneSkipOnChips, ZonesHoldTheirBlocksOnTheirGoodBlocks) {
    Image(1002);
    // Socket 4 (DUT 0): 999 in zone 0 and 1030 in zone 1; socket 2 (DUT 2): 2.
    const chipjob::BadMap bad = {{0, {999, 1030}}, {2, {2}}};
    job.FactoryBad(bad);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    // Socket 4: image block 999 in 1000, 1000 in 1024, 1001 in 1025.
    EXPECT_EQ(job.Holds(0, 1000, 999, Byte()), "");
    EXPECT_EQ(job.Holds(0, 1024, 1000, Byte()), "");
    EXPECT_EQ(job.Holds(0, 1025, 1001, Byte()), "");
    // Socket 2: image blocks 2..998 in 3..999, 999 in 1000, 1000 in 1024.
    EXPECT_EQ(job.Holds(2, 3, 2, Byte()), "");
    EXPECT_EQ(job.Holds(2, 999, 998, Byte()), "");
    EXPECT_EQ(job.Holds(2, 1000, 999, Byte()), "");
    EXPECT_EQ(job.Holds(2, 1024, 1000, Byte()), "");
    const std::set<u32> whole = {0, 1, 2, 3, 997, 998, 999, 1000, 1001};
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(HoldsZones(d, chipjob::BadOf(bad, d), 1002, whole), "") << "DUT " << d;
        for (u32 b = 1001; b < 1024; ++b)
            if (!job.chip(d).BlockErased(b)) ADD_FAILURE() << "DUT " << d << ": block " << b << " written";
    }
    ASSERT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

TEST_F(ZoneSkipOnChips, TooManyBadBlocksInAZoneFailOnlyThatSocket) {
    Image(1000);
    std::vector<u32> bad3;
    for (u32 b = 100; b < 125; ++b) bad3.push_back(b);
    job.FactoryBad({{1, bad3}});  // socket 3
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    EXPECT_TRUE(job.EventHas("Too many bad blocks in DUT2 (Zone 0: 25 blks)"));
    ASSERT_FALSE(job.host().FailReports().empty());
    EXPECT_EQ(job.Reports()[0], "6/0x2/0x0");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    for (unsigned d : {0u, 2u, 3u}) {
        EXPECT_EQ(HoldsZones(d, {}, 1000, {0, 500, 999}), "") << "DUT " << d;
        for (const auto& f : job.host().FailReports()) EXPECT_FALSE(f.dut_mask & (1u << d)) << "DUT " << d;
    }
    ASSERT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
