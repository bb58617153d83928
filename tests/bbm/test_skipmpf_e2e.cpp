// "Skip with Partition style" on the simulated programmer: a job with two
// partitions given in pages, factory bad blocks on the chips, programmed and
// verified through the engine; the chips must hold each partition's image
// blocks on that partition's good blocks, nothing elsewhere, and the socket
// whose partition runs out of good blocks must be failed with its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SmpPartitionModel.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;
using chipjob::Partition;

const u32 P = 64;
const u32 kImageBlocks = 30;
// Partition 1: blocks 0..9, 8 blocks of data. Partition 2: blocks 20..29,
// 9 blocks of data. Blocks 10..19 and 30.. lie outside both.
const std::vector<Partition> kParts = {{0, 9, 8}, {20, 29, 9}};

// Factory bad blocks per DUT index. DUT 1 has two bad blocks in partition 2,
// which has one spare block: that socket fails.
const chipjob::BadMap kBad = {{0, {3}}, {1, {21, 22}}, {3, {9, 25}}};
const unsigned kFailingDut = 1;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 7 + page * 13 + i * 31 + (i >> 8));
}

class SkipMPFOnChips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(job.Load());
        job.Scheme(66);
        job.Set(SmpText::kSettingNumber, 2);
        char name[48];
        for (unsigned j = 0; j < 2; ++j) {
            std::snprintf(name, sizeof name, SmpText::kSettingStart, j + 1);
            job.Set(name, kParts[j].start * P + 5);  // inside the first block: rounds down
            std::snprintf(name, sizeof name, SmpText::kSettingEnd, j + 1);
            job.Set(name, kParts[j].end * P + P - 1);
            std::snprintf(name, sizeof name, SmpText::kSettingLength, j + 1);
            job.Set(name, (kParts[j].len - 1) * P + 1);  // one page into the last block: rounds up
        }
        job.Image(kImageBlocks, ImageByte);
        job.FactoryBad(kBad);
    }

    ChipJob job;
};

TEST_F(SkipMPFOnChips, PartitionsLandOnTheirGoodBlocks) {
    sim::Host& h = job.host();
    // Blocks outside the partitions and the spare tails are out of the job.
    const std::string up = job.Start([&] { EXPECT_EQ(job.SelectsImageParts(kParts, 40), ""); });
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");

    // The failing socket is reported at power-up with the partition's line.
    char line[96];
    std::snprintf(line, sizeof line, SmpText::kNotEnoughBlocks, 1, (int)(4 - kFailingDut));
    EXPECT_TRUE(job.EventHas(line));
    ASSERT_FALSE(h.FailReports().empty());
    EXPECT_EQ(h.FailReports()[0].op, 6u);
    EXPECT_EQ(h.FailReports()[0].dut_mask, 1u << kFailingDut);

    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");

    // Nothing else was written; factory bad blocks keep their marks.
    for (unsigned d = 0; d < 4; ++d) {
        if (d == kFailingDut) continue;
        EXPECT_EQ(job.HoldsSkipPartitions(d, kParts, chipjob::BadOf(kBad, d), ImageByte, 64), "");
    }
}

}  // namespace
