// The Kelvantor2 scheme 51 on the simulated programmer: a whole-chip blank
// image but for one pointer in group 0's first table; socket 1 (DUT 3) with
// bad blocks {66, 200, 6750}, socket 2 (DUT 2) without. Each chip must hold
// its management page in blocks 0 and the block logical 65 maps to, and its
// own copy of the pointer with its check word.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ByteIO.h"
#include "support/ChipJob.h"

namespace {

u8 ImageByte(u32 block, u32 page, u32 i) {
    static const u8 kPointer[4] = {0x35, 0x20, 0x00, 0x00};  // block 6800
    return block == 6668 && page == 0 && i < 4 ? kPointer[i] : 0xFF;
}

}  // namespace

TEST(Kelvantor2OnChips, ManagementPagesAndRelocatedPointer) {
#if defined(__SANITIZE_ADDRESS__) || UINTPTR_MAX == 0xFFFFFFFFu
    // The whole-chip image (1.1 GB) does not fit a 32-bit process and takes
    // minutes under the sanitizers: the native release build runs it.
    GTEST_SKIP() << "whole-chip image: native release build only";
#endif
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(51);
    job.Image(8192, ImageByte);
    job.FactoryBad({{3, {66, 200, 6750}}});
    ASSERT_EQ(job.Start(), "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    const u32 A = 2048 * 64;
    for (u32 b : {0u, 67u}) {
        const chipjob::Bytes p = job.ChipPage(3, b, 0);
        ASSERT_GE(p.size(), 268u);
        EXPECT_EQ(std::string(p.begin(), p.begin() + 10), "Kelvantor2") << b;
        EXPECT_EQ(GetBE32(&p[10]), 1 * A) << b;                 // slot 0: block 1
        EXPECT_EQ(GetBE32(&p[18]), 67 * A) << b;                // pair 1 from 67
        EXPECT_EQ(GetBE32(&p[10 + 4 * 16]), 81 * A) << b;       // the triple
        EXPECT_EQ(GetBE32(&p[256]), 0x00840000u) << b;
        EXPECT_EQ(GetBE32(&p[260]), 0x01900000u) << b;
        EXPECT_EQ(GetBE32(&p[264]), 0x34BC0000u) << b;
    }
    EXPECT_EQ(GetBE32(&job.ChipPage(3, 6668, 0)[0]), 0x35220000u);
    EXPECT_EQ(GetBE32(&job.ChipPage(3, 6670, 0)[0]), 0x003F0000u);
    EXPECT_EQ(GetBE32(&job.ChipPage(2, 6668, 0)[0]), 0x35200000u);
    EXPECT_EQ(GetBE32(&job.ChipPage(2, 6670, 0)[0]), 0xFFFFFFFFu);
    const chipjob::Bytes m = job.ChipPage(2, 65, 0);
    ASSERT_GE(m.size(), 10u);
    EXPECT_EQ(std::string(m.begin(), m.begin() + 10), "Kelvantor2");
}
