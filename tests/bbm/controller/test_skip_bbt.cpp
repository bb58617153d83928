// "Skip BBT": the plain skip with each socket's block map in logical block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/BBText.h"
#include "bbm/controller/ControllerText.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using chipjob::Bytes;

// Checks the block map that scheme 247 puts in logical block 0, through the scheme fixture first
// and then through a chip job. A fixture test sets its parameters, calls Build, passes Scan a
// bad-block list per socket and reads the result with Page; parameters go in before Build because
// the table's size follows from them. Table entry k holds the physical block of logical block k,
// high byte first, which Entry reads back.
const u32 kId = 247;

// Entry k of a table page.
u32 Entry(const u8* p, u32 k) { return (u32)(p[2 * k] << 8 | p[2 * k + 1]); }

TEST(SkipBbt, MapPagesPerSocket) {
    SchemeFixture f;
    f.Build(kId);
    EXPECT_FALSE(f.Scan({{0, {3}}}));
    // M 8032, e 1024: pages 0..6 full, page 7 holds 864 - c entries.
    const auto p0 = f.Page(0, 0);
    ASSERT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        // Only socket 0 has a bad block, 3, so its entries from index 3 on are one higher: entry 3
        // reads 4 and entry 1023 reads 1024.
        const u32 shift = d == 0 ? 1 : 0;
        EXPECT_EQ(Entry(p0.data[d], 0), 0u);
        EXPECT_EQ(Entry(p0.data[d], 2), 2u);
        EXPECT_EQ(Entry(p0.data[d], 3), 3u + shift);
        EXPECT_EQ(Entry(p0.data[d], 1023), 1023u + shift);
        for (u32 i = 2048; i < 2112; ++i) ASSERT_EQ(p0.data[d][i], 0xFF) << i;
    }
    const auto p7 = f.Page(0, 7);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        // 7 full pages hold 7168 entries, which leaves 8032 - 7168 = 864. Socket 0 loses one entry
        // to its bad block, yet both lists end at 8031: index 862 plus shift 1, or index 863 plus
        // 0.
        const u32 n = d == 0 ? 863 : 864;
        EXPECT_EQ(Entry(p7.data[d], 0), 7168u + (d == 0 ? 1 : 0));
        EXPECT_EQ(Entry(p7.data[d], n - 1), 7168u + 863u);
        for (u32 i = 2 * n; i < 2112; ++i) ASSERT_EQ(p7.data[d][i], 0xFF) << i;
    }
    const auto p8 = f.Page(0, 8);
    for (u32 i = 0; i < 2112; ++i) ASSERT_EQ(p8.data[1][i], 0xFF) << i;
    // Other blocks carry the image.
    const auto b1 = f.Page(1, 0);
    EXPECT_EQ(b1.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(b1.offset[0], (long long)f.PageOffset(1, 0));
    f.Destroy();
    EXPECT_NE(f.Debug().find(BBText::kDtorSkip), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

// A socket with at least h bad blocks gets an empty last page; the full
// pages keep all their entries.
TEST(SkipBbt, LastPageEmptyWhenBadBlocksReachItsEntries) {
    SchemeFixture f;
    f.params.blk_bad_max = 8192 - 1024 - 3;  // M 1027: e 1024, g 1, h 3
    f.Build(kId);
    EXPECT_FALSE(f.Scan({{0, {10, 20, 30}}, {1, {10, 20, 30, 40}}, {2, {10, 20}}}));
    // The last page has room for h = 3 entries less the socket's bad blocks, and never less than
    // zero: 3 - 3 = 0, 3 - 4 gives 0, 3 - 2 = 1 and 3 - 0 = 3.
    const u32 lastCount[4] = {0, 0, 1, 3};
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        EXPECT_NE(Entry(f.Page(0, 0).data[d], 1023), 0xFFFFu);
        const auto p1 = f.Page(0, 1);
        for (u32 i = 2 * lastCount[d]; i < 2112; ++i) ASSERT_EQ(p1.data[d][i], 0xFF) << i;
        if (lastCount[d] != 0) {
            EXPECT_NE(Entry(p1.data[d], lastCount[d] - 1), 0xFFFFu);
        }
    }
}

TEST(SkipBbt, EndBlockDeselectsTheRest) {
    SchemeFixture f;
    // The end block is exclusive: 3999 stays selected and 4000 is the first block left out.
    f.Build(kId, {{SkipBbtText::kSettingEndBlock, 4000}});
    EXPECT_FALSE(f.host().Selected(1, 4000));
    EXPECT_FALSE(f.host().Selected(1, 8191));
    EXPECT_TRUE(f.host().Selected(1, 0));
    EXPECT_TRUE(f.host().Selected(1, 3999));
}

struct BadSetting {
    std::vector<std::pair<std::string, u32>> settings;
    u32 pages;
    u32 blk_bad_max;
    u32 code;
};

TEST(SkipBbt, RefusesBadSettingsAndGeometry) {
    // The device has 8192 blocks, so 8193 is the first end block refused. 0x10000 would read as 0
    // if it were cut to 16 bits, and must be refused as well.
    const BadSetting cases[] = {
        {{{SkipBbtText::kSettingEndBlock, 8193}}, 64, 160, 553},
        {{{SkipBbtText::kSettingEndBlock, 0x10000}}, 64, 160, 553},
        {{}, 4, 160, 552},  // 8 table pages on a 4-page block
        {{}, 8, 160, 552},  // g = 7 on an 8-page block still fits
    };
    for (const auto& c : cases) {
        SchemeFixture f;
        f.params.pages_per_blk = c.pages;
        f.params.blk_bad_max = c.blk_bad_max;
        const auto e = SchemeFixture::Raised([&] { f.Build(kId, c.settings); });
        // Eight pages are the exact limit, with the table on pages 0 to 7, so this build must
        // raise nothing and no code is compared.
        if (c.pages == 8) {
            EXPECT_FALSE(e.has_value());
            continue;
        }
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId));
    }
}

// Image: 4 blocks of 0xFF, page 0 of logical 1 and 3 marked.
u8 ImageByte(u32 block, u32 page, u32 i) {
    // Each marked block gets its own bytes, 0x10 to 0x13 for block 1 and 0x30 to 0x33 for block 3,
    // so a block written to the wrong place shows.
    if (page == 0 && (block == 1 || block == 3) && i < 4) return (u8)(0x10 * block + i);
    return 0xFF;
}

TEST(SkipBbtOnChips, BlockZeroHoldsEachSocketsMap) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kId);
    job.Image(4, ImageByte);
    job.FactoryBad({{0, {3}}});
    const std::string s = job.Start();
    if (s == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(s, "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const Bytes p0 = job.ChipPage(d, 0, 0);
        ASSERT_EQ(p0.size(), 2112u);
        if (d == 0) {
            EXPECT_EQ(Bytes(p0.begin(), p0.begin() + 8), Bytes({0, 0, 0, 1, 0, 2, 0, 4}));
        } else {
            EXPECT_EQ(Bytes(p0.begin(), p0.begin() + 8), Bytes({0, 0, 0, 1, 0, 2, 0, 3}));
        }
        const Bytes p7 = job.ChipPage(d, 0, 7);
        // The list's end in bytes, two per entry: 2 * 863 = 1726 and 2 * 864 = 1728. The last
        // entry before it is 0x1F5F, which is 8031.
        const u32 end = d == 0 ? 1726 : 1728;
        EXPECT_EQ(p7[0], 0x1C);
        EXPECT_EQ(p7[1], d == 0 ? 0x01 : 0x00);
        EXPECT_EQ(p7[end - 2], 0x1F);
        EXPECT_EQ(p7[end - 1], 0x5F);
        for (u32 i = end; i < p7.size(); ++i) ASSERT_EQ(p7[i], 0xFF) << i;
        for (u32 p = 8; p < 64; ++p) EXPECT_EQ(job.ChipPage(d, 0, p), Bytes(2112, 0xFF)) << p;
        EXPECT_EQ(job.Holds(d, 1, 1, ImageByte, {0}), "");
        // Logical block 3 moves to physical 4 on socket 0, where 3 is bad, and stays on 3
        // elsewhere.
        EXPECT_EQ(job.Holds(d, d == 0 ? 4 : 3, 3, ImageByte, {0}), "");
    }
}

}  // namespace
