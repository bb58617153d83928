// Scheme 166 through the registry: the socket's bad-block list page in the
// last page of logical block 0, its checksum and spare code, the skip
// mapping around it and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/remap/AllocFailHost.h"
#include "bbm/ftl/effs/EffsText.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
// Checks the bad-block list page that scheme 166 writes for each socket. RefPage builds the
// expected page from the format alone, with RefChecksum for its checksum, and the tests compare it
// byte for byte with what Page returns after Build and Scan. A few literal byte strings are
// checked as well, so that an error shared by the scheme and the reference would still show. The
// remaining tests cover block numbers above 16 bits, geometries that are refused, lists too long
// for the page and allocations that fail.
const u32 kMain = 2048, kPage = 2112;

// The checksum by its definition: bit by bit from the least significant.
u32 RefChecksum(const u8* p, size_t n) {
    // The register starts at 1, so an empty range gives 1. The input bit is compared with the
    // register's lowest bit, and the constant is applied after the shift.
    u32 r = 1;
    for (size_t i = 0; i < n; ++i)
        for (u32 b = 0; b < 8; ++b) r = ((r ^ ((u32)p[i] >> b)) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
    return r;
}

// The list page from the format's table.
Bytes RefPage(const std::vector<u32>& bad) {
    Bytes p(kPage, 0xFF);
    const u8 head[4] = {0x42, 0x23, 0x1A, 0xBB};
    for (u32 i = 0; i < 4; ++i) p[i] = head[i];
    p[8] = (u8)bad.size();
    p[9] = (u8)(bad.size() >> 8);
    // Entries are 16 bits, low byte first, from byte 10 on. The main area has room for (2048 - 10)
    // / 2 = 1019 of them, and a longer list would run into the spare.
    for (size_t j = 0; j < bad.size(); ++j) {
        p[10 + 2 * j] = (u8)bad[j];
        p[11 + 2 * j] = (u8)(bad[j] >> 8);
    }
    // The checksum covers byte 8 to the end of the main area, so the count and the entries must be
    // in place first. It lies outside its own range, but the spare code covers it and has to come
    // after it.
    const u32 sum = RefChecksum(p.data() + 8, kMain - 8);
    for (u32 i = 0; i < 4; ++i) p[4 + i] = (u8)(sum >> (8 * i));
    u32 P = 0, Q = 0;
    for (u32 i = 0; i < kMain; ++i)
        for (u32 b = 0; b < 8; ++b)
            if (((u32)p[i] >> b) & 1u) {
                // P collects the positions of the set bits and Q their 16-bit complements. An odd
                // number of set bits makes P ^ Q equal 0xFFFF, an even number makes it 0.
                P ^= 8 * i + b;
                Q ^= ~(8 * i + b) & 0xFFFFu;
            }
    const u32 code = P << 16 | Q;
    for (u32 i = 0; i < 4; ++i) p[kMain + 4 + i] = (u8)(code >> (8 * i));
    const u8 sig[4] = {0x53, 0x74, 0x98, 0x78};
    for (u32 i = 0; i < 4; ++i) p[kMain + 8 + i] = sig[i];
    return p;
}

TEST(HccEffs, ListPagePerSocket) {
    SchemeFixture f;
    f.Build(166);
    ASSERT_FALSE(f.Scan({{1, {5, 300}}, {2, {7}}}));
    auto r = f.Page(0, 63);
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes none(r.data[0], r.data[0] + kPage);
    EXPECT_EQ(none, RefPage({}));
    // The known values for a socket without bad blocks.
    EXPECT_EQ(Bytes(none.begin() + 4, none.begin() + 10), (Bytes{0x7C, 0x8C, 0x68, 0x81, 0x00, 0x00}));
    EXPECT_EQ(Bytes(none.begin() + 10, none.begin() + kMain), Bytes(kMain - 10, 0xFF));
    EXPECT_EQ(Bytes(none.begin() + kMain, none.begin() + kMain + 12),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xD9, 0xFF, 0x26, 0x00, 0x53, 0x74, 0x98, 0x78}));
    const Bytes two(r.data[1], r.data[1] + kPage);
    // The count 2, then 5 and 300, low byte first: 300 is 0x012C and is stored as 2C 01.
    EXPECT_EQ(Bytes(two.begin() + 8, two.begin() + 14), (Bytes{0x02, 0x00, 0x05, 0x00, 0x2C, 0x01}));
    EXPECT_EQ(two, RefPage({5, 300}));
    EXPECT_EQ(Bytes(r.data[2], r.data[2] + kPage), RefPage({7}));
    EXPECT_EQ(Bytes(r.data[3], r.data[3] + kPage), none);
    // Every other page is the image's, translated by the skip mapping.
    for (u32 pg : {0u, 62u}) EXPECT_EQ(f.Page(0, pg).offset[1], (long long)f.PageOffset(0, pg)) << pg;
    EXPECT_EQ(f.Page(1, 63).offset[0], (long long)f.PageOffset(1, 63));
    EXPECT_EQ(f.Translate(5)[1], 6u);
    // Two bad blocks lie at or below the target: 300 + 1 = 301 after block 5, then 302 after block
    // 300.
    EXPECT_EQ(f.Translate(300)[1], 302u);
    f.Destroy();
    EXPECT_NE(f.Debug().find(EffsText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(HccEffs, BlockNumbersKeepTheirLow16Bits) {
    SchemeFixture f;
    f.params.dev_blocks = 70000;
    f.params.img_blocks = 70000;
    f.Build(166);
    // 65539 is 65536 + 3, so the page lists block 3.
    ASSERT_FALSE(f.Scan({{0, {65539}}}));
    auto r = f.Page(0, 63);
    EXPECT_EQ(Bytes(r.data[0], r.data[0] + kPage), RefPage({3}));
}

TEST(HccEffs, OtherGeometriesAndLongListsAreRefused) {
    struct Case {
        const char* name;
        u32 width, main, spare;
        std::string message;
    } cases[] = {
        {"512-byte pages", 8, 512, 16,
         "The bad block list page needs pages of 2048 + 64 bytes on an 8-bit bus, not 512 + 16 bytes on a 8-bit bus"},
        {"16-bit bus", 16, 1024, 32,
         "The bad block list page needs pages of 2048 + 64 bytes on an 8-bit bus, not 2048 + 64 bytes on a 16-bit bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        f.params.data_width = c.width;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        const auto err = SchemeFixture::Raised([&] { f.Build(166); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, c.message);
        EXPECT_EQ(err->file, bbmtest::UnitFile(166));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
    // A list longer than the page holds (1019 entries) fails its socket only.
    SchemeFixture f;
    // The limit is raised above 1020 so that the page's capacity decides here, not the allowed
    // number of bad blocks.
    f.params.blk_bad_max = 1100;
    f.Build(166);
    std::vector<u32> bad;
    // Even blocks from 2 to 2040, which leaves block 0 good, as it has to hold the list page.
    for (u32 b = 1; b <= 1020; ++b) bad.push_back(2 * b);
    ASSERT_FALSE(f.Scan({{2, bad}, {0, {9}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);
    bool logged = false;
    for (const auto& e : f.Events())
        logged = logged || e.find("1020 bad blocks do not fit the bad block list page (at most 1019) on socket 2") !=
                               std::string::npos;
    EXPECT_TRUE(logged);
    auto r = f.Page(0, 63);
    // The failed socket has no page, so its pointer is null; callers must check each socket before
    // they read.
    EXPECT_EQ(r.data[2], nullptr);
    EXPECT_EQ(Bytes(r.data[0], r.data[0] + kPage), RefPage({9}));
}

TEST(HccEffs, HostRefusalsRaise553) {
    // Each of the four list pages in turn refused.
    for (int allowed = 0; allowed < 4; ++allowed) {
        SchemeFixture f;
        // The host grants this many allocations and then refuses, so the pages granted before the
        // refusal are still held when the error is raised.
        remaptest::AllocFailHost host(allowed);
        host.SetSetting(BadBlockMgr::m_setting_BB_type, 166);
        f.params.api_p = &host;
        const auto e = SchemeFixture::Raised([&] { f.Build(166); });
        ASSERT_TRUE(e.has_value()) << allowed;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, EffsText::kNoMemory);
        EXPECT_EQ(e->file, bbmtest::UnitFile(166));
        // Destroy has to run before the count is read, and while the host still exists: the host
        // is declared after the fixture and so goes out of scope first.
        f.Destroy();
        EXPECT_EQ(host.LiveBuffers(), 0u) << allowed;
    }
}

}  // namespace
