// "Skip in Partitions with Table" (183): pair skip over the boot area, the
// table partition and the free area, and the image's table pages patched per
// socket with the BCH-8 parity of every changed sector. Pages of 4096 + 128
// bytes, 128 per block, 4096 blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/bch_ecc.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

const u32 kId = 183;
const u32 N = 4096;
const u32 kMain = 4096;
const u32 kPage = 4096 + 128;

void Geometry(SchemeFixture& f, u32 pages = 128) {
    f.params.dev_blocks = f.params.img_blocks = N;
    f.params.pages_per_blk = pages;
    f.params.mainarea_words = kMain;
    f.params.spare_words = 128;
}

u32 Field(const u8* p, u32 at) { return GetLE32(p + at); }

// Whether sector s of page p carries the parity of its bytes and its three
// protected spare bytes.
bool ParityHolds(const u8* p, u32 s) {
    Bytes msg(p + 512 * s, p + 512 * s + 512);
    const u8* spare = p + kMain + 16 * s;
    msg.insert(msg.end(), spare, spare + 3);
    u8 out[13];
    BchT8M13SwappedWords(msg.data(), out);
    return Bytes(out, out + 13) == Bytes(spare + 3, spare + 16);
}

TEST(PairTableBch, CheckValueAndByteOrder) {
    u8 out[13];
    const Bytes ff(515, 0xFF);
    BchT8M13SwappedWords(ff.data(), out);
    EXPECT_EQ(Bytes(out, out + 13), Bytes({0xC5, 0x27, 0xB4, 0xB1, 0xFF, 0xF9, 0xD5, 0xAA, 0x7B, 0xF6, 0xF9, 0x83, 0x43}));
    // The sector's pairs are words and the spare bytes one value: exchanging
    // the bytes of a word, or the first and the last spare byte, gives the
    // same parity as moving the bit there.
    auto code = [](const Bytes& m) {
        u8 o[13];
        BchT8M13SwappedWords(m.data(), o);
        return Bytes(o, o + 13);
    };
    Bytes a1(515, 0), a2(515, 0), b1(515, 0), b2(515, 0);
    a1[0] = 0x80;    // bit 15 of word 0: the last bit of word 0 fed
    a2[1] = 0x80;    // bit 7 of word 0
    b1[512] = 0x01;  // bit 16 of the spare value
    b2[514] = 0x01;  // bit 0: the first spare bit fed
    EXPECT_NE(code(a1), code(a2));
    EXPECT_NE(code(b1), code(b2));
    // The last bit fed (bit 7 of spare byte 0) is x^0 of the message: its
    // parity is x^104 mod g(x), whose x^0 term is 1 (bit 0 of byte 0).
    Bytes last(515, 0);
    last[512] = 0x80;
    EXPECT_EQ(code(last)[0] & 1u, 1u);
}

struct MapCase {
    const char* name;
    std::vector<u32> bad;
    std::vector<std::pair<u32, u32>> phys;  // logical -> physical
    u32 badCount;
};

TEST(PairTable, PairSkipAndCounts) {
    const MapCase cases[] = {
        {"no bad blocks", {}, {{0, 0}, {64, 64}, {3887, 3887}, {3888, 3888}, {4095, 4095}}, 0},
        {"bad 65", {65}, {{63, 63}, {64, 66}, {65, 67}, {66, 68}, {3000, 3002}}, 2},
        {"bad 70, 71", {70, 71}, {{69, 69}, {70, 72}, {71, 73}, {72, 74}}, 2},
        {"bad 71, 72", {71, 72}, {{69, 69}, {70, 74}, {71, 75}, {72, 76}}, 4},
        {"bad 3 in the boot area", {3}, {{1, 1}, {2, 4}, {3, 5}, {62, 64}, {63, 65}, {64, 64}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        Geometry(f);
        f.Build(kId);
        EXPECT_EQ(f->NumBlocksProgGet(), 3888u);
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        for (const auto& p : c.phys) {
            EXPECT_EQ(f.Translate(p.first)[1], p.second) << p.first;
            EXPECT_EQ(f.Translate(p.first)[0], p.first) << p.first;
        }
        const u8* page = f.Page(64, 0).data[1];
        EXPECT_EQ(Field(page, 3288), c.badCount);
        EXPECT_EQ(Field(page, 3284), N - 64 - c.badCount);
    }
}

TEST(PairTable, TablePageFieldsPerSocket) {
    SchemeFixture f;
    Geometry(f);
    f.Build(kId);
    const auto& ev = f.Events();
    for (const char* line :
         {"Partition 0 nStart Block = 0x0, Length = 0x0, Free Block Num = 0xD0, Data Start block = 0x70\n",
          "Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0, Data Start block = 0x70\n"})
        EXPECT_NE(std::find(ev.begin(), ev.end(), line), ev.end()) << line;
    EXPECT_FALSE(f.host().Selected(1, 0));
    EXPECT_FALSE(f.host().Selected(1, 63));
    EXPECT_TRUE(f.host().Selected(1, 64));
    EXPECT_FALSE(f.Scan({{0, {65}}}));
    auto shift = [](u32 d, u32 l) { return d == 0 && l >= 64 ? l + 2 : l; };

    // Even page of slot 0 (block 64, page 0) and of slot 65 (block 66, page 2).
    struct EvenCase {
        u32 block, page, slot;
    };
    for (const EvenCase& c : {EvenCase{64, 0, 0}, EvenCase{67, 2, 65}, EvenCase{71, 84, 234}}) {
        SCOPED_TRACE(std::to_string(c.block) + "/" + std::to_string(c.page));
        const auto r = f.Page(c.block, c.page);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (u32 d = 0; d < 4; ++d) {
            const u8* p = r.data[d];
            for (u32 m = 0; m < 24; ++m) ASSERT_EQ(Field(p, 12 + 4 * m), shift(d, 64 + 2 * m)) << m;
            for (u32 m = 0; m < 8; ++m) ASSERT_EQ(Field(p, 1208 + 4 * m), shift(d, 112 + 16 * c.slot + 2 * m)) << m;
            EXPECT_EQ(Field(p, 1804), shift(d, c.block & ~1u));
            EXPECT_EQ(Field(p, 3284), d == 0 ? 4030u : 4032u);
            EXPECT_EQ(Field(p, 3288), d == 0 ? 2u : 0u);
            for (u32 s : {0u, 2u, 3u, 6u}) EXPECT_TRUE(ParityHolds(p, s)) << s;
        }
    }
    // Odd page: the eight data entries at 16 and sector 0's parity; the rest
    // is the image's.
    const auto odd = f.Page(66, 3);
    const auto image = f.Window(66, 1);
    const u8* img = image.beg_data_p + (size_t)3 * kPage;
    for (u32 d = 0; d < 4; ++d) {
        const u8* p = odd.data[d];
        for (u32 m = 0; m < 8; ++m) EXPECT_EQ(Field(p, 16 + 4 * m), shift(d, 112 + 16 * 65 + 2 * m)) << m;
        EXPECT_TRUE(ParityHolds(p, 0));
        for (u32 i = 48; i < kPage; ++i)
            if (i < kMain || i >= kMain + 16) {
                ASSERT_EQ(p[i], img[i]) << i;
            }
    }
}

TEST(PairTable, FreePairsOnTheLastSlotsPage) {
    SchemeFixture f;
    Geometry(f);
    f.Build(kId);
    EXPECT_FALSE(f.Scan({{2, {3890}}}));
    for (u32 block : {70u, 71u}) {
        const auto r = f.Page(block, 86);  // slot 235
        for (u32 d = 0; d < 4; ++d) {
            SCOPED_TRACE(d);
            const u8* p = r.data[d];
            const u32 k = d == 2 ? 103 : 104;
            EXPECT_EQ(Field(p, 2256), k);
            EXPECT_EQ(Field(p, 2260), 3888u);
            EXPECT_EQ(Field(p, 2264), d == 2 ? 3892u : 3890u);
            EXPECT_EQ(Field(p, 2260 + 4 * (k - 1)), 4094u);
            for (u32 s = 0; s < 8; ++s) EXPECT_TRUE(ParityHolds(p, s)) << s;
        }
    }
    // Past the last slot, and outside the table blocks: the image.
    for (const auto& bp : std::vector<std::pair<u32, u32>>{{70, 88}, {71, 127}, {72, 0}, {63, 0}, {10, 5}}) {
        const auto r = f.Page(bp.first, bp.second);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(r.offset[0], (long long)f.PageOffset(bp.first, bp.second));
    }
    // Reads compare against the image, also on the table pages.
    u8* data = nullptr;
    ImagePageInfo& w = f.Window(64, 1);
    f->PageDataGetRead(64, 0, data, w);
    EXPECT_EQ(data, w.beg_data_p);
}

// With 64 pages per block the last slot lies past the blocks' pages: the
// free-pair list is never written.
TEST(PairTable, NoFreeListWith64Pages) {
    SchemeFixture f;
    Geometry(f, 64);
    f.Build(kId);
    EXPECT_FALSE(f.Scan({}));
    ImagePageInfo& w = f.Window(71, 1);
    for (u32 page = 0; page < 64; page += 2) {
        const auto r = f.Page(71, page, w);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT) << page;
        const u8* img = w.beg_data_p + (size_t)page * kPage;
        for (u32 i = 2256; i < 2260; ++i) ASSERT_EQ(r.data[0][i], img[i]) << page;
    }
}

TEST(PairTable, SocketOutOfPairsFails) {
    struct Case {
        const char* name;
        Settings settings;
        std::vector<u32> bad0;
        u32 mask;
    };
    std::vector<u32> many;  // 129 bad pairs in the data area
    for (u32 b = 200; many.size() < 129; b += 2) many.push_back(b);
    const Case cases[] = {
        {"129 bad pairs", {}, many, 0x1},
        {"partition past the free area", {{PairTableText::kSettingTableLength, 3900}}, {}, 0xF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        Geometry(f);
        f.Build(kId, c.settings);
        EXPECT_FALSE(f.Scan({{0, c.bad0}}));
        u32 mask = 0;
        for (const auto& r : f.host().FailReports()) {
            EXPECT_EQ(r.op, 6u);
            mask |= r.dut_mask;
        }
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(f.Events().back(), (c.mask & 8) ? "Not enough blocks in partition 1 on DUT1 \n"
                                                  : "Not enough blocks in partition 1 on DUT4 \n");
        EXPECT_NE(f.Debug().find("endBlock = "), std::string::npos);
        // No free pairs listed for the failed socket.
        EXPECT_EQ(Field(f.Page(70, 86).data[0], 2256), 0u);
        // And no entry past the device.
        for (u32 l = 0; l < f->NumBlocksProgGet(); ++l) {
            const u32 p = f.Translate(l)[0];
            ASSERT_TRUE(p < N || p == BadBlockMgr::BLOCK_UNMAPPED) << l;
        }
    }
}

TEST(PairTable, RefusesOtherGeometriesAndSettings) {
    struct Case {
        const char* name;
        u32 mainWords, spareWords, width;
        Settings settings;
        u32 code;
    };
    const Case cases[] = {
        {"2048 + 64", 2048, 64, 8, {}, 552},
        {"16-bit bus", 2048, 64, 16, {}, 552},
        {"4096 + 224", 4096, 224, 8, {}, 552},
        {"table start past the device", 4096, 128, 8, {{PairTableText::kSettingTableStart, N + 1}}, 553},
        {"free area over 256 pairs", 4096, 128, 8, {{PairTableText::kSettingFree, 514}}, 553},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        Geometry(f);
        f.params.mainarea_words = c.mainWords;
        f.params.spare_words = c.spareWords;
        f.params.data_width = c.width;
        const auto e = SchemeFixture::Raised([&] { f.Build(kId, c.settings); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(PairTable, DestructorLineAndNoLeaks) {
    SchemeFixture f;
    Geometry(f);
    f.Build(kId);
    f.Scan({{3, {100}}});
    f.Page(64, 0);
    f.Destroy();
    EXPECT_NE(f.Debug().find(PairTableText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

// This build's chip has pages of 2048 + 64 bytes: the job stops at
// Initialize.
TEST(PairTableOnChips, StopsAtInitializeOnThisChip) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kId);
    job.Image(2, chipjob::Pattern());
    const sim::CallResult r = job.Initialize();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_EQ(r.error.file, bbmtest::UnitFile(kId));
}

}  // namespace
