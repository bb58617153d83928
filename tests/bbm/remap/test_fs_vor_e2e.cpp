// "File System style" and "VOR No Map style" on the simulated programmer:
// the same image and sockets, what each chip holds after the job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

const u32 P = 64;
const u32 kPage = 2112;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 7 + page * 13 + i * 31 + (i >> 8) + 1);
}

// An 8-block image; socket 1 (DUT 3) bad {5, 8032}, socket 2 (DUT 2) none.
std::string RunJob(chipjob::ChipJob& job, u32 scheme) {
    if (!job.Load()) return "load failed";
    job.Scheme(scheme);
    job.Image(8, ImageByte);
    job.FactoryBad({{3, {5, 8032}}});
    std::string r = job.Start();
    if (r != "") return r;
    return job.Run({job.Window()});
}

TEST(FsOnChips, MapPageAndReplacement) {
    chipjob::ChipJob job;
    const std::string r = RunJob(job, 11);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    Bytes want(kPage, 0xFF);
    const Bytes image = job.ImagePage(ImageByte, 0, 0);
    std::copy(image.begin(), image.begin() + 8, want.begin());
    Bytes s1 = want;
    const Bytes pairs = {0x05, 0x00, 0x61, 0x1F, 0x60, 0x1F, 0x62, 0x1F};
    std::copy(pairs.begin(), pairs.end(), s1.begin() + 8);
    EXPECT_EQ(job.ChipPage(3, 0, 0), s1);
    EXPECT_EQ(job.ChipPage(2, 0, 0), want);
    for (u32 pg = 1; pg < P; ++pg) ASSERT_EQ(job.ChipPage(3, 0, pg), job.ImagePage(ImageByte, 0, pg)) << pg;
    EXPECT_EQ(job.Holds(3, 8033, 5, ImageByte), "");
    EXPECT_EQ(job.Holds(2, 5, 5, ImageByte), "");
    EXPECT_EQ(job.Holds(3, 7, 7, ImageByte), "");
}

TEST(VorOnChips, ImageOnlyWithTheBootAreaReplacement) {
    chipjob::ChipJob job;
    const std::string r = RunJob(job, 127);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (u32 b = 480; b < 8192; b += 97) EXPECT_FALSE(job.host().Selected(1, b)) << b;

    for (unsigned d : {2u, 3u})
        for (u32 l = 0; l < 8; ++l) {
            if (d == 3 && l == 5) continue;
            EXPECT_EQ(job.Holds(d, l, l, ImageByte), "");
        }
    EXPECT_EQ(job.Holds(3, 511, 5, ImageByte), "");
    // Nothing but image blocks on the chips (and the factory marks): 480 and
    // up only the replacement.
    const chipjob::ChipPages pages = job.ProgrammedPages();
    for (unsigned d : {2u, 3u}) {
        ASSERT_TRUE(pages.count(d));
        for (const auto& p : pages.at(d)) {
            const u32 b = p.first.first;
            if (d == 3 && (b == 5 || b == 8032)) continue;
            EXPECT_TRUE(b < 8 || (d == 3 && b == 511)) << "DUT " << d << " block " << b;
        }
    }
}

}  // namespace
