// "Ostrand RBA style" on the scheme fixture: the code fields and byte orders
// of its table pages, the replacements and their chains, the table pages of
// block 0, the read-back of the entry page, the error-bit limits and the
// refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/remap/OstrandTablePage.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;

const u32 kId = 222;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

bbmtest::Settings Least(u32 rsv) {
    return {{OstText::kSettingMakerId, 0xEC}, {OstText::kSettingDeviceId, 0xD3}, {OstText::kSettingRsvNum, rsv}};
}

// ---------------------------------------------------------------- code fields and byte orders

TEST(OstrandTablePage, CodeFields) {
    struct Case {
        const char* what;
        Bytes region;
        Bytes code;
    };
    auto one = [](u32 byte, u32 bit) {
        Bytes r(512, 0);
        r[byte] = (u8)(1u << bit);
        return r;
    };
    auto code = [](u8 crc, Bytes pq) {
        Bytes c = {0x00, crc, crc, crc};
        for (int i = 0; i < 3; ++i) c.insert(c.end(), pq.begin(), pq.end());
        return c;
    };
    const Case cases[] = {
        {"zeros", Bytes(512, 0x00), code(0x68, {0, 0, 0, 0})},
        {"ones", Bytes(512, 0xFF), code(0x96, {0, 0, 0, 0})},
        {"bit 0 of byte 3", one(3, 0), code(0x7A, {0x00, 0x00, 0xFF, 0x0F})},
        {"bit 7 of byte 0", one(0, 7), code(0x8E, {0x1F, 0x00, 0xE0, 0x0F})},
    };
    for (const Case& c : cases) {
        u8 out[16];
        OstrandTablePage::CodeFields(c.region.data(), out);
        EXPECT_EQ(Bytes(out, out + 16), c.code) << c.what;
    }
}

TEST(OstrandTablePage, ValueByteOrders) {
    const struct {
        u32 mode;
        Bytes bytes;
    } cases[] = {
        {2, {0x78, 0x56, 0x34, 0x12}},
        {1, {0x34, 0x12, 0x78, 0x56}},
        {0, {0x12, 0x34, 0x56, 0x78}},
        {7, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const auto& c : cases) {
        u8 p[4];
        OstrandTablePage::ValuePut(p, 0x12345678, c.mode);
        EXPECT_EQ(Bytes(p, p + 4), c.bytes) << c.mode;
    }
}

// ---------------------------------------------------------------- the scheme

struct Ost : ::testing::Test {
    SchemeFixture f;
    void SetUp() override {
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.params.blk_bad_max = 40;
    }
    Bytes Table(u32 page, unsigned d) {
        const auto r = f.Page(0, page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
    Bytes Image(u32 page) {
        Bytes b((size_t)f.PageBytes());
        for (u32 i = 0; i < b.size(); ++i) b[i] = SchemeFixture::ImageByte(f.PageOffset(0, page) + i);
        return b;
    }
    static Bytes Code(const Bytes& page, u32 region) {
        u8 out[16];
        OstrandTablePage::CodeFields(page.data() + region, out);
        return Bytes(out, out + 16);
    }
};

TEST_F(Ost, ReplacementsDownwardAndTheEntryPage) {
    f.Build(kId, Least(20));
    EXPECT_EQ(f->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(f->BB_QueryStyle(), (int)BBMARK_TABLE);
    for (u32 b : {1004u, 1010u, 1023u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    EXPECT_TRUE(f.host().Selected(1, 1003));
    EXPECT_FALSE(f.Scan({{1, {5, 700}}}));
    EXPECT_EQ(f.Translate(5), (Phys{5, 1023, 5, 5}));
    EXPECT_EQ(f.Translate(700), (Phys{700, 1022, 700, 700}));
    EXPECT_EQ(f.Translate(6), (Phys{6, 6, 6, 6}));

    Bytes want = Image(63);
    const Bytes entries = {0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0xBC, 0x02};
    std::copy(entries.begin(), entries.end(), want.begin() + 1024);
    const Bytes code = Code(want, 1024);
    std::copy(code.begin(), code.end(), want.begin() + 2048 + 32);
    EXPECT_EQ(Table(63, 1), want);

    // A socket without bad blocks: only the code fields over the image's bytes.
    Bytes clean = Image(63);
    const Bytes clean_code = Code(clean, 1024);
    std::copy(clean_code.begin(), clean_code.end(), clean.begin() + 2048 + 32);
    EXPECT_EQ(Table(63, 0), clean);
    // Other pages of block 0 are the image's.
    EXPECT_EQ(f.Page(0, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST(OstHeader, ChipIdInEveryMode) {
    const struct {
        u32 mode;
        Bytes id;
    } cases[] = {{2, {1, 2, 0, 0}}, {1, {0, 0, 1, 2}}, {0, {0, 0, 2, 1}}, {3, {0, 0, 2, 1}}};
    for (const auto& c : cases) {
        SchemeFixture g;
        g.params.dev_blocks = 1024;
        g.params.img_blocks = 1024;
        g.Build(kId, {{OstText::kSettingMakerId, 0x101},
                      {OstText::kSettingDeviceId, 0x02},
                      {OstText::kSettingRsvNum, 20},
                      {OstText::kSettingSwapMode, c.mode}});
        EXPECT_FALSE(g.Scan({}));
        const auto r = g.Page(0, 0);
        const Bytes page(r.data[2], r.data[2] + g.PageBytes());
        EXPECT_EQ(Bytes(page.begin() + 68, page.begin() + 72), c.id) << c.mode;
    }
}

// Mode 2 on 1024 blocks: every field, the image elsewhere, the code at spare 0.
TEST_F(Ost, HeaderFields) {
    f.Build(kId, Least(20));
    EXPECT_FALSE(f.Scan({}));
    const Bytes t = Table(0, 3);
    Bytes want = Image(0);
    const Bytes fields[3] = {{0xEC, 0xD3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x08},
                             {40, 0, 0, 0, 0x00, 0xFC, 0x01, 0x00},
                             {0x00, 0x08, 0x00, 0x00}};
    const u32 at[3] = {68, 104, 132};
    for (int i = 0; i < 3; ++i) std::copy(fields[i].begin(), fields[i].end(), want.begin() + at[i]);
    const Bytes code = Code(want, 0);
    std::copy(code.begin(), code.end(), want.begin() + 2048);
    EXPECT_EQ(t, want);
}

TEST_F(Ost, ChainsAndReserveCycles) {
    f.Build(kId, Least(20));
    // 5 -> 1023, which is bad itself -> 1021; 700 -> 1022.
    EXPECT_FALSE(f.Scan({{0, {5, 700, 1023}}, {2, {1022, 1023}}}));
    EXPECT_EQ(f.Translate(5)[0], 1021u);
    EXPECT_EQ(f.Translate(700)[0], 1022u);
    // 1022 -> 1023 -> 1022: a circle among reserve blocks, which carry no
    // data: the socket passes, the two have no block.
    EXPECT_TRUE(f.host().FailReports().empty());
    EXPECT_EQ(f.Translate(1022)[2], U);
    EXPECT_EQ(f.Translate(1023)[2], U);
    EXPECT_EQ(f.Translate(5)[2], 5u);
}

TEST(OstSockets, ThatCannotBeBuilt) {
    char line[160];
    struct Case {
        const char* what;
        u32 rsv, next, bad_count;
        std::string line;
    };
    std::vector<Case> cases;
    std::snprintf(line, sizeof line, OstText::kTooManyBadBlocks, 21, 3, 20);
    cases.push_back({"more than the reserve", 20, 1024, 21, line});
    std::snprintf(line, sizeof line, OstText::kTooManyBadBlocks, 129, 3, 128);
    cases.push_back({"more than the code covers", 300, 1024, 129, line});
    std::snprintf(line, sizeof line, OstText::kReplBelowReserve, 1003, 7, 3);
    cases.push_back({"a replacement in the user area", 20, 1010, 7, line});
    for (const Case& c : cases) {
        SchemeFixture g;
        g.params.dev_blocks = 1024;
        g.params.img_blocks = 1024;
        g.params.blk_bad_max = 300;
        g.Build(kId, {{OstText::kSettingMakerId, 1},
                      {OstText::kSettingDeviceId, 2},
                      {OstText::kSettingRsvNum, c.rsv},
                      {OstText::kSettingNextRsvBlk, c.next}});
        std::vector<u32> bad;
        for (u32 i = 0; i < c.bad_count; ++i) bad.push_back(1 + i);
        EXPECT_FALSE(g.Scan({{1, bad}})) << c.what;
        EXPECT_NE(std::find(g.Events().begin(), g.Events().end(), c.line), g.Events().end()) << c.what;
        ASSERT_EQ(g.host().FailReports().size(), 1u) << c.what;
        EXPECT_EQ(g.host().FailReports()[0].dut_mask, 2u);
        EXPECT_EQ(g.Translate(1)[1], 1u) << c.what;  // the failed socket stays 1:1
    }
    // The host's false answer stops the job.
    sim::HostConfig stop;
    stop.fail_report_answer = false;
    SchemeFixture h(stop);
    h.params.dev_blocks = 1024;
    h.params.img_blocks = 1024;
    h.Build(kId, Least(2));
    EXPECT_TRUE(h.Scan({{0, {3, 4, 5}}}));
}

TEST(OstRefusals, SettingsAndGeometry) {
    struct Case {
        const char* what;
        bbmtest::Settings settings;
        u32 main_words;
        u32 code;
        const char* msg;
    };
    const Case cases[] = {
        {"no maker", {{OstText::kSettingDeviceId, 1}, {OstText::kSettingRsvNum, 20}}, 2048, 553, OstText::kMissedMakerId},
        {"no device", {{OstText::kSettingMakerId, 1}, {OstText::kSettingRsvNum, 20}}, 2048, 553, OstText::kMissedDeviceId},
        {"no reserve", {{OstText::kSettingMakerId, 1}, {OstText::kSettingDeviceId, 1}}, 2048, 553, OstText::kMissedRsvNum},
        {"reserve above N", Least(1025), 2048, 553, OstText::kRsvNumOverRange},
        {"next above N",
         [] {
             auto s = Least(20);
             s.push_back({OstText::kSettingNextRsvBlk, 1025});
             return s;
         }(),
         2048, 553, OstText::kNextRsvBlkOverRange},
        {"next below N - R",
         [] {
             auto s = Least(20);
             s.push_back({OstText::kSettingNextRsvBlk, 1003});
             return s;
         }(),
         2048, 553, OstText::kNextRsvBlkOverRange},
        {"main area of 4096", Least(20), 4096, 553, OstText::kMainSizeUnsupported},
    };
    for (const Case& c : cases) {
        SchemeFixture g;
        g.params.dev_blocks = 1024;
        g.params.img_blocks = 1024;
        g.params.mainarea_words = c.main_words;
        const auto e = SchemeFixture::Raised([&] { g.Build(kId, c.settings); });
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_EQ(e->code, c.code) << c.what;
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId)) << c.what;
        EXPECT_EQ(e->message, c.msg) << c.what;
    }
}

TEST_F(Ost, WholeChipReserveIsAccepted) {
    f.Build(kId, Least(1024));
    EXPECT_EQ(f->NumBlocksProgGet(), 0u);
    EXPECT_FALSE(f.host().Selected(1, 0));
}

TEST_F(Ost, PagesBeyondTheUserAreaOrTheBlock) {
    f.Build(kId, Least(20));
    for (auto bp : {std::pair<u32, u32>{1004, 0}, {0, 64}}) {
        const auto e = SchemeFixture::Raised([&] { f.Page(bp.first, bp.second); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
    }
}

TEST_F(Ost, ErrorBitLimits) {
    auto s = Least(20);
    s.push_back({OstText::kSettingNoErrStart, 0});
    s.push_back({OstText::kSettingNoErrNum, 2});
    s.push_back({OstText::kSettingMaxErrBits, 7});
    f.Build(kId, s);
    EXPECT_EQ(f->ErrorBitsAllowedPerSector(0), 0);
    EXPECT_EQ(f->ErrorBitsAllowedPerSector(1), 0);
    EXPECT_EQ(f->ErrorBitsAllowedPerSector(2), -1);
    EXPECT_EQ(f->TotallyErrorBitsAllowedInBlock(9), 7);
}

TEST_F(Ost, NoErrorBitLimitsByDefault) {
    f.Build(kId, Least(20));
    EXPECT_EQ(f->ErrorBitsAllowedPerSector(0), -1);
    EXPECT_EQ(f->TotallyErrorBitsAllowedInBlock(0), -1);
}

// ---------------------------------------------------------------- read-back

struct OstReadBack : Ost {
    std::vector<u16> words[4];
    u16* data[4] = {nullptr, nullptr, nullptr, nullptr};
    void Erased() {
        for (unsigned d = 0; d < 4; ++d) {
            words[d].assign(2112, 0x00FF);
            data[d] = words[d].data();
        }
    }
    void Entry(unsigned d, u32 k, Bytes e) {
        for (u32 i = 0; i < 4; ++i) words[d][1024 + 4 * k + i] = e[i];
    }
};

TEST_F(OstReadBack, EntriesBecomeTheMap) {
    f.Build(kId, Least(20));
    f.SetActive(0x3);
    EXPECT_EQ(f->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(f->BB_TableGetNumPages(), 1);
    int block = -1, page = -1;
    EXPECT_EQ(f->BB_TableQueryPage(1, block, page), 0);
    EXPECT_EQ(f->BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(page, 63);
    Erased();
    Entry(1, 0, {0xFF, 0x03, 0x05, 0x00});
    Entry(1, 1, {0x00, 0x00, 0xFF, 0xFF});  // passed over
    Entry(1, 2, {0xFE, 0x03, 0xBC, 0x02});
    Entry(1, 3, {0x00, 0x00, 0x00, 0x04});  // block 1024: beyond the chip
    Entry(0, 63, {0x00, 0x00, 0x09, 0x00});
    Entry(0, 64, {0x00, 0x00, 0x0A, 0x00});  // past the 64 entries examined
    EXPECT_EQ(f->BB_TableAnalyzeResult(1, data), 0);
    EXPECT_EQ(f->BB_TableAnalyzeResult(0, data), 1);
    std::vector<u8> map(1024, 0xEE);
    EXPECT_FALSE(f->BB_GetBadBlockInfo(nullptr));
    ASSERT_TRUE(f->BB_GetBadBlockInfo(map.data()));
    std::vector<u8> want(1024, 0);
    want[5] = 2;
    want[700] = 2;
    want[9] = 1;
    EXPECT_EQ(map, want);
    EXPECT_NE(f.Debug().find("1024"), std::string::npos);
}

TEST_F(OstReadBack, ErasedPagesAndSocketsNotRead) {
    f.Build(kId, Least(20));
    f.SetActive(0xF);
    f->BB_InitialHandleBBMark();
    Erased();
    EXPECT_EQ(f->BB_TableAnalyzeResult(0, data), 1);
    std::vector<u8> map(1024, 0xEE);
    ASSERT_TRUE(f->BB_GetBadBlockInfo(map.data()));
    EXPECT_EQ(map, std::vector<u8>(1024, 0));
    // A new read-back with socket 2 active but not handed over: no map.
    f->BB_InitialHandleBBMark();
    data[2] = nullptr;
    f->BB_TableAnalyzeResult(0, data);
    EXPECT_FALSE(f->BB_GetBadBlockInfo(map.data()));
    // Inactive sockets do not matter.
    f.SetActive(0xB);
    EXPECT_TRUE(f->BB_GetBadBlockInfo(map.data()));
}

}  // namespace
