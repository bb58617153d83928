// "None": identity translation, block counts, no socket checks, the marker
// offset option and the destructor line.
#include <gtest/gtest.h>

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"

namespace {

using bbmtest::SchemeFixture;

// The program count is the smaller of device and image blocks, with nothing held back for
// blk_bad_max. The read count follows the image even past the device: 3000 image blocks on 2048
// device blocks give 2048 to program and 3000 to read.
TEST(BBMgr_None, BlockCounts) {
    struct Case {
        u32 dev, img, bad_max, prog, read;
    } cases[] = {
        {2048, 2048, 40, 2048, 2048},
        {2048, 3000, 40, 2048, 3000},  // more image than device
        {2048, 100, 40, 100, 100},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.dev_blocks = c.dev;
        f.params.img_blocks = c.img;
        f.params.blk_bad_max = c.bad_max;
        f.Build(0);
        EXPECT_EQ(f->NumBlocksProgGet(), c.prog);
        EXPECT_EQ(f->NumBlocksReadGet(), c.read);
    }
}

// Five bad blocks on DUT 0 against a maximum of 2, with block 0 among them, would fail that socket
// under the base checks. This scheme must post no fail report at all.
TEST(BBMgr_None, IdentityAndNoSocketFailsWhateverIsBad) {
    SchemeFixture f;
    f.params.blk_bad_max = 2;
    f.Build(0);
    EXPECT_FALSE(f.Scan({{0, {0, 1, 2, 3, 4}}, {2, {0}}, {3, {7}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    // Blocks 0, 1 and 7 are in the scanned lists and still translate to themselves on all four
    // DUTs.
    for (u32 l : {0u, 1u, 7u, 8191u}) EXPECT_EQ(f.Translate(l), (std::array<u32, 4>{l, l, l, l}));
    auto page = f.Page(7, 3);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(page.offset[3], (long long)f.PageOffset(7, 3));
}

// Only the value 1 moves the marker, to 48 with a 2048-word main area. The same value with 1024
// words raises, while 1024 words without the setting is accepted.
TEST(BBMgr_None, MarkerOffsetOption) {
    struct Case {
        bool present;
        u32 value, main_words;
        u32 offset;  // 0xFFFF: error
    } cases[] = {
        {false, 0, 2048, 0}, {true, 1, 2048, 48}, {true, 0, 2048, 0}, {true, 2, 2048, 0},
        {true, 1, 1024, 0xFFFF}, {false, 0, 1024, 0},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.mainarea_words = c.main_words;
        bbmtest::Settings s;
        if (c.present) s.push_back({BBText::kSettingBBMarkerOffset, c.value});
        auto e = f.Raised([&] { f.Build(0, s); });
        if (c.offset == 0xFFFF) {
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(0));
            EXPECT_EQ(e->message, BBText::kInvalidBBMarkerOffset);
            // The error leaves Build before a scheme is handed over, so there must be neither an
            // object nor leaked memory.
            EXPECT_EQ(f.scheme(), nullptr);
            EXPECT_EQ(f.Leaks(), "");
        } else {
            ASSERT_FALSE(e.has_value());
            EXPECT_EQ(f.marker_offset, c.offset);
        }
    }
}

TEST(BBMgr_None, DestructorLines) {
    SchemeFixture f;
    f.Build(0);
    f.DebugClear();
    f.Destroy();
    // C++ runs the derived destructor before the base one, which fixes the order of the two lines.
    EXPECT_EQ(f.Debug(), std::string(BBText::kDtorNone) + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
