// "Mixed style Multiple Partition": the partition attribute and its
// overrides, NO PADDING, the four styles' placement, the map pages with
// their GF(2^10) Reed-Solomon parity, and the read-back of those pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

const u32 kId = 156;
const u32 N = 8192;
const u32 kAbsent = 0xFFFFFFFEu;  // a setting not given

struct Part {
    u32 start, end, len;
    u32 attr = kAbsent;
    u32 style = kAbsent;
    u32 maxbb = kAbsent;
};

std::string Name(const char* fmt, unsigned n) {
    char b[48];
    std::snprintf(b, sizeof b, fmt, (int)n);
    return b;
}

Settings Layout(const std::vector<Part>& parts) {
    Settings s;
    for (unsigned j = 0; j < parts.size(); ++j) {
        const Part& p = parts[j];
        s.push_back({Name(MixedMpfText::kSettingStart, j + 1), p.start});
        s.push_back({Name(MixedMpfText::kSettingEnd, j + 1), p.end});
        s.push_back({Name(MixedMpfText::kSettingLength, j + 1), p.len});
        if (p.attr != kAbsent) s.push_back({Name(MixedMpfText::kSettingAttribute, j + 1), p.attr});
        if (p.style != kAbsent) s.push_back({Name(MixedMpfText::kSettingStyle, j + 1), p.style});
        if (p.maxbb != kAbsent) s.push_back({Name(MixedMpfText::kSettingMaxBB, j + 1), p.maxbb});
    }
    return s;
}

std::string AllEvents(SchemeFixture& f) {
    std::string all;
    for (const auto& e : f.Events()) all += e;
    return all;
}

// Whether data[0..511] followed by the ten parity bytes (c0..c7, 10 bits
// each, least significant bit first) is a codeword: zero at alpha^1..alpha^8.
bool IsCodeword(const u8* data, const u8* parity) {
    u16 c[8];
    for (u32 s = 0; s < 8; ++s) {
        c[s] = 0;
        for (u32 k = 0; k < 10; ++k) {
            const u32 bit = 10 * s + k;
            c[s] = (u16)(c[s] | ((((u32)parity[bit / 8] >> (bit % 8)) & 1u) << k));
        }
    }
    const ReedSolomon& rs = Rs10Code();
    for (u32 r = 1; r <= 8; ++r) {
        const u16 x = rs.Power(r);
        u16 acc = 0;
        for (u32 j = 0; j < 512; ++j) acc = (u16)(rs.Multiply(acc, x) ^ data[j]);
        for (u32 i = 8; i-- > 0;) acc = (u16)(rs.Multiply(acc, x) ^ c[i]);
        if (acc != 0) return false;
    }
    return true;
}

TEST(MixedMpf, Rs10Generator) {
    const u16 g[9] = {836, 587, 58, 928, 663, 323, 51, 510, 1};
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(Rs10Code().generator(i), g[i]) << i;
}

// The attribute and the "Style" / "maxBB" settings: style and maxBB as the
// event log shows them, and the padding.
TEST(MixedMpf, AttributeStyleAndMaxBB) {
    struct Case {
        Part part;
        u32 style, maxbb;
        bool noPadding;
    };
    const std::vector<Case> cases = {
        {{100, 199, 50, 0x000A0002}, 2, 10, false},
        {{100, 199, 50, 0xFFFF0081}, 1, 50, true},  // End - Start - Length + 1
        {{100, 199, 50}, 1, 50, false},
        {{100, 199, 50, 0x000300FF}, 1, 3, false},
        {{100, 199, 50, 0xFFFF0000}, 0, 99, false},
        {{100, 199, 50, 0xFFFF0003}, 3, 98, false},
        {{100, 199, 50, 0x00070001, 3}, 3, 7, false},                  // an explicit Style
        {{100, 199, 50, 0x00070002, 0xFFFFFFFF}, 2, 7, false},         // Style -1: the attribute
        {{100, 199, 50, 0xFFFF0001, kAbsent, 9}, 1, 9, false},         // an explicit maxBB
        {{100, 199, 50, 0xFFFF0001, kAbsent, 0xFFFFFFFF}, 1, 50, false},  // maxBB -1: derived
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.part.attr << " " << c.part.style << " " << c.part.maxbb);
        SchemeFixture f;
        f.Build(kId, Layout({c.part}));
        const std::string ev = AllEvents(f);
        char style[64], maxbb[64];
        std::snprintf(style, sizeof style, "style = 0x%X", (unsigned)c.style);
        std::snprintf(maxbb, sizeof maxbb, "maxBB = #%d [IN BLOCK]", (int)c.maxbb);
        EXPECT_NE(ev.find(style), std::string::npos) << ev;
        EXPECT_NE(ev.find(maxbb), std::string::npos) << ev;
        EXPECT_EQ(ev.find(MixedMpfText::kNoPadding) != std::string::npos, c.noPadding);
    }
}

// Partition 1 (0..9, 8 image blocks) without padding: partition 2's image
// blocks start at image block 8.
TEST(MixedMpf, NoPaddingMovesTheNextPartition) {
    SchemeFixture f;
    f.Build(kId, Layout({{0, 9, 8, 0xFFFF0081}, {10, 19, 5, 0xFFFF0001}}));
    ASSERT_FALSE(f.Scan({{2, {11}}}));
    EXPECT_NE(AllEvents(f).find("(datafile start = #8)"), std::string::npos);
    EXPECT_EQ(f.Translate(7)[0], 7u);
    EXPECT_EQ(f.Translate(8)[0], 10u);
    EXPECT_EQ(f.Translate(9)[0], 11u);
    EXPECT_EQ(f.Translate(9)[2], 12u);
    EXPECT_EQ(f.Translate(12)[0], 14u);
    EXPECT_TRUE(f.host().Selected(1, 12));
    EXPECT_FALSE(f.host().Selected(1, 13));
    const auto err = SchemeFixture::Raised([&] { f.Translate(13); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 40u);
}

// Placement by style; DUT 1 has bad blocks 1021 and 1023 (the style-2 and
// style-0 partitions) and 50 (the skip partition).
TEST(MixedMpf, PlacementByStyle) {
    struct Case {
        u32 logical;
        u32 onBad, elsewhere;
    };
    SchemeFixture f;
    f.Build(kId, Layout({{0, 99, 90, 0xFFFF0001}, {1000, 1023, 4, 0xFFFF0002}, {2000, 2009, 10, 0xFFFF0000}}));
    f.SetActive(0xF);
    f.host().SetCurrentOp(13);  // no trade of logical 0 and the map block
    ASSERT_FALSE(f.Scan({{1, {50, 1021, 1023, 2003}}}));
    const std::vector<Case> cases = {
        {49, 49, 49}, {50, 51, 50}, {1023, 1022, 1023}, {1022, 1020, 1022}, {1021, 1019, 1021}, {1020, 1018, 1020}, {2003, 2003, 2003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logical);
        const auto phys = f.Translate(c.logical);
        EXPECT_EQ(phys[1], c.onBad);
        EXPECT_EQ(phys[0], c.elsewhere);
    }
    // Style 0: a socket's bad block gets no data.
    const auto p = f.Page(2003, 5);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(p.data[1], nullptr);
    EXPECT_EQ(p.offset[0], (long long)f.PageOffset(2003, 5));
    EXPECT_EQ(f->BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_TRUE(f->BBMDisturbBlankCheck());
}

// A style-3 partition at the device's top: page 0 of each image block
// carries the socket's map; "Bbt0" on block N - 1, "1tbB" elsewhere; the
// entries of blocks 2048 and up sit in the later sectors; and the pages read
// back give the socket's bad blocks, those of the later sectors included.
TEST(MixedMpf, MapPagesAndReadBack) {
    SchemeFixture f;
    f.Build(kId, Layout({{0, 99, 90, 0xFFFF0001}, {N - 4, N - 1, 4, 0xFFFF0003}}));
    f.SetActive(0xF);
    f.host().SetCurrentOp(13);
    const std::vector<u32> bad = {5, 2050, 6000};
    ASSERT_FALSE(f.Scan({{1, bad}}));
    EXPECT_EQ(f->BB_TableGetNumPages(), 4);

    std::vector<Bytes> pages;
    Bytes blank;
    for (u32 b = N - 4; b < N; ++b) {
        SCOPED_TRACE(b);
        const auto r = f.Page(b, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        const Bytes page(r.data[1], r.data[1] + 2112);
        const u64 img = f.PageOffset(b, 0);
        EXPECT_EQ(Bytes(page.begin() + 514, page.begin() + 518),
                  b == N - 1 ? (Bytes{'B', 'b', 't', '0'}) : (Bytes{'1', 't', 'b', 'B'}));
        EXPECT_EQ(page[1040], 0x01);
        EXPECT_EQ(page[512], SchemeFixture::ImageByte(img + 512));
        EXPECT_EQ(page[529 + 512], SchemeFixture::ImageByte(img + 529 + 512));
        EXPECT_EQ(page[1], 0xF3);
        EXPECT_EQ(page[528], 0xCF);
        EXPECT_EQ(page[528 * 2 + 464], 0xFF);
        EXPECT_EQ(page[528 * 2 + (6000 - 4096) / 4], 0xFC);
        for (u32 k = 0; k < 4; ++k) EXPECT_TRUE(IsCodeword(page.data() + 528 * k, page.data() + 528 * k + 518)) << k;
        pages.push_back(page);
        if (b == N - 4) blank.assign(r.data[0], r.data[0] + 2112);
        // Page 1 is the image.
        EXPECT_EQ(f.Page(b, 1).offset[0], (long long)f.PageOffset(b, 1));
    }

    int blk = 0, pg = 0;
    ASSERT_EQ(f->BB_TableQueryPage(0, blk, pg), 1);
    EXPECT_EQ(blk, (int)(N - 4));
    EXPECT_EQ(pg, 0);
    std::vector<u8> mask(N, 0);
    struct Read {
        bool damageTag, damageSector2;
        bool found;
    };
    for (const Read rd : {Read{false, false, true}, Read{true, false, false}, Read{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << rd.damageTag << rd.damageSector2);
        EXPECT_EQ(f->BB_InitialHandleBBMark(), 1);
        std::vector<std::vector<u16>> words(4);
        for (u32 d = 0; d < 4; ++d) {
            const Bytes& src = d == 1 ? pages[0] : blank;
            words[d].assign(src.begin(), src.end());
        }
        if (rd.damageTag) words[1][515] = 'x';
        // A damaged sector 2: the entries of its blocks and those after it are not read.
        if (rd.damageSector2) words[1][528 * 2 + 10] ^= 1;
        u16* data[4] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
        EXPECT_EQ(f->BB_TableAnalyzeResult(0, data), 1);
        std::fill(mask.begin(), mask.end(), 0);
        ASSERT_EQ(f->BB_GetBadBlockInfo(mask.data()), rd.found);
        if (!rd.found) continue;
        for (u32 b = 0; b < N; ++b) {
            const bool badOn1 = std::find(bad.begin(), bad.end(), b) != bad.end() && (b < 4096 || !rd.damageSector2);
            ASSERT_EQ(mask[b], badOn1 ? 0x02 : 0x00) << b;
        }
    }
}

// While programming, logical block 0 and the map block trade places.
TEST(MixedMpf, MapBlockProgrammedFirst) {
    SchemeFixture f;
    f.Build(kId, Layout({{0, 99, 90, 0xFFFF0000}, {200, 299, 4, 0xFFFF0003}}));
    ASSERT_TRUE(f.host().Selected(1, 203));
    f.SetActive(0xF);
    ASSERT_FALSE(f.Scan({}));
    f.host().SetCurrentOp(3);
    EXPECT_EQ(f.Translate(0)[0], 203u);
    EXPECT_EQ(f.Translate(203)[0], 0u);
    f.host().SetCurrentOp(13);
    EXPECT_EQ(f.Translate(0)[0], 0u);
    EXPECT_EQ(f.Translate(203)[0], 203u);
}

TEST(MixedMpf, FailuresAndRefusals) {
    {
        SchemeFixture f;
        f.Build(kId, Layout({{0, 99, 90, 0x00020001}}));
        ASSERT_FALSE(f.Scan({{2, {3, 4, 5}}}));
        char line[160];
        std::snprintf(line, sizeof line, MixedMpfText::kTooManyBad, 3, 0, 2, 2);
        const auto& ev = f.Events();
        EXPECT_NE(std::find(ev.begin(), ev.end(), std::string(line)), ev.end());
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].op, 7u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 4u);
    }
    {
        SchemeFixture f;
        f.params.data_width = 16;
        f.params.mainarea_words = 1024;
        f.params.spare_words = 32;
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, Layout({{0, 99, 90, 0xFFFF0002}})); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 552u);
        EXPECT_EQ(err->file, bbmtest::UnitFile(kId));
        EXPECT_EQ(err->message, MixedMpfText::kSixteenBitMapStyle);
    }
    {
        SchemeFixture f;
        f.params.data_width = 16;
        f.params.mainarea_words = 1024;
        f.params.spare_words = 32;
        f.Build(kId, Layout({{0, 99, 90, 0xFFFF0001}}));
        EXPECT_NE(AllEvents(f).find("Warning: Mixed style for 16bit device"), std::string::npos);
    }
    {
        SchemeFixture f;
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, Layout({{0, N, 90}})); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, SmpText::kEndExceedsDevice);
    }
    SchemeFixture f;
    f.Build(kId, Layout({{0, 99, 90}}));
    f.Destroy();
    EXPECT_NE(f.Debug().find(MixedMpfText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace

// On the simulated programmer: a skip partition and a map partition; page 0
// of every map block holds the socket's table over the image, the map block
// is programmed first, and a second job on the same chips reads the bad
// blocks back from the tables, those past block 2047 included.
namespace {

u8 SmallImage(u32 block, u32 page, u32 i) { return page < 2 && i < 600 && i != 514 ? (u8)(0x20 + block + i) : 0xFF; }

TEST(MixedMpfOnChips, MapPagesWrittenAndReadBack) {
    const Settings layout = Layout({{0, 9, 8, 0xFFFF0001}, {10, 13, 4, 0xFFFF0003}});
    const chipjob::BadMap bad = {{1, {5, 2050}}};
    chipjob::ChipPages chips;
    {
        chipjob::ChipJob job;
        ASSERT_TRUE(job.Load());
        job.Scheme(kId);
        job.Set(layout);
        job.Image(14, SmallImage);
        job.FactoryBad(bad);
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        const std::string r = job.Run({job.Window()});
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program yet";
        ASSERT_EQ(r, "");
        EXPECT_TRUE(job.Reports().empty());
        for (unsigned d = 0; d < 4; ++d) {
            SCOPED_TRACE(testing::Message() << "DUT " << d);
            const std::vector<u32> list = chipjob::BadOf(bad, d);
            for (u32 b = 10; b < 14; ++b) {
                const Bytes page = job.ChipPage(d, b, 0);
                Bytes want = job.ImagePage(SmallImage, b, 0);
                for (u32 k = 0; k < 4; ++k)
                    for (u32 i = 0; i < 512; ++i) want[528 * k + i] = 0xFF;
                for (u32 x : list) want[528 * (x / 2048) + (x % 2048) / 4] &= (u8)~(3u << (2 * (x % 4)));
                const u8 tag[4] = {'1', 't', 'b', 'B'};
                for (u32 i = 0; i < 4; ++i) want[514 + i] = tag[i];
                want[1040] = 0x01;
                for (u32 k = 0; k < 4; ++k)
                    for (u32 i = 0; i < 10; ++i) want[528 * k + 518 + i] = page[528 * k + 518 + i];
                EXPECT_EQ(page, want) << b;
                for (u32 k = 0; k < 4; ++k) EXPECT_TRUE(IsCodeword(page.data() + 528 * k, page.data() + 528 * k + 518));
                EXPECT_EQ(job.Holds(d, b, b, SmallImage, {1}), "") << b;
            }
            for (u32 l = 0; l < 8; ++l) EXPECT_EQ(job.Holds(d, chipjob::NthGoodBlock(list, 0, l), l, SmallImage), "");
        }
        chips = job.ProgrammedPages();
        ASSERT_TRUE(job.Destroy());
        EXPECT_EQ(job.Leaks(), "");
    }
    // The second job: the tables give the scan its bad blocks.
    chipjob::ChipJob again;
    ASSERT_TRUE(again.Load());
    again.Scheme(kId);
    again.Set(layout);
    again.Set("bad block detection", 1);
    again.Image(14, SmallImage);
    // Block 2050's own mark is gone: only the table knows it.
    chips[1].erase({2050, 0});
    chips[1].erase({2050, 1});
    again.LoadPages(chips);
    ASSERT_EQ(again.Start(), "");
    std::string log;
    for (const auto& e : again.host().EventLog()) log += e + "|";
    EXPECT_NE(log.find("Skt3 bad blocks= < 2> 5, 2050,"), std::string::npos) << log;
    EXPECT_TRUE(again.Reports().empty());
}

}  // namespace
