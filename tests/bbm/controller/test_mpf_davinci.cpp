// "MPF - Davinci" (284): the boot area (the first two partitions) kept
// block for block and left blank on a socket's bad blocks, the further
// partitions skip-mapped, and the boot descriptor's signature in page 0 of
// image block 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpSettings.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::QmpSettings;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

const u32 N = 8192;

class DaVinci : public ::testing::Test {
protected:
    // The default partitions hold image blocks 0..3, 10..15 and 30..37. The extra settings follow
    // those of the partitions, and all four sockets are active afterwards. A test may call this
    // again on the same f to start a new case.
    void Build(Settings extra = {}, std::vector<bbmtest::QmpPart> parts = {{0, 9, 4}, {10, 29, 6}, {30, N - 1, 8}}) {
        Settings s = QmpSettings(parts);
        s.insert(s.end(), extra.begin(), extra.end());
        f.Build(284, s);
        f.SetActive(0xF);
    }
    bool Failed(unsigned d) {
        for (const auto& r : f.host().FailReports())
            if (r.dut_mask & (1u << d)) return true;
        return false;
    }
    SchemeFixture f;
};

TEST_F(DaVinci, BootAreaKeepsItsBlocksAndBlanksItsBadOnesPerSocket) {
    Build();
    EXPECT_TRUE(f->BBMDisturbBlankCheck());
    EXPECT_EQ(f->GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(f->BB_TableGetNumPages(), 0);
    EXPECT_FALSE(f.Scan({{0, {3, 35}}, {1, {12}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    struct Case {
        u32 logical;
        std::array<u32, 4> phys;
        std::array<bool, 4> blank;
    };
    // Bad block 35 of DUT 0 lies past the boot area, so only that row has a physical block that
    // differs. Blocks 3 and 12 keep their number and instead lose their data on the one socket.
    const Case cases[] = {
        {3, {3, 3, 3, 3}, {true, false, false, false}},
        {4, {4, 4, 4, 4}, {false, false, false, false}},
        {12, {12, 12, 12, 12}, {false, true, false, false}},
        {34, {34, 34, 34, 34}, {false, false, false, false}},
        {35, {36, 35, 35, 35}, {false, false, false, false}},  // skip-mapped: keeps its data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(f.Translate(c.logical), c.phys);
        const auto p = f.Page(c.logical, 0);
        bool any = false;
        for (unsigned d = 0; d < 4; ++d) {
            EXPECT_EQ(p.data[d] == nullptr, c.blank[d]) << d;
            any = any || c.blank[d];
        }
        // A page goes out per socket as soon as one socket must stay blank. Logical 35 keeps the
        // common mode although its physical blocks differ, since all four sockets get the same
        // data.
        EXPECT_EQ(p.mode, any ? BadBlockMgr::DATA_MODE_PER_DUT : BadBlockMgr::DATA_MODE_COMMON);
    }
}

TEST_F(DaVinci, BadBootBlockAtOrAboveTheKernelBlockStaysBlankToo) {
    // Kernel block 30 falls inside the second partition (10..49) and bad block 40 lies above it.
    // The boot rule still holds there: DUT 2 keeps the block number and gets no data, while DUT 1
    // gets its page.
    Build({{ImxNfcText::kSettingKernelBlock, 30}}, {{0, 9, 4}, {10, 49, 6}, {50, N - 1, 8}});
    EXPECT_FALSE(f.Scan({{2, {40}}}));
    EXPECT_EQ(f.Translate(40)[2], 40u);
    EXPECT_EQ(f.Page(40, 5).data[2], nullptr);
    EXPECT_NE(f.Page(40, 5).data[1], nullptr);
}

TEST_F(DaVinci, BootPartitionFailsASocketOnlyWhenEveryBlockIsBad) {
    struct Case {
        std::vector<u32> bad;
        bool fails;
    };
    // Partition 1 (10..29): block 0 bad fails a socket whatever the scheme.
    std::vector<u32> all, most;
    for (u32 b = 10; b <= 29; ++b) all.push_back(b);
    for (u32 b = 10; b <= 28; ++b) most.push_back(b);
    // The list in most leaves one good block, 29, fewer than the 6 image blocks, and is still
    // accepted. 30..32 takes exactly the 11 - 8 = 3 spares of the third partition.
    const Case cases[] = {{most, false}, {all, true}, {{30, 31, 32}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad.size());
        Build({}, {{0, 9, 4}, {10, 29, 6}, {30, 40, 8}});
        // f outlives the pass, so the reports are cleared before the scan and Failed sees those of
        // this case.
        f.host().ClearFailReports();
        EXPECT_FALSE(f.Scan({{2, c.bad}}));
        EXPECT_EQ(Failed(2), c.fails);
        EXPECT_FALSE(Failed(1));
    }
    // The third partition keeps its own rule: more bad blocks than spares.
    Build({}, {{0, 9, 4}, {10, 29, 6}, {30, 40, 8}});
    f.host().ClearFailReports();
    // Four bad blocks leave 7 of the 11 blocks for 8 image blocks.
    EXPECT_FALSE(f.Scan({{2, {30, 31, 32, 33}}}));
    EXPECT_TRUE(Failed(2));
}

TEST_F(DaVinci, BootSignatureNeedsExactlyEdAcA1) {
    struct Case {
        u8 b1, b2, b3;
        bool ok;
    };
    const Case cases[] = {{0xED, 0xAC, 0xA1, true}, {0xED, 0xAC, 0x00, false}, {0x00, 0x00, 0x00, false},
                          {0xED, 0x00, 0xA1, false}, {0x11, 0x22, 0x33, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.b1 << " " << (int)c.b2 << " " << (int)c.b3);
        Build();
        // The bytes are patched in this window, and the same window is handed to Page so that the
        // check reads them. The signature is bytes 1..3; byte 0 is left as it was.
        ImagePageInfo& w = f.Window(1, 1);
        w.beg_data_p[1] = c.b1;
        w.beg_data_p[2] = c.b2;
        w.beg_data_p[3] = c.b3;
        const auto e = SchemeFixture::Raised([&] { f.Page(1, 0, w); });
        EXPECT_EQ((bool)e, !c.ok);
        if (e) {
            EXPECT_EQ(e->code, 552u);
            EXPECT_EQ(e->message, ImxNfcText::kSignatureMissing284);
        }
        // Only page 0 of block 1 is checked.
        EXPECT_FALSE(SchemeFixture::Raised([&] { f.Page(1, 1, w); }));
        EXPECT_FALSE(SchemeFixture::Raised([&] { f.Page(2, 0); }));
    }
}

// ---------------------------------------------------------------- on chips

// The image pattern with the boot descriptor's signature in page 0 of
// block 1.
u8 BootByte(u32 b, u32 p, u32 i) {
    // i is 1..3 here, so i - 1 stays within the three bytes. Without them Page raises an error for
    // page 0 of block 1, as BootSignatureNeedsExactlyEdAcA1 shows.
    if (b == 1 && p == 0 && i >= 1 && i <= 3) return (const u8[]){0xED, 0xAC, 0xA1}[i - 1];
    return chipjob::Pattern(3)(b, p, i);
}

TEST(DaVinciOnChips, BootBlocksInPlaceBlankOnTheirBadSocket) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(284);
    job.Set(QmpSettings({{0, 9, 4}, {10, 29, 6}, {30, N - 1, 8}}));
    // 38 blocks reach the end of the third partition's image, 30 + 8 - 1 = 37.
    job.Image(38, BootByte);
    job.FactoryBad({{0, {3}}, {1, {35}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    ASSERT_EQ(job.Run({job.Window()}), "");
    EXPECT_TRUE(job.host().FailReports().empty());
    struct Case {
        unsigned dut;
        u32 phys, logical;
    };
    // The bad block 35 of DUT 1 moves logical 35 to 36 and 37 to 38, while DUT 0 keeps 35 in
    // place. Block 3, bad on DUT 0 alone, holds its image on DUTs 1 and 2.
    const Case holds[] = {{1, 3, 3}, {2, 3, 3}, {0, 2, 2}, {0, 1, 1}, {0, 10, 10}, {0, 35, 35}, {1, 36, 35}, {1, 38, 37}};
    for (const auto& c : holds) EXPECT_EQ(job.Holds(c.dut, c.phys, c.logical, BootByte, {0, 1, 63}), "");
    // Socket 4's bad boot block keeps no image data.
    for (u32 page : {2u, 5u, 63u}) EXPECT_EQ(job.ChipPage(0, 3, page), chipjob::Bytes(job.PageBytes(), 0xFF)) << page;
}

}  // namespace
