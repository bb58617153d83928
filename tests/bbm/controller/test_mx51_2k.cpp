// The i.MX51 controller's BCH parity and "Skip_iMX51_2Kpage" (197): known
// parities, the byte settings of the SMP partitions and the selection they
// give, the table blocks at the top, the table pages per socket and the
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Mx51Bch.h"
#include "bbm/mpf/bch_ecc.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
typedef std::vector<u8> Bytes;

const u32 N = 8192;
const u32 B = 64 * 2048;  // bytes of a block's main areas
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

std::string Line(const char* fmt, int a, int b, int c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// ---------------------------------------------------------------- parity

struct ParityCase {
    int t;
    u32 len;
    u8 fill;
    Bytes parity;
};

TEST(Mx51Bch, KnownParities) {
    const std::vector<ParityCase> cases = {
        {4, 520, 0x00, {0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}},
        {4, 520, 0xFF, Bytes(8, 0xFF)},
        {8, 524, 0x00, {0x34, 0xC6, 0x10, 0xDA, 0x92, 0x29, 0xEC, 0x4C, 0x8F, 0xFE, 0xA0, 0xEC, 0xFF, 0x1D}},
        {8, 524, 0xFF, Bytes(14, 0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const Bytes data(c.len, c.fill);
        Bytes out(Mx51BchBytes(c.t), 0x5A);
        ASSERT_TRUE(Mx51BchEcc(data.data(), c.len, c.t, out.data()));
        EXPECT_EQ(out, c.parity);
    }
    u8 out[16];
    EXPECT_FALSE(Mx51BchEcc(out, 8, 12, out));
    EXPECT_FALSE(Mx51BchEcc(out, 530, 4, out));
    EXPECT_FALSE(Mx51BchEcc(out, 7, 4, out));
}

TEST(Mx51Bch, GeneratorsAreTheControllersTexts) {
    const std::pair<int, std::string> gens[] = {
        {4, "11010101011000011101010111000010000011000100101000101"},
        {8, "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001"},
    };
    for (const auto& g : gens) {
        const BCH* code = BchM13(g.first);
        ASSERT_NE(code, nullptr);
        ASSERT_EQ(code->parityBits() + 1, g.second.size());
        for (u32 i = 0; i < g.second.size(); ++i) EXPECT_EQ(code->generatorBit(i), g.second[i] - '0') << i;
    }
}

// ---------------------------------------------------------------- 197

struct Part {
    u32 start, end, len;  // bytes
};

Settings SmpBytes(const std::vector<Part>& parts) {
    Settings s = {{"SMP Partition Number", (u32)parts.size()}};
    for (unsigned j = 0; j < parts.size(); ++j) {
        char n[48];
        std::snprintf(n, sizeof n, "SMP Partition %u Start", j + 1);
        s.push_back({n, parts[j].start});
        std::snprintf(n, sizeof n, "SMP Partition %u End", j + 1);
        s.push_back({n, parts[j].end});
        std::snprintf(n, sizeof n, "SMP Partition %u Length", j + 1);
        s.push_back({n, parts[j].len});
    }
    return s;
}

class Mx51TwoK : public ::testing::Test {
protected:
    void Build(const std::vector<Part>& parts, Settings extra = {}) {
        Settings s = SmpBytes(parts);
        s.insert(s.end(), extra.begin(), extra.end());
        f.Build(197, s);
        f.SetActive(0xF);
    }
    Bytes Page0(u32 block, unsigned d) {
        const auto r = f.Page(block, 0);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        return Bytes(r.data[d], r.data[d] + 2112);
    }
    SchemeFixture f;
};

TEST_F(Mx51TwoK, ByteSettingsGiveTheSelection) {
    // Start 0x20000 is block 1, End 0x3FFFFF block 31, Length 0x20001 two
    // blocks; partition 2 ends inside block 99, so at 98.
    Build({{0x20000, 0x3FFFFF, 0x20001}, {40 * B, 99 * B + 5, 3 * B}});
    struct Want {
        u32 block;
        bool on;
    };
    const Want want[] = {{1, true},   {2, true},    {3, false},   {31, false},  {32, true},    {40, true},
                         {42, true},  {43, false},  {98, false},  {99, false},  {5000, false}, {N - 3, false},
                         {N - 2, true}, {N - 1, true}};
    for (const auto& w : want) EXPECT_EQ(f.host().Selected(1, w.block), w.on) << w.block;
}

TEST_F(Mx51TwoK, NoPartitionDeselectsNothingBelowTheTables) {
    Build({});
    for (u32 b : {0u, 100u, N - 3, N - 2, N - 1}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
}

struct RefusalCase {
    const char* what;
    std::vector<Part> parts;
    u32 mainWords;
    u32 code;
    std::string text;  // "" for none
};

TEST_F(Mx51TwoK, Refusals) {
    std::vector<Part> seventeen(17, Part{0, 0, 0});
    for (u32 j = 0; j < 17; ++j) seventeen[j] = {2 * j * B, (2 * j + 2) * B - 1, B};
    const std::vector<RefusalCase> cases = {
        {"End beyond the device", {{0, N * B + B - 1, B}}, 2048, 553, SmpText::kEndExceedsDevice},
        {"End at all ones", {{0, 0xFFFFFFFFu, B}}, 2048, 553, SmpText::kEndExceedsDevice},
        {"17 partitions", seventeen, 2048, 553, "SMP Partition Number 17 exceeds the maximum of 16 partitions."},
        {"4 KiB pages", {{0, 8 * B - 1, B}}, 4096, 40, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.params.mainarea_words = c.mainWords;
        f.DebugClear();
        const auto e = SchemeFixture::Raised([&] { Build(c.parts); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->message, c.text);
        EXPECT_EQ(e->file, bbmtest::UnitFile(197));
        if (c.code == 40) {
            EXPECT_NE(f.Debug().find(Mx51Text::kPageSize197), std::string::npos);
        }
    }
}

TEST(Mx51TwoKSettings, PartitionSettingsAreRequired) {
    SchemeFixture f;
    const auto e = SchemeFixture::Raised([&] { f.Build(197, {{"SMP Partition Number", 1}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, "Missing parameter: SMP Partition 1 Start");
}

struct TopCase {
    const char* what;
    std::vector<u32> bad;  // DUT 1
    u32 main, mirror;      // U: the socket failed
};

TEST_F(Mx51TwoK, TablesOnTheTwoHighestGoodOfTheTopFour) {
    const std::vector<TopCase> cases = {
        {"clean", {}, N - 1, N - 2},
        {"top bad", {N - 1}, N - 2, N - 3},
        {"8191 and 8189 bad", {8189, 8191}, 8190, 8188},
        {"three bad", {8188, 8189, 8191}, U, U},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build({{0, 100 * B - 1, 10 * B}});
        f.host().ClearFailReports();
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_EQ(f.Translate(N - 1)[1], c.main);
        EXPECT_EQ(f.Translate(N - 2)[1], c.mirror);
        EXPECT_EQ(f.Translate(N - 1)[0], N - 1);
        // Blocks at the top lie beyond the table's 2048 entries: that socket
        // fails for them as well (address 0).
        std::vector<sim::FailReport> r;
        for (const auto& x : f.host().FailReports())
            if (x.address != 0) r.push_back(x);
        EXPECT_EQ(f.host().FailReports().size(), r.size() + (c.bad.empty() ? 0u : 1u));
        ASSERT_EQ(r.size(), c.main == U ? 1u : 0u);
        if (c.main == U) {
            EXPECT_EQ(r[0].dut_mask, 2u);
            EXPECT_EQ(r[0].address, 3u);
            EXPECT_TRUE(Has(f.Events(), Line(Mx51Text::kNoTableBlocks, 3, 3)));
        }
    }
}

TEST_F(Mx51TwoK, ImageBlockOnATableBlockFailsTheSocket) {
    f.params.blk_bad_max = 4;
    // Image blocks up to 8187; three bad blocks push 8187 onto 8190.
    Build({{8000 * B, 8190 * B - 1, 188 * B}});
    EXPECT_FALSE(f.Scan({{2, {10, 11, 12}}, {3, {10, 11}}}));
    EXPECT_EQ(f.Translate(8187)[2], 8190u);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 4u);
    EXPECT_TRUE(Has(f.Events(), Line(Mx51Text::kTopBlockHoldsData, 8190, 2, 8187)));
    EXPECT_EQ(f.Translate(N - 2)[2], U);
    // Two bad blocks end the data on 8189, below the tables.
    EXPECT_EQ(f.Translate(8187)[3], 8189u);
    EXPECT_EQ(f.Translate(N - 2)[3], N - 2);
}

TEST_F(Mx51TwoK, TablePagesPerSocket) {
    Build({{0, 100 * B - 1, 10 * B}});
    EXPECT_FALSE(f.Scan({{0, {4, 5, 6}}, {2, {2047}}}));
    for (u32 blk : {N - 1, N - 2}) {
        SCOPED_TRACE(blk);
        const bool main = blk == N - 1;
        const Bytes p0 = Page0(blk, 0), p1 = Page0(blk, 1), p2 = Page0(blk, 2);
        EXPECT_EQ(p0[1], 0xC0);
        EXPECT_EQ(p1[1], 0xFF);
        EXPECT_EQ(p2[511], 0x3F);
        EXPECT_EQ(std::count(p1.begin(), p1.begin() + 512, 0xFF), 512);
        const Bytes tag = main ? Bytes({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF})
                               : Bytes({0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF});
        for (const Bytes* p : {&p0, &p1, &p2}) {
            EXPECT_EQ(Bytes(p->begin() + 512, p->begin() + 520), tag);
            u8 parity[8];
            ASSERT_TRUE(Mx51BchEcc(p->data(), 520, 4, parity));
            EXPECT_EQ(Bytes(p->begin() + 520, p->begin() + 528), Bytes(parity, parity + 8));
            EXPECT_EQ(std::count(p->begin() + 528, p->end(), 0xFF), 2112 - 528);
        }
        EXPECT_NE(Bytes(p0.begin() + 520, p0.begin() + 528), Bytes(p1.begin() + 520, p1.begin() + 528));
    }
    // Other pages of the table blocks and other blocks are the image's.
    EXPECT_EQ(f.Page(N - 1, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(f.Page(7, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Mx51TwoK, SecondChipSetStartsClean) {
    Build({{0, 100 * B - 1, 10 * B}});
    EXPECT_FALSE(f.Scan({{0, {4, 5, 6}}}));
    EXPECT_FALSE(f.Scan({{1, {9}}}));
    EXPECT_EQ(Page0(N - 1, 0)[1], 0xFF);
    EXPECT_EQ(Page0(N - 2, 1)[2], 0xF3);
}

TEST_F(Mx51TwoK, BadBlockBeyondTheTableFailsItsSocket) {
    Build({{0, 100 * B - 1, 10 * B}});
    EXPECT_FALSE(f.Scan({{1, {7, 3000}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
    EXPECT_TRUE(Has(f.Events(), Line(ImxNfcText::kBadBeyondTable, 3000, 3, 2048)));
    EXPECT_EQ(f.Translate(8)[1], 9u);  // the map is still built
    const Bytes p = Page0(N - 1, 1);
    EXPECT_EQ(p[1], 0x3F);
    EXPECT_EQ(Bytes(p.begin() + 512, p.begin() + 520), Bytes({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Mx51TwoK, SkipFromBlockZeroAndMarkerOffset) {
    Build({{0, 100 * B - 1, 10 * B}}, {{"Bad Block Marker Offset", 5}});
    EXPECT_EQ(f->GetBadBlockMarkOffset(), 5u);
    EXPECT_FALSE(f.Scan({{0, {0, 3}}}));
    EXPECT_EQ(f.Translate(0)[0], 1u);
    EXPECT_EQ(f.Translate(2)[0], 4u);
    EXPECT_EQ(f.Translate(N - 161)[0], N - 159);
    EXPECT_EQ(f.Translate(N - 160)[0], U);
    EXPECT_EQ(f.Translate(N)[0], U);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    EXPECT_NE(f.Debug().find(Mx51Text::kDtor197), std::string::npos);
}

}  // namespace
