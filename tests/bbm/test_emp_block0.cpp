// "EMP File System for SDKR2A" (the skip that needs blocks 0 and 1 good and
// hands the scan a three-word mark) and "Block 0 Only" (the skip that keeps
// only block 0 selected for data).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/ChipJob.h"
#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "mpf/RecordingApi.h"

namespace {

using bbmtest::SchemeFixture;

std::string Fmt(const char* fmt, int a) {
    char b[96];
    std::snprintf(b, sizeof b, fmt, a);
    return b;
}

std::vector<std::string> Reports(sim::Host& h) {
    std::vector<std::string> r;
    for (const auto& f : h.FailReports())
        r.push_back(std::to_string(f.op) + "/" + std::to_string(f.dut_mask) + "/" + std::to_string(f.address) + "/" +
                    std::to_string(f.data));
    return r;
}

// ------------------------------------------------------------ EMP SDKR2A

TEST(EmpSdkr2a, ThreeWordMarkOnEitherBus) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        SchemeFixture f;
        f.params.data_width = width;
        if (width == 16) {
            f.params.mainarea_words = 1024;
            f.params.spare_words = 32;
        }
        f.Build(146);
        ASSERT_TRUE(f->HasSpecialBBmark());
        const u16* d = f->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::vector<u16>(d, d + 7), (std::vector<u16>{3, 3, 0, 0, 0, 3, 0x000F}));
        f.Build(146);  // a second job builds its own
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug(), std::string(EmpText::kDtor) + BBText::kDtorSkip + BBText::kDtor);
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(EmpSdkr2a, Refusals) {
    struct Case {
        const char* what;
        u8 width;
        long fail_alloc_from;
        const char* message;
    };
    for (const Case& c :
         {Case{"32-bit bus", 32, -1, EmpText::kBadDataWidth}, Case{"no host memory", 8, 0, BBText::kNoEnoughMemory}}) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        bbmtest::RecordingApi rec(f.host());
        rec.fail_alloc_from = c.fail_alloc_from;
        f.params.api_p = &rec;
        f.params.data_width = c.width;
        const auto e = SchemeFixture::Raised([&] { f.Build(146); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(146));
        EXPECT_EQ(e->message, c.message);
        EXPECT_FALSE(f->HasSpecialBBmark());
        EXPECT_EQ(f->GetSpecialBBmark(), nullptr);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

// Bad blocks 0 and 1 fail their sockets: (bad lists, host's answer) in;
// event-log lines, socket-fail reports and the answer to the scan out.
TEST(EmpSdkr2a, BadBlock0Or1FailsTheSocket) {
    struct Case {
        const char* what;
        bbmtest::BadBlocks bad;
        bool answer;
        std::vector<std::string> lines;
        std::vector<std::string> reports;
        bool stop;
    };
    const std::string skt3 = Fmt(BBText::kBlock0Bad, 3);
    const std::vector<Case> cases = {
        {"block 1 on DUT index 2", {{2, {1, 9}}}, true, {Fmt(EmpText::kIfbsBad, 3)}, {"6/4/0/0"}, false},
        {"block 0 on DUT index 1: the base's report, then its own",
         {{1, {0}}},
         true,
         {skt3, Fmt(EmpText::kMbbsBad, 2)},
         {"6/2/0/1", "6/2/0/0"},
         false},
        {"blocks 0 and 1 on DUT index 0, 1 on DUT index 3",
         {{0, {0, 1}}, {3, {1}}},
         true,
         {Fmt(BBText::kBlock0Bad, 4), Fmt(EmpText::kMbbsBad, 1), Fmt(EmpText::kIfbsBad, 1), Fmt(EmpText::kIfbsBad, 4)},
         {"6/1/0/1", "6/1/0/0", "6/1/0/0", "6/8/0/0"},
         false},
        {"other blocks only", {{0, {2, 3}}, {2, {100}}}, true, {}, {}, false},
        {"the host stops at its first report",
         {{2, {1}}, {3, {1}}},
         false,
         {Fmt(EmpText::kIfbsBad, 3)},
         {"6/4/0/0"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        f.host().Config().fail_report_answer = c.answer;
        f.Build(146);
        const size_t before = f.Events().size();
        EXPECT_EQ(f.Scan(c.bad), c.stop);
        std::vector<std::string> lines;
        for (size_t i = before; i < f.Events().size(); ++i) {
            const std::string& l = f.Events()[i];
            if (l.rfind("Skt", 0) != 0 || l.find("bad blocks=") == std::string::npos) lines.push_back(l);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(Reports(f.host()), c.reports);
    }
}

TEST(EmpSdkr2a, PlainSkipTranslationAndCounts) {
    SchemeFixture f;
    f.Build(146);
    EXPECT_EQ(f->NumBlocksProgGet(), 8192u - 160u);
    EXPECT_EQ(f->NumBlocksReadGet(), 8192u - 160u);
    ASSERT_FALSE(f.Scan({{1, {4, 5}}}));
    EXPECT_EQ(f.Translate(4), (std::array<u32, 4>{4, 6, 4, 4}));
    const auto e = SchemeFixture::Raised([&] { f.Translate(8190); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

// ------------------------------------------------------------ Block 0 Only

TEST(Block0Only, OnlyBlock0SelectedTheLastBlockAsTheHostHadIt) {
    for (bool lastSelected : {true, false}) {
        SCOPED_TRACE(lastSelected);
        SchemeFixture f;
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.params.blk_bad_max = 20;
        f.host().SelectAll(1, true);
        f.host().Select(1, 0, false);
        f.host().Select(1, 1023, lastSelected);
        const unsigned commits = f.host().Commits();
        f.Build(209);
        EXPECT_TRUE(f.host().Selected(1, 0));
        for (u32 b = 1; b < 1023; ++b) ASSERT_FALSE(f.host().Selected(1, b)) << b;
        EXPECT_EQ(f.host().Selected(1, 1023), lastSelected);
        for (u32 b = 0; b < 1024; ++b) ASSERT_TRUE(f.host().Selected(0, b)) << "erase selection of " << b;
        EXPECT_EQ(f.host().Commits(), commits + 1);
        EXPECT_NE(f.Debug().find(Block0OnlyText::kConstruct), std::string::npos);
        EXPECT_NE(f.Debug().find("*******StdNand was built at "), std::string::npos);
        EXPECT_EQ(f->NumBlocksProgGet(), 1024u - 20u);
        ASSERT_FALSE(f.Scan({{3, {2}}}));
        EXPECT_EQ(f.Translate(2), (std::array<u32, 4>{2, 2, 2, 3}));
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug(), std::string(Block0OnlyText::kDtor) + BBText::kDtorSkip + BBText::kDtor);
        EXPECT_EQ(f.Leaks(), "");
    }
}

// An image of 4 blocks: only block 0 holds data, on every socket.
TEST(Block0OnlyChips, OnlyBlock0IsProgrammed) {
    chipjob::ChipJob job;
    job.Scheme(209);
    const chipjob::PageByte image = chipjob::Pattern(209);
    job.Image(4, image);
    job.FactoryBad({{1, {2}}});
    ASSERT_TRUE(job.Load());
    ASSERT_EQ(job.Start(), "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(job.Holds(d, 0, 0, image), "");
        std::vector<u32> written = job.chip(d).NonBlankBlocks();
        if (d == 1) written.erase(std::remove(written.begin(), written.end(), 2u), written.end());  // its mark
        EXPECT_EQ(written, std::vector<u32>{0});
    }
    EXPECT_TRUE(job.Reports().empty());
    EXPECT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
