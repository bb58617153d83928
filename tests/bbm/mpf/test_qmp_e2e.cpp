// "Qualcomm Multiple Partition style" on the simulated programmer: a job with
// three partitions and other factory bad blocks on every socket, programmed
// and verified through the engine. Each socket's chip must hold every
// logical block of each partition's image part on that socket's good blocks
// of the partition, and the blocks taken out of the job must stay erased.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;
using chipjob::Partition;

const u32 kImageBlocks = 40;

// Partition 1: blocks 0..9, 7 of data; partition 2: 12..21, 6 of data;
// partition 3: 25..34, 8 of data. Blocks 10..11 and 22..24 lie between them.
const std::vector<Partition> kParts = {{0, 9, 7}, {12, 21, 6}, {25, 34, 8}};

// Factory bad blocks per DUT index: none of them runs a partition out of
// spare blocks. DUT 3 has none.
const chipjob::BadMap kBad = {{0, {3, 13}}, {1, {8, 9, 25}}, {2, {22, 26, 27}}};

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 11 + page * 5 + i * 29 + (i >> 7));
}

class QmpOnChips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(job.Load());
        job.Scheme(26);
        std::vector<bbmtest::QmpPart> parts;
        for (const Partition& p : kParts) parts.push_back({p.start, p.end, p.len});
        job.Set(bbmtest::QmpSettings(parts));
        job.Image(kImageBlocks, ImageByte);
        job.FactoryBad(kBad);
    }

    ChipJob job;
};

TEST_F(QmpOnChips, EveryPartitionLandsOnEachSocketsGoodBlocksAndTheGapsStayErased) {
    sim::Host& h = job.host();
    // Blocks outside the partitions and the spare tails are out of the job.
    const std::string up = job.Start([&] { EXPECT_EQ(job.SelectsImageParts(kParts, 64), ""); });
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    EXPECT_TRUE(h.FailReports().empty());

    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(h.FailReports().empty());

    // The spare blocks, the gaps and the tail were not written; factory bad
    // blocks keep their marks.
    for (unsigned d = 0; d < 4; ++d)
        EXPECT_EQ(job.HoldsSkipPartitions(d, kParts, chipjob::BadOf(kBad, d), ImageByte, 64), "");
}

// A socket whose partition 2 runs out of good blocks is failed at power-up;
// the logical block that has no good block left in the partition gets no
// data on that socket, so the gap behind the partition stays erased there.
TEST_F(QmpOnChips, ASocketOutOfGoodBlocksWritesNothingPastThePartition) {
    const unsigned dut = 3;
    job.FactoryBad({{dut, {13, 14, 15, 16, 17}}});  // partition 2 keeps 12, 18..21
    sim::Host& h = job.host();
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");

    char line[96];
    std::snprintf(line, sizeof line, QmpText::kNotEnoughBlocksSkt, 1, (int)(4 - dut));
    EXPECT_EQ(job.EventCount(line), 1u);
    ASSERT_EQ(h.FailReports().size(), 1u);
    EXPECT_EQ(h.FailReports()[0].op, 6u);
    EXPECT_EQ(h.FailReports()[0].dut_mask, 1u << dut);

    const std::string r = job.Run({job.Window()}, true, false);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");

    // Logical 17 has no good block left in partition 2 on that socket.
    for (u32 b = 22; b < 25; ++b) EXPECT_TRUE(job.chip(dut).BlockErased(b)) << b;
    // The other sockets got every block of partition 2.
    for (unsigned d = 0; d < 3; ++d) {
        const u32 phys = chipjob::NthGoodBlock(chipjob::BadOf(kBad, d), kParts[1].start, 17 - kParts[1].start);
        EXPECT_EQ(job.Holds(d, phys, 17, ImageByte, {0}), "");
    }
}

}  // namespace
