// "Qualcomm Multiple Partition v2.1" (115), "QMP v2.1 Enhance" (266, the same
// class) and "Trellimark R840 0.4" (182): the partition count and data offset
// settings, the moved image-part selection with its one commit, the maps
// with and without a data offset, 182's one-to-one partition 0 and its
// block-7 check, the descriptor, and the refused settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "RecordingApi.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"
#include "bbm/mpf/MpfText.h"

namespace {

using bbmtest::Fmt2;
using bbmtest::QmpName;
using bbmtest::QmpPart;
using bbmtest::RecordingApi;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;
// It still takes a partition number of its own, so placing it between two used partitions leaves a
// hole in the numbering, and the partitions after it keep their higher numbers.
const QmpPart kUnusedPart{0xFFFFFFFFu, 0xFFFFFFFFu, 0};

// "QMP Max Partitions" = parts.size(), "QMP Data Offset" = offsetBlocks
// whole blocks, partitions numbered from 0.
Settings V21(const std::vector<QmpPart>& parts, u32 offsetBlocks = 0) {
    return bbmtest::QmpV21Settings(parts, offsetBlocks);
}

// The end is exclusive, so Range(90, 128) is 90 to 127, the tail of a 128-block chip. It gives an
// empty set when lo is not below hi.
std::set<u32> Range(u32 lo, u32 hi) {  // lo..hi - 1
    std::set<u32> s;
    for (u32 b = lo; b < hi; ++b) s.insert(b);
    return s;
}
std::set<u32> Join(std::initializer_list<std::set<u32>> parts) {
    std::set<u32> s;
    for (const auto& p : parts) s.insert(p.begin(), p.end());
    return s;
}

class Qmp21 : public ::testing::Test {
protected:
    // The recorder has to be in the parameters before a test calls Build, or the scheme's calls
    // would not pass through it.
    void SetUp() override { f.params.api_p = &rec; }
    // TearDown runs before the members are destroyed, so the scheme goes away while the recorder
    // it was given still exists.
    void TearDown() override { f.Destroy(); }
    // Call this before Build. Image and device get the same size, so each device block has an
    // image block of the same number.
    void Blocks(u32 n) {
        f.params.dev_blocks = n;
        f.params.img_blocks = n;
    }
    SchemeFixture f;
    // Declared after f because its initializer calls f.host(). Members are built in declaration
    // order, so swapping the two would use f before it exists.
    RecordingApi rec{f.host()};
};

// ------------------------------------------------------------ selection

struct SelectionCase {
    const char* name;
    u32 id;
    // Counted in whole blocks here; the settings themselves carry the offset in a smaller unit, as
    // the refused value 1000 shows.
    u32 offset;
    std::vector<QmpPart> parts;
    std::set<u32> deselected;  // of 128 blocks
};

class Qmp21Selection : public Qmp21, public ::testing::WithParamInterface<SelectionCase> {};

// With offset d and a partition of length n at start s, the blocks that stay selected are s + d to
// s + d + n - 1. Everything else is switched off: the d blocks at the partition's front, its
// unused rest, and the blocks outside all partitions.
TEST_P(Qmp21Selection, OnlyTheMovedImagePartsStaySelectedWithOneCommit) {
    const SelectionCase& c = GetParam();
    Blocks(128);
    f.Build(c.id, V21(c.parts, c.offset));
    EXPECT_EQ(rec.Commits(), 1u);
    // The commit is also the last entry recorded, so no selection change may follow it. One made
    // later would not be covered by the single commit.
    EXPECT_EQ(rec.selection.back(), "C");
    for (u32 b = 0; b < 128; ++b) {
        // Both directions are checked at once: a listed block must be off and an unlisted one must
        // still be on. The erase selection, number 0, must stay untouched for the whole chip.
        EXPECT_EQ(f.host().Selected(1, b), c.deselected.count(b) == 0) << "block " << b;
        EXPECT_TRUE(f.host().Selected(0, b)) << "erase selection, block " << b;
    }
    // The head below the offset goes first, ascending.
    for (u32 b = 0; b < c.offset; ++b) EXPECT_EQ(rec.selection[b], RecordingApi::Off(b));
}

// Partition 0 has 10 blocks and 8 of data, so an offset of 2 fills it exactly and an offset of 3
// would no longer fit.
const std::vector<QmpPart> kTwo = {{0, 9, 8}, {10, 99, 80}};

// For offset 2, partition 0 keeps 2 to 9 and partition 1 keeps 12 to 91, which leaves 0, 1, 10, 11
// and 92 to 127 off. In the row with the hole, offset 1 moves the parts to 5 to 7 and 21 to 30.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Qmp21Selection,
    ::testing::Values(SelectionCase{"no_offset", 115, 0, kTwo, Join({{8, 9}, Range(90, 128)})},
                      SelectionCase{"offset_two_blocks", 115, 2, kTwo, Join({{0, 1, 10, 11}, Range(92, 128)})},
                      SelectionCase{"enhance_offset_two_blocks", 266, 2, kTwo, Join({{0, 1, 10, 11}, Range(92, 128)})},
                      SelectionCase{"trellimark_offset_two_blocks", 182, 2, kTwo, Join({{0, 1, 10, 11}, Range(92, 128)})},
                      // An unused partition between two used ones selects nothing.
                      SelectionCase{"unused_between", 115, 1, {{4, 9, 3}, kUnusedPart, {20, 39, 10}},
                                    Join({Range(0, 5), Range(8, 21), Range(31, 128)})}),
    [](const ::testing::TestParamInfo<SelectionCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ maps

struct MapCase {
    const char* name;
    u32 id;
    u32 offset;
    std::vector<QmpPart> parts;
    // Keyed by DUT index, the same index that selects a column in the wanted arrays. A DUT without
    // an entry has no bad blocks.
    bbmtest::BadBlocks bad;
    // Only the listed logical blocks are compared, so a row says nothing about the others.
    std::map<u32, std::array<u32, 4>> want;  // logical -> physical per DUT
};

class Qmp21Maps : public Qmp21, public ::testing::WithParamInterface<MapCase> {};

TEST_P(Qmp21Maps, ImageBlocksGoToEachSocketsGoodBlocksFromStart) {
    const MapCase& c = GetParam();
    Blocks(128);
    f.Build(c.id, V21(c.parts, c.offset));
    // Scan returns false here and also in the tests where a socket fails, so its result does not
    // show that the sockets passed. The empty report list does.
    EXPECT_FALSE(f.Scan(c.bad));
    EXPECT_TRUE(f.host().FailReports().empty());
    for (const auto& w : c.want) EXPECT_EQ(f.Translate(w.first), w.second) << "logical " << w.first;
}

const u32 U = kUnmapped;
const std::vector<QmpPart> kSmall = {{0, 9, 6}, {10, 99, 20}};

// In the first row DUT 1 has 12 and 13 bad, so partition 1 fills 10, 11, 14 and so on: logical 12
// lands on 14 and logical 29, its twentieth block, on 31. With 182 and offset 2 the cursor for
// partition 1 begins at 8, so a bad block 9 sends logical 11 to 10 and 12 to 11. In its partition
// 0 a bad block leaves a hole and its neighbours stay in place.
INSTANTIATE_TEST_SUITE_P(
    Offsets, Qmp21Maps,
    ::testing::Values(
        // d = 0: the QMP skip placement, partition by partition.
        MapCase{"no_offset", 115, 0, kSmall, {{1, {3, 12, 13}}},
                {{0, {0, 0, 0, 0}}, {3, {3, 4, 3, 3}}, {10, {10, 10, 10, 10}}, {12, {12, 14, 12, 12}},
                 {29, {29, 31, 29, 29}}, {100, {U, U, U, U}}}},
        // d = 2: image block start + 2 + k on the k-th good block from start;
        // the first two entries of each partition lie below its start
        // (below block 0 they wrap).
        MapCase{"offset_two", 115, 2, kSmall, {{1, {1}}},
                {{0, {0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu}},
                 {1, {U, U, U, U}},
                 {2, {0, 0, 0, 0}},
                 {3, {1, 2, 1, 1}},
                 {7, {5, 6, 5, 5}},
                 {10, {8, 8, 8, 8}},
                 {12, {10, 10, 10, 10}},
                 {31, {29, 29, 29, 29}}}},
        // A bad block just below partition 1's start does not shift it.
        MapCase{"bad_below_start", 115, 2, kSmall, {{2, {9}}}, {{11, {9, 9, 9, 9}}, {12, {10, 10, 10, 10}}}},
        // 182 steps over every listed block its cursor meets, also below
        // start; partition 0 is one to one.
        MapCase{"trellimark_bad_below_start", 182, 2, kSmall, {{2, {9}}},
                {{11, {9, 9, 10, 9}}, {12, {10, 10, 11, 10}}, {7, {5, 5, 5, 5}}}},
        MapCase{"trellimark_partition0_one_to_one", 182, 0, kSmall, {{0, {3}}, {3, {5, 12}}},
                {{3, {U, 3, 3, 3}}, {4, {4, 4, 4, 4}}, {5, {5, 5, 5, U}}, {9, {9, 9, 9, 9}}, {12, {12, 12, 12, 13}}}},
        MapCase{"trellimark_partition0_with_offset", 182, 2, kSmall, {{0, {3}}},
                {{0, {0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu}}, {5, {U, 3, 3, 3}}, {9, {7, 7, 7, 7}}}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

TEST_F(Qmp21, TrellimarkFailsASocketWithBadBlock7OncePerUsedPartitionAfterPartition0) {
    Blocks(128);
    // Four partitions are used and one is not. Partition 0 is exempt, which leaves three checks
    // and so three lines and three reports for the one bad block.
    f.Build(182, V21({{0, 9, 6}, {10, 19, 5}, kUnusedPart, {20, 29, 5}, {30, 39, 5}}));
    EXPECT_FALSE(f.Scan({{1, {7}}}));
    // The text numbers sockets the other way round from the DUT index: index 1 of 4 is printed as
    // 3, and index 0 as 4.
    const std::string line = Fmt2(Qmp21Text::kBlock7Bad, 3, 0);
    EXPECT_EQ(line, "Block#7 is bad on DUT3 \n");
    EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), line), 3);
    ASSERT_EQ(f.host().FailReports().size(), 3u);
    for (const auto& r : f.host().FailReports()) {
        EXPECT_EQ(r.op, 6u);
        // The mask has one bit per DUT index, so index 1 gives 1 << 1 = 2.
        EXPECT_EQ(r.dut_mask, 2u);
        EXPECT_EQ(r.address, 0u);
        EXPECT_EQ(r.data, 1u);
    }
    // Partition 0 has no spare check: its block 7 is simply unmapped.
    EXPECT_EQ(f.Translate(7)[1], kUnmapped);
    // The block after the bad one keeps its own number, which shows that partition 0 was not
    // shifted.
    EXPECT_EQ(f.Translate(8)[1], 8u);
}

TEST_F(Qmp21, APartitionOutOfGoodBlocksFailsItsSocketWithThePartitionsOwnNumber) {
    Blocks(128);
    // Partition 1 needs all ten of its blocks. With 15 bad only nine are left: logical 15 moves to
    // 16, 18 to 19, and 19 gets none.
    f.Build(115, V21({{0, 9, 8}, {10, 19, 10}}));
    EXPECT_FALSE(f.Scan({{0, {15}}}));
    EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), Fmt2(SmpText::kNotEnoughBlocks, 1, 4)), 1);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    // Its last logical block has no good block left in the partition.
    EXPECT_EQ(f.Translate(19)[0], kUnmapped);
    EXPECT_EQ(f.Translate(19)[1], 19u);
}

// 182's cursor also steps over the bad blocks just below a partition; when
// they push its image part past End the socket has run out of good blocks.
TEST_F(Qmp21, TrellimarkCountsTheBadBlocksItsCursorPassesBelowStart) {
    Blocks(128);
    // Partition 1 needs 8 image blocks, logical 12 to 19. For 182 the cursor starts at 8, passes 8
    // and 9, and gives 10 and 11 to the two offset entries. Logical 12 to 14 stay in place, 15 to
    // 18 go to 16 to 19, and 19 finds nothing.
    const Settings s = V21({{0, 9, 6}, {10, 19, 8}}, 2);
    const bbmtest::BadBlocks bad = {{0, {8, 9, 15}}};
    f.Build(182, s);
    EXPECT_FALSE(f.Scan(bad));
    EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), Fmt2(SmpText::kNotEnoughBlocks, 1, 4)), 1);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.Translate(19)[0], kUnmapped);  // image block 19 had no good block left
    // v2.1 does not step over them, and the socket keeps enough blocks.
    f.Build(115, s);
    // Without this the report from the 182 run could still be in the list and the check below
    // would not be about 115 alone.
    f.host().ClearFailReports();
    EXPECT_FALSE(f.Scan(bad));
    EXPECT_TRUE(f.host().FailReports().empty());
    // Logical 12 to 16 take blocks 10 to 14; then 15 is skipped, so 17, 18 and 19 take 16, 17 and
    // 18.
    EXPECT_EQ(f.Translate(19)[0], 18u);
}

// ------------------------------------------------------------ descriptor

struct DescCase {
    const char* name;
    u32 id;
    u32 width, main, spare;
    Settings extra;
    // The code is 3 on an 8-bit bus and 1 on a 16-bit bus in all the rows.
    std::map<u32, u16> codes;  // entries other than 0 before the end code (63)
};

class Qmp21Descriptor : public Qmp21, public ::testing::WithParamInterface<DescCase> {};

TEST_P(Qmp21Descriptor, SixtyFourEntriesWithTheDefaultAndTheMarkPosition) {
    const DescCase& c = GetParam();
    f.params.data_width = c.width;
    f.params.mainarea_words = c.main;
    f.params.spare_words = c.spare;
    Settings s = V21({{0, 9, 5}}, 0);
    // The extra settings go behind the partition settings, so a row without any tests the default
    // position alone.
    s.insert(s.end(), c.extra.begin(), c.extra.end());
    f.Build(c.id, s);
    EXPECT_TRUE(f->HasSpecialBBmark());
    const u16* d = f->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    // An entry missing from the row must be 0, so a stray mark at another position fails as well.
    for (u32 k = 0; k < 63; ++k) EXPECT_EQ(d[k], c.codes.count(k) ? c.codes.at(k) : 0) << k;
    EXPECT_EQ(d[63], SpecialBBMarkDescriptor::kEnd);
}

const char kPos[] = "BB Mark position";

// A configured position is added to the default one and does not replace it. On the 16-bit bus 115
// halves the setting, so 6 marks entry 3, while 182 uses 6 as it stands.
INSTANTIATE_TEST_SUITE_P(
    Geometries, Qmp21Descriptor,
    ::testing::Values(DescCase{"x8_2048", 115, 8, 2048, 64, {}, {{0, 3}}},
                      DescCase{"x8_512", 115, 8, 512, 16, {}, {{5, 3}}},
                      DescCase{"x8_512_pos0", 115, 8, 512, 16, {{kPos, 0}}, {{0, 3}, {5, 3}}},
                      DescCase{"x8_pos62", 182, 8, 2048, 64, {{kPos, 62}}, {{0, 3}, {62, 3}}},
                      DescCase{"x16_pos6_halved", 115, 16, 1024, 32, {{kPos, 6}}, {{0, 1}, {3, 1}}},
                      DescCase{"x16_pos6_word", 182, 16, 1024, 32, {{kPos, 6}}, {{0, 1}, {6, 1}}},
                      DescCase{"x16_256_default0", 266, 16, 256, 8, {}, {{0, 1}}}),
    [](const ::testing::TestParamInfo<DescCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ refusals

struct RefusedCase {
    const char* name;
    u32 id;
    Settings settings;
    std::string message;
};

class Qmp21Refused : public Qmp21, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Qmp21Refused, Error553WithTheUnitsFileAndNoSelectionChanged) {
    const RefusedCase& c = GetParam();
    Blocks(128);
    // Raised hands back the error thrown inside the call, or nothing when the build succeeds, so
    // it must be tested before it is read.
    auto e = f.Raised([&] { f.Build(c.id, c.settings); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    // 266 runs the v2.1 class: its errors carry that unit's file.
    EXPECT_EQ(e->file, bbmtest::UnitFile(c.id == 266 ? 115 : c.id));
    EXPECT_EQ(e->message, c.message);
    // This tests for a prefix: rfind with position 0 can only match at the start. The refused mark
    // position is left out of the selection check; every other refusal must come before the first
    // selection change.
    if (c.message.rfind("BB Mark", 0) != 0) {
        EXPECT_TRUE(rec.selection.empty());
    }
}

// The list is taken by value, so the shared kGood stays intact for the other rows.
Settings Without(Settings s, const std::string& name) {
    s.erase(std::remove_if(s.begin(), s.end(), [&](const auto& v) { return v.first == name; }), s.end());
    return s;
}
// Only an entry that is already there is changed. A name that is not in the list leaves the
// settings as they were, so this cannot add one.
Settings With(Settings s, const std::string& name, u32 value) {
    for (auto& v : s)
        if (v.first == name) v.second = value;
    return s;
}

// Must stay below kTwo: objects at namespace scope in one file are initialized from top to bottom,
// and this one copies kTwo's partitions.
const Settings kGood = V21(kTwo, 2);

// The limits are met closely: 129 partitions or an end of 129 against 128 blocks, and a length of
// 89 plus offset 2 = 91 against the 90 blocks of partition 1.
INSTANTIATE_TEST_SUITE_P(
    Settings_, Qmp21Refused,
    ::testing::Values(
        RefusedCase{"offset_not_whole_blocks", 115, With(kGood, Qmp21Text::kSettingDataOffset, 1000),
                    Qmp21Text::kNotBlockOffset},
        RefusedCase{"no_partitions", 115, With(kGood, Qmp21Text::kSettingMaxPartitions, 0), Qmp21Text::kNoPartitions},
        RefusedCase{"more_partitions_than_blocks", 266, With(kGood, Qmp21Text::kSettingMaxPartitions, 129),
                    "QMP Max Partitions 129 exceeds the blocks of the device."},
        RefusedCase{"count_missing", 115, Without(kGood, Qmp21Text::kSettingMaxPartitions),
                    "Missing parameter: QMP Max Partitions"},
        RefusedCase{"offset_missing", 182, Without(kGood, Qmp21Text::kSettingDataOffset),
                    "Missing parameter: QMP Data Offset"},
        RefusedCase{"last_partition_missing", 115, Without(kGood, "QMP Partition 1 Length"),
                    "Missing parameter: QMP Partition 1 Length"},
        RefusedCase{"end_past_device", 115, With(kGood, "QMP Partition 1 End", 129),
                    "Partition End Address exceeds device size."},
        // Length 8 + d 2 = the size of partition 0: accepted; 9 + 2 is not.
        RefusedCase{"length_and_offset_past_end", 115, With(kGood, "QMP Partition 0 Length", 9),
                    "QMP Partition 0 Length and the data offset exceed the partition."},
        RefusedCase{"trellimark_length_and_offset_past_end", 182, With(kGood, "QMP Partition 1 Length", 89),
                    "QMP Partition 1 Length and the data offset exceed the partition."},
        RefusedCase{"out_of_order", 115, With(kGood, "QMP Partition 1 Start", 5),
                    "QMP Partition 1 starts at or below the end of QMP Partition 0."},
        RefusedCase{"mark_position_63", 115, [] {
                        // The mark position is not among the settings in kGood, so it has to be
                        // appended to a copy.
                        Settings s = kGood;
                        s.push_back({kPos, 63});
                        return s;
                    }(),
                    "BB Mark position 63 is past the special BB mark descriptor (at most 62)."}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(Qmp21, MarkPositionOnA16BitBusIsRefusedByItsEntry) {
    f.params.data_width = 16;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    Settings s = V21({{0, 9, 5}});
    // Keep this as the last entry, because the later change to 126 goes through back().
    s.push_back({kPos, 125});  // word 62 for 115, entry 125 for 182
    // 115 halves 125 to 62, the last entry before the end code, and accepts it. 182 takes 125
    // unhalved and refuses it. With 126 the half is 63, the end code's own place, so 115 refuses
    // too, and its message names the halved value.
    EXPECT_FALSE(f.Raised([&] { f.Build(115, s); }));
    EXPECT_EQ(f->GetSpecialBBmark()[62], 1u);
    auto e = f.Raised([&] { f.Build(182, s); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "BB Mark position 125 is past the special BB mark descriptor (at most 62).");
    s.back().second = 126;  // word 63
    e = f.Raised([&] { f.Build(115, s); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "BB Mark position 63 is past the special BB mark descriptor (at most 62).");
}

// ------------------------------------------------------------ memory

TEST_F(Qmp21, ASecondInitializeGivesTheEarlierTableBackAndTakesTheNewCount) {
    Blocks(128);
    f.Build(115, V21(kTwo));
    // Taken after the first build, so an equal count after the second Initialize means the old
    // partition table was released when the new one was made.
    const size_t live = f.host().LiveBuffers();
    f.Set(V21({{0, 9, 4}, {10, 19, 4}, {20, 29, 4}}));
    f->Initialize();
    EXPECT_EQ(f.host().LiveBuffers(), live);
    const auto* parts = f.As<BBMgr_QualcommMPF_21>().Partitions();
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->Count(), 3u);
    // Exactly the new count, not the earlier two nor a grown reserve.
    EXPECT_EQ(parts->Capacity(), 3u);
    EXPECT_FALSE(f.Scan({}));
    // Logical 25 lies in the third partition, which only the new settings have.
    EXPECT_EQ(f.Translate(25)[2], 25u);
    f.DebugClear();
    f.Destroy();
    EXPECT_NE(f.Debug().find(Qmp21Text::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST_F(Qmp21, NoHostMemoryForAMapOrTheDescriptorGives553) {
    Blocks(128);
    // The three starting points make the build fail at different depths, with nothing or with
    // several buffers already held.
    for (long from : {0L, 3L, 4L}) {
        SCOPED_TRACE(from);
        // The count restarts for each round, so the failing position is relative to this build and
        // not to the one before.
        rec.allocs = 0;
        rec.fail_alloc_from = from;
        auto e = f.Raised([&] { f.Build(182, V21(kTwo)); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(182));
        EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
        // Failing is switched off again before the clean-up, and the leak check then shows that a
        // half-finished build gave back what it had taken.
        rec.fail_alloc_from = -1;
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Qmp21, DestructorLinesOfEachClass) {
    const std::pair<u32, const char*> cases[] = {
        {115, Qmp21Text::kDtor}, {266, Qmp21Text::kDtor}, {182, Qmp21Text::kDtorTrellimark}};
    for (const auto& c : cases) {
        f.Build(c.first, V21(kTwo));
        // Drops the text printed while building, so the destructor's line must be the very first
        // thing in the buffer.
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug().rfind(c.second, 0), 0u) << c.first << ": " << f.Debug();
        // For 182 the v2.1 line may not be directly followed by a line of the other class, so this
        // catches the two lines in the wrong order.
        EXPECT_EQ(f.Debug().find("BBMgr_QualcommMPF_21: dtor\nBBMgr_TM"), std::string::npos);
    }
}

}  // namespace
