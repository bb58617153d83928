// "File System style" and "Samsung Windows CE style" on the scheme fixture:
// the map page and its pairs, the reserve and the page running out, block 0;
// the BBFI with its table block, the count and the spare copies, the page
// shift and the table carried per socket.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

bool HasEvent(SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e == line) return true;
    return false;
}

// ------------------------------------------------------------ File System

struct Fs : ::testing::Test {
    SchemeFixture f;
    // 64 blocks, M = 4: the reserve is 60..63.
    void Small(u32 main = 2048, u32 spare = 64) {
        f.params.dev_blocks = 64;
        f.params.img_blocks = 8;
        f.params.blk_bad_max = 4;
        f.params.mainarea_words = main;
        f.params.spare_words = spare;
    }
    Bytes MapPage(unsigned d) {
        const auto r = f.Page(0, 0);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        if (r.data[d] == nullptr) return Bytes();
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
    Bytes Expected(const Bytes& pairs) {
        Bytes p(f.PageBytes(), 0xFF);
        for (u32 i = 0; i < 8; ++i) p[i] = SchemeFixture::ImageByte(i);
        std::copy(pairs.begin(), pairs.end(), p.begin() + 8);
        return p;
    }
};

TEST_F(Fs, PairsAndTranslation) {
    Small();
    const struct {
        const char* what;
        std::vector<u32> bad;
        Bytes pairs;
        std::vector<std::pair<u32, u32>> map;  // logical -> physical
    } cases[] = {
        {"none", {}, {}, {{0, 0}, {5, 5}, {59, 59}, {60, 64}}},
        {"5 and the first reserve block", {5, 60}, {5, 0, 61, 0, 60, 0, 62, 0}, {{5, 61}, {60, 62}, {6, 6}}},
        {"bad reserve blocks passed over", {3, 61}, {3, 0, 60, 0, 61, 0, 62, 0}, {{3, 60}, {4, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.Build(11);
        EXPECT_EQ(f->NumBlocksProgGet(), 8u);
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_EQ(MapPage(1), Expected(c.pairs));
        EXPECT_EQ(MapPage(0), Expected({}));
        for (const auto& m : c.map) EXPECT_EQ(f.Translate(m.first)[1], m.second) << m.first;
        EXPECT_TRUE(f.host().FailReports().empty());
        // Every other page is the image's own.
        EXPECT_EQ(f.Page(0, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(f.Page(0, 1).offset[1], (long long)f.PageOffset(0, 1));
    }
}

TEST(FsWords, SixteenBitWordsStoredLowByteFirstTakeHighByteFirst) {
    sim::HostConfig cfg;
    cfg.options[8] = false;
    SchemeFixture f(cfg);
    f.params.img_blocks = 8;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.params.data_width = 16;
    f.params.dev_blocks = 0x0200;
    f.params.blk_bad_max = 0xFF;
    f.Build(11);
    // Reserve 0x101..0x1FF: 5 -> 0x0101.
    EXPECT_FALSE(f.Scan({{2, {5}}}));
    const auto r = f.Page(0, 0);
    const Bytes p(r.data[2], r.data[2] + f.PageBytes());
    EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 12), (Bytes{0x00, 0x05, 0x01, 0x01}));
}

TEST_F(Fs, ReserveUsedUpOrPageFullFailsTheSocket) {
    const struct {
        const char* what;
        u32 main, spare;
        std::vector<u32> bad;
    } cases[] = {
        // Four listed blocks, three of them in the reserve: one good block left.
        {"reserve used up", 2048, 64, {5, 60, 61, 62}},
        // A page of 20 bytes holds three pairs.
        {"page full", 16, 4, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Small(c.main, c.spare);
        f.Build(11);
        const size_t before = f.host().FailReports().size();
        EXPECT_FALSE(f.Scan({{0, c.bad}}));
        ASSERT_EQ(f.host().FailReports().size(), before + 1);
        EXPECT_EQ(f.host().FailReports()[before].dut_mask, 1u);
        EXPECT_EQ(f.host().FailReports()[before].op, 6u);
        EXPECT_TRUE(MapPage(0).empty());  // nothing for the failed socket
        EXPECT_EQ(MapPage(1), Expected({}));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Fs, BadBlock0IsReportedWithTheDutIndexAndTheTableStillMade) {
    Small();
    f.Build(11);
    EXPECT_FALSE(f.Scan({{2, {0}}}));
    char line[64];
    std::snprintf(line, sizeof line, FsText::kBlock0Bad, 3);
    EXPECT_TRUE(HasEvent(f, line));
    ASSERT_EQ(f.host().FailReports().size(), 2u);  // the base's, then the map's
    EXPECT_EQ(f.host().FailReports()[1].dut_mask, 4u);
    EXPECT_EQ(f.host().FailReports()[1].data, 0u);
    EXPECT_EQ(MapPage(2), Expected({0, 0, 60, 0}));
}

TEST_F(Fs, SetUpChecks) {
    const struct {
        const char* what;
        u32 blocks, img, bad_max;
        u32 code;
        const char* text;
    } cases[] = {
        {"image larger than the chip", 64, 65, 4, 553, RbaText::kImageTooLarge},
        {"reserve is the whole chip", 64, 8, 64, 553, RbaText::kUbaInRba},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Small();
        f.params.dev_blocks = c.blocks;
        f.params.img_blocks = c.img;
        f.params.blk_bad_max = c.bad_max;
        const auto e = SchemeFixture::Raised([&] { f.Build(11); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->file, bbmtest::UnitFile(11));
        EXPECT_EQ(e->message, c.text);
    }
}

// ------------------------------------------------------------ Windows CE

struct SamMs : ::testing::Test {
    SchemeFixture f;
    // 64 blocks of 4 pages, M = 4; an image of 60 blocks (logical 59 is the table).
    void Small() {
        f.params.dev_blocks = 64;
        f.params.img_blocks = 60;
        f.params.blk_bad_max = 4;
        f.params.pages_per_blk = 4;
        std::vector<u8>& img = f.host().Image();
        img.resize((size_t)(f.PageBytes() * 4 * 60));
        for (size_t i = 0; i < img.size(); ++i) img[i] = SchemeFixture::ImageByte(i);
    }
    // The BBFI of DUT d as the table pages 1..3 give it.
    Bytes Bbfi(unsigned d) {
        Bytes t;
        for (u32 p = 1; p < 4; ++p) {
            const auto r = f.Page(59, p);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
            t.insert(t.end(), r.data[d], r.data[d] + f.PageBytes());
        }
        return t;
    }
    static u16 Slot(const Bytes& t, u32 j) {
        const u32 s = 1 + j + 64 * ((j + 1) / 2048);
        return GetLE16(t.data() + 2 * s);
    }
};

TEST_F(SamMs, TableBlockEntriesAndCount) {
    Small();
    const struct {
        const char* what;
        std::vector<u32> bad;
        u32 table;
        u16 count;
        std::vector<std::pair<u32, u16>> entries;
    } cases[] = {
        {"none", {}, 63, 0, {{0, 0xFFFF}, {63, 0xFFFF}}},
        {"only the top block", {63}, 62, 2, {{63, 61}, {5, 0xFFFF}}},
        {"a user block and a bad candidate", {5, 62}, 63, 3, {{5, 61}, {62, 60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.Build(16);
        EXPECT_EQ(f->GetBadBlockMarkOffset(), 2u);
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        EXPECT_EQ(f.Translate(59)[1], c.table);
        EXPECT_EQ(f.Translate(59)[0], 63u);
        const Bytes t = Bbfi(1);
        EXPECT_EQ(GetLE16(t.data()), c.count);
        for (const auto& e : c.entries) EXPECT_EQ(Slot(t, e.first), e.second) << e.first;
        for (const auto& e : c.entries) {
            if (e.first < 59) {
                EXPECT_EQ(f.Translate(e.first)[1], e.second == 0xFFFF ? e.first : e.second);
            }
        }
        // Table page 0: the image's first page, on every socket.
        const auto p0 = f.Page(59, 0);
        EXPECT_EQ(Bytes(p0.data[1], p0.data[1] + f.PageBytes()),
                  Bytes(f.host().Image().begin(), f.host().Image().begin() + (long)f.PageBytes()));
    }
}

TEST_F(SamMs, FirstPagesSpareCopyWithItsCode) {
    f.params.img_blocks = 100;
    f.host().Image().assign((size_t)f.PageBytes(), 0x00);
    for (u32 i = 0; i < 64; ++i) f.host().Image()[2048 + i] = (u8)(0xA0 + i);
    f.Build(16);
    EXPECT_FALSE(f.Scan({}));
    // Slot 2047 (block 2046's entry) ends the first page's main slots: the
    // spare copy follows at byte 4096, bytes 8-10 the code of bytes 2048..2559.
    const u32 table_logical = 8192 - 160 - 1;
    Bytes t;
    for (u32 p = 1; p < 3; ++p) {
        const auto r = f.Page(table_logical, p);
        t.insert(t.end(), r.data[0], r.data[0] + f.PageBytes());
    }
    Bytes spare(t.begin() + 4096, t.begin() + 4096 + 64);
    make_ecc_512(t.data() + 2048);
    for (u32 i = 0; i < 64; ++i) {
        const u8 want = i == 8 ? ecc_gen[0] : i == 9 ? ecc_gen[1] : i == 10 ? ecc_gen[2] : (u8)(0xA0 + i);
        EXPECT_EQ(spare[i], want) << i;
    }
    EXPECT_EQ(GetLE16(t.data()), 0u);
}

TEST_F(SamMs, ImageMovesDownOnePage) {
    Small();
    f.Build(16);
    EXPECT_FALSE(f.Scan({}));
    auto& w = f.Window(0, 2);
    EXPECT_EQ(f.Page(0, 0, w).offset[0], (long long)f.PageOffset(0, 1));
    EXPECT_EQ(f.Page(0, 3, w).offset[0], (long long)f.PageOffset(1, 0));
    // The window's last block takes the next block's page 0 from the host.
    const auto r = f.Page(1, 3, w);
    EXPECT_EQ(r.offset[0], -2);
    const u64 at = f.PageOffset(2, 0);
    EXPECT_EQ(Bytes(r.data[0], r.data[0] + f.PageBytes()),
              Bytes(f.host().Image().begin() + (long)at, f.host().Image().begin() + (long)(at + f.PageBytes())));
}

TEST_F(SamMs, CarriedPagePastTheImagesEndIsErased) {
    Small();
    f.params.img_blocks = 8;
    f.Build(16);
    EXPECT_FALSE(f.Scan({}));
    auto& w = f.Window(0, 8);
    const auto e = f.Page(7, 3, w);
    EXPECT_EQ(e.offset[0], -2);
    EXPECT_EQ(Bytes(e.data[0], e.data[0] + f.PageBytes()), Bytes(f.PageBytes(), 0xFF));
}

TEST_F(SamMs, TooManyUsedBlocksFailTheSocket) {
    Small();
    f.Build(16);
    // Top 63, 62 bad, then 5 and 61: four used before the table is done.
    EXPECT_FALSE(f.Scan({{0, {5, 61, 62, 63}}}));
    char line[96];
    std::snprintf(line, sizeof line, SamMsText::kTooManyBad, 4);
    EXPECT_TRUE(HasEvent(f, line));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    EXPECT_EQ(f.Translate(3)[0], U);
    EXPECT_EQ(f.Translate(3)[1], 3u);
}

TEST_F(SamMs, ImageBufGetRefusedRaises552) {
    f.host().Image().clear();
    const auto e = SchemeFixture::Raised([&] { f.Build(16); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(16));
    EXPECT_EQ(e->message, SamMsText::kImageBufGet);
}

}  // namespace
