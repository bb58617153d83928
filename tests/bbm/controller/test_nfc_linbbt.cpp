// "Multi-Partition w NFC an BBT": the Linux-MTD-style table page in page 0 of
// every block of the last used partition, its tag on both bus widths, its
// Reed-Solomon parity, the table's capacity and the block selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SpecialMark.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "bbm/mpf/QmpSettings.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

const u32 kId = 160;

bbmtest::Settings TwoPartitions() { return bbmtest::QmpSettings({{0, 99, 90}, {100, 199, 4}}); }

Bytes PageOf(const bbmtest::PageResult& r, unsigned d) { return Bytes(r.data[d], r.data[d] + 2112); }

// Table bytes for a socket's bad blocks, with the tag and parity of the page.
TEST(NfcLinBbt, TablePageBytes) {
    struct Case {
        std::vector<u32> bad;
        u32 at;
        u8 value;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, 0, 0x03},
        {{4, 7}, 1, 0x3C},
        {{2047}, 511, 0x3F},
        {{}, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        SchemeFixture f;
        f.Build(kId, TwoPartitions());
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        const auto r = f.Page(100, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        const Bytes page = PageOf(r, 1);
        for (u32 i = 0; i < 512; ++i) ASSERT_EQ(page[i], i == c.at ? c.value : 0xFF) << i;
        EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 519), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
        for (u32 i = 528; i < 2112; ++i) ASSERT_EQ(page[i], 0xFF) << i;
        // The other sockets have no bad blocks: the known parity of a blank table.
        const Bytes blank = PageOf(r, 0);
        EXPECT_EQ(Bytes(blank.begin() + 519, blank.begin() + 528),
                  (Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
        if (!c.bad.empty()) {
            EXPECT_NE(Bytes(page.begin() + 519, page.begin() + 528), Bytes(blank.begin() + 519, blank.begin() + 528));
        }
    }
}

// Blocks 100..103 are selected and carry the table in page 0 only; the
// first partition and the other pages carry the image.
TEST(NfcLinBbt, TableInEveryImageBlockOfTheLastPartition) {
    SchemeFixture f;
    f.Build(kId, TwoPartitions());
    ASSERT_FALSE(f.Scan({{0, {50}}}));
    for (u32 b = 89; b <= 104; ++b) EXPECT_EQ(f.host().Selected(1, b), b == 89 || (b >= 100 && b <= 103)) << b;
    for (u32 b = 100; b <= 103; ++b) {
        const auto p0 = f.Page(b, 0);
        EXPECT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_DUT) << b;
        EXPECT_EQ(p0.offset[2], -2) << b;
        const auto p1 = f.Page(b, 1);
        EXPECT_EQ(p1.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(p1.offset[0], (long long)f.PageOffset(b, 1));
    }
    const auto first = f.Page(89, 0);
    EXPECT_EQ(first.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(first.offset[0], (long long)f.PageOffset(89, 0));
    // The skip placement in the first partition.
    EXPECT_EQ(f.Translate(50)[0], 51u);
    EXPECT_EQ(f.Translate(50)[1], 50u);
    // Reads see the image.
    u8* data = nullptr;
    f->PageDataGetRead(100, 0, data, f.Window(100, 1));
    EXPECT_EQ(data[0], SchemeFixture::ImageByte(f.PageOffset(100, 0)));
    EXPECT_TRUE(f->FillBadBlocksWithZeros());
    ASSERT_TRUE(f->HasSpecialBBmark());
    const u16* mark = f->GetSpecialBBmark();
    EXPECT_EQ(mark[0], SpecialBBMarkDescriptor::kLowByteAnd);
    EXPECT_EQ(mark[53], SpecialBBMarkDescriptor::kLowByteAnd);
    EXPECT_EQ(mark[54], SpecialBBMarkDescriptor::kEnd);
    const auto err = SchemeFixture::Raised([&] { f.Page(100, 64); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 40u);
    f.Destroy();
    EXPECT_NE(f.Debug().find(NfcLinBbtText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(NfcLinBbt, OnePartitionWritesNoTable) {
    SchemeFixture f;
    f.Build(kId, bbmtest::QmpSettings({{0, 199, 104}}));
    ASSERT_FALSE(f.Scan({{0, {5000}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    for (u32 b : {0u, 100u, 103u}) {
        const auto p = f.Page(b, 0);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_COMMON) << b;
        EXPECT_EQ(p.offset[0], (long long)f.PageOffset(b, 0)) << b;
    }
}

// On a 16-bit bus only the tag's bytes are exchanged.
TEST(NfcLinBbt, SixteenBitTag) {
    SchemeFixture f;
    f.params.data_width = 16;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.Build(kId, TwoPartitions());
    ASSERT_FALSE(f.Scan({{3, {1, 2, 3}}}));
    const Bytes page = PageOf(f.Page(100, 0), 3);
    EXPECT_EQ(page[0], 0x03);
    EXPECT_EQ(page[1], 0xFF);
    EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 519), (Bytes{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF}));
    const u16* mark = f->GetSpecialBBmark();
    EXPECT_EQ(mark[0], SpecialBBMarkDescriptor::kWordAnd);
    EXPECT_EQ(mark[5], SpecialBBMarkDescriptor::kWordAnd);
    EXPECT_EQ(mark[6], SpecialBBMarkDescriptor::kEnd);
}

// The table holds blocks 0..2047: a socket with a bad block beyond fails
// and gets no table page; the others keep theirs.
TEST(NfcLinBbt, BadBlockBeyondTheTableFailsTheSocket) {
    SchemeFixture f;
    f.Build(kId, TwoPartitions());
    ASSERT_FALSE(f.Scan({{1, {7, 2048, 3000}}, {2, {2047}}}));
    char line[128];
    std::snprintf(line, sizeof line, ImxNfcText::kBadBeyondTable, 3000, 3, 2048);
    const auto& ev = f.Events();
    EXPECT_NE(std::find(ev.begin(), ev.end(), std::string(line)), ev.end());
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
    const auto r = f.Page(101, 0);
    EXPECT_EQ(r.data[1], nullptr);
    ASSERT_NE(r.data[2], nullptr);
    EXPECT_EQ(r.data[2][511], 0x3F);
}

TEST(NfcLinBbt, RefusedLayouts) {
    struct Case {
        std::vector<bbmtest::QmpPart> parts;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{{0, 99, 100}, {100, 8192, 4}}, SmpText::kEndExceedsDevice},
        {{{0, 99, 100}, {8100, 8191, 100}}, QmpText::kLengthInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SchemeFixture f;
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, bbmtest::QmpSettings(c.parts)); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, c.message);
    }
}

}  // namespace

// On the simulated programmer: page 0 of blocks 100..103 of every socket
// holds the socket's table page, the rest of the blocks and the first
// partition hold the image around the bad blocks. The scheme's scan takes a
// block as bad when spare bytes 0 and 53 of page 0 or 1 are both marked, so
// the chips start with such blocks.
namespace {

u8 BlankImage(u32 block, u32 page, u32 i) { return page == 1 && i < 4 ? (u8)(0x30 + block + i) : 0xFF; }

TEST(NfcLinBbtOnChips, TablePagesInTheLastPartition) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kId);
    job.Set(TwoPartitions());
    job.Image(1, BlankImage);
    const chipjob::BadMap bad = {{0, {1, 2, 3}}, {2, {4, 7, 101}}};
    chipjob::ChipPages marked;
    Bytes mark(2112, 0xFF);
    mark[2048] = 0x00;
    mark[2048 + 53] = 0x00;
    for (const auto& s : bad)
        for (u32 b : s.second) marked[s.first][{b, 0}] = marked[s.first][{b, 1}] = mark;
    job.LoadPages(marked);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.OwnWindow(0, 8, BlankImage), job.OwnWindow(100, 4, BlankImage)});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.Reports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const std::vector<u32> list = chipjob::BadOf(bad, d);
        Bytes want(2112, 0xFF);
        for (u32 b : list) want[b / 4] = (u8)(want[b / 4] & ~(3u << (2 * (b % 4))));
        const u8 tag[7] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
        for (u32 i = 0; i < 7; ++i) want[512 + i] = tag[i];
        NfcRs9Ecc(want.data(), want.data() + 519);
        for (u32 l = 100; l < 104; ++l) {
            const u32 phys = chipjob::NthGoodBlock(list, 100, l - 100);
            EXPECT_EQ(job.ChipPage(d, phys, 0), want) << l;
            EXPECT_EQ(job.Holds(d, phys, l, BlankImage, {1}), "") << l;
        }
        for (u32 l = 0; l < 8; ++l) EXPECT_EQ(job.Holds(d, chipjob::NthGoodBlock(list, 0, l), l, BlankImage, {1}), "");
    }
    ASSERT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
