// "Skip_iMX51_2Kpage" on the simulated programmer: one SMP partition given
// in bytes, socket 4 with bad blocks 5, 100 and 1001. Every socket must hold
// "Bbt0" in page 0 of block 8191 and "1tbB" in page 0 of block 8190 with
// exactly its bad blocks and the controller's parity; the image goes around
// the bad blocks from block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/controller/Mx51Bch.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

const u32 N = 8192;
const u32 kPage = 2112;
const u32 B = 64 * 2048;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (page == 0 && i < 8) return (u8)(0x20 + block + i);
    return 0xFF;
}

TEST(Mx51TwoKOnChips, TablesAtTheTopAndDataFromBlockZero) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(197);
    job.Set({{"SMP Partition Number", 1},
             {"SMP Partition 1 Start", 0},
             {"SMP Partition 1 End", 100 * B - 1},
             {"SMP Partition 1 Length", 16 * B}});
    job.Image(1, ImageByte);
    job.FactoryBad({{0, {5, 100, 1001}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.OwnWindow(0, 16, ImageByte), job.OwnWindow(N - 2, 2, ImageByte)});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        for (u32 blk : {N - 1, N - 2}) {
            const Bytes p = job.ChipPage(d, blk, 0);
            ASSERT_EQ(p.size(), kPage);
            Bytes want(kPage, 0xFF);
            if (d == 0) {
                want[1] = 0xF3;
                want[25] = 0xFC;
                want[250] = 0xF3;
            }
            const Bytes tag = blk == N - 1 ? Bytes({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF})
                                           : Bytes({0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF});
            for (u32 i = 0; i < 8; ++i) want[512 + i] = tag[i];
            ASSERT_TRUE(Mx51BchEcc(want.data(), 520, 4, want.data() + 520));
            EXPECT_EQ(p, want) << blk;
            EXPECT_EQ(job.ChipPage(d, blk, 1), Bytes(kPage, 0xFF));
        }
        EXPECT_EQ(job.Holds(d, d == 0 ? 6 : 5, 5, ImageByte, {0}), "");
        EXPECT_EQ(job.Holds(d, d == 0 ? 16 : 15, 15, ImageByte, {0}), "");
    }
}

}  // namespace
