// "BroadCom XOR Remapping" (scheme 86): the QMP model laid over a 512 MiB
// address window whose 4 MiB units lie in reverse order, on devices of 1024,
// 2048 and 8192 blocks of 128 KiB; bad blocks taken into the window's
// numbering; partitions past the window; refused geometries and layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/mpf/MpfText.h"

namespace {

using bbmtest::Fmt2;
using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::SchemeFixture;

const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

class XorWindow : public ::testing::Test {
protected:
    void Blocks(u32 n) {
        f.params.dev_blocks = n;
        f.params.img_blocks = n;
    }
    BadBlockMgr& Build(u32 blocks, const std::vector<QmpPart>& parts) {
        Blocks(blocks);
        return f.Build(86, QmpSettings(parts));
    }
    SchemeFixture f;
};

struct WindowCase {
    const char* name;
    u32 blocks;
    std::vector<QmpPart> parts;
    bbmtest::BadBlocks bad;
    u32 start_offset;
    std::vector<std::pair<u32, u32>> dut0;  // logical -> physical on DUT 0
};

class XorWindowMaps : public XorWindow, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(XorWindowMaps, LogicalBlocksGoThroughTheWindow) {
    const WindowCase& c = GetParam();
    Build(c.blocks, c.parts);
    char line[80];
    std::snprintf(line, sizeof line, XorWindowText::kStartOffset, (int)c.blocks, c.start_offset);
    EXPECT_NE(f.Debug().find(line), std::string::npos) << f.Debug();
    EXPECT_FALSE(f->HasSpecialBBmark());
    EXPECT_FALSE(f.Scan(c.bad));
    EXPECT_TRUE(f.host().FailReports().empty());
    for (const auto& m : c.dut0) EXPECT_EQ(f.Translate(m.first)[0], m.second) << "logical " << m.first;
    // Sockets without bad blocks: a one-to-one image of the window's units.
    if (c.bad.count(1) == 0) {
        std::vector<u32> seen;
        for (const QmpPart& p : c.parts)
            for (u32 l = p.start; l < p.start + p.len; ++l) seen.push_back(f.Translate(l)[1]);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two logical blocks on one";
        EXPECT_LT(seen.back(), c.blocks);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, XorWindowMaps,
    ::testing::Values(
        WindowCase{"mib128_clean", 1024, {{0, 1023, 1024}}, {}, 0x18000000u,
                   {{0, 992}, {31, 1023}, {32, 960}, {63, 991}, {992, 0}, {1023, 31}}},
        // Physical 1000 is logical 8: the skip crosses into the next unit,
        // which lies physically below.
        WindowCase{"mib128_bad_1000", 1024, {{0, 63, 60}}, {{0, {1000}}}, 0x18000000u,
                   {{0, 992}, {7, 999}, {8, 1001}, {30, 1023}, {31, 960}, {64, kUnmapped}}},
        WindowCase{"mib256_clean", 2048, {{0, 99, 90}, {100, 2047, 1900}}, {}, 0x10000000u,
                   {{0, 2016}, {32, 1984}, {100, 1924}, {2047, 31}}},
        // 1 GiB: the window is the first 4096 blocks, from the first byte.
        WindowCase{"gib1_window", 8192, {{0, 99, 90}}, {{0, {4064, 4066}}}, 0,
                   {{0, 4065}, {1, 4067}, {4095, kUnmapped}}},
        // A partition past the window: its good blocks from Start, without
        // the transform, by the physical bad blocks.
        WindowCase{"gib1_past_window", 8192, {{0, 99, 90}, {4096, 8191, 4000}}, {{0, {4097, 5000}}, {2, {31}}}, 0,
                   {{4096, 4096}, {4097, 4098}, {4999, 5001}, {5000, 5002}, {8189, 8191}, {8190, kUnmapped}}}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

TEST_F(XorWindow, ConvertedBadBlocksRunAFullPartitionOutOfSpareBlocks) {
    // Physical 1000 is logical 8, inside the full partition 0..15.
    Build(1024, {{0, 15, 16}, {16, 99, 50}});
    EXPECT_FALSE(f.Scan({{0, {1000}}, {3, {900}}}));  // 900: logical 124, outside both partitions
    const std::string line = Fmt2(SmpText::kNotEnoughBlocks, 0, 4);
    EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), line), 1);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    EXPECT_EQ(f.Translate(7)[0], 999u);
    EXPECT_EQ(f.Translate(8)[0], 1001u);
    EXPECT_EQ(f.Translate(14)[0], 1007u);
    EXPECT_EQ(f.Translate(15)[0], kUnmapped);  // no good block left in the partition
}

TEST_F(XorWindow, APartitionPastTheWindowChecksItsSpareBlocksByThePhysicalBadBlocks) {
    // Physical 4100 lies in the full partition 4096..4105; its window number
    // does not.
    Build(8192, {{0, 99, 90}, {4096, 4105, 10}});
    EXPECT_FALSE(f.Scan({{2, {4100}}}));
    EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), Fmt2(SmpText::kNotEnoughBlocks, 1, 2)), 1);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.Translate(4100)[2], 4101u);
    EXPECT_EQ(f.Translate(4105)[2], kUnmapped);
}

TEST_F(XorWindow, TheGapsAreDeselectedWithACommitPerPartition) {
    Build(1024, {{0, 15, 10}, {20, 99, 50}});
    EXPECT_EQ(f.host().Commits(), 16u);
    for (u32 b = 0; b < 1024; ++b)
        EXPECT_EQ(f.host().Selected(1, b), b < 10 || (b >= 20 && b < 70)) << b;
}

struct RefusedCase {
    const char* name;
    u32 blocks;
    std::vector<QmpPart> parts;
    std::string message;
};

class XorWindowRefused : public XorWindow, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(XorWindowRefused, Error553BeforeTheSelectionChanges) {
    const RefusedCase& c = GetParam();
    auto e = f.Raised([&] { Build(c.blocks, c.parts); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(86));
    EXPECT_EQ(e->message, c.message);
    EXPECT_EQ(f.host().Commits(), 0u);
    for (u32 b = 0; b < c.blocks; ++b) ASSERT_TRUE(f.host().Selected(1, b)) << b;
}

INSTANTIATE_TEST_SUITE_P(
    Settings_, XorWindowRefused,
    ::testing::Values(RefusedCase{"mib64", 512, {{0, 99, 90}}, XorWindowText::kGeometryNotSupported},
                      RefusedCase{"mib128_and_a_block", 1025, {{0, 99, 90}}, XorWindowText::kGeometryNotSupported},
                      RefusedCase{"mib384", 3072, {{0, 99, 90}}, XorWindowText::kGeometryNotSupported},
                      RefusedCase{"across_the_window", 8192, {{0, 99, 90}, {4000, 4200, 100}},
                                  "QMP Partition 2 starts inside the 512 MiB window and ends past it."},
                      RefusedCase{"end_past_device", 1024, {{0, 1025, 90}}, SmpText::kEndExceedsDevice}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(XorWindow, DestructorLineAndEveryBufferBack) {
    Build(1024, {{0, 99, 90}});
    EXPECT_FALSE(f.Scan({{0, {1000}}}));
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(XorWindowText::kDtor, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
