// "SORVANI" on the scheme fixture: geometry and selection, the table page
// with its Hamming code, the replacements, the table blocks on chips of
// other sizes, the blocks without replacement and the failing sockets.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;

// Checks a remapping scheme that keeps its table in the last two logical blocks and takes
// replacements from a reserve just below them. Chip sets the geometry before Build, Scan supplies
// the bad blocks, and Translate and Page show the resulting map and table page. Expected builds
// the page to compare with, using EccGen3, which leaves its result in the shared ecc_gen; the code
// has to be copied out before the next call.
const u32 kId = 218;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

TEST(SorvaniHamming, CodesOfSingleBits) {
    auto one = [](int byte, int bit) {
        Bytes b(512, 0);
        // A negative byte index leaves the block all zero, which gives the reference case without
        // any set bit.
        if (byte >= 0) b[(size_t)byte] = (u8)(1u << bit);
        return b;
    };
    const struct {
        const char* what;
        Bytes block;
        Bytes code;
    } cases[] = {
        {"zeros", one(-1, 0), {0xFF, 0xFF, 0xFF}},
        {"bit 0 of byte 0", one(0, 0), {0xAA, 0xAA, 0xAA}},
        {"bit 7 of byte 511", one(511, 7), {0x55, 0x55, 0x55}},
        {"bit 4 of byte 300", one(300, 4), {0x5A, 0xA6, 0x69}},
    };
    for (const auto& c : cases) {
        EccGen3(c.block.data(), true);
        EXPECT_EQ(Bytes(ecc_gen, ecc_gen + 3), c.code) << c.what;
    }
}

struct Sor : ::testing::Test {
    SchemeFixture f;
    void Chip(u32 blocks) {
        f.params.dev_blocks = blocks;
        f.params.img_blocks = blocks;
        f.params.blk_bad_max = 100;
    }
    Bytes TablePage(u32 block, unsigned d) {
        const auto r = f.Page(block, 0);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(r.offset[d], -2);
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
    // The page: the head bytes, 0xFF up to the main area's end, the spare
    // 0xFF but for the code of the first 512 bytes at 6..8.
    static Bytes Expected(const Bytes& head) {
        Bytes p(2112, 0xFF);
        std::copy(head.begin(), head.end(), p.begin());
        // The head must be in place first, since the code depends on it.
        EccGen3(p.data(), true);
        std::copy(ecc_gen, ecc_gen + 3, p.begin() + 2048 + 6);
        return p;
    }
};

TEST_F(Sor, NoBadBlocksOn2048) {
    Chip(2048);
    f.Build(kId);
    EXPECT_EQ(f->NumBlocksProgGet(), 2048u);
    // The reserve of this chip is 2006 to 2045. It is not selected, but the table blocks above it
    // are, so the selected range has a hole.
    for (u32 b : {2006u, 2030u, 2045u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    for (u32 b : {2005u, 2046u, 2047u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    EXPECT_FALSE(f.Scan({}));
    for (u32 blk : {2046u, 2047u}) EXPECT_EQ(TablePage(blk, 2), Expected({0x81, 0x7E, 0x00, 0x00})) << blk;
    EXPECT_EQ(f.Translate(2046), (Phys{2046, 2046, 2046, 2046}));
    EXPECT_EQ(f.Translate(7), (Phys{7, 7, 7, 7}));
    EXPECT_EQ(f.Page(2046, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Sor, ReplacementsAndTheTable) {
    Chip(2048);
    f.Build(kId);
    // 2045 is bad: passed over and counted; listed with no replacement.
    EXPECT_FALSE(f.Scan({{0, {7, 2045}}}));
    EXPECT_EQ(TablePage(2047, 0), Expected({0x81, 0x7E, 0x02, 0x00, 0x07, 0x00, 0xFC, 0x07, 0xFD, 0x07, 0x00, 0x00}));
    EXPECT_EQ(f.Translate(7)[0], 2044u);
    EXPECT_EQ(f.Translate(2045)[0], U);  // in the reserve: no block, never block 0
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Sor, TableBlocksOfOtherChipsAndTheUserBlocksUnderThem) {
    Chip(4096);
    f.Build(kId);
    // Reserve 4014..4093, table blocks 4094/4095 in physical 1022/1023.
    EXPECT_FALSE(f.Scan({{1, {7}}}));
    EXPECT_EQ(f.Translate(4094), (Phys{1022, 1022, 1022, 1022}));
    EXPECT_EQ(f.Translate(4095), (Phys{1023, 1023, 1023, 1023}));
    // User blocks 1022 and 1023 give up their places to the table, so they are replaced even when
    // good. Replacements go out in rising block order: on DUT 1 bad block 7 takes 4093 first and
    // pushes these two down to 4092 and 4091.
    EXPECT_EQ(f.Translate(1022), (Phys{4093, 4092, 4093, 4093}));
    EXPECT_EQ(f.Translate(1023), (Phys{4092, 4091, 4092, 4092}));
    EXPECT_EQ(f.Translate(7)[1], 4093u);
    EXPECT_EQ(TablePage(4094, 1), Expected({0x81, 0x7E, 0x03, 0x00, 0x07, 0x00, 0xFD, 0x0F, 0xFE, 0x03, 0xFC, 0x0F,
                                            0xFF, 0x03, 0xFB, 0x0F}));
    EXPECT_EQ(TablePage(4094, 0), Expected({0x81, 0x7E, 0x02, 0x00, 0xFE, 0x03, 0xFD, 0x0F, 0xFF, 0x03, 0xFC, 0x0F}));
}

TEST_F(Sor, BlockWithDataWithoutReplacementFailsTheSocket) {
    Chip(1024);
    f.Build(kId);
    // Reserve 1002..1021: nine bad reserve blocks leave ten for eleven.
    std::vector<u32> bad;
    for (u32 b = 1; b <= 11; ++b) bad.push_back(b);
    for (u32 b = 1013; b <= 1021; ++b) bad.push_back(b);
    EXPECT_FALSE(f.Scan({{2, bad}}));
    char line[96];
    // Nine reserve blocks passed over, ten replacements given and the one that could not be served
    // make 20.
    std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, 2, 9 + 10 + 1);
    EXPECT_NE(std::find(f.Events().begin(), f.Events().end(), std::string(line)), f.Events().end());
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 4u);
    EXPECT_EQ(f.Translate(11)[2], 11u);  // failed: 1:1, never block 0
    // Its entry still reads 0.
    const Bytes t = TablePage(1022, 2);
    EXPECT_EQ(Bytes(t.begin() + 44, t.begin() + 48), (Bytes{0x0B, 0x00, 0x00, 0x00}));
    // Entries are four bytes long after a four-byte head, so the tenth starts at 4 + 4 * 9 = 40.
    // Blocks 1 to 10 get 1012 down to 1003, and 0x03EB is 1003.
    EXPECT_EQ(Bytes(t.begin() + 40, t.begin() + 44), (Bytes{0x0A, 0x00, 0xEB, 0x03}));
}

TEST(SorvaniTableBlocks, BadTableBlockFailsTheSocketAndTheAnswerIsHonoured) {
    for (bool answer : {true, false}) {
        sim::HostConfig cfg;
        cfg.fail_report_answer = answer;
        SchemeFixture f(cfg);
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.Build(kId);
        // A bad table block is not moved elsewhere: the socket fails. Scan then returns the
        // opposite of the host's answer, so true means stop.
        EXPECT_EQ(f.Scan({{3, {1023}}}), !answer);
        char line[96];
        std::snprintf(line, sizeof line, RbaText::kNoTableBlocks, 1, 1);
        EXPECT_NE(std::find(f.Events().begin(), f.Events().end(), std::string(line)), f.Events().end());
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 8u);
    }
}

}  // namespace
