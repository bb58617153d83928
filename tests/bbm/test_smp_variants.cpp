// The SMP variants: 120 with a boot partition whose blocks each carry image
// block 0, 149 with the 16 partitions and nothing else, 215 with pair steps in
// a special block range. Settings and bad blocks in; selections, maps, lines,
// reports and boot pages out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SchemeFixture.h"
#include "bbm/BBText.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

const u32 P = 64;
const u32 N = 8192;
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;
const u32 kPageBytes = 2048 + 64;

struct Part {
    u32 first, last, len;  // blocks
};

// The SMP settings of partitions in blocks, given in pages.
Settings Smp(const std::vector<Part>& parts) {
    Settings s = {{SmpText::kSettingNumber, (u32)parts.size()}};
    char name[48];
    for (size_t j = 0; j < parts.size(); ++j) {
        const unsigned n = (unsigned)j + 1;
        std::snprintf(name, sizeof name, SmpText::kSettingStart, n);
        s.push_back({name, parts[j].first * P});
        std::snprintf(name, sizeof name, SmpText::kSettingEnd, n);
        s.push_back({name, parts[j].last * P + P - 1});
        std::snprintf(name, sizeof name, SmpText::kSettingLength, n);
        s.push_back({name, parts[j].len * P});
    }
    return s;
}

Settings With(Settings s, const Settings& more) {
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

std::string NotEnough(int j, unsigned dut) {
    char b[96];
    std::snprintf(b, sizeof b, SmpText::kNotEnoughBlocks, j, (int)(4 - dut));
    return b;
}

std::vector<bool> Selection(SchemeFixture& f, u32 upTo) {
    std::vector<bool> sel(upTo);
    for (u32 b = 0; b < upTo; ++b) sel[b] = f.host().Selected(1, b);
    return sel;
}

// Blocks [lo, hi) set in a selection of `upTo` blocks, all else `rest`.
std::vector<bool> Ranges(u32 upTo, const std::vector<std::pair<u32, u32>>& on, bool rest = false) {
    std::vector<bool> v(upTo, rest);
    for (const auto& r : on)
        for (u32 b = r.first; b < r.second; ++b) v[b] = true;
    return v;
}

// The host image: `blocks` blocks in the fixture's image pattern.
void ImageOf(SchemeFixture& f, u32 blocks) {
    std::vector<u8>& img = f.host().Image();
    img.resize((size_t)blocks * P * kPageBytes);
    for (size_t i = 0; i < img.size(); ++i) img[i] = SchemeFixture::ImageByte(i);
}

// ------------------------------------------------------------------ 120

// Boot partition blocks 0..3, partition 2 blocks 4..19 with 12 image blocks.
const std::vector<Part> kBootParts = {{0, 3, 4}, {4, 19, 12}};

class SmpBoot : public ::testing::Test {
protected:
    void SetUp() override { ImageOf(f, 2); }
    SchemeFixture f;
};

TEST_F(SmpBoot, SelectsTheBootCopiesAndThePartitionsData) {
    f.Build(120, Smp(kBootParts));
    // Blocks 0..2 carry the copies, block 3 and partition 2's tail are out;
    // blocks past the partitions keep the host's selection.
    EXPECT_EQ(Selection(f, 40), Ranges(40, {{0, 3}, {4, 16}, {20, 40}}));
    EXPECT_EQ(f.host().Commits(), 1u);
    EXPECT_EQ(f->NumBlocksProgGet(), N);
    EXPECT_FALSE(f->HasSpecialBBmark());
    EXPECT_EQ(f->GetSpecialBBmark(), nullptr);
}

TEST_F(SmpBoot, BootPartitionStartingInsideTheChip) {
    f.Build(120, Smp({{10, 13, 1}, {20, 29, 5}}));
    // Blocks before the boot partition and in the gap keep their selection.
    EXPECT_EQ(Selection(f, 40), Ranges(40, {{0, 13}, {14, 25}, {30, 40}}));
    ASSERT_FALSE(f.Scan({}));
    EXPECT_EQ(f.Translate(12)[0], 12u);
    EXPECT_EQ(f.Translate(5)[0], kUnmapped);
}

// Every page of every boot block is image block 0's page, spare included, the
// same buffer for every socket; past the boot partition the image's own page.
TEST_F(SmpBoot, BootBlocksServeImageBlockZero) {
    f.Build(120, Smp(kBootParts));
    ASSERT_FALSE(f.Scan({}));
    for (u32 l : {0u, 1u, 2u, 3u}) {
        for (u32 pg : {0u, 1u, 37u, 63u}) {
            const bbmtest::PageResult r = f.Page(l, pg);
            ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
            for (unsigned d = 0; d < 4; ++d) {
                ASSERT_EQ(r.data[d], r.data[0]);
                for (u32 i = 0; i < kPageBytes; ++i)
                    ASSERT_EQ(r.data[d][i], SchemeFixture::ImageByte((u64)pg * kPageBytes + i))
                        << "block " << l << " page " << pg << " byte " << i;
            }
        }
    }
    const bbmtest::PageResult r = f.Page(4, 2);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(r.offset[0], (long long)f.PageOffset(4, 2));
}

TEST_F(SmpBoot, BootCopiesGoAroundOneBadBlock) {
    struct Case {
        std::vector<u32> bad;  // DUT 2's
        std::vector<u32> boot;  // physical blocks of logical 0..2
        bool fails;
    };
    const std::vector<Case> cases = {
        {{}, {0, 1, 2}, false},
        {{1}, {0, 2, 3}, false},
        {{3}, {0, 1, 2}, false},
        {{1, 2}, {0, 3, 4}, true},  // runs on past the boot partition: the socket fails
    };
    for (const Case& c : cases) {
        SchemeFixture g;
        ImageOf(g, 1);
        g.Build(120, Smp(kBootParts));
        ASSERT_FALSE(g.Scan({{2, c.bad}}));
        for (u32 l = 0; l < 3; ++l) {
            EXPECT_EQ(g.Translate(l)[2], c.boot[l]) << c.bad.size() << " bad, logical " << l;
            EXPECT_EQ(g.Translate(l)[0], l);
        }
        // Partition 2 is the model's: logical 4.. from block 4 on.
        EXPECT_EQ(g.Translate(4)[2], 4u);
        const bool logged = std::find(g.Events().begin(), g.Events().end(), NotEnough(0, 2)) != g.Events().end();
        EXPECT_EQ(logged, c.fails);
        ASSERT_EQ(g.host().FailReports().size(), c.fails ? 1u : 0u);
        if (c.fails) {
            EXPECT_EQ(g.host().FailReports()[0].op, 6u);
            EXPECT_EQ(g.host().FailReports()[0].dut_mask, 1u << 2);
        }
    }
}

TEST_F(SmpBoot, BlocksOutsideThePartitionsAreNotMapped) {
    f.Build(120, Smp(kBootParts));
    ASSERT_FALSE(f.Scan({{1, {30}}}));
    for (u32 l : {20u, 21u, 100u, N - 1})
        for (u32 phys : f.Translate(l)) EXPECT_EQ(phys, kUnmapped) << l;
}

TEST_F(SmpBoot, RefusedSetups) {
    const std::string file = bbmtest::UnitFile(120);
    struct Case {
        std::string name;
        Settings settings;
        u32 workspace, imageBlocks;
        std::string message;
    };
    char ws[160], img[160];
    std::snprintf(ws, sizeof ws, SmpVariantText::kBootWorkspaceSmall, 135167u, 135168u);
    std::snprintf(img, sizeof img, SmpVariantText::kBootImageShort, 135168u - 1, 135168u);
    const std::vector<Case> cases = {
        {"no partition", {{SmpText::kSettingNumber, 0}}, 4u << 20, 1, SmpVariantText::kNoBootPartition},
        {"17 partitions", {{SmpText::kSettingNumber, 17}}, 4u << 20, 1, ""},
        {"workspace one byte short", Smp(kBootParts), 135167, 1, ws},
        {"image one byte short", Smp(kBootParts), 4u << 20, 0, img},
    };
    for (const Case& c : cases) {
        sim::HostConfig cfg;
        cfg.workspace_bytes = c.workspace;
        SchemeFixture g(cfg);
        ImageOf(g, c.imageBlocks);
        if (c.imageBlocks == 0) g.host().Image().resize(135168 - 1, 0);
        const auto e = SchemeFixture::Raised([&] { g.Build(120, c.settings); });
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->code, 553u) << c.name;
        EXPECT_EQ(e->file, file) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(e->message, c.message) << c.name;
        }
    }
}

TEST_F(SmpBoot, DestructorLine) {
    f.Build(120, Smp(kBootParts));
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(SmpVariantText::kDtorOmap, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

// ------------------------------------------------------------------ 149

TEST(SmpNoBoot, DeselectsEveryTailAndNothingOutside) {
    SchemeFixture f;
    f.Build(149, Smp({{0, 9, 8}, {20, 29, 6}}));
    EXPECT_EQ(Selection(f, 40), Ranges(40, {{0, 8}, {10, 26}, {30, 40}}));
    EXPECT_EQ(f.host().Commits(), 1u);
    EXPECT_FALSE(f->HasSpecialBBmark());
    ASSERT_FALSE(f.Scan({{0, {3}}, {1, {21, 22, 23, 24, 25}}}));
    EXPECT_EQ(f.Translate(3)[0], 4u);
    EXPECT_EQ(f.Translate(7)[0], 8u);
    EXPECT_EQ(f.Translate(15)[0], kUnmapped);  // in the gap
    EXPECT_EQ(f.Translate(20)[1], 20u);
    EXPECT_EQ(f.Translate(21)[1], 26u);
    ASSERT_EQ(f.host().FailReports().size(), 1u);  // partition 2 of DUT 1 has four spare blocks
    EXPECT_EQ(f.Events().back(), NotEnough(1, 1));
    // Page data is the image's own.
    const bbmtest::PageResult r = f.Page(5, 1);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(r.offset[0], (long long)f.PageOffset(5, 1));
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(SmpVariantText::kDtorNoOmap, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(SmpNoBoot, SixteenPartitionsAtMost) {
    SchemeFixture f;
    std::vector<Part> parts;
    for (u32 j = 0; j < 16; ++j) parts.push_back({10 * j, 10 * j + 9, 5});
    EXPECT_FALSE(SchemeFixture::Raised([&] { f.Build(149, Smp(parts)); }));
    parts.push_back({160, 169, 5});
    const auto e = SchemeFixture::Raised([&] { f.Build(149, Smp(parts)); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(149));
}

// ------------------------------------------------------------------ 215

// Logical blocks of one partition over blocks 0..4095 (4000 image blocks)
// with the default special range 509..3708, per bad list of DUT 3.
TEST(SmpV21, PairStepsInTheDefaultRange) {
    struct Case {
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> want;  // logical -> physical
    };
    const std::vector<Case> cases = {
        {{}, {{508, 508}, {509, 509}, {510, 510}, {601, 601}, {602, 602}, {3708, 3708}, {3709, 3709}}},
        // A bad block costs its pair: 601 and 602 go to 603 and 604, all later
        // blocks move up by two.
        {{602}, {{600, 600}, {601, 603}, {602, 604}, {603, 605}, {3708, 3710}, {3709, 3711}}},
        {{601, 602}, {{601, 603}, {602, 604}, {3709, 3711}}},
        // A later bad block of the partition is still skipped.
        {{601, 602, 3900}, {{3709, 3711}, {3896, 3898}, {3897, 3899}, {3898, 3901}}},
        // A run of bad pairs.
        {{602, 603, 604, 605}, {{601, 607}, {602, 608}, {603, 609}}},
        {{602, 604}, {{601, 605}, {602, 606}}},
        // A single skip before the range leaves the cursor odd: pairs are
        // counted from it.
        {{100}, {{99, 99}, {100, 101}, {509, 510}, {510, 511}}},
        {{100, 603}, {{600, 601}, {601, 604}, {602, 605}, {603, 606}}},
        // Bad blocks just after the range are plain skips.
        {{3709}, {{3708, 3708}, {3709, 3710}}},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.Build(215, Smp({{0, 4095, 4000}}));
        ASSERT_FALSE(f.Scan({{3, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        for (const auto& w : c.want) {
            const std::array<u32, 4> phys = f.Translate(w.first);
            EXPECT_EQ(phys[3], w.second) << c.bad.size() << " bad, first " << c.bad[0] << ", logical " << w.first;
            EXPECT_EQ(phys[0], w.first);
        }
    }
}

TEST(SmpV21, RangeSettings) {
    struct Case {
        Settings swp;
        std::vector<std::pair<u32, u32>> want;  // DUT 0 with block 12 bad
        bool odd;
    };
    const std::vector<Case> cases = {
        {{{SmpVariantText::kSettingSwpStart, 10}, {SmpVariantText::kSettingSwpEnd, 19}},
         {{10, 10}, {11, 11}, {12, 14}, {13, 15}, {19, 21}, {20, 22}},
         false},
        {{{SmpVariantText::kSettingSwpStart, 10}, {SmpVariantText::kSettingSwpEnd, 12}}, {}, true},
        {{{SmpVariantText::kSettingSwpStart, 510}}, {}, true},  // 510..3708 is odd
        // A range across the partition's end: plain skips.
        {{{SmpVariantText::kSettingSwpStart, 90}, {SmpVariantText::kSettingSwpEnd, 109}},
         {{11, 11}, {12, 13}, {13, 14}},
         false},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        const auto e = SchemeFixture::Raised([&] { f.Build(215, With(Smp({{0, 99, 80}}), c.swp)); });
        if (c.odd) {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(215));
            EXPECT_EQ(e->message, SmpVariantText::kOddRange);
            continue;
        }
        ASSERT_FALSE(e) << e->message;
        ASSERT_FALSE(f.Scan({{0, {12}}}));
        for (const auto& w : c.want) EXPECT_EQ(f.Translate(w.first)[0], w.second) << w.first;
    }
}

// Partition blocks 10..21 with 10 image blocks (2 spare) and the range
// 10..19: a skipped pair costs two blocks. The socket fails, with the
// model's line, once a data block would lie past the partition's end.
TEST(SmpV21, PairsThatUseUpTheSpareFailTheSocket) {
    struct Case {
        std::vector<u32> bad;  // DUT 1's
        u32 last;              // where logical 19 goes
        bool fails;
    };
    const std::vector<Case> cases = {
        {{12}, 21, false},
        {{12, 13}, 21, false},
        {{12, 16}, 23, true},       // counted 2 of 2 spare, costs 4
        {{12, 16, 20}, 25, true},   // the count fails it: one report
        {{20, 21}, 19, false},      // the spare tail itself
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.Build(215, With(Smp({{10, 21, 10}}),
                          {{SmpVariantText::kSettingSwpStart, 10}, {SmpVariantText::kSettingSwpEnd, 19}}));
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_EQ(f.Translate(19)[1], c.last) << c.bad.size();
        ASSERT_EQ(f.host().FailReports().size(), c.fails ? 1u : 0u) << c.bad.size();
        const size_t lines = (size_t)std::count(f.Events().begin(), f.Events().end(), NotEnough(0, 1));
        EXPECT_EQ(lines, c.fails ? 1u : 0u);
        if (c.fails) {
            EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 1);
        }
    }
}

TEST(SmpV21, ModelSelectionAndDescriptor) {
    SchemeFixture f;
    f.Build(215, Smp({{10, 19, 8}, {30, 39, 10}}));
    EXPECT_EQ(Selection(f, 50), Ranges(50, {{10, 18}, {30, 40}}));
    EXPECT_EQ(f.host().Commits(), 1u);
    ASSERT_TRUE(f->HasSpecialBBmark());
    const u16* mark = f->GetSpecialBBmark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark[0], 3u);
    for (u32 k = 1; k < 63; ++k) EXPECT_EQ(mark[k], 0u) << k;
    EXPECT_EQ(mark[63], 0x000Fu);
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(SmpVariantText::kDtorV21, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
