// "Generic MPF IMX27 BBT" (270): the i.MX NFC frame with generated main and
// mirror tables in the two highest good of the top four blocks: the walk,
// the partition end check, the selection, the table pages' bytes, the
// blocks programmed ahead and the read-back that stops once every socket
// has a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpSettings.h"

namespace {

using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::SchemeFixture;
typedef std::vector<u8> Bytes;

const u32 N = 8192;
const u32 kPage = 2112;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

std::string Line(const char* fmt, int a, int b, int c = 0, int d = 0, int e = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e);
    return buf;
}

// A table page as the chip holds it: 0xFF, the bad blocks' entries 00, the
// tag at 512.
Bytes TablePage(const char* tag, const std::vector<u32>& bad) {
    Bytes p(kPage, 0xFF);
    for (u32 b : bad) p[b / 4] = (u8)(p[b / 4] & ~(3u << (2 * (b % 4))));
    for (u32 i = 0; i < 4; ++i) p[512 + i] = (u8)tag[i];
    p[516] = 0x01;
    return p;
}

class Imx27 : public ::testing::Test {
protected:
    void Build(const std::vector<QmpPart>& parts = {{0, 8187, 16}}) {
        f.Build(270, QmpSettings(parts));
        f.SetActive(0xF);
    }
    // Table page i of every socket (empty: blank); the answer of each call.
    std::vector<int> ReadBack(const std::vector<std::vector<Bytes>>& pages, bool initial = true) {
        if (initial) f->BB_InitialHandleBBMark();
        std::vector<int> answers;
        for (int i = 0; i < 4; ++i) {
            std::vector<u16> w[4];
            u16* data[4];
            for (unsigned d = 0; d < 4; ++d) {
                const bool given = (size_t)i < pages.size() && d < pages[i].size() && !pages[i][d].empty();
                const Bytes p = given ? pages[i][d] : Bytes(kPage, 0xFF);
                w[d].assign(p.begin(), p.end());
                data[d] = w[d].data();
            }
            const int r = f->BB_TableAnalyzeResult(i, data);
            answers.push_back(r);
            if (r == 0) break;
        }
        return answers;
    }
    SchemeFixture f;
};

struct WalkCase {
    const char* what;
    std::vector<u32> bad;  // DUT 0
    u32 main, mirror;      // U, U: the socket failed
    u32 badInTop;
};

TEST_F(Imx27, TablesGoToTheTwoHighestGoodOfTheTopFour) {
    const std::vector<WalkCase> cases = {
        {"clean", {}, 8191, 8190, 0},
        {"8191 and 8189 bad", {8189, 8191}, 8190, 8188, 0},
        {"two lowest bad", {8188, 8189}, 8191, 8190, 0},
        {"three bad", {8188, 8190, 8191}, U, U, 3},
        {"all four bad", {8188, 8189, 8190, 8191}, U, U, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build();
        f.host().ClearFailReports();
        EXPECT_FALSE(f.Scan({{0, c.bad}}));
        EXPECT_EQ(f.Translate(N - 1)[0], c.main);
        EXPECT_EQ(f.Translate(N - 2)[0], c.mirror);
        EXPECT_EQ(f.Translate(N - 1)[1], N - 1);
        EXPECT_EQ(f.Translate(N - 2)[1], N - 2);
        // Blocks at the top lie beyond the table's 2048 entries: that socket
        // fails for them as well (data 1).
        std::vector<sim::FailReport> r;
        for (const auto& x : f.host().FailReports())
            if (x.data == 0x5555) r.push_back(x);
        EXPECT_EQ(f.host().FailReports().size(), r.size() + (c.bad.empty() ? 0u : 1u));
        if (c.main == U) {
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].op, 6u);
            EXPECT_EQ(r[0].dut_mask, 1u);
            EXPECT_EQ(r[0].address, c.badInTop);
            EXPECT_EQ(r[0].data, 0x5555);
            EXPECT_TRUE(Has(f.Events(), Line(ImxNfcText::kTooManyBadInBbts, (int)c.badInTop, 4)));
        } else {
            EXPECT_TRUE(r.empty());
            EXPECT_TRUE(Has(f.Events(), Line(ImxNfcText::kBbtsMapped, 4, 8191, (int)c.main, 8190, (int)c.mirror)));
        }
        // The data partition is skip-mapped whatever the top holds.
        EXPECT_EQ(f.Translate(0)[0], 0u);
    }
}

TEST_F(Imx27, LastPartitionMustLeaveTheTopFourBlocks) {
    for (u32 end : {N - 5, N - 4, N - 1}) {
        SCOPED_TRACE(end);
        const auto e = SchemeFixture::Raised([&] { Build({{0, 99, 10}, {100, end, 5}, {U, U, 0}}); });
        if (end == N - 5) {
            EXPECT_FALSE(e);
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, ImxNfcText::kNoBlocksForBbts);
        EXPECT_EQ(e->file, bbmtest::UnitFile(270));
    }
}

TEST_F(Imx27, SelectionIsTheImageBlocksAndTheTwoTableBlocks) {
    Build({{0, 99, 10}, {200, 8000, 3}});
    for (u32 b : {0u, 9u, 200u, 202u, N - 2, N - 1}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {10u, 199u, 203u, N - 4, N - 3}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
}

TEST_F(Imx27, EveryPartitionRunsTheSkip) {
    Build({{0, 9, 4}, {10, 8187, 16}});
    EXPECT_FALSE(f.Scan({{2, {10, 12}}}));
    EXPECT_EQ(f.Translate(10)[2], 11u);
    EXPECT_EQ(f.Translate(11)[2], 13u);
    EXPECT_EQ(f.Translate(10)[0], 10u);
}

TEST_F(Imx27, TablePagesPerSocket) {
    Build();
    EXPECT_FALSE(f.Scan({{0, {5, 100, 1001}}}));
    ImagePageInfo& w = f.Window(N - 2, 2);
    for (u32 i = 0; i < kPage; ++i) w.beg_data_p[i] = 0x5A;  // never used
    const auto main = f.Page(N - 1, 0, w);
    ASSERT_EQ(main.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes m0(main.data[0], main.data[0] + kPage);
    const Bytes m1(main.data[1], main.data[1] + kPage);
    const auto mirror = f.Page(N - 2, 0, w);
    ASSERT_EQ(mirror.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes r0(mirror.data[0], mirror.data[0] + kPage);
    EXPECT_EQ(m0[1], 0xF3);
    EXPECT_EQ(m0[25], 0xFC);
    EXPECT_EQ(m0[250], 0xF3);
    EXPECT_EQ(std::count(m0.begin(), m0.begin() + 512, 0xFF), 509);
    EXPECT_EQ(Bytes(m0.begin() + 512, m0.begin() + 523),
              Bytes({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFC, 0xAA, 0x01}));
    EXPECT_EQ(Bytes(r0.begin() + 512, r0.begin() + 523),
              Bytes({0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF, 0xFC, 0x0C, 0x03}));
    EXPECT_EQ(Bytes(m0.begin(), m0.begin() + 512), Bytes(r0.begin(), r0.begin() + 512));
    // Past the codes the page stays 0xFF: the image is not used.
    EXPECT_EQ(std::count(m0.begin() + 523, m0.end(), 0xFF), (long)(kPage - 523));
    // A clean socket's main table.
    EXPECT_EQ(Bytes(m1.begin() + 512, m1.begin() + 523),
              Bytes({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x01}));
    EXPECT_EQ(m1[1], 0xFF);
    // Pages 1 and up of the table blocks are not programmed.
    for (u32 blk : {N - 2, N - 1}) {
        const auto p1 = f.Page(blk, 1, w);
        EXPECT_EQ(p1.data[0], nullptr) << blk;
    }
    // Other blocks are the image's.
    const auto img = f.Page(7, 0);
    EXPECT_EQ(img.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_NE(img.data[0], nullptr);
}

TEST_F(Imx27, BadBlockBeyondTheTableFailsItsSocket) {
    Build();
    EXPECT_FALSE(f.Scan({{1, {3000}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 1);
    EXPECT_TRUE(Has(f.Events(), Line(ImxNfcText::kBadBeyondTable, 3000, 3, 2048)));
    EXPECT_EQ(f.Translate(N - 1)[1], N - 1);  // the map is still built
    // Nothing is written past the entries.
    const auto main = f.Page(N - 1, 0);
    EXPECT_EQ(Bytes(main.data[1] + 512, main.data[1] + 523), Bytes(main.data[0] + 512, main.data[0] + 523));
}

TEST_F(Imx27, BothTableBlocksAreProgrammedAhead) {
    Build();
    EXPECT_FALSE(f.Scan({{0, {8191}}}));
    ASSERT_EQ(f->GetNumBlocksPreProg(), 2u);
    u32 phys[4];
    EXPECT_EQ(f->GetPreProgBlock(0, phys), (i32)(N - 1));
    EXPECT_EQ(phys[0], 8190u);
    EXPECT_EQ(f->GetPreProgBlock(1, phys), (i32)(N - 2));
    EXPECT_EQ(phys[0], 8189u);
    EXPECT_EQ(phys[1], N - 2);
    char line[96];
    std::snprintf(line, sizeof line, ImxNfcText::kPreProg173, (int)(N - 2));
    EXPECT_TRUE(Has(f.Events(), line));
}

TEST_F(Imx27, ReadBackStopsOnceEverySocketHasATable) {
    Build();
    const Bytes mirror = TablePage("1tbB", {11});
    const Bytes main = TablePage("Bbt0", {12});
    // Mirror on N - 2, main on N - 1 everywhere: the mirror ends the scan.
    EXPECT_EQ(ReadBack({{}, {}, {mirror, mirror, mirror, mirror}, {main, main, main, main}}),
              std::vector<int>({1, 1, 0}));
    std::vector<u8> mask(N, 0);
    ASSERT_TRUE(f->BB_GetBadBlockInfo(mask.data()));
    EXPECT_EQ(mask[11], 0xF);
    EXPECT_EQ(mask[12], 0);
    // DUT 2's mirror unreadable: its main table is taken at index 3.
    f->NewDevicesNotify();
    EXPECT_EQ(ReadBack({{}, {}, {mirror, mirror, {}, mirror}, {main, main, main, main}}),
              std::vector<int>({1, 1, 1, 0}));
    ASSERT_TRUE(f->BB_GetBadBlockInfo(mask.data()));
    EXPECT_EQ(mask[11], 0xB);
    // The main tag is taken on sockets that have a table too.
    EXPECT_EQ(mask[12], 0xF);
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Imx27, MirrorOnASocketWithATableIsPassedOver) {
    Build();
    f.SetActive(0x3);
    const Bytes main = TablePage("Bbt0", {20});
    const Bytes mirror = TablePage("1tbB", {21});
    // DUT 0 has its table from index 0; DUT 1 none until index 2.
    EXPECT_EQ(ReadBack({{main}, {mirror, {}}, {{}, mirror}}), std::vector<int>({1, 1, 0}));
    std::vector<u8> mask(N, 0);
    ASSERT_TRUE(f->BB_GetBadBlockInfo(mask.data()));
    EXPECT_EQ(mask[20], 0x1);
    EXPECT_EQ(mask[21], 0x2);
}

TEST_F(Imx27, FoundTablesAreKeptUntilNewChips) {
    Build();
    const Bytes main = TablePage("Bbt0", {30});
    EXPECT_EQ(ReadBack({{}, {}, {}, {main, main, main, main}}), std::vector<int>({1, 1, 1, 0}));
    // A second scan of the same chips: every socket already has its table.
    EXPECT_EQ(ReadBack({{}, {main, main, main, main}}), std::vector<int>({0}));
    // New chips start without.
    f->NewDevicesNotify();
    EXPECT_EQ(ReadBack({{}, {main, main, main, main}}), std::vector<int>({1, 0}));
}

TEST_F(Imx27, NothingLeaks) {
    Build();
    EXPECT_FALSE(f.Scan({{0, {5, 8191}}}));
    (void)f.Page(N - 1, 0);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
