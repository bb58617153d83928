// "Skip with QRV": plain skip below the boot-control blocks, the top
// placement of the four boot-control blocks, and the per-socket patch of the
// boot-control header page with its sector codes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BootHeaderRef.h"
#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "bbm/QRVBootHeader.h"
#include "bbm/SpecialMark.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

const std::string kFile = bbmtest::UnitFile(84);
const u32 N = 1024, M = 20;
const u32 T = N - M - 4;  // first boot-control logical block
const u32 kPage = 2112;
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

class SkipQRV : public ::testing::Test {
protected:
    void SetUp() override {
        f.params.dev_blocks = N;
        f.params.img_blocks = N;
        f.params.blk_bad_max = M;
    }
    SchemeFixture f;
};

TEST_F(SkipQRV, RegisteredWithItsCountsAndDescriptor) {
    f.Build(84);
    EXPECT_EQ(f.Events().front(), std::string(BBText::kSchemeChosen) + "Skip with QRV");
    EXPECT_EQ(f->NumBlocksProgGet(), N - M);
    EXPECT_EQ(f->NumBlocksReadGet(), N - M - 4);
    EXPECT_EQ(f.marker_offset, 0u);
    ASSERT_TRUE(f->HasSpecialBBmark());
    const u16* d = f->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    std::vector<u16> want(56, 0);
    want[0] = 3;
    want[53] = 3;
    want[54] = 0x000F;
    EXPECT_EQ(std::vector<u16>(d, d + 56), want);
}

TEST_F(SkipQRV, ImageSmallerThanTheDevice) {
    f.params.img_blocks = 500;
    f.Build(84);
    EXPECT_EQ(f->NumBlocksProgGet(), 500u);
    EXPECT_EQ(f->NumBlocksReadGet(), 496u);
    ASSERT_FALSE(f.Scan({{0, {1023}}}));
    EXPECT_EQ(f.Translate(496)[0], 1019u);
    EXPECT_EQ(f.Translate(499)[0], 1022u);
    EXPECT_EQ(f.Translate(495)[0], 495u);
}

TEST_F(SkipQRV, OrdinaryBlocksSkipAndBootBlocksGoToTheTop) {
    f.Build(84);
    ASSERT_FALSE(f.Scan({{0, {3, 4, 1021, 1023}}, {2, {7}}}));
    EXPECT_EQ(f.Translate(2), (std::array<u32, 4>{2, 2, 2, 2}));
    EXPECT_EQ(f.Translate(3), (std::array<u32, 4>{5, 3, 3, 3}));
    EXPECT_EQ(f.Translate(7), (std::array<u32, 4>{9, 7, 8, 7}));
    // Lowest boot-control block first.
    EXPECT_EQ(f.Translate(T + 0), (std::array<u32, 4>{1018, 1020, 1020, 1020}));
    EXPECT_EQ(f.Translate(T + 1), (std::array<u32, 4>{1019, 1021, 1021, 1021}));
    EXPECT_EQ(f.Translate(T + 2), (std::array<u32, 4>{1020, 1022, 1022, 1022}));
    EXPECT_EQ(f.Translate(T + 3), (std::array<u32, 4>{1022, 1023, 1023, 1023}));
    // Beyond the program count no block is placed.
    EXPECT_EQ(f.Translate(N - M), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
}

// The header page as laid into the image: random bytes with the fields set.
Bytes HeaderPage(const std::vector<u32>& entries, u32 block, u32 last) {
    std::mt19937 gen(84u);
    Bytes page(kPage);
    for (auto& b : page) b = (u8)gen();
    bootref::Put32(page, 52, block);
    bootref::Put32(page, 68, 0x12345678u);
    for (u32 j = 0; j < 15; ++j) bootref::Put32(page, bootref::EntryBlock(j), j < entries.size() ? entries[j] : 0);
    bootref::Put32(page, bootref::EntryBlock(15), last);
    return page;
}

void ExpectSectorCodes(const u8* page) {
    for (u32 s = 0; s < 4; ++s) {
        const auto ecc = bootref::SectorEcc(page + 528 * s);
        EXPECT_EQ(Bytes(page + 528 * s + 518, page + 528 * s + 521), Bytes(ecc.begin(), ecc.end())) << s;
    }
}

// The page's bytes other than the patched fields and sector codes.
void ExpectRestUnchanged(const u8* got, const Bytes& image, const std::vector<u32>& fields) {
    std::vector<bool> patched(kPage, false);
    for (u32 f : fields)
        for (u32 i = 0; i < 4; ++i) patched[bootref::At(f + i)] = true;
    for (u32 s = 0; s < 4; ++s)
        for (u32 i = 0; i < 3; ++i) patched[528 * s + 518 + i] = true;
    for (u32 i = 0; i < kPage; ++i)
        if (!patched[i]) {
            ASSERT_EQ(got[i], image[i]) << i;
        }
}

TEST_F(SkipQRV, HeaderPagePatchedPerSocket) {
    f.Build(84);
    // DUT 0: 15 below the entries' run and 1021, 1023 at the top.
    // DUT 1: no bad block. DUT 2: 3, 50, 100, 101. DUT 3: 1022, 1023.
    ASSERT_FALSE(f.Scan({{0, {15, 1021, 1023}}, {2, {3, 50, 100, 101}}, {3, {1022, 1023}}}));

    const Bytes image = HeaderPage({10, 20, 30, 5, 40, 50}, 100, 1023);
    ImagePageInfo& w = f.Window(T, 1);
    std::copy(image.begin(), image.end(), w.beg_data_p);
    const auto r = f.Page(T, 0, w);
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);

    struct Want {
        u32 block, count;
        std::array<u32, 3> run;  // entries 0..2 (entry 3 = 5 ends the ascending run)
        u32 last;
    };
    const Want want[4] = {
        {101, 3, {10, 21, 31}, 1022},
        {100, 0, {10, 20, 30}, 1023},
        {104, 4, {11, 21, 31}, 1023},
        {100, 2, {10, 20, 30}, 1021},
    };
    for (u32 d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const u8* p = r.data[d];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(r.offset[d], -2);  // the scheme's own copy
        EXPECT_EQ(bootref::Get32(p, 52), want[d].block);
        EXPECT_EQ(bootref::Get32(p, 68), want[d].count);
        for (u32 j = 0; j < 3; ++j) EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(j)), want[d].run[j]);
        EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(3)), 5u);
        EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(4)), 40u);
        EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(5)), 50u);
        EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(15)), want[d].last);
        ExpectSectorCodes(p);
        ExpectRestUnchanged(
            p, image,
            {52, 68, bootref::EntryBlock(0), bootref::EntryBlock(1), bootref::EntryBlock(2), bootref::EntryBlock(15)});
    }
    // The image itself is untouched.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), w.beg_data_p));
    // Served again, the same bytes.
    Bytes first(r.data[2], r.data[2] + kPage);
    const auto again = f.Page(T, 0, w);
    EXPECT_EQ(Bytes(again.data[2], again.data[2] + kPage), first);
}

// Without a descending entry among the first fifteen, entries 0..13 are
// moved and entry 14 is left as it is.
TEST_F(SkipQRV, AscendingEntriesPatchFourteen) {
    f.Build(84);
    ASSERT_FALSE(f.Scan({{1, {50}}}));
    std::vector<u32> entries;
    for (u32 j = 0; j < 15; ++j) entries.push_back(100 + j);
    const Bytes image = HeaderPage(entries, 7, 900);
    ImagePageInfo& w = f.Window(T + 2, 1);
    std::copy(image.begin(), image.end(), w.beg_data_p);
    const auto r = f.Page(T + 2, 0, w);
    const u8* p = r.data[1];
    for (u32 j = 0; j < 14; ++j) EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(j)), 101 + j) << j;
    EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(14)), 114u);
    EXPECT_EQ(bootref::Get32(p, bootref::EntryBlock(15)), 900u);
    EXPECT_EQ(bootref::Get32(p, 52), 7u);
    EXPECT_EQ(bootref::Get32(r.data[0], bootref::EntryBlock(0)), 100u);
}

TEST_F(SkipQRV, OtherPagesComeFromTheImage) {
    f.Build(84);
    ASSERT_FALSE(f.Scan({{0, {9}}}));
    const struct { u32 block, page; } cases[] = {{T, 1}, {T + 3, 63}, {T - 1, 0}, {0, 0}};
    for (const auto& c : cases) {
        const auto r = f.Page(c.block, c.page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON) << c.block;
        EXPECT_EQ(r.offset[0], (long long)f.PageOffset(c.block, c.page)) << c.block;
    }
    // Reading back gives the image page, unpatched.
    ImagePageInfo& w = f.Window(T, 1);
    u8* data = nullptr;
    f->PageDataGetRead(T, 0, data, w);
    EXPECT_EQ(data, w.beg_data_p);
}

TEST_F(SkipQRV, RefusesBusesAndPagesItCannotServe) {
    struct Case {
        const char* what;
        u8 width;
        u32 main, spare;
        u32 imgBlocks;
        const char* message;
    };
    const Case cases[] = {
        {"16-bit bus", 16, 1024, 32, 8192, SpecialMarkText::kBadDataWidth},
        {"512-byte pages", 8, 512, 16, 8192, BootControlText::kQrvPageSize},
        {"4096-byte pages", 8, 4096, 128, 8192, BootControlText::kQrvPageSize},
        {"image of three blocks", 8, 2048, 64, 3, BootControlText::kQrvNoBootBlocks},
    };
    for (const Case& c : cases) {
        SchemeFixture g;
        g.params.img_blocks = c.imgBlocks;
        g.params.data_width = c.width;
        g.params.mainarea_words = c.main;
        g.params.spare_words = c.spare;
        auto err = SchemeFixture::Raised([&] { g.Build(84); });
        ASSERT_TRUE(err) << c.what;
        EXPECT_EQ(err->code, 553u) << c.what;
        EXPECT_EQ(err->file, kFile) << c.what;
        EXPECT_EQ(err->message, c.message) << c.what;
        g.Destroy();
        EXPECT_EQ(g.Leaks(), "") << c.what;
    }
}

TEST_F(SkipQRV, DestructorFreesItsBuffers) {
    f.Build(84);
    ASSERT_FALSE(f.Scan({}));
    f.Page(T, 0);
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    const std::string dbg = f.Debug();
    ASSERT_NE(dbg.find("BBMgr_Skip_QRV: dtor\n"), std::string::npos);
    EXPECT_LT(dbg.find("BBMgr_Skip_QRV: dtor\n"), dbg.find(BBText::kDtor));
}

}  // namespace
