// "Skip_MX51" (177) at 4096 + 224-byte pages: the refusals, the marker
// offset, the selection, the maps with the four boot control copies at the
// top, the patched copies and the BADT page per socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Mx51Bch.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
typedef std::vector<u8> Bytes;

const u32 kPage = 4320;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

std::string Line(const char* fmt, int a, int b = 0, int c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

u32 Get32(const u8* p, u32 at) { return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | (u32)p[at + 3] << 24; }
void Put32(u8* p, u32 at, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[at + i] = (u8)(v >> (8 * i));
}
// Page offset of the block field of entry j (kind 4 bytes before).
u32 EntryAt(u32 j) { return 96 + 48 * j + (j >= 9 ? 26 : 0) + 8; }

// Entry j's block; kind 255 (unused) when block is U.
struct Entries {
    std::vector<u32> blocks;  // 16
};

class Mx51FourK : public ::testing::Test {
protected:
    // A chip of N blocks of four pages; the boot control block at N - 4 with
    // entry blocks `entries` (U: unused), BADT text in page 0 of block 7.
    void Chip(u32 n, u32 m, const std::vector<u32>& entries = {3, 7, 0}, const char* badt = "BADT") {
        N = n;
        f.params.dev_blocks = n;
        f.params.img_blocks = n;
        f.params.pages_per_blk = 4;
        f.params.blk_bad_max = m;
        f.params.mainarea_words = 4096;
        f.params.spare_words = 224;
        auto& img = f.host().Image();
        img.assign((size_t)n * 4 * kPage, 0xFF);
        for (u32 p = 0; p < 4 * kPage; ++p) img[(size_t)(n - 4) * 4 * kPage + p] = (u8)(p * 7);
        u8* h = &img[(size_t)(n - 4) * 4 * kPage];
        Put32(h, 0, 0x400DB1B1u);
        for (u32 j = 0; j < 16; ++j) {
            const u32 b = j < entries.size() ? entries[j] : U;
            Put32(h, EntryAt(j) - 4, b == U ? 255u : 1u);
            Put32(h, EntryAt(j), b == U ? 0u : b);
        }
        m_badt.assign(kPage, 0);
        for (u32 i = 0; i < kPage; ++i) m_badt[i] = (u8)(i + 1);
        for (u32 i = 0; i < 4; ++i) m_badt[i] = (u8)badt[i];
    }
    // Page 0 of logical block 7 through a window holding the BADT text.
    bbmtest::PageResult BadtPage() {
        ImagePageInfo& w = f.Window(7, 1);
        for (u32 i = 0; i < kPage; ++i) w.beg_data_p[i] = m_badt[i];
        return f.Page(7, 0, w);
    }
    Bytes m_badt;
    void Build(Settings s = {}) {
        f.Build(177, s);
        f.SetActive(0xF);
    }
    const u8* ImagePage(u32 block, u32 page) { return &f.host().Image()[((size_t)block * 4 + page) * kPage]; }
    Bytes Copy(const u8* p) { return Bytes(p, p + kPage); }
    SchemeFixture f;
    u32 N = 0;
};

struct RefusalCase {
    const char* what;
    u32 mainWords, spareWords;
    u32 workspace;
    std::vector<u32> entries;
    bool signature;
    u32 code;
    std::string message;
    std::string debug;  // a debug line the refusal prints
    std::string event;  // an event line it posts
};

TEST(Mx51FourKRefusals, Table) {
    const std::vector<RefusalCase> cases = {
        {"this build's chip", 2048, 64, 1u << 20, {3, 7, 0}, true, 40, "", Mx51Text::kPageSize177, ""},
        {"no signature", 4096, 224, 1u << 20, {3, 7, 0}, false, 40, "", Mx51Text::kWrongSignatureDbg,
         Mx51Text::kWrongSignatureLog},
        {"small workspace", 4096, 224, 86399, {3, 7, 0}, true, 545, Mx51Text::kWorkspaceTooSmall, "", ""},
        {"entry beyond the device", 4096, 224, 1u << 20, {3, 64, 0}, true, 552,
         "Boot control entry 1 names block 64 beyond the device.", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::HostConfig cfg;
        cfg.workspace_bytes = c.workspace;
        SchemeFixture f(cfg);
        const u32 N = 64;
        f.params.dev_blocks = N;
        f.params.img_blocks = N;
        f.params.pages_per_blk = 4;
        f.params.blk_bad_max = 8;
        f.params.mainarea_words = c.mainWords;
        f.params.spare_words = c.spareWords;
        auto& img = f.host().Image();
        img.assign((size_t)N * 4 * kPage, 0xFF);
        u8* h = &img[(size_t)(N - 4) * 4 * kPage];
        if (c.signature) Put32(h, 0, 0x400DB1B1u);
        for (u32 j = 0; j < 16; ++j) {
            const u32 b = j < c.entries.size() ? c.entries[j] : U;
            Put32(h, EntryAt(j) - 4, b == U ? 255u : 1u);
            Put32(h, EntryAt(j), b == U ? 0u : b);
        }
        const auto e = SchemeFixture::Raised([&] { f.Build(177); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(177));
        if (!c.debug.empty()) {
            EXPECT_NE(f.Debug().find(c.debug), std::string::npos);
        }
        if (!c.event.empty()) {
            EXPECT_TRUE(Has(f.Events(), c.event));
        }
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Mx51FourK, MarkerOffsetSetting) {
    const std::pair<u32, u32> cases[] = {{0, 0}, {1, 0}, {2, 96}, {3, 183}, {7, 0}};
    for (const auto& c : cases) {
        Chip(64, 8);
        Build({{BBText::kSettingBBMarkerOffset, c.first}});
        EXPECT_EQ(f->GetBadBlockMarkOffset(), c.second) << c.first;
    }
}

TEST(Mx51FourKMarker, OffsetRefusedOnOtherPages) {
    SchemeFixture g;
    const auto e = SchemeFixture::Raised([&] { g.Build(177, {{BBText::kSettingBBMarkerOffset, 2}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, BBText::kInvalidBBMarkerOffset);
    EXPECT_EQ(e->file, bbmtest::UnitFile(177));
}

TEST_F(Mx51FourK, SpecialMarkProgram) {
    Chip(64, 8);
    Build({{"Special BB Mark Valid", 1}, {BBText::kSettingBBMarkerOffset, 3}});
    ASSERT_TRUE(f->HasSpecialBBmark());
    const u16* m = f->GetSpecialBBmark();
    EXPECT_EQ(m[0], 3);
    EXPECT_EQ(m[3], 3);
    EXPECT_EQ(m[199], 15);
    EXPECT_EQ(std::count(m, m + 199, 0), 197);
}

TEST_F(Mx51FourK, SelectionOnTheWholeChip) {
    // M = 160, N = 8192: 8029..8187 off, 8189..8191 on, the rest the host's.
    f.params.dev_blocks = 8192;
    f.params.img_blocks = 8192;
    f.params.mainarea_words = 4096;
    f.params.spare_words = 224;
    f.host().BlockSelectedSet(1, 8188, false);
    f.host().BlockSelectionCommit();
    const auto e = SchemeFixture::Raised([&] { f.Build(177); });
    ASSERT_TRUE(e);  // the test's image is empty
    for (u32 b : {0u, 8028u, 8189u, 8190u, 8191u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {8029u, 8100u, 8187u, 8188u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
}

TEST_F(Mx51FourK, MapsAndTopCopies) {
    Chip(64, 8);
    Build();
    EXPECT_FALSE(f.Scan({{0, {62, 63}}, {1, {2}}}));
    // DUT 0: the four highest good blocks from the top down.
    EXPECT_EQ(f.Translate(63)[0], 61u);
    EXPECT_EQ(f.Translate(62)[0], 60u);
    EXPECT_EQ(f.Translate(61)[0], 59u);
    EXPECT_EQ(f.Translate(60)[0], 58u);
    EXPECT_EQ(f.Translate(60)[2], 60u);
    // The skip below N - M; the blocks up to the copies unmapped.
    EXPECT_EQ(f.Translate(2)[1], 3u);
    EXPECT_EQ(f.Translate(55)[1], 56u);
    EXPECT_EQ(f.Translate(56)[1], U);
    EXPECT_EQ(f.Translate(59)[1], U);
    EXPECT_EQ(f.Translate(64)[1], U);
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Mx51FourK, PatchedCopiesPerSocket) {
    Chip(64, 8, {3, 7, 0, U, U, U, U, U, U, 5});
    Build();
    EXPECT_FALSE(f.Scan({{1, {2, 4}}}));
    for (u32 l = 60; l < 64; ++l) {
        const auto r = f.Page(l, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (unsigned d : {0u, 1u}) {
            SCOPED_TRACE(d);
            const u8* p = r.data[d];
            EXPECT_EQ(Bytes(p + 40, p + 44), Bytes({0x02, 0x00, 0x00, 0xCB}));
            EXPECT_EQ(Get32(p, 52), d == 1 ? 54u : 52u);  // logical 52, the last image block
            EXPECT_EQ(Get32(p, 56), 1u);
            EXPECT_EQ(Get32(p, 60), 1u);
            EXPECT_EQ(Get32(p, 68), d == 1 ? 2u : 0u);
            EXPECT_EQ(Get32(p, EntryAt(0)), d == 1 ? 5u : 3u);
            EXPECT_EQ(Get32(p, EntryAt(1)), d == 1 ? 9u : 7u);
            EXPECT_EQ(Get32(p, EntryAt(2)), 0u);  // block 0 is on no DUT bad
            EXPECT_EQ(Get32(p, EntryAt(9)), d == 1 ? 7u : 5u);  // in sector 1
            EXPECT_EQ(Get32(p, EntryAt(3)), 0u);                // unused: kept
            for (u32 s = 0; s < 2; ++s) {
                u8 ecc[14];
                ASSERT_TRUE(Mx51BchEcc(p + 538 * s, 524, 8, ecc));
                EXPECT_EQ(Bytes(p + 538 * s + 524, p + 538 * s + 538), Bytes(ecc, ecc + 14)) << s;
            }
            // Sectors 2..7 are the image's.
            EXPECT_EQ(Bytes(p + 2 * 538, p + kPage), Bytes(ImagePage(60, 0) + 2 * 538, ImagePage(60, 0) + kPage));
        }
        const auto p3 = f.Page(l, 3);
        EXPECT_EQ(Copy(p3.data[1]), Copy(ImagePage(60, 3)));
    }
}

TEST_F(Mx51FourK, BadtPagePerSocket) {
    Chip(64, 8);
    Build();
    ASSERT_EQ(f.As<BadBlockMgr>().NumBlocksProgGet(), 64u);
    EXPECT_FALSE(f.Scan({{2, {1, 20}}}));
    const auto r = BadtPage();
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const u8* img = m_badt.data();
    EXPECT_EQ(Copy(r.data[0]), Copy(img));  // no bad blocks: the image's page
    const Bytes p = Copy(r.data[2]);
    EXPECT_EQ(Get32(p.data(), 0), Get32(img, 0));
    EXPECT_EQ(Get32(p.data(), 4), 2u);
    EXPECT_EQ(Get32(p.data(), 8), 1u);
    EXPECT_EQ(Get32(p.data(), 12), 20u);
    EXPECT_EQ(Bytes(p.begin() + 16, p.begin() + 524), Bytes(img + 16, img + 524));
    u8 ecc[14];
    ASSERT_TRUE(Mx51BchEcc(p.data(), 524, 8, ecc));
    EXPECT_EQ(Bytes(p.begin() + 524, p.begin() + 538), Bytes(ecc, ecc + 14));
    EXPECT_EQ(Bytes(p.begin() + 538, p.end()), Bytes(img + 538, img + kPage));
    EXPECT_EQ(f.Page(7, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Mx51FourK, BadtPageWithoutItsSignatureFailsTheSocket) {
    Chip(64, 8, {3, 7, 0}, "BXDT");
    Build();
    EXPECT_FALSE(f.Scan({{3, {9}}}));
    (void)BadtPage();
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 8u);
    EXPECT_TRUE(Has(f.Events(), Line(Mx51Text::kBadtSignature, 1)));
}

TEST_F(Mx51FourK, NoBadtBlockNamed) {
    Chip(64, 8, {0, 0, 0});
    Build();
    EXPECT_TRUE(Has(f.Events(), Mx51Text::kNoBadtBlock));
    EXPECT_FALSE(f.Scan({{0, {9}}}));
    EXPECT_EQ(f.Page(0, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(BadtPage().mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Mx51FourK, MoreBadBlocksThanTheBadtHolds) {
    Chip(300, 140);
    Build();
    std::vector<u32> bad;
    for (u32 b = 10; b < 140; ++b) bad.push_back(b);  // 130
    EXPECT_FALSE(f.Scan({{1, bad}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
    EXPECT_TRUE(Has(f.Events(), Line(Mx51Text::kBadtFull, 130, 3, 129)));
    EXPECT_EQ(f.Translate(10)[1], 140u);  // the map is still built
    const Bytes p = Copy(BadtPage().data[1]);
    EXPECT_EQ(Get32(p.data(), 4), 130u);
    EXPECT_EQ(Get32(p.data(), 8 + 4 * 128), 138u);
    u8 ecc[14];
    ASSERT_TRUE(Mx51BchEcc(p.data(), 524, 8, ecc));
    EXPECT_EQ(Bytes(p.begin() + 524, p.begin() + 538), Bytes(ecc, ecc + 14));
}

TEST_F(Mx51FourK, ImageBlockOnATopCopyFailsTheSocket) {
    Chip(64, 8);
    Build();
    // Eight bad blocks push logical 52, the last image block, onto 60.
    EXPECT_FALSE(f.Scan({{0, {1, 2, 3, 4, 5, 6, 8, 9}}}));
    EXPECT_EQ(f.Translate(52)[0], 60u);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    EXPECT_TRUE(Has(f.Events(), Line(Mx51Text::kTopBlockHoldsData, 60, 4, 52)));
}

TEST_F(Mx51FourK, NothingLeaks) {
    Chip(64, 8);
    Build();
    EXPECT_FALSE(f.Scan({{0, {5}}}));
    (void)f.Page(7, 0);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    EXPECT_NE(f.Debug().find(Mx51Text::kDtor177), std::string::npos);
    EXPECT_NE(f.Debug().find("page pattern: 4096 + 224\n"), std::string::npos);
}

}  // namespace
