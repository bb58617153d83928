// "ADI With KoFFS System" (163): the boot area's skip map, the reserved-area
// map copies and their pages (KoFFS map sectors with the ADI spare code), the
// top-down replacements bounded by the map blocks, and the set-ups it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AdiKoffsTestUtil.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/ftl/koffs/AdiKoffsText.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using adikoffstest::Bytes;
using adikoffstest::MapSectorModel;

constexpr u32 kId = 163;
constexpr u32 kFree = 0x00FFFFFF, kBad = 0x00FFFFF9, kMap = 0x00FFFFFC;

bbmtest::Settings Least(u32 version = 2, u32 boot = 2) {
    return {{AdiKoffsText::kSettingVersion, version}, {AdiKoffsText::kSettingBootCodeBlocks, boot}};
}

class AdiKoffs : public ::testing::Test {
protected:
    u32 Entry(u32 d, u32 i) {
        // The map as the chip gets it: page i / 120 of copy 0.
        const auto r = f.Page(S() , i / 120);
        return GetLE32(r.data[d] + 12 + 4 * (i % 120));
    }
    u32 S() { return 8192 - R(); }
    u32 R() { return f.params.blk_bad_max + 2; }
    SchemeFixture f;
};

TEST_F(AdiKoffs, NoBadBlocksTwoMapPagesPerCopy) {
    f.Build(kId, Least(0));  // version 0: two map copies
    ASSERT_FALSE(f.Scan({}));
    ASSERT_EQ(R(), 162u);
    EXPECT_EQ(f->NumBlocksProgGet(), S() + 2);
    std::vector<u32> table(162, kFree);
    table[0] = table[1] = kMap;
    for (u32 l : {8u, 100u, S() - 1}) EXPECT_EQ(f.Translate(l)[0], l);
    EXPECT_EQ(f.Translate(S())[0], S());
    EXPECT_EQ(f.Translate(S() + 1)[2], S() + 1);

    const u32 pageBytes = 2112;
    for (u32 copy = 0; copy < 2; ++copy)
        for (u32 page = 0; page < 2; ++page) {
            const auto r = f.Page(S() + copy, page);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
            const Bytes got(r.data[1], r.data[1] + pageBytes);
            const Bytes sector = MapSectorModel(page + 2 * copy, page, table);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + 512), sector) << copy << "/" << page;
            EXPECT_EQ(Bytes(got.begin() + 512, got.begin() + 2048), Bytes(1536, 0xFF));
            Bytes spare = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xEB, 0xFF, 0xFF, 0x00, 0xFF};
            AdiSectorEcc(sector.data(), 1, spare.data() + 8);
            EXPECT_EQ(Bytes(got.begin() + 2048, got.begin() + 2064), spare);
            EXPECT_EQ(Bytes(got.begin() + 2064, got.end()), Bytes(48, 0xFF));
        }
    // Page 1 holds entries 120..161, then FF FF FF FF from e = 42.
    const auto p1 = f.Page(S() + 1, 1);
    EXPECT_EQ(GetLE32(p1.data[0] + 4), 3u);
    EXPECT_EQ(GetLE32(p1.data[0] + 12 + 4 * 41), kFree);
    EXPECT_EQ(GetLE32(p1.data[0] + 12 + 4 * 42), 0xFFFFFFFFu);
    // Pages after the map: 0xFF on every socket.
    const auto p2 = f.Page(S(), 2);
    EXPECT_EQ(p2.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(Bytes(p2.data[0], p2.data[0] + pageBytes), Bytes(pageBytes, 0xFF));
}

TEST_F(AdiKoffs, ReplacementsFromTheTopAndMapCopiesPastBadBlocks) {
    f.Build(kId, Least());
    const u32 s = S();
    ASSERT_FALSE(f.Scan({{0, {100, 200, s, 8191}}, {1, {100}}}));
    // DUT 0: map copies at S + 1 and S + 2 (S is bad); 100 skips the bad
    // last block and takes 8190, 200 takes 8189.
    EXPECT_EQ(f.Translate(s)[0], s + 1);
    EXPECT_EQ(f.Translate(s + 1)[0], s + 2);
    EXPECT_EQ(f.Translate(100)[0], 8190u);
    EXPECT_EQ(f.Translate(200)[0], 8189u);
    EXPECT_EQ(f.Translate(100)[1], 8191u);
    struct Case {
        u32 d, index, value;
    };
    const Case cases[] = {
        {0, 0, kBad},      {0, 1, kMap},        {0, 2, kMap},   {0, 3, kFree},
        {0, R() - 1, kBad}, {0, R() - 2, 100}, {0, R() - 3, 200}, {0, R() - 4, s}, {0, R() - 5, kFree},
        {1, 0, kMap},      {1, R() - 1, 100},   {1, R() - 2, kFree},
    };
    for (const Case& c : cases) EXPECT_EQ(Entry(c.d, c.index), c.value) << c.d << "/" << c.index;
}

TEST_F(AdiKoffs, BootAreaSkipsBadBlocks) {
    f.Build(kId, Least(2, 3));
    f.Scan({{0, {1, 3}}, {1, {1, 2, 3, 4, 5, 6}}});
    EXPECT_EQ(f.Translate(0)[0], 0u);
    EXPECT_EQ(f.Translate(1)[0], 2u);
    EXPECT_EQ(f.Translate(2)[0], 4u);
    // DUT 1 has five padding blocks and six bad ones: its socket fails, and no
    // boot block lands beyond the boot area.
    char line[160];
    std::snprintf(line, sizeof line, AdiKoffsText::kBootAreaTooManyBad, 5, 3);
    bool posted = false;
    for (const auto& e : f.host().EventLog()) posted = posted || e == line;
    EXPECT_TRUE(posted);
    EXPECT_EQ(f.Translate(1)[1], 7u);
    EXPECT_EQ(f.Translate(2)[1], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(7)[0], BadBlockMgr::BLOCK_UNMAPPED);
}

TEST_F(AdiKoffs, ReplacementsStopAboveTheLastMapBlock) {
    // Four bad blocks allowed, two copies: the reserve is 8186..8191; with
    // 8186 bad the copies take 8187 and 8188, and three blocks are left for
    // four replacements (the map-region block 8186 takes one too).
    f.params.blk_bad_max = 4;
    f.Build(kId, Least());
    const bool stopped = f.Scan({{0, {100, 200, 300, 8186}}, {1, {100, 200, 300}}});
    EXPECT_FALSE(stopped) << f.Debug();
    char line[128];
    std::snprintf(line, sizeof line, KoffsText::kRsvTooSmall, 4, 1);
    bool posted = false;
    for (const auto& e : f.host().EventLog()) posted = posted || e == line;
    EXPECT_TRUE(posted) << [&] {
        std::string all;
        for (const auto& e : f.host().EventLog()) all += e + "|";
        return all;
    }();
    for (u32 l : {100u, 200u, 300u}) {
        const u32 p = f.Translate(l)[0];
        EXPECT_TRUE(p != 8187u && p != 8188u) << l << " -> " << p;
    }
    EXPECT_EQ(f.Translate(8186)[0], 8187u);  // the map copy, not a replacement
    EXPECT_EQ(f.Translate(300)[1], 8189u);
}

TEST(AdiKoffsSettings, RefusedSetUps) {
    struct Case {
        const char* what;
        bbmtest::Settings settings;
        u32 img_blocks;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"boot code of 8 blocks", Least(2, 8), 8192, AdiKoffsText::kBootCodeTooLarge},
        {"image short of the device", Least(), 8000, AdiKoffsText::kImageNotDevice},
        {"image beyond the device", Least(), 8193, AdiKoffsText::kImageExceedsDevice},
        {"reserve beyond the device", Least(9000), 8192, AdiKoffsText::kRbaExceedsDevice},
        {"no version", {{AdiKoffsText::kSettingBootCodeBlocks, 2}}, 8192,
         [] {
             char m[96];
             std::snprintf(m, sizeof m, BBText::kMissingParameter, AdiKoffsText::kSettingVersion);
             return std::string(m);
         }()},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.img_blocks = c.img_blocks;
        const auto e = SchemeFixture::Raised([&] { f.Build(kId, c.settings); });
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_EQ(e->code, 553u) << c.what;
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId)) << c.what;
        EXPECT_EQ(e->message, c.message) << c.what;
    }
}

TEST(AdiKoffsPages, SixteenBitBusExchangesTheBytesOfEveryWord) {
    SchemeFixture f;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.params.data_width = 16;
    f.Build(kId, Least());
    ASSERT_FALSE(f.Scan({}));
    const u32 s = 8192 - 162;
    const auto r = f.Page(s, 0);
    const u8* p = r.data[0];
    // Signature 0E C7 B3 5D and the spare's ECC bytes, word by word exchanged.
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{0xC7, 0x0E, 0x5D, 0xB3}));
    std::vector<u32> table(162, kFree);
    table[0] = table[1] = kMap;
    const Bytes sector = MapSectorModel(0, 0, table);
    u8 ecc[3];
    AdiSectorEcc(sector.data(), 2, ecc);
    EXPECT_EQ(p[2048 + 8], ecc[1]);
    EXPECT_EQ(p[2048 + 9], ecc[0]);
    EXPECT_EQ(p[2048 + 10], 0xEB);
    EXPECT_EQ(p[2048 + 11], ecc[2]);
}

}  // namespace
