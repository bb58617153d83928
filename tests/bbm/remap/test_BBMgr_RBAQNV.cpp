// "RBAQNV25", "RBAQNV22" and "RBAQNV14" on the scheme fixture: geometry and
// selection, the replacements and counters per case, the table pages in
// their layouts (plain with GF(2^14) BCH, or 528-byte chunks with Rs10Ecc),
// the blank pages, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "bbm/mpf/bch_ecc.h"
#include "bbm/remap/AllocFailHost.h"
#include "bbm/remap/RbaBbtPage.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;
using Entries = std::vector<std::pair<u32, u32>>;

// Feeds known bad-block lists to three table-based remapping schemes and compares the block maps,
// counters and table pages they produce. The usual path sets the geometry in params, then calls
// Build, then Scan with the bad blocks of each DUT, and reads the outcome through Translate and
// Page; params are read by Build, so they have to be set first. Expected pages are put together
// here from Table and then PlainPage or ChunkPage, and compared byte for byte with the scheme's
// page. A DUT index d appears as bit d in the fail mask but as 4 - d in event and debug lines.
const u32 k25 = 275, k22 = 280, k14 = 277;

Bytes Words(const std::vector<u32>& v, bool bigEndian) {
    Bytes b;
    // The index runs over output bytes, so only the shift depends on the byte order: 0x8192A5A7
    // becomes 81 92 A5 A7 in big-endian order, and 1023 becomes FF 03 00 00 in little-endian
    // order.
    for (u32 x : v)
        for (int i = 0; i < 4; ++i) b.push_back((u8)(x >> (8 * (bigEndian ? 3 - i : i))));
    return b;
}

// The header takes 12 bytes and each entry 8, first the bad block and then its replacement. The
// order of e is kept as given, so a case has to list its entries in the order in which the scheme
// writes them.
Bytes Table(u32 sig, u32 cnt, u32 idx, const Entries& e, bool bigEndian) {
    std::vector<u32> w = {sig, cnt, idx};
    for (const auto& p : e) {
        w.push_back(p.first);
        w.push_back(p.second);
    }
    return Words(w, bigEndian);
}

// Matches a whole line anywhere in the event list, for events that later ones may follow. Tests
// that need the event to be the last one compare Events().back() instead.
bool HasEvent(SchemeFixture& f, const std::string& line) {
    return std::find(f.Events().begin(), f.Events().end(), line) != f.Events().end();
}

Bytes PageOf(const bbmtest::PageResult& r, unsigned d, u64 bytes) { return Bytes(r.data[d], r.data[d] + bytes); }

// A plain page: main area from `main`, 0xFF spare with the GF(2^14) code of
// each sector.
Bytes PlainPage(const Bytes& mainStart) {
    // 2112 bytes are 2048 of main area and 64 of spare. What mainStart does not cover stays 0x00,
    // so an empty argument gives a page with a zero main area.
    Bytes p(2112, 0x00);
    std::copy(mainStart.begin(), mainStart.end(), p.begin());
    std::fill(p.begin() + 2048, p.end(), 0xFF);
    for (u32 s = 0; s < 4; ++s) {
        Bytes m(p.begin() + 512 * s, p.begin() + 512 * s + 512);
        // The code covers 521 bytes: the sector and the first nine bytes of its 16-byte spare
        // part. These are not adjacent in the page, so they are joined in m first; the seven code
        // bytes then fill spare bytes 9 to 15.
        m.insert(m.end(), 9, 0xFF);
        BchT4M14Ecc(m.data(), p.data() + 2048 + 16 * s + 9);
    }
    return p;
}

// A chunked page: T through the data parts of four 528-byte chunks.
Bytes ChunkPage(const Bytes& t) {
    Bytes p(2112, 0x00);
    // Skips the 16 non-data bytes at the end of each chunk: table byte 511 stays at page offset
    // 511, while byte 512 goes to 528. Four chunks hold 2048 table bytes, the most t may have.
    for (size_t i = 0; i < t.size(); ++i) p[(i / 512) * 528 + i % 512] = t[i];
    for (u32 c = 0; c < 4; ++c) {
        // Six 0xFF bytes at 512 to 517 precede the ten code bytes at 518 to 527. They are written
        // before Rs10Ecc runs on the chunk.
        std::fill(p.begin() + 528 * c + 512, p.begin() + 528 * c + 518, 0xFF);
        Rs10Ecc(p.data() + 528 * c, p.data() + 528 * c + 512, p.data() + 528 * c + 518);
    }
    return p;
}

// ---------------------------------------------------------------- RBAQNV25

struct Qnv25 : ::testing::Test {
    SchemeFixture f;
    void SetUp() override {
        // With 2048 blocks the replacement area is 1984 to 2047. The image has 1976 ordinary
        // blocks plus two logical table blocks, 1976 and 1977, whose physical places are sought in
        // the gap 1976 to 1983.
        f.params.dev_blocks = 2048;
        f.params.img_blocks = 1978;
    }
};

TEST_F(Qnv25, GeometryAndSelection) {
    f.Build(k25);
    EXPECT_EQ(f->NumBlocksProgGet(), 1978u);
    EXPECT_EQ(f->NumBlocksReadGet(), 1978u);
    for (u32 b : {0u, 1975u, 1976u, 1977u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    // The rest of the gap and the replacement area lie outside the programmed range, so they must
    // not be selected even though the chip has them.
    for (u32 b : {1978u, 1983u, 1984u, 2047u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    char a[96], b[96];
    std::snprintf(a, sizeof a, Rba25Text::kEvtTotalBlocks, 2048, 64);
    std::snprintf(b, sizeof b, RbaText::kEvtUserStart, 0);
    EXPECT_TRUE(HasEvent(f, a));
    EXPECT_TRUE(HasEvent(f, b));
}

// One scan with its expected outcome. cnt and idx are the second and third header words; idx is
// the next block to be tried as a replacement, which goes down from the top of the chip.
struct ReplCase {
    std::vector<u32> bad;
    u32 cnt, idx;
    Entries entries;  // as the table lists them
    u32 zeros;        // zero entries after them
    u32 b0, b1;       // physical table blocks
    Entries map;      // logical -> physical
};

TEST_F(Qnv25, ReplacementsCountersAndTablePages) {
    const std::vector<ReplCase> cases = {
        {{}, 0, 2047, {}, 0, 1976, 1983, {{0, 0}, {1975, 1975}}},
        // 2047 passed over and counted; the replacement itself is not.
        {{5, 2047}, 2, 2045, {{5, 2046}}, 1, 1976, 1983, {{5, 2046}, {4, 4}}},
        // In the table gap: a replacement, listed, not counted.
        {{1980}, 0, 2046, {{1980, 2047}}, 0, 1976, 1983, {{1980, 2047}}},
        // A bad first table block: replaced and listed, the table moves up.
        {{5, 1976, 2047}, 2, 2044, {{5, 2046}, {1976, 2045}}, 1, 1977, 1983, {{5, 2046}}},
        // A bad last gap block: the second table moves down.
        {{1983, 2046}, 0, 2046, {{1983, 2047}}, 1, 1976, 1982, {}},
        {{1, 2, 3}, 3, 2044, {{1, 2047}, {2, 2046}, {3, 2045}}, 0, 1976, 1983, {{3, 2045}}},
    };
    for (const ReplCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bad " << testing::PrintToString(c.bad));
        // A new fixture per case keeps the map and counters of one scan out of the next.
        SchemeFixture g;
        g.params.dev_blocks = 2048;
        g.params.img_blocks = 1978;
        g.Build(k25);
        EXPECT_FALSE(g.Scan({{1, c.bad}}));
        EXPECT_TRUE(g.host().FailReports().empty());
        EXPECT_EQ(g.Translate(1976)[1], c.b0);
        // The second table block is searched from the top of the gap downwards, the first from the
        // bottom upwards. With 1983 bad, logical 1977 therefore lands in 1982 while logical 1976
        // stays in 1976.
        EXPECT_EQ(g.Translate(1977)[1], c.b1);
        for (const auto& m : c.map) EXPECT_EQ(g.Translate(m.first)[1], m.second) << m.first;
        Bytes head = Table(0x8192A5A7, c.cnt, c.idx, c.entries, true);
        // In these cases each bad block of the replacement area adds one zero entry, even if the
        // search never reached it. Bad 2046 in the case with 1983 adds one although cnt stays 0,
        // because 1983 took 2047 and the search stopped there.
        head.resize(head.size() + 8 * c.zeros, 0);
        for (u32 blk : {1976u, 1977u}) {
            const auto r = g.Page(blk, 0);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
            EXPECT_EQ(PageOf(r, 1, 2112), PlainPage(head));
        }
    }
}

TEST_F(Qnv25, ReplacementsReachTheRbaStart) {
    f.params.dev_blocks = 1990;  // RBA 1984..1989
    f.Build(k25);
    // The search passes over 1989 and 1988, then gives 1987, 1986, 1985 and 1984 to blocks 1 to 4.
    // The area's first block is thus usable, idx ends one below it at 1983, and cnt is 4 + 2 = 6.
    EXPECT_FALSE(f.Scan({{0, {1, 2, 3, 4, 1988, 1989}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    EXPECT_EQ(f.Translate(1)[0], 1987u);
    EXPECT_EQ(f.Translate(4)[0], 1984u);
    const auto r = f.Page(1976, 0);
    EXPECT_EQ(PageOf(r, 0, 12), Table(0x8192A5A7, 6, 1983, {}, true));
}

TEST_F(Qnv25, BlankPagesInTheTableBlocks) {
    f.Build(k25);
    f.Scan({{0, {5}}});
    const Bytes blank = PlainPage({});
    // Pins the code bytes to literal values. The page comparisons below take their expectation
    // from the same PlainPage helper, so they could not show an error in the code function on
    // their own.
    EXPECT_EQ(Bytes(blank.begin() + 2048 + 9, blank.begin() + 2048 + 16),
              Bytes({0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}));
    for (u32 blk : {1976u, 1977u})
        for (u32 pg : {1u, 63u}) {
            const auto r = f.Page(blk, pg);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
            for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(PageOf(r, d, 2112), blank) << blk << " " << pg;
        }
    // The block just below the table blocks still takes its pages from the image, which shows that
    // the blank pages do not spread downwards.
    EXPECT_EQ(f.Page(1975, 1).offset[0], (long long)f.PageOffset(1975, 1));
}

TEST_F(Qnv25, TooManyEntriesFailTheSocket) {
    f.params.dev_blocks = 8192;
    f.params.img_blocks = 1978;
    // The limit is raised above 255 so that the page size decides: 12 + 8 * 254 = 2044 bytes fit
    // into the 2048-byte main area, 12 + 8 * 255 = 2052 do not.
    f.params.blk_bad_max = 300;
    f.Build(k25);
    std::vector<u32> bad;
    for (u32 b = 1; b <= 255; ++b) bad.push_back(b);  // 254 entries fit
    EXPECT_FALSE(f.Scan({{2, bad}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);
    char line[96];
    std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, 2, 255);
    EXPECT_EQ(f.Events().back(), std::string(line));
}

TEST_F(Qnv25, NoRoomForTwoTableBlocksRaises) {
    // Either list leaves one good block in the gap, 1983 in the first and 1976 in the second. One
    // block cannot serve as both table blocks, and this raises an error instead of failing just
    // the socket.
    for (const std::vector<u32>& bad : {std::vector<u32>{1976, 1977, 1978, 1979, 1980, 1981, 1982},
                                        std::vector<u32>{1977, 1978, 1979, 1980, 1981, 1982, 1983}}) {
        SchemeFixture g;
        g.params.dev_blocks = 2048;
        g.params.img_blocks = 1978;
        g.Build(k25);
        const auto e = SchemeFixture::Raised([&] { g.Scan({{3, bad}}); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(k25));
        EXPECT_EQ(e->message, Rba25Text::kNoTableBlocks);
        char dbg[96];
        std::snprintf(dbg, sizeof dbg, Rba25Text::kDbgNoTableBlocks, 1976, 1983, 1);
        EXPECT_NE(g.Debug().find(dbg), std::string::npos);
    }
}

TEST_F(Qnv25, Block0ReportsAndItsFalseAnswerStops) {
    f.host().Config().fail_report_answer = false;
    f.Build(k25);
    // Scan returns true when the power-up is to stop, here because the host answers the fail
    // report with false.
    EXPECT_TRUE(f.Scan({{0, {0}}}));
    ASSERT_GE(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
}

TEST_F(Qnv25, RefusalsAndDestructor) {
    for (u32 id : {k25, k22}) {
        // The smallest accepted chip reaches the start of the replacement area, so one block less
        // must be refused.
        const u32 start = id == k25 ? 1984 : 3968;
        SchemeFixture g;
        g.params.dev_blocks = start - 1;
        g.params.img_blocks = 100;
        const auto e = SchemeFixture::Raised([&] { g.Build(id); });
        ASSERT_TRUE(e.has_value()) << id;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(id));
        char msg[96];
        std::snprintf(msg, sizeof msg, Rba25Text::kChipTooSmall, (int)start);
        EXPECT_EQ(e->message, msg);
        g.Destroy();
        EXPECT_EQ(g.Leaks(), "");
    }
    f.params.img_blocks = 2049;
    const auto e = SchemeFixture::Raised([&] { f.Build(k25); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->message, RbaText::kImageTooLarge);
    EXPECT_EQ(e->file, bbmtest::UnitFile(k25));
    f.Destroy();
    for (u32 id : {k25, k22}) {
        SchemeFixture g;
        g.Build(id);
        g.Scan({{0, {7}}});
        g.DebugClear();
        g.Destroy();
        // The derived destructor writes its text before the base's. DebugClear beforehand drops
        // the earlier output, so the whole debug text can be compared.
        EXPECT_EQ(g.Debug(), std::string(Rba25Text::kDtor) + BBText::kDtor);
        EXPECT_EQ(g.Leaks(), "");
    }
}

TEST(Qnv25Alloc, FailedAllocationRaisesAndGivesBackWhatItTook) {
    // Nine host buffers: a block map and a table page per DUT index, the blank page.
    for (int allowed = 0; allowed < 9; ++allowed) {
        // f is declared before host, so host is destroyed first at the end of the pass. Destroy
        // has to release the manager's buffers while host still exists, and LiveBuffers can then
        // be checked.
        SchemeFixture f;
        f.params.dev_blocks = 2048;
        f.params.img_blocks = 1978;
        remaptest::AllocFailHost host(allowed);
        host.SetSetting(BadBlockMgr::m_setting_BB_type, k25);
        f.params.api_p = &host;
        const auto e = SchemeFixture::Raised([&] { f.Build(k25); });
        ASSERT_TRUE(e.has_value()) << allowed;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
        f.Destroy();
        EXPECT_EQ(host.LiveBuffers(), 0u) << allowed;
    }
}

TEST(Qnv22, GeometryAndReplacements) {
    SchemeFixture f;
    f.params.img_blocks = 3954;
    f.Build(k22);
    EXPECT_EQ(f->NumBlocksProgGet(), 3954u);
    for (u32 b : {3952u, 3953u}) EXPECT_TRUE(f.host().Selected(1, b));
    for (u32 b : {3954u, 3967u, 3968u, 8191u}) EXPECT_FALSE(f.host().Selected(1, b));
    // 8191 is passed over and counted, 5 gets 8190 and 3952 gets 8189. Replacing 3952 is not
    // counted, so cnt is 2 while idx has moved on three places to 8188. The gap here ends at 3967,
    // where the second table block lies.
    EXPECT_FALSE(f.Scan({{0, {5, 3952, 8191}}}));
    EXPECT_EQ(f.Translate(5)[0], 8190u);
    EXPECT_EQ(f.Translate(3952)[0], 3953u);
    EXPECT_EQ(f.Translate(3953)[0], 3967u);
    const auto r = f.Page(3952, 0);
    EXPECT_EQ(PageOf(r, 0, 2112), PlainPage(Table(0x8192A5A7, 2, 8188, {{5, 8190}, {3952, 8189}, {0, 0}}, true)));
}

// ---------------------------------------------------------------- RBAQNV14

struct Qnv14 : ::testing::Test {
    SchemeFixture f;
    void SetUp() override {
        // Blocks 960 to 1023 are the replacement area. Physical 0 holds the table, so the 959
        // ordinary logical blocks 0 to 958 sit one block higher, in 1 to 959.
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 960;
    }
};

TEST_F(Qnv14, GeometryShiftAndTable) {
    f.Build(k14);
    EXPECT_EQ(f->NumBlocksProgGet(), 960u);
    EXPECT_EQ(f->NumBlocksReadGet(), 960u);
    EXPECT_TRUE(f.host().Selected(1, 959));
    for (u32 b : {960u, 1023u}) EXPECT_FALSE(f.host().Selected(1, b));
    char a[96], b[96];
    std::snprintf(a, sizeof a, Rba25Text::kEvtTotalBlocks, 1024, 64);
    std::snprintf(b, sizeof b, RbaText::kEvtUserStart, 1);
    EXPECT_TRUE(HasEvent(f, a));
    EXPECT_TRUE(HasEvent(f, b));
    EXPECT_FALSE(f.Scan({}));
    // Logical 0 has a block of its own; the table block lies in physical 0.
    for (u32 l : {0u, 1u, 958u}) EXPECT_EQ(f.Translate(l), (Phys{l + 1, l + 1, l + 1, l + 1}));
    EXPECT_EQ(f.Translate(959), (Phys{0, 0, 0, 0}));
    const auto r = f.Page(959, 0);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes t = PageOf(r, 2, 2112);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 12), Bytes({0xA6, 0xA5, 0x92, 0x81, 0, 0, 0, 0, 0xFF, 0x03, 0, 0}));
    EXPECT_EQ(t, ChunkPage(Table(0x8192A5A6, 0, 1023, {}, false)));
}

TEST_F(Qnv14, ReplacementsAndCounters) {
    const std::vector<ReplCase> cases = {
        // 1023 passed over and counted, physical 5 (logical 4) to 1022.
        {{5, 1023}, 2, 1021, {{5, 1022}}, 1, 0, 0, {{4, 1022}, {5, 6}}},
        // Block 0: listed and replaced, logical 0 still in physical 1.
        {{0, 1}, 2, 1021, {{0, 1023}, {1, 1022}}, 0, 0, 0, {{0, 1022}, {1, 2}}},
        {{959, 960}, 1, 1022, {{959, 1023}}, 1, 0, 0, {{958, 1023}, {959, 0}}},
    };
    for (const ReplCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bad " << testing::PrintToString(c.bad));
        SchemeFixture g;
        g.params.dev_blocks = 1024;
        g.params.img_blocks = 960;
        g.Build(k14);
        EXPECT_FALSE(g.Scan({{3, c.bad}}));
        // Scan takes physical numbers and Translate logical ones. Bad physical 959 is therefore
        // seen at logical 958, which goes to 1023, while logical 959 is the table block and stays
        // at 0.
        for (const auto& m : c.map) EXPECT_EQ(g.Translate(m.first)[3], m.second) << m.first;
        Bytes t = Table(0x8192A5A6, c.cnt, c.idx, c.entries, false);
        t.resize(t.size() + 8 * c.zeros, 0);
        EXPECT_EQ(PageOf(g.Page(959, 0), 3, 2112), ChunkPage(t));
        // The bad lists are not empty and are in rising order, so the first element tells whether
        // block 0 is bad. Its failure is reported, yet the map and table page are still built and
        // compared.
        const bool block0 = c.bad[0] == 0;
        EXPECT_EQ(g.host().FailReports().size(), block0 ? 1u : 0u);
        if (block0) {
            char line[96];
            std::snprintf(line, sizeof line, Rba25Text::kEvtBlock0Bad, 1);
            EXPECT_TRUE(HasEvent(g, line));
            EXPECT_EQ(g.host().FailReports()[0].dut_mask, 1u << 3);
        }
    }
}

TEST_F(Qnv14, Block0FalseAnswerStops) {
    f.host().Config().fail_report_answer = false;
    f.Build(k14);
    EXPECT_TRUE(f.Scan({{1, {0}}}));
}

TEST(Qnv14Chunks, SeventyEntriesContinueInTheSecondChunk) {
    SchemeFixture f;
    f.params.img_blocks = 960;
    f.Build(k14);
    std::vector<u32> bad;
    Entries e;
    for (u32 b = 1; b <= 70; ++b) {
        bad.push_back(b);
        e.push_back({b, 8192 - b});
    }
    EXPECT_FALSE(f.Scan({{0, bad}}));
    // 12 + 8 * 70 = 572 bytes: 512 fill the first chunk and the other 60 start at page offset 528.
    // Block b gets 8192 - b, so after 70 replacements the next candidate is 8121.
    const Bytes t = Table(0x8192A5A6, 70, 8191 - 70, e, false);
    ASSERT_EQ(t.size(), 572u);
    const Bytes page = PageOf(f.Page(959, 0), 0, 2112);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 512), Bytes(t.begin(), t.begin() + 512));
    EXPECT_EQ(Bytes(page.begin() + 528, page.begin() + 588), Bytes(t.begin() + 512, t.end()));
    EXPECT_EQ(page, ChunkPage(t));
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST(Qnv14Chunks, TableLongerThanThePageFailsTheSocket) {
    SchemeFixture f;
    f.params.img_blocks = 960;
    f.params.blk_bad_max = 300;
    f.Build(k14);
    std::vector<u32> bad;
    for (u32 b = 1; b <= 255; ++b) bad.push_back(b);  // 12 + 8 * 255 > 2048
    EXPECT_FALSE(f.Scan({{0, bad}, {1, {7}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    char line[96];
    std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, 4, 255);
    EXPECT_EQ(f.Events().back(), std::string(line));
    // The failure of DUT 0 leaves DUT 1 mapped: its bad physical 7 belongs to logical 6 and gets
    // the top block.
    EXPECT_EQ(f.Translate(6)[1], 8191u);
}

TEST_F(Qnv14, BlankChunksInTheTableBlock) {
    f.Build(k14);
    f.Scan({});
    const Bytes blank = ChunkPage({});
    EXPECT_EQ(Bytes(blank.begin() + 518, blank.begin() + 528),
              Bytes({0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}));
    for (u32 pg : {1u, 63u}) {
        const auto r = f.Page(959, pg);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(PageOf(r, d, 2112), blank);
    }
}

TEST_F(Qnv14, TooManyBadBlocksAndRequiredGoodArea) {
    f.params.blk_bad_max = 100;  // lowered to the RBA's 64
    // The required good area is physical 10 to 14, so block 12 fails DUT 1. DUT 0 fails because 65
    // bad blocks exceed 64, and DUT 2 adds the third report through block 0.
    f.Build(k14, {{BBText::kSettingNeededGoodBlkStart, 10}, {BBText::kSettingNeededGoodBlkSize, 5}});
    std::vector<u32> bad;
    for (u32 b = 1; b <= 65; ++b) bad.push_back(b);
    EXPECT_FALSE(f.Scan({{0, bad}, {1, {12}}, {2, {0, 20}}}));
    ASSERT_EQ(f.host().FailReports().size(), 3u);
    char a[96], b[96];
    std::snprintf(a, sizeof a, BBText::kTooManyBadBlocks, 4, 66);
    std::snprintf(b, sizeof b, BBText::kBadInRequiredArea, 3);
    EXPECT_TRUE(HasEvent(f, a));
    // Block 0 takes 1023 first, which leaves 1022 for physical 20, the place of logical 19.
    EXPECT_TRUE(HasEvent(f, b));
    // DUT 2: block 0 is not refused by the checks, only reported while mapped.
    EXPECT_EQ(f.Translate(19)[2], 1022u);
}

TEST_F(Qnv14, RefusalsAndDestructor) {
    f.params.dev_blocks = 959;
    f.params.img_blocks = 100;
    const auto e = SchemeFixture::Raised([&] { f.Build(k14); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(k14));
    char msg[96];
    std::snprintf(msg, sizeof msg, Rba25Text::kChipTooSmall, 960);
    EXPECT_EQ(e->message, msg);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    SchemeFixture g;
    g.params.img_blocks = 960;
    g.Build(k14);
    g.Scan({{0, {7}}});
    EXPECT_FALSE(g->HasSpecialBBmark());
    g.DebugClear();
    g.Destroy();
    EXPECT_EQ(g.Debug(), std::string(Rba14Text::kDtor) + BBText::kDtor);
    EXPECT_EQ(g.Leaks(), "");
}

TEST(Qnv14Alloc, FailedBlankPageNamesIt) {
    // A block map and a table page per DUT index, then the blank page.
    SchemeFixture f;
    f.params.dev_blocks = 1024;
    f.params.img_blocks = 960;
    // Eight successful allocations cover the maps and table pages, so the ninth, the blank page,
    // is the one that fails and gives its own message.
    remaptest::AllocFailHost host(8);
    host.SetSetting(BadBlockMgr::m_setting_BB_type, k14);
    f.params.api_p = &host;
    const auto e = SchemeFixture::Raised([&] { f.Build(k14); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, Rba14Text::kNoBlankPage);
    f.Destroy();
    EXPECT_EQ(host.LiveBuffers(), 0u);
}

}  // namespace
