// "BCM Rererved Style" on the scheme fixture: geometry and selection, the
// replacements and the table page, the table blocks, the bad blocks without
// replacement and the failing sockets.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/AllocFailHost.h"
#include "bbm/remap/RbaBbtPage.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;

const u32 kId = 193;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

struct Rba : ::testing::Test {
    SchemeFixture f;
    void SetUp() override {
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.params.blk_bad_max = 40;
    }
    Bytes TablePage(u32 block, unsigned d) {
        const auto r = f.Page(block, 0);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(r.offset[d], -2);
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
    static Bytes BE(std::vector<u32> v) {
        Bytes b;
        for (u32 x : v)
            for (int i = 3; i >= 0; --i) b.push_back((u8)(x >> (8 * i)));
        return b;
    }
    static void ExpectSpare(const Bytes& page) {
        for (u32 s = 0; s < 4; ++s) {
            u8 e[7];
            RbaBbtPage::SectorEcc(page.data() + 512 * s, e);
            for (u32 i = 0; i < 9; ++i) EXPECT_EQ(page[2048 + 16 * s + i], 0xFF);
            EXPECT_EQ(Bytes(page.begin() + 2048 + 16 * s + 9, page.begin() + 2048 + 16 * s + 16), Bytes(e, e + 7));
        }
    }
};

TEST_F(Rba, GeometryAndSelection) {
    f.Build(kId);
    EXPECT_EQ(f->NumBlocksProgGet(), 994u);
    EXPECT_EQ(f->NumBlocksReadGet(), 994u);
    for (u32 b : {959u, 960u, 991u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {992u, 1000u, 1023u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    char a[96], b[96];
    std::snprintf(a, sizeof a, RbaText::kEvtTotalBlocks, 1024);
    std::snprintf(b, sizeof b, RbaText::kEvtUserStart, 0);
    EXPECT_NE(std::find(f.Events().begin(), f.Events().end(), std::string(a)), f.Events().end());
    EXPECT_NE(std::find(f.Events().begin(), f.Events().end(), std::string(b)), f.Events().end());
}

TEST_F(Rba, NoBadBlocks) {
    f.Build(kId);
    EXPECT_FALSE(f.Scan({}));
    for (u32 l : {0u, 5u, 960u, 991u, 993u}) EXPECT_EQ(f.Translate(l), (Phys{l, l, l, l}));
    for (u32 blk : {960u, 991u}) {
        const Bytes t = TablePage(blk, 1);
        EXPECT_EQ(Bytes(t.begin(), t.begin() + 12), BE({0x8192A5A7, 0, 1023}));
        for (u32 i = 12; i < 2048; ++i) ASSERT_EQ(t[i], 0) << i;
        ExpectSpare(t);
    }
    // Other pages of the table blocks carry the image.
    EXPECT_EQ(f.Page(960, 1).offset[0], (long long)f.PageOffset(960, 1));
}

TEST_F(Rba, ReplacementsAndTablePage) {
    f.Build(kId);
    EXPECT_FALSE(f.Scan({{0, {5, 1023}}, {2, {3, 4, 970, 1022}}}));
    // DUT 0: 1023 passed over and counted; it lies above the first table block.
    Bytes t = TablePage(960, 0);
    Bytes want = BE({0x8192A5A7, 2, 1021, 5, 1022, 0, 0});
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 28), want);
    for (u32 i = 28; i < 2048; ++i) ASSERT_EQ(t[i], 0) << i;
    ExpectSpare(t);
    EXPECT_EQ(TablePage(991, 0), t);
    // DUT 2: 3 -> 1023, 4 -> 1021 (1022 bad), 970 between the table blocks has none.
    t = TablePage(960, 2);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 44), BE({0x8192A5A7, 3, 1020, 3, 1023, 4, 1021, 0, 0, 0, 0}));
    EXPECT_EQ(f.Translate(5), (Phys{1022, 5, 5, 5}));
    EXPECT_EQ(f.Translate(3), (Phys{3, 3, 1023, 3}));
    EXPECT_EQ(f.Translate(4), (Phys{4, 4, 1021, 4}));
    // A bad block that got no replacement never leads to another block's data.
    EXPECT_EQ(f.Translate(970), (Phys{970, 970, U, 970}));
    EXPECT_EQ(f.Translate(1023)[0], U);
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Rba, BadTableBlocksMove) {
    f.Build(kId);
    EXPECT_FALSE(f.Scan({{1, {960, 991}}}));
    EXPECT_EQ(f.Translate(960)[1], 961u);
    EXPECT_EQ(f.Translate(991)[1], 990u);
    // 960 is below the RBA's reach check and consumes a replacement; it is
    // not listed in the page (entries are those below the first table block).
    const Bytes t = TablePage(960, 1);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 20), BE({0x8192A5A7, 1, 1022, 0, 0}));
}

TEST_F(Rba, ReserveUsedUpFailsTheSocket) {
    f.Build(kId);
    std::vector<u32> bad31, bad32;
    for (u32 b = 1; b <= 31; ++b) bad31.push_back(b);
    bad32 = bad31;
    bad32.push_back(32);
    EXPECT_FALSE(f.Scan({{0, bad31}, {3, bad32}}));
    // 31 replacements 1023 .. 993; the search stops at the RBA's first block.
    EXPECT_EQ(f.Translate(31)[0], 993u);
    const Bytes t = TablePage(960, 0);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 12), BE({0x8192A5A7, 31, 992}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    const auto& r = f.host().FailReports()[0];
    EXPECT_EQ(r.op, 6u);
    EXPECT_EQ(r.dut_mask, 1u << 3);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(r.data, 1u);
    char line[96];
    std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, 1, 32);
    EXPECT_EQ(f.Events().back(), std::string(line));
    // The failed socket is mapped 1:1, nothing goes below the RBA.
    for (u32 l : {1u, 31u, 32u, 500u}) EXPECT_EQ(f.Translate(l)[3], l);
}

TEST_F(Rba, NoRoomForTheTableBlocks) {
    f.host().Config().fail_report_answer = false;
    f.Build(kId);
    std::vector<u32> bad;
    for (u32 b = 961; b <= 991; ++b) bad.push_back(b);
    EXPECT_TRUE(f.Scan({{1, bad}}));  // the host's false answer stops the power-up
    char line[96];
    std::snprintf(line, sizeof line, RbaText::kNoTableBlocks, 3, 3);
    EXPECT_EQ(f.Events().back(), std::string(line));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 1);
    EXPECT_EQ(f.Translate(975)[1], 975u);
}

TEST_F(Rba, RefusalsAndDestructor) {
    f.params.img_blocks = 1025;
    const auto e = SchemeFixture::Raised([&] { f.Build(kId); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(kId));
    EXPECT_EQ(e->message, RbaText::kImageTooLarge);
    f.params.img_blocks = 1024;
    f.Build(kId);
    f.Scan({{0, {7}}});
    EXPECT_EQ(f.Translate(2000), (Phys{U, U, U, U}));  // beyond the chip
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug(), std::string(RbaText::kDtor) + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(RbaLarge, TableBlocksOfAnEightGigabitChip) {
    SchemeFixture f;
    f.Build(kId);
    EXPECT_EQ(f->NumBlocksProgGet(), 7938u);
    EXPECT_TRUE(f.host().Selected(1, 7904));
    EXPECT_TRUE(f.host().Selected(1, 7935));
    EXPECT_FALSE(f.host().Selected(1, 7936));
    f.Scan({{0, {12}}});
    EXPECT_EQ(f.Translate(12)[0], 8191u);
    EXPECT_EQ(f.Page(7904, 0).mode, BadBlockMgr::DATA_MODE_PER_DUT);
}

}  // namespace

namespace {

TEST(RbaAlloc, FailedAllocationRaisesAndGivesBackWhatItTook) {
    // Eight host buffers: a block map and a table page per DUT index.
    for (int allowed = 0; allowed < 8; ++allowed) {
        SchemeFixture f;
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        remaptest::AllocFailHost host(allowed);
        host.SetSetting(BadBlockMgr::m_setting_BB_type, kId);
        f.params.api_p = &host;
        const auto e = SchemeFixture::Raised([&] { f.Build(kId); });
        ASSERT_TRUE(e.has_value()) << allowed;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
        f.Destroy();
        EXPECT_EQ(host.LiveBuffers(), 0u) << allowed;
    }
}

TEST(RbaBaseFail, SocketWithTooManyBadBlocksIsMappedOneToOne) {
    SchemeFixture f;
    f.params.dev_blocks = 1024;
    f.params.img_blocks = 1024;
    f.params.blk_bad_max = 10;  // raised to the RBA's 32
    f.Build(kId);
    std::vector<u32> bad;
    for (u32 b = 1; b <= 33; ++b) bad.push_back(b);
    EXPECT_FALSE(f.Scan({{2, bad}, {0, {8}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);  // the base's report only
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);
    for (u32 l : {1u, 8u, 33u}) EXPECT_EQ(f.Translate(l)[2], l);
    EXPECT_EQ(f.Translate(8)[0], 1023u);
}

}  // namespace
