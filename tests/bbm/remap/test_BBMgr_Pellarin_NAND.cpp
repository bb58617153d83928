// Scheme 174 ("Pellarin NAND"): the table blocks and their pages (BBT, BBM,
// codes, markers), the replacements from the pool, the descriptor, the
// refused geometries; and the tables on the simulated chips.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/RemapText.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;
const u32 kId = 174;

// The spare area of a table page by its main area: codes at 40 + 3s
// (8-bit) and, on page 0, byte 1 = 00 and the marker in the last four bytes.
Bytes TablePage(const Bytes& main, u32 spare, const char* marker) {
    Bytes p = main;
    p.resize(main.size() + spare, 0xFF);
    for (u32 s = 0; s < main.size() / 512; ++s) ECC_Hamming_3BYTE(main.data() + 512 * s, &p[main.size() + 40 + 3 * s], 1);
    if (marker) {
        p[main.size() + 1] = 0x00;
        std::copy(marker, marker + 4, p.end() - 4);
    }
    return p;
}

struct Pellarin : ::testing::Test {
    SchemeFixture f;
    Bytes PageOf(u32 block, u32 page, unsigned d) {
        const auto r = f.Page(block, page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        if (r.data[d] == nullptr) return Bytes();
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
};

TEST_F(Pellarin, TablesOfTheDefaultChip) {
    // N = 8192, M = 160, I = 8192: U = 8032, the pool from 8027, one BBT
    // page and R = 9 BBM pages.
    const struct {
        std::vector<u32> bad;
        std::vector<u32> tables;                 // physical blocks of logical 8027..8031
        std::vector<std::pair<u32, u32>> moved;  // user block -> replacement
    } cases[] = {
        {{}, {8191, 8190, 8189, 8188, 8187}, {}},
        {{10}, {8191, 8190, 8189, 8188, 8187}, {{10, 8027}}},
        {{8191}, {8190, 8189, 8188, 8187, 8186}, {}},
        {{10, 11, 8027, 8189}, {8191, 8190, 8188, 8187, 8186}, {{10, 8028}, {11, 8029}}},
    };
    const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bad.size() << " bad");
        f.Build(kId);
        EXPECT_EQ(f->NumBlocksProgGet(), 8032u);
        EXPECT_EQ(f->NumBlocksReadGet(), 8032u);
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        for (u32 i = 0; i < 5; ++i) {
            EXPECT_EQ(f.Translate(8027 + i), (Phys{8191 - i, c.tables[i], 8191 - i, 8191 - i})) << i;
            EXPECT_TRUE(f.host().Selected(1, 8027 + i));
        }
        for (u32 l : {8032u, 8100u}) EXPECT_EQ(f.Translate(l), (Phys{U, U, U, U}));
        EXPECT_FALSE(f.host().Selected(1, 8032));
        EXPECT_TRUE(f.host().Selected(0, 8191));
        for (const auto& m : c.moved) EXPECT_EQ(f.Translate(m.first), (Phys{m.first, m.second, m.first, m.first}));

        Bytes bbt(2048, 0xFF), bbm(9 * 2048, 0xFF);
        for (u32 b : c.bad) bbt[b / 4] = (u8)(bbt[b / 4] & ~(3u << (2 * (b % 4))));
        for (const auto& m : c.moved) PutLE16(&bbm[2 * m.first], (u16)(m.second - 8027));
        for (u32 i = 0; i < 5; ++i) {
            const bool isBbm = i >= 3;
            EXPECT_EQ(PageOf(8027 + i, 0, 1),
                      TablePage(isBbm ? Bytes(bbm.begin(), bbm.begin() + 2048) : bbt, 64, markers[i]))
                << i;
        }
        EXPECT_EQ(PageOf(8031, 8, 1), TablePage(Bytes(bbm.begin() + 8 * 2048, bbm.end()), 64, nullptr));
        EXPECT_EQ(PageOf(8031, 9, 1), Bytes(2112, 0xFF));
        EXPECT_EQ(PageOf(8028, 1, 1), Bytes(2112, 0xFF));
        // The clean socket: every entry 0xFFFF, every block good.
        EXPECT_EQ(PageOf(8030, 0, 0), TablePage(Bytes(2048, 0xFF), 64, "bB0m"));
        EXPECT_EQ(f.Page(5, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Pellarin, KnownTableBytes) {
    f.Build(kId);
    f.Scan({{0, {10}}});
    const Bytes bbt = PageOf(8027, 0, 0);
    EXPECT_EQ(bbt[2], 0xCF);
    const Bytes bbm = PageOf(8031, 0, 0);
    EXPECT_EQ(Bytes(bbm.begin() + 20, bbm.begin() + 22), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Bytes(bbm.end() - 4, bbm.end()), (Bytes{'m', '1', 'B', 'b'}));
    EXPECT_EQ(bbm[2049], 0x00);
    // An all-0xFF sector codes as 00 00 00.
    EXPECT_EQ(Bytes(bbm.begin() + 2048 + 40, bbm.begin() + 2048 + 52), Bytes(12, 0x00));
}

TEST_F(Pellarin, SixteenBitTables) {
    f.params.data_width = 16;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.Build(kId);
    f.Scan({{0, {10, 13}}});
    const Bytes bbt = PageOf(8027, 0, 0);
    // Word 1 high byte first: block 10 in bits 4-5 (low byte), 13 in bits 10-11.
    EXPECT_EQ(Bytes(bbt.begin() + 2, bbt.begin() + 4), (Bytes{0xF3, 0xCF}));
    const Bytes bbm = PageOf(8031, 0, 0);
    EXPECT_EQ(Bytes(bbm.begin() + 20, bbm.begin() + 22), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Bytes(bbm.begin() + 26, bbm.begin() + 28), (Bytes{0x00, 0x01}));
    for (u32 p = 0; p < 2; ++p) {
        u8 e0[3], e1[3];
        ECC_Hamming_3BYTE(bbt.data() + 1024 * p, e0, 2);
        ECC_Hamming_3BYTE(bbt.data() + 1024 * p + 512, e1, 2);
        EXPECT_EQ(Bytes(bbt.begin() + 2048 + 40 + 6 * p, bbt.begin() + 2048 + 46 + 6 * p),
                  (Bytes{e0[1], e0[0], e1[0], e0[2], e1[2], e1[1]}))
            << p;
    }
    // The descriptor: whole words.
    EXPECT_EQ(f->GetSpecialBBmark()[0], 1u);
}

TEST_F(Pellarin, Descriptor) {
    const struct {
        bbmtest::Settings settings;
        std::vector<std::pair<u32, u16>> codes;  // index -> code, the rest 0
    } cases[] = {
        {{{"Special BB Mark Valid", 0}}, {{0, 3}}},
        {{{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 10}}, {{0, 3}, {10, 3}}},
        {{{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}}, {{0, 3}, {62, 3}}},
    };
    for (const auto& c : cases) {
        f.Build(kId, c.settings);
        ASSERT_TRUE(f->HasSpecialBBmark());
        const u16* d = f->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        for (u32 k = 0; k < 63; ++k) {
            u16 want = 0;
            for (const auto& e : c.codes)
                if (e.first == k) want = e.second;
            EXPECT_EQ(d[k], want) << k;
        }
        EXPECT_EQ(d[63], 15u);
        f.Destroy();
    }
}

TEST_F(Pellarin, RefusedGeometriesAndSettings) {
    const struct {
        u32 blocks, img, maxBad, main, spare;
        bbmtest::Settings settings;
        std::string message;
    } cases[] = {
        {8192, 164, 160, 2048, 64, {}, "164 image blocks leave no room for the five table blocks beside 160 bad blocks"},
        {8192, 100, 160, 2048, 64, {}, "100 image blocks leave no room for the five table blocks beside 160 bad blocks"},
        {1024, 1025, 20, 2048, 64, {}, "Image blks exceed device blks"},
        {1024, 1024, 20, 512, 16, {}, "A spare area of 16 bytes cannot hold the table page codes (43 bytes)"},
        {8192, 8192, 160, 2048, 64, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
         "Bad Block Marker Offset 63 is past the special BB mark descriptor (at most 62)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        f.params.dev_blocks = c.blocks;
        f.params.img_blocks = c.img;
        f.params.blk_bad_max = c.maxBad;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        const auto e = SchemeFixture::Raised([&] { f.Build(kId, c.settings); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId));
        EXPECT_EQ(e->message, c.message);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
    // The least image: U = 5, the table blocks are logical 0..4.
    f.params = SchemeFixture::DefaultParams();
    f.params.api_p = &f.host();
    f.params.img_blocks = 165;
    f.Build(kId, {{"Special BB Mark Valid", 0}});
    EXPECT_EQ(f->NumBlocksProgGet(), 165u);
    f.Scan({});
    EXPECT_EQ(f.Translate(0)[0], 8191u);
    EXPECT_EQ(f.Translate(4)[0], 8187u);
    EXPECT_EQ(f.Translate(5)[0], U);
}

TEST_F(Pellarin, ChipAboveTheTableLimit) {
    f.params.dev_blocks = 8193;
    f.params.img_blocks = 8193;
    f.Build(kId);
    const auto e = SchemeFixture::Raised([&] { f.Scan({}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, PellarinText::kBbmTooLarge);
}

// ------------------------------------------------------------ on the chips

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;
    return (u8)(block * 5 + page * 3 + i * 11 + (i >> 8));
}

TEST(PellarinOnChips, TablesAndReplacement) {
    // Socket 1 (DUT 3) bad {10, 8191}, socket 2 (DUT 2) none.
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kId);
    job.Set("Check BB Marker In DataFile", 0);
    job.FactoryBad({{3, {10, 8191}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    r = job.Run({job.OwnWindow(0, 12, ImageByte), job.OwnWindow(8024, 8, ImageByte)});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    EXPECT_EQ(job.Holds(3, 8027, 10, ImageByte), "");
    EXPECT_EQ(job.Holds(3, 11, 11, ImageByte), "");
    EXPECT_EQ(job.Holds(2, 10, 10, ImageByte), "");
    Bytes bbt3(2048, 0xFF), bbt2(2048, 0xFF), bbm3(2048, 0xFF);
    bbt3[2] = 0xCF;
    bbt3[2047] = 0x3F;
    PutLE16(&bbm3[20], 0);
    const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    for (u32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Bytes& t3 = i >= 3 ? bbm3 : bbt3;
        EXPECT_EQ(job.ChipPage(3, 8190 - i, 0), TablePage(t3, 64, markers[i]));
        EXPECT_EQ(job.ChipPage(2, 8191 - i, 0), TablePage(i >= 3 ? Bytes(2048, 0xFF) : bbt2, 64, markers[i]));
        EXPECT_EQ(job.ChipPage(3, 8190 - i, 20), Bytes(2112, 0xFF));
    }
    EXPECT_EQ(job.ChipPage(3, 8186, 8), TablePage(Bytes(2048, 0xFF), 64, nullptr));
    // Nothing of the image above the tables, and the bad block kept.
    EXPECT_TRUE(job.chip(2).BlockErased(8186));
}

}  // namespace
