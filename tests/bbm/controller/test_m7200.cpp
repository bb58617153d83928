// "M7200 Multiple Partition style": the signature and table pages of logical
// block N - 1 with their BCH-4 sector and tail parities, the table block
// among the top four, and the sockets that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpSettings.h"
#include "bbm/mpf/bch_ecc.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

const u32 kId = 117;
const u32 N = 8192;

// SMP partitions in blocks.
Settings Smp(const std::vector<bbmtest::QmpPart>& parts) {
    // QmpSettings builds the names and their first three characters become "SMP".
    // RefusedSettingsAndPages passes the names unchanged to show that the scheme then misses its
    // parameters.
    Settings s = bbmtest::QmpSettings(parts);
    for (auto& e : s) e.first.replace(0, 3, "SMP");
    return s;
}
// The image blocks end at 89 and 299 (100 + 200 - 1), far below N - 1, so the few bad blocks used
// with this layout cannot push an image block onto the table block.
Settings TwoPartitions() { return Smp({{0, 99, 90}, {100, 8191, 200}}); }

// r.data[d] must not be null, as it is for a socket without a table block. The 2112 bytes are four
// sectors of 512 data and 7 parity bytes (0..2075), then a tail of 36 bytes whose last 7, from
// 2105, are its parity.
Bytes PageOf(const bbmtest::PageResult& r, unsigned d) { return Bytes(r.data[d], r.data[d] + 2112); }
Bytes At(const Bytes& p, u32 from, u32 n) { return Bytes(p.begin() + from, p.begin() + from + n); }

bool Posted(SchemeFixture& f, const std::string& line) {
    const auto& ev = f.Events();
    return std::find(ev.begin(), ev.end(), line) != ev.end();
}
std::string Line(const char* fmt, int a, int b = 0, int c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// Parity of a sector of 512 bytes 0xFF. BCH-4 over 13-bit symbols gives 4 * 13 = 52 bits, so the
// low four bits of the seventh byte are padding and stay 0.
const Bytes kBlankSector = {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80};

TEST(M7200, SignatureAndBlankTablePages) {
    SchemeFixture f;
    f.Build(kId, TwoPartitions());
    ASSERT_FALSE(f.Scan({}));
    const auto sig = f.Page(N - 1, 0);
    EXPECT_EQ(sig.mode, BadBlockMgr::DATA_MODE_COMMON);
    const Bytes s = PageOf(sig, 0);
    for (u32 i = 0; i < 512; ++i) {
        const u8 want = i == 3 ? 0x00 : (i == 28 || i == 29) ? 0xBB : (i == 30 || i == 31) ? 0xAC : 0xFF;
        ASSERT_EQ(s[i], want) << i;
    }
    EXPECT_EQ(At(s, 512, 7), (Bytes{0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}));
    for (u32 k = 1; k < 4; ++k) EXPECT_EQ(At(s, 519 * k + 512, 7), kBlankSector) << k;
    EXPECT_EQ(At(s, 2105, 7), (Bytes{0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}));

    const auto tab = f.Page(N - 1, 1);
    EXPECT_EQ(tab.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes t = PageOf(tab, 2);
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(At(t, 519 * k + 512, 7), kBlankSector) << k;
    // Here the mark sits in the tail, 8 bytes past its start at 2076, and not in sector 0. The
    // four sectors therefore keep the blank parity, and the tail parity differs from that of the
    // signature page.
    EXPECT_EQ(At(t, 2084, 4), (Bytes{0xBB, 0xBB, 0xAC, 0xAC}));
    EXPECT_EQ(At(t, 2105, 7), (Bytes{0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90}));
    EXPECT_EQ(f.Translate(N - 1)[2], N - 1);
    // Pages 2 on are the image.
    EXPECT_EQ(f.Page(N - 1, 2).offset[0], (long long)f.PageOffset(N - 1, 2));
    // N - 1 is selected although the image of partition 2 stops at 299, while block 90 lies in
    // partition 1 but past its 90 image blocks (0..89).
    EXPECT_TRUE(f.host().Selected(1, N - 1));
    EXPECT_FALSE(f.host().Selected(1, 90));
    f.Destroy();
    EXPECT_NE(f.Debug().find(M7200Text::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

// Entries land at 519 (b / 256) + 2 (b mod 256) + 1 and every sector keeps
// its parity over its own bytes.
TEST(M7200, TableEntriesAndParity) {
    SchemeFixture f;
    f.Build(kId, TwoPartitions());
    // 255 and 256 sit on both sides of the first sector boundary: 255 gives 0 + 510 + 1 = 511, and
    // 256 gives 519 + 0 + 1 = 520. 1023 is the last block with an entry, at 519 * 3 + 511 = 2068.
    ASSERT_FALSE(f.Scan({{1, {255, 256, 1023}}}));
    const Bytes t = PageOf(f.Page(N - 1, 1), 1);
    for (u32 i = 0; i < 2076; ++i) {
        if (i % 519 >= 512) continue;
        const bool bad = i == 511 || i == 520 || i == 519 * 3 + 511;
        ASSERT_EQ(t[i], bad ? 0x3F : 0xFF) << i;
    }
    for (u32 k = 0; k < 4; ++k) {
        u8 ecc[7];
        BchM13(4)->Encode(t.data() + 519 * k, 512, kBchMsbFirst, 0, BchPacking{false, false, true}, ecc, 7);
        EXPECT_EQ(At(t, 519 * k + 512, 7), Bytes(ecc, ecc + 7)) << k;
        EXPECT_EQ(ecc[6] & 0x0F, 0) << k;
    }
    EXPECT_NE(At(t, 512, 7), kBlankSector);
    EXPECT_EQ(At(t, 519 * 2 + 512, 7), kBlankSector);
}

// Where each socket's table goes, and which sockets fail; on a chip of 1024
// blocks, whose blocks all have table entries, and on the full chip, where
// a bad block beyond the entries fails its socket.
TEST(M7200, TableBlockAndFailures) {
    struct Case {
        u32 blocks;
        std::vector<u32> bad;  // on DUT 1 (socket 3)
        u32 tableBlock;        // BLOCK_UNMAPPED: the socket fails
        std::vector<std::string> lines;
    };
    const u32 none = BadBlockMgr::BLOCK_UNMAPPED;
    const u32 n = 1024;
    // With n - 1 and n - 2 bad the table moves down to n - 3 = 1021. Four bad blocks in a row at
    // 10..13 fail the socket yet leave its table at n - 1; the same run at the top also leaves no
    // table block, which gives two lines.
    const std::vector<Case> cases = {
        {n, {n - 1, n - 2}, n - 3, {}},
        {n, {10, 11, 12}, n - 1, {}},
        {n, {10, 11, 12, 13}, n - 1, {Line(M7200Text::kFourStraight, 3)}},
        {n, {n - 4, n - 3, n - 2, n - 1}, none, {Line(M7200Text::kFourStraight, 3), Line(M7200Text::kNoTableBlock, 3)}},
        {N, {2000}, none, {Line(M7200Text::kBadBeyondTable, 2000, 3, 1024)}},
        {N, {1023}, N - 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " " << c.bad.front());
        SchemeFixture f;
        f.params.dev_blocks = c.blocks;
        f.params.img_blocks = c.blocks;
        // The last partition has to shrink with the chip, because an end past the device is
        // refused.
        f.Build(kId, Smp({{0, 99, 90}, {100, c.blocks - 1, 200}}));
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_EQ(f.Translate(c.blocks - 1)[1], c.tableBlock);
        EXPECT_EQ(f.Translate(c.blocks - 1)[0], c.blocks - 1);
        for (const std::string& l : c.lines) EXPECT_TRUE(Posted(f, l)) << l;
        // One report is expected per line, so the fourth case has two. The lines name socket 3,
        // while the mask goes by DUT index: DUT 1 is bit 1, value 2.
        EXPECT_EQ(f.host().FailReports().size(), c.lines.size());
        for (const auto& r : f.host().FailReports()) EXPECT_EQ(r.dut_mask, 2u);
        if (c.tableBlock == none) {
            EXPECT_EQ(f.Page(c.blocks - 1, 1).data[1], nullptr);
        }
    }
}

// A table block that an image block of the socket also uses fails the
// socket: with bad block 100, logical 8190 of a full-length partition moves
// onto 8191.
TEST(M7200, TableBlockTakenByAnImageBlock) {
    SchemeFixture f;
    // 8191 image blocks leave one spare on 8192 blocks. Without a bad block the image ends at 8190
    // and N - 1 is free for the table, as DUT 1 still shows; on DUT 0 the single bad block uses up
    // that spare.
    f.Build(kId, Smp({{0, 8191, 8191}}));
    EXPECT_FALSE(f.Scan({{0, {100}}}));
    EXPECT_TRUE(Posted(f, Line(M7200Text::kTableBlockTaken, 8191, 4, 8190)));
    EXPECT_EQ(f.Translate(N - 1)[0], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(N - 1)[1], N - 1);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
}

// On a 16-bit bus both pages go out with every byte pair exchanged.
TEST(M7200, SixteenBitPages) {
    SchemeFixture f;
    // 1024 + 32 words are again 2112 bytes, so PageOf and the sector offsets still hold; only the
    // two bytes within a word change places.
    f.params.data_width = 16;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.Build(kId, TwoPartitions());
    ASSERT_FALSE(f.Scan({{0, {1}}}));
    const Bytes s = PageOf(f.Page(N - 1, 0), 0);
    // The 0x00 of byte 3 appears at byte 2, and the parity's 9E 4B at 512 reads 4B 9E. In the
    // table page, the entry of block 1, FF 3F at bytes 2 and 3, reads 3F FF.
    EXPECT_EQ(At(s, 0, 4), (Bytes{0xFF, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(At(s, 512, 2), (Bytes{0x4B, 0x9E}));
    const Bytes t = PageOf(f.Page(N - 1, 1), 0);
    EXPECT_EQ(At(t, 2, 2), (Bytes{0x3F, 0xFF}));
    // A second initialisation leaves the signature as it was.
    f->Initialize();
    // The page is compared with the copy taken before: exchanging the bytes of an already
    // exchanged page would restore the 8-bit order and show here.
    ASSERT_FALSE(f.Scan({{0, {1}}}));
    EXPECT_EQ(PageOf(f.Page(N - 1, 0), 0), s);
}

TEST(M7200, RefusedSettingsAndPages) {
    {
        SchemeFixture f;
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, bbmtest::QmpSettings({{0, 99, 90}})); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, "Missing parameter: SMP Partition 1 Start");
    }
    {
        SchemeFixture f;
        f.params.mainarea_words = 4096;
        f.params.spare_words = 128;
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, TwoPartitions()); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 552u);
        EXPECT_EQ(err->file, bbmtest::UnitFile(kId));
        EXPECT_EQ(err->message, Line(M7200Text::kPageSize, 4096, 128));
    }
    {
        SchemeFixture f;
        // The end is inclusive, so 8192 is one past the last block, 8191.
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, Smp({{0, 8192, 90}})); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, SmpText::kEndExceedsDevice);
    }
}

}  // namespace

// On the simulated programmer: block N - 1 of every socket holds the
// signature page and the socket's table page, the partitions the image.
namespace {

// Pages 0 and 1 stay 0xFF, and in block N - 1 the scheme's own two pages take their place; page 2
// carries the mark. The sum wraps to 8 bits: block 8191 starts with 0x2F.
u8 BlankImage(u32 block, u32 page, u32 i) { return page == 2 && i < 4 ? (u8)(0x30 + block + i) : 0xFF; }

TEST(M7200OnChips, SignatureAndTableInTheLastBlock) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kId);
    job.Set(TwoPartitions());
    job.Image(1, BlankImage);
    const chipjob::BadMap bad = {{1, {255, 256}}, {3, {5}}};
    job.FactoryBad(bad);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.OwnWindow(0, 8, BlankImage), job.OwnWindow(N - 1, 1, BlankImage)});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program yet";
    ASSERT_EQ(r, "");
    // The signature page is constant, its parities included.
    Bytes sig(2112, 0xFF);
    sig[3] = 0x00;
    const Bytes mark = {0xBB, 0xBB, 0xAC, 0xAC};
    std::copy(mark.begin(), mark.end(), sig.begin() + 28);
    const Bytes p0 = {0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0};
    std::copy(p0.begin(), p0.end(), sig.begin() + 512);
    for (u32 k = 1; k < 4; ++k) std::copy(kBlankSector.begin(), kBlankSector.end(), sig.begin() + 519 * k + 512);
    const Bytes tail = {0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0};
    std::copy(tail.begin(), tail.end(), sig.begin() + 2105);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const std::vector<u32> list = chipjob::BadOf(bad, d);
        EXPECT_EQ(job.ChipPage(d, N - 1, 0), sig);
        Bytes table(2112, 0xFF);
        // The entries go in before the parities, which are computed over them and written directly
        // behind the 512 bytes they cover.
        for (u32 b : list) table[519 * (b / 256) + 2 * (b % 256) + 1] = 0x3F;
        std::copy(mark.begin(), mark.end(), table.begin() + 2084);
        for (u32 k = 0; k < 4; ++k)
            BchM13(4)->Encode(table.data() + 519 * k, 512, kBchMsbFirst, 0, BchPacking{false, false, true},
                              table.data() + 519 * k + 512, 7);
        // The tail holds no entries, so its parity is the same constant for all four sockets.
        const Bytes tableTail = {0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90};
        std::copy(tableTail.begin(), tableTail.end(), table.begin() + 2105);
        EXPECT_EQ(job.ChipPage(d, N - 1, 1), table);
        EXPECT_EQ(job.Holds(d, N - 1, N - 1, BlankImage, {2}), "");
        // On DUT 3, with block 5 bad, logical 5 is expected in block 6 and logical 7 in block 8.
        // The bad blocks of DUT 1 lie past this range, so nothing moves there.
        for (u32 l = 0; l < 8; ++l) EXPECT_EQ(job.Holds(d, chipjob::NthGoodBlock(list, 0, l), l, BlankImage, {2}), "");
    }
    ASSERT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
