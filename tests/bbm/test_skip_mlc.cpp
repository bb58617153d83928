// The MLC skips: fixed pages of logical block 0 left without data (98, 138,
// 176, 186), all-0xFF pages left out while programming (139), the plain skip
// translation and counts underneath, and what the chips hold after a job.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../support/ChipJob.h"
#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "nandjob/runner.h"

namespace {

using bbmtest::SchemeFixture;

const u32 kOpProgram = nandjob::kCurOpProgram;
const u32 kOpVerifyAfter = nandjob::kCurOpVerifyAfterProgram;
const u32 kOpVerify = nandjob::kCurOpVerify;

struct FixedScheme {
    u32 id;
    const char* dtor;
    std::set<u32> left_out;  // pages of logical block 0
};

const std::vector<FixedScheme> kFixed = {
    {98, MlcText::kDtorMlc, {2, 3, 4, 5, 126, 127}},
    {138, MlcText::kDtorMlc2, {4, 5, 6, 7, 8, 9, 126, 127}},
    {176, MlcText::kDtorMlc4, {4, 5, 6, 7, 8, 9, 126, 127}},
    {186, MlcText::kDtorMlc5, {4, 5, 6, 7, 8, 9, 126, 127}},
};

// Fixed pages: a table of (block, page) in; null on every socket or the
// image page on every socket out, whatever the host's current operation.
TEST(SkipMlcFixed, Block0PagesGetNoDataInEveryOperation) {
    struct Case {
        u32 block, page;
    };
    const std::vector<Case> cases = {{0, 0},  {0, 1},  {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6},  {0, 9},
                                     {0, 10}, {0, 63}, {1, 2}, {1, 4}, {1, 9}, {7, 5}, {0, 125}};
    for (const FixedScheme& s : kFixed) {
        SCOPED_TRACE(s.id);
        SchemeFixture f;
        f.params.pages_per_blk = 128;  // pages 126 and 127 exist
        f.Build(s.id);
        ASSERT_FALSE(f.Scan({{2, {1}}}));
        std::vector<Case> all = cases;
        all.push_back({0, 126});
        all.push_back({0, 127});
        for (u32 op : {kOpProgram, kOpVerifyAfter, kOpVerify}) {
            f.host().SetCurrentOp(op);
            for (const Case& c : all) {
                SCOPED_TRACE(std::to_string(c.block) + "/" + std::to_string(c.page) + " op " + std::to_string(op));
                const bbmtest::PageResult r = f.Page(c.block, c.page);
                EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
                const bool out = c.block == 0 && s.left_out.count(c.page) > 0;
                for (int d = 0; d < 4; ++d)
                    EXPECT_EQ(r.offset[d], out ? -1 : (long long)f.PageOffset(c.block, c.page)) << d;
                // Reading back always gives the image page.
                u8* rd = nullptr;
                f->PageDataGetRead(c.block, c.page, rd, f.Window(c.block, 1));
                EXPECT_NE(rd, nullptr);
            }
        }
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug(), std::string(s.dtor) + BBText::kDtorSkip + BBText::kDtor);
        EXPECT_EQ(f.Leaks(), "");
    }
}

// The plain skip underneath: translation past each socket's bad blocks,
// min(image, N - M) blocks, error 40 past the device.
TEST(SkipMlc, PlainSkipTranslationAndCounts) {
    for (u32 id : {98u, 138u, 139u, 176u, 186u}) {
        SCOPED_TRACE(id);
        SchemeFixture f;
        f.params.img_blocks = 100;
        f.Build(id);
        EXPECT_EQ(f->NumBlocksProgGet(), 100u);
        EXPECT_EQ(f->NumBlocksReadGet(), 100u);
        f.Destroy();
        f.params.img_blocks = 8192;
        f.Build(id);
        EXPECT_EQ(f->NumBlocksProgGet(), 8192u - 160u);
        EXPECT_FALSE(f->HasSpecialBBmark());
        ASSERT_FALSE(f.Scan({{0, {3}}, {2, {1, 2}}}));
        EXPECT_EQ(f.Translate(0), (std::array<u32, 4>{0, 0, 0, 0}));
        EXPECT_EQ(f.Translate(1), (std::array<u32, 4>{1, 1, 3, 1}));
        EXPECT_EQ(f.Translate(3), (std::array<u32, 4>{4, 3, 5, 3}));
        const auto e = SchemeFixture::Raised([&] { f.Translate(8191); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(1));  // the plain skip's translation
        EXPECT_FALSE(e->has_message);
        // A bad block 0 fails the socket by the base's check.
        f.host().ClearFailReports();
        EXPECT_FALSE(f.Scan({{1, {0}}}));
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 0x2);
    }
}

// The blank rule: a page of 0xFF only, while programming; one other byte in
// the main or the spare area keeps it.
TEST(SkipMlc3, AllFFPagesLeftOutOnlyWhileProgramming) {
    struct Case {
        const char* what;
        long other_byte;  // -1: the page is all 0xFF; else that byte is 0xFE
        u32 op;
        bool left_out;
    };
    const std::vector<Case> cases = {
        {"blank, program", -1, kOpProgram, true},     {"blank, verify after program", -1, kOpVerifyAfter, false},
        {"blank, verify", -1, kOpVerify, false},      {"first main byte", 0, kOpProgram, false},
        {"last main byte", 2047, kOpProgram, false},  {"first spare byte", 2048, kOpProgram, false},
        {"last spare byte", 2111, kOpProgram, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        f.Build(139);
        ASSERT_FALSE(f.Scan({}));
        ImagePageInfo& w = f.Window(3, 1);
        const u32 page = 5;
        u8* p = w.beg_data_p + (size_t)page * 2112;
        std::memset(p, 0xFF, 2112);
        if (c.other_byte >= 0) p[c.other_byte] = 0xFE;
        f.host().SetCurrentOp(c.op);
        f.DebugClear();
        const bbmtest::PageResult r = f.Page(3, page, w);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        for (int d = 0; d < 4; ++d) EXPECT_EQ(r.data[d], c.left_out ? nullptr : p) << d;
        char line[64];
        std::snprintf(line, sizeof line, MlcText::kPageSkip, 3, (int)page);
        EXPECT_EQ(f.Debug(), c.left_out ? std::string(line) : std::string());
        // Pages of image data around it are handed out.
        f.host().SetCurrentOp(kOpProgram);
        EXPECT_NE(f.Page(3, page + 1, w).data[0], nullptr);
        // Block 0 has no fixed pages in this scheme.
        EXPECT_NE(f.Page(0, 4).data[0], nullptr);
    }
    SchemeFixture f;
    f.Build(139);
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug(), std::string(MlcText::kDtorMlc3) + BBText::kDtorSkip + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

// ---------------------------------------------------------------- on the chips

const u32 kImageBlocks = 3;

// Scheme 138 over a 3-block image, socket 2 (DUT index 2) with block 1 bad:
// block 0 pages 4..9 stay erased on every socket, the rest of the image sits
// on the good blocks, and the job passes.
TEST(SkipMlcChips, Mlc2LeavesBlock0Pages4To9Erased) {
    chipjob::ChipJob job;
    job.Scheme(138);
    const chipjob::PageByte image = chipjob::Pattern(138);
    job.Image(kImageBlocks, image);
    job.FactoryBad({{2, {1}}});
    ASSERT_TRUE(job.Load());
    ASSERT_EQ(job.Start(), "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    std::vector<u32> kept;
    for (u32 pg = 0; pg < job.Pages(); ++pg)
        if (pg < 4 || pg > 9) kept.push_back(pg);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(job.Holds(d, 0, 0, image, kept), "");
        for (u32 pg = 4; pg <= 9; ++pg) EXPECT_TRUE(job.chip(d).PageErased(0, pg)) << pg;
        EXPECT_EQ(job.chip(d).Counters(0).programs, job.Pages() - 6);
        const u32 b1 = d == 2 ? 2 : 1, b2 = d == 2 ? 3 : 2;
        EXPECT_EQ(job.Holds(d, b1, 1, image), "");
        EXPECT_EQ(job.Holds(d, b2, 2, image), "");
    }
    EXPECT_TRUE(job.Reports().empty());
    EXPECT_EQ(job.ProtocolErrors(), 0u);
    EXPECT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

// Scheme 139: the image's all-0xFF page is not programmed (the chip counts
// one program less in that block) and still verifies.
TEST(SkipMlcChips, Mlc3DoesNotProgramBlankPages) {
    chipjob::ChipJob job;
    job.Scheme(139);
    const chipjob::PageByte pattern = chipjob::Pattern(139);
    const chipjob::PageByte image = [&](u32 b, u32 p, u32 i) -> u8 {
        return (b == 1 && (p == 5 || p == 40)) ? 0xFF : pattern(b, p, i);
    };
    job.Image(2, image);
    ASSERT_TRUE(job.Load());
    ASSERT_EQ(job.Start(), "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(job.Holds(d, 0, 0, image), "");
        EXPECT_EQ(job.Holds(d, 1, 1, image), "");
        EXPECT_EQ(job.chip(d).Counters(0).programs, job.Pages());
        EXPECT_EQ(job.chip(d).Counters(1).programs, job.Pages() - 2);
    }
    EXPECT_NE(job.Debug().find("Page Skip on Blk = 1, Page = 40\n"), std::string::npos);
    EXPECT_TRUE(job.Reports().empty());
    EXPECT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
