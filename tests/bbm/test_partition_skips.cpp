// The partition skips with partitions of their own: Vesk (93) with boot code,
// tokens and OS image partitions and their reserves, Torvelm (203) with a
// boot row and a file-system row, MTK (213) with partitions in bytes whose
// data lies back to back in the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SchemeFixture.h"
#include "bbm/BBText.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;

const u32 N = 8192;
const u32 kBlockBytes = 64 * 2048;  // main-area bytes of a block
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

std::string Fmt(const char* fmt, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

bool Logged(SchemeFixture& f, const std::string& line) {
    return std::find(f.Events().begin(), f.Events().end(), line) != f.Events().end();
}

// ------------------------------------------------------------------- 93

Settings Vesk(u32 tokens, u32 bootMax, u32 os, u32 tokensMax) {
    return {{VeskText::kSettingBootCodeMaxBB, bootMax},
            {VeskText::kSettingTokensMaxBB, tokensMax},
            {VeskText::kSettingTokensStart, tokens},
            {VeskText::kSettingOSImageStart, os}};
}

TEST(Vesk, DeselectsBothReservesWithOneCommit) {
    SchemeFixture f;
    f.Build(93, Vesk(10, 2, 30, 3));
    for (u32 b = 0; b < 40; ++b) {
        const bool reserve = b == 8 || b == 9 || (b >= 27 && b <= 29);
        EXPECT_EQ(f.host().Selected(1, b), !reserve) << b;
    }
    EXPECT_EQ(f.host().SelectionSets(), 5u);
    EXPECT_EQ(f.host().Commits(), 1u);
    EXPECT_EQ(f->NumBlocksProgGet(), N - 160 + 5);
    EXPECT_EQ(f->NumBlocksReadGet(), N - 160 + 5);
    const std::string debug = f.Debug();
    EXPECT_NE(debug.find(VeskText::kCtor), std::string::npos);
    EXPECT_NE(debug.find(VeskText::kInitialize), std::string::npos);
    EXPECT_NE(debug.find("BCPMAXBB=#2, TPMAXBB=#3,TPBS=#10,OPBS=#30\n"), std::string::npos) << debug;
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(VeskText::kDtor, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(Vesk, RefusedSettings) {
    const std::string file = bbmtest::UnitFile(93);
    char os[160];
    struct Case {
        Settings settings;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, VeskText::kMissedBootCodeMaxBB},
        {{{VeskText::kSettingBootCodeMaxBB, 2}}, VeskText::kMissedTokensMaxBB},
        {{{VeskText::kSettingBootCodeMaxBB, 2}, {VeskText::kSettingTokensMaxBB, 3}}, VeskText::kMissedTokensStart},
        {{{VeskText::kSettingBootCodeMaxBB, 2}, {VeskText::kSettingTokensMaxBB, 3}, {VeskText::kSettingTokensStart, 10}},
         VeskText::kMissedOSImageStart},
        {Vesk(10, 11, 30, 3), VeskText::kBootCodeMaxBBTooLarge},
        {Vesk(10, 2, 30, 20), VeskText::kTokensMaxBBTooLarge},
        {Vesk(10, 2, 9, 0), (std::snprintf(os, sizeof os, VeskText::kOSImageStartOutside, 9u, 10u, N), os)},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        const auto e = SchemeFixture::Raised([&] { f.Build(93, c.settings); });
        ASSERT_TRUE(e) << c.message;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, file);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(f.host().SelectionSets(), 0u) << c.message;
    }
    // An OS start past the device's end; one at the end leaves no OS image.
    SchemeFixture f;
    const auto past = SchemeFixture::Raised([&] { f.Build(93, Vesk(10, 2, N + 1, 3)); });
    ASSERT_TRUE(past);
    EXPECT_EQ(past->code, 553u);
    EXPECT_FALSE(SchemeFixture::Raised([&] { f.Build(93, Vesk(10, 2, N, 3)); }));
}

TEST(Vesk, EachPartitionSkipsFromItsFirstBlock) {
    struct Case {
        unsigned dut;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> want;  // logical -> physical of that DUT
    };
    const std::vector<Case> cases = {
        {0, {}, {{0, 0}, {7, 7}, {10, 10}, {26, 26}, {30, 30}, {1000, 1000}}},
        // Logical 4..7 on blocks 5..8; the tokens partition is not moved.
        {0, {4}, {{3, 3}, {4, 5}, {7, 8}, {10, 10}, {30, 30}}},
        // A bad block at the tokens start moves the tokens partition only.
        {1, {10}, {{7, 7}, {10, 11}, {26, 27}, {30, 30}}},
        {2, {12, 31, 32}, {{11, 11}, {12, 13}, {30, 30}, {31, 33}, {40, 42}}},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.Build(93, Vesk(10, 2, 30, 3));
        ASSERT_FALSE(f.Scan({{c.dut, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        for (const auto& w : c.want) {
            const std::array<u32, 4> phys = f.Translate(w.first);
            EXPECT_EQ(phys[c.dut], w.second) << "DUT " << c.dut << " logical " << w.first;
        }
    }
}

TEST(Vesk, ReserveBlocksTranslateToTheHighestCommonGoodBlock) {
    {
        SchemeFixture f;
        f.Build(93, Vesk(10, 2, 30, 3));
        ASSERT_FALSE(f.Scan({{1, {N - 1}}, {3, {N - 2, N - 4}}}));
        for (u32 l : {8u, 9u, 27u, 29u})
            for (u32 phys : f.Translate(l)) EXPECT_EQ(phys, N - 3) << l;
    }
    // No common good block above the blocks the job may program.
    SchemeFixture g;
    g.params.blk_bad_max = 0;
    g.Build(93, Vesk(10, 2, 30, 3));
    ASSERT_FALSE(g.Scan({}));
    const auto e = SchemeFixture::Raised([&] { g.Translate(8); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(93));
    EXPECT_EQ(e->message, VeskText::kTooManyBadBlocks);
}

TEST(Vesk, OverfullPartitionsFailTheirSocket) {
    {
        SchemeFixture f;
        // DUT 1: three bad blocks in the boot code (two allowed); DUT 2: four
        // in the tokens (three allowed); DUT 3 both, reported for the boot
        // code.
        f.Build(93, Vesk(10, 2, 30, 3));
        ASSERT_FALSE(f.Scan({{1, {1, 2, 3}}, {2, {10, 11, 12, 13}}, {3, {1, 2, 5, 10, 11, 12, 13}}, {0, {2, 3, 11}}}));
        EXPECT_TRUE(Logged(f, Fmt(VeskText::kBootCodeFull, 3, 1)));
        EXPECT_TRUE(Logged(f, Fmt(VeskText::kTokensFull, 4, 2)));
        EXPECT_TRUE(Logged(f, Fmt(VeskText::kBootCodeFull, 3, 3)));
        EXPECT_FALSE(Logged(f, Fmt(VeskText::kTokensFull, 4, 3)));
        ASSERT_EQ(f.host().FailReports().size(), 3u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 1);
        EXPECT_EQ(f.host().FailReports()[1].dut_mask, 1u << 2);
        EXPECT_EQ(f.host().FailReports()[2].dut_mask, 1u << 3);
        EXPECT_EQ(f.host().FailReports()[0].op, 6u);
    }

    // A report the host answers with false stops the power-up.
    sim::HostConfig cfg;
    cfg.fail_report_answer = false;
    SchemeFixture g(cfg);
    g.Build(93, Vesk(10, 2, 30, 3));
    EXPECT_TRUE(g.Scan({{2, {10, 11, 12, 13}}}));
}

TEST(Vesk, TranslationPastTheDeviceRaises) {
    SchemeFixture f;
    f.Build(93, Vesk(10, 2, 30, 3));
    ASSERT_FALSE(f.Scan({{0, {8000}}}));
    const auto e = SchemeFixture::Raised([&] { f.Translate(N - 1); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(1));  // the skip translation's
}

// ------------------------------------------------------------------ 203

const char* const kFsLength = TorvelmText::kSettingFsLength;

TEST(Torvelm, SelectsBothRowsData) {
    SchemeFixture f;
    f.params.dev_blocks = 1024;
    f.params.img_blocks = 1024;
    f.Build(203, {{kFsLength, 100}});
    for (u32 b = 0; b < 1024; ++b) ASSERT_EQ(f.host().Selected(1, b), b < 104) << b;
    EXPECT_EQ(f.host().Commits(), 1u);
    EXPECT_EQ(f->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(f->NumBlocksReadGet(), 1024u);
    const std::string debug = f.Debug();
    EXPECT_NE(debug.find(TorvelmText::kCtor), std::string::npos);
    EXPECT_NE(debug.find("*******StdNand was built at "), std::string::npos) << debug;
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(TorvelmText::kDtor, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(Torvelm, RowsMapAroundBadBlocks) {
    struct Case {
        std::vector<u32> bad;  // DUT 1's
        std::vector<std::pair<u32, u32>> want;
        int failedRow;  // -1: none
    };
    const std::vector<Case> cases = {
        {{}, {{0, 0}, {3, 3}, {4, 8}, {103, 107}}, -1},
        {{2}, {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 8}}, -1},
        {{1, 2, 3, 4}, {{0, 0}, {1, 5}, {2, 6}, {3, 7}, {4, 8}}, -1},
        {{1, 2, 3, 4, 5}, {{0, 0}, {1, 6}, {2, 7}, {3, kUnmapped}, {4, 8}}, 0},
        {{8, 9, 50}, {{3, 3}, {4, 10}, {43, 49}, {44, 51}, {45, 52}}, -1},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.Build(203, {{kFsLength, 100}});
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        for (const auto& w : c.want) {
            const std::array<u32, 4> phys = f.Translate(w.first);
            EXPECT_EQ(phys[1], w.second) << c.bad.size() << " bad, logical " << w.first;
            EXPECT_EQ(phys[0], w.first < 4 ? w.first : w.first + 4);
        }
        ASSERT_EQ(f.host().FailReports().size(), c.failedRow < 0 ? 0u : 1u) << c.bad.size();
        if (c.failedRow >= 0) {
            EXPECT_TRUE(Logged(f, Fmt(TorvelmText::kNotEnoughBlocks, c.failedRow, 3)));
            EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 1);
        }
    }
}

// Row 1 tolerates the maximum bad blocks per chip or the room after its
// data, whichever is less.
TEST(Torvelm, FileSystemRowToleratesTheRoomAfterItsData) {
    struct Case {
        u32 maxBad, length, bad;  // bad: blocks 8.. bad on DUT 2
        bool fails;
    };
    const std::vector<Case> cases = {
        {30, 1000, 16, false},  // room 16
        {30, 1000, 17, true},
        {10, 900, 10, false},  // room 116, M 10
        {10, 1010, 6, false},  // room 6 below M
        {10, 1010, 7, true},
        {30, 1016, 0, false},  // no room at all
        {30, 1016, 1, true},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.params.blk_bad_max = c.maxBad;
        f.Build(203, {{kFsLength, c.length}});
        std::vector<u32> bad;
        for (u32 i = 0; i < c.bad; ++i) bad.push_back(8 + 2 * i);
        ASSERT_FALSE(f.Scan({{2, bad}}));
        EXPECT_EQ(Logged(f, Fmt(TorvelmText::kNotEnoughBlocks, 1, 2)), c.fails) << c.length << " " << c.bad;
        // The data of a socket that passes lies on the device.
        if (!c.fails) {
            for (u32 l = 0; l < 4 + c.length; ++l) ASSERT_LT(f.Translate(l)[2], 1024u) << l;
        }
    }
}

TEST(Torvelm, LengthSetting) {
    const std::string file = bbmtest::UnitFile(203);
    SchemeFixture f;
    auto e = SchemeFixture::Raised([&] { f.Build(203, {}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, file);
    EXPECT_EQ(e->message, std::string("Missing parameter: ") + kFsLength);

    e = SchemeFixture::Raised([&] { f.Build(203, {{kFsLength, N - 7}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, file);
    char msg[160];
    std::snprintf(msg, sizeof msg, TorvelmText::kFsLengthTooLarge, N - 7);
    EXPECT_EQ(e->message, msg);

    EXPECT_FALSE(SchemeFixture::Raised([&] { f.Build(203, {{kFsLength, N - 8}}); }));
    EXPECT_TRUE(f.host().Selected(1, N - 5));
    EXPECT_FALSE(f.host().Selected(1, N - 4));
}

TEST(Torvelm, SixteenBitBusWarnsAndWorksTheSame) {
    SchemeFixture f;
    f.params.data_width = 16;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.Build(203, {{kFsLength, 100}});
    // The whole warning reaches the log, cut into lines of at most 85.
    std::string all;
    bool started = false;
    for (const std::string& e : f.Events()) {
        if (e.rfind("Warning: Mixed style", 0) == 0) started = true;
        if (started) {
            EXPECT_LE(e.size(), 85u);
            all += e;
        }
    }
    EXPECT_EQ(all, TorvelmText::kWarning16Bit);
    ASSERT_FALSE(f.Scan({{0, {2}}}));
    EXPECT_EQ(f.Translate(2)[0], 3u);
}

// ------------------------------------------------------------------ 213

Settings Mtk(const std::vector<std::pair<u32, u32>>& parts) {  // index -> (start bytes, size bytes)
    Settings s;
    char name[48];
    for (size_t p = 0; p < parts.size(); ++p) {
        std::snprintf(name, sizeof name, MtkMtdText::kSettingPhysStart, (int)p);
        s.push_back({name, parts[p].first});
        std::snprintf(name, sizeof name, MtkMtdText::kSettingDataSize, (int)p);
        s.push_back({name, parts[p].second});
    }
    return s;
}

TEST(MtkMtd, PartitionsPackedBackToBack) {
    SchemeFixture f;
    f.params.img_blocks = 8;
    // Sizes round down: 3 blocks and some bytes, 2 blocks.
    f.Build(213, Mtk({{0, 3 * kBlockBytes + 100}, {10 * kBlockBytes + 5, 2 * kBlockBytes}}));
    EXPECT_TRUE(Logged(f, "Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#3\n"));
    EXPECT_TRUE(Logged(f, "Partition #1: PhyStartBlock#10, DataStartBlock#3, DataBlocks#2\n"));
    EXPECT_TRUE(Logged(f, MtkMtdText::kNoPadding));
    EXPECT_TRUE(Logged(f, MtkMtdText::kFirmware));
    for (u32 b = 0; b < 8; ++b) EXPECT_EQ(f.host().Selected(1, b), b < 5) << b;
    EXPECT_TRUE(f.host().Selected(1, 8));  // past the blocks the job programs
    EXPECT_EQ(f.host().Commits(), 1u);
    EXPECT_EQ(f->NumBlocksProgGet(), 8u);
    EXPECT_EQ(f->NumBlocksReadGet(), 8u);

    ASSERT_FALSE(f.Scan({{0, {1}}, {1, {11}}, {2, {5}}}));
    const std::vector<std::array<u32, 4>> want = {
        {0, 0, 0, 0}, {2, 1, 1, 1}, {3, 2, 2, 2}, {11, 10, 11, 10}, {12, 12, 12, 11},
    };
    for (u32 l = 0; l < 5; ++l) EXPECT_EQ(f.Translate(l), want[l]) << l;

    // Logical 5 lies in no partition.
    f.DebugClear();
    const auto e = SchemeFixture::Raised([&] { f.Translate(5); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(213));
    EXPECT_FALSE(e->has_message);
    EXPECT_NE(f.Debug().find("blk = #5, doesn't belongs to any partition!\n"), std::string::npos) << f.Debug();
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(MtkMtdText::kDtor, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(MtkMtd, KeepsTheHostsDeselection) {
    SchemeFixture f;
    f.params.img_blocks = 8;
    f.host().Select(1, 1, false);
    f.Build(213, Mtk({{0, 3 * kBlockBytes}}));
    EXPECT_EQ(f.host().Selected(1, 0), true);
    EXPECT_EQ(f.host().Selected(1, 1), false);
    EXPECT_EQ(f.host().Selected(1, 2), true);
    EXPECT_EQ(f.host().Selected(1, 3), false);
    // Partitions 1..31 absent: not used, no line.
    for (const std::string& line : f.Events()) EXPECT_NE(line.rfind("Partition #1", 0), 0u) << line;
}

TEST(MtkMtd, OverlappingPartitionsAreRefused) {
    struct Case {
        std::vector<std::pair<u32, u32>> parts;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{{0, 12 * kBlockBytes}, {10 * kBlockBytes, 2 * kBlockBytes}}, true},
        {{{0, 10 * kBlockBytes}, {10 * kBlockBytes, 2 * kBlockBytes}}, false},
        {{{20 * kBlockBytes, 5 * kBlockBytes}, {0, 3 * kBlockBytes}, {22 * kBlockBytes, kBlockBytes}}, true},
        {{{0, 0}, {0, 3 * kBlockBytes}}, false},  // a partition without data holds no block
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.img_blocks = 8;
        const auto e = SchemeFixture::Raised([&] { f.Build(213, Mtk(c.parts)); });
        ASSERT_EQ((bool)e, c.refused) << c.parts.size();
        if (!e) continue;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(213));
        EXPECT_EQ(f.host().Commits(), 0u);
    }
}

TEST(MtkMtd, TranslationPastTheDeviceRaises) {
    SchemeFixture f;
    f.params.img_blocks = 2;
    f.Build(213, Mtk({{(N - 2) * kBlockBytes, 2 * kBlockBytes}}));
    ASSERT_FALSE(f.Scan({{3, {100}}}));
    EXPECT_EQ(f.Translate(0), (std::array<u32, 4>{N - 2, N - 2, N - 2, N - 1}));
    f.DebugClear();
    const auto e = SchemeFixture::Raised([&] { f.Translate(1); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

}  // namespace
