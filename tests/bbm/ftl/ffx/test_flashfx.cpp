// The FlashFX block-map schemes (76, 210, 212) through the registry: the
// reserve, the block-map pair, the replacements, both block-map pages byte for
// byte against a page built here from the format's table, the sector code
// against a bit-by-bit reference, the 4.1 spare areas and the failures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/remap/AllocFailHost.h"
#include "bbm/ftl/ffx/BBMgrDatalight_v3.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "bbm/ftl/ffx/FfxRef.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::SchemeFixture;
using ffxref::Bytes;
using ffxref::kMain;
using ffxref::kPage;
using ffxref::kSpare;
using ffxref::Map;
using ffxref::RefPage;

// Checks the block-map schemes 76, 210 and 212: a reserve at the top of the device holds two
// copies of a map page and the replacements for bad user blocks. Build fixes the reserve, Scan
// places the pair and the replacements per socket, and Translate and Page show the result.
// Expected pages come from RefPage, with map entry k standing for physical block N - 1 - k. RefDcl
// is a slow second form of the sector code, which holds DclEccGenerate to account before Code3
// uses it for the spare areas.
Bytes PageOf(const bbmtest::PageResult& r, unsigned d, u32 bytes = kPage) {
    return Bytes(r.data[d], r.data[d] + bytes);
}

// The code of a buffer, bit by bit from its definition: complemented row
// parities of each byte-index bit, complemented column parities.
u32 RefDcl(const u8* data, u32 count) {
    u32 rowP[16] = {}, rowQ[16] = {}, cp[6] = {};
    for (u32 i = 0; i < count; ++i)
        for (u32 b = 0; b < 8; ++b) {
            const u32 bit = ((u32)data[i] >> b) & 1u;
            // Each set bit counts in one of two parities for every bit of its byte index: rowP
            // where the index bit is 1, rowQ where it is 0.
            for (u32 k = 0; k < 16; ++k) {
                if ((i >> k) & 1u)
                    rowP[k] ^= bit;
                else
                    rowQ[k] ^= bit;
            }
            cp[0] ^= (b % 2 == 0) ? bit : 0;
            cp[1] ^= (b % 2 == 1) ? bit : 0;
            cp[2] ^= (b % 4 < 2) ? bit : 0;
            cp[3] ^= (b % 4 >= 2) ? bit : 0;
            cp[4] ^= (b < 4) ? bit : 0;
            cp[5] ^= (b >= 4) ? bit : 0;
        }
    u32 r = 0;
    // Row parities go in pairs from bit 6 up, rowQ below rowP, and thirteen pairs end at bit 31.
    // The six column parities fill bits 0 to 5. All are complemented, so data without set bits
    // gives all ones.
    for (u32 k = 0; k < 13; ++k) r |= ((rowP[k] ^ 1u) << (7 + 2 * k)) | ((rowQ[k] ^ 1u) << (6 + 2 * k));
    for (u32 m = 0; m < 6; ++m) r |= (cp[m] ^ 1u) << m;
    return r;
}

Bytes Code3(const u8* sector) {
    // The three bytes are code bits 14 to 21, then bits 6 to 13, then the six column bits moved up
    // by two with the lowest two bits set.
    const u32 c = BBMgrDatalight_v3::DclEccGenerate(sector, 512);
    return {(u8)(c >> 14), (u8)(c >> 6), (u8)(c * 4 + 3)};
}

class FlashFX : public ::testing::Test {
protected:
    // Has to be called before Build, which derives the reserve from these values: N * 24 / 1024
    // blocks, so 12 for 512.
    void Small(u32 N, u32 img) {
        f.params.dev_blocks = N;
        f.params.img_blocks = img;
    }
    SchemeFixture f;
};

TEST_F(FlashFX, ExamplePageWithoutBadBlocks) {
    f.Build(76);
    ASSERT_FALSE(f.Scan({}));
    // 8192 * 24 / 1024 = 192 blocks are reserved, which leaves 8000 for the user. Programming adds
    // two logical blocks for the map copies; reading does not.
    EXPECT_EQ(f->NumBlocksProgGet(), 8002u);
    EXPECT_EQ(f->NumBlocksReadGet(), 8000u);
    // The copies lie at the top of the device, not on the physical blocks with their own logical
    // numbers.
    EXPECT_EQ(f.Translate(8000), (std::array<u32, 4>{8190, 8190, 8190, 8190}));
    EXPECT_EQ(f.Translate(8001), (std::array<u32, 4>{8191, 8191, 8191, 8191}));
    EXPECT_EQ(f.Translate(17), (std::array<u32, 4>{17, 17, 17, 17}));
    const auto map = Map({{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}});
    for (u32 copy = 0; copy < 2; ++copy) {
        auto r = f.Page(8000 + copy, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(PageOf(r, d), RefPage(8192, kMain, kSpare, 64, map, copy));
    }
    const Bytes p = PageOf(f.Page(8000, 0), 0);
    // Parity must be odd. 8000 is 0x1F40 with six ones, so bit 31 is set and the bytes are 40 1F
    // 00 80. The size code 17 has two ones and becomes 0x8011.
    EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 14), (Bytes{0x40, 0x1F, 0x00, 0x80, 0x11, 0x80}));
    // The reserve of 192 is 0x00C0 with two ones, so bit 15 is set: 0x80C0, stored twice.
    EXPECT_EQ(Bytes(p.begin() + 26, p.begin() + 30), (Bytes{0xC0, 0x80, 0xC0, 0x80}));
    // Past page 0 a copy has nothing to hold, so all sockets share one blank page.
    auto blank = f.Page(8001, 5);
    EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(PageOf(blank, 0), Bytes(kPage, 0xFF));
    EXPECT_EQ(f.Page(3, 1).offset[0], (long long)f.PageOffset(3, 1));
    EXPECT_TRUE(f.host().Selected(1, 8000));
    EXPECT_TRUE(f.host().Selected(1, 8001));
    EXPECT_EQ(f->HasSpecialBBmark(), false);
    f.Destroy();
    EXPECT_NE(f.Debug().find(FfxText::kDtorV3), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

struct PlaceCase {
    const char* name;
    std::vector<u32> bad;
    u32 first_copy;                                // physical block of copy 0
    std::vector<std::pair<u32, u32>> replacement;  // user block -> reserve block
    std::vector<std::pair<u32, u32>> map;          // entries other than free
};

TEST_F(FlashFX, PairReplacementsAndMap) {
    // Values of map entries: M for a block holding a map copy, B for a bad reserve block, and X
    // added to the number of the user block that a reserve block replaces.
    const u32 M = 0x7FFFFFFF, B = 0x7FFFFFFE, X = 0x80000000u;
    const std::vector<PlaceCase> cases = {
        {"none", {}, 8190, {}, {{0, M}, {1, M}}},
        {"top bad", {8191}, 8189, {}, {{0, B}, {1, M}, {2, M}}},
        {"N-2 bad moves the pair, N-1 first replacement", {5, 8190}, 8188, {{5, 8191}},
         {{0, 5 | X}, {1, B}, {2, M}, {3, M}}},
        {"user blocks from the top", {4, 7}, 8190, {{4, 8189}, {7, 8188}},
         {{0, M}, {1, M}, {2, 4 | X}, {3, 7 | X}}},
        {"bad reserve passed over", {4, 8191}, 8189, {{4, 8188}}, {{0, B}, {1, M}, {2, M}, {3, 4 | X}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.Build(76);
        // The pair is the highest two adjacent good blocks; replacements then take the remaining
        // good blocks from the top down, for user blocks in rising order. With 5 and 8190 bad, the
        // pair goes to 8188 and 8189, and 8191, which has no good neighbour, replaces block 5.
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_EQ(f.Translate(8000)[1], c.first_copy);
        EXPECT_EQ(f.Translate(8001)[1], c.first_copy + 1);
        // Socket 0 has no bad blocks and must keep the top pair whatever happens on socket 1.
        EXPECT_EQ(f.Translate(8000)[0], 8190u);
        for (const auto& r : c.replacement) {
            EXPECT_EQ(f.Translate(r.first)[1], r.second);
            EXPECT_EQ(f.Translate(r.first)[0], r.first);
        }
        for (u32 copy = 0; copy < 2; ++copy)
            EXPECT_EQ(PageOf(f.Page(8000 + copy, 0), 1), RefPage(8192, kMain, kSpare, 64, Map(c.map), copy));
        EXPECT_TRUE(f.host().FailReports().empty());
    }
}

TEST_F(FlashFX, ReserveLimitFailsWithDutIndexPlusOne) {
    Small(512, 512);  // R = 12
    std::vector<u32> bad;
    // The reserve is 500 to 511 and the pair takes two, so ten bad user blocks use up the rest: 3
    // goes to 509 and 30 to 500.
    for (u32 b = 1; b <= 10; ++b) bad.push_back(b * 3);  // R - 2
    f.Build(76);
    ASSERT_FALSE(f.Scan({{2, bad}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    EXPECT_EQ(f.Translate(3)[2], 509u);
    EXPECT_EQ(f.Translate(30)[2], 500u);

    // The eleventh bad block finds no reserve block left.
    bad.push_back(40);  // R - 1
    f.Build(76);
    ASSERT_FALSE(f.Scan({{2, bad}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 4);
    EXPECT_EQ(f.host().FailReports()[0].op, 6u);
    bool line = false;
    // The text counts sockets from 1, so index 2, mask 4, reads DUT3.
    for (const auto& e : f.Events()) line |= e == "Reserved block array too small, need:11 blocks on DUT3 \n";
    EXPECT_TRUE(line);
    // The failed socket gets no replacement; the others go on.
    EXPECT_EQ(f.Translate(3)[2], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(3)[0], 3u);
}

TEST_F(FlashFX, NoAdjacentFreePairFailsTheSocket) {
    Small(512, 512);  // reserve 500..511
    f.Build(76);
    // Every odd reserve block is bad on socket 0, so the good ones, 500 to 510, are all single.
    // Seven bad blocks are below the limit of ten, so only the lack of a pair can cause this
    // failure.
    ASSERT_FALSE(f.Scan({{0, {7, 501, 503, 505, 507, 509, 511}}, {3, {7}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1);
    EXPECT_EQ(f.Translate(500)[0], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(501)[0], BadBlockMgr::BLOCK_UNMAPPED);
    // Without a pair nothing is placed: block 7 stays unmapped although good reserve blocks
    // remain.
    EXPECT_EQ(f.Translate(7)[0], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(500)[3], 510u);
    EXPECT_EQ(f.Translate(7)[3], 509u);
}

TEST_F(FlashFX, HostStopAnswersTrue) {
    sim::HostConfig cfg;
    // The host answers the failure report with false, and Scan passes the wish to stop on by
    // returning true. In the other tests with failing sockets Scan returns false and the rest go
    // on.
    cfg.fail_report_answer = false;
    SchemeFixture g(cfg);
    g.params.dev_blocks = 512;
    g.params.img_blocks = 512;
    g.Build(76);
    std::vector<u32> bad;
    // Eleven bad blocks on a reserve of 12 are one too many, which is the failure the host is
    // asked about.
    for (u32 b = 1; b <= 11; ++b) bad.push_back(b * 3);
    EXPECT_TRUE(g.Scan({{0, bad}}));
}

TEST_F(FlashFX, InitializeErrors) {
    struct Case {
        const char* name;
        u32 dev, img, main, spare;
        std::string message;
    };
    // The last row depends on the page size: after 32 header bytes a 512-byte page holds (512 -
    // 32) / 4 = 120 entries, too few for 192 reserve blocks. In the second row an image of 20
    // blocks is smaller than the reserve of 24.
    const std::vector<Case> cases = {
        {"image beyond device", 1024, 1025, 2048, 64, FfxText::kImgExceedsDev},
        {"image below reserve", 1024, 20, 2048, 64, "Image blks (20) smaller than the reserved area (24 blocks)"},
        {"reserve beyond the 512-byte map", 8192, 8192, 512, 16,
         "Reserved area of 192 blocks exceeds the block map of 120 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture g;
        g.params.dev_blocks = c.dev;
        g.params.img_blocks = c.img;
        g.params.mainarea_words = c.main;
        g.params.spare_words = c.spare;
        auto e = g.Raised([&] { g.Build(76); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(76));
    }
    // A map that holds the reserve: 512-byte pages on 4096 blocks (R = 96).
    SchemeFixture g;
    // 4096 blocks need 4096 * 24 / 1024 = 96 entries, which fit into 120. The map copies then
    // start at logical 4096 - 96 = 4000.
    g.params.dev_blocks = 4096;
    g.params.img_blocks = 4096;
    g.params.mainarea_words = 512;
    g.params.spare_words = 16;
    g.Build(76);
    ASSERT_FALSE(g.Scan({}));
    const Bytes p(g.Page(4000, 0).data[0], g.Page(4000, 0).data[0] + 528);
    EXPECT_EQ(p, RefPage(4096, 512, 16, 64, Map({{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}}, 120), 0));
}

TEST_F(FlashFX, PageBeyondTheCopiesIsAnAssertion) {
    f.Build(76);
    ASSERT_FALSE(f.Scan({}));
    // Logical 8000 and 8001 are the two copies, so 8002 is the first block without a meaning. It
    // ends in code 32, not the 553 of the setup errors.
    auto e = f.Raised([&] { f.Page(8002, 0); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 32u);
    EXPECT_EQ(e->message, FfxText::kAssertBmpCopy);
}

TEST_F(FlashFX, InsertParityBit) {
    f.Build(76);
    auto& s = f.As<BBMgrDatalight_v3>();
    struct Case {
        u32 in;
        int parity, bit;
        u32 out;
    };
    // Parity 1 asks for an odd number of ones in the whole word, 0 for an even number. The old
    // value of the target bit does not count: 0x80000001 has one other bit set, so bit 31 is
    // cleared and 1 remains. In 6 with target bit 0, the two ones call for a third, which gives 7.
    for (const Case& c : std::vector<Case>{{8000, 1, 31, 0x80001F40u}, {0x80000001u, 1, 31, 1}, {3, 0, 31, 3},
                                           {1, 0, 31, 0x80000001u}, {7, 1, 0, 7}, {6, 1, 0, 7}}) {
        u32 v = c.in;
        s.InsertParityBit(v, c.parity, c.bit);
        EXPECT_EQ(v, c.out) << c.in;
    }
    // The type of the variable selects the 16-bit form. A parity argument of 2 acts like 0: the
    // value 1 gets bit 15 set to make the count even.
    for (const Case& c : std::vector<Case>{{17, 1, 15, 0x8011}, {192, 1, 15, 0x80C0}, {0x8001, 1, 15, 1}, {1, 2, 15, 0x8001}}) {
        u16 v = (u16)c.in;
        s.InsertParityBit(v, c.parity, c.bit);
        EXPECT_EQ(v, c.out) << c.in;
    }
    // The position must lie inside the word: 0 to 15 here, and 32 is refused for the 32-bit form
    // below.
    for (int bit : {-1, 16}) {
        u16 v = 0;
        auto e = f.Raised([&] { s.InsertParityBit(v, 1, bit); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, FfxText::kParityBitInvalid);
    }
    u32 w = 0;
    auto e = f.Raised([&] { s.InsertParityBit(w, 1, 32); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->message, FfxText::kParityBitInvalid);
}

TEST(FlashFXCode, KnownAnswersAndReference) {
    Bytes s(512, 0xFF);
    EXPECT_EQ(Code3(s.data()), (Bytes{0xFF, 0xFF, 0xFF}));
    // One cleared bit at byte 0, bit 0 flips every rowQ and the column parities 0, 2 and 4. The
    // row bytes become 0xAA and the column bits 0x2A, so the last byte is 0x2A * 4 + 3 = 0xAB.
    s[0] = 0xFE;
    EXPECT_EQ(Code3(s.data()), (Bytes{0xAA, 0xAA, 0xAB}));
    Bytes z(512, 0x00);
    EXPECT_EQ(Code3(z.data()), (Bytes{0xFF, 0xFF, 0xFF}));
    // A fixed seed gives the same sectors on every run, so a mismatch can be repeated from its
    // number n.
    std::mt19937 rng(51);
    for (int n = 0; n < 40; ++n) {
        Bytes r(512);
        for (auto& b : r) b = (u8)rng();
        EXPECT_EQ(BBMgrDatalight_v3::DclEccGenerate(r.data(), 512), RefDcl(r.data(), 512)) << n;
        if (n < 4) {
            // One flipped bit must move both forms of the code in the same way.
            r[rng() % 512] ^= (u8)(1u << (rng() % 8));
            EXPECT_EQ(BBMgrDatalight_v3::DclEccGenerate(r.data(), 512), RefDcl(r.data(), 512));
        }
    }
}

// Scheme 210's spare of the block-map pages.
struct SpareCase {
    const char* name;
    bbmtest::Settings settings;
    int status;                   // -1: none
    std::vector<u32> code_at;     // spare offsets of a sector code, sector k at [k]
    // Runs parallel to code_at: both lists need the same length, since one index k reads both.
    std::vector<u32> copy2_at;
};

TEST_F(FlashFX, V41SpareArea) {
    // The gap between the two code positions sets how many 3-byte sector codes fit: 4 bytes hold
    // one, 8 hold two and equal positions none. In the rows that derive it from these positions,
    // the status byte lies just before the lower one: 8 - 1 = 7 and 20 - 1 = 19.
    const std::vector<SpareCase> cases = {
        {"defaults", {}, 7, {12}, {8}},
        {"ECC1 16 with ECC2 8: sectors 0 and 1", {{"ECC1 store from", 16}}, 7, {16, 19}, {8, 11}},
        {"equal positions: status only", {{"ECC1 store from", 20}, {"ECC2 store from", 20}}, 19, {}, {}},
        {"out of range ECC1 ignored", {{"ECC1 store from", 62}}, 7, {12}, {8}},
        {"header ECC off", {{"FlashFX: Header ECC", 0}}, -1, {}, {}},
        {"hardware ECC", {{"Hardware ECC", 1}}, 3, {}, {}},
        {"status beyond the spare", {{"Block Status Position", 64}}, -1, {12}, {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture g;
        g.Build(210, c.settings);
        ASSERT_FALSE(g.Scan({{2, {9}}}));
        for (u32 copy = 0; copy < 2; ++copy) {
            auto r = g.Page(8000 + copy, 0);
            ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
            for (unsigned d : {0u, 2u}) {
                // On socket 2 block 9 is replaced by 8189, the first good block below the pair,
                // which is map entry 2.
                const auto map = d == 2 ? Map({{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 9 | 0x80000000u}})
                                        : Map({{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}});
                Bytes want = RefPage(8192, kMain, kSpare, 64, map, copy);
                if (c.status >= 0) want[kMain + (u32)c.status] = 0x0F;
                for (size_t k = 0; k < c.code_at.size(); ++k) {
                    // The codes are taken from the expected page, so they differ between sockets
                    // and copies as soon as the map or the header does.
                    const Bytes code = Code3(want.data() + 512 * k);
                    for (u32 i = 0; i < 3; ++i) {
                        want[kMain + c.code_at[k] + i] = code[i];
                        want[kMain + c.copy2_at[k] + i] = code[i];
                    }
                }
                EXPECT_EQ(PageOf(r, d), want) << "DUT " << d << " copy " << copy;
            }
        }
        // The same bytes at every call.
        EXPECT_EQ(PageOf(g.Page(8000, 0), 2), PageOf(g.Page(8000, 0), 2));
        // The replacement on socket 2 changes the map and with it the code, so one socket's page
        // must not be handed to another.
        EXPECT_NE(PageOf(g.Page(8000, 0), 2), PageOf(g.Page(8000, 0), 0));
        EXPECT_EQ(PageOf(g.Page(8000, 3), 0), Bytes(kPage, 0xFF));
        g.Destroy();
        EXPECT_NE(g.Debug().find(FfxText::kDtorV41), std::string::npos);
        // Both destructor texts must appear: scheme 210 builds on the class of scheme 76, whose
        // destructor runs as well.
        EXPECT_NE(g.Debug().find(FfxText::kDtorV3), std::string::npos);
        EXPECT_EQ(g.Leaks(), "");
    }
}

TEST_F(FlashFX, V41EventLines) {
    f.Build(210);
    const auto& ev = f.Events();
    auto has = [&](const std::string& s) {
        for (const auto& e : ev)
            if (e == s) return true;
        return false;
    };
    EXPECT_TRUE(has("Two copies of ECC result stored from #12 and #8 of spare area, 0 based."));
    EXPECT_TRUE(has("Block Status is stored at #7th byte of spare area, 0 based. will be updated"));
    // The size includes the spare: 8000 user blocks * 64 pages * 2112 bytes = 1081344000.
    EXPECT_TRUE(has("Max user data size = 1081344000 bytes"));
}

TEST_F(FlashFX, OmapSpareAndOnChipEcc) {
    f.Build(212, {{"OMAP ECC Block Cnt", 4}});
    ASSERT_FALSE(f.Scan({}));
    // The count of 4 covers blocks 0 to 3, which answer 0; from block 4 on the answer is 0x0F.
    for (int b : {0, 1, 3}) EXPECT_EQ(f->QueryExpOnChipECCState(b), 0) << b;
    for (int b : {4, 5, 7999}) EXPECT_EQ(f->QueryExpOnChipECCState(b), 0x0F) << b;
    Bytes want = RefPage(8192, kMain, kSpare, 64, Map({{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}}), 1);
    want[kMain + 3] = 0x00;
    EXPECT_EQ(PageOf(f.Page(8001, 0), 3), want);

    // A position that is too high is reported in the event lines only: the build goes on and
    // raises nothing.
    f.Build(212, {{"ECC store from", 60}});
    bool warned = false;
    for (const auto& e : f.Events())
        warned |= e == "WARNNING! The value 60 of [ECC store from] is invalid, max #51 allowed\n";
    EXPECT_TRUE(warned);
    f.Destroy();
    EXPECT_NE(f.Debug().find(FfxText::kDtorOmap), std::string::npos);
}

TEST_F(FlashFX, SixteenBitDevice) {
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.params.data_width = 16;
    f.Build(210);
    ASSERT_TRUE(f->HasSpecialBBmark());
    const u16* mark = f->GetSpecialBBmark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ((std::vector<u16>(mark, mark + 7)), (std::vector<u16>{3, 0, 3, 0, 0, 0, 0x000F}));
    ASSERT_FALSE(f.Scan({}));
    Bytes natural = RefPage(8192, kMain, kSpare, 64, Map({{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}}), 0);
    // The code is computed on the page in 8-bit byte order, before the exchange; taken afterwards
    // it would cover other byte positions.
    const Bytes code = Code3(natural.data());
    for (u32 i = 0; i < 3; ++i) natural[kMain + 12 + i] = natural[kMain + 8 + i] = code[i];
    Bytes want = natural;
    // The exchange moves the codes too: the bytes at spare 8, 9 and 10 end up at 9, 8 and 11. The
    // status byte is therefore written after this loop, or it would land at spare 6.
    for (size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
    want[kMain + 7] = 0x0F;  // the status byte at its place in the buffer as handed out
    EXPECT_EQ(PageOf(f.Page(8000, 0), 0), want);
}

TEST(FlashFXAlloc, HostRefusalsRaise553) {
    // 16-bit device: the descriptor at Initialize, then the map at the scan.
    for (int allowed = 0; allowed < 2; ++allowed) {
        SchemeFixture f;
        f.params.mainarea_words = 1024;
        f.params.spare_words = 32;
        f.params.data_width = 16;
        remaptest::AllocFailHost host(allowed);
        host.SetSetting(BadBlockMgr::m_setting_BB_type, 76);
        f.params.api_p = &host;
        // Build and Scan share one lambda because the refusal comes at a different stage each
        // time: with no allocation allowed Build raises, with one allowed Scan does.
        const auto e = SchemeFixture::Raised([&] {
            f.Build(76);
            f.Scan({});
        });
        ASSERT_TRUE(e.has_value()) << allowed;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, FfxText::kMallocFailed);
        f.Destroy();
        EXPECT_EQ(host.LiveBuffers(), 0u) << allowed;
    }
}

// What the composites rely on: scheme 210 built by ID on an area of its own.
TEST_F(FlashFX, V41OnAReducedArea) {
    Small(1024, 1000);  // R = 24, h = 976
    f.Build(210);
    EXPECT_NE(f.Debug().find(FfxText::kDbgInitV41), std::string::npos);
    // The reserve follows the device, not the image: 1024 blocks give 24, where 1000 would give
    // 23. It is then taken off the image size, 1000 - 24 = 976, and the two copies make 978.
    EXPECT_EQ(f->NumBlocksProgGet(), 978u);
    EXPECT_EQ(f->NumBlocksReadGet(), 976u);
    EXPECT_TRUE(f.host().Selected(1, 976));
    EXPECT_TRUE(f.host().Selected(1, 977));
    f->NewImageDataNotify();
    // On socket 1 block 1022 is bad, so the pair moves down to 1020 and 1021, and 1023 is left to
    // replace block 5.
    ASSERT_FALSE(f.Scan({{0, {0}}, {1, {5, 1022}}}));
    // A bad block 0 fails the socket with the base's line.
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1);
    EXPECT_EQ(f.Translate(976)[1], 1020u);
    EXPECT_EQ(f.Translate(977)[1], 1021u);
    EXPECT_EQ(f.Translate(976)[2], 1022u);
    EXPECT_EQ(f.Translate(5)[1], 1023u);
    auto r = f.Page(976, 0);
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    // A page made per socket has no place in the image, and its offset reads -2.
    EXPECT_EQ(r.offset[1], -2);
    // The buffer handed out must be writable, and a byte stamped at spare 20 must leave the status
    // byte at 7 alone.
    r.data[1][kMain + 20] = 0x12;  // the caller may stamp the spare
    EXPECT_EQ(r.data[1][kMain + 7], 0x0F);
    auto blank = f.Page(977, 1);
    EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(blank.data[0][0], 0xFF);
    auto e = f.Raised([&] { f.Page(978, 0); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 32u);
    EXPECT_EQ(e->message, FfxText::kAssertBmpCopy);
    f.Destroy();
    EXPECT_NE(f.Debug().find(FfxText::kDtorV41), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");

    SchemeFixture g;
    g.params.dev_blocks = 1024;
    // One image block more than the device has is enough for the refusal.
    g.params.img_blocks = 1025;
    auto err = g.Raised([&] { g.Build(210); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->message, FfxText::kImgExceedsDev);
}

}  // namespace
