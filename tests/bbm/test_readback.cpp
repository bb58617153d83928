// "BBM_ReadBack": the read window from its settings, the translation and
// the page pointers that leave bad chip blocks out of the image, the special
// mark, and a read of a master chip on the simulated programmer.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../support/ChipJob.h"
#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "mpf/RecordingApi.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
namespace T = ReadBackText;

const u32 N = 8192;
const std::string kFile = bbmtest::UnitFile(140);

std::string Fmt(const char* fmt, int a, int b, int c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

bool Has(const std::vector<std::string>& log, const std::string& line) {
    for (const auto& l : log)
        if (l == line) return true;
    return false;
}

// The window from its settings: (settings, image blocks) in; the window's
// first chip block and length (as the two window lines give them), the
// blocks to read and where logical blocks are read from out.
TEST(ReadBack, WindowFromItsSettings) {
    struct Case {
        const char* what;
        Settings settings;
        u32 img_blocks;
        bool moved;
        u32 from, total, count;
    };
    const u32 kBig = 0xFFFFFF00u;
    const std::vector<Case> cases = {
        {"no settings", {}, N, false, 0, N, N},
        {"image smaller than the chip", {}, 40, false, 0, 40, 40},
        {"moved 100 + 50",
         {{T::kSettingMove, 1}, {T::kSettingFrom, 100}, {T::kSettingTotal, 50}},
         N,
         true,
         100,
         50,
         50},
        {"not moved 10, total 0", {{T::kSettingFrom, 10}, {T::kSettingTotal, 0}}, N, false, 10, N - 10, N},
        {"not moved 10 + 20", {{T::kSettingFrom, 10}, {T::kSettingTotal, 20}}, N, false, 10, 20, N},
        {"not moved 10, total past the default",
         {{T::kSettingFrom, 10}, {T::kSettingTotal, N}},
         N,
         false,
         10,
         N - 10,
         N},
        // Without a length the window still ends at the chip's end.
        {"not moved 10, no total", {{T::kSettingFrom, 10}}, N, false, 10, N - 10, N},
        {"moved 100, no total", {{T::kSettingMove, 1}, {T::kSettingFrom, 100}}, N, true, 100, N - 100, N - 100},
        {"moved 100, no total, small image", {{T::kSettingMove, 1}, {T::kSettingFrom, 100}}, 30, true, 100, 30, 30},
        {"moved, total past the chip",
         {{T::kSettingMove, 1}, {T::kSettingFrom, 8000}, {T::kSettingTotal, 500}},
         N,
         true,
         8000,
         192,
         192},
        {"moved, total past the image",
         {{T::kSettingMove, 1}, {T::kSettingFrom, 100}, {T::kSettingTotal, 50}},
         30,
         true,
         100,
         30,
         30},
        {"moved, start past the chip",
         {{T::kSettingMove, 1}, {T::kSettingFrom, N}, {T::kSettingTotal, 50}},
         N,
         true,
         0,
         50,
         50},
        {"not moved, start past the image", {{T::kSettingFrom, 40}, {T::kSettingTotal, 5}}, 40, false, 0, 5, 40},
        // from + total computed without 32-bit wrap.
        {"moved, total that wraps",
         {{T::kSettingMove, 1}, {T::kSettingFrom, 0x200}, {T::kSettingTotal, kBig}},
         0xFFFFFFFFu,
         true,
         0x200,
         N - 0x200,
         N - 0x200},
        {"not moved, total that wraps", {{T::kSettingFrom, 1}, {T::kSettingTotal, 0xFFFFFFFFu}}, N, false, 1, N - 1, N},
        {"move 0 given", {{T::kSettingMove, 0}, {T::kSettingFrom, 3}, {T::kSettingTotal, 4}}, N, false, 3, 4, N},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        f.params.img_blocks = c.img_blocks;
        f.Build(140, c.settings);
        ASSERT_FALSE(f.Scan({}));
        EXPECT_EQ(f->NumBlocksProgGet(), c.count);
        EXPECT_EQ(f->NumBlocksReadGet(), c.count);
        const int from = (int)c.from, last = (int)(c.from + c.total) - 1;
        EXPECT_TRUE(Has(f.Events(), Fmt(T::kOnlyBlocks, from, last)));
        if (c.moved)
            EXPECT_TRUE(Has(f.Events(), Fmt(T::kMovedTo, from, last, (int)c.total - 1)));
        else
            EXPECT_TRUE(Has(f.Events(), Fmt(T::kSamePlace, from, last)));
        for (u32 l : {0u, c.count - 1}) {
            const u32 chip = c.moved ? l + c.from : l;
            EXPECT_EQ(f.Translate(l), (std::array<u32, 4>{chip, chip, chip, chip})) << l;
        }
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(ReadBack, InitializeReportsTheWindowInOrder) {
    SchemeFixture f;
    f.Build(140, {{T::kSettingMove, 1}, {T::kSettingFrom, 100}, {T::kSettingTotal, 50}, {T::kSettingReadBad, 1}});
    std::vector<std::string> log(f.Events().begin() + 1, f.Events().end());  // after the scheme's name
    const std::vector<std::string> want = {T::kInitialize,
                                           T::kBangsOpen,
                                           T::kOnlyLoadMaster,
                                           T::kIfDead,
                                           T::kWether,
                                           T::kPartialDownload,
                                           T::kBangsClose,
                                           T::kAccording,
                                           T::kWorkAsBelow,
                                           T::kReadBadEnabled,
                                           T::kReadBadFirst,
                                           T::kReadBadSecond,
                                           "Only blocks #100th ~ #149th of the chip will be read and other location of "
                                           "the image file is meaningless\n",
                                           "#100th ~ #149th blocks of the chip will located from 0th ~ #49th blocks of "
                                           "the image file.\n",
                                           T::kMayAdjust};
    EXPECT_EQ(log, want);
    EXPECT_EQ(std::string(T::kBangsOpen), "\n" + std::string(58, '!') + "\n");
    EXPECT_EQ(std::string(T::kBangsClose), std::string(58, '!') + "\n\n");
    EXPECT_FALSE(f->HasSpecialBBmark());
    EXPECT_EQ(f->GetSpecialBBmark(), nullptr);
}

// Bad blocks: the chip block read for a logical block is the one judged
// (chip block l + from when moved), in the translation and the page pointer.
TEST(ReadBack, BadChipBlocksAreLeftOutOfTheImage) {
    struct Case {
        const char* what;
        Settings settings;
        u32 logical;
        unsigned bad_dut;
        u32 bad_chip;  // the bad chip block on bad_dut
        bool left_out;
    };
    const Settings moved = {{T::kSettingMove, 1}, {T::kSettingFrom, 100}, {T::kSettingTotal, 50}};
    Settings movedReadBad = moved;
    movedReadBad.push_back({T::kSettingReadBad, 1});
    const std::vector<Case> cases = {
        {"not moved, bad block", {}, 7, 1, 7, true},
        {"moved, chip block l + from bad", moved, 3, 1, 103, true},
        {"moved, image block number bad on the chip", moved, 5, 3, 5, false},
        {"moved, read bad blocks too", movedReadBad, 3, 1, 103, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        f.Build(140, c.settings);
        ASSERT_FALSE(f.Scan({{c.bad_dut, {c.bad_chip}}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        const bool isMoved = !c.settings.empty();
        const u32 chip = isMoved ? c.logical + 100 : c.logical;
        f.DebugClear();
        std::array<u32, 4> want = {chip, chip, chip, chip};
        if (c.left_out) want[c.bad_dut] = 0;
        EXPECT_EQ(f.Translate(c.logical), want);
        EXPECT_EQ(f.Debug(), c.left_out ? Fmt(T::kTranslateBad, (int)c.bad_dut, (int)chip) : std::string());
        ImagePageInfo& w = f.Window(c.logical, 1);
        for (u32 page : {0u, 1u, 63u}) {
            f.DebugClear();
            u8* data = nullptr;
            f->PageDataGetRead(c.logical, page, data, w);
            EXPECT_EQ(data, c.left_out ? nullptr : w.beg_data_p + (size_t)page * 2112) << page;
            const bool line = c.left_out && page == 0;
            EXPECT_EQ(f.Debug(), line ? Fmt(T::kReadBad, (int)c.bad_dut, (int)chip) : std::string());
            // Program and verify take the same pointer, for every socket.
            const bbmtest::PageResult r = f.Page(c.logical, page, w);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
            for (int d = 0; d < 4; ++d) EXPECT_EQ(r.data[d], data);
        }
    }
}

TEST(ReadBack, PagesOutsideTheReadWindowGetNoDestination) {
    {
        SchemeFixture f;
        f.Build(140, {{T::kSettingFrom, 10}, {T::kSettingTotal, 20}});
        ASSERT_FALSE(f.Scan({}));
        for (u32 l : {9u, 10u, 29u, 30u}) {
            const bool in = l >= 10 && l < 30;
            ImagePageInfo& w = f.Window(l, 1);
            for (u32 page : {0u, 2u}) {
                f.DebugClear();
                u8* data = nullptr;
                f->PageDataGetRead(l, page, data, w);
                EXPECT_EQ(data != nullptr, in) << l;
                EXPECT_EQ(f.Debug(), !in && page == 0 ? Fmt(T::kOverRangeA, (int)l, 0) : std::string()) << l;
            }
        }
    }
    SchemeFixture f;
    f.Build(140, {{T::kSettingMove, 1}, {T::kSettingFrom, 100}, {T::kSettingTotal, 50}});
    ASSERT_FALSE(f.Scan({}));
    ImagePageInfo& w = f.Window(49, 2);
    u8* data = nullptr;
    f->PageDataGetRead(49, 0, data, w);
    EXPECT_EQ(data, w.beg_data_p);  // image block 49 holds chip block 149
    f.DebugClear();
    f->PageDataGetRead(50, 0, data, w);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(f.Debug(), Fmt(T::kOverRangeB, 50, 0));
}

// A page outside the host's window raises 40, below its start as past its
// end; the window's offset counts in 64 bits.
TEST(ReadBack, PagesBeyondTheHostWindowAreRefused) {
    SchemeFixture f;
    f.Build(140);
    ASSERT_FALSE(f.Scan({}));
    ImagePageInfo& w = f.Window(5, 2);
    for (u32 l : {4u, 7u}) {
        u8* data = nullptr;
        const auto e = SchemeFixture::Raised([&] { f->PageDataGetRead(l, 0, data, w); });
        ASSERT_TRUE(e) << l;
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->file, kFile);
        EXPECT_FALSE(e->has_message);
    }
    // A window one page short at its end.
    ImagePageInfo shortWin = w;
    shortWin.end_data_p -= 1;
    u8* data = nullptr;
    EXPECT_FALSE(SchemeFixture::Raised([&] { f->PageDataGetRead(6, 62, data, shortWin); }));
    EXPECT_TRUE(SchemeFixture::Raised([&] { f->PageDataGetRead(6, 63, data, shortWin); }));
    // The high word of the window's offset: the same bytes 4 GiB further on
    // are not this page.
    ImagePageInfo far = w;
    far.beg_data_offset_hi = 1;
    EXPECT_TRUE(SchemeFixture::Raised([&] { f->PageDataGetRead(5, 0, data, far); }));
}

TEST(ReadBack, SpecialMarkFromStyleAndLocation) {
    SchemeFixture f;
    f.Build(140, {{T::kSettingMarkStyle, 3}, {T::kSettingMarkLocation, 2}});
    ASSERT_TRUE(f->HasSpecialBBmark());
    const u16* d = f->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[2], 3);
    for (u32 k = 3; k <= 64; ++k) EXPECT_EQ(d[k], 0x000F) << k;
    EXPECT_TRUE(Has(f.Events(), "BB mark located at #2th of spare area, style is 0x3\n"));
    // Style 0: no special mark.
    f.Build(140, {{T::kSettingMarkStyle, 0}, {T::kSettingMarkLocation, 2}});
    EXPECT_FALSE(f->HasSpecialBBmark());
    EXPECT_EQ(f->GetSpecialBBmark(), nullptr);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(ReadBack, SpecialMarkRefusals) {
    struct Case {
        const char* what;
        Settings settings;
        long fail_alloc_from;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no location", {{T::kSettingMarkStyle, 3}}, -1, T::kLocationMissed},
        {"location at the spare's end",
         {{T::kSettingMarkStyle, 3}, {T::kSettingMarkLocation, 64}},
         -1,
         T::kLocationBad},
        {"no host memory", {{T::kSettingMarkStyle, 3}, {T::kSettingMarkLocation, 2}}, 0, BBText::kNoEnoughMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        bbmtest::RecordingApi rec(f.host());
        rec.fail_alloc_from = c.fail_alloc_from;
        f.params.api_p = &rec;
        const auto e = SchemeFixture::Raised([&] { f.Build(140, c.settings); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, kFile);
        EXPECT_EQ(e->message, c.message);
        EXPECT_FALSE(f->HasSpecialBBmark());
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(ReadBack, NoCheckOfTheScanAndItsDestructorLine) {
    SchemeFixture f;
    f.Build(140);
    EXPECT_FALSE(f.Scan({{0, {0, 1}}, {2, {0}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug(), std::string(T::kDtor) + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

// ---------------------------------------------------------------- on the chips

// A master chip in DUT index 0 (the read socket) with chip block 3 bad, read
// with chip blocks 2..4 moved to image blocks 0..2: image blocks 0 and 2 get
// chip blocks 2 and 4, image block 1 (chip block 3) stays as it was.
TEST(ReadBackChips, ReadLeavesTheBadChipBlockOut) {
    chipjob::ChipJob job;
    job.Scheme(140);
    job.Set({{T::kSettingMove, 1}, {T::kSettingFrom, 2}, {T::kSettingTotal, 3}});
    const chipjob::PageByte master = chipjob::Pattern(140);
    job.Image(5, chipjob::Pattern(0));
    for (u32 b = 0; b < 6; ++b)
        for (u32 pg = 0; pg < job.Pages(); ++pg)
            ASSERT_TRUE(job.chip(0).LoadPageRaw(b, pg, job.ImagePage(master, b, pg).data()));
    job.FactoryBad({{0, {3}}});
    ASSERT_TRUE(job.Load());
    ASSERT_EQ(job.Start(), "");
    chipjob::Bytes out;
    const std::string r = chipjob::Verdict(job.Read(job.ReadWindow(0, 5, out)));
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    const size_t block = (size_t)job.BlockBytes(), page = job.PageBytes();
    for (u32 l = 0; l < 5; ++l) {
        for (u32 pg = 0; pg < job.Pages(); ++pg) {
            const chipjob::Bytes got(out.begin() + (long)(l * block + pg * page),
                                     out.begin() + (long)(l * block + (pg + 1) * page));
            if (l == 0 || l == 2)
                ASSERT_EQ(got, job.ImagePage(master, l + 2, pg)) << l << " " << pg;
            else
                ASSERT_EQ(got, chipjob::Bytes(page, 0x5A)) << l << " " << pg;
        }
    }
    EXPECT_TRUE(job.Reports().empty());
    EXPECT_EQ(job.ProtocolErrors(), 0u);
    job.PowerDown();
    EXPECT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
