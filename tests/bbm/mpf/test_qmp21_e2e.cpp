// "Qualcomm Multiple Partition v2.1" and "Trellimark R840 0.4" on the
// simulated programmer: an image that carries two blocks in front of device
// block 0, two partitions, and a factory bad block on one socket. The chips
// must hold each partition's image blocks on that socket's good blocks from
// the partition's start, and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;

const u32 kImageBlocks = 32;
const u32 kOffset = 2 * 2112 * 64;  // two whole blocks, main and spare area

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 13 + page * 7 + i * 31 + (i >> 6));
}

// "QMP Max Partitions" 2, "QMP Data Offset" two blocks, partition 0 = blocks
// 0..9 with 6 of data, partition 1 = 10..99 with 20.
chipjob::Settings Settings() {
    return {{"QMP Max Partitions", 2},     {"QMP Data Offset", kOffset},  {"QMP Partition 0 Start", 0},
            {"QMP Partition 0 End", 9},    {"QMP Partition 0 Length", 6}, {"QMP Partition 1 Start", 10},
            {"QMP Partition 1 End", 99},   {"QMP Partition 1 Length", 20}};
}

class Qmp21OnChips : public ::testing::Test {
protected:
    void Prepare(u32 id, const chipjob::BadMap& bad) {
        ASSERT_TRUE(job.Load());
        job.Scheme(id);
        job.Set(Settings());
        job.Image(kImageBlocks, ImageByte);
        job.FactoryBad(bad);
    }
    // Programs and verifies the whole image; false when the engine cannot.
    bool RunJob() {
        const std::string up = job.Start();
        if (up == chipjob::kSkip) return false;
        EXPECT_EQ(up, "");
        const std::string r = job.Run({job.Window()});
        if (r == chipjob::kSkip) return false;
        EXPECT_EQ(r, "");
        return true;
    }
    // DUT d holds exactly image block want[phys] on each listed block and
    // nothing on the other blocks below 40 (its bad blocks aside).
    void ExpectChip(unsigned d, const std::map<u32, u32>& want, const std::vector<u32>& bad) {
        for (u32 b = 0; b < 40; ++b) {
            if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            const auto it = want.find(b);
            if (it == want.end())
                EXPECT_TRUE(job.chip(d).BlockErased(b)) << "DUT " << d << " block " << b;
            else
                EXPECT_EQ(job.Holds(d, b, it->second, ImageByte), "");
        }
    }

    ChipJob job;
};

TEST_F(Qmp21OnChips, TheDataOffsetBlocksReachNoChipAndEachPartitionStartsAtItsStart) {
    Prepare(115, {{1, {1}}});  // socket 3
    if (!RunJob()) GTEST_SKIP() << "the engine has no program path yet";
    EXPECT_TRUE(job.host().FailReports().empty());
    std::map<u32, u32> clean;
    for (u32 k = 0; k < 6; ++k) clean[k] = 2 + k;         // image 2..7 in 0..5
    for (u32 k = 0; k < 20; ++k) clean[10 + k] = 12 + k;  // image 12..31 in 10..29
    std::map<u32, u32> socket3 = clean;                   // image 2 in 0, 3..7 in 2..6
    socket3.erase(1);
    for (u32 k = 1; k < 6; ++k) socket3[1 + k] = 2 + k;
    for (unsigned d : {0u, 2u, 3u}) ExpectChip(d, clean, {});
    ExpectChip(1, socket3, {1});
}

// 182 writes partition 0 one to one: a bad block inside its data stays
// unmapped on that socket, which gets no data for it; nothing is shifted.
TEST_F(Qmp21OnChips, TrellimarkLeavesABadBlockOfPartition0Unwritten) {
    Prepare(182, {{2, {3}}});  // socket 2
    if (!RunJob()) GTEST_SKIP() << "the engine has no program path yet";
    EXPECT_TRUE(job.host().FailReports().empty());
    std::map<u32, u32> clean;
    for (u32 k = 0; k < 6; ++k) clean[k] = 2 + k;
    for (u32 k = 0; k < 20; ++k) clean[10 + k] = 12 + k;
    std::map<u32, u32> socket2 = clean;
    socket2.erase(3);  // image block 5 has no block on it
    for (unsigned d : {0u, 1u, 3u}) ExpectChip(d, clean, {});
    ExpectChip(2, socket2, {3});
    EXPECT_FALSE(job.chip(2).BlockErased(3)) << "the factory mark stays";
}

}  // namespace
