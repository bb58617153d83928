// QMP variants on the simulated programmer: the main-area page-check mark of
// "QMP with Special BB Mark" (219) against a chip an earlier job left a mark
// on, the blank pages "Multiple Parition Skip for MLC" (153) leaves
// unprogrammed, and the pages "Dunsel Multiple Partition V2 style" (221)
// leaves out past a partition's valid-page count. Every check reads the
// chips.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "bbm/mpf/MpfText.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;
using chipjob::Settings;

const u32 kPage = 2112;

// ------------------------------------------------------------------ 219

// The first job: scheme 0 programs, on socket 2 alone, an image of four
// blocks that is all 0xFF but for main byte 0 of block 3 page 1 (0x00).
// Answers what socket 2's chip holds afterwards.
chipjob::ChipPages MarkedChipOfAnEarlierJob(std::string& verdict) {
    sim::ProgrammerConfig cfg;
    cfg.present = {false, false, true, false};
    cfg.enabled = {false, false, true, false};
    ChipJob job(cfg);
    job.Scheme(0);
    job.Image(4, [](u32 b, u32 p, u32 i) -> u8 { return b == 3 && p == 1 && i == 0 ? 0x00 : 0xFF; });
    if (!job.Load()) {
        verdict = "no load";
        return {};
    }
    verdict = job.Start();
    if (verdict.empty()) verdict = job.Run({job.Window()});
    if (verdict.empty() && !job.host().FailReports().empty()) verdict = "the first job failed a socket";
    chipjob::ChipPages pages = job.ProgrammedPages();
    job.Destroy();
    return pages;
}

class SpBbmOnChips : public ::testing::TestWithParam<u32> {};

// "bad block detection" 1: the scheme's page check finds the mark and socket
// 2 steps over block 3. 0: the engine's own scan sees no factory mark, the
// block is erased and programmed like every other.
TEST_P(SpBbmOnChips, TheMainAreaMarkOfAnEarlierJobMakesItsBlockBadOnlyWithTheSchemesStyle) {
    const u32 detection = GetParam();
    std::string first;
    const chipjob::ChipPages earlier = MarkedChipOfAnEarlierJob(first);
    if (first == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(first, "");
    ASSERT_EQ(earlier.count(2), 1u);
    ASSERT_EQ(earlier.at(2).count({3, 1}), 1u);

    ChipJob job;
    job.Scheme(219);
    Settings s = bbmtest::QmpSettings({{0, 9, 8}});
    s.push_back({"bad block detection", detection});
    // The image's main bytes would read as marks in the power-down re-scan.
    s.push_back({"Check BB Marker In DataFile", 0});
    job.Set(s);
    const chipjob::PageByte image = chipjob::Pattern(219);
    job.Image(8, image);
    job.LoadPages({{2, earlier.at(2)}});
    ASSERT_TRUE(job.Load());
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    // The four lines of the mark, exactly.
    EXPECT_EQ(job.EventCount(QmpVariantText::kBbmLine1), 1u);
    char line[160];
    std::snprintf(line, sizeof line, QmpVariantText::kBbmLine2, 0, 1);
    EXPECT_EQ(job.EventCount(line), 1u);
    std::snprintf(line, sizeof line, QmpVariantText::kBbmLine3, 0, 1);
    EXPECT_EQ(job.EventCount(line), 1u);
    EXPECT_EQ(job.EventCount(QmpVariantText::kBbmLine4), 1u);

    ASSERT_EQ(chipjob::Verdict(job.Erase()), "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty()) << job.Reports().front();

    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const bool shifted = d == 2 && detection != 0;
        for (u32 b = 0; b < 8; ++b) EXPECT_EQ(job.Holds(d, shifted && b >= 3 ? b + 1 : b, b, image), "") << b;
        if (!shifted) {
            EXPECT_TRUE(job.chip(d).BlockErased(8));
        }
    }
    if (detection != 0) {
        // Block 3 of socket 2 is left as the earlier job left it.
        const chipjob::Bytes p = job.ChipPage(2, 3, 1);
        ASSERT_EQ(p.size(), kPage);
        EXPECT_EQ(p[0], 0x00);
        EXPECT_TRUE(job.chip(2).PageErased(3, 0));
    }
    ASSERT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

INSTANTIATE_TEST_SUITE_P(Detection, SpBbmOnChips, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<u32>& i) { return "detection" + std::to_string(i.param); });

// ------------------------------------------------------------------ 153

// Block 2 page 5 is all 0xFF in the image, page 6 all 0xFF but one spare byte.
u8 MlcImage(u32 b, u32 p, u32 i) {
    if (b == 2 && p == 5) return 0xFF;
    if (b == 2 && p == 6) return i == kPage - 1 ? 0x7E : 0xFF;
    return chipjob::Pattern(153)(b, p, i);
}

TEST(MlcOnChips, AnAllErasedPageIsNotProgrammedAndStillVerified) {
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "a bit of the blank page flips on DUT 1" : "clean chips");
        ChipJob job;
        job.Scheme(153);
        job.Set(bbmtest::QmpSettings({{0, 9, 6}}));
        job.Image(6, MlcImage);
        job.FactoryBad({{3, {1}}});
        if (flip) job.chip(1).InjectBitFlip(2, 5, 100, 3);
        ASSERT_TRUE(job.Load());
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        const std::string r = job.Run({job.Window()}, true, true);
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
        for (unsigned d = 0; d < 4; ++d) {
            SCOPED_TRACE(d);
            const u32 phys = d == 3 ? 3 : 2;  // DUT 3 holds image block 2 in block 3
            EXPECT_EQ(job.chip(d).PartialPrograms(phys, 5), 0u);
            EXPECT_TRUE(job.chip(d).PageErased(phys, 5));
            EXPECT_EQ(job.chip(d).PartialPrograms(phys, 6), 1u);
            EXPECT_EQ(job.chip(d).PartialPrograms(phys, 4), 1u);
            if (!flip || d != 1) {
                EXPECT_EQ(job.Holds(d, phys, 2, MlcImage), "");
            }
        }
        if (!flip) {
            ASSERT_EQ(r, "");
            EXPECT_TRUE(job.host().FailReports().empty());
        } else {
            // Verify compared the blank page and found the flipped bit.
            ASSERT_EQ(job.host().FailReports().size(), 1u);
            EXPECT_EQ(job.host().FailReports()[0].dut_mask, 1u << 1);
            EXPECT_EQ(job.host().FailReports()[0].address >> 12, 2u);
            EXPECT_EQ(job.host().FailReports()[0].address & 0xFFFu, 5u);
        }
    }
}

// ------------------------------------------------------------------ 221

TEST(DunselV2OnChips, PagesPastTheValidPageCountStayErasedAndAreNotVerified) {
    // Partitions 1..4 of two blocks with one of data; partition 5 = blocks
    // 8..12 with 3 of data and 150 valid pages: pages 0..22 of block 10.
    const std::vector<bbmtest::QmpPart> parts = {{0, 1, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 1}, {8, 12, 3}};
    ChipJob job;
    job.Scheme(221);
    Settings s = bbmtest::QmpSettings(parts);
    s.push_back({bbmtest::QmpName(QmpVariantText::kSettingValidPageCnt, 5), 150});
    job.Set(s);
    const chipjob::PageByte image = chipjob::Pattern(221);
    job.Image(13, image);
    job.FactoryBad({{0, {9}}});  // DUT 0 holds image blocks 9 and 10 in 10 and 11
    ASSERT_TRUE(job.Load());
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    std::vector<u32> first23;
    for (u32 p = 0; p <= 22; ++p) first23.push_back(p);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const u32 last = d == 0 ? 11 : 10;
        EXPECT_EQ(job.Holds(d, 8, 8, image), "");
        EXPECT_EQ(job.Holds(d, d == 0 ? 10 : 9, 9, image), "");
        EXPECT_EQ(job.Holds(d, last, 10, image, first23), "");
        for (u32 p = 23; p < 64; ++p) {
            EXPECT_TRUE(job.chip(d).PageErased(last, p)) << p;
            EXPECT_EQ(job.chip(d).PartialPrograms(last, p), 0u) << p;
        }
        for (u32 b = 0; b < 8; b += 2) EXPECT_EQ(job.Holds(d, b, b, image), "") << b;
    }
}

}  // namespace
