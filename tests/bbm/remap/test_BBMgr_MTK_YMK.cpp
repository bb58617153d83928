// Scheme 148 ("YMK NAND Training"): the reserve, the two table blocks and
// their three page types, the spare code, the refused settings, the sockets
// whose tables do not fit; and the table pages on the simulated chips.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/RemapText.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using Phys = std::array<u32, 4>;
const u32 U = BadBlockMgr::BLOCK_UNMAPPED;
const u32 kId = 148;

// The spare code by its definition: per 256-byte chunk c, A = XOR of the
// positions of the 1-bits, B = XOR of their 11-bit complements.
Bytes SpareCode(const Bytes& page) {
    Bytes spare(page.begin() + 2048, page.end());
    for (u32 c = 0; c < 8; ++c) {
        u32 a = 0, b = 0;
        for (u32 i = 0; i < 256; ++i)
            for (u32 k = 0; k < 8; ++k)
                if ((page[256 * c + i] >> k) & 1u) {
                    a ^= 8 * i + k;
                    b ^= ~(8 * i + k) & 0x7FFu;
                }
        const u32 at = 16 * (c / 2) + 8 + 4 * (c % 2);
        PutLE16(&spare[at], (u16)a);
        PutLE16(&spare[at + 2], (u16)b);
    }
    return spare;
}

struct Ymk : ::testing::Test {
    SchemeFixture f;
    void Chip() {
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
    }
    void Build(u32 bbt = 20, u32 mask = 128) {
        f.Build(kId, {{YmkText::kSettingBBTSize, bbt}, {YmkText::kSettingBitMaskSize, mask}});
    }
    Bytes PageOf(u32 block, u32 page, unsigned d) {
        const auto r = f.Page(block, page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        if (r.data[d] == nullptr) return Bytes();
        return Bytes(r.data[d], r.data[d] + f.PageBytes());
    }
    Bytes Image(u32 block, u32 page) {
        const auto r = f.Page(block, page);
        return Bytes(r.data[0], r.data[0] + f.PageBytes());
    }
};

TEST_F(Ymk, TablesAndReplacements) {
    // N = 1024, table size 20: the reserve 1002..1023, the user blocks 0..1001.
    const struct {
        std::vector<u32> bad;
        u32 tbl0, tbl1;  // blocks of logical 1023 and 1022
        u32 next;
        std::vector<std::pair<u32, u32>> moved;
    } cases[] = {
        {{}, 1023, 1022, 1002, {}},
        {{9, 1002}, 1023, 1022, 1004, {{9, 1003}}},
        {{9, 17, 1003, 1023}, 1022, 1021, 1005, {{9, 1002}, {17, 1004}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bad.size() << " bad");
        Chip();
        Build();
        EXPECT_EQ(f->NumBlocksProgGet(), 1024u);
        EXPECT_FALSE(f.host().Selected(1, 1002));
        EXPECT_FALSE(f.host().Selected(1, 1021));
        EXPECT_TRUE(f.host().Selected(1, 1022));
        EXPECT_TRUE(f.host().Selected(1, 1023));
        ASSERT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        EXPECT_EQ(f.Translate(1023), (Phys{1023, c.tbl0, 1023, 1023}));
        EXPECT_EQ(f.Translate(1022), (Phys{1022, c.tbl1, 1022, 1022}));
        for (u32 l : {1002u, 1021u}) EXPECT_EQ(f.Translate(l), (Phys{U, U, U, U})) << l;
        EXPECT_EQ(f.Translate(1001), (Phys{1001, 1001, 1001, 1001}));
        for (const auto& m : c.moved) EXPECT_EQ(f.Translate(m.first), (Phys{m.first, m.second, m.first, m.first}));

        Bytes mask(128, 0xFF), list(20, 0xFF);
        u32 k = 0;
        for (u32 b : c.bad)
            if (b < 1002) {
                mask[b / 8] = (u8)(mask[b / 8] & ~(1u << (b % 8)));
                PutLE16(&list[2 * k++], (u16)b);
            }
        for (u32 blk : {1022u, 1023u}) {
            SCOPED_TRACE(blk);
            Bytes want = Image(blk, 0);
            PutLE16(&want[12], (u16)c.next);
            Bytes got = PageOf(blk, 0, 1);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + 2048), Bytes(want.begin(), want.begin() + 2048));
            EXPECT_EQ(Bytes(got.begin() + 2048, got.end()), SpareCode(want));
            want = Image(blk, 3);
            std::copy(mask.begin(), mask.end(), want.begin());
            got = PageOf(blk, 3, 1);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + 2048), Bytes(want.begin(), want.begin() + 2048));
            EXPECT_EQ(Bytes(got.begin() + 2048, got.end()), SpareCode(want));
            want = Image(blk, 4);
            std::copy(list.begin(), list.end(), want.begin());
            got = PageOf(blk, 4, 1);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + 2048), Bytes(want.begin(), want.begin() + 2048));
            for (u32 pg : {1u, 2u, 5u, 63u}) {
                EXPECT_EQ(f.Page(blk, pg).mode, BadBlockMgr::DATA_MODE_COMMON);
                EXPECT_EQ(f.Page(blk, pg).offset[1], (long long)f.PageOffset(blk, pg));
            }
        }
        EXPECT_EQ(f.Page(100, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Ymk, KnownPageBytes) {
    Chip();
    Build();
    f.Scan({{0, {9, 1002}}});
    const Bytes p0 = PageOf(1023, 0, 0), p3 = PageOf(1023, 3, 0), p4 = PageOf(1022, 4, 0), clean = PageOf(1022, 0, 1);
    EXPECT_EQ(Bytes(p0.begin() + 12, p0.begin() + 14), (Bytes{0xEC, 0x03}));
    EXPECT_EQ(p3[1], 0xFD);
    EXPECT_EQ(Bytes(p4.begin(), p4.begin() + 4), (Bytes{0x09, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(clean.begin() + 12, clean.begin() + 14), (Bytes{0xEA, 0x03}));
}

TEST_F(Ymk, RangeChecks) {
    Chip();
    Build();
    f.Scan({});
    for (auto call : {std::function<void()>([&] { f.Translate(1024); }), std::function<void()>([&] { f.Page(1023, 64); })}) {
        const auto e = SchemeFixture::Raised(call);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId));
    }
}

TEST(YmkRefused, SettingsAndGeometries) {
    const struct {
        u32 img, bbt, mask, pages;
        bool bbtGiven;
        std::string message;
    } cases[] = {
        {1024, 0, 128, 64, false, "Missing parameter: Bad Block Table Size"},
        {1025, 20, 128, 64, true, "Image blks exceed device blks"},
        {1024, 1023, 128, 64, true, "RBA area exceeds device size."},
        {1024, 1022, 128, 64, true, "UBA start block is in RBA area."},
        {1024, 20, 2049, 64, true, "Bit Mask Table Size 2049 exceeds the 2048 main bytes of a page"},
        {1024, 500, 128, 4, true, "Bad Block Table Size 500 needs 1 list pages after page 4, a block has 4 pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SchemeFixture g;
        g.params.dev_blocks = 1024;
        g.params.img_blocks = c.img;
        g.params.pages_per_blk = c.pages;
        bbmtest::Settings s = {{YmkText::kSettingBitMaskSize, c.mask}};
        if (c.bbtGiven) s.push_back({YmkText::kSettingBBTSize, c.bbt});
        const auto e = SchemeFixture::Raised([&] { g.Build(kId, s); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kId));
        EXPECT_EQ(e->message, c.message);
        g.Destroy();
        EXPECT_EQ(g.Leaks(), "");
    }
}

TEST_F(Ymk, TablesThatDoNotFitFailTheSocket) {
    const struct {
        u32 bbt, mask;
        std::vector<u32> bad;
        std::string line;
    } cases[] = {
        // Four bytes of list hold two blocks.
        {4, 128, {9, 10, 11}, "3 bad blocks do not fit the 4 bytes of the bad block table on DUT3 \n"},
        // One byte of mask holds blocks 0..7.
        {20, 1, {9}, "Bad block 9 lies past the 1 bytes of the bit mask on DUT3 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Chip();
        Build(c.bbt, c.mask);
        const size_t before = f.host().FailReports().size();
        EXPECT_FALSE(f.Scan({{2, c.bad}, {0, {5}}}));
        ASSERT_EQ(f.host().FailReports().size(), before + 1);
        EXPECT_EQ(f.host().FailReports()[before].dut_mask, 4u);
        EXPECT_EQ(f.host().FailReports()[before].op, 6u);
        EXPECT_EQ(f.Events().back(), c.line);
        EXPECT_TRUE(PageOf(1023, 0, 2).empty());
        EXPECT_FALSE(PageOf(1023, 0, 0).empty());
        EXPECT_EQ(f.Translate(9)[2], 9u);
        EXPECT_EQ(f.Translate(5)[0], 1024u - c.bbt - 2);
        f.Destroy();
    }
}

// ------------------------------------------------------------ on the chips

// The table blocks' image pages are zero but for bit 0 of byte 256 of page
// 0 (chunk 1 alone carries a 1-bit) and the spare areas.
u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i >= 2048) return 0xFF;
    if (block >= 8190) return (page == 0 && i == 256) ? 0x01 : 0x00;
    return (u8)(block * 13 + page * 5 + i * 3 + (i >> 8));
}

TEST(YmkOnChips, TablePagesAndReplacement) {
    // Table size 40: the reserve 8150..8191. Socket 1 (DUT 3) bad {9, 8150,
    // 8191}, socket 2 (DUT 2) none.
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kId);
    job.Set({{YmkText::kSettingBBTSize, 40}, {YmkText::kSettingBitMaskSize, 1024}, {"Check BB Marker In DataFile", 0}});
    job.FactoryBad({{3, {9, 8150, 8191}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    r = job.Run({job.OwnWindow(0, 12, ImageByte), job.OwnWindow(8184, 8, ImageByte)});
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    EXPECT_EQ(job.Holds(3, 8151, 9, ImageByte), "");
    EXPECT_EQ(job.Holds(2, 9, 9, ImageByte), "");
    const struct {
        unsigned d;
        u32 tbl0, tbl1;
        Bytes next;
    } sockets[] = {{3, 8190, 8189, {0xD8, 0x1F}}, {2, 8191, 8190, {0xD6, 0x1F}}};
    for (const auto& s : sockets) {
        SCOPED_TRACE(s.d);
        for (u32 blk : {s.tbl0, s.tbl1}) {
            const Bytes p0 = job.ChipPage(s.d, blk, 0);
            ASSERT_EQ(p0.size(), 2112u);
            EXPECT_EQ(Bytes(p0.begin() + 12, p0.begin() + 14), s.next);
            // Chunk 1: A = 0x000, B = 0x7FF.
            EXPECT_EQ(Bytes(p0.begin() + 2048 + 12, p0.begin() + 2048 + 16), (Bytes{0x00, 0x00, 0xFF, 0x07}));
            EXPECT_EQ(Bytes(p0.begin() + 2048, p0.end()), SpareCode(p0));
            const Bytes p3 = job.ChipPage(s.d, blk, 3);
            EXPECT_EQ(p3[1], s.d == 3 ? 0xFD : 0xFF);
            const Bytes p4 = job.ChipPage(s.d, blk, 4);
            EXPECT_EQ(Bytes(p4.begin(), p4.begin() + 4),
                      s.d == 3 ? (Bytes{0x09, 0x00, 0xFF, 0xFF}) : (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
            EXPECT_EQ(Bytes(p4.begin() + 40, p4.begin() + 48), Bytes(8, 0x00));
        }
        EXPECT_EQ(job.Holds(s.d, s.tbl0, 8191, ImageByte, {1, 2, 5, 63}), "");
        // The reserve's other blocks carry no image data.
        EXPECT_TRUE(job.chip(s.d).BlockErased(8160));
    }
}

}  // namespace
