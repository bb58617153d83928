// "Generic MPF NFC IMX25 BBT" (252): the four top logical blocks on the
// four highest good blocks of the last partition, both table pages with the
// table bytes at j / j + 16 and the Reed-Solomon check bytes of sectors 0
// and 1, blank further pages of the table blocks, the socket check for bad
// blocks whose entries would lie under sector 1's check bytes, and the
// read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxTableRef.h"

namespace {

using bbmtest::HasLine;
using bbmtest::QmpPart;
using bbmtest::SchemeFixture;
using bbmtest::Settings;
typedef std::vector<u8> Bytes;

const u32 N = 8192;
const u32 kPage = 2112;
const u32 U = 0xFFFFFFFFu;

Bytes RefPage(const char* tag, const std::vector<u32>& bad) {
    return bbmtest::ImxTableRefPage(bbmtest::ImxTableCode::kReedSolomon, tag, bad);
}

class Imx25 : public bbmtest::ImxTableTest {
protected:
    void Build(const std::vector<QmpPart>& parts = {{0, 8179, 8000}, {8180, N - 1, 4}}) { BuildScheme(252, parts); }
};

TEST_F(Imx25, TopFourLogicalBlocksOnTheFourHighestGoodBlocks) {
    struct Case {
        const char* what;
        QmpPart last;
        std::vector<u32> bad;
        std::array<u32, 4> map;  // logical N - 1 .. N - 4
        bool fails;
    };
    const Case cases[] = {
        {"clean", {8180, N - 1, 4}, {}, {N - 1, N - 2, N - 3, N - 4}, false},
        {"N-1, N-3 bad", {8180, N - 1, 4}, {N - 3, N - 1}, {N - 2, N - 4, N - 5, N - 6}, false},
        {"five down", {8180, N - 1, 4}, {N - 5, N - 4, N - 3, N - 2, N - 1}, {N - 6, N - 7, N - 8, N - 9}, true},
        {"walk would leave the partition", {N - 6, N - 1, 2}, {N - 3, N - 2, N - 1}, {N - 4, N - 5, N - 6, U}, true},
        {"partition of two blocks", {N - 2, N - 1, 2}, {}, {N - 1, N - 2, N - 3, N - 4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build({{0, c.last.start - 1, 100}, c.last});
        f.host().ClearFailReports();
        EXPECT_FALSE(f.Scan({{0, c.bad}}));
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(f.Translate(N - 1 - k)[0], c.map[k]) << k;
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(f.Translate(N - 1 - k)[1], N - 1 - k) << k;
        EXPECT_EQ(Failed(0), c.fails);
        EXPECT_EQ(Failed(1), c.last.end - c.last.start + 1 < 4);  // too small for every socket
        if (c.fails) {
            const auto& r = f.host().FailReports().back();
            EXPECT_EQ(r.data, 0x4444);
            char line[160];
            std::snprintf(line, sizeof line, ImxNfcText::kTooManyBad252, (int)r.address, 1, 4);
            EXPECT_TRUE(HasLine(f.Events(), line));
        }
    }
    // The walk's lines go to the debug channel.
    Build();
    f.DebugClear();
    EXPECT_FALSE(f.Scan({{0, {N - 1}}}));
    EXPECT_NE(f.Debug().find("Mapped socket: 4  BB/PP-table 8191 blocks to: 8190 \n"), std::string::npos);
}

TEST_F(Imx25, SelectionAndPartitionChecks) {
    // The last partition's top four blocks whatever its Length.
    Build({{0, 99, 10}, {8000, N - 1, 1}});
    for (u32 b : {0u, 9u, N - 4, N - 3, N - 2, N - 1}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {10u, 8000u, N - 5}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    EXPECT_EQ(f->GetNumBlocksPreProg(), 0u);
    const auto e = SchemeFixture::Raised([&] { Build({{0, 9, 11}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, ImxNfcText::kLengthExceedsPart252);
    // More bad blocks than spares: the scheme's own line.
    Build({{0, 9, 8}, {10, N - 1, 4}});
    EXPECT_FALSE(f.Scan({{3, {1, 2, 3}}}));
    EXPECT_TRUE(Failed(3));
    EXPECT_TRUE(HasLine(f.Events(), "Not enough blocks in part 0 on DUT1 \n"));
}

TEST_F(Imx25, TablePagesWithSectorZeroAndOneCheckBytes) {
    Build();
    EXPECT_FALSE(f.Scan({{0, {N - 3, N - 1}}, {1, {5, 2048, 8100}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    struct Case {
        unsigned dut;
        std::vector<u32> bad;
    };
    const Case cases[] = {{0, {N - 3, N - 1}}, {1, {5, 2048, 8100}}, {2, {}}};
    for (u32 blk : {N - 1, N - 2}) {
        const char* tag = blk == N - 1 ? "Bbt0" : "1tbB";
        const auto r = f.Page(blk, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << tag << " DUT " << c.dut);
            EXPECT_EQ(Bytes(r.data[c.dut], r.data[c.dut] + kPage), RefPage(tag, c.bad));
        }
        // Pages 1..63 of both table blocks are all 0xFF, on every socket.
        for (u32 page : {1u, 2u, 63u}) {
            const auto o = f.Page(blk, page);
            for (unsigned d = 0; d < 4; ++d) {
                ASSERT_NE(o.data[d], nullptr);
                EXPECT_EQ(Bytes(o.data[d], o.data[d] + kPage), Bytes(kPage, 0xFF)) << page;
            }
        }
    }
    const auto r = f.Page(N - 1, 0);
    EXPECT_EQ(r.data[0][2063], 0x33);  // blocks 8189 and 8191
    EXPECT_EQ(Bytes(r.data[2] + 519, r.data[2] + 528), Bytes({0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(f.Page(N - 3, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Imx25, EntriesUnderSectorOneCheckBytesFailTheSocket) {
    struct Case {
        u32 bad;
        bool fails;
    };
    const Case cases[] = {{4123, false}, {4124, true}, {4159, true}, {4160, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        Build();
        f.host().ClearFailReports();
        EXPECT_FALSE(f.Scan({{1, {c.bad}}}));
        EXPECT_EQ(Failed(1), c.fails);
        EXPECT_FALSE(Failed(0));
        const auto r = f.Page(N - 1, 0);
        EXPECT_EQ(Bytes(r.data[1], r.data[1] + kPage), RefPage("Bbt0", c.fails ? std::vector<u32>{} : std::vector<u32>{c.bad}));
    }
}

TEST_F(Imx25, ReadBackSkipsTheCheckBytesAndSelectsTheBlockItRead) {
    Build();
    std::vector<u8> mask;
    Bytes page = RefPage("Bbt0", {11, 2048, 8000});
    page[1047] = 0x00;  // check bytes never read as entries
    page[1055] = 0x00;
    ASSERT_TRUE(ReadBack(page, mask, 3));
    for (u32 b : {11u, 2048u, 8000u}) EXPECT_EQ(mask[b], 0xF) << b;
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), (long)(N - 3));
    EXPECT_FALSE(ReadBack(RefPage("1tbB", {11}), mask, 3));
    // A table read from block N - 3 that marks N - 3 bad selects N - 3.
    f.host().Select(1, N - 3, false);
    f.host().Select(0, N - 3, false);
    f.DebugClear();
    ASSERT_TRUE(ReadBack(RefPage("Bbt0", {N - 3}), mask, 1));
    EXPECT_EQ(mask[N - 3], 0);
    EXPECT_TRUE(f.host().Selected(1, N - 3));
    EXPECT_TRUE(f.host().Selected(0, N - 3));
    EXPECT_NE(f.Debug().find("BBmark found: s:4 b:8189 i:1, Enabling Erase & Program for BBTABLE block.\n"),
              std::string::npos);
}

}  // namespace
