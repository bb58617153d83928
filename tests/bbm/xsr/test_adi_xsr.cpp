// "XSR with ADI solution" (172): the boot area's skip map, the 1:1 user area
// with its replacements, the special blocks at the RBA start, the pages of the
// 2 KB sector form with the ADI sector code on both bus widths, and the
// settings and images it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "XsrTestUtil.h"
#include "bbm/EccGen.h"
#include "bbm/gbbm/GbbmV2.h"
#include "bbm/xsr/XsrText.h"

namespace {

using namespace xsrtest;
using bbmtest::SchemeFixture;
using gbbmtest::Geometry;

// Builds scheme 172, scans simulated sockets with chosen bad blocks, and reads the outcome back as
// translated block numbers, generated map sectors and whole pages. Build has to precede Scan, and
// Scan the reads, because replacements and control pages depend on each socket's bad blocks.
// Expected pages come from the models in XsrTestUtil.h, put together in byte order and swapped for
// the 16-bit bus. The last test uses a fixture of its own for each setup that must be refused.
constexpr u32 kIdAdiXsr = 172;
constexpr u32 kRba = 8000;  // default areas: unlocked 1000, RBA 8000 .. 8191


bbmtest::Settings AdiSettings(u32 bootBlocks, const gbbmtest::Areas& a = gbbmtest::Areas()) {
    // These two partitions also appear in the locked control block's page 0, so the page test
    // repeats them and must change with them.
    bbmtest::Settings s = XsrSettings(a, {{1, 0, 0, 4000}, {2, 0, 4000, 4092}});
    s.push_back({XsrText::kSettingBootCodeBlocks, bootBlocks});
    return s;
}

class AdiXsr : public ::testing::Test {
protected:
    void Build(const Geometry& g, u32 bootBlocks = 2) {
        gbbmtest::UseGeometry(f, g);
        // Got takes its page size from this copy, so it has to follow the geometry the scheme is
        // built with.
        geometry = g;
        f.Build(kIdAdiXsr, AdiSettings(bootBlocks));
    }
    // Gives null if the built scheme is not a GbbmV2Scheme; the cast is needed to reach
    // GeneratedPageGet.
    GbbmV2Scheme* S() { return dynamic_cast<GbbmV2Scheme*>(f.scheme()); }
    // Copies the page out of the buffer for DUT d without looking at the mode, so it suits only
    // pages that come with data pointers.
    Bytes Got(u32 block, u32 page, u32 d = 0) {
        const auto r = f.Page(block, page);
        return Bytes(r.data[d], r.data[d] + gbbmtest::PageBytes(geometry));
    }
    SchemeFixture f;
    Geometry geometry = gbbmtest::kLarge8;
};

TEST_F(AdiXsr, BootAreaSkipsUserAreaIsOneToOne) {
    Build(gbbmtest::kLarge8);
    ASSERT_FALSE(f.Scan({{0, {1, 5, 8, 1500, 8000}}, {1, {0}}}));
    // Logical blocks 0..7999 are the boot and user areas; the six special blocks follow as
    // 8000..8005.
    EXPECT_EQ(f->NumBlocksProgGet(), kRba + 6);
    EXPECT_EQ(f->NumBlocksReadGet(), kRba + 6);
    struct Case {
        u32 logical, dut0, dut1;
    };
    // On DUT 0 the good boot blocks are 0, 2, 3, 4, 6, 7, so logical 5 lands on 7. Block 8000 is
    // bad, so the four head specials take 8001..8004 and the next free block upward, 8005,
    // replaces 1500. The two LPCBs hold 8191 and 8190, which leaves 8189 to replace block 8. DUT 1
    // lists block 0 as bad and still maps it to itself.
    const Case cases[] = {
        {0, 0, 0},        // block 0 is never skipped
        {1, 2, 1},        // bad block 1 skipped
        {5, 7, 5},        // 1 and 5 skipped
        {8, 8189, 8},     // bad block 8: the downward front below the two LPCBs
        {9, 9, 9},
        {1500, 8005, 1500},  // unlocked area: the upward front above the four head specials
        {kRba + 0, 8001, 8000},  // blank 1 (8000 is bad on DUT 0)
        {kRba + 2, 8003, 8002},  // first UPCB
        {kRba + 4, 8191, 8191},  // first LPCB
        {kRba + 5, 8190, 8190},  // second LPCB
    };
    for (const Case& c : cases) {
        const auto p = f.Translate(c.logical);
        EXPECT_EQ(p[0], c.dut0) << c.logical;
        EXPECT_EQ(p[1], c.dut1) << c.logical;
    }
    // Boot-area bad blocks have no replacement and are in no map.
    const Bytes lmap = Bytes(S()->GeneratedPageGet(0, GBBM_KIND_LOCKED_MAP), S()->GeneratedPageGet(0, GBBM_KIND_LOCKED_MAP) + 512);
    // An entry stores the replacement relative to the RBA start, here 8189 - 8000 = 189. Block 8
    // lies below the unlocked start of 1000 and so belongs to the locked map.
    EXPECT_EQ(lmap, MapSector(kGbbmMapSectorHead, {{8, 8189}}, kRba));
    const Bytes umap =
        Bytes(S()->GeneratedPageGet(0, GBBM_KIND_UNLOCKED_MAP), S()->GeneratedPageGet(0, GBBM_KIND_UNLOCKED_MAP) + 512);
    EXPECT_EQ(umap, MapSector(kGbbmMapSectorHead, {{1500, 8005}}, kRba));
    // Beyond the specials: error 40.
    const auto e = SchemeFixture::Raised([&] { f.Translate(kRba + 6); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
}

TEST_F(AdiXsr, SelectsBootCodeBlocksAndSpecialBlocksOnly) {
    gbbmtest::UseGeometry(f, gbbmtest::kLarge8);
    // Everything is selected before the build, so a block found off afterwards was turned off by
    // the scheme.
    f.host().SelectAll(1, true);
    f.Build(kIdAdiXsr, AdiSettings(3));
    // With three boot code blocks, 0..2 stay on and the rest of the boot area, 3..7, goes off. The
    // user area from block 8 and the six specials stay on, and the RBA beyond them goes off.
    for (u32 b : {0u, 1u, 2u, 8u, kRba - 1, kRba, kRba + 5}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {3u, 7u, kRba + 6, 8191u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
}

TEST_F(AdiXsr, BootAreaWithTooManyBadBlocksFailsItsSocket) {
    Build(gbbmtest::kLarge8);
    // Six bad blocks among 0..7 leave the two boot blocks; a seventh does not.
    ASSERT_FALSE(f.Scan({{1, {1, 2, 3, 4, 5, 6}}, {2, {1, 2, 3, 4, 5, 6, 7}}}));
    const std::string line = gbbmtest::Fmt(XsrText::kBootLoaderAreaTooManyBad, 6, 2);
    const auto& log = f.host().EventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1);
    // With 1..6 bad the good boot blocks are 0 and 7, so the second boot block goes to 7.
    EXPECT_EQ(f.Translate(1)[1], 7u);
}

TEST_F(AdiXsr, PagesOfTheTwoKilobyteFormOnBothBusWidths) {
    for (const Geometry& g : {gbbmtest::kLarge8, gbbmtest::kLarge16}) {
        SCOPED_TRACE(g.name);
        Build(g);
        ASSERT_FALSE(f.Scan({{0, {8, 1500, 8000}}}));
        const u32 ws = g.width / 8, pb = gbbmtest::PageBytes(g);
        // The sector code is computed over the unswapped bytes with the bus's word size; only the
        // finished page, spare included, is swapped.
        auto order = [&](const Bytes& b) { return ws == 2 ? WordsSwapped(b) : b; };
        const Bytes blank(512, 0xFF), none(16, 0xFF);
        // Each header names the other block of its pair: with 8000 bad the UPCBs are 8003 and
        // 8004, so the page in 8003 carries 8004, and the LPCB page in 8191 carries 8190.
        const Bytes hu = Header("ULOCKPCH", 8004), hl = Header("LOCKPCHD", 8190);
        const Bytes part = PartPage(kXsrPartInfoTag, {{1, 0, 0, 4000}, {2, 0, 4000, 4092}}, 0xFF);
        const Bytes mu = MapSector(kGbbmMapSectorHead, {{1500, 8005}}, kRba);
        const Bytes ml = MapSector(kGbbmMapSectorHead, {{8, 8189}}, kRba);
        // A map head without entries still counts as data and gets a coded slot, unlike the blank
        // sectors, whose slots stay 0xFF.
        const Bytes k5 = MapSector(kGbbmMapSectorHead, {}, kRba);
        auto slot = [&](const Bytes& s) { return AdiSlot(s, ws); };
        EXPECT_EQ(Got(kRba + 2, 0), order(Page2kOf({hu, hu, blank, blank}, {slot(hu), slot(hu), none, none}, pb)));
        EXPECT_EQ(Got(kRba + 2, 1), order(Page2kOf({mu, mu, k5, k5}, {slot(mu), slot(mu), slot(k5), slot(k5)}, pb)));
        EXPECT_EQ(Got(kRba + 4, 0),
                  order(Page2kOf({hl, hl, part, part}, {slot(hl), slot(hl), slot(part), slot(part)}, pb)));
        EXPECT_EQ(Got(kRba + 4, 1), order(Page2kOf({ml, ml, k5, k5}, {slot(ml), slot(ml), slot(k5), slot(k5)}, pb)));
        const Bytes blankPage(pb, 0xFF);
        // The blanks and the second block of each control pair stay erased; only the first UPCB
        // and the first LPCB get contents.
        for (u32 s : {0u, 1u, 3u, 5u}) EXPECT_EQ(Got(kRba + s, 0), blankPage) << s;
        EXPECT_EQ(Got(kRba + 2, 2), blankPage);
        // A second scan builds the shared page again from 0xFF: the same bytes,
        // never exchanged twice.
        ASSERT_FALSE(f.Scan({{0, {8, 1500, 8000}}}));
        EXPECT_EQ(Got(kRba + 4, 1), order(Page2kOf({ml, ml, k5, k5}, {slot(ml), slot(ml), slot(k5), slot(k5)}, pb)));
    }
}

TEST(AdiXsrSettings, RefusedSetUps) {
    struct Case {
        const char* what;
        u32 boot, unlocked, rba_start, rba_size, img_blocks, main_words, width;
        u32 code;
        const char* message;
    };
    // Each row changes one value of a setup that builds: boot 2, unlocked 1000, RBA 8000 + 192 =
    // 8192 on 8192 blocks, 2048 words on 8 bits. An RBA at 8100 would end at 8292, past the
    // device, and one at 7900 at 8092, short of it. Unlocked start 7 is the last block of the boot
    // area. A page size with no spare layout gives code 552, the others 553.
    const Case cases[] = {
        {"boot code of 8 blocks", 8, 1000, 8000, 192, 8192, 2048, 8, 553, XsrText::kBootOverlapsXsr},
        {"unlocked start in the boot area", 2, 7, 8000, 192, 8192, 2048, 8, 553, GbbmText::kUnlockedBelowUba},
        {"unlocked start in the RBA", 2, 8000, 8000, 192, 8192, 2048, 8, 553, GbbmText::kUnlockedInRba},
        {"RBA past the device", 2, 1000, 8100, 192, 8192, 2048, 8, 553, GbbmText::kRbaExceedsDevice},
        {"RBA short of the device's end", 2, 1000, 7900, 192, 8192, 2048, 8, 553, GbbmText::kRbaNotAtEnd},
        {"image short of the RBA", 2, 1000, 8000, 192, 8000, 2048, 8, 553, XsrText::kImageNotAtRba},
        {"1024 words on 8 bits", 2, 1000, 8000, 192, 8192, 1024, 8, 552, GbbmText::kNoSpareLayout},
        {"2048 words on 16 bits", 2, 1000, 8000, 192, 8192, 2048, 16, 552, GbbmText::kNoSpareLayout},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.img_blocks = c.img_blocks;
        f.params.mainarea_words = c.main_words;
        f.params.spare_words = c.main_words / 32;
        f.params.data_width = (u8)c.width;
        gbbmtest::Areas a;
        a.unlocked = c.unlocked;
        a.rba_start = c.rba_start;
        a.rba_size = c.rba_size;
        const auto e = SchemeFixture::Raised([&] { f.Build(kIdAdiXsr, AdiSettings(c.boot, a)); });
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_EQ(e->code, c.code) << c.what;
        EXPECT_EQ(e->file, bbmtest::UnitFile(kIdAdiXsr)) << c.what;
        EXPECT_EQ(e->message, c.message) << c.what;
    }
}

}  // namespace
