// The table-page skips (Mode4, Mode5, Skip Drovick with its CRC) and the VOR
// boot-area schemes on the scheme fixture.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/Crc.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;

// Counts exact matches, so a test can tell a line logged once from one that is repeated.
size_t EventCount(SchemeFixture& f, const std::string& line) {
    size_t n = 0;
    for (const auto& e : f.Events()) n += e == line;
    return n;
}

// Also checks that the page is handed out per socket. An empty result means the socket has no
// page, which is how the tests recognise one whose list did not fit.
Bytes PageOf(SchemeFixture& f, u32 block, u32 page, unsigned d) {
    const auto r = f.Page(block, page);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    if (r.data[d] == nullptr) return Bytes();
    return Bytes(r.data[d], r.data[d] + f.PageBytes());
}

// ------------------------------------------------------------ Mode4 / Mode5

struct Mode : ::testing::Test {
    SchemeFixture f;
    void Small() {
        f.params.dev_blocks = 64;
        f.params.img_blocks = 8;
        f.params.blk_bad_max = 4;
    }
    // Signature in bytes 0 to 12, a zero at 13, the count at 16, then the bad blocks as 16-bit
    // little-endian words. Everything else stays 0xFF.
    Bytes Expected(bool mode5, const Bytes& count, const std::vector<u16>& list) {
        Bytes p(f.PageBytes(), 0xFF);
        const char* sig = mode5 ? ModeText::kSignatureMode5 : ModeText::kSignatureMode4;
        std::memcpy(p.data(), sig, 13);
        p[13] = 0;
        std::copy(count.begin(), count.end(), p.begin() + 16);
        // The count field is three bytes wide in Mode4 and four in Mode5, so the list starts at 19
        // or 20.
        const u32 at = mode5 ? 20 : 19;
        for (size_t k = 0; k < list.size(); ++k) PutLE16(p.data() + at + 2 * k, list[k]);
        return p;
    }
};

TEST_F(Mode, TablePagesAndPlacement) {
    Small();
    const struct {
        u32 id;
        std::vector<u32> bad;
        // The count is one more than the number of bad blocks: 1 for none, 3 for two.
        Bytes count;
        std::vector<u16> list;
        u32 table;                                // physical table block of DUT 1
        // The table takes the first good block and the image follows in the good blocks after it.
        // With 0 and 3 bad, the table is in 1, logical 0 in 2 and logical 1 in 4.
        std::vector<std::pair<u32, u32>> map;     // logical -> physical of DUT 1
    } cases[] = {
        {53, {}, {1, 0, 0}, {}, 0, {{0, 1}, {7, 8}}},
        {53, {0, 3}, {3, 0, 0}, {0, 3}, 1, {{0, 2}, {1, 4}}},
        {72, {0x23, 0x30}, {3, 0, 0, 0}, {0x23, 0x30}, 0, {{0, 1}, {7, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " with " << c.bad.size() << " bad");
        f.Build(c.id);
        // The table block follows the image blocks (D = 0).
        EXPECT_EQ(f->NumBlocksProgGet(), 9u);
        // Reading covers the eight image blocks only; programming adds the table block as a ninth.
        EXPECT_EQ(f->NumBlocksReadGet(), 8u);
        f.Scan({{1, c.bad}});
        // The table is repeated through its block; first, middle and last page stand for the rest.
        for (u32 pg : {0u, 31u, 63u}) EXPECT_EQ(PageOf(f, 8, pg, 1), Expected(c.id == 72, c.count, c.list)) << pg;
        EXPECT_EQ(f.Translate(8)[1], c.table);
        EXPECT_EQ(f.Translate(8)[0], 0u);
        for (const auto& m : c.map) EXPECT_EQ(f.Translate(m.first)[1], m.second) << m.first;
        // Only the physical place moves: a data page is still taken from its own offset in the
        // image.
        EXPECT_EQ(f.Page(3, 5).offset[1], (long long)f.PageOffset(3, 5));
        // Logical blocks end at 8, the table block, so 9 raises an error.
        const auto e = SchemeFixture::Raised([&] { f.Page(9, 0); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 40u);
    }
}

// Block numbers above 255 show both bytes of an entry: 0x123 is stored as 23 01. The bytes are
// spelled out so that the order does not rest on the helper in Expected.
TEST_F(Mode, Mode5ListBytes) {
    f.params.img_blocks = 8;
    f.Build(72);
    f.Scan({{0, {0x123, 0x456}}});
    const Bytes p = PageOf(f, 8, 0, 0);
    EXPECT_EQ(Bytes(p.begin() + 16, p.begin() + 28),
              (Bytes{0x03, 0x00, 0x00, 0x00, 0x23, 0x01, 0x56, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Mode, Mode5KeepsTheLastImageBlockAndSelectsTheTableBlock) {
    // 100 image blocks on a chip of 1024 with M = 20: 100 image blocks and
    // the table block after them.
    f.params.dev_blocks = 1024;
    f.params.img_blocks = 100;
    f.params.blk_bad_max = 20;
    f.Build(72);
    EXPECT_EQ(f->NumBlocksProgGet(), 101u);
    EXPECT_TRUE(f.host().Selected(1, 100));
    EXPECT_TRUE(f.host().Selected(0, 100));
    f.Scan({});
    EXPECT_EQ(f.Page(99, 0).offset[0], (long long)f.PageOffset(99, 0));
    // The last image block moves up by one because the table, logical block 100, occupies physical
    // block 0.
    EXPECT_EQ(f.Translate(99)[0], 100u);
    EXPECT_EQ(f.Translate(100)[0], 0u);
}

// An offset of 3 starts the image at block 4, and no ninth block is programmed. On socket 0
// logical 1 would be block 5, which is bad, so it goes to 6.
TEST_F(Mode, BlockOffsetWritesNoTable) {
    Small();
    f.Build(53, {{ModeText::kSettingBlkOffset, 3}});
    EXPECT_EQ(f->NumBlocksProgGet(), 8u);
    f.Scan({{0, {5}}});
    // Logical l on the skip translation of l + 4.
    EXPECT_EQ(f.Translate(0), (Phys{4, 4, 4, 4}));
    EXPECT_EQ(f.Translate(1), (Phys{6, 5, 5, 5}));
    EXPECT_EQ(f.Page(7, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

// In 20 bytes a Mode4 list would start at 19 and a Mode5 list at 20, so not even one two-byte
// entry fits.
TEST_F(Mode, ListLongerThanThePageFailsTheSocket) {
    // Pages of 16 + 4 bytes hold no entry.
    for (u32 id : {53u, 72u}) {
        SCOPED_TRACE(id);
        f.params.dev_blocks = 64;
        f.params.img_blocks = 8;
        f.params.blk_bad_max = 4;
        f.params.mainarea_words = 16;
        f.params.spare_words = 4;
        f.Build(id);
        // The host keeps its reports over both passes of the loop, hence the comparison with the
        // count before the scan.
        const size_t before = f.host().FailReports().size();
        f.Scan({{2, {9}}});
        ASSERT_EQ(f.host().FailReports().size(), before + 1);
        EXPECT_EQ(f.host().FailReports()[before].dut_mask, 4u);
        EXPECT_TRUE(PageOf(f, 8, 0, 2).empty());
        // A socket without bad blocks has an empty list, which still fits, so its page must exist.
        EXPECT_FALSE(PageOf(f, 8, 0, 1).empty());
    }
}

// ------------------------------------------------------------ Drovick

TEST(DrovickCrc, PreloadedRegisterWithoutFlush) {
    const char* nine = "123456789";
    EXPECT_EQ(kCrc32Preloaded.Compute(reinterpret_cast<const u8*>(nine), 9), 0x74527081u);
    // With four bytes the part before the last four is empty and its CRC-32/BZIP2 is 0, so the
    // result is the input itself, read big-endian.
    EXPECT_EQ(kCrc32Preloaded.Compute(reinterpret_cast<const u8*>("abcd"), 4), 0x61626364u);
    // The CRC-32/BZIP2 of the first n - 4 bytes, XOR their last four read big-endian.
    const Crc bzip2(Crc::Form{32, 0x04C11DB7, false, 0xFFFFFFFF, 0xFFFFFFFF});
    EXPECT_EQ(kCrc32Preloaded.Compute(reinterpret_cast<const u8*>(nine), 9),
              bzip2.Compute(reinterpret_cast<const u8*>(nine), 5) ^ 0x36373839u);
}

struct Drovick : ::testing::Test {
    SchemeFixture f;
    void Small() {
        f.params.dev_blocks = 64;
        f.params.img_blocks = 8;
        f.params.blk_bad_max = 8;
    }
    // Head marker, 32-bit count at 4, entries from 8, and the tail marker right behind the last
    // entry: for {2, 9} the tail is at 16 to 19. The rest is 0xFF.
    Bytes Expected(const std::vector<u32>& list, u32 main = 2048, u32 spare = 64) {
        Bytes p(main + spare, 0xFF);
        const Bytes head = {0xCE, 0xFA, 0xAD, 0xBA}, tail = {0xAF, 0xDE, 0xFE, 0xCA};
        std::copy(head.begin(), head.end(), p.begin());
        PutLE32(p.data() + 4, (u32)list.size());
        for (size_t k = 0; k < list.size(); ++k) PutLE32(p.data() + 8 + 4 * k, list[k]);
        std::copy(tail.begin(), tail.end(), p.begin() + 8 + 4 * (long)list.size());
        // The CRC covers the whole main area and so has to come last. On 2048-byte pages it starts
        // one byte into the spare area, leaving the bad-block mark at spare offset 0 free; on
        // small pages the mark is at offset 5, behind the four CRC bytes.
        PutLE32(p.data() + (main == 2048 ? main + 1 : main), kCrc32Preloaded.Compute(p.data(), main));
        return p;
    }
};

// The list names every bad block of the socket, even 9, which the eight image blocks never reach.
// Only page 15 of block 0 is per socket; its neighbour 14 comes from the common image.
TEST_F(Drovick, ListPageAndSkip) {
    Small();
    f.Build(39);
    EXPECT_EQ(f->GetBadBlockMarkOffset(), 0u);
    EXPECT_FALSE(f.Scan({{1, {2, 9}}}));
    EXPECT_EQ(PageOf(f, 0, 15, 1), Expected({2, 9}));
    EXPECT_EQ(PageOf(f, 0, 15, 0), Expected({}));
    EXPECT_EQ(f.Page(0, 14).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(f.Translate(2), (Phys{2, 3, 2, 2}));
    EXPECT_EQ(f.Translate(7), (Phys{7, 8, 7, 7}));
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Drovick, MarkerOffsetKnownBeforeInitialize) {
    f.params.mainarea_words = 512;
    f.params.spare_words = 16;
    f.params.img_blocks = 8;
    BadBlockMgr::BB_SCHEME_PARAMS p = f.params;
    f.host().SetSetting(BadBlockMgr::m_setting_BB_type, 39);
    // Construct is called directly, without the fixture's Build, so that the offset is asked for
    // before Initialize; the test must then delete the object itself.
    BadBlockMgr* s = BadBlockMgr::Construct(&p, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), 5u);
    s->DeleteObj();
}

TEST_F(Drovick, SmallPageCrcAfterTheMainArea) {
    f.params.mainarea_words = 512;
    f.params.spare_words = 16;
    f.params.dev_blocks = 64;
    f.params.img_blocks = 8;
    f.params.blk_bad_max = 8;
    f.Build(39);
    EXPECT_FALSE(f.Scan({{3, {7}}}));
    EXPECT_EQ(PageOf(f, 0, 15, 3), Expected({7}, 512, 16));
}

// Scan returns true when the power-up is to stop, the opposite of the host's answer to the failure
// report.
TEST(DrovickEarly, ThreeEarlyBadBlocksFailTheSocketAndAFalseAnswerStops) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        sim::HostConfig cfg;
        cfg.fail_report_answer = answer;
        SchemeFixture f(cfg);
        f.params.dev_blocks = 64;
        f.params.img_blocks = 8;
        f.params.blk_bad_max = 8;
        f.Build(39);
        EXPECT_EQ(f.Scan({{1, {1, 2, 3}}}), !answer);
        char line[64];
        std::snprintf(line, sizeof line, DrovickText::kEarlyBad, 1);
        EXPECT_EQ(EventCount(f, line), 1u);
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
        // The failed socket still has its page, with all three blocks listed, whichever answer the
        // host gave.
        const Bytes p = PageOf(f, 0, 15, 1);
        EXPECT_EQ(GetLE32(p.data() + 4), 3u);
    }
}

TEST(DrovickFull, ListLongerThanThePageFailsTheSocket) {
    SchemeFixture f;
    // (W - 12) / 4 = 3 entries in a 24-byte main area.
    f.params.mainarea_words = 24;
    f.params.spare_words = 8;
    f.params.dev_blocks = 64;
    f.params.img_blocks = 8;
    f.params.blk_bad_max = 8;
    // With 16 pages in a block, the list page 15 is also the last one.
    f.params.pages_per_blk = 16;
    f.Build(39);
    // Socket 0 has one entry too many and gets no page. Socket 1 fits exactly: entries in bytes 8
    // to 19, tail in 20 to 23, the end of the main area.
    f.Scan({{0, {10, 11, 12, 13}}, {1, {10, 11, 12}}});
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    EXPECT_TRUE(PageOf(f, 0, 15, 0).empty());
    const Bytes p = PageOf(f, 0, 15, 1);
    EXPECT_EQ(Bytes(p.begin() + 20, p.begin() + 24), (Bytes{0xAF, 0xDE, 0xFE, 0xCA}));
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

// ------------------------------------------------------------ VOR

struct Vor : ::testing::Test {
    SchemeFixture f;
    void Small() {
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.params.blk_bad_max = 40;
    }
};

// User blocks are 0 to 479, and replacements come from 480 to 511, highest first. A bad 511 is
// passed over, so 3 goes to 510. Bad blocks in the reserve or above it, such as 490 and 700, take
// no replacement.
TEST_F(Vor, BootAreaReplacements) {
    Small();
    const struct {
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> map;
    } cases[] = {
        {{}, {{0, 0}, {479, 479}}},
        {{3, 511}, {{3, 510}, {4, 4}}},
        {{3, 4}, {{3, 511}, {4, 510}}},
        {{3, 490, 700}, {{3, 511}, {490, 490}}},
    };
    for (u32 id : {127u, 169u})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << id << ": " << c.bad.size() << " bad");
            f.Build(id);
            EXPECT_EQ(f->NumBlocksProgGet(), 480u);
            EXPECT_FALSE(f.Scan({{2, c.bad}}));
            for (const auto& m : c.map) EXPECT_EQ(f.Translate(m.first)[2], m.second) << m.first;
            EXPECT_EQ(f.Translate(3)[1], 3u);
            EXPECT_TRUE(f.host().FailReports().empty());
        }
}

TEST_F(Vor, BlocksFromTheReserveOnAreDeselectedAndCommitted) {
    Small();
    f.Build(127);
    EXPECT_TRUE(f.host().Selected(1, 479));
    for (u32 b : {480u, 511u, 512u, 1023u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    EXPECT_GE(f.host().Commits(), 1u);
}

// A chip of 1024 blocks with M = 40; the scheme built with its settings.
void VorBuild(SchemeFixture& f, u32 id, const bbmtest::Settings& settings = {}) {
    f.params.dev_blocks = 1024;
    f.params.img_blocks = 1024;
    f.params.blk_bad_max = 40;
    f.Build(id, settings);
}

TEST(VorLimits, TooManyBadBlocksCountedOverTheChipOrTheArea) {
    // 33 bad blocks, all above the boot area and its reserve. Scheme 127 counts them over the
    // whole chip and fails the socket; scheme 169 counts only the area up to 511 and sees none.
    std::vector<u32> outside;
    for (u32 b = 600; b < 633; ++b) outside.push_back(b);
    {
        SchemeFixture f;
        VorBuild(f, 127);
        EXPECT_FALSE(f.Scan({{1, outside}}));
        char line[96];
        // The first number is the socket counted from the other end, 4 - d: socket 1 prints as 3.
        // The Drovick line prints the index itself.
        std::snprintf(line, sizeof line, VorText::kTooManyBad, 3, 33);
        EXPECT_EQ(EventCount(f, line), 1u);
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
    }
    {
        SchemeFixture f;
        VorBuild(f, 169);
        EXPECT_FALSE(f.Scan({{1, outside}}));
        EXPECT_TRUE(f.host().FailReports().empty());
    }
}

TEST(VorLimits, ConfiguredLimitAndAnExhaustedReserveFailOnlyThatSocket) {
    char line[96];
    {
        // 20 bad user blocks, 13 bad reserve blocks: 19 good ones for 20.
        SchemeFixture f;
        std::vector<u32> bad;
        for (u32 b = 10; b < 30; ++b) bad.push_back(b);
        for (u32 b = 499; b < 512; ++b) bad.push_back(b);
        VorBuild(f, 169, {{VorText::kSettingAllowedBad, 40}});
        EXPECT_FALSE(f.Scan({{0, bad}, {2, {3}}}));
        std::snprintf(line, sizeof line, VorText::kTooManyBadConfig, 4, 33);
        EXPECT_EQ(EventCount(f, line), 1u);
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
        // The good reserve blocks are 480 to 498. Block 10 takes 498, each next one a block lower,
        // and 28 takes the last, 480. Block 29 is left unmapped, while socket 2 is translated as
        // usual.
        EXPECT_EQ(f.Translate(28)[0], 480u);
        EXPECT_EQ(f.Translate(29)[0], U);
        EXPECT_EQ(f.Translate(3)[2], 511u);
    }
    {
        // A limit below the area's count; the map is built anyway.
        SchemeFixture f;
        VorBuild(f, 169, {{VorText::kSettingAllowedBad, 1}});
        EXPECT_FALSE(f.Scan({{2, {3, 4}}}));
        std::snprintf(line, sizeof line, VorText::kTooManyBadConfig, 2, 2);
        EXPECT_EQ(EventCount(f, line), 1u);
        // Being over the limit is reported but does not cut the map short: 3 takes 511 and 4 takes
        // 510.
        EXPECT_EQ(f.Translate(4)[2], 510u);
    }
}

// Neither scheme knows a geometry with a 1024-byte main area. Construction must raise the error
// under the scheme's own file name and leave nothing allocated.
TEST(VorGeometry, NoRowStopsConstruction) {
    for (u32 id : {127u, 169u}) {
        SchemeFixture f;
        f.params.mainarea_words = 1024;
        const auto e = SchemeFixture::Raised([&] { f.Build(id); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(id));
        EXPECT_EQ(e->message, VorText::kNoGeometry);
        EXPECT_EQ(f.Leaks(), "");
    }
}

}  // namespace
