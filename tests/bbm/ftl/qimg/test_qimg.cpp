// "BBM QIMG" (75): the table blocks in the top of the device, the table and
// block-head pages with their spare code, the table read-back over the
// candidates N - 1 .. N - 4, the pre-programmed blocks and the refusals of
// settings and devices the tables cannot describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/mpf/QmpSettings.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/ftl/qimg/QimgRef.h"
#include "bbm/ftl/qimg/QimgText.h"
#include "bbm/mpf/MpfText.h"

namespace {

using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::SchemeFixture;
using bbmtest::Settings;
using qimgref::Bytes;

// The highest block is N - 1 = 8191, so the four read-back candidates are 8191, 8190, 8189 and
// 8188.
const u32 N = 8192;
const u32 U = 0xFFFFFFFFu;
const std::string kFile = bbmtest::UnitFile(75);
// Each entry gives first block, last block and blocks in use, and the rest of the range is spare:
// partition 2 covers 100..199 with 50 used. Expected values further down, such as head blocks at
// 100 and 200, depend on these starts.
const std::vector<QmpPart> kParts = {{0, 99, 90}, {100, 199, 50}, {200, 299, 50}};

// Formats with fewer than three conversions work too, since snprintf ignores surplus arguments.
// Text beyond 199 characters would be cut.
std::string F(const char* fmt, int a, int b, int c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// Matches whole lines only, so a different number anywhere in a message counts as absent.
bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// Copies the page, so the result stays valid even if a later page request reuses the buffers. A
// socket without data gives an empty vector, which can never equal a full reference page.
Bytes PageOf(const bbmtest::PageResult& r, unsigned d) {
    return r.data[d] ? Bytes(r.data[d], r.data[d] + qimgref::kPage) : Bytes();
}

// Builds scheme 75 over the layout with further settings, every socket active.
void Build(SchemeFixture& f, Settings extra = {}, const std::vector<QmpPart>& parts = kParts) {
    Settings s = QmpSettings(parts);
    // The extra settings go behind the layout's own; the layout entries stay in front and
    // unchanged.
    s.insert(s.end(), extra.begin(), extra.end());
    f.Build(75, s);
    // Bits 0 to 3 make all four DUTs active; a test that wants fewer calls SetActive again after
    // this helper.
    f.SetActive(0xF);
}

// The engine's read-back: passes while the scheme asks for them, page i of
// each socket from chips[d] (block -> page; a missing block reads blank),
// one bus word per byte with a high byte the 8-bit bus leaves undefined.
// Answers BB_GetBadBlockInfo and the map; blocks: the blocks read, in order.
bool ReadBack(SchemeFixture& f, const std::vector<std::map<u32, Bytes>>& chips, std::vector<u8>& map,
              std::vector<u32>& blocks) {
    EXPECT_EQ(f->BB_QueryStyle(), 2);
    EXPECT_EQ(f->BB_InitialHandleBBMark(), 1);
    blocks.clear();
    // The page count is asked again before each pass, so the scheme may change it while the
    // read-back runs. A zero answer from the analysis ends the loop early.
    for (int i = 0; i < f->BB_TableGetNumPages(); ++i) {
        int block = -1, page = -1;
        f->BB_TableQueryPage(i, block, page);
        EXPECT_EQ(page, 0);
        blocks.push_back((u32)block);
        // Fresh vectors for every pass; the pointers in data are therefore good only until the end
        // of this iteration.
        std::vector<u16> words[4];
        u16* data[4];
        for (unsigned d = 0; d < 4; ++d) {
            Bytes p(qimgref::kPage, 0xFF);
            if (d < chips.size() && chips[d].count((u32)block)) p = chips[d].at((u32)block);
            // Byte 0x42 arrives as 0xA542. A scheme that compared whole words instead of the low
            // byte would miss every tag and mark.
            for (u8 b : p) words[d].push_back((u16)(0xA500u | b));
            // Taken only after the vector is filled, because push_back may move its storage.
            data[d] = words[d].data();
        }
        if (f->BB_TableAnalyzeResult(i, data) == 0) break;
    }
    // One byte per block with bit d standing for DUT d, cleared first so that every set bit comes
    // from the scheme.
    map.assign(N, 0);
    return f->BB_GetBadBlockInfo(map.data());
}

// ------------------------------------------------------------ table blocks

TEST(Qimg, TableBlocksComeFromTheTopGoodBlocks) {
    // The main copy takes the highest good block and the mirror the next good one below. With N -
    // 4, N - 2 and N - 1 bad, the main copy lands in N - 3 and the mirror skips N - 4 and lands in
    // N - 5. That is below the four candidates the read-back looks at, so the case expects a
    // report.
    struct Case {
        std::vector<u32> bad;  // DUT 1's bad blocks
        u32 main, mirror;
        bool report;           // a table block below N - 4
    } cases[] = {
        {{}, N - 1, N - 2, false},
        {{N - 1}, N - 2, N - 3, false},
        {{N - 2}, N - 1, N - 3, false},
        {{N - 2, N - 1}, N - 3, N - 4, false},
        {{N - 4, N - 2, N - 1}, N - 3, N - 5, true},
        {{N - 3, N - 2, N - 1}, N - 4, N - 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        SchemeFixture f;
        Build(f);
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        // Only DUT 1's column moves; bad blocks of one socket must not shift the tables of the
        // others.
        EXPECT_EQ(f.Translate(N - 1), (std::array<u32, 4>{N - 1, c.main, N - 1, N - 1}));
        EXPECT_EQ(f.Translate(N - 2), (std::array<u32, 4>{N - 2, c.mirror, N - 2, N - 2}));
        const std::string line = F(QimgText::kBbtAreaExceeded, 1, (int)c.mirror);
        EXPECT_EQ(Has(f.Events(), line), c.report);
        if (c.report) {
            ASSERT_EQ(f.host().FailReports().size(), 1u);
            const auto& r = f.host().FailReports()[0];
            EXPECT_EQ(r.op, 3u);
            EXPECT_EQ(r.dut_mask, 1u << 1);
            EXPECT_EQ(r.address, N - 1);
            // Both reporting cases end with the mirror in N - 5, so a constant serves here. The
            // address checked above is N - 1 in both, although their main copies sit in different
            // blocks.
            EXPECT_EQ(r.data, (u16)(N - 5));
        } else {
            EXPECT_TRUE(f.host().FailReports().empty());
        }
        // The table pages still go to the blocks found.
        EXPECT_EQ(PageOf(f.Page(N - 2, 0), 1), qimgref::TablePage("1tbB", c.bad));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

// DUT 0 has its top block bad, so its main copy physically sits in N - 2, yet the page is still
// requested under logical block N - 1 and lists N - 1 as bad.
TEST(Qimg, TablePagesPerActiveSocketOtherPagesFromTheImage) {
    SchemeFixture f;
    Build(f);
    ASSERT_FALSE(f.Scan({{0, {104, N - 1}}, {2, {7}}}));
    // Narrowed after the scan, so the page builder has to look at the active sockets at the time
    // of the request and leave DUT 3 without data.
    f.SetActive(0x7);  // DUT 3 is not in the operation
    for (u32 block : {N - 1, N - 2}) {
        const auto r = f.Page(block, 0);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        const char* tag = block == N - 1 ? "Bbt0" : "1tbB";
        EXPECT_EQ(PageOf(r, 0), qimgref::TablePage(tag, {104, N - 1}));
        EXPECT_EQ(PageOf(r, 1), qimgref::TablePage(tag, {}));
        EXPECT_EQ(PageOf(r, 2), qimgref::TablePage(tag, {7}));
        EXPECT_EQ(r.data[3], nullptr);
        // Just page 0 of a table block is generated; page 1 is common to all sockets and read from
        // its normal image offset.
        const auto other = f.Page(block, 1);
        EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(other.offset[0], (long long)f.PageOffset(block, 1));
    }
    // The letters and the descriptor of socket 4's main copy.
    const Bytes p = PageOf(f.Page(N - 1, 0), 0);
    EXPECT_EQ(Bytes(p.begin() + 2048 + 3, p.begin() + 2048 + 6), (Bytes{0x41, 0x46, 0x4D}));
    EXPECT_EQ(Bytes(p.begin() + 2048 + 8, p.begin() + 2048 + 13), (Bytes{'B', 'b', 't', '0', 0x01}));
    // Each block has two bits, lowest block in the lowest bits, and a bad block clears both. Block
    // 104 is byte 26, bits 0 and 1, which leaves 0xFC.
    EXPECT_EQ(p[104 / 4], 0xFC);
    // Block 8191 is byte 2047, bits 6 and 7, which leaves 0x3F; it is the last byte of the main
    // area, so 8192 blocks fill the page exactly.
    EXPECT_EQ(p[2047], 0x3F);
    EXPECT_TRUE(f.host().Selected(1, N - 1));
    EXPECT_TRUE(f.host().Selected(1, N - 2));
}

TEST(Qimg, PreProgrammedBlocksAreTheTwoTables) {
    SchemeFixture f;
    Build(f);
    ASSERT_FALSE(f.Scan({{0, {N - 1}}}));
    EXPECT_EQ(f->GetNumBlocksPreProg(), 2u);
    u32 phys[4] = {};
    EXPECT_EQ(f->GetPreProgBlock(0, phys), (i32)(N - 1));
    // The return value is the logical block, the array the physical block per DUT. DUT 0 lost N -
    // 1, so its entry is one lower than the others, here and for the mirror below.
    EXPECT_EQ(std::vector<u32>(phys, phys + 4), (std::vector<u32>{N - 2, N - 1, N - 1, N - 1}));
    EXPECT_EQ(f.Events().back(), F(QimgText::kPreProgBlock, (int)(N - 1), 0));
    EXPECT_EQ(f->GetPreProgBlock(1, phys), (i32)(N - 2));
    EXPECT_EQ(std::vector<u32>(phys, phys + 4), (std::vector<u32>{N - 3, N - 2, N - 2, N - 2}));
    // Two blocks exist, so index 2 is the first invalid one and must raise instead of returning a
    // block.
    const auto err = SchemeFixture::Raised([&] { f->GetPreProgBlock(2, phys); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->file, kFile);
    EXPECT_EQ(err->message, QimgText::kPreProgRange);
}

// ------------------------------------------------------------ block heads

TEST(Qimg, BlockHeadTablesHoldTheDistancesAndTheirCrc) {
    // The first three blocks of each head partition hold copies of the table, so entries start at
    // the fourth. A distance is the physical block minus the partition's first block. With four
    // entries from block 100, DUT 0 maps 103, 104, 105, 106 to 103, 105, 106, 107, because 104 is
    // bad, giving 3, 5, 6, 7. DUT 1 has no bad block and gets 3, 4, 5, 6.
    struct Case {
        Settings s;
        u32 s0, s1, version;
        std::vector<u32> wfs0_dut0, wfs1_dut0, wfs0_dut1;
    } cases[] = {
        // Partitions 2 and 3; socket 4 (DUT 0) passes its bad block 104.
        {{{QimgText::kSettingTotalBlocks, 4}, {QimgText::kSettingSwVersion, 0x1234}},
         100, 200, 0x1234, {3, 5, 6, 7}, {3, 4, 5, 6}, {3, 4, 5, 6}},
        // No TotalBlocks: the version word, zeros and the CRC.
        {{}, 100, 200, 0, {}, {}, {}},
        // Partitions 1 and 2.
        {{{QimgText::kSettingTotalBlocks, 2}, {QimgText::kSettingHeadPartition, 1}}, 0, 100, 0, {3, 4}, {3, 5}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s0);
        SchemeFixture f;
        Build(f, c.s);
        ASSERT_FALSE(f.Scan({{0, {104}}}));
        for (u32 b = 0; b < 3; ++b) {
            EXPECT_TRUE(f.host().Selected(1, c.s0 + b));
            EXPECT_TRUE(f.host().Selected(1, c.s1 + b));
        }
        const Bytes wfs0[2] = {qimgref::HeadTable(c.version, c.wfs0_dut0), qimgref::HeadTable(c.version, c.wfs0_dut1)};
        const Bytes wfs1 = qimgref::HeadTable(c.version, c.wfs1_dut0);
        for (u32 b = 0; b < 3; ++b) {
            // A table of 131072 bytes fills 64 pages of 2048. Page 0 carries the version and these
            // short distance lists, page 1 is all zeros in the main area, and page 63 ends with
            // the CRC word.
            for (u32 p : {0u, 1u, 63u}) {
                const auto r0 = f.Page(c.s0 + b, p);
                EXPECT_EQ(r0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
                EXPECT_EQ(PageOf(r0, 0), qimgref::HeadPage(wfs0[0], p)) << b << " " << p;
                EXPECT_EQ(PageOf(r0, 1), qimgref::HeadPage(wfs0[1], p)) << b << " " << p;
                EXPECT_EQ(PageOf(f.Page(c.s1 + b, p), 0), qimgref::HeadPage(wfs1, p)) << b << " " << p;
            }
        }
        // The block after the heads is the image's.
        EXPECT_EQ(f.Page(c.s0 + 3, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
        f.Destroy();
    }
}

TEST(QimgCrc, WordLoopAgainstTheBitwiseTable) {
    // Bit 24 needs seven shifts to reach bit 31; the eighth shifts it out and leaves the
    // polynomial itself.
    EXPECT_EQ(qimgref::TableEntry(1), 0x04C11DB7u);
    // One known table: the version 1 and a single distance 3.
    const Bytes t = qimgref::HeadTable(1, {3});
    // The CRC covers words 0..32766, so the vector stops one short of the table's 32768 words and
    // the result is expected in word 32767.
    std::vector<u32> w(32767, 0);
    w[0] = 1;
    w[1] = 3;
    EXPECT_EQ(qimgref::Word(t, 32767), qimgref::HeadCrc(w));
    EXPECT_EQ(qimgref::Word(t, 0), 1u);
    EXPECT_EQ(qimgref::Word(t, 1), 3u);
}

TEST(Qimg, ASocketWithoutABlockForAHeadEntryIsRefused) {
    SchemeFixture f;
    // Partition 2 has one spare block; DUT 2 loses two of its blocks there and
    // runs out, so its last table entry has no block.
    Build(f, {{QimgText::kSettingTotalBlocks, 4}}, {{0, 99, 90}, {100, 107, 7}, {200, 299, 50}});
    // DUT 2 keeps 100, 102, 103, 105, 106 and 107, six good blocks for logical 100..105. The four
    // entries describe logical 103..106, so the last one, 106, has nothing to point to.
    ASSERT_FALSE(f.Scan({{2, {101, 104}}}));
    EXPECT_TRUE(Has(f.Events(), F(QimgText::kHeadUnmapped, 2, 106)));
    bool reported = false;
    for (const auto& r : f.host().FailReports()) reported = reported || (r.op == 6 && r.dut_mask == (1u << 2));
    EXPECT_TRUE(reported);
    const auto r = f.Page(100, 0);
    EXPECT_EQ(r.data[2], nullptr);
    EXPECT_NE(r.data[1], nullptr);
    // The refusal covers the whole socket: DUT 2 gets no head page in partition 3 either, although
    // that partition lost no block.
    EXPECT_EQ(f.Page(200, 0).data[2], nullptr);
}

// ------------------------------------------------------------ read-back

TEST(Qimg, ReadBackOverTheFourCandidates) {
    const Bytes blank(qimgref::kPage, 0xFF);
    auto main = [](std::vector<u32> bad) { return qimgref::TablePage("Bbt0", bad); };
    auto mirror = [](std::vector<u32> bad) { return qimgref::TablePage("1tbB", bad); };
    // The passes go down from N - 1 and stop as soon as every socket has a table. A socket still
    // without one after N - 4 counts as fresh; it is failed only if another socket did have a
    // table. If none has, the result is false and nobody is failed. In the last case DUT 0's
    // mirror mark 12 is ignored, while DUT 1's second main copy adds mark 13.
    struct Case {
        const char* what;
        std::vector<std::map<u32, Bytes>> chips;
        std::vector<u32> blocks;  // read in this order
        bool found;
        std::map<u32, u8> marks;  // block -> DUT mask
        std::vector<u32> mixed;   // DUTs failed as fresh
        int round;                // the last pass that found a table
    } cases[] = {
        {"every socket in the top blocks",
         {{{N - 1, main({5, N - 3})}, {N - 2, mirror({5, N - 3})}},
          {{N - 1, main({})}},
          {{N - 1, main({6})}},
          {{N - 1, main({})}}},
         {N - 1},
         true,
         {{5, 1}, {N - 3, 1}, {6, 4}},
         {},
         0},
        {"a socket whose top block is bad finds its main copy in N - 2",
         {{{N - 1, main({})}}, {{N - 2, main({N - 1})}, {N - 3, mirror({N - 1})}}, {{N - 1, main({})}}, {{N - 1, main({})}}},
         {N - 1, N - 2},
         true,
         {{N - 1, 2}},
         {},
         1},
        {"both top blocks bad: the tables in N - 3 and N - 4 are found",
         {{{N - 1, main({})}},
          {{N - 3, main({N - 1, N - 2})}, {N - 4, mirror({N - 1, N - 2})}},
          {{N - 1, main({})}},
          {{N - 1, main({})}}},
         {N - 1, N - 2, N - 3},
         true,
         {{N - 1, 2}, {N - 2, 2}},
         {},
         2},
        {"a damaged main copy in N - 3: the mirror in N - 4",
         {{{N - 1, main({})}}, {{N - 3, blank}, {N - 4, mirror({N - 1, N - 2, 9})}}, {{N - 1, main({})}}, {{N - 1, main({})}}},
         {N - 1, N - 2, N - 3, N - 4},
         true,
         {{N - 1, 2}, {N - 2, 2}, {9, 2}},
         {},
         3},
        {"no table anywhere: the factory marks decide", {{}, {}, {}, {}}, {N - 1, N - 2, N - 3, N - 4}, false, {}, {}, -1},
        {"a fresh socket beside re-programmed ones",
         {{{N - 1, main({11})}}, {}, {{N - 1, main({})}}, {{N - 1, main({})}}},
         {N - 1, N - 2, N - 3, N - 4},
         true,
         {{11, 1}},
         {1},
         0},
        {"a mirror after the main copy is passed over, a second main copy added",
         {{{N - 1, main({})}, {N - 2, mirror({12})}}, {{N - 1, main({})}, {N - 2, main({13})}}, {}, {{N - 1, main({})}}},
         {N - 1, N - 2, N - 3, N - 4},
         true,
         {{13, 2}},
         {2},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        Build(f);
        std::vector<u8> map;
        std::vector<u32> blocks;
        EXPECT_EQ(ReadBack(f, c.chips, map, blocks), c.found);
        EXPECT_EQ(blocks, c.blocks);
        if (c.found) {
            // Goes through the whole map, so a mark on a block or DUT that no table named fails as
            // well.
            for (u32 b = 0; b < N; ++b) {
                const u8 want = c.marks.count(b) ? c.marks.at(b) : 0;
                ASSERT_EQ(map[b], want) << b;
            }
        }
        std::vector<u8> failed;
        for (const auto& r : f.host().FailReports()) {
            EXPECT_EQ(r.op, 6u);
            EXPECT_EQ(r.address, 0x4242u);
            failed.push_back(r.dut_mask);
        }
        // One report per fresh DUT, each with a single mask bit and in ascending order; an empty
        // list means that no report may appear.
        std::vector<u8> want;
        for (u32 d : c.mixed) want.push_back((u8)(1u << d));
        EXPECT_EQ(failed, want);
        // The message carries the last pass in which a table turned up, not the last pass read:
        // with one fresh DUT beside tables in N - 1, all four candidates are read but the number
        // is 0.
        EXPECT_EQ(Has(f.Events(), F(QimgText::kMixed, c.round, 0)), !c.mixed.empty());
        f.Destroy();
    }
}

// The table in N - 2 lists N - 2 itself as bad. At every level that one mark is dropped and the
// others are kept; the debug level decides the log lines and whether the block gets selected
// again.
TEST(Qimg, ATableMarkingItsOwnBlockChangesOnlyTheSelection) {
    struct Case {
        u32 level;
        bool line, disabled, enabled;
    } cases[] = {{0, false, false, false}, {1, true, true, false}, {2, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SchemeFixture f;
        Build(f, {{ImxNfcText::kSettingDebug, c.level}});
        // Blocks left out of both selections beforehand, to see them selected.
        f.host().BlockSelectedSet(0, N - 2, false);
        f.host().BlockSelectedSet(1, N - 2, false);
        // The deselection is committed before the read-back, so a block found selected afterwards
        // was selected by the scheme.
        f.host().BlockSelectionCommit();
        std::vector<u8> map;
        std::vector<u32> blocks;
        const Bytes own = qimgref::TablePage("Bbt0", {N - 1, N - 2, 20});
        ASSERT_TRUE(ReadBack(f, {{{N - 2, own}}, {{N - 1, qimgref::TablePage("Bbt0", {})}}, {{N - 1, qimgref::TablePage("Bbt0", {})}},
                              {{N - 1, qimgref::TablePage("Bbt0", {})}}},
                             map, blocks));
        EXPECT_EQ(map[N - 2], 0);
        EXPECT_EQ(map[N - 1], 1);
        EXPECT_EQ(map[20], 1);
        EXPECT_EQ(Has(f.Events(), F(QimgText::kOwnMarkDisable, 4, (int)(N - 2), 1)), c.disabled);
        EXPECT_EQ(Has(f.Events(), F(QimgText::kOwnMarkEnable, 4, (int)(N - 2), 1)), c.enabled);
        EXPECT_EQ(Has(f.Events(), F(QimgText::kSignatureFound, 4, (int)(N - 2), 1)), c.level > 1);
        // Level 2 puts the block back into both selections; levels 0 and 1 leave it deselected as
        // prepared above.
        EXPECT_EQ(f.host().Selected(0, N - 2), c.enabled);
        EXPECT_EQ(f.host().Selected(1, N - 2), c.enabled);
        f.Destroy();
    }
}

TEST(Qimg, TheReadBackMarksBecomeTheListsOfThePowerUp) {
    SchemeFixture f;
    Build(f, {{QimgText::kSettingTotalBlocks, 4}});
    std::vector<u8> map;
    std::vector<u32> blocks;
    ASSERT_TRUE(ReadBack(f, {{{N - 2, qimgref::TablePage("Bbt0", {104, N - 1})}}, {{N - 1, qimgref::TablePage("Bbt0", {})}},
                          {{N - 1, qimgref::TablePage("Bbt0", {})}}, {{N - 1, qimgref::TablePage("Bbt0", {})}}},
                         map, blocks));
    // The engine reports the map's blocks; the tables built from them are
    // the ones read.
    bbmtest::BadBlocks bad;
    // Walking the blocks upwards gives each DUT an ascending list.
    for (u32 b = 0; b < N; ++b)
        for (unsigned d = 0; d < 4; ++d)
            if (map[b] & (1u << d)) bad[d].push_back(b);
    ASSERT_FALSE(f.Scan(bad));
    EXPECT_EQ(f.Translate(N - 1)[0], N - 2);
    // Closes the circle: a power-up that starts from a read table writes the same table again,
    // including the mark for N - 1 that had pushed the main copy to N - 2.
    EXPECT_EQ(PageOf(f.Page(N - 1, 0), 0), qimgref::TablePage("Bbt0", {104, N - 1}));
    const Bytes head = PageOf(f.Page(100, 0), 0);
    // Word 0 is the version, so the distances begin at word 1; the second is 5 instead of 4
    // because block 104 came back as bad from the table.
    EXPECT_EQ(qimgref::Word(head, 1), 3u);
    EXPECT_EQ(qimgref::Word(head, 2), 5u);
}

// ------------------------------------------------------------ refusals

TEST(Qimg, RefusesSettingsAndDevicesTheTablesCannotDescribe) {
    // The limits are tested from both sides where possible. Partition 3 starts at 200 and has
    // three head blocks, so 7989 entries reach 200 + 3 + 7989 = 8192, exactly the device's end,
    // and 7990 is one too many. A table has 32768 words, of which version and CRC take two, so
    // 32767 entries cannot fit. The head setting names the first of two adjacent partitions, so 3
    // also needs partition 4.
    struct Case {
        const char* what;
        Settings extra;
        std::vector<QmpPart> parts;
        u32 blocks, pages;
        std::string msg;  // empty: builds
    } cases[] = {
        {"heads up to the device's end", {{QimgText::kSettingTotalBlocks, 7989}}, kParts, N, 64, ""},
        {"TotalBlocks 32767", {{QimgText::kSettingTotalBlocks, 32767}}, kParts, N, 64, F(QimgText::kTotalBlocksRange, 32767, 0)},
        {"head partition 0", {{QimgText::kSettingHeadPartition, 0}}, kParts, N, 64, F(QimgText::kHeadPartitionRange, 0, 0)},
        {"head partition 16", {{QimgText::kSettingHeadPartition, 16}}, kParts, N, 64, F(QimgText::kHeadPartitionRange, 16, 0)},
        {"head partition 3: no partition 4", {{QimgText::kSettingHeadPartition, 3}}, kParts, N, 64,
         F(QimgText::kHeadPartitionUnused, 4, 0)},
        {"heads past the device", {{QimgText::kSettingTotalBlocks, 7990}}, kParts, N, 64,
         F(QimgText::kHeadPastDevice, 3, 200)},
        {"a missing QMP setting", {}, {}, N, 64, ""},
        {"16384 blocks", {}, kParts, 16384, 64, "geometry"},
        {"128 pages a block", {}, kParts, N, 128, "geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        // The geometry must be set before Build, since the scheme is checked against it while
        // being built.
        f.params.dev_blocks = c.blocks;
        f.params.img_blocks = c.blocks;
        f.params.pages_per_blk = c.pages;
        std::string msg = c.msg;
        Settings s = QmpSettings(c.parts);
        if (std::string(c.what) == "a missing QMP setting") {
            // The first setting is partition 1's start, as the expected message shows; removing it
            // must be refused by name.
            s.erase(s.begin());
            msg = "Missing parameter: QMP Partition 1 Start";
        }
        if (msg == "geometry") {
            // This message takes four values, more than F passes on, so it is put together here
            // from the case's geometry.
            char buf[300];
            std::snprintf(buf, sizeof buf, QimgText::kGeometry, (unsigned)c.blocks, (unsigned)c.pages, 2048u, 64u);
            msg = buf;
        }
        s.insert(s.end(), c.extra.begin(), c.extra.end());
        const auto err = SchemeFixture::Raised([&] { f.Build(75, s); });
        if (msg.empty()) {
            // The streamed text is evaluated only when the expectation fails, so an empty err is
            // not dereferenced.
            EXPECT_FALSE(err) << err->message;
        } else {
            ASSERT_TRUE(err);
            EXPECT_EQ(err->code, 553u);
            EXPECT_EQ(err->file, kFile);
            EXPECT_EQ(err->message, msg);
        }
        // Done for refused builds too: a constructor that raises halfway must not leave memory
        // behind.
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

}  // namespace
