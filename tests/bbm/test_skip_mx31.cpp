// "Skip_MX31": selection, the per-socket maps (plain skip, unmapped reserve,
// top placement of the boot-control blocks), the boot-control header pages
// patched per socket with their sector and spare codes, and the refusals of
// images and hosts it cannot serve.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BootHeaderRef.h"
#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "bbm/QRVBootHeader.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

const std::string kFile = bbmtest::UnitFile(134);
const u32 N = 256, M = 20, P = 16;
const u32 kPage = 2112;
const u32 kArea = 0x4200;  // eight pages
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;
const u64 kHeaderOffset = (u64)(N - 4) * P * kPage;

std::string Fmt(const char* fmt, unsigned a, unsigned b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

struct HeaderEntry {
    u32 kind, block;
};

// Eight random pages with the header on page 0: signature, block field,
// count field, and the given entries (the rest kind 255, block 0).
Bytes HeaderPages(const std::vector<HeaderEntry>& entries) {
    std::mt19937 gen(134u);
    Bytes pages(kArea);
    for (auto& b : pages) b = (u8)gen();
    bootref::Put32(pages, 0, 0x400DB1B1u);
    bootref::Put32(pages, 52, 0xAAAAAAAAu);
    bootref::Put32(pages, 68, 0x55555555u);
    for (u32 j = 0; j < 16; ++j) {
        const HeaderEntry e = j < entries.size() ? entries[j] : HeaderEntry{255, 0};
        bootref::Put32(pages, bootref::EntryKind(j), e.kind);
        bootref::Put32(pages, bootref::EntryBlock(j), e.block);
    }
    return pages;
}

const std::vector<HeaderEntry> kEntries = {{1, 0}, {2, 10}, {255, 77}, {3, 240}, {4, N - 1}, {255, 0xFFFFFFFFu},
                                           {0, 5}};

class SkipMX31 : public ::testing::Test {
public:
    void SetUp() override { Geometry(f); }
    static void Geometry(SchemeFixture& g) {
        g.params.dev_blocks = N;
        g.params.img_blocks = N;
        g.params.blk_bad_max = M;
        g.params.pages_per_blk = P;
    }
    // The host's image: a pattern everywhere, the header pages at block N - 4.
    void Image(const Bytes& header, u64 size = (u64)N * P * kPage) {
        Bytes& img = f.host().Image();
        img.assign((size_t)size, 0);
        for (u64 i = 0; i < size; ++i) img[(size_t)i] = SchemeFixture::ImageByte(i);
        for (u32 i = 0; i < header.size() && kHeaderOffset + i < size; ++i)
            img[(size_t)(kHeaderOffset + i)] = header[i];
    }
    SchemeFixture f;
};

TEST_F(SkipMX31, RegisteredWithItsCounts) {
    Image(HeaderPages(kEntries));
    f.Build(134);
    EXPECT_EQ(f.Events().front(), std::string(BBText::kSchemeChosen) + "Skip_MX31");
    EXPECT_EQ(f->NumBlocksProgGet(), N);
    EXPECT_EQ(f->NumBlocksReadGet(), N);
    EXPECT_FALSE(f->HasSpecialBBmark());
    EXPECT_EQ(f.marker_offset, 0u);
}

TEST_F(SkipMX31, MarkerOffsetSetting) {
    Image(HeaderPages(kEntries));
    f.Build(134, {{BBText::kSettingBBMarkerOffset, 1}});
    EXPECT_EQ(f.marker_offset, 48u);
    f.Build(134, {{BBText::kSettingBBMarkerOffset, 2}});
    EXPECT_EQ(f.marker_offset, 0u);
    f.Destroy();
    f.params.mainarea_words = 512;
    f.params.spare_words = 16;
    auto err = SchemeFixture::Raised([&] { f.Build(134, {{BBText::kSettingBBMarkerOffset, 1}}); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->file, kFile);
    EXPECT_EQ(err->message, BBText::kInvalidBBMarkerOffset);
    EXPECT_EQ(f.Leaks(), "");
}

TEST_F(SkipMX31, SelectsAllButTheReserveBelowTheBootBlocks) {
    Image(HeaderPages(kEntries));
    f.Build(134);
    for (u32 b = 0; b < N; ++b) {
        const bool want = b < N - M - 4 || b >= N - 4;
        ASSERT_EQ(f.host().Selected(1, b), want) << b;
        ASSERT_TRUE(f.host().Selected(0, b)) << b;
    }
    EXPECT_EQ(f.host().Commits(), 1u);
}

TEST_F(SkipMX31, MapsSkipReserveAndTop) {
    Image(HeaderPages(kEntries));
    f.Build(134);
    ASSERT_FALSE(f.Scan({{0, {3, 4, 253, 255}}, {2, {100}}}));
    EXPECT_EQ(f.Translate(2), (std::array<u32, 4>{2, 2, 2, 2}));
    EXPECT_EQ(f.Translate(3), (std::array<u32, 4>{5, 3, 3, 3}));
    EXPECT_EQ(f.Translate(100), (std::array<u32, 4>{102, 100, 101, 100}));
    EXPECT_EQ(f.Translate(N - M - 1), (std::array<u32, 4>{N - M + 1, N - M - 1, N - M, N - M - 1}));
    for (u32 l = N - M; l < N - 4; ++l)
        EXPECT_EQ(f.Translate(l), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped})) << l;
    // Lowest boot-control block first; DUT 0 has 253 and 255 bad.
    EXPECT_EQ(f.Translate(N - 4), (std::array<u32, 4>{250, 252, 252, 252}));
    EXPECT_EQ(f.Translate(N - 3), (std::array<u32, 4>{251, 253, 253, 253}));
    EXPECT_EQ(f.Translate(N - 2), (std::array<u32, 4>{252, 254, 254, 254}));
    EXPECT_EQ(f.Translate(N - 1), (std::array<u32, 4>{254, 255, 255, 255}));
    EXPECT_EQ(f.Translate(N), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
}

TEST_F(SkipMX31, HeaderPagesPatchedPerSocket) {
    const Bytes image = HeaderPages(kEntries);
    Image(image);
    f.Build(134);
    const std::map<unsigned, std::vector<u32>> bad = {{0, {3, 4, 253, 255}}, {1, {9}}, {3, {150, 151}}};
    ASSERT_FALSE(f.Scan(bad));

    std::vector<u32> patchedFields = {52, 68};
    for (u32 j = 0; j < kEntries.size(); ++j)
        if (kEntries[j].kind != 255) patchedFields.push_back(bootref::EntryBlock(j));

    for (u32 l = N - 4; l < N; ++l) {
        const auto r = f.Page(l, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT) << l;
        for (u32 d = 0; d < 4; ++d) {
            SCOPED_TRACE(testing::Message() << "block " << l << " DUT " << d);
            // The same eight pages for each of the four blocks.
            const u8* area = f.Page(N - 4, 0).data[d];
            ASSERT_EQ(r.data[d], area);
            EXPECT_EQ(r.offset[d], -2);
            for (u32 page = 1; page < 8; ++page) EXPECT_EQ(f.Page(l, page).data[d], area + page * kPage);

            auto mapOf = [&](u32 logical) { return f.Translate(logical)[d]; };
            EXPECT_EQ(bootref::Get32(area, 52), mapOf(N - M - 4));
            EXPECT_EQ(bootref::Get32(area, 68), bad.count(d) ? (u32)bad.at(d).size() : 0u);
            for (u32 j = 0; j < 16; ++j) {
                const HeaderEntry e = j < kEntries.size() ? kEntries[j] : HeaderEntry{255, 0};
                EXPECT_EQ(bootref::Get32(area, bootref::EntryKind(j)), e.kind) << j;
                EXPECT_EQ(bootref::Get32(area, bootref::EntryBlock(j)), e.kind == 255 ? e.block : mapOf(e.block)) << j;
            }
            // Pages 0..2: every sector's data code and spare code.
            std::vector<bool> changed(kArea, false);
            for (u32 page = 0; page < 3; ++page)
                for (u32 s = 0; s < 4; ++s) {
                    const u8* sector = area + page * kPage + 528 * s;
                    const auto ecc = bootref::SectorEcc(sector);
                    const auto code = bootref::SpareCode(sector + 512);
                    EXPECT_EQ(Bytes(sector + 518, sector + 521), Bytes(ecc.begin(), ecc.end())) << page << "/" << s;
                    EXPECT_EQ(Bytes(sector + 521, sector + 523), Bytes(code.begin(), code.end())) << page << "/" << s;
                    for (u32 i = 518; i < 523; ++i) changed[page * kPage + 528 * s + i] = true;
                }
            for (u32 fld : patchedFields)
                for (u32 i = 0; i < 4; ++i) changed[bootref::At(fld + i)] = true;
            for (u32 i = 0; i < kArea; ++i) {
                if (!changed[i]) {
                    ASSERT_EQ(area[i], image[i]) << i;
                }
            }
        }
    }
    // Spot checks of the maps the header took.
    const u8* dut0 = f.Page(N - 4, 0).data[0];
    EXPECT_EQ(bootref::Get32(dut0, 52), N - M - 4 + 2);
    EXPECT_EQ(bootref::Get32(dut0, bootref::EntryBlock(1)), 12u);
    EXPECT_EQ(bootref::Get32(dut0, bootref::EntryBlock(3)), kUnmapped);  // block 240 lies in the reserve
    EXPECT_EQ(bootref::Get32(dut0, bootref::EntryBlock(4)), 254u);
    EXPECT_EQ(bootref::Get32(dut0, bootref::EntryBlock(6)), 7u);  // kind 0 is used
    // Pages past the eighth and ordinary blocks come from the image.
    const auto r8 = f.Page(N - 4, 8);
    EXPECT_EQ(r8.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(r8.offset[0], (long long)f.PageOffset(N - 4, 8));
    EXPECT_EQ(f.Page(5, 0).offset[0], (long long)f.PageOffset(5, 0));
}

// Every power-up starts again from the image's pages.
TEST_F(SkipMX31, EachScanPatchesTheImagePagesAfresh) {
    Image(HeaderPages(kEntries));
    f.Build(134);
    ASSERT_FALSE(f.Scan({{0, {1, 2}}}));
    EXPECT_EQ(bootref::Get32(f.Page(N - 4, 0).data[0], bootref::EntryBlock(1)), 12u);
    ASSERT_FALSE(f.Scan({{0, {11}}}));
    const u8* area = f.Page(N - 4, 0).data[0];
    EXPECT_EQ(bootref::Get32(area, bootref::EntryBlock(1)), 10u);
    EXPECT_EQ(bootref::Get32(area, bootref::EntryBlock(0)), 0u);
    EXPECT_EQ(bootref::Get32(area, 68), 1u);
    EXPECT_EQ(f.Translate(11)[0], 12u);
}

TEST_F(SkipMX31, HostStopLeavesThePagesUnpatched) {
    const Bytes image = HeaderPages(kEntries);
    Image(image);
    f.Build(134);
    f.host().Config().fail_report_answer = false;
    EXPECT_TRUE(f.Scan({{2, {0}}}));
    const u8* area = f.Page(N - 4, 0).data[2];
    EXPECT_TRUE(std::equal(image.begin(), image.end(), area));
}

TEST_F(SkipMX31, RefusesImagesAndHostsItCannotServe) {
    struct Case {
        const char* what;
        std::function<void(SkipMX31&)> setup;
        u32 code;
        std::string message;  // empty: no message
    };
    Bytes badSig = HeaderPages(kEntries);
    badSig[3] = 0x41;
    std::vector<HeaderEntry> outside = kEntries;
    outside[3].block = N;
    const std::vector<Case> cases = {
        {"signature", [&](SkipMX31& t) { t.Image(badSig); }, 40, ""},
        {"entry block past the device", [&](SkipMX31& t) { t.Image(HeaderPages(outside)); }, 553,
         Fmt(BootControlText::kMx31EntryBlock, 3, N)},
        {"image ends inside the header pages",
         [&](SkipMX31& t) { t.Image(HeaderPages(kEntries), kHeaderOffset + kArea - 1); }, 553,
         Fmt(BootControlText::kMx31ImageShort, kArea - 1, kArea)},
        {"small pages",
         [&](SkipMX31& t) {
             t.Image(HeaderPages(kEntries));
             t.f.params.mainarea_words = 512;
             t.f.params.spare_words = 16;
         },
         553, BootControlText::kMx31PageSize},
        {"no room for the boot blocks",
         [&](SkipMX31& t) {
             t.f.params.dev_blocks = 23;
             t.f.params.blk_bad_max = 20;
         },
         553, BootControlText::kMx31DeviceTooSmall},
        {"header beyond 32-bit image offsets",
         [&](SkipMX31& t) {
             t.f.params.dev_blocks = 8192;
             t.f.params.pages_per_blk = 256;
         },
         553, BootControlText::kMx31ImageOffset},
    };
    for (const Case& c : cases) {
        f.Destroy();
        SetUp();
        f.params.mainarea_words = 2048;
        f.params.spare_words = 64;
        c.setup(*this);
        auto err = SchemeFixture::Raised([&] { f.Build(134); });
        ASSERT_TRUE(err) << c.what;
        EXPECT_EQ(err->code, c.code) << c.what;
        EXPECT_EQ(err->file, kFile) << c.what;
        EXPECT_EQ(err->has_message, !c.message.empty()) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(err->message, c.message) << c.what;
        }
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "") << c.what;
    }
}

TEST(SkipMX31Workspace, TooSmallIsRefused) {
    sim::HostConfig cfg;
    cfg.workspace_bytes = 5 * kArea - 1;
    SchemeFixture g(cfg);
    g.params.dev_blocks = N;
    g.params.img_blocks = N;
    g.params.blk_bad_max = M;
    g.params.pages_per_blk = P;
    auto err = SchemeFixture::Raised([&] { g.Build(134); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->file, kFile);
    EXPECT_EQ(err->message, Fmt(BootControlText::kMx31WorkspaceTooSmall, 5 * kArea - 1, 5 * kArea));
}

TEST_F(SkipMX31, DestructorFreesTheMaps) {
    Image(HeaderPages(kEntries));
    f.Build(134);
    ASSERT_FALSE(f.Scan({{1, {7}}}));
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    const std::string dbg = f.Debug();
    ASSERT_NE(dbg.find("BBMgr_Skip_MX31: dtor\n"), std::string::npos);
    EXPECT_LT(dbg.find("BBMgr_Skip_MX31: dtor\n"), dbg.find("BBMgr_Skip: dtor\n"));
}

}  // namespace
