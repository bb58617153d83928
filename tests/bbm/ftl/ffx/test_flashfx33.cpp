// The FlashFX 3.3 header schemes (206, 208, 263) through the registry: the
// header blocks and replacements per socket, the header bytes against one
// built here from the format's table, the header pages and their spare
// areas, the block selection and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/ftl/ffx/FfxHeaderRef.h"
#include "bbm/ftl/ffx/FlashFXHeaderScheme.h"
#include "bbm/ftl/ffx/FlashFXText.h"

namespace {

using bbmtest::SchemeFixture;
using ffxhdr::Bytes;
using ffxhdr::RefHeader;

const u32 N = 8192, kMain = 2048, kSpare = 64, kPage = kMain + kSpare;
const u32 kHdr = 1;  // status of a header block's entry

Bytes Main(const bbmtest::PageResult& r, unsigned d, u32 from = 0, u32 to = kMain) {
    return Bytes(r.data[d] + from, r.data[d] + to);
}

bool Logged(const SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e.find(line) != std::string::npos) return true;
    return false;
}

TEST(FlashFX33, CodesAndPageShift) {
    // The sector code of known sectors, and random sectors against the
    // bit-by-bit reference.
    struct Case {
        const char* name;
        std::vector<std::pair<u32, u8>> bytes;  // on 512 zero bytes
        u8 fill;
        u32 code;
    } cases[] = {
        {"all FF", {}, 0xFF, 0},
        {"all 00", {}, 0x00, 0},
        {"byte 0 = 01", {{0, 0x01}}, 0x00, 0xFFF000},
        {"byte 511 = 80", {{511, 0x80}}, 0x00, 0x000FFF},
    };
    for (const auto& c : cases) {
        Bytes s(512, c.fill);
        for (const auto& b : c.bytes) s[b.first] = b.second;
        EXPECT_EQ(FlashFXHeaderScheme::NANDCalcSwEcc(s.data(), 512), c.code) << c.name;
    }
    u32 x = 12345;
    for (int n = 0; n < 8; ++n) {
        Bytes s(512);
        for (auto& b : s) b = (u8)((x = x * 1103515245u + 12345u) >> 16);
        EXPECT_EQ(FlashFXHeaderScheme::NANDCalcSwEcc(s.data(), 512), ffxhdr::RefSwEcc(s.data())) << n;
    }
    const std::pair<u32, u32> shifts[] = {{1, 1}, {512, 9}, {528, 10}, {2048, 11}, {4096, 12}};
    for (const auto& s : shifts) EXPECT_EQ(FlashFXHeaderScheme::PageShift(s.first), s.second) << s.first;
}

TEST(FlashFX33, ExampleHeaderWithoutBadBlocks) {
    SchemeFixture f;
    f.Build(206, {{"Serial Number", 0}});
    ASSERT_FALSE(f.Scan({}));
    auto& s = f.As<FlashFXHeaderScheme>();
    EXPECT_EQ(s.Reserve(), 192u);
    EXPECT_EQ(s.HeaderSize(), 824u);
    EXPECT_EQ(f->NumBlocksProgGet(), N);
    EXPECT_EQ(f->NumBlocksReadGet(), N);
    EXPECT_EQ(f.Translate(8190), (std::array<u32, 4>{8190, 8190, 8190, 8190}));
    auto r = f.Page(8190, 0);
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes h = Main(r, 0, 0, 824);
    EXPECT_EQ(Bytes(h.begin() + 16, h.begin() + 32),
              (Bytes{0x40, 0x00, 0x0B, 0x00, 0xC2, 0x00, 0x00, 0x00, 0x3E, 0x1F, 0x00, 0x00, 0xC2, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(h.begin() + 36, h.begin() + 40), (Bytes{0xFF, 0x1F, 0x00, 0x00}));
    EXPECT_EQ(Bytes(h.begin() + 44, h.begin() + 56),
              (Bytes{0xF8, 0x03, 0x66, 0x65, 0xFF, 0x1F, 0x00, 0x10, 0xFE, 0x1F, 0x00, 0x10}));
    EXPECT_EQ(h, RefHeader(N, 192, 0, 64, 11, 8191, {{8191, {8191, kHdr}}, {8190, {8190, kHdr}}}));
    // Beyond the header 0xFF; the spare is the image's; page 1 is the image.
    EXPECT_EQ(Main(r, 0, 824), Bytes(kMain - 824, 0xFF));
    const u64 at = f.PageOffset(8190, 0);
    for (u32 i = kMain; i < kPage; ++i) EXPECT_EQ(r.data[3][i], SchemeFixture::ImageByte(at + i)) << i;
    EXPECT_EQ(f.Page(8190, 1).offset[0], (long long)f.PageOffset(8190, 1));
    EXPECT_EQ(f.Page(17, 0).offset[2], (long long)f.PageOffset(17, 0));
    // The reserve's image data is left out, except the header's block.
    for (u32 b : {8000u, 8100u, 8189u, 8191u}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    for (u32 b : {7998u, 7999u, 8190u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    f.Destroy();
    EXPECT_NE(f.Debug().find(FfxText::kDtorV33), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

struct PlaceCase {
    const char* name;
    std::vector<u32> bad;
    u32 header, next;
    std::vector<std::pair<u32, u32>> replacement;  // bad block -> its block
};

TEST(FlashFX33, HeaderBlocksAndReplacements) {
    const std::vector<PlaceCase> cases = {
        {"none", {}, 8190, 8191, {}},
        {"top bad", {8191}, 8189, 8190, {{8191, 8191}}},
        {"user blocks from the top past the header blocks", {5, 9}, 8190, 8191, {{5, 8189}, {9, 8188}}},
        {"N - R is replaced like a user block", {8000}, 8190, 8191, {{8000, 8189}}},
        {"socket 4 of the job", {5, 8191}, 8189, 8190, {{5, 8188}, {8191, 8191}}},
        {"bad reserve blocks passed over", {3, 8188, 8190}, 8189, 8191, {{3, 8187}, {8188, 8188}, {8190, 8190}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        f.Build(206, {{"Serial Number", 0x1234}});
        ASSERT_FALSE(f.Scan({{2, c.bad}}));
        auto& s = f.As<FlashFXHeaderScheme>();
        EXPECT_EQ(s.HeaderBlock(2), c.header);
        EXPECT_EQ(s.HeaderBlockNext(2), c.next);
        EXPECT_EQ(s.HeaderBlock(1), 8190u);
        EXPECT_EQ(f.Translate(8190)[2], c.header);
        std::map<u32, std::pair<u32, u32>> entries{{c.header, {c.header, kHdr}}, {c.next, {c.next, kHdr}}};
        for (const auto& rp : c.replacement) {
            if (rp.first < 8190) {
                EXPECT_EQ(f.Translate(rp.first)[2], rp.second) << rp.first;
            }
            entries[rp.second] = {rp.first, 0};
        }
        EXPECT_EQ(f.Translate(5)[1], 5u);
        EXPECT_EQ(Main(f.Page(8190, 0), 2, 0, 824), RefHeader(N, 192, 0x1234, 64, 11, c.next, entries));
        EXPECT_TRUE(f.host().FailReports().empty());
    }
}

struct FailCase {
    const char* name;
    std::vector<u32> bad;  // with a reserve of 4 blocks (8188 .. 8191)
    const char* line;
};

TEST(FlashFX33, SocketsWithoutRoomFail) {
    const std::vector<FailCase> cases = {
        {"no next header block", {8189, 8190, 8191}, "FAILED to found m_HeaderPhyBlockNext at dut2"},
        {"no header block", {8188, 8190, 8191}, "FAILED to found m_HeaderPhyBlock at dut2"},
        // A replacement below the reserve would share a block with image data.
        {"reserve used up", {1, 2, 3}, "Reserved block array too small, need:5 blocks on DUT3 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        f.Build(206, {{"BB: max allowed", 4}});
        ASSERT_FALSE(f.Scan({{2, c.bad}}));
        EXPECT_TRUE(Logged(f, c.line));
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);
        EXPECT_EQ(f.host().FailReports()[0].op, 6u);
        // No header and no replacement for the socket; the others keep theirs.
        const auto hdr = f.Translate(8190);
        EXPECT_EQ(hdr[2], BadBlockMgr::BLOCK_UNMAPPED);
        EXPECT_EQ(hdr[1], 8190u);
        for (u32 b : c.bad) {
            if (b < 8188) {
                EXPECT_EQ(f.Translate(b)[2], BadBlockMgr::BLOCK_UNMAPPED) << b;
            }
        }
    }
    // A host that asks to stop ends the scan.
    sim::HostConfig cfg;
    cfg.fail_report_answer = false;
    SchemeFixture g(cfg);
    g.Build(206, {{"BB: max allowed", 4}});
    EXPECT_TRUE(g.Scan({{1, {8189, 8190, 8191}}}));
    EXPECT_EQ(g.Translate(8190), (std::array<u32, 4>{8190, BadBlockMgr::BLOCK_UNMAPPED, BadBlockMgr::BLOCK_UNMAPPED,
                                                     BadBlockMgr::BLOCK_UNMAPPED}));
}

TEST(FlashFX33, SmallPagesSmallImageAndWideBus) {
    // 512-byte pages, a header of exactly two pages (R = 242): a third page
    // of 0xFF is taken as well.
    {
        SchemeFixture f;
        f.params.mainarea_words = 512;
        f.params.spare_words = 16;
        f.Build(206, {{"BB: max allowed", 242}});
        ASSERT_FALSE(f.Scan({}));
        EXPECT_EQ(f.As<FlashFXHeaderScheme>().HeaderSize(), 1024u);
        const Bytes ref = RefHeader(N, 242, 0, 64, 9, 8191, {{8191, {8191, kHdr}}, {8190, {8190, kHdr}}});
        for (u32 pg = 0; pg < 2; ++pg) {
            auto r = f.Page(8190, pg);
            EXPECT_EQ(Main(r, 0, 0, 512), Bytes(ref.begin() + 512 * pg, ref.begin() + 512 * (pg + 1))) << pg;
        }
        auto r2 = f.Page(8190, 2);
        EXPECT_EQ(r2.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(Main(r2, 0, 0, 512), Bytes(512, 0xFF));
        EXPECT_EQ(f.Page(8190, 3).offset[0], (long long)f.PageOffset(8190, 3));
    }

    // An image smaller than the chip: the header is in logical block M - 2.
    {
        SchemeFixture g;
        g.params.img_blocks = 8100;
        g.Build(206);
        ASSERT_FALSE(g.Scan({}));
        EXPECT_TRUE(Logged(g, "Only #8100 blocks had been supported"));
        EXPECT_TRUE(Logged(g, "block#8098th"));
        EXPECT_EQ(g.Translate(8098), (std::array<u32, 4>{8190, 8190, 8190, 8190}));
        EXPECT_TRUE(g.host().Selected(1, 8098));
        EXPECT_FALSE(g.host().Selected(1, 8097));
    }

    // A 16-bit bus: every byte pair of the finished header exchanged.
    SchemeFixture w;
    w.params.data_width = 16;
    w.params.mainarea_words = 1024;
    w.params.spare_words = 32;
    w.Build(206);
    ASSERT_FALSE(w.Scan({}));
    Bytes swapped = RefHeader(N, 192, 0, 64, 11, 8191, {{8191, {8191, kHdr}}, {8190, {8190, kHdr}}});
    for (size_t i = 0; i < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(Main(w.Page(8190, 0), 0, 0, 824), swapped);
}

// The spare area of a header page as its format gives it, from the
// image's spare and the page's own main bytes.
Bytes RefSpare208(const u8* page, const Bytes& imageSpare, u32 pos) {
    Bytes s = imageSpare;
    s[1] = 0x0F;
    s[2] = 0x42, s[3] = 0x64, s[4] = 0xD9, s[5] = 0x12;
    for (u32 k = 0; k < 4; ++k) {
        const u32 c = ffxhdr::RefSwEcc(page + 512 * k);
        s[pos + 3 * k] = (u8)~c, s[pos + 3 * k + 1] = (u8)~(c >> 8), s[pos + 3 * k + 2] = (u8)~(c >> 16);
    }
    Bytes buf(512, 0xFF);
    std::copy(s.begin(), s.begin() + 32, buf.begin());
    const u32 c = ffxhdr::RefSwEcc(buf.data());
    s[pos + 12] = (u8)~c;
    s[pos + 13] = (u8)~(c >> 12);
    return s;
}

TEST(FlashFX33, Bcm5892SpareOfHeaderPages) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, u32>> settings;
        u32 pos;
        bool warned;
    } cases[] = {
        {"default", {}, 32, false},
        {"moved", {{"ECC store from", 20}}, 20, false},
        {"last that fits", {{"ECC store from", 50}}, 50, false},
        {"no room for the signature code", {{"ECC store from", 51}}, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        f.Build(208, c.settings);
        ASSERT_FALSE(f.Scan({{0, {8191}}}));
        EXPECT_EQ(Logged(f, "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n"), c.warned);
        EXPECT_TRUE(Logged(f, "ECC result store from #" + std::to_string(c.pos) + " byte of spare area, 0 based.\n"));
        auto r = f.Page(8190, 0);
        const u64 at = f.PageOffset(8190, 0);
        Bytes image(kSpare);
        for (u32 i = 0; i < kSpare; ++i) image[i] = SchemeFixture::ImageByte(at + kMain + i);
        for (unsigned d : {0u, 3u}) {
            EXPECT_EQ(Bytes(r.data[d] + kMain, r.data[d] + kPage), RefSpare208(r.data[d], image, c.pos)) << d;
        }
        EXPECT_EQ(Bytes(r.data[0] + kMain + 1, r.data[0] + kMain + 6), (Bytes{0x0F, 0x42, 0x64, 0xD9, 0x12}));
        // Sockets differ in their header, so in their codes.
        EXPECT_NE(Bytes(r.data[0] + kMain, r.data[0] + kPage), Bytes(r.data[3] + kMain, r.data[3] + kPage));
        EXPECT_EQ(f.Page(8190, 1).offset[0], (long long)f.PageOffset(8190, 1));
    }
    // 512-byte main areas: the signature at 0..4, the code at 8..10, the
    // signature code at 11..12.
    {
        SchemeFixture f;
        f.params.mainarea_words = 512;
        f.params.spare_words = 16;
        f.Build(208);
        ASSERT_FALSE(f.Scan({}));
        auto r = f.Page(8190, 0);
        const u8* s = r.data[1] + 512;
        EXPECT_EQ(Bytes(s, s + 5), (Bytes{0x42, 0x64, 0xD9, 0x12, 0x0F}));
        const u32 c = ffxhdr::RefSwEcc(r.data[1]);
        EXPECT_EQ(Bytes(s + 8, s + 11), (Bytes{(u8)~c, (u8)~(c >> 8), (u8)~(c >> 16)}));
        Bytes buf(512, 0xFF);
        std::copy(s, s + 8, buf.begin());
        const u32 g = ffxhdr::RefSwEcc(buf.data());
        EXPECT_EQ(Bytes(s + 11, s + 13), (Bytes{(u8)~g, (u8)~(g >> 12)}));
        f.Destroy();
        EXPECT_NE(f.Debug().find(FfxText::kDtorBcm), std::string::npos);
        EXPECT_NE(f.Debug().find(FfxText::kDtorV33), std::string::npos);
    }

    // A 16-bit bus: the signature at its natural place once the pairs are
    // exchanged back.
    {
        SchemeFixture w;
        w.params.data_width = 16;
        w.params.mainarea_words = 1024;
        w.params.spare_words = 32;
        w.Build(208);
        ASSERT_FALSE(w.Scan({}));
        auto r = w.Page(8190, 0);
        Bytes natural(r.data[0], r.data[0] + kPage);
        for (size_t i = 0; i < natural.size(); i += 2) std::swap(natural[i], natural[i + 1]);
        EXPECT_EQ(Bytes(natural.begin() + kMain + 1, natural.begin() + kMain + 6),
                  (Bytes{0x0F, 0x42, 0x64, 0xD9, 0x12}));
        const u32 c = ffxhdr::RefSwEcc(natural.data());
        EXPECT_EQ(Bytes(natural.begin() + kMain + 32, natural.begin() + kMain + 35),
                  (Bytes{(u8)~c, (u8)~(c >> 8), (u8)~(c >> 16)}));
        EXPECT_EQ(Bytes(natural.begin(), natural.begin() + 8), (Bytes{'d', 'B', 'B', 'M', '5', '.', '0', '0'}));
    }

    // Other page sizes are refused at the first header page.
    SchemeFixture big;
    big.params.mainarea_words = 4096;
    big.params.spare_words = 128;
    big.Build(208);
    ASSERT_FALSE(big.Scan({}));
    const auto err = SchemeFixture::Raised([&] { big.Page(8190, 0); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->message, FfxText::kPageSizeNotSupported);
    EXPECT_EQ(err->file, bbmtest::UnitFile(208));
}

TEST(FlashFX33, TeraHeaderInTheHighestGoodBlock) {
    SchemeFixture f;
    f.Build(263, {{"ECC store from", 32}});
    ASSERT_FALSE(f.Scan({{2, {4, 8191}}}));
    auto& s = f.As<FlashFXHeaderScheme>();
    EXPECT_EQ(s.Reserve(), 160u);
    EXPECT_EQ(s.HeaderSize(), 696u);
    EXPECT_EQ(f.Translate(8191), (std::array<u32, 4>{8191, 8191, 8190, 8191}));
    EXPECT_EQ(f.Translate(4)[2], 8188u);
    EXPECT_TRUE(f.host().Selected(1, 8191));
    EXPECT_FALSE(f.host().Selected(1, 8190));
    EXPECT_TRUE(f.host().Selected(1, 8031));
    EXPECT_FALSE(f.host().Selected(1, 8032));
    auto r = f.Page(8191, 0);
    EXPECT_EQ(Main(r, 0, 0, 696), RefHeader(N, 160, 0, 64, 11, 8190, {{8191, {8191, kHdr}}, {8190, {8190, kHdr}}}));
    EXPECT_EQ(Main(r, 2, 0, 696),
              RefHeader(N, 160, 0, 64, 11, 8189,
                        {{8191, {8191, 0}}, {8190, {8190, kHdr}}, {8189, {8189, kHdr}}, {8188, {4, 0}}}));
    const u8* sp = r.data[0] + kMain;
    EXPECT_EQ(Bytes(sp, sp + 6), (Bytes{0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}));
    EXPECT_EQ(Bytes(sp + 44, sp + 46), (Bytes{0xC2, 0xC2}));
    for (u32 k = 0; k < 4; ++k) {
        const u32 c = ffxhdr::RefSwEcc(r.data[0] + 512 * k);
        EXPECT_EQ(Bytes(sp + 32 + 3 * k, sp + 35 + 3 * k), (Bytes{(u8)~c, (u8)~(c >> 8), (u8)~(c >> 16)})) << k;
    }
    const u64 at = f.PageOffset(8191, 0);
    for (u32 i = 6; i < 32; ++i) EXPECT_EQ(sp[i], SchemeFixture::ImageByte(at + kMain + i)) << i;
    f.Destroy();
    EXPECT_NE(f.Debug().find(FfxText::kDtorTera), std::string::npos);
    EXPECT_EQ(f.Debug().find(FfxText::kDtorV33), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(FlashFX33, TeraSettingErrors) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, u32>> settings;
        u32 code;
        std::string message;
    } cases[] = {
        {"missing", {}, 545, FfxText::kEccFromMissed},
        {"no room for the codes", {{"ECC store from", 53}}, 553,
         "ECC store from #53 leaves no room for 4 sector codes in a spare area of 64 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        const auto err = SchemeFixture::Raised([&] { f.Build(263, c.settings); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, c.code);
        EXPECT_EQ(err->message, c.message);
        EXPECT_EQ(err->file, bbmtest::UnitFile(263));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
    SchemeFixture f;
    f.Build(263, {{"ECC store from", 52}});
    ASSERT_FALSE(f.Scan({}));
    EXPECT_NE(f.Page(8191, 0).data[0], nullptr);
}

}  // namespace
