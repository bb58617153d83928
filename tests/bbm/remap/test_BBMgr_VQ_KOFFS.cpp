// The KoFFS map sector and scheme 214 ("MTK_MTD_MP", the VQ KoFFS map
// scheme): the sector's layout and sum, the reserve's map per socket, the
// translation around it, the refused geometries and the sockets whose
// replacements cannot be recorded; and the map on the simulated chips.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/KoFFSMapSector.h"
#include "bbm/remap/RemapText.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;
// Translate gives this value for a logical block that has no physical block on a socket.
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;
const u32 kId = 214;

// Adds the 127 little-endian words of bytes 0..507, wrapping modulo 2^32. The word at 508 is left
// out because it holds the sum itself. Kept apart from KoFFSMapSector::Sum so that the two check
// each other.
u32 WordSum(const u8* p) {
    u32 s = 0;
    for (u32 at = 0; at < 508; at += 4) s += GetLE32(p + at);
    return s;
}

TEST(KoFFSMapSector, LayoutAndSum) {
    // Two marker values and one plain block number. They come back from bytes 12..23 in
    // little-endian order, the markers as 0x00FFFFFC and 0x00FFFFF9.
    const u32 entries[3] = {KoFFSMapSector::kMapBlock, KoFFSMapSector::kBad, 0x123456};
    u8 s[512];
    KoFFSMapSector::Build(s, 0x01020304, 7, entries, 3);
    EXPECT_EQ(Bytes(s, s + 12), (Bytes{0x0E, 0xC7, 0xB3, 0x5D, 0x04, 0x03, 0x02, 0x01, 7, 0, 0, 0}));
    EXPECT_EQ(Bytes(s + 12, s + 24), (Bytes{0xFC, 0xFF, 0xFF, 0x00, 0xF9, 0xFF, 0xFF, 0x00, 0x56, 0x34, 0x12, 0x00}));
    for (u32 i = 3; i < 120; ++i) EXPECT_EQ(GetLE32(s + 12 + 4 * i), 0xFFFFFFFFu) << i;
    // The 120 entries end at 12 + 4 * 120 = 492, so these 16 zero bytes fill the gap up to the sum
    // at 508.
    EXPECT_EQ(Bytes(s + 492, s + 508), Bytes(16, 0x00));
    EXPECT_EQ(GetLE32(s + 508), WordSum(s));
    EXPECT_EQ(KoFFSMapSector::Sum(s), WordSum(s));
    // More than 120 entries: the first 120, the zeros stay.
    std::vector<u32> many(130, 0x00FFFFFF);
    // 130 entries would need bytes 12..531 and run past the 512-byte sector. Entry 119, at bytes
    // 488..491, must be the last one written.
    KoFFSMapSector::Build(s, 0, 0, many.data(), 130);
    EXPECT_EQ(GetLE32(s + 12 + 4 * 119), 0x00FFFFFFu);
    EXPECT_EQ(Bytes(s + 492, s + 508), Bytes(16, 0x00));
}

struct Koffs : ::testing::Test {
    SchemeFixture f;
    // Takes effect at the next f.Build, so call it first. The image is made as large as the chip;
    // ImageBelowTheChip lowers img_blocks afterwards.
    void Chip(u32 blocks, u32 maxBad) {
        f.params.dev_blocks = blocks;
        f.params.img_blocks = blocks;
        f.params.blk_bad_max = maxBad;
    }
    // Expects the scheme to supply the page per DUT and copies DUT d's bytes out. An empty result
    // means that the DUT gets no data for the page, which the failed-socket test relies on.
    Bytes PageOf(u32 block, u32 page, unsigned d) {
        const auto r = f.Page(block, page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        if (r.data[d] == nullptr) return Bytes();
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
    static u32 Entry(const Bytes& p, u32 i) { return GetLE32(&p[12 + 4 * i]); }
};

TEST_F(Koffs, MapsOfTheReserve) {
    // N = 1024, M = 20: the reserve is 1002..1023, the map blocks logical
    // 1003 (copy 0) and 1002 (copy 1).
    const struct {
        // The bad lists are DUT 1's. Map blocks are taken upwards from the bottom of the reserve
        // and replacements downwards from its top, both passing over bad blocks. With {5, 1002,
        // 1023} bad, copy 1 goes to 1003, copy 0 to 1004, and block 5 to 1022 because 1023 is bad.
        std::vector<u32> bad;
        u32 map1, map2;                          // the socket's map blocks
        std::vector<std::pair<u32, u32>> moved;  // user block -> replacement
        std::vector<u32> badInReserve;
    } cases[] = {
        {{}, 1003, 1002, {}, {}},
        {{5, 6}, 1003, 1002, {{5, 1023}, {6, 1022}}, {}},
        {{5, 1002, 1023}, 1004, 1003, {{5, 1022}}, {1002, 1023}},
        {{7, 9, 1021, 1022}, 1003, 1002, {{7, 1023}, {9, 1020}}, {1021, 1022}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bad.size() << " bad, map " << c.map1);
        Chip(1024, 20);
        f.Build(kId);
        EXPECT_EQ(f->NumBlocksProgGet(), 1024u);
        EXPECT_TRUE(f.host().Selected(1, 1003));
        EXPECT_TRUE(f.host().Selected(1, 1002));
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        // The array index is the DUT. Only DUT 1 has bad blocks, so the other three must keep the
        // identity mapping.
        EXPECT_EQ(f.Translate(1003), (Phys{1003, c.map1, 1003, 1003}));
        EXPECT_EQ(f.Translate(1002), (Phys{1002, c.map2, 1002, 1002}));
        // The rest of the reserve has no logical use, so these blocks are unmapped on all four
        // DUTs, the clean ones included.
        for (u32 l : {1004u, 1010u, 1023u}) EXPECT_EQ(f.Translate(l), (Phys{U, U, U, U})) << l;
        for (const auto& m : c.moved) EXPECT_EQ(f.Translate(m.first), (Phys{m.first, m.second, m.first, m.first}));
        EXPECT_EQ(f.Translate(8), (Phys{8, 8, 8, 8}));

        // Pages are asked for by logical block: 1003 is copy 0 and 1002 is copy 1, wherever DUT 1
        // physically puts them.
        const Bytes a = PageOf(1003, 0, 1), b = PageOf(1002, 0, 1);
        ASSERT_EQ(a.size(), 2112u);
        ASSERT_EQ(b.size(), 2112u);
        EXPECT_EQ(Bytes(a.begin(), a.begin() + 12), (Bytes{0x0E, 0xC7, 0xB3, 0x5D, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(b[4], 0x01);
        EXPECT_EQ(Bytes(a.begin() + 5, a.begin() + 508), Bytes(b.begin() + 5, b.begin() + 508));
        EXPECT_EQ(GetLE32(&a[508]), WordSum(a.data()));
        // The copies differ only in byte 4, the low byte of a word, which is 0 in one and 1 in the
        // other. The sum therefore grows by exactly one.
        EXPECT_EQ(GetLE32(&b[508]), GetLE32(&a[508]) + 1);
        EXPECT_EQ(Bytes(a.begin() + 512, a.end()), Bytes(2112 - 512, 0xFF));
        for (u32 i = 0; i < 120; ++i) {
            const u32 blk = 1002 + i;
            // The reserve's 22 blocks have entries 0..21, free unless overridden below; entries
            // 22..119 stand for no block. For the third case entry 0 is bad, 1 and 2 are map
            // blocks, 20 holds 5 and 21 is bad.
            u32 want = i < 22 ? 0x00FFFFFFu : 0xFFFFFFFFu;
            if (blk == c.map1 || blk == c.map2) want = 0x00FFFFFCu;
            for (u32 r : c.badInReserve)
                if (blk == r) want = 0x00FFFFF9u;
            for (const auto& m : c.moved)
                if (blk == m.second) want = m.first;
            EXPECT_EQ(Entry(b, i), want) << i;
        }
        // A clean socket's map; the other pages are the image's.
        const Bytes a0 = PageOf(1003, 0, 0);
        EXPECT_EQ(Entry(a0, 0), 0x00FFFFFCu);
        EXPECT_EQ(Entry(a0, 1), 0x00FFFFFCu);
        EXPECT_EQ(f.Page(1003, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(f.Page(1003, 1).offset[0], (long long)f.PageOffset(1003, 1));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Koffs, ImageBelowTheChip) {
    // 600 image blocks: the map blocks are logical 579 and 578; 580.. have no block.
    Chip(1024, 20);
    // Logical map blocks follow the image's end, 600 - 20 - 1 = 579 and 600 - 20 - 2 = 578, while
    // the physical reserve stays at the chip's end. Hence 579 translates to 1003.
    f.params.img_blocks = 600;
    f.Build(kId);
    EXPECT_EQ(f->NumBlocksProgGet(), 600u);
    EXPECT_EQ(f.Events().back(),
              "The two sectors(#579, #578) of sector table are reserved as 'BBM map blocks' and there should be "
              "empty in your data file\n");
    f.Scan({{0, {3}}});
    EXPECT_EQ(f.Translate(579), (Phys{1003, 1003, 1003, 1003}));
    EXPECT_EQ(f.Translate(578), (Phys{1002, 1002, 1002, 1002}));
    EXPECT_EQ(f.Translate(580)[0], U);
    EXPECT_EQ(f.Translate(3)[0], 1023u);
    EXPECT_EQ(PageOf(579, 0, 0)[4], 0x00);
}

TEST_F(Koffs, RefusedGeometries) {
    // The reserve is maxBad + 2 blocks, so 20 allowed bad blocks need 22, more than the 21 or 20
    // image blocks given here. An empty event string means that no event is checked.
    const struct {
        u32 blocks, img, maxBad;
        std::string message;
        std::string event;
    } cases[] = {
        {1024, 1024, 121, KoffsText::kTooManyAllowed,
         "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"},
        {1024, 21, 20, "21 image blocks leave no room for the two map blocks beside 22 reserved blocks", ""},
        {20, 20, 20, "20 image blocks leave no room for the two map blocks beside 22 reserved blocks", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        f.params.dev_blocks = c.blocks;
        f.params.img_blocks = c.img;
        f.params.blk_bad_max = c.maxBad;
        const auto e = SchemeFixture::Raised([&] { f.Build(kId); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId));
        EXPECT_EQ(e->message, c.message);
        if (!c.event.empty()) {
            EXPECT_EQ(f.Events().back(), c.event);
        }
        // A refused Build must still be destroyed, and must leave no buffer behind before the next
        // round reuses the fixture.
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
    // 120 is accepted.
    Chip(1024, 120);
    EXPECT_FALSE(SchemeFixture::Raised([&] { f.Build(kId); }));
}

TEST_F(Koffs, ReplacementsPastTheSectorsEntriesFailTheSocket) {
    // With M = 119 or 120 the reserve's top blocks have no entry in the
    // sector (entries 120 and 121 lie in its reserved zeros). The walk
    // cannot reach the map blocks: a list of at most M blocks leaves room.
    const struct {
        // The reserve starts at 1024 - maxBad - 2. For 120 that is 902 and block 1023 would be
        // entry 121; for 119 it is entry 120; for 118 it is entry 119, the last that exists. With
        // 119 and 1023 bad, block 1022 is entry 119 and fits.
        u32 maxBad;
        std::vector<u32> bad;
        u32 repl;          // the replacement of block 5
        std::string line;  // empty: the socket passes
    } cases[] = {
        {120, {5}, 5, "Replacement block 1023 on DUT3 lies past the 120 entries of the map sector\n"},
        {119, {5}, 5, "Replacement block 1023 on DUT3 lies past the 120 entries of the map sector\n"},
        {119, {5, 1023}, 1022, ""},
        {118, {5}, 1023, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxBad << " " << c.bad.size());
        Chip(1024, c.maxBad);
        f.Build(kId);
        // The fixture is shared by all rounds, so new reports are counted from here.
        const size_t before = f.host().FailReports().size();
        EXPECT_FALSE(f.Scan({{2, c.bad}}));
        const u32 map1 = 1024 - c.maxBad - 1;
        // On a failed socket block 5 maps to itself, which is why repl is 5 in the failing cases.
        EXPECT_EQ(f.Translate(5)[2], c.repl);
        EXPECT_FALSE(PageOf(map1, 0, 0).empty());
        if (c.line.empty()) {
            EXPECT_EQ(f.host().FailReports().size(), before);
            EXPECT_EQ(Entry(PageOf(map1, 0, 2), c.repl - (1024 - c.maxBad - 2)), 5u);
            continue;
        }
        ASSERT_EQ(f.host().FailReports().size(), before + 1);
        // The mask has bit 2 set for DUT index 2, which the event line prints as DUT3.
        EXPECT_EQ(f.host().FailReports()[before].dut_mask, 4u);
        EXPECT_EQ(f.host().FailReports()[before].op, 6u);
        EXPECT_EQ(f.Events().back(), c.line);
        // The failed socket gets no map and keeps its blocks.
        EXPECT_TRUE(PageOf(map1, 0, 2).empty());
    }
}

// ------------------------------------------------------------ on the chips

u8 ImageByte(u32 block, u32 page, u32 i) {
    // Byte 2048 is the first spare byte; 0xFF there keeps a bad-block mark out of the image. The
    // other bytes depend on block, page and offset, so misplaced data shows: block 5, page 1, byte
    // 256 gives 15 + 11 + 1792 + 1 = 1819, stored as 27.
    if (i == 2048) return 0xFF;
    return (u8)(block * 3 + page * 11 + i * 7 + (i >> 8));
}

TEST(KoffsOnChips, MapBlocksAndReplacements) {
    // M = 20 ("BB: max allowed"): the reserve 8170..8191, the map blocks
    // logical 8171 and 8170. Socket 1 (DUT 3) bad {5, 8170}, socket 2 none.
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kId);
    job.Set({{"BB: max allowed", 20}, {"Check BB Marker In DataFile", 0}});
    job.FactoryBad({{3, {5, 8170}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    // Two windows suffice: blocks 0..7 cover the bad block 5, and 8168..8175 cover both map blocks
    // and a few blocks above them that must not be programmed.
    r = job.Run({job.OwnWindow(0, 8, ImageByte), job.OwnWindow(8168, 8, ImageByte)});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    // DUT 3: map copy 0 on 8172, copy 1 on 8171; image block 5 on 8191.
    const struct {
        unsigned d;
        u32 map1, map2;
    } sockets[] = {{3, 8172, 8171}, {2, 8171, 8170}};
    for (const auto& s : sockets) {
        SCOPED_TRACE(s.d);
        const Bytes a = job.ChipPage(s.d, s.map1, 0), b = job.ChipPage(s.d, s.map2, 0);
        ASSERT_EQ(a.size(), 2112u);
        ASSERT_EQ(b.size(), 2112u);
        EXPECT_EQ(Bytes(a.begin(), a.begin() + 5), (Bytes{0x0E, 0xC7, 0xB3, 0x5D, 0x00}));
        EXPECT_EQ(b[4], 0x01);
        EXPECT_EQ(GetLE32(&a[508]), WordSum(a.data()));
        EXPECT_EQ(GetLE32(&b[508]), WordSum(b.data()));
        EXPECT_EQ(Bytes(a.begin() + 512, a.end()), Bytes(1600, 0xFF));
        // Entries count from 8170, the first reserve block. On DUT 3 the map blocks 8172 and 8171
        // are entries 2 and 1; on DUT 2 they are 1 and 0.
        EXPECT_EQ(GetLE32(&b[12 + 4 * (s.map1 - 8170)]), 0x00FFFFFCu);
        EXPECT_EQ(GetLE32(&b[12 + 4 * (s.map2 - 8170)]), 0x00FFFFFCu);
        // Page 0 carries the map, so the comparison with the image leaves it out.
        EXPECT_EQ(job.Holds(s.d, s.map1, 8171, ImageByte, {1, 63}), "");
        EXPECT_EQ(job.Holds(s.d, s.map2, 8170, ImageByte, {1, 63}), "");
        // Nothing above the map blocks was programmed from the image.
        EXPECT_TRUE(job.chip(s.d).BlockErased(8175));
        // Block 8191 is the first replacement. DUT 3 uses it for block 5, and the clean DUT 2 must
        // leave it erased.
        EXPECT_TRUE(job.chip(s.d).BlockErased(8191) || s.d == 3);
    }
    const Bytes b3 = job.ChipPage(3, 8171, 0);
    EXPECT_EQ(GetLE32(&b3[12 + 4 * 0]), 0x00FFFFF9u);   // 8170 bad
    EXPECT_EQ(GetLE32(&b3[12 + 4 * 21]), 5u);           // 8191 holds block 5
    EXPECT_EQ(job.Holds(3, 8191, 5, ImageByte), "");
    EXPECT_EQ(job.Holds(2, 5, 5, ImageByte), "");
    EXPECT_EQ(job.Holds(3, 6, 6, ImageByte), "");
}

}  // namespace
