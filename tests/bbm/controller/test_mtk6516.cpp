// "MTK Android Nand Writer 6516" (the re-mark block at the chip's end) and
// "Skip With ReedSolomonECC" (the plain skip with one more block).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"

namespace {

using bbmtest::SchemeFixture;

const u32 kMtk = 238;
const u32 kRs = 242;
const u32 N = 8192;

TEST(Mtk6516, RemarkBlockGoesToTheLastBlock) {
    SchemeFixture f;  // N 8192, maximum bad 160, image of 8192 blocks
    f.Build(kMtk);
    EXPECT_EQ(f->NumBlocksProgGet(), 8033u);
    EXPECT_TRUE(f->NeedBBMStyleErase());
    EXPECT_TRUE(f.host().Selected(1, 8032));
    EXPECT_FALSE(f.Scan({{0, {10, 4000}}, {2, {8191}}}));
    const auto t = f.Translate(8032);
    EXPECT_EQ(t[0], N - 1);
    EXPECT_EQ(t[1], N - 1);
    EXPECT_EQ(t[3], N - 1);
    EXPECT_EQ(f.Translate(10)[0], 11u);
    EXPECT_NE(f.Debug().find(Mtk6516Text::kInit), std::string::npos);
    EXPECT_NE(f.Debug().find("MARK = RE-MARK BAD BLOCK MECHANISM IS ENABLED!!\n"), std::string::npos);
    EXPECT_NE(f.Debug().find("m_bSetBBTable = 1\n"), std::string::npos);
}

TEST(Mtk6516, RemarkBlockPages) {
    SchemeFixture f;
    f.Build(kMtk);
    EXPECT_FALSE(f.Scan({{0, {10, 4000}}}));
    for (u32 page : {0u, 1u, 60u, 62u}) {
        SCOPED_TRACE(page);
        const auto r = f.Page(8032, page);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        const u8* p = r.data[0];
        EXPECT_EQ(std::memcmp(p, Mtk6516Text::kMark, 41), 0);
        for (u32 i = 41; i < 2112; ++i) ASSERT_EQ(p[i], i == 2096 ? 0x00 : 0xFF) << i;
    }
    for (u32 page : {2u, 59u, 61u}) {
        const auto r = f.Page(8032, page);
        for (u32 i = 0; i < 2112; ++i) ASSERT_EQ(r.data[0][i], 0xFF) << page << " " << i;
    }
    const auto l = f.Page(8032, 63);
    ASSERT_EQ(l.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const std::vector<u8> head(l.data[0], l.data[0] + 8);
    EXPECT_EQ(head, std::vector<u8>({0, 0, 0, 0x0A, 0, 0, 0x0F, 0xA0}));
    for (u32 i = 8; i < 2112; ++i) ASSERT_EQ(l.data[0][i], 0x00) << i;
    for (u32 i = 0; i < 2112; ++i) ASSERT_EQ(l.data[1][i], 0x00) << i;
    // Other blocks carry the image.
    const auto img = f.Page(5, 0);
    EXPECT_EQ(img.offset[0], (long long)f.PageOffset(5, 0));

    // A second scan with a shorter list leaves no older entries behind.
    EXPECT_FALSE(f.Scan({{0, {4000}}}));
    const auto l2 = f.Page(8032, 63);
    const std::vector<u8> head2(l2.data[0], l2.data[0] + 8);
    EXPECT_EQ(head2, std::vector<u8>({0, 0, 0x0F, 0xA0, 0, 0, 0, 0}));
}

TEST(Mtk6516, MarkPosition) {
    struct Case {
        u32 pos;
        long marker;  // byte of the 0x00, -1: refused with 553
    };
    const Case cases[] = {{0x0FFFFFFF, 2096}, {0, 2048}, {5, 2058}, {31, 2110}, {32, -1}, {0xFFFFFFFF, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        SchemeFixture f;
        const auto e = SchemeFixture::Raised([&] { f.Build(kMtk, {{Mtk6516Text::kSettingMarkPosition, c.pos}}); });
        if (c.marker < 0) {
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(kMtk));
            continue;
        }
        ASSERT_FALSE(e.has_value());
        const auto r = f.Page(8032, 0);
        for (u32 i = 2048; i < 2112; ++i) ASSERT_EQ(r.data[0][i], (long)i == c.marker ? 0x00 : 0xFF) << i;
    }
}

// The last block bad, or taken by the last image block: the socket fails
// instead of getting the re-mark block there.
TEST(Mtk6516, LastBlockUnusableFailsTheSocket) {
    SchemeFixture f;
    f.params.blk_bad_max = 2;  // B = 8190; logical 8189 needs two bad blocks to reach 8191
    f.Build(kMtk);
    EXPECT_FALSE(f.Scan({{1, {8191}}, {2, {7, 9}}}));
    const auto& reports = f.host().FailReports();
    ASSERT_EQ(reports.size(), 2u);
    const auto t = f.Translate(8190);
    EXPECT_EQ(t[0], N - 1);
    EXPECT_EQ(t[1], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(t[2], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(t[3], N - 1);
    EXPECT_EQ(f.Page(8190, 63).data[1], nullptr);
}

TEST(SkipWithReedSolomonEcc, PlainSkipWithOneMoreBlock) {
    SchemeFixture f;
    f.Build(kRs);
    EXPECT_EQ(f->NumBlocksProgGet(), 8033u);
    EXPECT_FALSE(f->NeedBBMStyleErase());
    EXPECT_FALSE(f.Scan({{0, {10, 4000}}}));
    EXPECT_EQ(f.Translate(8032)[0], 8034u);
    EXPECT_EQ(f.Translate(8032)[1], 8032u);
    for (u32 page : {0u, 63u}) {
        const auto r = f.Page(8032, page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(r.offset[0], (long long)f.PageOffset(8032, page));
    }
    EXPECT_NE(f.Debug().find(Mtk6516Text::kInit242), std::string::npos);
    f.Destroy();
    EXPECT_NE(f.Debug().find(Mtk6516Text::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
