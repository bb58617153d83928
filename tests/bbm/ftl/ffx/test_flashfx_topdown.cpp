// The FlashFX schemes with the top-down block map (142 with the Monahans
// sector code, 141 after two skip-placed code images) through the registry:
// the pair and replacement walks, the pages byte for byte against pages
// built here from the format's table, the code images' skip maps, and the
// refusals and socket failures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/ftl/ffx/FfxRef.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "bbm/remap/MonahansEcc.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using ffxref::Bytes;
using ffxref::kMain;
using ffxref::kPage;
using ffxref::kSpare;
using ffxref::Map;

// Entry i of a map describes block 8191 - i, counting down from the last block. M marks a block
// that holds a map copy, B one that the walk gave up or found bad. X is the top bit. In scheme
// 142's expected maps each replacement entry carries X. In scheme 141's maps X appears just where
// it makes the number of set bits odd.
const u32 M = 0x7FFFFFFF, B = 0x7FFFFFFE, X = 0x80000000u, F = 0xFFFFFFFFu;

Bytes PageOf(const bbmtest::PageResult& r, unsigned d, u32 bytes = kPage) {
    return Bytes(r.data[d], r.data[d] + bytes);
}

// The event log posts a long line in pieces: joined, it holds `line`.
bool Logged(const SchemeFixture& f, const std::string& line) {
    // Searching single events would miss a line that was split, so the pieces are joined in
    // posting order without separators before the search.
    std::string all;
    for (const auto& e : f.Events()) all += e;
    return all.find(line) != std::string::npos;
}

// The spare codes of scheme 142 over a page as it lies in the buffer.
Bytes WithCodes(Bytes p, u32 main, u32 wordSize) {
    // Each 512-byte sector yields six code bytes, stored from spare offset 40 on: a 2048-byte page
    // fills spare 40..63, a 4096-byte page 40..87. For word size 2 the index i ^ 1 stores each
    // byte pair exchanged, so e[1] lands before e[0]. The codes run over the bytes as given, so a
    // 16-bit page has to be pair-exchanged before it comes in here.
    for (u32 s = 0; s < main / 512; ++s) {
        u8 e[6];
        ECC_Monahans_6BYTE(p.data() + 512 * s, e, (u8)wordSize);
        for (u32 i = 0; i < 6; ++i) p[main + 40 + 6 * s + i] = e[wordSize == 2 ? (i ^ 1u) : i];
    }
    return p;
}

// One bad-block layout for DUT 1 and what must come of it. copy0 is the lower block of the pair,
// and the second copy sits directly above it at copy0 + 1.
struct TopDownCase {
    const char* name;
    std::vector<u32> bad;
    u32 copy0;
    std::vector<std::pair<u32, u32>> replacement;  // user block -> block
    std::vector<std::pair<u32, u32>> map;          // entries other than free
};

TEST(FlashFXTopDown, Scheme142PairReplacementsAndPages) {
    // Traced for bad blocks 5 and 8190: 8191 is good but has no good neighbour, so entries 0 and 1
    // are both B. The pair falls to 8189 and 8188 (entries 2 and 3), copy 0 goes to 8188, and user
    // block 5 takes the next block down, 8187, which is entry 4 with value 5 | X. Further bad user
    // blocks are served in ascending order, each taking the next good block below.
    const std::vector<TopDownCase> cases = {
        {"none", {}, 8190, {}, {{0, M}, {1, M}}},
        {"N-2 bad: N-1 given up, pair N-3 / N-4, first replacement N-5", {5, 8190}, 8188, {{5, 8187}},
         {{0, B}, {1, B}, {2, M}, {3, M}, {4, 5 | X}}},
        {"N-1 to N-3 bad", {5, 8189, 8190, 8191}, 8187, {{5, 8186}}, {{0, B}, {1, B}, {2, B}, {3, M}, {4, M}, {5, 5 | X}}},
        {"bad block just below the pair met by the first replacement", {5, 9, 8189}, 8190, {{5, 8188}, {9, 8187}},
         {{0, M}, {1, M}, {2, B}, {3, 5 | X}, {4, 9 | X}}},
        {"bad reserve block below the last replacement stays free", {5, 8100}, 8190, {{5, 8189}},
         {{0, M}, {1, M}, {2, 5 | X}}},
        {"the reserve's first block gets a replacement but no entry", {4, 8000}, 8190, {{4, 8189}},
         {{0, M}, {1, M}, {2, 4 | X}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        f.Build(142);
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        // Logical 8000 and 8001, the first two past the user blocks, stand for the two map copies.
        EXPECT_EQ(f.Translate(8000)[1], c.copy0);
        EXPECT_EQ(f.Translate(8001)[1], c.copy0 + 1);
        // DUT 0 has no bad blocks here, so its pair must stay at the top: one socket's walk may
        // not move another's.
        EXPECT_EQ(f.Translate(8000)[0], 8190u);
        for (const auto& r : c.replacement) EXPECT_EQ(f.Translate(r.first)[1], r.second);
        for (u32 copy = 0; copy < 2; ++copy) {
            // The map is a property of the socket, so the expected page is built once per copy
            // from DUT 1's entries, and the codes are added last because they cover the finished
            // main area.
            const Bytes want = WithCodes(ffxref::RefPage(8192, kMain, kSpare, 64, Map(c.map), copy), kMain, 1);
            EXPECT_EQ(PageOf(f.Page(8000 + copy, 0), 1), want);
        }
    }
    // The codes sit at spare 40..63, nothing before them.
    SchemeFixture f;
    f.Build(142);
    ASSERT_FALSE(f.Scan({}));
    const Bytes p = PageOf(f.Page(8000, 0), 0);
    EXPECT_EQ(Bytes(p.begin() + kMain, p.begin() + kMain + 40), Bytes(40, 0xFF));
    EXPECT_NE(Bytes(p.begin() + kMain + 40, p.end()), Bytes(24, 0xFF));
    // Page 0 carries the map. Page 3 of the second copy must stay fully blank, spare included, so
    // a blank page gets no sector codes.
    EXPECT_EQ(PageOf(f.Page(8001, 3), 0), Bytes(kPage, 0xFF));
    // The destructor's text and the leak check are meaningful only after the scheme is gone, so
    // Destroy has to come first.
    f.Destroy();
    EXPECT_NE(f.Debug().find(FfxText::kDtorMvecc), std::string::npos);
    EXPECT_EQ(f.Debug().find(FfxText::kDtorV3), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(FlashFXTopDown, Scheme142ReplacementsStopAtTheReserve) {
    // 512 blocks: reserve 500..511, R - 2 = 10 listed blocks pass the count
    // check. 510 bad gives 511 up: pair 509 / 508, replacements 507 down.
    std::vector<u32> bad = {1, 2, 3, 4, 5, 6, 7, 8, 510};
    {
        SchemeFixture f;
        // Both sizes change together so that the image still spans the whole device.
        f.params.dev_blocks = f.params.img_blocks = 512;
        f.Build(142);
        ASSERT_FALSE(f.Scan({{0, bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        // The eight user blocks use up 507 down to 500 exactly, and user block 8 gets the
        // reserve's first block.
        EXPECT_EQ(f.Translate(8)[0], 500u);
    }
    // One more bad reserve block: the eighth user block finds none.
    bad.insert(bad.end() - 1, 501);
    SchemeFixture f;
    f.params.dev_blocks = f.params.img_blocks = 512;
    f.Build(142);
    // Scan itself raises nothing although the socket fails. The failure shows in the fail reports,
    // where dut_mask has bit 0 set for DUT 0.
    ASSERT_FALSE(f.Scan({{0, bad}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1);
    EXPECT_TRUE(Logged(f, "Reserved block array too small, need:10 blocks on DUT1 \n"));
    EXPECT_EQ(f.Translate(7)[0], 500u);
    EXPECT_EQ(f.Translate(8)[0], BadBlockMgr::BLOCK_UNMAPPED);
    // A block without a replacement must come out as unmapped. Falling through to a block below
    // 500 would land it on another user block's data.
    for (u32 l = 1; l <= 8; ++l) EXPECT_TRUE(f.Translate(l)[0] >= 500u || f.Translate(l)[0] == BadBlockMgr::BLOCK_UNMAPPED);
}

TEST(FlashFXTopDown, Scheme142PairBeyondTheReserve) {
    // Every other reserve block bad: the pair walks below 500 and finds no
    // place; the socket fails and its copies go nowhere.
    SchemeFixture f;
    f.params.dev_blocks = f.params.img_blocks = 512;
    f.Build(142);
    // The good reserve blocks on DUT 0 are 500, 502 and so on up to 510, no two of them adjacent,
    // so no pair fits. DUT 3 has one bad user block and serves as the control: pair 510 / 511,
    // replacement 509.
    ASSERT_FALSE(f.Scan({{0, {7, 501, 503, 505, 507, 509, 511}}, {3, {7}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1);
    EXPECT_TRUE(Logged(f, "Reserved block array too small, need:7 blocks on DUT1 \n"));
    EXPECT_EQ(f.Translate(500)[0], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(501)[0], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(7)[0], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(500)[3], 510u);
    EXPECT_EQ(f.Translate(7)[3], 509u);
}

TEST(FlashFXTopDown, Scheme142SpareMustHoldTheCodes) {
    struct Case {
        u32 main, spare;
        const char* message;  // null: accepted
    };
    // The bytes needed are 40 plus 6 per 512-byte sector: 40 + 4 * 6 = 64 for a 2048-byte page,
    // which a 64-byte spare just meets, 88 for 4096 bytes and 46 for 512 bytes.
    const std::vector<Case> cases = {
        {2048, 64, nullptr},
        {4096, 128, nullptr},
        {2048, 32, "Spare area of 32 bytes cannot hold the sector codes (64 bytes needed)"},
        {512, 16, "Spare area of 16 bytes cannot hold the sector codes (46 bytes needed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main);
        SchemeFixture f;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        const auto e = SchemeFixture::Raised([&] { f.Build(142); });
        if (c.message == nullptr) {
            EXPECT_FALSE(e.has_value());
            continue;
        }
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(142));
        EXPECT_EQ(e->message, c.message);
    }
    // 4096-byte pages: the codes of eight sectors at 40..87.
    SchemeFixture f;
    f.params.mainarea_words = 4096;
    f.params.spare_words = 128;
    f.Build(142);
    ASSERT_FALSE(f.Scan({}));
    // A map on a 4096-byte page has (4096 - 32) / 4 = 1016 four-byte entries, since entry 0 starts
    // at offset 32. The longer page has to be passed to PageOf as well, whose default length is
    // that of a 2112-byte page.
    const Bytes natural = ffxref::RefPage(8192, 4096, 128, 64, Map({{0, M}, {1, M}}, (4096 - 32) / 4), 0);
    EXPECT_EQ(PageOf(f.Page(8000, 0), 2, 4096 + 128), WithCodes(natural, 4096, 1));
}

TEST(FlashFXTopDown, SixteenBitPages) {
    // 142: the page pair-exchanged, the code over it as it lies (mode 2),
    // its bytes pair-exchanged; the special mark as scheme 76's.
    {
    SchemeFixture f;
    // Sizes are in bus words: 1024 words of 16 bits make the same 2048 main bytes as in the 8-bit
    // tests, so kMain and kSpare still apply.
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.params.data_width = 16;
    f.Build(142);
    ASSERT_TRUE(f->HasSpecialBBmark());
    ASSERT_NE(f->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(f->GetSpecialBBmark()[6], 0x000F);
    ASSERT_FALSE(f.Scan({{0, {8190}}}));
    // The exchange comes before the codes, as they are computed over the page in its bus order.
    // Bad block 8190 pushes the pair to 8189 / 8188, and logical 8001 is the second copy, hence
    // copy index 1.
    const Bytes swapped = ffxref::PairSwapped(ffxref::RefPage(8192, kMain, kSpare, 64, Map({{0, B}, {1, B}, {2, M}, {3, M}}), 1));
    EXPECT_EQ(PageOf(f.Page(8001, 0), 0), WithCodes(swapped, kMain, 2));
    }

    // 141: pair-exchanged, no code, no special mark; block size in bus words.
    SchemeFixture g;
    g.params.mainarea_words = 1024;
    g.params.spare_words = 32;
    g.params.data_width = 16;
    g.Build(141);
    EXPECT_FALSE(g->HasSpecialBBmark());
    ASSERT_FALSE(g.Scan({}));
    // 65536 is 1024 bus words times 64 pages. The 8-bit tests pass 131072 for a block of the same
    // number of bytes.
    const Bytes want = ffxref::PairSwapped(ffxref::RefPageWith(kMain, kSpare, 7839, 65536, 188, Map({{0, M}, {1, M}}), 0));
    EXPECT_EQ(PageOf(g.Page(8032, 0), 0), want);
}

TEST(FlashFXTopDown, Scheme141DefaultLayout) {
    SchemeFixture f;  // 8192 blocks, at most 160 bad
    f.Build(141);
    // The user blocks end at 8192 - 160 = 8032. Programming covers two blocks more, the map copies
    // at logical 8032 and 8033, which the read count leaves out.
    EXPECT_EQ(f->NumBlocksProgGet(), 8034u);
    EXPECT_EQ(f->NumBlocksReadGet(), 8032u);
    EXPECT_TRUE(Logged(f, "1st ptn, start at blk #0, total #52 blks\n"));
    EXPECT_TRUE(Logged(f, "2nd ptn, start at blk #53, total #56 blks\n"));
    EXPECT_TRUE(Logged(f, "FFX ptn, start at blk #165\n"));
    // Image 1 fills 0..51, so block 52 is its whole padding. Image 2 fills 53..108 and its padding
    // runs from 109 to 164. Paddings are not selected, as they hold no image data.
    EXPECT_FALSE(f.host().Selected(1, 52));
    for (u32 b = 109; b < 165; ++b) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    for (u32 b : {0u, 51u, 53u, 108u, 165u, 8031u, 8032u, 8033u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    ASSERT_FALSE(f.Scan({}));
    const Bytes p = PageOf(f.Page(8032, 0), 0);
    // A - B = 7839, 131072 bus words leave only the parity bit, B = 188.
    EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 14), (Bytes{0x9F, 0x1E, 0x00, 0x80, 0x00, 0x80}));
    // A is the blocks from the file system's start to the device's end, 8192 - 165 = 8027. B is A
    // * 3 / 128, rounded down to 188 (0xBC), which leaves 7839 (0x1E9F). 188 has five set bits and
    // needs no parity bit, while 7839 has ten and gets one.
    EXPECT_EQ(Bytes(p.begin() + 26, p.begin() + 30), (Bytes{0xBC, 0x00, 0xBC, 0x00}));
    EXPECT_EQ(p, ffxref::RefPageWith(kMain, kSpare, 7839, 131072, 188, Map({{0, M}, {1, M}}), 0));
    EXPECT_EQ(f.Translate(8032), (std::array<u32, 4>{8190, 8190, 8190, 8190}));
    f.Destroy();
    EXPECT_NE(f.Debug().find(FfxText::kDtorTi), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(FlashFXTopDown, Scheme141PlacementAndMap) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> translate;  // logical -> block
        std::vector<std::pair<u32, u32>> map;
    };
    // Image blocks are placed by skipping: with block 10 bad, logical 10 goes to 11 and logical 51
    // to 52, while image 2 still starts at 53. File-system blocks are replaced instead, and their
    // entries hold the distance from block 165: bad block 200 gives 35, which has three set bits
    // and so no X.
    const std::vector<Case> cases = {
        {"bad block in image 1 moves its tail into the padding", {10},
         {{9, 9}, {10, 11}, {51, 52}, {53, 53}, {165, 165}}, {{0, M}, {1, M}}},
        {"bad block at S2 counts against image 2", {53}, {{51, 51}, {53, 54}, {108, 109}}, {{0, M}, {1, M}}},
        {"bad padding block never reached by image 1", {52, 60}, {{51, 51}, {53, 53}, {59, 59}, {60, 61}},
         {{0, M}, {1, M}}},
        {"file-system blocks counted from F, odd parity", {165, 170, 171, 172},
         {{165, 8189}, {170, 8188}, {171, 8187}, {172, 8186}, {166, 166}},
         {{0, M}, {1, M}, {2, 0 | X}, {3, 5 | X}, {4, 6 | X}, {5, 7}}},
        {"code-image bad blocks take no replacement", {10, 60, 200}, {{200, 8189}, {10, 11}},
         {{0, M}, {1, M}, {2, 35}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        f.Build(141);
        ASSERT_FALSE(f.Scan({{2, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        for (const auto& t : c.translate) {
            EXPECT_EQ(f.Translate(t.first)[2], t.second) << t.first;
            // DUT 0 has no bad blocks and must stay 1:1 whatever DUT 2 needs.
            EXPECT_EQ(f.Translate(t.first)[0], t.first) << t.first;
        }
        for (u32 copy = 0; copy < 2; ++copy)
            EXPECT_EQ(PageOf(f.Page(8032 + copy, 0), 2), ffxref::RefPageWith(kMain, kSpare, 7839, 131072, 188, Map(c.map), copy));
    }
}

TEST(FlashFXTopDown, Scheme141SocketFailures) {
    // Paddings of one block each: image 1 in 2..10, image 2 in 12..20.
    const Settings small = {{"TI Parition: 1st Image Start Block", 2},  {"TI Partition: 2nd Image Start Block", 12},
                            {"TI Partition: FS Image Start Block", 22}, {"TI Partition: 1st Image Code Size (blocks)", 9},
                            {"TI Partition: 2nd Image Code Size (blocks)", 9}};
    struct Case {
        const char* name;
        std::vector<u32> bad;
        std::string line;
    };
    // With one padding block each image survives one bad block. Blocks 12 and 21 sink image 2
    // because skipping 12 pushes its end onto 21, which is bad too. Block 1 lies below image 1,
    // where a shift has no padding to absorb it.
    const std::vector<Case> cases = {
        {"image 1", {3, 5}, "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"},
        {"image 2", {12, 21}, "There are too many bad blocks in Image 2 on the device need:2 blocks of padding on DUT3 \n"},
        {"below image 1", {1},
         "There are 1 bad blocks below Image 1 on the device, its blocks would run into Image 1 on DUT3 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        f.Build(141, small);
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        // The scan put the bad blocks on index 1, so the mask is 2, while the log line names the
        // same socket DUT3.
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2);
        EXPECT_TRUE(Logged(f, c.line));
        EXPECT_EQ(f.Translate(2)[0], 2u);
    }
    // A bad block in padding 1 alone: every image fits.
    SchemeFixture f;
    f.Build(141, small);
    // Image 1 ends at block 10 without a shift, so its bad padding block 11 is never reached and
    // must not count as a failure.
    ASSERT_FALSE(f.Scan({{0, {11}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    EXPECT_EQ(f.Translate(1)[0], 1u);
    EXPECT_EQ(f.Translate(12)[0], 12u);
}

TEST(FlashFXTopDown, Scheme141Refusals) {
    struct Case {
        const char* name;
        Settings settings;
        std::string message;
    };
    // The two size cases ask for one block more than there is room for: 53 - 0 = 53 blocks for
    // image 1 and 165 - 53 = 112 for image 2. The last case starts the file system exactly at the
    // end of the user blocks, which leaves it empty.
    const std::vector<Case> cases = {
        {"starts not ascending", {{"TI Partition: 2nd Image Start Block", 170}}, FfxText::kTiOrder},
        {"image 1 larger than its area", {{"TI Partition: 1st Image Code Size (blocks)", 54}},
         "1st image of 54 blocks does not fit the 53 blocks before the 2nd image"},
        {"image 2 larger than its area", {{"TI Partition: 2nd Image Code Size (blocks)", 113}},
         "2nd image of 113 blocks does not fit the 112 blocks before the file system"},
        {"file system at the user blocks' end", {{"TI Partition: FS Image Start Block", 8032}},
         "File system start block 8032 is not below the user blocks' end 8032"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        const auto e = SchemeFixture::Raised([&] { f.Build(141, c.settings); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(141));
        EXPECT_EQ(e->message, c.message);
    }
}

}  // namespace
