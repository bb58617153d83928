// "Gravlin Bad Block Management": settings and their refusals, the three
// skip areas and their drive lists, the system block pages of block 0 with
// their sector code, and the translation of unused blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/BBText.h"
#include "bbm/ftl/gravlin/GravlinRef.h"
#include "bbm/ftl/gravlin/GravlinText.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using gravlinref::Bytes;

const std::string kFile = bbmtest::UnitFile(118);
const u32 kUnused = 0xFFFFFFFFu;

// The arguments are block counts for the boot area and the two data areas, which start at blocks
// 0, 384 and 1024.
Settings Sizes(u32 b, u32 d1, u32 d2) {
    return {{GravlinText::kSettingBootSize, b}, {GravlinText::kSettingData1Size, d1}, {GravlinText::kSettingData2Size, d2}};
}

Bytes PageOf(const bbmtest::PageResult& r, unsigned d) { return Bytes(r.data[d], r.data[d] + gravlinref::kPage); }

// This pins the reference model itself, on which the page comparisons below rest. The registers
// start at zero and each step is linear, so a zero sector must give a zero code. The code of a
// blank sector is not blank, and the same eight bytes turn up again on page 6.
TEST(Gravlin, SectorCodeOfBlankAndZeroSectors) {
    const Bytes ff(520, 0xFF), zero(520, 0);
    const std::array<u8, 8> want = {0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB};
    EXPECT_EQ(gravlinref::Code(ff.data()), want);
    EXPECT_EQ(gravlinref::Code(zero.data()), (std::array<u8, 8>{}));
}

TEST(Gravlin, SettingRefusals) {
    struct Case {
        Settings s;
        std::string msg;
    } cases[] = {
        {Sizes(385, 20, 30), GravlinText::kBootTooLarge},
        {Sizes(10, 641, 30), GravlinText::kData1TooLarge},
        {Sizes(10, 20, 1024), GravlinText::kData2TooLarge},
        {{{GravlinText::kSettingBootSize, 1}, {GravlinText::kSettingData1Size, 1}},
         std::string("Missing parameter: ") + GravlinText::kSettingData2Size},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        auto err = SchemeFixture::Raised([&] { f.Build(118, c.s); });
        ASSERT_TRUE(err) << c.msg;
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->file, kFile);
        EXPECT_EQ(err->message, c.msg);
        // A refused Build must still leave nothing allocated once the fixture is destroyed.
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(Gravlin, RefusesOtherPageFormats) {
    SchemeFixture f;
    f.params.mainarea_words = 4096;
    f.params.spare_words = 128;
    auto err = SchemeFixture::Raised([&] { f.Build(118, Sizes(10, 20, 30)); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->file, kFile);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(Gravlin, SelectsAreasAndBlockZero) {
    SchemeFixture f;
    f.Build(118, Sizes(10, 20, 30));
    EXPECT_EQ(f->NumBlocksProgGet(), 8192u - 160u);
    EXPECT_EQ(f->NumBlocksReadGet(), 8192u - 160u);
    for (u32 b = 0; b < 2100; ++b) {
        // The selected ranges are the used part of each area and everything from block 2047 on.
        // The gaps, such as 10..383, hold no image data.
        const bool want = b < 10 || (b >= 384 && b < 404) || (b >= 1024 && b < 1054) || b >= 2047;
        ASSERT_EQ(f.host().Selected(1, b), want) << b;
    }
}

TEST(Gravlin, AreasSkipTheirOwnBadBlocks) {
    SchemeFixture f;
    f.Build(118, Sizes(10, 20, 30));
    // DUT 1 has one bad block in each area, DUT 2 one in the boot area's unused part and one in
    // the first data area, DUT 3 one at the start of each data area.
    ASSERT_FALSE(f.Scan({{1, {5, 384, 1030}}, {2, {200, 390}}, {3, {384, 1024}}}));
    // The shift starts again at zero in each area: on DUT 1 bad block 5 moves logical 9 to 10, yet
    // logical 389 moves by one block and not two. In the last area the shift lasts to the end, so
    // logical 8031 lies at 8032 on DUTs 1 and 3.
    struct Case {
        u32 logical;
        std::array<u32, 4> phys;
    } cases[] = {
        {0, {0, 0, 0, 0}},           {4, {4, 4, 4, 4}},           {5, {5, 6, 5, 5}},
        {9, {9, 10, 9, 9}},          {384, {384, 385, 384, 385}}, {389, {389, 390, 389, 390}},
        {390, {390, 391, 391, 391}}, {403, {403, 404, 404, 404}}, {1024, {1024, 1024, 1024, 1025}},
        {1029, {1029, 1029, 1029, 1030}}, {1030, {1030, 1031, 1030, 1031}}, {8031, {8031, 8032, 8031, 8032}},
    };
    for (const Case& c : cases) EXPECT_EQ(f.Translate(c.logical), c.phys) << c.logical;
    // These are the first and last blocks of the two gaps between the areas.
    for (u32 l : {10u, 383u, 404u, 1023u}) {
        auto err = SchemeFixture::Raised([&] { f.Translate(l); });
        ASSERT_TRUE(err) << l;
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->file, kFile);
        EXPECT_EQ(err->message, GravlinText::kUnusedTranslated);
    }
    // The lists: socket pages against the model.
    const std::vector<u32> lists[4][3] = {
        {{}, {}, {}},
        {{80}, {6144}, {16480}},
        {{}, {6240}, {}},
        {{}, {6144}, {16384}},
    };
    for (u32 p = 0; p < 9; ++p) {
        const auto r = f.Page(0, p);
        if (p == 8) {
            // The system block fills pages 0 to 7 and differs per socket. From page 8 on block 0
            // is ordinary image data, shared by the sockets at its natural offset.
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
            EXPECT_EQ(r.offset[0], (long long)f.PageOffset(0, 8));
            continue;
        }
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (unsigned d = 0; d < 4; ++d)
            EXPECT_EQ(PageOf(r, d), gravlinref::SystemPage(gravlinref::SystemBlock(lists[d]), p)) << d << " " << p;
    }
    EXPECT_EQ(f.Page(1, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    // Pages 0 and 1 keep the factory mark's place blank; page 6 is four blank sectors.
    const Bytes p0 = PageOf(f.Page(0, 0), 1);
    // Main byte 2048 is byte 464 of the fourth 528-byte sector (3 * 528 + 464). The model moves
    // the four bytes due there to bytes 512..515 of the first sector.
    EXPECT_EQ(Bytes(p0.begin() + 2048, p0.begin() + 2052), Bytes(4, 0xFF));
    const Bytes p6 = PageOf(f.Page(0, 6), 1);
    EXPECT_EQ(Bytes(p6.begin() + 520, p6.begin() + 528), (Bytes{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));
    EXPECT_EQ(Bytes(p6.begin(), p6.begin() + 520), Bytes(520, 0xFF));
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(Gravlin, FullBootAreaRunsPastItsEnd) {
    SchemeFixture f;
    f.Build(118, Sizes(384, 20, 30));
    // A boot size of 384 passes Build because it fits a clean area. One bad block then needs a
    // 385th, and the scan raises an error instead of failing just the one socket.
    auto err = SchemeFixture::Raised([&] { f.Scan({{2, {100}}}); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->file, kFile);
    EXPECT_EQ(err->message, GravlinText::kAreaOverrun);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(Gravlin, EmptyBootAreaLeavesBlockZeroUnmapped) {
    SchemeFixture f;
    f.Build(118, Sizes(0, 20, 30));
    ASSERT_FALSE(f.Scan({}));
    auto err = SchemeFixture::Raised([&] { f.Translate(0); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, GravlinText::kUnusedTranslated);
    // Block 0 stays selected even with no boot blocks, although translating logical 0 raises.
    EXPECT_TRUE(f.host().Selected(1, 0));
}

TEST(Gravlin, FullDriveListFailsTheSocket) {
    SchemeFixture f;
    // The limit is raised to 600 so that 508 bad blocks on one chip are admitted and the list's
    // own capacity decides.
    f.params.blk_bad_max = 600;
    f.Build(118, Sizes(10, 20, 30));
    std::vector<u32> bad507, bad508;
    // A list has room for 507 entries: 2040 - 12 = 2028 bytes of four each. The loop puts the
    // first 507 blocks into one vector and the 508th into the other, and the insert below then
    // puts the 507 in front, giving 508 in ascending order.
    for (u32 i = 0; i < 508; ++i) (i < 507 ? bad507 : bad508).push_back(2000 + 2 * i);
    bad508.insert(bad508.begin(), bad507.begin(), bad507.end());
    ASSERT_FALSE(f.Scan({{1, bad507}, {2, bad508}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);
    char msg[96];
    std::snprintf(msg, sizeof msg, GravlinText::kListFull, 2, 2);
    EXPECT_EQ(f.Events().back(), msg);
    // DUT 1, with exactly 507 entries, still passes. Its block 2000 is bad, so logical 2000 moves
    // to the good block 2001.
    EXPECT_EQ(f.Translate(2000)[1], 2001u);
}

}  // namespace
