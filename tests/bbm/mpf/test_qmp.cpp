// "Qualcomm Multiple Partition style" (scheme 26): the partition settings,
// the gap deselection with its commits, the per-socket maps around bad
// blocks, failed sockets, the descriptor for each page geometry, and the
// refused settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "RecordingApi.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"

namespace {

using bbmtest::Fmt2;
using bbmtest::QmpName;
using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::RecordingApi;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

// The value Translate gives for a DUT that has no physical block behind a logical one. The maps
// are per socket, so one logical block can be unmapped on one DUT and mapped on the others.
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

// The overload is picked by the count of numbers, so the format must hold exactly that many
// integer conversions. Text past 159 characters would be cut by snprintf.
std::string Fmt(const char* fmt, unsigned a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}
std::string Fmt(const char* fmt, unsigned a, unsigned b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Deselection of hi - 1 down to lo.
void Down(std::vector<std::string>& v, u32 hi, u32 lo) {
    // The test compares before it decrements, so the body sees hi - 1 first and lo last: Down(v,
    // 8, 0) records 7 to 0 and stops there although b is unsigned. Equal bounds record nothing.
    for (u32 b = hi; b-- > lo;) v.push_back(RecordingApi::Off(b));
}

// The (l - start)-th good block of a socket at or above start, unmapped past end.
u32 Expected(const std::vector<u32>& bad, const QmpPart& p, u32 l) {
    // k is the logical number the next good block will get, and only good blocks advance it. With
    // bad blocks 9, 20, 21, 22 and a partition 10..49, logical 20 finds k at 20 when phys reaches
    // 23. Block 9 lies below start and shifts nothing.
    u32 k = p.start;
    for (u32 phys = p.start; phys <= p.end; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        if (k == l) return phys;
        ++k;
    }
    return kUnmapped;
}

// Fixture for the scheme 26 tests. A test sets the geometry in f.params, calls Build, and then
// mostly reads either the deselections and commits that rec logged or the maps that Scan filled.
// Scan returns true when the job must stop, so the usual expectation is false.
class Qmp : public ::testing::Test {
protected:
    // The recorder has to be in place before Build, because the block deselection takes place
    // while the scheme is being initialized.
    void SetUp() override { f.params.api_p = &rec; }
    // Members are destroyed in reverse order, so rec would go before f. Destroying the scheme here
    // ends it while the recorder it was given still exists.
    void TearDown() override { f.Destroy(); }

    BadBlockMgr& Build(const std::vector<QmpPart>& parts, const Settings& extra = {}) {
        Settings s = QmpSettings(parts);
        s.insert(s.end(), extra.begin(), extra.end());
        return f.Build(26, s);
    }
    // Call this before Build: the tail deselection and the End check both work from the device's
    // block count. Tests that leave it out run with 8192 blocks.
    void Blocks(u32 n) {
        f.params.dev_blocks = n;
        f.params.img_blocks = n;
    }
    // The cast yields null for any other scheme, so use this only after a Build that succeeded and
    // before Destroy. Partition indexes in the model start at 0, while the settings and messages
    // count from 1.
    const QmpPartitionModel& Model() { return dynamic_cast<QmpPartitionScheme*>(f.scheme())->Partitions(); }

    // Every DUT's map against the expected placement of `parts`.
    void ExpectMaps(const std::vector<QmpPart>& parts, const bbmtest::BadBlocks& bad) {
        // The logical blocks outside all partitions are checked too and must be unmapped on each
        // DUT. The partitions passed in must not overlap, or the later one would decide the
        // expectation.
        for (u32 l = 0; l < f.params.dev_blocks; ++l) {
            const auto phys = f.Translate(l);
            for (unsigned d = 0; d < 4; ++d) {
                const std::vector<u32> b = bad.count(d) ? bad.at(d) : std::vector<u32>();
                u32 want = kUnmapped;
                for (const QmpPart& p : parts)
                    if (l >= p.start && l <= p.end) want = Expected(b, p, l);
                // ASSERT leaves the helper at the first mismatch, since one wrong shift would
                // otherwise be reported for each following block.
                ASSERT_EQ(phys[d], want) << "logical " << l << " DUT " << d;
            }
        }
    }

    SchemeFixture f;
    RecordingApi rec{f.host()};
};

TEST_F(Qmp, TwoPartitionsDeselectTheirSpareBlocksAndTheTailWithSixteenCommits) {
    Blocks(1024);
    Build({{0, 99, 90}, {100, 199, 50}});
    // Partitions are handled from 16 down to 1 with one commit each, even when there is nothing to
    // deselect. Partition 2's data ends at 100 + 50 = 150, so the first unused partition, 3, takes
    // 1024 - 150 = 874 blocks. Partition 1 leaves 100 - 90 = 10 spares. The commits add up to 13 +
    // 1 + 1 + 1 = 16.
    std::vector<std::string> want(13, "C");  // partitions 16 .. 4: nothing
    Down(want, 1024, 150);                   // partition 3 unused: the tail behind partition 2's data
    want.push_back("C");
    Down(want, 100, 90);  // partition 2: partition 1's spare blocks
    want.push_back("C");
    want.push_back("C");  // partition 1 starts at block 0
    EXPECT_EQ(rec.selection, want);
    EXPECT_EQ(f.host().Commits(), 16u);
    for (u32 b = 0; b < 1024; ++b) {
        // Only selection 1 may lose blocks. Selection 0 governs the erase and must keep the whole
        // device, spare blocks included.
        EXPECT_EQ(f.host().Selected(1, b), b < 90 || (b >= 100 && b < 150)) << b;
        EXPECT_TRUE(f.host().Selected(0, b)) << "erase selection, block " << b;
    }
    EXPECT_EQ(Model().Gap(2), 874u);
    EXPECT_EQ(Model().Gap(1), 10u);
    EXPECT_EQ(Model().Gap(0), 0u);
}

TEST_F(Qmp, TheHeadInFrontOfPartitionOneIsDeselectedLast) {
    Build({{8, 99, 90}});
    // Eight deselections and one commit make nine entries; the check keeps the iterator arithmetic
    // below inside the vector.
    ASSERT_GE(rec.selection.size(), 9u);
    std::vector<std::string> tail(rec.selection.end() - 9, rec.selection.end());
    std::vector<std::string> want;
    Down(want, 8, 0);
    want.push_back("C");
    EXPECT_EQ(tail, want);
    for (u32 b = 0; b < 8; ++b) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    EXPECT_TRUE(f.host().Selected(1, 8));
    EXPECT_EQ(Model().Gap(0), 8u);
}

// With no unused partition left to own the tail, partition 16's step does two jobs under one
// commit: first the blocks from 150 + 5 = 155 to the device end, then partition 15's spares 149 to
// 145. The count of commits is still 16.
TEST_F(Qmp, SixteenUsedPartitionsDeselectTheTailBehindTheLastFirst) {
    std::vector<QmpPart> parts;
    for (u32 j = 0; j < 16; ++j) parts.push_back({j * 10, j * 10 + 9, 5});
    Build(parts);
    std::vector<std::string> want;
    Down(want, 8192, 155);
    Down(want, 150, 145);
    want.push_back("C");
    for (u32 j = 14; j >= 1; --j) {
        Down(want, j * 10, j * 10 - 5);
        want.push_back("C");
    }
    want.push_back("C");
    EXPECT_EQ(rec.selection, want);
}

TEST_F(Qmp, NoUsedPartitionLeavesNoBlockSelectedAndNothingMapped) {
    Blocks(256);
    Build({});
    EXPECT_EQ(rec.Commits(), 16u);
    for (u32 b = 0; b < 256; ++b) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    // A layout without partitions is not an error: the scan lets the job go on, with each logical
    // block unmapped.
    EXPECT_FALSE(f.Scan({}));
    for (u32 l = 0; l < 256; ++l) EXPECT_EQ(f.Translate(l), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
}

// Partition 2 uses all of its 100 blocks, so it has no spares. Bad block 150 leaves DUT 0 with 99
// good ones, one too few, and a single report must name that socket alone.
TEST_F(Qmp, FullPartitionStaysSelectedAndOneBadBlockFailsItsSocket) {
    Build({{0, 99, 90}, {100, 199, 100}, {200, 299, 50}});
    for (u32 b = 100; b < 200; ++b) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    EXPECT_FALSE(f.Scan({{0, {150}}}));
    const std::string line = Fmt2(QmpText::kNotEnoughBlocksSkt, 1, 4);
    EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), line), 1);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    const auto& r = f.host().FailReports()[0];
    EXPECT_EQ(r.op, 6u);
    EXPECT_EQ(r.dut_mask, 1u);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(r.data, 1u);
}

TEST_F(Qmp, MapsStepOverEachSocketsOwnBadBlocks) {
    const std::vector<QmpPart> parts = {{10, 49, 30}, {50, 99, 40}};
    // DUT 0: a bad block just below partition 1 and a run of three inside
    // it; DUT 3: one bad block in partition 2; DUT 1 and 2: none.
    const bbmtest::BadBlocks bad = {{0, {9, 20, 21, 22}}, {3, {55}}};
    Build(parts);
    EXPECT_FALSE(f.Scan(bad));
    EXPECT_TRUE(f.host().FailReports().empty());
    EXPECT_EQ(f.Translate(10)[0], 10u);
    EXPECT_EQ(f.Translate(19)[0], 19u);
    EXPECT_EQ(f.Translate(20)[0], 23u);
    EXPECT_EQ(f.Translate(20)[1], 20u);
    EXPECT_EQ(f.Translate(55)[3], 56u);
    EXPECT_EQ(f.Translate(55)[0], 55u);
    EXPECT_EQ(f.Translate(5), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
    EXPECT_EQ(f.Translate(100), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
    ExpectMaps(parts, bad);
    // Bad block 9 lies in front of partition 1 and is not counted, which leaves 20, 21 and 22.
    EXPECT_EQ(Model().Bad(0, 0), 3u);
    EXPECT_EQ(Model().Bad(3, 1), 1u);
    EXPECT_EQ(Model().Bad(1, 0), 0u);

    // A second power-up with other bad blocks gives fresh maps.
    const bbmtest::BadBlocks bad2 = {{1, {12}}};
    // The same scheme object is scanned again without a Build. A map that kept its earlier
    // contents would still show DUT 0's shift at logical 20.
    EXPECT_FALSE(f.Scan(bad2));
    ExpectMaps(parts, bad2);
}

// A partition that runs out of good blocks fails only its socket; its last
// logical blocks stay unmapped instead of reaching the next partition.
TEST_F(Qmp, ASocketOutOfGoodBlocksFailsAndGetsNoBlockPastThePartition) {
    // On DUT 2, partition 2 keeps 20 and 24..29, seven good blocks for a length of 9, so logical
    // 26 gets 29 and 27 to 29 get nothing. DUT 1 also has a bad block, but its nine good ones
    // cover the length of 8, so it does not fail.
    const std::vector<QmpPart> parts = {{10, 19, 8}, {20, 29, 9}, {30, 39, 5}};
    const bbmtest::BadBlocks bad = {{2, {21, 22, 23}}, {1, {15}}};
    Build(parts);
    EXPECT_FALSE(f.Scan(bad));
    EXPECT_EQ(f.Events().back(), Fmt2(QmpText::kNotEnoughBlocksSkt, 1, 2));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 4u);
    EXPECT_EQ(f.Translate(26)[2], 29u);
    for (u32 l = 27; l <= 29; ++l) EXPECT_EQ(f.Translate(l)[2], kUnmapped) << l;
    ExpectMaps(parts, bad);
}

TEST_F(Qmp, TheLastPartitionNeverMapsPastTheDevice) {
    Blocks(1024);
    // DUT 0 has 24 - 6 = 18 good blocks here for a length of 20. They serve logical 1000 to 1017,
    // the last one at physical 1023, the end of the device.
    const std::vector<QmpPart> parts = {{0, 999, 900}, {1000, 1023, 20}};
    const bbmtest::BadBlocks bad = {{0, {1010, 1011, 1012, 1013, 1014, 1015}}};
    Build(parts);
    EXPECT_FALSE(f.Scan(bad));
    EXPECT_EQ(f.Events().back(), Fmt2(QmpText::kNotEnoughBlocksSkt, 1, 4));
    for (u32 l = 1000; l < 1024; ++l) {
        const u32 p = f.Translate(l)[0];
        EXPECT_TRUE(p == kUnmapped || p < 1024) << l;
    }
    EXPECT_EQ(f.Translate(1017)[0], 1023u);
    EXPECT_EQ(f.Translate(1018)[0], kUnmapped);
    ExpectMaps(parts, bad);
}

TEST_F(Qmp, NoMapIsBuiltWhenTheBaseCheckStopsTheJob) {
    // With this answer to the fail report, bad block 0 on DUT 1 makes Scan return true. The maps
    // must then still be unmapped, even for DUT 0, which has no bad block.
    f.host().Config().fail_report_answer = false;
    Build({{0, 99, 90}});
    EXPECT_TRUE(f.Scan({{1, {0}}}));
    EXPECT_EQ(f.Translate(5)[0], kUnmapped);
}

TEST_F(Qmp, CountsAndMarkQueries) {
    Build({{0, 99, 90}});
    EXPECT_EQ(f->NumBlocksProgGet(), 8192u);
    EXPECT_EQ(f->NumBlocksReadGet(), 8192u);
    EXPECT_TRUE(f->HasSpecialBBmark());
    EXPECT_FALSE(f->FillBadBlocksWithZeros());
}

// ---- descriptor ----

struct DescCase {
    // One geometry and its expected descriptor. len counts 16-bit entries including the end code,
    // one per spare byte, so a spare of 32 words on a 16-bit bus gives 64.
    const char* name;
    u8 width;
    u32 main, spare;
    Settings extra;
    u32 len;
    std::map<u32, u16> codes;  // entries other than 0 before the end code
};

class QmpDescriptor : public Qmp, public ::testing::WithParamInterface<DescCase> {};

TEST_P(QmpDescriptor, HasOneCodePerSpareByte) {
    const DescCase& c = GetParam();
    f.params.data_width = c.width;
    f.params.mainarea_words = c.main;
    f.params.spare_words = c.spare;
    Build({{0, 99, 90}}, c.extra);
    const u16* d = f->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    for (u32 k = 0; k + 1 < c.len; ++k) EXPECT_EQ(d[k], c.codes.count(k) ? c.codes.at(k) : 0) << k;
    EXPECT_EQ(d[c.len - 1], SpecialBBMarkDescriptor::kEnd);
}

const char kValid[] = "Special BB Mark Valid";
const char kOffset[] = "Bad Block Marker Offset";
const char kMasks[] = "Bad Block Mark Masks";

// The mark offset adds an entry to the default ones and counts only when the valid setting is 1:
// offset 70 would not fit a 64-entry descriptor, yet passes with valid 0. The masks change the
// code only on a 16-bit bus, where 1 gives 3, 2 gives 5 and 7 gives 1, for the default entries as
// well.
INSTANTIATE_TEST_SUITE_P(
    Geometries, QmpDescriptor,
    ::testing::Values(DescCase{"x8_2048", 8, 2048, 64, {}, 64, {{0, 3}}},
                      DescCase{"x8_512", 8, 512, 16, {}, 16, {{0, 3}, {5, 3}}},
                      DescCase{"x8_4096_offset", 8, 4096, 128, {{kValid, 1}, {kOffset, 100}}, 128, {{0, 3}, {100, 3}}},
                      DescCase{"x8_offset_not_valid", 8, 2048, 64, {{kValid, 0}, {kOffset, 70}}, 64, {{0, 3}}},
                      DescCase{"x8_masks_unused", 8, 2048, 64, {{kValid, 1}, {kOffset, 2}, {kMasks, 2}}, 64,
                               {{0, 3}, {2, 3}}},
                      DescCase{"x16_1024", 16, 1024, 32, {}, 64, {{0, 1}}},
                      DescCase{"x16_high_byte", 16, 1024, 32, {{kValid, 1}, {kOffset, 2}, {kMasks, 2}}, 64,
                               {{0, 5}, {2, 5}}},
                      DescCase{"x16_256_low_byte", 16, 256, 8, {{kValid, 1}, {kOffset, 3}, {kMasks, 1}}, 16,
                               {{0, 3}, {3, 3}, {5, 3}}},
                      DescCase{"x16_whole_word", 16, 1024, 32, {{kValid, 1}, {kOffset, 4}, {kMasks, 7}}, 64,
                               {{0, 1}, {4, 1}}}),
    [](const ::testing::TestParamInfo<DescCase>& i) { return std::string(i.param.name); });

// The same 1024 + 32 words are accepted on a 16-bit bus in the cases above, so support depends on
// page size and bus width together.
TEST_F(Qmp, UnsupportedPageSizeIsRefused) {
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    auto e = f.Raised([&] { Build({{0, 99, 90}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(26));
    EXPECT_EQ(e->message, QmpText::kPageSizeNotSupported);
}

TEST_F(Qmp, BusWidthOtherThan8Or16IsRefused) {
    f.params.data_width = 32;
    f.params.mainarea_words = 512;
    auto e = f.Raised([&] { Build({{0, 99, 90}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, SpecialMarkText::kBadDataWidth);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

// The end code takes entry spare - 1, so the largest usable offset is spare - 2: 62 for 64 spare
// bytes and 14 for 16. An offset of 63 would replace the end code, and 200 would lie beyond the
// array.
TEST_F(Qmp, MarkOffsetMustLieBeforeTheEndCode) {
    struct {
        u32 main, spare, offset;
        bool ok;
    } cases[] = {{2048, 64, 62, true}, {2048, 64, 63, false}, {2048, 64, 200, false},
                 {512, 16, 14, true},  {512, 16, 15, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.main << "+" << c.spare << " offset " << c.offset);
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        auto e = f.Raised([&] { Build({{0, 99, 90}}, {{kValid, 1}, {kOffset, c.offset}}); });
        if (c.ok) {
            ASSERT_FALSE(e);
            EXPECT_EQ(f->GetSpecialBBmark()[c.offset], 3u);
            EXPECT_EQ(f->GetSpecialBBmark()[c.spare - 1], SpecialBBMarkDescriptor::kEnd);
        } else {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(26));
            EXPECT_EQ(e->message, Fmt(QmpText::kOffsetPastDescriptor, c.offset, c.spare - 2));
        }
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

// The pointers themselves are compared, not the contents: a second Initialize must neither move
// the arrays nor allocate new ones over them, which the leak check would show.
TEST_F(Qmp, SecondInitializeKeepsMapsAndDescriptor) {
    Build({{0, 99, 90}});
    const u16* d = f->GetSpecialBBmark();
    const u32* m = Model().Map(2);
    f->Initialize();
    EXPECT_EQ(f->GetSpecialBBmark(), d);
    EXPECT_EQ(Model().Map(2), m);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST_F(Qmp, NoHostMemoryIsRefused) {
    // Allocations count from 0: four maps, one per DUT, then the descriptor. Failing at 3 or 4
    // leaves earlier allocations behind that Destroy has to release.
    for (long from : {0L, 3L, 4L}) {  // the first map, the last map, the descriptor
        SCOPED_TRACE(from);
        // The recorder's count runs on across Builds, so it restarts here to make the index mean
        // the same allocation each time.
        rec.allocs = 0;
        rec.fail_alloc_from = from;
        auto e = f.Raised([&] { Build({{0, 99, 90}}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Qmp, DestructorLineAndNothingLeft) {
    Build({{0, 99, 90}});
    EXPECT_FALSE(f.Scan({{0, {7}}}));
    // Clearing the log here leaves only what destruction writes. The derived class's line has to
    // come before its base's, following C++ destruction order.
    f.DebugClear();
    f.Destroy();
    const std::string dbg = f.Debug();
    const size_t own = dbg.find(QmpText::kDtorQualcommMPF);
    ASSERT_NE(own, std::string::npos);
    EXPECT_LT(own, dbg.find(BBText::kDtorQualcomm));
    EXPECT_EQ(f.Leaks(), "");
}

// ---- settings ----

TEST_F(Qmp, FirstMissingSettingIsNamed) {
    Settings s = QmpSettings({{0, 99, 90}});
    // Both settings belong to partitions this layout does not use, which shows that they are still
    // required. The error must name partition 2's length, as it is read before partition 3's
    // start.
    const std::string gone[] = {QmpName(QmpText::kSettingLength, 2), QmpName(QmpText::kSettingStart, 3)};
    s.erase(std::remove_if(s.begin(), s.end(),
                           [&](const auto& x) { return x.first == gone[0] || x.first == gone[1]; }),
            s.end());
    auto e = f.Raised([&] { f.Build(26, s); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(26));
    EXPECT_EQ(e->message, "Missing parameter: " + gone[0]);
}

// Being unused does not exempt an End value: 5000 on a device of 4096 blocks is refused. Only the
// all-ones filler passes.
TEST_F(Qmp, UnusedPartitionEndIsStillHeldAgainstTheDevice) {
    Blocks(4096);
    Settings s = QmpSettings({{0, 99, 90}});
    for (auto& x : s)
        if (x.first == QmpName(QmpText::kSettingEnd, 5)) x.second = 5000;
    auto e = f.Raised([&] { f.Build(26, s); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(26));
    EXPECT_EQ(e->message, SmpText::kEndExceedsDevice);
    EXPECT_TRUE(rec.selection.empty());
    f.Destroy();
    EXPECT_FALSE(f.Raised([&] { Build({{0, 99, 90}}); }));  // unused End 0xFFFFFFFF passes
}

// End is inclusive, so 1024 blocks allow at most 1023. The refusal has to come before the first
// deselection, hence the empty record.
TEST_F(Qmp, EndOnePastTheDeviceIsRefusedInInitialize) {
    Blocks(1024);
    auto e = f.Raised([&] { f.Build(26, QmpSettings({{0, 1024, 90}})); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(26));
    EXPECT_EQ(e->message, SmpText::kEndExceedsDevice);
    EXPECT_TRUE(rec.selection.empty());
    f.Destroy();
    // The device's last block is a valid End.
    EXPECT_FALSE(f.Raised([&] { Build({{0, 1023, 90}}); }));
    EXPECT_FALSE(f.Raised([&] { f.Scan({}); }));
}

struct Refusal {
    const char* name;
    std::vector<QmpPart> parts;
    std::string message;
};

class QmpRefused : public Qmp, public ::testing::WithParamInterface<Refusal> {};

// The layout must be checked as a whole before the first block is deselected; otherwise a refused
// job would leave the selection partly changed.
TEST_P(QmpRefused, BeforeAnySelectionChange) {
    Blocks(1024);
    auto e = f.Raised([&] { Build(GetParam().parts); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(26));
    EXPECT_EQ(e->message, GetParam().message);
    EXPECT_TRUE(rec.selection.empty());
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

// The filler for the Start and End of an unused partition.
const u32 U = 0xFFFFFFFFu;

// Messages number the partitions from 1, the offending one first: in "overlap", partition 2 starts
// at 90 while partition 1 runs to 99. A length of 101 exceeds the 100 blocks of 0..99. In the last
// case Start 5 makes the partition a used one, so its all-ones End is no longer taken as filler
// and fails the device check.
INSTANTIATE_TEST_SUITE_P(
    Layouts, QmpRefused,
    ::testing::Values(Refusal{"overlap", {{0, 99, 50}, {90, 199, 50}}, Fmt(QmpText::kOutOfOrder, 2, 1)},
                      Refusal{"descending", {{500, 599, 50}, {0, 99, 50}}, Fmt(QmpText::kOutOfOrder, 2, 1)},
                      Refusal{"length_past_partition", {{0, 99, 101}}, Fmt(QmpText::kLengthTooLarge, 1)},
                      Refusal{"end_below_start", {{100, 50, 0}}, Fmt(QmpText::kEndBelowStart, 1)},
                      Refusal{"hole", {{0, 99, 50}, {U, U, 0}, {200, 299, 50}}, Fmt(QmpText::kUsedAfterUnused, 3, 2)},
                      Refusal{"first_unused", {{U, U, 0}, {0, 99, 50}}, Fmt(QmpText::kUsedAfterUnused, 2, 1)},
                      Refusal{"used_end_all_ones", {{5, U, 10}}, SmpText::kEndExceedsDevice}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

}  // namespace
