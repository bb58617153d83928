// "Skip with Partition style" with a boot partition (120) on the simulated
// programmer: partition 1 over blocks 0..3 carries image block 0 in each of
// its good blocks but one, partition 2 over blocks 4..19 the image's blocks
// 4..15. The chips must hold exactly that; the socket with two bad blocks in
// the boot partition fails with the model's line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;

const u32 kImageBlocks = 16;
// Socket 1 is DUT index 3, socket 2 DUT index 2.
const chipjob::BadMap kBad = {{3, {1}}, {2, {1, 2}}};
const unsigned kFailingDut = 2;

class SmpBootOnChips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(job.Load());
        job.Scheme(120);
        job.Set({{SmpText::kSettingNumber, 2},
                 {"SMP Partition 1 Start", 0},
                 {"SMP Partition 1 End", 255},
                 {"SMP Partition 1 Length", 256},
                 {"SMP Partition 2 Start", 256},
                 {"SMP Partition 2 End", 1279},
                 {"SMP Partition 2 Length", 768}});
        job.Image(kImageBlocks, byte);
        job.FactoryBad(kBad);
    }

    ChipJob job;
    const chipjob::PageByte byte = chipjob::Pattern(120);
};

TEST_F(SmpBootOnChips, BootCopiesAndPartitionData) {
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    char line[96];
    std::snprintf(line, sizeof line, SmpText::kNotEnoughBlocks, 0, (int)(4 - kFailingDut));
    EXPECT_EQ(std::string(line), "Not enough blocks in partition 0 on DUT2 \n");
    EXPECT_EQ(job.EventCount(line), 1u);
    ASSERT_EQ(job.Reports().size(), 1u);
    EXPECT_EQ(job.Reports()[0], "6/0x4/0x0");

    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");

    struct Socket {
        unsigned dut;
        std::vector<u32> boot;  // blocks holding image block 0
    };
    const std::vector<Socket> sockets = {{0, {0, 1, 2}}, {1, {0, 1, 2}}, {3, {0, 2, 3}}};
    for (const Socket& s : sockets) {
        const std::vector<u32> bad = chipjob::BadOf(kBad, s.dut);
        for (u32 b : s.boot) EXPECT_EQ(job.Holds(s.dut, b, 0, byte), "");
        if (bad.empty()) {
            EXPECT_TRUE(job.chip(s.dut).BlockErased(3)) << "DUT " << s.dut;
        }
        for (u32 l = 4; l < kImageBlocks; ++l)
            EXPECT_EQ(job.Holds(s.dut, chipjob::NthGoodBlock(bad, 4, l - 4), l, byte), "");
        // Nothing else: the spare tail and the blocks outside the partitions
        // get no data.
        for (u32 b = 16; b < 64; ++b) EXPECT_TRUE(job.chip(s.dut).BlockErased(b)) << "DUT " << s.dut << " block " << b;
        for (u32 b : bad) EXPECT_FALSE(job.chip(s.dut).BlockErased(b));  // the factory mark stays
    }
    EXPECT_EQ(job.ProtocolErrors(), 0u);
}

}  // namespace
