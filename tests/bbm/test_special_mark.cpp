// The standard special bad-block-mark descriptor, as scheme 66 builds it
// from the bus width, the page size and the three mark settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SchemeFixture.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;

// Builds scheme 66 through SchemeFixture from one small partition plus the mark settings under
// test, then compares all 64 descriptor entries with a vector expanded from a few listed ones.
// Setups that must be refused are caught through Raised and checked for code, unit file and
// message, and for leaks once the fixture is destroyed. The last test calls the fill function
// directly, where a refusal is a returned status instead of a raised error.
const std::string kFile = bbmtest::UnitFile(66);

// One partition over blocks 0..9, the least scheme 66 needs.
Settings OnePartition() {
    // Start, end and length are in pages, with an inclusive end: at 64 pages a block, 639 is the
    // last page of block 9 and 320 pages are 5 blocks.
    return {{SmpText::kSettingNumber, 1},
            {"SMP Partition 1 Start", 0},
            {"SMP Partition 1 End", 639},
            {"SMP Partition 1 Length", 320}};
}

std::string Fmt(const char* fmt, unsigned a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

struct MarkCase {
    const char* what;
    u8 width;       // bus bits
    // Counted in bus words, not bytes: a 2048-byte page is 2048 on 8 bits but 1024 on 16 bits.
    u32 mainWords;  // main-area bus words
    Settings settings;
    std::vector<std::pair<u32, u16>> set;  // entries other than 0 (63 is always 0x000F)
};

TEST(StandardSpecialMark, Descriptors) {
    // Entry 0 is set in each case and entry 5 only for 512-byte pages. On 8 bits the value stays
    // 3; on 16 bits mask 0 gives 1, mask 1 gives 3 and mask 2 gives 5, in all set entries alike,
    // so offset 3 with mask 1 on 256 words puts 3 in entries 0, 3 and 5.
    const std::vector<MarkCase> cases = {
        {"8-bit large page", 8, 2048, {}, {{0, 3}}},
        {"8-bit 512-byte page", 8, 512, {}, {{0, 3}, {5, 3}}},
        {"8-bit masks ignored",
         8,
         2048,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}},
         {{0, 3}, {7, 3}}},
        {"8-bit offset without valid", 8, 2048, {{"Bad Block Marker Offset", 7}}, {{0, 3}}},
        {"16-bit large page", 16, 1024, {}, {{0, 1}}},
        {"16-bit 512-byte page", 16, 256, {}, {{0, 1}, {5, 1}}},
        {"16-bit whole word",
         16,
         1024,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}},
         {{0, 1}, {3, 1}}},
        {"16-bit low byte small page",
         16,
         256,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {3, 3}, {5, 3}}},
        {"16-bit high byte",
         16,
         1024,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {2, 5}}},
        {"offset 62", 8, 2048, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}}, {{0, 3}, {62, 3}}},
    };
    for (const MarkCase& c : cases) {
        SchemeFixture g;
        g.params.data_width = c.width;
        g.params.mainarea_words = c.mainWords;
        // One spare word per 32 main words: 2048 gives 64, 256 gives 8.
        g.params.spare_words = c.mainWords / 32;
        Settings s = OnePartition();
        s.insert(s.end(), c.settings.begin(), c.settings.end());
        g.Build(66, s);
        const u16* d = g->GetSpecialBBmark();
        ASSERT_NE(d, nullptr) << c.what;
        // Starting from zeros makes a mark in an unlisted entry fail the comparison too.
        std::vector<u16> want(64, 0);
        want[63] = 0x000F;
        for (const auto& e : c.set) want[e.first] = e.second;
        EXPECT_EQ(std::vector<u16>(d, d + 64), want) << c.what;
    }
}

TEST(StandardSpecialMark, Refusals) {
    struct Case {
        const char* what;
        u8 width;
        Settings settings;
        std::string message;
    };
    // Offset 62 passes in the test above; 63 is the first refused, since that entry holds 0x000F.
    // A valid flag of 2 counts as set just like 1.
    const std::vector<Case> cases = {
        {"offset 63",
         8,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
         Fmt(SpecialMarkText::kOffsetPastDescriptor, 63u)},
        {"offset far past",
         16,
         {{"Special BB Mark Valid", 2}, {"Bad Block Marker Offset", 4000}},
         Fmt(SpecialMarkText::kOffsetPastDescriptor, 4000u)},
        {"32-bit bus", 32, {}, SpecialMarkText::kBadDataWidth},
    };
    for (const Case& c : cases) {
        SchemeFixture g;
        g.params.data_width = c.width;
        Settings s = OnePartition();
        s.insert(s.end(), c.settings.begin(), c.settings.end());
        auto err = SchemeFixture::Raised([&] { g.Build(66, s); });
        ASSERT_TRUE(err) << c.what;
        EXPECT_EQ(err->code, 553u) << c.what;
        EXPECT_EQ(err->file, kFile) << c.what;
        EXPECT_EQ(err->message, c.message) << c.what;
        // Destroy comes before Leaks, so whatever the refused build had allocated must be released
        // by then.
        g.Destroy();
        EXPECT_EQ(g.Leaks(), "") << c.what;
    }
    // Without the valid flag a large offset is not used and passes.
    SchemeFixture g;
    Settings s = OnePartition();
    s.push_back({"Bad Block Marker Offset", 63});
    g.Build(66, s);
    EXPECT_EQ(g->GetSpecialBBmark()[63], 0x000F);
}

TEST(StandardSpecialMark, FillStatus) {
    u16 entries[64];
    // The second argument is the bus word size in bytes, so 4 stands for the 32-bit bus.
    EXPECT_EQ(StandardSpecialBBMarkFill(entries, 4, 2048, 0, 0, 0), kSpecialMarkBadWidth);
    EXPECT_EQ(StandardSpecialBBMarkFill(entries, 1, 2048, 1, 63, 0), kSpecialMarkBadOffset);
    ASSERT_EQ(StandardSpecialBBMarkFill(entries, 2, 1024, 1, 9, 1), kSpecialMarkOk);
    EXPECT_EQ(entries[0], 3);
    EXPECT_EQ(entries[9], 3);
    EXPECT_EQ(entries[63], 0x000F);
}

}  // namespace
