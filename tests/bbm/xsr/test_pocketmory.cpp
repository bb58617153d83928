// "Samsung PocketMory Filesystem" (111) on the scheme fixture: the 53-bit
// parity, banks and planes, the region maps and replacements, the context
// and state pages byte for byte, the refused settings and the failing
// sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/SchemeFixture.h"
#include "bbm/BCH.h"
#include "bbm/mpf/bch_ecc.h"
#include "bbm/xsr/XsrText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

// Checks the block mapping and the generated pages of scheme 111 on a fixture, without a
// programmer. A table of seven regions becomes numbered settings, Build creates the scheme from
// them, Scan hands it the bad blocks by DUT index, and after that Translate, Page and the event
// log show what became of the blocks. The 53-bit parity is computed by the BCH class and by a
// bit-serial reference, so the expected spare bytes do not rest on the encoder being tested.
constexpr u32 kId = 111;

// Block numbers count within one bank. end is inclusive, and len is the number of data blocks from
// start; what follows them up to end is padding.
struct Region {
    u32 start, end, len;
};
using Regions = std::vector<Region>;
// Data sits in blocks 0 and 1, 4, 8 to 11, 16 to 23 and 48 to 55. Region 5 takes the context block
// and region 6 supplies the replacements, hence their length 0.
const Regions kSmall = {{0, 3, 2}, {4, 7, 1}, {8, 15, 4}, {16, 31, 8}, {32, 39, 0}, {40, 47, 0}, {48, 63, 8}};

// Emits Start, End, Length, Option for each region; RefusedSettings relies on this order when it
// erases by index.
bbmtest::Settings PmSettings(const Regions& r, u32 option1) {
    bbmtest::Settings s;
    for (u32 j = 0; j < 7; ++j) {
        const std::string n = "PocketMory " + std::to_string(j + 1) + " ";
        s.push_back({n + "Start", r[j].start});
        s.push_back({n + "End", r[j].end});
        s.push_back({n + "Length", r[j].len});
        s.push_back({n + "Option", j == 0 ? option1 : 0u});
    }
    return s;
}

// g(x) = (x + 1) * b(x), b the generator of the 4-error code over GF(2^13).
u64 Generator() {
    const BCH* b = BchM13(4);
    u64 bx = 0;
    for (u32 i = 0; i <= 52; ++i) bx |= (u64)b->generatorBit(i) << i;
    // Over GF(2) a product with x + 1 is a shift and an XOR. The degree rises from 52 to 53, so
    // the result fills 54 bits.
    return bx ^ (bx << 1);
}

// Bit-serial D(x) * x^53 mod g(x), left-aligned in 7 bytes.
Bytes RefParity(const Bytes& d) {
    const u64 g = Generator();
    const u64 mask = (1ull << 53) - 1;
    u64 r = 0;
    for (u8 byte : d) {
        for (int k = 7; k >= 0; --k) {
            // Feeding the data bit in at the top of the register multiplies by x^53 on the way, so
            // no 53 zero bits have to follow the data.
            const u64 fb = (((u32)byte >> k) & 1u) ^ ((r >> 52) & 1u);
            r = (r << 1) & mask;
            if (fb) r ^= g & mask;
        }
    }
    // 53 bits and 3 zero bits make 7 bytes, so the low three bits of the last byte are clear, as
    // in 0xC0 and 0x80 below.
    const u64 v = r << 3;
    Bytes out(7);
    for (u32 i = 0; i < 7; ++i) out[i] = (u8)(v >> (8 * (6 - i)));
    return out;
}

Bytes Parity(const Bytes& d) {
    static const BCH code(0x3CF650C4FC8BFDull, 53);
    // The 0xAA fill makes a byte that the encoder leaves unwritten fail the comparison.
    Bytes out(7, 0xAA);
    EXPECT_TRUE(code.Encode(d.data(), (u32)d.size(), kBchMsbFirst, 0, BchPacking{false, false, true}, out.data(), 7));
    return out;
}

TEST(PocketMoryParity, GeneratorAndKnownValues) {
    EXPECT_EQ(Generator(), 0x3CF650C4FC8BFDull);
    EXPECT_EQ(Parity({'a', 'b', 'c'}), (Bytes{0x86, 0x94, 0x10, 0x26, 0x25, 0x40, 0xC0}));
    EXPECT_EQ(Parity(Bytes(512, 0xFF)), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
    EXPECT_EQ(Parity(Bytes(512, 0x00)), Bytes(7, 0x00));
    Bytes d(512);
    for (u32 i = 0; i < 512; ++i) d[i] = (u8)(i * 37 + 11);
    EXPECT_EQ(Parity(d), RefParity(d));
    EXPECT_EQ(RefParity({'a', 'b', 'c'}), Parity({'a', 'b', 'c'}));
    // The polynomial has degree 53, so a stated parity length of 52 must be rejected.
    EXPECT_FALSE(BCH(0x3CF650C4FC8BFDull, 52).valid());
}

class PocketMory : public ::testing::Test {
protected:
    void Build(const Regions& r = kSmall, u32 option1 = 0x00010000u) { f.Build(kId, PmSettings(r, option1)); }
    // Demands per-DUT mode, so it suits generated pages and not image pages delivered as common
    // data. A null pointer becomes an empty vector.
    Bytes Page(u32 block, u32 page, unsigned d) {
        const auto p = f.Page(block, page);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        const u32 n = (u32)f.PageBytes();
        return p.data[d] ? Bytes(p.data[d], p.data[d] + n) : Bytes();
    }
    bool HasEvent(const std::string& line) const {
        for (const auto& e : f.Events()) {
            if (e == line) return true;
        }
        return false;
    }
    SchemeFixture f;
};

// The image holds the banks back to back, 64 blocks each, while on the chip they start 8192 /
// banks apart. With four banks, logical 2 * 64 + 17 = 145 belongs to bad block 4096 + 17 and goes
// to 4096 + 40 = 4136.
TEST_F(PocketMory, BanksAndPlanesFromOption1) {
    struct Case {
        u32 option;
        u32 banks;
        u16 count150;  // two bad blocks in region 4 of every bank
    } cases[] = {
        {0x00000000u, 1, 2}, {0x0F000000u, 2, 2}, {0xF0000000u, 2, 2}, {0xFF000000u, 4, 2}, {0x00010000u, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        SchemeFixture g;
        g.Build(kId, PmSettings(kSmall, c.option));
        const u32 bankBlocks = 8192 / c.banks;
        std::vector<u32> bad;
        for (u32 b = 0; b < c.banks; ++b) {
            bad.push_back(b * bankBlocks + 17);
            bad.push_back(b * bankBlocks + 18);
        }
        g.Scan({{1, bad}});
        EXPECT_NE(g.Debug().find("m_dwTotBankNum = " + std::to_string(c.banks) + "\n"), std::string::npos);
        for (u32 b = 0; b < c.banks; ++b) {
            EXPECT_EQ(g.Translate(b * 64 + 5)[1], b * bankBlocks + 5);
            EXPECT_EQ(g.Translate(b * 64 + 17)[1], b * bankBlocks + 40);
            EXPECT_EQ(g.Translate(b * 64 + 18)[1], b * bankBlocks + 41);
            const auto p = g.Page(b * 64 + 32, 0);
            ASSERT_NE(p.data[1], nullptr);
            EXPECT_EQ(GetLE32(p.data[1]), b);
            // Offset 144 is the number of bad blocks in the bank. The values expected at 150 fit
            // that number divided by the planes and rounded up: 2 bad blocks give 1 with two
            // planes, and the 3 in ContextPageByteForByte give 2.
            EXPECT_EQ(GetLE16(p.data[1] + 144), 2u);
            EXPECT_EQ(GetLE16(p.data[1] + 150), c.count150);
        }
    }
}

TEST_F(PocketMory, RegionMapsAndReplacements) {
    struct Case {
        const char* what;
        std::vector<u32> bad;   // DUT 0
        u32 logical, phys;
    } cases[] = {
        {"region 1 identity", {}, 1, 1},
        {"TOC to its first good block", {4, 5}, 4, 6},
        {"region 3 skips a bad pair", {9}, 8, 10},
        {"region 3 pair after the skip", {9}, 11, 13},
        {"region 4 bad block from region 6", {20}, 20, 40},
        {"second bad block takes the next", {20, 52}, 52, 41},
        {"replacement past a pad block", {17, 24}, 24, 41},
        {"context block moves to the first good one", {32}, 32, 34},
        {"pad block off its bad block", {3}, 3, 0xFFFFFFFFu},
    };
    // The rule depends on the region. Region 3 drops whole pairs: bad block 9 removes 8 and 9, so
    // 8 lands on 10 and 11 on 13. Regions 4 and 7 share the reserve from block 40 in ascending
    // order of bad blocks. A bad pad block in region 1 becomes 0xFFFFFFFF, yet pad block 24 in
    // region 4 still takes a reserve block.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture g;
        g.Build(kId, PmSettings(kSmall, 0x00010000u));
        g.Scan({{0, c.bad}});
        EXPECT_EQ(g.Translate(c.logical)[0], c.phys);
        // DUT 1 has no bad blocks, so a mapping leaking over from DUT 0 would show here.
        EXPECT_EQ(g.Translate(c.logical)[1], c.logical);
    }
}

TEST_F(PocketMory, OneBankBlockAboveHalfTheDeviceFindsItsOwnEntry) {
    // Region 7 up to the last block: a bad block at 5000 (5000 mod 2048 = 904
    // is another block's number).
    Regions r = kSmall;
    // Length 8000 puts both bad blocks inside the region's data. A lookup reduced mod 2048 would
    // give 5000 the entry of 904, block 40.
    r[6] = {48, 8191, 8000};
    Build(r, 0);
    f.Scan({{0, {904, 5000}}});
    EXPECT_EQ(f.Translate(904)[0], 40u);
    EXPECT_EQ(f.Translate(5000)[0], 41u);
    EXPECT_EQ(f.Translate(40)[0], 40u);      // a region-6 block keeps its own
    EXPECT_EQ(f.Translate(3)[0], 3u);
    for (const auto& e : f.Events()) EXPECT_EQ(e.find("Not enough"), std::string::npos) << e;
}

TEST_F(PocketMory, ContextPageByteForByte) {
    Build();
    // Block 100 lies beyond the 64-block layout, but is still counted and listed.
    f.Scan({{0, {20, 52, 100}}});
    const Bytes p = Page(32, 0, 0);
    ASSERT_EQ(p.size(), 2112u);
    Bytes want(2048, 0x00);
    PutLE32(want.data(), 0);
    for (u32 e = 0; e < 65; ++e) PutLE16(want.data() + 4 + 2 * e, e < 10 ? (u16)(24 + e) : (u16)0xFFFF);
    PutLE32(want.data() + 136, 0xFFFFFFFFu);
    PutLE32(want.data() + 140, 3);
    PutLE16(want.data() + 144, 3);
    PutLE16(want.data() + 150, 2);
    PutLE16(want.data() + 152, 20);
    PutLE16(want.data() + 154, 52);
    PutLE16(want.data() + 156, 100);
    // The expected bytes fit one cleared bit per eight blocks, counted from the top bit: 20 / 8 =
    // 2 and 52 / 8 = 6 turn 0xFF into 0xDD, and 100 / 8 = 12 is bit 4 of the second byte, giving
    // 0xF7.
    std::memset(want.data() + 1752, 0xFF, 256);
    want[1752] = 0xDD;
    want[1753] = 0xF7;
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 2048), want);

    const u8* s = p.data() + 2048;
    EXPECT_EQ(Bytes(s, s + 12), (Bytes{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF}));
    // Spare bytes 4 to 47 include the four sector parities, so those must be final before the
    // parity over this record is computed.
    Bytes rec(s + 4, s + 48);
    for (u32 k = 0; k < 4; ++k) {
        const Bytes sec(p.begin() + 512 * k, p.begin() + 512 * (k + 1));
        EXPECT_EQ(Bytes(s + 16 + 8 * k, s + 23 + 8 * k), RefParity(sec));
        EXPECT_EQ(s[23 + 8 * k], 0x00);
    }
    // The 44 record bytes are extended with 0xFF to 512 before encoding; the result is stored at
    // 48 and repeated at 56.
    Bytes blk(512, 0xFF);
    std::memcpy(blk.data(), rec.data(), rec.size());
    EXPECT_EQ(Bytes(s + 48, s + 55), RefParity(blk));
    EXPECT_EQ(s[55], 0x00);
    EXPECT_EQ(Bytes(s + 56, s + 64), Bytes(s + 48, s + 56));

    // The other sockets: nothing bad.
    const Bytes q = Page(32, 0, 2);
    EXPECT_EQ(GetLE16(q.data() + 144), 0u);
    EXPECT_EQ(Bytes(q.begin() + 1752, q.begin() + 2008), Bytes(256, 0xFF));
}

// The state page is page 126, so the larger block has to be set in the parameters before Build.
// With 64 pages, block 0 stays plain image data.
TEST_F(PocketMory, StatePageOnlyWithMoreThan126Pages) {
    f.params.pages_per_blk = 128;
    f.params.img_blocks = 256;
    Build();
    f.Scan({{0, {34}}});
    const Bytes p = Page(0, 126, 0);
    ASSERT_EQ(p.size(), 2112u);
    Bytes want(2048, 0xFF);
    want[0] = 0;
    want[1] = 1;
    want[2] = 0;
    want[3] = 0;
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 2048), want);
    EXPECT_EQ(p[2048 + 8], 0xFF);
    EXPECT_EQ(Bytes(p.begin() + 2048 + 56, p.end()), Bytes(p.begin() + 2048 + 48, p.begin() + 2048 + 56));

    f.Destroy();  // one scheme at a time
    SchemeFixture g;
    g.Build(kId, PmSettings(kSmall, 0x00010000u));
    g.Scan({});
    for (u32 pg = 0; pg < 64; ++pg) EXPECT_EQ(g.Page(0, pg).mode, BadBlockMgr::DATA_MODE_COMMON);
}

// Build itself must raise the error, before any scan. Three cases miss by one: block 8192 on a
// device ending at 8191, block 2048 in a bank of 8192 / 4 blocks, and length 17 where 48 to 63 has
// room for 16.
TEST_F(PocketMory, RefusedSettings) {
    struct Case {
        const char* what;
        Regions r;
        u32 option;
        const char* text;
    } cases[] = {
        {"End at the device size", {{0, 3, 2}, {4, 8192, 1}, {8, 15, 4}, {16, 31, 8}, {32, 39, 0}, {40, 47, 0},
                                    {48, 63, 8}}, 0, XsrText::kPmEndExceeds},
        {"bank larger than the physical bank", {{0, 3, 2}, {4, 7, 1}, {8, 15, 4}, {16, 31, 8}, {32, 39, 0},
                                                {40, 47, 0}, {48, 2048, 8}}, 0xFF000000u, XsrText::kPmEndExceeds},
        {"regions out of order", {{0, 3, 2}, {4, 7, 1}, {8, 15, 4}, {16, 31, 8}, {12, 39, 0}, {40, 47, 0},
                                  {48, 63, 8}}, 0, XsrText::kPmRegionOrder},
        {"region 7 data past its end", {{0, 3, 2}, {4, 7, 1}, {8, 15, 4}, {16, 31, 8}, {32, 39, 0}, {40, 47, 0},
                                        {48, 63, 17}}, 0, XsrText::kPmRegionOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture g;
        const auto err = SchemeFixture::Raised([&] { g.Build(kId, PmSettings(c.r, c.option)); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->file, bbmtest::UnitFile(kId));
        EXPECT_EQ(err->message, c.text);
    }
    SchemeFixture g;
    auto s = PmSettings(kSmall, 0);
    // Four settings per region, so index 2 * 4 + 1 is the End of the third.
    s.erase(s.begin() + 9);  // "PocketMory 3 End"
    const auto err = SchemeFixture::Raised([&] { g.Build(kId, s); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->message, "Missing parameter: PocketMory 3 End");
}

TEST_F(PocketMory, FailingSockets) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        const char* line;
        u32 logical;
    } cases[] = {
        {"replacement block bad", {20, 40}, XsrText::kPmVfsShort, 20},
        {"all TOC blocks bad", {4, 5, 6, 7}, XsrText::kPmTocShort, 4},
        {"out of region-3 pairs", {8, 10, 12}, XsrText::kPmPairShort, 0xFFFFFFFFu},
        {"region 1 data on a bad block", {1}, XsrText::kPmPlainBad, 1},
    };
    // Bad block 40 is not skipped in favour of 41: block 20 loses its replacement and the socket
    // fails. Region 3 has four pairs; with three of them bad, one is left where length 4 needs
    // two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture g;
        g.Build(kId, PmSettings(kSmall, 0x00010000u));
        g.Scan({{0, c.bad}});
        char line[96];
        // DUT index 0 is reported as socket 4.
        std::snprintf(line, sizeof line, c.line, 4);
        bool found = false;
        for (const auto& e : g.Events()) found = found || e == line;
        EXPECT_TRUE(found) << line;
        if (c.logical != 0xFFFFFFFFu) {
            EXPECT_EQ(g.Translate(c.logical)[0], 0xFFFFFFFFu);
        }
    }
}

// A page of 0xFF throughout yields a null pointer. One other byte is enough to get data, as a
// pointer into the image and not a copy.
TEST_F(PocketMory, ErasedImagePageHasNoData) {
    Build();
    f.Scan({});
    const u32 n = (u32)f.PageBytes();
    std::vector<u8> img(64 * n, 0xFF);
    img[5 * n + 3] = 0x12;
    ImagePageInfo info = f.Window(1, 1);
    info.beg_data_p = img.data();
    info.end_data_p = img.data() + img.size() - 1;
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    f->PageDataGet(1, 4, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(data[0], nullptr);
    f->PageDataGet(1, 5, mode, data, info);
    EXPECT_EQ(data[0], img.data() + 5 * n);
}

// On DUT 0 block 40 already stands in for 20, so image data for 40 would collide with it. That DUT
// gets no data and a failure event, while DUT 1 still receives the page.
TEST_F(PocketMory, RegionSixDataOverAReplacementFailsTheSocket) {
    Build();
    f.Scan({{0, {20}}});
    const auto own = f.Page(41, 0);  // index 1: no replacement
    EXPECT_EQ(own.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_NE(own.data[0], nullptr);
    const auto p = f.Page(40, 0);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(p.data[0], nullptr);
    EXPECT_NE(p.data[1], nullptr);
    EXPECT_TRUE(HasEvent("Not enough blocks in VFS reserved area on DUT4 \n"));
}

TEST_F(PocketMory, GivesEverythingBack) {
    Build();
    f.Scan({{0, {20}}});
    // Leaks and the destructor's debug line can be checked only once the scheme is gone.
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    EXPECT_NE(f.Debug().find(XsrText::kDtorPocketMory), std::string::npos);
}

}  // namespace
