// "Monahans BBM" on the scheme fixture: the relocation table bytes, the
// replacement order, the spare codes, the force-fill pages, the settings'
// refusals and the failing sockets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/AllocFailHost.h"
#include "bbm/remap/MonahansEcc.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

const u32 kId = 108;
const u32 P = 64;

void Small(SchemeFixture& g) {
    g.params.dev_blocks = 1024;
    g.params.img_blocks = 1024;
    g.params.blk_bad_max = 40;
}

struct Mon : ::testing::Test {
    SchemeFixture f;
    void SetUp() override { Small(f); }
    void Build(bbmtest::Settings s = {}) {
        s.insert(s.begin(), {MonText::kSettingRsvNum, 16});
        f.Build(kId, s);
    }
    // The last page of block 0 as DUT d gets it.
    Bytes TablePage(unsigned d) {
        const auto r = f.Page(0, P - 1);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
    u8 Image(u32 block, u32 page, u32 i) const { return SchemeFixture::ImageByte(f.PageOffset(block, page) + i); }
    std::string Line(int n, int socket, int r) {
        char b[128];
        std::snprintf(b, sizeof b, MonText::kTooManyBadBlocks, n, socket, r);
        return b;
    }
};

TEST_F(Mon, NoBadBlocksGivesAnEmptyTableInFrontOfTheImage) {
    Build();
    EXPECT_FALSE(f.Scan({}));
    EXPECT_EQ(f->NumBlocksProgGet(), 1008u);
    EXPECT_EQ(f->NumBlocksReadGet(), 1008u);
    const Bytes t = TablePage(0);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 4), (Bytes{0x4E, 0x52, 0x00, 0x00}));
    for (u32 i = 4; i < 68; ++i) EXPECT_EQ(t[i], 0xFF) << i;
    for (u32 i = 68; i < t.size(); ++i) ASSERT_EQ(t[i], Image(0, P - 1, i)) << i;
    for (u32 l : {0u, 5u, 1007u}) EXPECT_EQ(f.Translate(l), (std::array<u32, 4>{l, l, l, l}));
    // The reserve is out of the data operations.
    for (u32 b = 1000; b < 1024; ++b) EXPECT_EQ(f.host().Selected(1, b), b < 1008) << b;
}

TEST_F(Mon, TableBytesAndReplacementOrder) {
    Build();
    EXPECT_FALSE(f.Scan({{0, {5, 1020}}, {1, {5, 9, 1023}}, {3, {1, 2, 3}}}));
    // DUT 0: block 1022 is consumed by 1020 and used by nobody.
    Bytes t = TablePage(0);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 12),
              (Bytes{0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x03, 0xFC, 0x03, 0xFF, 0xFF}));
    EXPECT_EQ(t[12], 0xFF);
    // DUT 1: 1023 is bad and passed over.
    t = TablePage(1);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 16), (Bytes{0x4E, 0x52, 0x03, 0x00, 0x05, 0x00, 0xFE, 0x03, 0x09, 0x00,
                                                      0xFD, 0x03, 0xFF, 0x03, 0xFF, 0xFF}));
    EXPECT_EQ(f.Translate(5), (std::array<u32, 4>{1023, 1022, 5, 5}));
    EXPECT_EQ(f.Translate(9), (std::array<u32, 4>{9, 1021, 9, 9}));
    EXPECT_EQ(f.Translate(3), (std::array<u32, 4>{3, 3, 3, 1021}));
    // A socket without bad blocks still gets its (empty) table.
    t = TablePage(2);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 5), (Bytes{0x4E, 0x52, 0x00, 0x00, 0xFF}));
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Mon, ExactlyReserveSizeIsAcceptedOneMoreFails) {
    Build();
    std::vector<u32> sixteen, seventeen;
    for (u32 b = 1; b <= 16; ++b) sixteen.push_back(b * 10);
    seventeen = sixteen;
    seventeen.push_back(500);
    EXPECT_FALSE(f.Scan({{0, sixteen}, {2, seventeen}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    const auto& r = f.host().FailReports()[0];
    EXPECT_EQ(r.op, 6u);
    EXPECT_EQ(r.dut_mask, 1u << 2);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(r.data, 1u);
    EXPECT_EQ(f.Events().back(), Line(17, 2, 16));
    EXPECT_EQ(f.Translate(160)[0], 1008u);  // the 16th block down from 1023
    // The failed socket is translated 1:1.
    EXPECT_EQ(f.Translate(160)[2], 160u);
    EXPECT_EQ(f.Translate(10)[2], 10u);
}

TEST_F(Mon, FailedSocketForgetsAnEarlierScan) {
    Build();
    f.Scan({{1, {7}}});
    EXPECT_EQ(f.Translate(7)[1], 1023u);
    std::vector<u32> many;
    for (u32 b = 1; b <= 17; ++b) many.push_back(b);
    f.Scan({{1, many}});
    for (u32 l : {1u, 7u, 17u}) EXPECT_EQ(f.Translate(l)[1], l);
}

TEST_F(Mon, HostStopAnswerEndsThePowerUp) {
    f.host().Config().fail_report_answer = false;
    Build();
    std::vector<u32> many;
    for (u32 b = 1; b <= 17; ++b) many.push_back(b);
    EXPECT_TRUE(f.Scan({{3, many}}));
}

TEST_F(Mon, ReserveUsedUpFailsTheSocketInsteadOfDoubleUse) {
    // Replacements from below block 1008 over 992..1007, the image on blocks
    // 0..999: only 1000..1007 are free, and 7 of them are bad on DUT 0.
    f.params.img_blocks = 1000;
    Build({{MonText::kSettingNextRsvBlk, 1008}});
    std::vector<u32> bad = {5, 6};
    for (u32 b = 1001; b < 1008; ++b) bad.push_back(b);
    EXPECT_FALSE(f.Scan({{0, bad}, {1, {5}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    EXPECT_EQ(f.Events().back(), Line(9, 4, 16));
    EXPECT_EQ(f.Translate(5), (std::array<u32, 4>{5, 1007, 5, 5}));
    EXPECT_EQ(f.Translate(6)[0], 6u);  // never block 999, which carries its own data
    // The table of DUT 1 marks entries at or above 992 as without replacement.
    const Bytes t = TablePage(1);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 8), (Bytes{0x4E, 0x52, 0x01, 0x00, 0x05, 0x00, 0xEF, 0x03}));
}

TEST(MonLowReserve, ReplacementNeverCarriesImageDataOfItsOwn) {
    // Replacements counted down from block 499: with 1024 image blocks they
    // would be user blocks, with 400 they are free.
    for (u32 img : {1024u, 400u}) {
        SchemeFixture f;
        Small(f);
        f.params.img_blocks = img;
        f.Build(kId, {{MonText::kSettingRsvNum, 16}, {MonText::kSettingNextRsvBlk, 500}});
        EXPECT_FALSE(f.Scan({{1, {5}}}));
        if (img == 1024) {
            ASSERT_EQ(f.host().FailReports().size(), 1u);
            EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
            EXPECT_EQ(f.Translate(5)[1], 5u);
        } else {
            EXPECT_TRUE(f.host().FailReports().empty());
            EXPECT_EQ(f.Translate(5)[1], 499u);
        }
    }
}

TEST(MonSettings, Refused) {
    struct Case {
        const char* what;
        bbmtest::Settings settings;
        bool withR;
        u32 spare_words;
        const char* message;
    } cases[] = {
        {"no R", {}, false, 64, MonText::kMissedRsvNum},
        {"R over chip", {{MonText::kSettingRsvNum, 1025}}, false, 64, MonText::kRsvNumOverRange},
        {"table fills main area", {{MonText::kSettingRsvNum, 511}}, false, 64, MonText::kNoSpaceForTable},
        {"small page", {}, true, 16, MonText::kOnlyLargePage},
        {"next below R", {{MonText::kSettingNextRsvBlk, 15}}, true, 64, MonText::kNextRsvBlkOverRange},
        {"next beyond chip", {{MonText::kSettingNextRsvBlk, 1025}}, true, 64, MonText::kNextRsvBlkOverRange},
    };
    for (const auto& c : cases) {
        SchemeFixture g;
        Small(g);
        g.params.spare_words = c.spare_words;
        bbmtest::Settings s = c.settings;
        if (c.withR) s.insert(s.begin(), {MonText::kSettingRsvNum, 16});
        const auto e = SchemeFixture::Raised([&] { g.Build(kId, s); });
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_EQ(e->code, 553u) << c.what;
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId)) << c.what;
        EXPECT_EQ(e->message, c.message) << c.what;
        g.Destroy();
        EXPECT_EQ(g.Leaks(), "") << c.what;
    }
    // The edges that pass.
    for (u32 next : {16u, 1024u}) {
        SchemeFixture g;
        Small(g);
        EXPECT_FALSE(SchemeFixture::Raised([&] {
                         g.Build(kId, {{MonText::kSettingRsvNum, 16}, {MonText::kSettingNextRsvBlk, next}});
                     }).has_value())
            << next;
    }
    SchemeFixture g;
    EXPECT_FALSE(SchemeFixture::Raised([&] { g.Build(kId, {{MonText::kSettingRsvNum, 510}}); }).has_value());
}

TEST(MonForceFill, LeavesTheTableAreaErased) {
    for (u32 v : {1u, 2u}) {
        SchemeFixture g;
        Small(g);
        g.Build(kId, {{MonText::kSettingRsvNum, 16}, {MonText::kSettingForceFillFF, v}});
        g.Scan({});
        for (u32 pg : {39u, 40u, 62u}) {
            const auto r = g.Page(0, pg);
            const bool erased = v == 1 && pg >= 40;
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
            for (int d = 0; d < 4; ++d)
                EXPECT_EQ(r.offset[d], erased ? -1 : (long long)g.PageOffset(0, pg)) << v << " " << pg;
        }
        const auto last = g.Page(0, P - 1);
        EXPECT_EQ(last.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(last.data[0][0], 0x4E);
        // Other blocks keep the image.
        EXPECT_EQ(g.Page(1, 50).offset[0], (long long)g.PageOffset(1, 50));
    }
}

TEST_F(Mon, SpareCodesCoverTheFinishedPage) {
    Build({{BadBlockMgr::m_setting_spare_area_type, 4}});
    f.Scan({{2, {8, 300}}});
    for (unsigned d : {0u, 2u}) {
        const Bytes t = TablePage(d);
        for (u32 s = 0; s < 4; ++s) {
            u8 e[6];
            ECC_Monahans_6BYTE(t.data() + 512 * s, e, 1);
            EXPECT_EQ(Bytes(t.begin() + 2048 + 40 + 6 * s, t.begin() + 2048 + 46 + 6 * s), Bytes(e, e + 6)) << s;
        }
        for (u32 i = 2048; i < 2088; ++i) EXPECT_EQ(t[i], Image(0, P - 1, i)) << i;
    }
}

TEST_F(Mon, WithoutSpareSettingTheImageSpareBytesStay) {
    Build();
    f.Scan({});
    const Bytes t = TablePage(0);
    for (u32 i = 2048; i < 2112; ++i) EXPECT_EQ(t[i], Image(0, P - 1, i)) << i;
}

TEST_F(Mon, WideBusHoldsEachValueHighByteFirst) {
    f.params.data_width = 16;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    Build({{BadBlockMgr::m_setting_spare_area_type, 1}});
    f.Scan({{0, {5, 1020}}});
    const Bytes t = TablePage(0);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 12),
              (Bytes{0x52, 0x4E, 0x00, 0x02, 0x00, 0x05, 0x03, 0xFF, 0x03, 0xFC, 0xFF, 0xFF}));
    for (u32 s = 0; s < 4; ++s) {
        u8 e[6];
        ECC_Monahans_6BYTE(t.data() + 512 * s, e, 2);
        const Bytes want = {e[1], e[0], e[3], e[2], e[5], e[4]};
        EXPECT_EQ(Bytes(t.begin() + 2048 + 40 + 6 * s, t.begin() + 2048 + 46 + 6 * s), want) << s;
    }
}

TEST_F(Mon, RangesAndDestructor) {
    Build();
    f.Scan({});
    for (auto c : {std::pair<u32, u32>{1008, 0}, {0, P}}) {
        const auto e = SchemeFixture::Raised([&] { f.Page(c.first, c.second); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
        EXPECT_FALSE(e->has_message);
    }
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug(), std::string(MonText::kDtor) + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace

namespace {

TEST(MonAlloc, FailedAllocationRaisesAndGivesBackWhatItTook) {
    // Eight host buffers: a replacement array and a table page per DUT index.
    for (int allowed = 0; allowed < 8; ++allowed) {
        SchemeFixture f;
        Small(f);
        remaptest::AllocFailHost host(allowed);
        host.SetSetting(BadBlockMgr::m_setting_BB_type, kId);
        host.SetSetting(MonText::kSettingRsvNum, 16);
        f.params.api_p = &host;
        const auto e = SchemeFixture::Raised([&] { f.Build(kId); });
        ASSERT_TRUE(e.has_value()) << allowed;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, MonText::kNoMemory);
        f.Destroy();
        EXPECT_EQ(host.LiveBuffers(), 0u) << allowed;
    }
}

}  // namespace
