// "Qualcomm V2.1 FlashFXPro 4" (279) on the simulated programmer: the QMP
// partitions in front, scheme 210's area from F = 20 to the chip's end with
// its signed header pages, and the three objects in the aligned buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "nandjob/image.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

}  // namespace

// F = 20: scheme 210 sees N' = I' = 8172 blocks (the engine hands the
// composite 8192 image blocks, whatever the image's size), its reserve
// R' = 191, h = 7981: job header blocks 8001 and 8002, on the highest good
// pair 8190 and 8191. The 230-block image does not reach them, so windows of
// their own carry them, and job blocks 7981 and 7982, which scheme 210 names
// as its header blocks in its own numbers and scheme 115 leaves out.
TEST(QmpFx4OnChips, PartitionsAndSignedHeaderPages) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(279);
    job.Set({{"QMP Max Partitions", 2},
             {"QMP Data Offset", 0},
             {"QMP Partition 0 Start", 0},
             {"QMP Partition 0 End", 19},
             {"QMP Partition 0 Length", 10},
             {"QMP Partition 1 Start", 20},
             {"QMP Partition 1 End", 8191},
             {"QMP Partition 1 Length", 300}});
    job.host().Image() = nandjob::GenerateImage(230, 279);
    const Bytes image = job.host().Image();
    const u64 blockBytes = job.BlockBytes();
    const u32 pageBytes = job.PageBytes();
    const chipjob::PageByte beyond = chipjob::Pattern(7);
    const chipjob::PageByte byte = [&](u32 b, u32 p, u32 i) -> u8 {
        const u64 at = b * blockBytes + (u64)p * pageBytes + i;
        return at < image.size() ? image[(size_t)at] : beyond(b, p, i);
    };
    job.FactoryBad({{2, {25}}});  // socket 2
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up path yet";
    ASSERT_EQ(r, "");
    // The algorithm, the FPGA interface object, the composite and both
    // children, within the product's 14,336 bytes on the 32-bit build.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 5);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(LM_ALIGNED_BUF_SIZE, 14336u);
    }
    EXPECT_LE(LM_Phapi::AlignedBufUsed(), LM_ALIGNED_BUF_SIZE);

    r = job.Run({job.Window(), job.OwnWindow(7981, 2, byte), job.OwnWindow(8001, 2, byte)});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    const Bytes signature = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
    for (unsigned d = 0; d < 4; ++d) {
        for (u32 phys : {8190u, 8191u}) {
            const Bytes p0 = job.ChipPage(d, phys, 0);
            ASSERT_EQ(p0.size(), 2112u);
            EXPECT_EQ(Bytes(p0.begin() + 2048, p0.begin() + 2056), signature) << "DUT " << d << " block " << phys;
            // N' - R' = 7981, already odd.
            EXPECT_EQ(Bytes(p0.begin() + 8, p0.begin() + 12), Bytes({0x2D, 0x1F, 0x00, 0x00}));
        }
        EXPECT_EQ(job.Holds(d, 8190, 8001, byte, {1, 63}), "");
        EXPECT_EQ(job.Holds(d, 8191, 8002, byte, {1, 63}), "");
        for (u32 b : {7981u, 7982u}) EXPECT_TRUE(job.chip(d).BlockErased(b)) << "DUT " << d << " block " << b;
        // Partition 0's blocks without image data.
        for (u32 b = 10; b < 20; ++b) EXPECT_TRUE(job.chip(d).BlockErased(b)) << "DUT " << d << " block " << b;
        for (u32 l : {0u, 9u, 20u, 38u}) {
            if (d == 2 && l == 25) continue;
            EXPECT_EQ(job.Holds(d, l, l, byte), "");
        }
    }
    // Socket 2: image block 25 (210's block 5) in the reserve's top block
    // below the header pair, in entry 2 of its map.
    EXPECT_EQ(job.Holds(2, 8189, 25, byte), "");
    const Bytes map = job.ChipPage(2, 8190, 0);
    EXPECT_EQ(Bytes(map.begin() + 40, map.begin() + 44), Bytes({0x05, 0x00, 0x00, 0x80}));
}
