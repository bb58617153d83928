// "Multi bad block scheme multi partition style" (243) on the simulated
// programmer: partitions in place block by block, in place by pairs and
// skipped, checked on the chips' bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/mpf/MpfText.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;

struct MbbsPart {
    u32 start, length, size;
};

void SetParts(ChipJob& job, const std::vector<MbbsPart>& parts) {
    for (size_t j = 0; j < parts.size(); ++j) {
        char name[64];
        std::snprintf(name, sizeof name, MbbsText::kSettingStart, (int)j);
        job.Set(name, parts[j].start);
        std::snprintf(name, sizeof name, MbbsText::kSettingLength, (int)j);
        job.Set(name, parts[j].length);
        std::snprintf(name, sizeof name, MbbsText::kSettingSize, (int)j);
        job.Set(name, parts[j].size);
    }
}

std::string Boundary(int j) {
    char name[64];
    std::snprintf(name, sizeof name, MbbsText::kSettingBoundary, j);
    return name;
}

const auto kImage = chipjob::Pattern(243);

class Mbbs243 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(job.Load());
        job.Scheme(243);
    }
    std::string Error553(const char* msg) {
        return std::string("Initialize: error 553 ") + bbmtest::UnitFile(243) + " " + msg;
    }
    ChipJob job;
};

// The job a user runs: P0 in place, P1 by pairs, P2 skipped; socket 2 (DUT
// index 2) has bad blocks 5, 11 and 15.
TEST_F(Mbbs243, InPlacePairsAndSkipOnTheChips) {
    SetParts(job, {{0, 10, 10}, {10, 4, 4}, {14, 10, 16}});
    job.Image(24, kImage);
    job.FactoryBad({{2, {5, 11, 15}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(up, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    for (unsigned d = 0; d < 4; ++d) {
        if (d == 2) continue;
        for (u32 b = 0; b < 24; ++b) EXPECT_EQ(job.Holds(d, b, b, kImage), "");
        EXPECT_TRUE(job.chip(d).BlockErased(24));
    }
    // Socket 2: nothing for 5, 10 and 11 (10 and 11 make one pair).
    for (u32 b : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u, 14u}) EXPECT_EQ(job.Holds(2, b, b, kImage), "");
    EXPECT_TRUE(job.chip(2).BlockErased(10));
    for (u32 l = 15; l < 24; ++l) EXPECT_EQ(job.Holds(2, l + 1, l, kImage), "");
    job.Destroy();
    EXPECT_EQ(job.Leaks(), "");
}

// A BBS 1 partition without a good block fails the socket and ends the
// in-place step; the pair partition after it is placed all the same.
TEST_F(Mbbs243, InPlacePartitionWithoutGoodBlockFailsTheSocket) {
    SetParts(job, {{2, 2, 2}, {4, 2, 2}});
    job.Set(Boundary(0), 0);
    job.Set(Boundary(1), 1);
    job.Image(6, kImage);
    job.FactoryBad({{1, {2, 3}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(up, "");
    char line[96];
    std::snprintf(line, sizeof line, QmpText::kNotEnoughBlocksSkt, 0, 3);
    EXPECT_EQ(job.EventCount(line), 1u);
    ASSERT_EQ(job.host().FailReports().size(), 1u);
    EXPECT_EQ(job.host().FailReports()[0].dut_mask, 1u << 1);
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    // The pair step is not ended by the failure of the in-place one.
    for (unsigned d = 0; d < 4; ++d)
        for (u32 b : {4u, 5u}) EXPECT_EQ(job.Holds(d, b, b, kImage), "");
}

// Unused partitions inside the pair range (a boundary set past the used
// partitions) are passed over: the partitions before them are placed as
// before.
TEST_F(Mbbs243, UnusedPairPartitionIsPassedOver) {
    job.Set(Boundary(0), 0);
    job.Set(Boundary(1), 3);
    SetParts(job, {{0, 2, 2}, {2, 4, 4}});
    job.Image(8, kImage);
    job.FactoryBad({{0, {4}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(up, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    const std::string r = job.Run({job.Window(0, 6)});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    for (u32 b : {0u, 1u, 2u, 3u}) EXPECT_EQ(job.Holds(0, b, b, kImage), "");
    EXPECT_TRUE(job.chip(0).BlockErased(5));
    for (u32 b : {0u, 1u, 2u, 3u, 4u, 5u}) EXPECT_EQ(job.Holds(1, b, b, kImage), "");
    for (u32 b = 6; b < 8; ++b) EXPECT_TRUE(job.chip(1).BlockErased(b));
}

struct RefusedCase {
    const char* name;
    std::vector<MbbsPart> parts;
    std::vector<std::pair<int, u32>> boundaries;
    const char* message;
};

class Mbbs243Refused : public Mbbs243, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Mbbs243Refused, Raises553) {
    const RefusedCase& c = GetParam();
    SetParts(job, c.parts);
    for (const auto& b : c.boundaries) job.Set(Boundary(b.first), b.second);
    job.Image(4, kImage);
    EXPECT_EQ(job.Start(), Error553(c.message));
    job.Destroy();
    EXPECT_EQ(job.Leaks(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mbbs243Refused,
    ::testing::Values(
        RefusedCase{"P2OverlapsP1", {{0, 4, 4}, {4, 4, 4}, {7, 2, 2}}, {}, MbbsText::kOverlap},
        RefusedCase{"LengthAboveSize", {{0, 5, 4}}, {}, MbbsText::kSizeTooSmall},
        RefusedCase{"OddPairPartition", {{0, 4, 4}, {4, 3, 3}}, {}, MbbsText::kPairsOdd},
        RefusedCase{"BoundaryAbove15", {{0, 4, 4}}, {{1, 16}}, MbbsText::kBoundaryError},
        RefusedCase{"BoundaryNotAboveTheOneBefore", {{0, 4, 4}}, {{0, 3}, {1, 3}}, MbbsText::kBoundaryError}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// Partition 1 overlapping partition 0 is accepted.
TEST_F(Mbbs243, P1OverlappingP0IsAccepted) {
    SetParts(job, {{0, 4, 4}, {2, 2, 2}});
    job.Image(4, kImage);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP();
    EXPECT_EQ(up, "");
}

}  // namespace

namespace {

// Main areas other than 512, 2048 or 4096 bytes are refused (the special
// mark has no length for them); 249 serves 2048-byte pages only.
TEST(MbbsPageSizes, OtherMainAreasAreRefused) {
    struct {
        u32 id, main, spare;
        const char* message;
    } cases[] = {{243, 8192, 256, QmpText::kPageSizeNotSupported},
                 {243, 1024, 32, QmpText::kPageSizeNotSupported},
                 {249, 4096, 128, MbbsText::kOnlyLargePage},
                 {249, 512, 16, MbbsText::kOnlyLargePage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main);
        bbmtest::SchemeFixture f;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        auto e = f.Raised([&] { f.Build(c.id); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        EXPECT_EQ(e->message, c.message);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
    for (u32 main : {512u, 4096u}) {
        bbmtest::SchemeFixture f;
        f.params.mainarea_words = main;
        f.params.spare_words = main / 32;
        EXPECT_FALSE(f.Raised([&] { f.Build(243); }));
    }
}

// 249's groups of G: a Size that is not a multiple of G ends the last group
// at End; an unused in-place partition fails every socket; a search area
// with one good block leaves the mirror without a block.
TEST(Mbbs249Maps, GroupsUnusedPartitionsAndTableBlocks) {
    const u32 N = 8192;
    {
        bbmtest::SchemeFixture f;
        f.Build(249, {{"ALG_MBBS: Partition 0 Start", 0}, {"ALG_MBBS: Partition 0 Length", 6},
                      {"ALG_MBBS: Partition 0 Size", 7}, {"BB-Table reserved block number", 2}});
        f.Scan({{1, {6}}, {2, {3, 4, 5}}, {3, {N - 1}}});
        const auto t6 = f.Translate(6);
        EXPECT_EQ(t6[0], 6u);
        EXPECT_EQ(t6[1], BadBlockMgr::BLOCK_UNMAPPED);  // the group {6} has no good block
        EXPECT_EQ(f.Translate(7)[0], BadBlockMgr::BLOCK_UNMAPPED);  // past End
        EXPECT_EQ(f.Translate(3)[2], BadBlockMgr::BLOCK_UNMAPPED);
        // The failure of group 3..5 on DUT 2 ends its step: 6 stays unmapped.
        EXPECT_EQ(f.Translate(6)[2], BadBlockMgr::BLOCK_UNMAPPED);
        EXPECT_EQ(f.Translate(N - 1)[3], N - 2);
        EXPECT_EQ(f.Translate(N - 2)[3], BadBlockMgr::BLOCK_UNMAPPED);
        EXPECT_EQ(f.Translate(N - 2)[0], N - 2);
        std::vector<u8> masks;
        for (const auto& r : f.host().FailReports()) masks.push_back(r.dut_mask);
        EXPECT_EQ(masks, (std::vector<u8>{0x2, 0x4}));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
    {
        bbmtest::SchemeFixture f;
        f.Build(249);
        f.Scan({});
        // Partition 0 is unused: every socket fails at it.
        std::vector<u8> masks;
        for (const auto& r : f.host().FailReports()) masks.push_back(r.dut_mask);
        EXPECT_EQ(masks, (std::vector<u8>{0x1, 0x2, 0x4, 0x8}));
    }
}

}  // namespace
