// "Multiple Partition Uboot" (scheme 184): the two table pages of each
// socket in the controller's sector layout, the blank table pages, the
// translation of the table blocks, the table-area failure, the page-check
// mark style and the refused geometries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MtdBbtRef.h"
#include "QmpSettings.h"
#include "RecordingApi.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/PageGeometry.h"

namespace {

using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::RecordingApi;
using bbmtest::SchemeFixture;

typedef std::vector<u8> Bytes;
// Blocks on the device. The tables lie in the last two: N - 1 holds the copy tagged "Bbt0", N - 2
// the one tagged "1tbB".
const u32 N = 8192;
const u32 kPage = 2112;

Bytes RefPage(const char* tag, const std::vector<u32>& bad) { return bbmtest::MtdBbtRefPage(tag, bad); }

class Uboot : public ::testing::Test {
protected:
    // The scheme gets rec as its host interface before any Build, so the selection calls made
    // during Build are recorded.
    void SetUp() override { f.params.api_p = &rec; }
    void TearDown() override { f.Destroy(); }
    // By default one partition over blocks 0..49 with 30 of data, so image blocks 0..29 are
    // selected.
    void Build(const std::vector<QmpPart>& parts = {{0, 49, 30}}) { f.Build(184, QmpSettings(parts)); }
    // Copies one DUT's bytes out of the result, so that a page can be kept and compared after
    // another one has been fetched.
    Bytes Page(const bbmtest::PageResult& r, unsigned d) { return Bytes(r.data[d], r.data[d] + kPage); }

    SchemeFixture f;
    // Must stay declared after f: it is built from f.host(), and members are initialised in
    // declaration order. TearDown destroys the scheme while rec is still alive.
    RecordingApi rec{f.host()};
};

TEST_F(Uboot, TablePagesCarryEachSocketsBadBlocksWithTagsAndParity) {
    Build();
    EXPECT_FALSE(f.Scan({{0, {5}}, {1, {5, 700, 5000}}}));
    for (u32 block : {N - 1, N - 2}) {
        const char* tag = block == N - 1 ? "Bbt0" : "1tbB";
        SCOPED_TRACE(tag);
        const auto r = f.Page(block, 0);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        const Bytes p0 = Page(r, 0);
        EXPECT_EQ(p0[0], 0xFF);
        // The table has two bits per block, both set for a good one. Block 5 is in byte 5 / 4 = 1
        // at bits 2 and 3; clearing them turns 0xFF into 0xF3.
        EXPECT_EQ(p0[1], 0xF3);
        EXPECT_EQ(std::string(p0.begin() + 512, p0.begin() + 516), tag);
        EXPECT_EQ(p0[516], 0x01);
        EXPECT_EQ(p0, RefPage(tag, {5}));
        // Block 5000 is at table byte 1250, past the first 512, so this socket also checks a later
        // sector of the page.
        EXPECT_EQ(Page(r, 1), RefPage(tag, {5, 700, 5000}));
        EXPECT_EQ(Page(r, 2), RefPage(tag, {}));
        EXPECT_EQ(Page(r, 3), RefPage(tag, {}));
        // A sector without table data is all 0xFF, parity included.
        EXPECT_EQ(Bytes(p0.begin() + 528, p0.end()), Bytes(kPage - 528, 0xFF));
    }
    // The two copies differ in their tags and parity only.
    const Bytes main = Page(f.Page(N - 1, 0), 0), mirror = Page(f.Page(N - 2, 0), 0);
    EXPECT_EQ(Bytes(main.begin(), main.begin() + 512), Bytes(mirror.begin(), mirror.begin() + 512));
    // The table bytes are equal and still the nine parity bytes differ: the parity covers the tag
    // as well.
    EXPECT_NE(Bytes(main.begin() + 519, main.begin() + 528), Bytes(mirror.begin() + 519, mirror.begin() + 528));
}

TEST_F(Uboot, TablesFollowTheLatestScan) {
    Build();
    EXPECT_FALSE(f.Scan({{2, {9}}}));
    EXPECT_EQ(Page(f.Page(N - 1, 0), 2), RefPage("Bbt0", {9}));
    // The second scan must replace the first one's result: block 9 is good again in the table, not
    // added to block 10.
    EXPECT_FALSE(f.Scan({{2, {10}}}));
    EXPECT_EQ(Page(f.Page(N - 1, 0), 2), RefPage("Bbt0", {10}));
}

TEST_F(Uboot, OtherPagesOfTheTableBlocksAreBlankAndDataPagesAreTheImage) {
    Build();
    EXPECT_FALSE(f.Scan({{0, {5}}}));
    for (u32 block : {N - 1, N - 2}) {
        // The first page after the table page and the last page of the 64 in a block.
        for (u32 page : {1u, 63u}) {
            const auto r = f.Page(block, page);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
            for (unsigned d = 0; d < 4; ++d) {
                // Common mode hands every DUT the same buffer, so the pointers are compared as
                // well as the bytes.
                ASSERT_EQ(r.data[d], r.data[0]);
                EXPECT_EQ(Page(r, d), Bytes(kPage, 0xFF));
            }
        }
    }
    const auto r = f.Page(7, 3);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(r.offset[0], (long long)f.PageOffset(7, 3));
}

TEST_F(Uboot, TableBlocksTranslateToThemselves) {
    // This partition contains the table blocks. On DUT 0 the bad block 8100 would otherwise push
    // logical 8190 to 8191; on DUT 3 logical 8001 shows the usual skip to 8002.
    Build({{8000, 8191, 100}});
    EXPECT_FALSE(f.Scan({{0, {8100}}, {3, {8001}}}));
    EXPECT_EQ(f.Translate(N - 2), (std::array<u32, 4>{N - 2, N - 2, N - 2, N - 2}));
    EXPECT_EQ(f.Translate(N - 1), (std::array<u32, 4>{N - 1, N - 1, N - 1, N - 1}));
    EXPECT_EQ(f.Translate(8001), (std::array<u32, 4>{8001, 8001, 8001, 8002}));
}

TEST_F(Uboot, TheTwoTableBlocksAreSelectedAfterTheImageParts) {
    Build();
    // Only the last five entries are compared, as those for the image partitions come before them.
    // Block N - 2 is switched on before N - 1.
    std::vector<std::string> tail(rec.selection.end() - 5, rec.selection.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"C", RecordingApi::On(N - 2), "C", RecordingApi::On(N - 1), "C"}));
    EXPECT_TRUE(f.host().Selected(1, N - 2));
    EXPECT_TRUE(f.host().Selected(1, N - 1));
    EXPECT_FALSE(f.host().Selected(1, N - 3));
    EXPECT_TRUE(f.host().Selected(1, 29));
    EXPECT_FALSE(f.host().Selected(1, 30));
}

TEST_F(Uboot, BadBlockInTheTableAreaFailsOnlyThatSocket) {
    Build();
    // DUT 2 has two bad blocks in the table area but gets one event, naming the lower one (8189),
    // and one report. Block 8187 on DUT 1 is outside the area and passes.
    EXPECT_FALSE(f.Scan({{2, {N - 3, N - 1}}, {1, {N - 5}}}));
    const std::string line = bbmtest::Fmt2(UbootText::kTableAreaBad, 2, (int)(N - 3));
    EXPECT_EQ(f.Events().back(), line);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    const auto& r = f.host().FailReports()[0];
    EXPECT_EQ(r.op, 7u);
    EXPECT_EQ(r.dut_mask, 4u);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(r.data, 0u);
}

TEST_F(Uboot, PageCheckNamesPageZeroAndFindsBlocksBadAtTheThreePositions) {
    Build();
    EXPECT_EQ(f->BB_QueryStyle(), (int)BBMARK_PAGECHECK);
    EXPECT_EQ(f->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(f->BB_MarkGetNumPages(12), 1);
    // The buffers start with a value that is not expected anywhere, so a word the query leaves
    // unwritten shows up.
    std::vector<u16> data(kPage, 0x1234), mask(kPage, 0x1234), result(kPage, 0);
    int page = 7;
    EXPECT_EQ(f->BB_MarkQueryPage(0, 12, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    for (u32 k = 0; k < kPage; ++k) {
        EXPECT_EQ(data[k], 0x00FF) << k;
        const bool pos = k == 512 || k == 517 || k == 2048;
        // A set mask bit is not compared: the data byte of the three positions is.
        EXPECT_EQ(mask[k], pos ? 0xFF00 : 0x00FF) << k;
    }
    // DUTs 0 and 2 mismatch at all three positions, DUT 1 at two of them.
    result[512] = 0x7;
    result[517] = 0x5;
    result[2048] = 0xF;
    EXPECT_EQ(f->BB_MarkAnalyzePageResult(0, 12, result.data()), 0);
    result[517] = 0;
    EXPECT_EQ(f->BB_MarkAnalyzePageResult(0, 13, result.data()), 0);
    EXPECT_EQ(f->BB_MarkAnalyzePageResult(0, (int)N, result.data()), 0);  // beyond the device: ignored
    // Prefilled with 0xEE to prove that the call writes an entry for good blocks too.
    std::vector<u8> map(N, 0xEE);
    EXPECT_TRUE(f->BB_GetBadBlockInfo(map.data()));
    for (u32 b = 0; b < N; ++b) ASSERT_EQ(map[b], b == 12 ? 0x5 : 0) << b;
    // Starting the mark handling again drops the marks collected so far, so block 12 reads as good
    // afterwards.
    EXPECT_EQ(f->BB_InitialHandleBBMark(), 1);
    EXPECT_TRUE(f->BB_GetBadBlockInfo(map.data()));
    EXPECT_EQ(map[12], 0);
}

TEST_F(Uboot, OtherGeometriesAreRefusedBeforeAnySelectionChange) {
    struct {
        u8 width;
        u32 main, spare;
    } cases[] = {{8, 512, 16}, {8, 4096, 128}, {16, 1024, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.width << " " << c.main << "+" << c.spare);
        f.params.data_width = c.width;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        rec.selection.clear();
        auto e = f.Raised([&] { Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(184));
        EXPECT_EQ(e->message, MpfPageText::kOnly2048Plus64);
        EXPECT_TRUE(rec.selection.empty());
        // Destroyed within the loop, so that the leak check covers this failed Build and the next
        // case starts afresh.
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Uboot, TableLargerThanOnePageIsRefused) {
    // At two bits per block 8196 blocks need 2049 bytes, one more than the 2048 main bytes of a
    // page. The usual 8192 blocks fill it exactly.
    f.params.dev_blocks = 8196;
    f.params.img_blocks = 8196;
    auto e = f.Raised([&] { Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    // This error carries its text in the file field and has no message, unlike the geometry errors
    // above.
    EXPECT_EQ(e->file, UbootText::kTableTooLarge);
    EXPECT_FALSE(e->has_message);
}

TEST_F(Uboot, RegistryEntryAndNothingLeft) {
    BBSchemeQueryFn fp = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(184, &fp));
    void* a = nullptr;
    ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "Multiple Partition Uboot");
    ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "..\\BBMgr_MPF_Uboot");
    Build();
    EXPECT_FALSE(f.Scan({{0, {5}}}));
    f.Page(N - 1, 0);
    f.DebugClear();
    f.Destroy();
    // rfind from position 0 matches only at the start of the text, so the two destructor lines
    // must come first and directly after one another.
    EXPECT_EQ(f.Debug().rfind(std::string(GenericMpfText::kDtor) + BBText::kDtorQualcomm, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
