// "Skip Bad Blocks": block counts, the skip translation, its range error,
// the base socket checks and how subclasses reach both through the virtual
// interface.
#include <gtest/gtest.h>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"

namespace {

using bbmtest::SchemeFixture;
using Phys = std::array<u32, 4>;

TEST(BBMgr_Skip, BlockCountsLeaveRoomForTheMaximumOfBadBlocks) {
    struct Case {
        u32 dev, img, bad_max, prog;
    } cases[] = {
        {2048, 2048, 40, 2008},
        {2048, 1000, 40, 1000},
        {8192, 8192, 160, 8032},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.dev_blocks = c.dev;
        f.params.img_blocks = c.img;
        f.params.blk_bad_max = c.bad_max;
        f.Build(1);
        EXPECT_EQ(f->NumBlocksProgGet(), c.prog);
        EXPECT_EQ(f->NumBlocksReadGet(), c.prog);
    }
}

TEST(BBMgr_Skip, TranslationStepsOverEachSocketsBadBlocks) {
    SchemeFixture f;
    f.Build(1);
    // DUT 0: 3, 4; DUT 1: 3, 4, 5 (adjacent); DUT 2: none; DUT 3: 1.
    f.Scan({{0, {3, 4}}, {1, {3, 4, 5}}, {3, {1}}});
    const std::pair<u32, Phys> cases[] = {
        {0, {0, 0, 0, 0}}, {1, {1, 1, 1, 2}}, {2, {2, 2, 2, 3}},
        {3, {5, 6, 3, 4}}, {4, {6, 7, 4, 5}}, {8000, {8002, 8003, 8000, 8001}},
    };
    for (const auto& c : cases) EXPECT_EQ(f.Translate(c.first), c.second) << c.first;
    auto& skip = f.As<BBMgr_Skip>();
    Phys p{};
    skip.BlockNumTranslate(3, p.data(), 4);  // below start: as it is
    EXPECT_EQ(p, (Phys{3, 3, 3, 3}));
    skip.BlockNumTranslate(4, p.data(), 4);
    EXPECT_EQ(p, (Phys{5, 6, 4, 4}));
}

TEST(BBMgr_Skip, TranslationPastTheDeviceIsError40OnAnySocket) {
    SchemeFixture f;
    f.params.blk_bad_max = 2;
    f.Build(1);
    f.Scan({{1, {9, 8100}}});
    f.SetActive(0x1);  // DUT 1 inactive: still an error
    EXPECT_EQ(f.Translate(8189)[1], 8191u);
    auto e = f.Raised([&] { f.Translate(8190); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(1));
    EXPECT_FALSE(e->has_message);
}

TEST(BBMgr_Skip, BaseChecksFailSockets) {
    SchemeFixture f;
    f.params.blk_bad_max = 2;
    f.Build(1);
    EXPECT_FALSE(f.Scan({{0, {0}}, {2, {5, 6, 7}}, {3, {5, 6}}}));
    std::vector<u8> masks;
    for (const auto& r : f.host().FailReports()) masks.push_back(r.dut_mask);
    EXPECT_EQ(masks, (std::vector<u8>{0x1, 0x4}));
    // The list of DUT 2 was cut to the maximum; its translation stays in range.
    EXPECT_EQ(f.Translate(5)[2], 7u);
}

// A subclass that moves the image area and narrows the block count: both
// forms of the translation and both counts follow it.
class Shifted : public BBMgr_Skip {
public:
    Shifted(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<Shifted>(p); }
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override {
        BBMgr_Skip::BlockNumTranslate(logical + 100, phys, start + 100);
    }
    u32 NumBlocksProgGet() override { return 50; }
};

TEST(BBMgr_Skip, SubclassesOverrideThroughTheVirtualInterface) {
    SchemeFixture f;
    f.BuildFrom(&Shifted::Construct);
    f.Scan({{0, {50, 100}}});
    EXPECT_EQ(f->NumBlocksReadGet(), 50u);
    EXPECT_EQ(f.Translate(0), (Phys{101, 100, 100, 100}));
}

TEST(BBMgr_Skip, DestructorLines) {
    SchemeFixture f;
    f.Build(1);
    f.Scan({{0, {3}}});
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug(), std::string(BBText::kDtorSkip) + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
