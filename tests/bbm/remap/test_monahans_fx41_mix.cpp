// "Monahans_FX41_MIX" (236): the chip split between its two registered
// children, the FlashFX header signature, the children built through the
// registry (and an ID the registry does not hold).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/SchemeChild.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/RemapText.h"

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

namespace {

const u32 N = 8192;
const bbmtest::Settings kRsv5 = {{MonText::kSettingRsvNum, 5}};

bool HasEvent(SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e == line) return true;
    return false;
}

}  // namespace

TEST(MonahansFx41Mix, AreasAndTranslation) {
    SchemeFixture f;
    f.Build(236, kRsv5);
    EXPECT_TRUE(HasEvent(f, "Bad blocking scheme = Monahans BBM"));
    EXPECT_TRUE(HasEvent(f, "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
    EXPECT_TRUE(HasEvent(f, "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 blocks "
                            "for BB(at the end of the chip)\n"));
    // Scheme 210 sees 8181 blocks: its reserve 8181 * 24 / 1024 = 191, its
    // header blocks 7990 and 7991, so the composite programs 6 + 7992.
    const u32 n = f->NumBlocksProgGet();
    EXPECT_EQ(n, 7998u);
    EXPECT_EQ(f->NumBlocksReadGet(), n);
    EXPECT_TRUE(f.host().Selected(1, n - 2));
    EXPECT_TRUE(f.host().Selected(1, n - 1));
    for (u32 b : {N - 5, N - 1}) EXPECT_FALSE(f.host().Selected(1, b)) << b;

    ASSERT_FALSE(f.Scan({{3, {3, 100}}}));
    // Block M - 1 through scheme 108 (bad 3 gets a reserve block), block M
    // through scheme 210 (its block 0) plus M.
    EXPECT_EQ(f.Translate(5)[3], 5u);
    EXPECT_NE(f.Translate(3)[3], 3u);
    EXPECT_GE(f.Translate(3)[3], N - 5);
    EXPECT_EQ(f.Translate(6)[3], 6u);
    EXPECT_EQ(f.Translate(99)[3], 99u);
    // Bad 100 (210's block 94) is replaced from 210's own reserve.
    const u32 at100 = f.Translate(100)[3];
    EXPECT_GE(at100, 6u + 7990);
    EXPECT_LT(at100, N - 5);
    EXPECT_EQ(f.Translate(100)[2], 100u);

    struct Range {
        u32 block;
        int state;
    } states[] = {{0, 0}, {5, 0}, {6, 15}, {100, 15}, {N - 1, 15}};
    for (const Range& r : states) EXPECT_EQ(f->QueryExpOnChipECCState((int)r.block), r.state) << r.block;

    auto e = f.Raised([&] { f.Translate(N - 5); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, MonFxText::kTranslateOverRange);
    EXPECT_EQ(e->file, bbmtest::UnitFile(236));

    f.Destroy();
    EXPECT_NE(f.Debug().find(MonFxText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

// Scheme 108's table in block 0 lists every bad block, the FlashFX area's too.
TEST(MonahansFx41Mix, RelocationTableListsTheFileSystemBadBlocks) {
    SchemeFixture f;
    f.Build(236, kRsv5);
    ASSERT_FALSE(f.Scan({{3, {100}}}));
    auto r = f.Page(0, 63);
    const u8* t = r.data[3];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0x4E);
    EXPECT_EQ(t[1], 0x52);
    EXPECT_EQ(GetLE16(t + 2), 1u);
    EXPECT_EQ(GetLE16(t + 4), 100u);
    EXPECT_GE(GetLE16(t + 6), N - 5);
}

TEST(MonahansFx41Mix, HeaderPagesCarryTheSignature) {
    SchemeFixture f;
    f.Build(236, kRsv5);
    ASSERT_FALSE(f.Scan({{1, {8000}}}));
    const u32 n = f->NumBlocksProgGet();
    for (u32 b : {n - 2, n - 1}) {
        auto p0 = f.Page(b, 0);
        for (u32 d = 0; d < 4; ++d) {
            ASSERT_NE(p0.data[d], nullptr);
            EXPECT_EQ(p0.offset[d], -2) << "not the image's page";
            EXPECT_EQ(Bytes(p0.data[d] + 2048, p0.data[d] + 2056),
                      Bytes({0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB}))
                << b << " DUT " << d;
        }
        // Page 1 is the image's page of that block number.
        auto p1 = f.Page(b, 1);
        EXPECT_EQ(p1.offset[0], (long long)f.PageOffset(b, 1));
    }
    EXPECT_EQ(f.Page(n - 3, 0).offset[0], (long long)f.PageOffset(n - 3, 0));
    auto e = f.Raised([&] { f.Page(n, 0); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
}

TEST(MonahansFx41Mix, SettingsAndGeometryRefused) {
    struct Case {
        bbmtest::Settings settings;
        u32 main;
        std::string message;
    } cases[] = {
        {{{MonFxText::kSettingMonBlocks, 0}, {MonText::kSettingRsvNum, 5}}, 2048,
         "MONFX41_MIX: Monahans blocks 0 and reserved blocks 5 leave no blocks of the 8192 for FlashFX"},
        {{{MonFxText::kSettingMonBlocks, 4000}, {MonText::kSettingRsvNum, 4192}}, 2048,
         "MONFX41_MIX: Monahans blocks 4000 and reserved blocks 4192 leave no blocks of the 8192 for FlashFX"},
        {{{MonFxText::kSettingMonBlocks, 0xFFFFFFF0u}, {MonText::kSettingRsvNum, 0x20}}, 2048,
         "MONFX41_MIX: Monahans blocks 4294967280 and reserved blocks 32 leave no blocks of the 8192 for FlashFX"},
        {kRsv5, 512, MonFxText::kOnly2048},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.main / 32;
        auto e = f.Raised([&] { f.Build(236, c.settings); });
        ASSERT_TRUE(e.has_value()) << c.message;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(236));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(SchemeChild, BuildsRegisteredSchemesOnly) {
    struct Case {
        int id;
        std::string message;
    } cases[] = {{5, "Unsupported  ID=0x05"}, {0x1FF, "Unsupported  ID=0x1FF"}};
    for (const Case& c : cases) {
        SchemeFixture f;
        auto e = f.Raised([&] { SchemeChildConstruct(&f.params, c.id, "..\\Composite"); });
        ASSERT_TRUE(e.has_value()) << c.id;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, "..\\Composite");
        EXPECT_TRUE(f.Events().empty());
    }
    SchemeFixture f;
    BadBlockMgr* child = SchemeChildConstruct(&f.params, 108, "..\\Composite");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(HasEvent(f, std::string(BBText::kSchemeChosen) + "Monahans BBM"));
    child->DeleteObj();
    EXPECT_EQ(f.Leaks(), "");
}
