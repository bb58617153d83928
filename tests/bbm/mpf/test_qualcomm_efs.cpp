// The EFS schemes (9 "Qualcomm MSM6100 EFS style", 56 "... MSM6280 ...",
// 43 "Qualcomm MSM EFS Skip"): the boot/code partition over the good blocks
// from block 0, the file system over the good blocks from the device start
// block, the gap, the socket checks and the refused settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RecordingApi.h"
#include "bbm/SchemeFixture.h"
#include "bbm/BBText.h"
#include "bbm/mpf/MpfText.h"
#include "sim/os.h"

namespace {

using bbmtest::SchemeFixture;
// Expected value wherever a socket has no physical block for a logical one: the gap, the blocks
// past the boot partition's room, and every lookup when no map was built.
const u32 kNone = BadBlockMgr::BLOCK_UNMAPPED;

// Consecutive block numbers from first: Range(10, 123) is 10..132. A count of 0 gives an empty
// list.
std::vector<u32> Range(u32 first, u32 count) {
    std::vector<u32> v;
    for (u32 i = 0; i < count; ++i) v.push_back(first + i);
    return v;
}

// The expected text of an event. A format with a single placeholder takes a alone, as snprintf
// evaluates and ignores surplus arguments.
std::string Line(const char* fmt, int a, int b = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Compares whole lines, so a wrong count or socket number inside the text counts as not logged.
bool Logged(const SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e == line) return true;
    return false;
}

TEST(QualcommEfs, DefaultsLayTheBootPartitionTheGapAndTheFileSystem) {
    // Both schemes must give the same default map. They part only in the socket checks and the
    // destructor lines tested below.
    for (u32 id : {9u, 56u}) {
        SCOPED_TRACE(id);
        SchemeFixture f;
        f.params.img_blocks = 2000;
        f.Build(id);
        EXPECT_FALSE(f.Scan({{0, {5, 6}}, {3, {1100}}}));
        struct Case {
            u32 logical;
            u32 dut0, dut3;
        } cases[] = {
            {0, 0, 0}, {4, 4, 4}, {5, 7, 5}, {899, 901, 899},   // boot/code partition
            {900, kNone, kNone}, {1022, kNone, kNone},          // the gap
            {1023, 1023, 1023}, {1099, 1099, 1099}, {1100, 1100, 1101}, {1999, 1999, 2000},  // file system
        };
        // DUT 0 lost blocks 5 and 6, so its boot blocks from 5 on move up by two (899 to 901), yet
        // logical 1023 is still 1023: bad blocks below the start block don't shift the file
        // system. DUT 3 lost 1100, which moves only its file system from there on.
        for (const auto& c : cases) {
            const auto p = f.Translate(c.logical);
            EXPECT_EQ(p[0], c.dut0) << c.logical;
            EXPECT_EQ(p[3], c.dut3) << c.logical;
        }
        // The gap carries no data and is erased.
        EXPECT_FALSE(f.host().Selected(1, 900));
        EXPECT_FALSE(f.host().Selected(1, 1022));
        EXPECT_TRUE(f.host().Selected(1, 1023));
        EXPECT_TRUE(f.host().Selected(0, 1000));
        EXPECT_GE(f.host().Commits(), 1u);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(QualcommEfs, SocketChecks) {
    struct Case {
        u32 id;
        std::vector<u32> bad;
        std::string line;  // empty: the socket passes
    };
    // The default boot partition is 900 blocks and the file system starts at 1023, which leaves
    // 123 blocks (900..1022) for replacements. With 123 bad blocks logical 899 lands on 1022 and
    // still fits; with 124 it would land on 1023. high124 puts the same number of bad blocks above
    // the start block.
    const std::vector<u32> pad123 = Range(10, 123), pad124 = Range(10, 124), high124 = Range(1100, 124);
    const Case cases[] = {
        {9, pad123, ""},
        {9, pad124, Line(EfsText::kPaddingShort, 123, 1)},
        {9, {1023}, Line(EfsText::kStartBad, 1)},
        {9, high124, ""},
        {56, pad123, ""},
        {56, high124, Line(EfsText::kReserveShort, 124, 1)},
        {43, pad124, Line(EfsText::kPaddingShort, 123, 1)},
        {43, {1023}, ""},
        {43, high124, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.line);
        SchemeFixture f;
        f.params.img_blocks = 2000;
        f.Build(c.id);
        EXPECT_FALSE(f.Scan({{3, c.bad}}));  // DUT 3 is socket 1; the host answers go on
        // For a passing socket the line is empty and this only expects no empty event; the pass
        // itself shows in the empty report list below.
        EXPECT_EQ(Logged(f, c.line), !c.line.empty());
        const auto& reps = f.host().FailReports();
        if (c.line.empty()) {
            EXPECT_TRUE(reps.empty());
        } else {
            ASSERT_EQ(reps.size(), 1u);
            EXPECT_EQ(reps[0].op, 6u);
            // The report's mask counts by DUT (bit 3), while the logged line names the same
            // position as socket 1.
            EXPECT_EQ(reps[0].dut_mask, 1u << 3);
        }
    }
}

// With the host answering a failure report by stop, Scan returns true and even logical 0, far from
// the bad start block, stays unmapped.
TEST(QualcommEfs, StopAnsweredByTheHostBuildsNoMap) {
    sim::HostConfig cfg;
    cfg.fail_report_answer = false;
    SchemeFixture f(cfg);
    f.params.img_blocks = 2000;
    f.Build(9);
    EXPECT_TRUE(f.Scan({{1, {1023}}}));
    EXPECT_EQ(f.Translate(0)[0], kNone);
}

// Scheme 43 gives the gap's logical blocks to the good blocks left below 1023. On DUT 2, two bad
// blocks move 1020 to 1022, the last one free; 1021 would need 1023, which belongs to the file
// system, so it is unmapped.
TEST(QualcommEfs, SkipEfsGapGoesOnOverTheGoodBlocksBelowTheStartBlock) {
    SchemeFixture f;
    f.params.img_blocks = 2000;
    f.Build(43);
    EXPECT_FALSE(f.Scan({{2, {5, 6}}, {1, {1023}}}));
    struct Case {
        u32 logical, dut2;
    } cases[] = {{4, 4}, {5, 7}, {899, 901}, {900, 902}, {1020, 1022}, {1021, kNone}, {1022, kNone}, {1023, 1023}};
    for (const auto& c : cases) EXPECT_EQ(f.Translate(c.logical)[2], c.dut2) << c.logical;
    // 1021 and 1022 reached the file system on DUT 2: neither programmed
    // nor erased (on every socket, as the host's selection is one).
    for (u32 b : {1021u, 1022u}) {
        EXPECT_FALSE(f.host().Selected(0, b)) << b;
        EXPECT_FALSE(f.host().Selected(1, b)) << b;
    }
    EXPECT_TRUE(f.host().Selected(0, 1020));
    // No start-block check: DUT 1's file system begins at the next good block.
    EXPECT_EQ(f.Translate(1023)[1], 1024u);
    EXPECT_TRUE(f.host().FailReports().empty());
}

// The boot partition covers logical 0..999 although the image start is 900. Logical 1000, the
// first one after it, maps to 1023 and not to 1123, so the file system is counted from the end of
// the boot partition here. Block 950 would lie in a gap with a smaller boot partition and must
// stay selected.
TEST(QualcommEfs, NoGapWhenTheBootPartitionReachesTheImageStart) {
    SchemeFixture f;
    f.params.img_blocks = 2000;
    f.Build(9, {{"EFS: Boot/Code Partition Size", 1000}, {"EFS: Image Start block", 900}});
    EXPECT_FALSE(f.Scan({}));
    EXPECT_EQ(f.Translate(999)[0], 999u);
    EXPECT_EQ(f.Translate(1000)[0], 1023u);  // the file system still begins at the device start block
    EXPECT_TRUE(f.host().Selected(1, 950));
}

TEST(QualcommEfs, RefusedSettingsAndAMapPastTheDevice) {
    struct Case {
        std::vector<std::pair<std::string, u32>> settings;
        const char* msg;
    };
    // Each case breaks one rule against the defaults: image start 1024 lies above device start
    // 1023, start block 8192 is one past the last block 8191, and a boot partition of 1024 blocks
    // would take block 1023 from the file system.
    const Case cases[] = {
        {{{"EFS: Image Start block", 1024}}, EfsText::kFsBeforeImage},
        {{{"EFS: Device Start block", 8192}, {"EFS: Image Start block", 8192}}, EfsText::kPastDevice},
        {{{"EFS: Boot/Code Partition Size", 1024}}, EfsText::kBootOverFs},
    };
    for (u32 id : {9u, 56u, 43u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.msg);
            SchemeFixture f;
            auto e = f.Raised([&] { f.Build(id, c.settings); });
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(id));
            EXPECT_EQ(e->message, c.msg);
        }
    }
    // A file system pushed past the device's end by its bad blocks: error 40
    // at translation, never a wrapped block.
    SchemeFixture f;
    // The file system starts at 8100 and loses 8150..8159. Logical 1094 is 71 blocks in, so 8100 +
    // 71 + 10 = 8181. Logical 1105 is 82 in and would need block 8192, one past the end.
    f.params.blk_bad_max = 10;
    f.Build(9, {{"EFS: Device Start block", 8100}, {"EFS: Image Start block", 1023}});
    EXPECT_FALSE(f.Scan({{0, Range(8150, 10)}}));
    EXPECT_EQ(f.Translate(1023 + 8182 - 8100 - 10 - 1)[0], 8181u);
    auto e = f.Raised([&] { f.Translate(1023 + 8192 - 8100 - 10); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
}

TEST(QualcommEfs, DestructorLines) {
    struct Case {
        u32 id;
        // Expected in this order: scheme 56 prints its own line before the one it shares with
        // scheme 9.
        std::vector<const char*> lines;
    } cases[] = {{9, {EfsText::kDtorEfs}}, {56, {EfsText::kDtor6280, EfsText::kDtorEfs}}, {43, {EfsText::kDtorSkipEfs}}};
    for (const auto& c : cases) {
        SchemeFixture f;
        f.Build(c.id);
        // Empties the debug text first, so that what is searched below comes from the destruction
        // alone.
        sim::Os::Get().DebugClear();
        f.Destroy();
        const std::string dbg = sim::Os::Get().DebugText();
        size_t at = 0;
        for (const char* l : c.lines) {
            // Each search starts where the previous line was found, which checks the order too.
            // After a miss, at is npos and the remaining lines miss as well.
            at = dbg.find(l, at);
            EXPECT_NE(at, std::string::npos) << c.id << " " << l;
        }
        if (c.id == 43) {
            EXPECT_EQ(dbg.find(EfsText::kDtorEfs), std::string::npos);
        }
        EXPECT_NE(dbg.find(BBText::kDtorQualcomm), std::string::npos);
    }
}

}  // namespace

namespace {

TEST(QualcommEfs, RefusedMapMemoryIs553) {
    SchemeFixture f;
    bbmtest::RecordingApi rec{f.host()};
    // Has to be set before Build, so that the scheme's allocations go through rec, which is told
    // to refuse them.
    f.params.api_p = &rec;
    rec.fail_alloc_from = 0;
    auto e = f.Raised([&] { f.Build(9); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
    EXPECT_EQ(e->file, bbmtest::UnitFile(9));
    // Called while rec still exists. Locals are destroyed in reverse order, so rec would be gone
    // before f's own destructor runs.
    f.Destroy();
}

}  // namespace
