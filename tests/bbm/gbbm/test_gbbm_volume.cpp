// The GBBM volume: settings and area checks, placement of the special blocks,
// replacement of bad blocks from the reserved area, translation, counts and
// the selection of the special blocks, for both generations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GbbmTestUtil.h"
#include "bbm/BBText.h"

namespace {

using namespace gbbmtest;
using bbmtest::SchemeFixture;

// Splits the four tested ids into the two generations. Every expectation that differs between them
// hangs on this, so a new id needs a decision here as well as in the instantiation list.
bool IsV22(u32 id) { return id == kIdKrl || id == kIdTolv; }

// Builds a full set of settings from one set of areas. kIdGbbm2Upcb takes the V2 settings plus one
// entry of its own, which is appended last.
bbmtest::Settings SettingsFor(u32 id, const Areas& a) {
    bbmtest::Settings s = IsV22(id) ? V22Settings(a) : V2Settings(a);
    if (id == kIdGbbm2Upcb) s.push_back({GbbmText::kSettingLpcbLocation, 0});
    return s;
}

class Volume : public ::testing::TestWithParam<u32> {
protected:
    GbbmVolume& Build(const Areas& a = Areas()) { return Build(GetParam(), a); }
    // The texts go to the host before the scheme is built, and they are given for every id, not
    // just the V22 ones. The cast gives access to the placement getters, which the tests use next
    // to the translation done through the fixture.
    GbbmVolume& Build(u32 id, const Areas& a) {
        V22Texts(f.host());
        f.Build(id, SettingsFor(id, a));
        vol = dynamic_cast<GbbmVolume*>(f.scheme());
        EXPECT_NE(vol, nullptr);
        return *vol;
    }
    // Number of special blocks per socket. In the default layout the first 4 of 6, or 2 of 3, are
    // counted up from the RBA start, and the remaining 2 or 1 are counted down from the device
    // end.
    u32 Specials() const { return IsV22(GetParam()) ? 6 : 3; }

    SchemeFixture f;
    // Borrowed from the scheme that f holds, and set by Build. It must not be used after
    // f.Destroy().
    GbbmVolume* vol = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Schemes, Volume, ::testing::Values(kIdGbbm2, kIdGbbm2Upcb, kIdKrl, kIdTolv),
                         [](const ::testing::TestParamInfo<u32>& i) { return "Id" + std::to_string(i.param); });

// ------------------------------------------------------------ area checks

struct AreaCase {
    const char* name;
    // Spoils one otherwise valid configuration. The specials count is passed in because the
    // smallest RBA that fits depends on the generation.
    std::function<void(Areas&, BadBlockMgr::BB_SCHEME_PARAMS&, u32 specials)> change;
    const char* message;
};

// Several rows break more than one rule, so the expected message also fixes the order of the
// checks. A UBA start of 8192 lies past the device and in the RBA, and must be reported as the
// former. A UBA start of 8000 also leaves the unlocked start of 1000 below it, yet the RBA overlap
// is reported. In the wrapping row, 0xFFFFFFFF + 8193 is 8192 in 32 bits, exactly the device end,
// so a wrapped sum would look valid.
TEST_P(Volume, AreaChecksInTheirOrder) {
    const std::vector<AreaCase> cases = {
        {"image beyond the device", [](Areas&, auto& p, u32) { p.img_blocks = 8193; }, GbbmText::kImageExceedsDevice},
        {"UBA start at the device end", [](Areas& a, auto&, u32) { a.uba = 8192; }, GbbmText::kUbaExceedsDevice},
        {"RBA beyond the device", [](Areas& a, auto&, u32) { a.rba_start = 8100; }, GbbmText::kRbaExceedsDevice},
        {"RBA one block short of the end", [](Areas& a, auto&, u32) { a.rba_start = 7999; },
         GbbmText::kRbaNotAtEnd},
        {"UBA start at the RBA start", [](Areas& a, auto&, u32) { a.uba = 8000; }, GbbmText::kUbaInRba},
        {"UBA start inside the RBA", [](Areas& a, auto&, u32) { a.uba = 8191; }, GbbmText::kUbaInRba},
        {"unlocked start below the UBA", [](Areas& a, auto&, u32) { a.unlocked = 9; }, GbbmText::kUnlockedBelowUba},
        {"unlocked start at the RBA", [](Areas& a, auto&, u32) { a.unlocked = 8000; }, GbbmText::kUnlockedInRba},
        // The first failing check is the one reported.
        {"two failures", [](Areas& a, auto&, u32) { a.uba = 9000, a.rba_start = 7999; },
         GbbmText::kUbaExceedsDevice},
        // The RBA end is computed without wrapping around.
        {"RBA end wraps", [](Areas& a, auto&, u32) { a.rba_start = 0xFFFFFFFFu, a.rba_size = 8193; },
         GbbmText::kRbaExceedsDevice},
        // An RBA size far beyond the device is refused by its check, before
        // any list is sized from it.
        {"RBA size 2^32 - 1", [](Areas& a, auto&, u32) { a.rba_size = 0xFFFFFFFFu; }, GbbmText::kRbaExceedsDevice},
        {"RBA size 300,000,000", [](Areas& a, auto&, u32) { a.rba_size = 300000000u; }, GbbmText::kRbaExceedsDevice},
        // An image that leaves no user area.
        {"image shorter than UBA + RBA", [](Areas&, auto& p, u32) { p.img_blocks = 150; }, GbbmText::kNoUserArea},
        // An RBA that cannot hold the special blocks.
        {"RBA smaller than the specials", [](Areas& a, auto&, u32 n) { a.rba_start = 8192 - (n - 1), a.rba_size = n - 1; },
         GbbmText::kRbaTooSmall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture g;
        Areas a;
        // The change has to come before Build, since it edits both the areas that the settings are
        // made from and the parameters of this case's own fixture.
        c.change(a, g.params, Specials());
        V22Texts(g.host());
        auto e = SchemeFixture::Raised([&] { g.Build(GetParam(), SettingsFor(GetParam(), a)); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(GetParam()));
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(g.host().Commits(), 0u);  // nothing selected
    }
}

TEST_P(Volume, ImageAsLargeAsTheDeviceFillsTheUserArea) {
    Build();
    // The user area runs from the UBA start at 10 up to the RBA start at 8000, which gives 7990
    // blocks.
    EXPECT_EQ(vol->UserBlkCountGet(), 8000u - 10u);
    EXPECT_EQ(f->NumBlocksProgGet(), 7990u + Specials());
    // The specials always count for programming, but for reading only kIdGbbm2Upcb adds its three:
    // 7990 + 3 = 7993.
    EXPECT_EQ(f->NumBlocksReadGet(), GetParam() == kIdGbbm2Upcb ? 7993u : 7990u);
}

TEST_P(Volume, ShorterImageShrinksTheUserArea) {
    // Must be set before Build, which works out the user area from it. The full RBA size is still
    // taken off, leaving 5000 - 10 - 192 = 4798 blocks.
    f.params.img_blocks = 5000;
    Build();
    EXPECT_EQ(vol->UserBlkCountGet(), 5000u - 10u - 192u);
}

TEST_P(Volume, AreaSettingsAreRequired) {
    std::vector<std::string> names = {GbbmText::kSettingUnlockedStart, BadBlockMgr::m_setting_RBA_start,
                                      BadBlockMgr::m_setting_RBA_size, BadBlockMgr::m_setting_UBA_start};
    // The OS settings are expected to be mandatory for the older generation only.
    if (!IsV22(GetParam())) {
        names.push_back(GbbmText::kSettingOsStart);
        names.push_back(GbbmText::kSettingOsSize);
    }
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        SchemeFixture g;
        V22Texts(g.host());
        bbmtest::Settings s;
        // Leaves out exactly one setting, so the message can name only that one.
        for (auto& kv : SettingsFor(GetParam(), Areas()))
            if (kv.first != name) s.push_back(kv);
        auto e = SchemeFixture::Raised([&] { g.Build(GetParam(), s); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(GetParam()));
        EXPECT_EQ(e->message, Missing(name));
    }
}

TEST_P(Volume, EventLogNamesTheAreas) {
    Build();
    const auto& ev = f.Events();
    // Gives the position of a line in the log, or the log's size if it is absent. With the last
    // position below the size and the other two in rising order before it, all three lines are
    // proven present.
    auto at = [&](const std::string& line) { return std::find(ev.begin(), ev.end(), line) - ev.begin(); };
    const auto rba = at(Fmt(GbbmText::kLogRba, 8000, 192));
    const auto uba = at(Fmt(GbbmText::kLogUba, 10));
    const auto unl = at(Fmt(GbbmText::kLogUnlocked, 1000));
    ASSERT_LT(unl, (long)ev.size());
    EXPECT_LT(rba, uba);
    EXPECT_LT(uba, unl);
}

TEST_P(Volume, ListsHoldTheRbaLessTheSpecials) {
    Build();
    std::vector<u32> bad;
    // Each special takes one RBA block that can then no longer serve as a replacement: 192 - 6 =
    // 186, or 192 - 3 = 189.
    const u32 max = 192 - Specials();
    // All these blocks lie below the unlocked start at 1000, so their replacements are taken
    // downward. With six specials, the 186 listed ones use up exactly 8189 down to 8004.
    for (u32 i = 0; i <= max; ++i) bad.push_back(100 + i);  // one more than the lists take
    f.Scan({{0, bad}});
    const std::string line = Fmt(BBText::kTooManyBadBlocks, 4, (int)(max + 2));
    EXPECT_NE(std::find(f.Events().begin(), f.Events().end(), line), f.Events().end());
    EXPECT_EQ(vol->ListedGet(0), max);
    // The listed blocks all got replacements; the cut one maps to itself.
    EXPECT_EQ(f.Translate(100 - 10)[0], vol->SpecialBlkGet(0, Specials() - 1) - 1);
    EXPECT_EQ(f.Translate(100 + max - 10)[0], 100 + max);
}

// ------------------------------------------------------------ placement

TEST_P(Volume, NoBadBlocks) {
    Build();
    f.Scan({});
    // Order matters: the index here is also the order in which the specials follow the user blocks
    // in the logical range. The top ones are listed from the device end downward.
    const std::vector<u32> want = IsV22(GetParam()) ? std::vector<u32>{8000, 8001, 8002, 8003, 8191, 8190}
                                                     : std::vector<u32>{8000, 8001, 8191};
    for (u32 d = 0; d < 4; ++d)
        for (u32 s = 0; s < Specials(); ++s) EXPECT_EQ(vol->SpecialBlkGet(d, s), want[s]) << d << " " << s;
    // The values sit on the edges of the areas: 989 and 990 are physical blocks 999 and 1000, on
    // either side of the unlocked start, and 7989 is the last user block, 7999.
    for (u32 l : {0u, 500u, 989u, 990u, 7989u})
        for (u32 p : f.Translate(l)) EXPECT_EQ(p, l + 10);
    for (u32 s = 0; s < Specials(); ++s)
        for (u32 p : f.Translate(7990 + s)) EXPECT_EQ(p, want[s]);
    // One past the last special is the first logical block that has no physical one. It raises an
    // error with a code but no message.
    auto e = SchemeFixture::Raised([&] { f.Translate(7990 + Specials()); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_FALSE(e->has_message);
    EXPECT_EQ(e->file, bbmtest::UnitFile(GetParam()));
}

TEST_P(Volume, BadBlockAtTheRbaStartMovesTheHeadSpecials) {
    Build();
    f.Scan({{1, {8000}}});
    const u32 heads = Specials() == 6 ? 4 : 2;
    for (u32 s = 0; s < heads; ++s) {
        // All the head specials shift up by one on socket 1, not just the first, so they stay in a
        // row. Socket 0 keeps its own placement.
        EXPECT_EQ(vol->SpecialBlkGet(1, s), 8001 + s);
        EXPECT_EQ(vol->SpecialBlkGet(0, s), 8000 + s);
    }
    // A bad RBA block is skipped rather than replaced, so it maps to itself.
    EXPECT_EQ(vol->ReplacementGet(1, 8000), 8000u);
}

TEST_P(Volume, BadTopBlocksMoveTheTopSpecials) {
    Build();
    f.Scan({{2, {8191, 8189}}});
    // With 8191 bad the first top special drops to 8190. The second of the V22 pair must then pass
    // over the bad 8189 and lands on 8188.
    EXPECT_EQ(vol->SpecialBlkGet(2, Specials() == 6 ? 4 : 2), 8190u);
    if (Specials() == 6) {
        EXPECT_EQ(vol->SpecialBlkGet(2, 5), 8188u);
    }
}

TEST_P(Volume, LockedAreaBlocksTakeTheDownwardFront) {
    Build();
    // The front starts just below the lowest top special and skips listed blocks.
    const u32 front = Specials() == 6 ? 8189 : 8190;
    // The third bad block is the one the front would hand out second. Block 500 gets the front
    // itself, and 600 gets the block two below it.
    f.Scan({{0, {500, 600, front - 1}}});
    EXPECT_EQ(f.Translate(490)[0], front);
    EXPECT_EQ(f.Translate(590)[0], front - 2);
    EXPECT_EQ(vol->ReplacementGet(0, front - 1), front - 1);
    EXPECT_EQ(f.Translate(490)[1], 500u);  // other sockets are untouched
}

TEST_P(Volume, BlocksBelowTheUbaTakeTheDownwardFrontToo) {
    Build();
    f.Scan({{0, {5, 500}}});
    const u32 front = Specials() == 6 ? 8189 : 8190;
    // Block 5 lies below the UBA start, so no logical block reaches it and the getter is asked
    // instead. It still uses up a replacement, which pushes block 500 one further down.
    EXPECT_EQ(vol->ReplacementGet(0, 5), front);
    EXPECT_EQ(f.Translate(490)[0], front - 1);
}

TEST_P(Volume, UnlockedAreaBlocksTakeTheUpwardFrontSkippingBadRbaBlocks) {
    Build();
    // The upward front starts right after the last head special, 8003 or 8001.
    const u32 up = Specials() == 6 ? 8004 : 8002;
    f.Scan({{3, {2000, 2001, up + 1}}});
    EXPECT_EQ(f.Translate(1990)[3], up);
    EXPECT_EQ(f.Translate(1991)[3], up + 2);
    EXPECT_EQ(vol->ReplacementGet(3, up + 1), up + 1);
}

TEST_P(Volume, UnlockedStartAtTheUbaSendsEveryUserBlockUpward) {
    Areas a;
    // Leaves no locked user blocks. Block 10 equals the unlocked start and already counts as
    // unlocked, and block 500, which goes downward with the default areas, now goes upward.
    a.unlocked = a.uba;
    Build(a);
    const u32 up = Specials() == 6 ? 8004 : 8002;
    f.Scan({{0, {10, 500}}});
    EXPECT_EQ(f.Translate(0)[0], up);
    EXPECT_EQ(f.Translate(490)[0], up + 1);
}

TEST_P(Volume, LastUserBlockAndFirstSpecial) {
    Build();
    f.Scan({{0, {7999}}});  // the unlocked area's last block
    // Logical 7989 is block 7999, directly below the RBA. It is replaced like any other unlocked
    // block, while the next logical block is already the first special.
    EXPECT_EQ(f.Translate(7989)[0], Specials() == 6 ? 8004u : 8002u);
    EXPECT_EQ(f.Translate(7989)[1], 7999u);
    EXPECT_EQ(f.Translate(7990)[0], 8000u);
}

TEST_P(Volume, ARescanPlacesAgainFromTheNewLists) {
    Build();
    f.Scan({{0, {8000, 500}}});
    EXPECT_NE(f.Translate(490)[0], 500u);
    // An empty scan must undo both effects of the first one: the replacement of block 500 and the
    // shift of the first special to 8001.
    f.Scan({});
    EXPECT_EQ(f.Translate(490)[0], 500u);
    EXPECT_EQ(vol->SpecialBlkGet(0, 0), 8000u);
}

TEST_P(Volume, DebugLineOfTheV22Placement) {
    Build();
    // Drops what Build wrote, so a match can come only from the scan.
    f.DebugClear();
    f.Scan({});
    const bool present =
        f.Debug().find(Fmt(GbbmText::kSpecialsDebug, 3, 8002, 3, 8191)) != std::string::npos;
    EXPECT_EQ(present, IsV22(GetParam()));
}

// ------------------------------------------------------------ counts and selection

TEST_P(Volume, SpecialBlocksAreSelectedWhateverTheImageSays) {
    // Everything is deselected before Build, so a block found selected afterwards was selected by
    // the scheme. The blocks on both sides of the specials must stay deselected.
    f.host().SelectAll(0, false);
    f.host().SelectAll(1, false);
    Build();
    EXPECT_EQ(f.host().Commits(), 1u);
    for (u32 b = 7990; b < 7990 + Specials(); ++b) {
        EXPECT_TRUE(f.host().Selected(1, b)) << b;
        EXPECT_TRUE(f.host().Selected(0, b)) << b;
    }
    EXPECT_FALSE(f.host().Selected(1, 7989));
    EXPECT_FALSE(f.host().Selected(1, 7990 + Specials()));
}

TEST_P(Volume, WordsPerPage) {
    Build();
    f.Scan({});
    EXPECT_EQ(f->NumWordsProgPerPageGet(0, 0), 2112u);
    // Block 7990 is the first special; it has the same page size as a user block.
    EXPECT_EQ(f->NumWordsProgPerPageGet(7990, 0), 2112u);
    EXPECT_EQ(f->NumWordsReadPerPageGet(0, 0), 2112u);
}

TEST_P(Volume, EachSocketHasItsOwnVolume) {
    Build();
    // Each socket gets a different kind of defect: a shifted head and a locked replacement, a
    // shifted top, an unlocked replacement, and none at all. State leaking between sockets would
    // show up in a neighbour's result.
    f.Scan({{0, {8000, 20}}, {1, {8191}}, {2, {2000}}, {3, {}}});
    const u32 last = Specials() - 1;  // the last special (the lowest top one)
    EXPECT_EQ(vol->SpecialBlkGet(0, 0), 8001u);
    EXPECT_EQ(vol->SpecialBlkGet(1, 0), 8000u);
    EXPECT_EQ(vol->SpecialBlkGet(1, Specials() == 6 ? 4 : 2), 8190u);
    const auto p = f.Translate(10);
    EXPECT_EQ(p[0], vol->SpecialBlkGet(0, last) - 1);
    EXPECT_EQ(p[1], 20u);
    EXPECT_EQ(p[3], 20u);
    // Block 2000 is unlocked, so it gets the block right after the last head special of its own
    // socket.
    EXPECT_EQ(f.Translate(1990)[2], vol->SpecialBlkGet(2, Specials() == 6 ? 3 : 1) + 1);
}

TEST_P(Volume, DestroyLeavesNothingBehind) {
    Build();
    f.Scan({{0, {500}}});
    // Only the fixture is asked from here on, because vol no longer points to a live scheme.
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    EXPECT_NE(f.Debug().find(BBText::kDtor), std::string::npos);
}

}  // namespace
