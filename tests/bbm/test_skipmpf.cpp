// "Skip with Partition style": partitions in pages, per-socket maps around
// bad blocks, deselection, failed sockets and refused settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "bbm/SmpPartitionModel.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;

const std::string kFile = bbmtest::UnitFile(66);
const u32 P = 64;    // pages per block of the fixture's chip
const u32 N = 8192;  // blocks
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

struct Part {
    u32 startPg, endPg, lenPg;
};

Settings PartSettings(const std::vector<Part>& parts) {
    Settings s = {{SmpText::kSettingNumber, (u32)parts.size()}};
    char name[48];
    for (size_t j = 0; j < parts.size(); ++j) {
        const unsigned n = (unsigned)j + 1;
        std::snprintf(name, sizeof name, SmpText::kSettingStart, n);
        s.push_back({name, parts[j].startPg});
        std::snprintf(name, sizeof name, SmpText::kSettingEnd, n);
        s.push_back({name, parts[j].endPg});
        std::snprintf(name, sizeof name, SmpText::kSettingLength, n);
        s.push_back({name, parts[j].lenPg});
    }
    return s;
}

// A partition over blocks [first, last] with len blocks of data.
Part Blocks(u32 first, u32 last, u32 len) { return Part{first * P, last * P + P - 1, len * P}; }

std::string Fmt(const char* fmt, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

std::string FmtS(const char* fmt, const char* a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::string Fmt(const char* fmt, unsigned a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::string Fmt(const char* fmt, unsigned a, unsigned b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

class SkipMPF : public ::testing::Test {
protected:
    void Build(const std::vector<Part>& parts, const Settings& extra = {}) {
        Settings s = PartSettings(parts);
        s.insert(s.end(), extra.begin(), extra.end());
        f.Build(66, s);
    }
    std::vector<bool> Selection() {
        std::vector<bool> sel(N);
        for (u32 b = 0; b < N; ++b) sel[b] = f.host().Selected(1, b);
        return sel;
    }
    SchemeFixture f;
};

TEST_F(SkipMPF, RegisteredAsSixtySix) {
    Build({Blocks(0, 9, 10)});
    ASSERT_FALSE(f.Events().empty());
    EXPECT_EQ(f.Events().front(), std::string(BBText::kSchemeChosen) + "Skip with Partition style");
    EXPECT_EQ(f->NumBlocksProgGet(), N);
    EXPECT_EQ(f->NumBlocksReadGet(), N);
    EXPECT_TRUE(f->HasSpecialBBmark());
    EXPECT_EQ(f.marker_offset, 0u);
}

// Start and End round down to their blocks, Length rounds up.
TEST_F(SkipMPF, PagesBecomeBlocks) {
    struct Case {
        Part part;
        u32 start, end, len;
    };
    const std::vector<Case> cases = {
        {{0, 10 * P - 1, 10 * P}, 0, 9, 10},
        {{2 * P + 5, 9 * P + 63, P + 1}, 2, 9, 2},  // start inside block 2, length one page over a block
        {{3 * P, 7 * P + 1, 4 * P - 1}, 3, 7, 4},   // end on the second page of block 7
        {{100 * P + 63, 199 * P, 0}, 100, 199, 0},  // no data at all
    };
    for (const Case& c : cases) {
        SchemeFixture g;
        g.Build(66, PartSettings({c.part}));
        std::vector<bool> want(N, false);
        for (u32 b = c.start; b < c.start + c.len; ++b) want[b] = true;
        for (u32 b = 0; b < N; ++b) ASSERT_EQ(g.host().Selected(1, b), want[b]) << c.start << " block " << b;
        ASSERT_FALSE(g.Scan({}));
        for (u32 l = 0; l < N; ++l) {
            const u32 want_phys = (l >= c.start && l <= c.end) ? l : kUnmapped;
            ASSERT_EQ(g.Translate(l)[0], want_phys) << l;
        }
    }
}

// Head, gaps, tails and the rest of the chip are deselected, once committed;
// erase selection is left alone.
TEST_F(SkipMPF, DeselectsOutsidePartitionsAndSpareTails) {
    Build({Blocks(10, 19, 8), Blocks(30, 39, 10), Blocks(40, 99, 1)});
    std::vector<bool> want(N, false);
    for (u32 b = 10; b < 18; ++b) want[b] = true;
    for (u32 b = 30; b < 40; ++b) want[b] = true;
    want[40] = true;
    EXPECT_EQ(Selection(), want);
    EXPECT_EQ(f.host().Commits(), 1u);
    for (u32 b = 0; b < N; ++b) ASSERT_TRUE(f.host().Selected(0, b)) << b;
}

TEST_F(SkipMPF, PartitionAtBlockZeroAndChipEnd) {
    Build({Blocks(0, 4095, 4000), Blocks(4096, N - 1, 4096)});
    std::vector<bool> want(N, true);
    for (u32 b = 4000; b < 4096; ++b) want[b] = false;
    EXPECT_EQ(Selection(), want);
    ASSERT_FALSE(f.Scan({{0, {5000}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);  // partition 2 has no spare block
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    EXPECT_EQ(f.Translate(N - 1)[0], N);  // runs past the chip: unmapped for the engine
    EXPECT_EQ(f.Translate(N - 1)[1], N - 1);
}

TEST_F(SkipMPF, NoPartitionsDeselectsEverything) {
    f.Build(66, {{SmpText::kSettingNumber, 0}});
    EXPECT_EQ(Selection(), std::vector<bool>(N, false));
    ASSERT_FALSE(f.Scan({{1, {3}}}));
    for (u32 l : {0u, 1u, 4000u, N - 1})
        EXPECT_EQ(f.Translate(l), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
}

// Each socket's partition blocks go to that socket's good blocks of the
// partition; a bad block below the start does not shift it; other sockets
// keep their own maps.
TEST_F(SkipMPF, MapsAroundBadBlocksPerSocket) {
    Build({Blocks(100, 199, 90), Blocks(200, 299, 90)});
    // DUT 0: bad 99 (below partition 1) and the run 150, 151, 152.
    // DUT 1: bad 100 (first block of partition 1) and 250.
    // DUT 2: none. DUT 3: bad 199 and 200 (last of 1, first of 2).
    ASSERT_FALSE(f.Scan({{0, {99, 150, 151, 152}}, {1, {100, 250}}, {3, {199, 200}}}));
    auto expect = [&](unsigned d, const std::vector<u32>& bad, u32 start, u32 end) {
        u32 p = start;
        for (u32 l = start; l <= end; ++l) {
            while (std::find(bad.begin(), bad.end(), p) != bad.end()) ++p;
            ASSERT_EQ(f.Translate(l)[d], p) << "DUT " << d << " logical " << l;
            ++p;
        }
    };
    expect(0, {150, 151, 152}, 100, 199);
    expect(0, {}, 200, 299);
    expect(1, {100}, 100, 199);
    expect(1, {250}, 200, 299);
    expect(2, {}, 100, 199);
    expect(3, {199, 200}, 100, 199);  // the tail runs on past bad blocks of the next partition
    expect(3, {200}, 200, 299);
    EXPECT_EQ(f.Translate(150)[0], 153u);
    EXPECT_EQ(f.Translate(100)[0], 100u);
    EXPECT_EQ(f.Translate(100)[1], 101u);
    EXPECT_EQ(f.Translate(99), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(SkipMPF, PartitionOutOfGoodBlocksFailsTheSocket) {
    // Partition 1 (index 0) has one spare block, partition 2 none.
    Build({Blocks(10, 19, 9), Blocks(20, 29, 10)});
    f.host().ClearEventLog();
    ASSERT_FALSE(f.Scan({{0, {12, 15}}, {2, {25}}, {3, {11}}}));
    const std::vector<std::string> fails = {Fmt(SmpText::kNotEnoughBlocks, 0, 4), Fmt(SmpText::kNotEnoughBlocks, 1, 2)};
    std::vector<std::string> seen;
    for (const auto& e : f.Events())
        if (e.rfind("Not enough", 0) == 0) seen.push_back(e);
    EXPECT_EQ(seen, fails);
    ASSERT_EQ(f.host().FailReports().size(), 2u);
    EXPECT_EQ(f.host().FailReports()[0].op, 6u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    EXPECT_EQ(f.host().FailReports()[0].address, 0u);
    EXPECT_EQ(f.host().FailReports()[0].data, 1u);
    EXPECT_EQ(f.host().FailReports()[1].dut_mask, 4u);
    // The maps are built all the same: the last image block of partition 1
    // on DUT 0 runs into partition 2.
    EXPECT_EQ(f.Translate(18)[0], 20u);
    EXPECT_EQ(f.Translate(18)[3], 19u);
}

TEST_F(SkipMPF, HostStopSkipsTheMaps) {
    Build({Blocks(0, 9, 5)});
    f.host().Config().fail_report_answer = false;
    EXPECT_TRUE(f.Scan({{1, {0}}}));  // block 0 bad: the base check stops the job
    EXPECT_EQ(f.Translate(1), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
    f.host().Config().fail_report_answer = true;
    EXPECT_FALSE(f.Scan({{1, {3}}}));
    EXPECT_EQ(f.Translate(3)[1], 4u);
    EXPECT_EQ(f.Translate(3)[0], 3u);
}

// A later power-up with other bad blocks rebuilds every map.
TEST_F(SkipMPF, MapsRebuiltAtEveryScan) {
    Build({Blocks(0, 99, 50)});
    ASSERT_FALSE(f.Scan({{0, {5}}}));
    EXPECT_EQ(f.Translate(5)[0], 6u);
    ASSERT_FALSE(f.Scan({{0, {7}}}));
    EXPECT_EQ(f.Translate(5)[0], 5u);
    EXPECT_EQ(f.Translate(7)[0], 8u);
}

TEST_F(SkipMPF, SettingsReadInOrderAndRequired) {
    Settings s = PartSettings({Blocks(0, 9, 5), Blocks(10, 19, 5)});
    s.erase(s.begin() + 5);  // "SMP Partition 2 End"
    auto err = SchemeFixture::Raised([&] { f.Build(66, s); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->file, kFile);
    EXPECT_EQ(err->message, FmtS(BBText::kMissingParameter, "SMP Partition 2 End"));
}

TEST_F(SkipMPF, PartitionNumberRequired) {
    auto err = SchemeFixture::Raised([&] { f.Build(66, {}); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->message, FmtS(BBText::kMissingParameter, SmpText::kSettingNumber));
}

// Settings that describe no sound layout are refused before any block is
// deselected or any map is taken.
TEST_F(SkipMPF, RefusesUnsoundPartitions) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::string message;
    };
    std::vector<Part> many;
    for (u32 j = 0; j < 29; ++j) many.push_back(Blocks(10 * j, 10 * j + 9, 1));
    const std::vector<Case> cases = {
        {"count above 28", many, Fmt(SmpText::kNumberTooLarge, 29u, 28u)},
        {"end past the device", {Blocks(0, 9, 1), Part{10 * P, (N + 1) * P, P}}, SmpText::kEndExceedsDevice},
        {"end at the device's end", {Part{0, N * P, P}}, SmpText::kEndExceedsDevice},
        {"end below start", {Blocks(0, 9, 1), Part{30 * P, 20 * P, 0}}, Fmt(SmpText::kEndBelowStart, 2u)},
        {"length over the partition",
         {Blocks(0, 9, 10), Part{10 * P, 19 * P + 63, 10 * P + 1}},
         Fmt(SmpText::kLengthTooLarge, 2u)},
        {"overlap", {Blocks(0, 9, 1), Blocks(9, 19, 1)}, Fmt(SmpText::kOutOfOrder, 2u, 1u)},
        {"out of order", {Blocks(20, 29, 1), Blocks(0, 9, 1)}, Fmt(SmpText::kOutOfOrder, 2u, 1u)},
    };
    for (const Case& c : cases) {
        SchemeFixture g;
        auto err = SchemeFixture::Raised([&] { g.Build(66, PartSettings(c.parts)); });
        ASSERT_TRUE(err) << c.what;
        EXPECT_EQ(err->code, 553u) << c.what;
        EXPECT_EQ(err->file, kFile) << c.what;
        EXPECT_EQ(err->message, c.message) << c.what;
        EXPECT_EQ(g.host().SelectionSets(), 0u) << c.what;
        g.Destroy();
        EXPECT_EQ(g.Leaks(), "") << c.what;
    }
    // 28 partitions are fine; the last block of the chip may end one.
    SchemeFixture g;
    std::vector<Part> parts(many.begin(), many.begin() + 27);
    parts.push_back(Blocks(300, N - 1, 1));
    g.Build(66, PartSettings(parts));
    EXPECT_TRUE(g.host().Selected(1, 300));
    EXPECT_FALSE(g.host().Selected(1, N - 1));
}

TEST_F(SkipMPF, DestructorFreesMapsAndDescriptor) {
    Build({Blocks(0, 9, 5)});
    ASSERT_FALSE(f.Scan({{0, {3}}}));
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    const std::string dbg = f.Debug();
    const size_t own = dbg.find("BBMgr_SkipMPF: dtor\n");
    ASSERT_NE(own, std::string::npos);
    EXPECT_LT(own, dbg.find("BBMgr_Skip: dtor\n"));
    EXPECT_LT(dbg.find("BBMgr_Skip: dtor\n"), dbg.find(BBText::kDtor));
}

}  // namespace
