// "Samsung GBBM2.2 For PIA File" (77) and "Samsung GBBM2 XSR" (262): which
// page of which special block carries what, byte for byte, on the page sizes
// they lay out; their sector codes; the socket limit; the page sizes they
// refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "XsrTestUtil.h"
#include "bbm/gbbm/GbbmV2.h"

namespace {

using namespace xsrtest;
using bbmtest::PageResult;
using bbmtest::SchemeFixture;
using gbbmtest::Geometry;

constexpr Geometry k1024x8 = {"1024x8", 1024, 32, 8};
constexpr Geometry k2048x16 = {"2048x16", 2048, 64, 16};
const u32 U = 7990;  // user blocks of the default areas
const Bytes kFF16(16, 0xFF);

Bytes Swapped(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}
Bytes Head(const Bytes& sector) {
    Bytes s(512, 0xFF);
    std::memcpy(s.data(), sector.data(), 4);
    return s;
}

// A 2 KB page from four sectors and four slots.
Bytes Page2k(const std::vector<Bytes>& sectors, const std::vector<Bytes>& slots, u32 pageBytes) {
    Bytes p(pageBytes, 0xFF);
    for (u32 k = 0; k < 4; ++k) {
        std::memcpy(p.data() + 512 * k, sectors[k].data(), 512);
        std::memcpy(p.data() + 2048 + 16 * k, slots[k].data(), 16);
    }
    return p;
}

class XsrSchemes : public ::testing::Test {
protected:
    void Build(u32 id, const Geometry& g, std::vector<Part> parts = kThreeParts) {
        gbbmtest::UseGeometry(f, g);
        geometry = g;
        f.Build(id, XsrSettings(gbbmtest::Areas(), parts));
    }
    GbbmV2Scheme* S() { return dynamic_cast<GbbmV2Scheme*>(f.scheme()); }
    Bytes Data(const PageResult& r, u32 d) { return Bytes(r.data[d], r.data[d] + gbbmtest::PageBytes(geometry)); }
    Bytes Got(u32 block, u32 page, u32 d = 0) { return Data(f.Page(block, page), d); }
    Bytes Gen(u32 d, u32 kind) {
        return Bytes(S()->GeneratedPageGet(d, kind), S()->GeneratedPageGet(d, kind) + gbbmtest::PageBytes(geometry));
    }
    Bytes Blank() { return Bytes(gbbmtest::PageBytes(geometry), 0xFF); }
    std::vector<XsrPartEntry> Entries() { return {{1, 0, 0, 100}, {2, 0, 100, 100}, {3, 0, 200, 3892}}; }

    SchemeFixture f;
    Geometry geometry = gbbmtest::kLarge8;
};

// ---------------------------------------------------------------- 77

TEST_F(XsrSchemes, PiaVolumeOnTwoKilobytePages) {
    Build(kIdPiaRfs, gbbmtest::kLarge8);
    ASSERT_FALSE(f.Scan({{0, {15, 1500}}}));
    EXPECT_EQ(f->NumBlocksReadGet(), U + 6);
    EXPECT_EQ(f.Translate(5)[0], 8189u);     // locked-area block 15
    EXPECT_EQ(f.Translate(1490)[0], 8004u);  // unlocked-area block 1500
    EXPECT_EQ(f.Translate(U + 2)[0], 8002u);
    EXPECT_EQ(f.Translate(U + 4)[0], 8191u);

    const Bytes hl = Header("LOCKPCHD", 8191), hu = Header("ULOCKPCH", 8003);
    const Bytes part = PartPage(kXsrPartInfoTag, Entries(), 0xFF);
    const Bytes ml = MapSector(kGbbmMapSectorHead, {{15, 8189}}, 8000);
    const Bytes mu = MapSector(kGbbmMapSectorHead, {{1500, 8004}}, 8000);
    const u32 pb = gbbmtest::PageBytes(geometry);
    EXPECT_EQ(Got(U + 4, 0), Page2k({hl, hl, part, part}, {PiaSlot(hl.data()), PiaSlot(hl.data()),
                                                           PiaSlot(part.data()), PiaSlot(part.data())}, pb));
    // The map's slots carry its first sector's code, also behind the heads.
    const Bytes sl = PiaSlot(ml.data()), su = PiaSlot(mu.data());
    EXPECT_EQ(Got(U + 4, 1), Page2k({ml, ml, Head(ml), Head(ml)}, {sl, sl, sl, sl}, pb));
    EXPECT_EQ(Got(U + 2, 0), Page2k({hu, hu, Bytes(512, 0xFF), Bytes(512, 0xFF)},
                                    {PiaSlot(hu.data()), PiaSlot(hu.data()), kFF16, kFF16}, pb));
    EXPECT_EQ(Got(U + 2, 1), Page2k({mu, mu, Head(mu), Head(mu)}, {su, su, su, su}, pb));
    for (u32 s : {2u, 4u})
        for (u32 p : {2u, 63u}) EXPECT_EQ(Got(U + s, p), Blank()) << s << "/" << p;
    for (u32 s : {0u, 1u, 3u, 5u})
        for (u32 p : {0u, 1u}) EXPECT_EQ(Got(U + s, p), Blank()) << s << "/" << p;
    // A DUT without bad blocks: empty maps.
    EXPECT_EQ(Got(U + 4, 1, 1), Page2k({MapSector(kGbbmMapSectorHead, {}, 0), MapSector(kGbbmMapSectorHead, {}, 0),
                                        Head(ml), Head(ml)},
                                       std::vector<Bytes>(4, PiaSlot(MapSector(kGbbmMapSectorHead, {}, 0).data())),
                                       pb));
}

TEST_F(XsrSchemes, PiaSmallPagesAreHandedAsBuiltOrDoubled) {
    Build(kIdPiaRfs, gbbmtest::kSmall8);
    ASSERT_FALSE(f.Scan({}));
    // 8-bit: the first LPCB's pages 2 and 3 are the partition page; its spare stays 0xFF.
    EXPECT_EQ(f.Page(U + 4, 2).data[1], S()->GeneratedPageGet(1, GBBM_KIND_PART_INFO));
    EXPECT_EQ(Gen(0, GBBM_KIND_PART_INFO),
              [&] {
                  Bytes p = PartPage(kXsrPartInfoTag, Entries(), 0xFF);
                  p.resize(528, 0xFF);
                  return p;
              }());
    EXPECT_EQ(f.Page(U + 2, 4).data[0], S()->GeneratedPageGet(0, GBBM_KIND_UNLOCKED_MAP));
    EXPECT_EQ(Got(U + 2, 2), Blank());
}

TEST_F(XsrSchemes, PiaSmallPagesOfA16BitBusAreDoubled) {
    Build(kIdPiaRfs, gbbmtest::kSmall16);
    ASSERT_FALSE(f.Scan({}));
    const u8* k1 = S()->GeneratedPageGet(0, GBBM_KIND_PART_INFO);
    Bytes doubled(k1, k1 + 1056);
    std::memcpy(doubled.data() + 512, k1, 512);
    EXPECT_EQ(Got(U + 4, 1), doubled);
    // Layout 2 on the 16-bit bus (bytes 5 and 21 = FE, the words exchanged).
    EXPECT_EQ(k1[1024 + 4], 0xFE);
    EXPECT_EQ(k1[1024 + 20], 0xFE);
    EXPECT_EQ(Got(U + 2, 1), Blank());
    EXPECT_EQ(Got(U + 2, 4), Blank());
}

TEST(XsrEcc, GetEccAddsTheParityOfTheSector) {
    Bytes zero(512, 0x00), one(512, 0x00), pattern(512);
    one[77] = 0x10;
    for (u32 i = 0; i < 512; ++i) pattern[i] = (u8)(i * 37 + 11);
    for (const Bytes* s : {&zero, &one, &pattern}) {
        u8 out[4];
        GetECC(s->data(), out);
        EXPECT_EQ(Bytes(out, out + 4), GetEccModel(s->data()));
    }
    u8 out[4];
    GetECC(zero.data(), out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    GetECC(one.data(), out);
    EXPECT_EQ(out[3], 0xA0);
}

TEST_F(XsrSchemes, SocketLimitIs127ListedBadBlocks) {
    Build(kIdPiaRfs, gbbmtest::kLarge8);
    for (u32 n : {127u, 128u}) {
        std::vector<u32> bad;
        for (u32 i = 0; i < n; ++i) bad.push_back(20 + i);
        f.Scan({{0, bad}});
        auto* s = S();
        const std::string line = gbbmtest::Fmt(GbbmText::kMapTooSmall, (int)n, 1);
        const bool refused = std::find(f.Events().begin(), f.Events().end(), line) != f.Events().end();
        EXPECT_EQ(refused, n == 128) << n;
        EXPECT_EQ(s->GeneratedPageGet(0, GBBM_KIND_LOCKED_PCB)[0], n == 128 ? 0xFF : 'L') << n;
        EXPECT_EQ(s->GeneratedPageGet(1, GBBM_KIND_LOCKED_PCB)[0], 'L');
    }
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    u32 id;
    Geometry g;
};
class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, MainAreasWithoutALayoutAtInitialize) {
    SchemeFixture f;
    gbbmtest::UseGeometry(f, GetParam().g);
    const auto e = SchemeFixture::Raised([&] { f.Build(GetParam().id, XsrSettings(gbbmtest::Areas(), kThreeParts)); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(GetParam().id));
    EXPECT_EQ(e->message, GbbmText::kNoSpareLayout);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Refused,
                         ::testing::Values(Refusal{kIdPiaRfs, k1024x8}, Refusal{kIdPiaRfs, k2048x16},
                                           Refusal{kIdGbbm2Xsr, k1024x8}),
                         [](const auto& info) {
                             return std::to_string(info.param.id) + "_" + std::to_string(info.param.g.main_words) +
                                    "x" + std::to_string(info.param.g.width);
                         });

// ---------------------------------------------------------------- 262

TEST_F(XsrSchemes, XsrVolumeOnSmallPages) {
    Build(kIdGbbm2Xsr, gbbmtest::kSmall8);
    ASSERT_FALSE(f.Scan({{0, {15}}}));
    EXPECT_EQ(f->NumBlocksReadGet(), U);
    const Bytes part = Got(U + 2, 2);
    const u8 head[16] = {0x50, 0x41, 0x52, 0x54, 0x49, 0, 0, 0, 0x00, 0x10, 0x01, 0x00, 0x03, 0, 0, 0};
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 16), Bytes(head, head + 16));
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 512), PartPage(kXsrPartiTag, Entries(), 0x00));
    EXPECT_EQ(Bytes(part.begin() + 512, part.end()), Bytes(16, 0xFF));
    EXPECT_EQ(Got(U + 2, 3), part);
    const Bytes lmap = Got(U + 2, 4);
    EXPECT_EQ(Bytes(lmap.begin(), lmap.begin() + 512), MapSector(kGbbmMapSectorHeadLocked, {{15, 8190}}, 8000));
    EXPECT_EQ(lmap[8], 0xFF);
    const Bytes umap = Got(U, 4);
    EXPECT_EQ(Bytes(umap.begin(), umap.begin() + 4), (Bytes{0xFE, 0xFC, 0x01, 0x00}));
    const Bytes hdr = Got(U + 2, 0);
    EXPECT_EQ(Bytes(hdr.begin(), hdr.begin() + 512), Header("LOCKPCHD", 8191));
    EXPECT_EQ(Got(U, 2), Blank());
    EXPECT_EQ(Got(U + 1, 0), Blank());
}

TEST_F(XsrSchemes, XsrVolumeOnKilowordPagesOfA16BitBus) {
    Build(kIdGbbm2Xsr, gbbmtest::kLarge16);
    ASSERT_FALSE(f.Scan({{2, {1500}}}));
    const u32 pb = gbbmtest::PageBytes(geometry);
    Bytes marker(512, 0xFF);
    const u8 m[4] = {0x01, 0xF8, 0x00, 0x00};
    std::memcpy(marker.data() + 4, m, 4);
    Bytes mslot(16, 0xFF);
    mslot[4] = 0xFE;
    // Generated pages reach the chip with the bytes of every word exchanged
    // (host option 8 false); the marker sector is written as it stands.
    const Bytes hu = Swapped(Header("ULOCKPCH", 8001, 2048));
    const Bytes large = Swapped([] {
        Bytes s(16, 0xFF);
        s[5] = 0xFE;
        return s;
    }());
    auto slot = [](const Bytes& sector, Bytes s) {
        const Bytes c = XsrSlotCodeModel(sector.data(), s[11]);
        std::memcpy(s.data() + 8, c.data(), 4);
        return s;
    };
    const Bytes h0(hu.begin(), hu.begin() + 512);
    for (u32 d : {0u, 2u}) {
        const Bytes page0 = Got(U, 0, d);
        EXPECT_EQ(page0, Page2k({h0, h0, marker, marker},
                                {slot(h0, large), slot(h0, large), slot(marker, mslot), slot(marker, mslot)}, pb));
        EXPECT_EQ(Bytes(page0.begin() + 1024, page0.begin() + 1033),
                  (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xF8, 0x00, 0x00, 0xFF}));
        EXPECT_EQ(page0[2048 + 32 + 4], 0xFE);
    }
    // The LPCB's page 0: header and partition page; page 1: the locked map
    // (FE FC 00 00, exchanged) and its head twice.
    const Bytes hl = Swapped(Header("LOCKPCHD", 8191, 512));
    const Bytes part = Swapped(PartPage(kXsrPartiTag, Entries(), 0x00));
    EXPECT_EQ(Got(U + 2, 0), Page2k({hl, hl, part, part}, {slot(hl, large), slot(hl, large), slot(part, large),
                                                          slot(part, large)}, pb));
    const Bytes ml = Swapped(MapSector(kGbbmMapSectorHeadLocked, {}, 0));
    EXPECT_EQ(Got(U + 2, 1), Page2k({ml, ml, Head(ml), Head(ml)},
                                    {slot(ml, large), slot(ml, large), slot(Head(ml), large), slot(Head(ml), large)},
                                    pb));
    const Bytes mu = Swapped(MapSector(kGbbmMapSectorHead, {{1500, 8002}}, 8000));
    EXPECT_EQ(Got(U, 1, 2), Page2k({mu, mu, Head(mu), Head(mu)},
                                   {slot(mu, large), slot(mu, large), slot(Head(mu), large), slot(Head(mu), large)},
                                   pb));
    // Each DUT's page is composed in its own buffer; the blank page is left alone.
    const PageResult r = f.Page(U + 2, 0);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const PageResult blank = f.Page(U + 1, 0);
    for (u32 d = 0; d < 4; ++d) EXPECT_NE(r.data[d], blank.data[0]);
    for (u32 p : {0u, 1u, 2u}) EXPECT_EQ(Got(U + 1, p), Blank());
    EXPECT_EQ(Got(U, 2), Blank());
}

TEST(XsrEcc, SlotSectorCode) {
    Bytes one(512, 0x00);
    one[0] = 0x01;
    Bytes slot(16, 0xFF);
    GbbmSlotSectorCode(one.data(), slot.data());
    EXPECT_EQ(Bytes(slot.begin() + 8, slot.begin() + 12), (Bytes{0xAA, 0xAA, 0xFF, 0x6A}));
    const Bytes ff(512, 0xFF);
    Bytes s2(16, 0x11);
    GbbmSlotSectorCode(ff.data(), s2.data());
    EXPECT_EQ(s2[8], 0xFF);
    EXPECT_EQ(s2[9], 0xFF);
    EXPECT_EQ(s2[10], 0x11);  // the slot's former byte 11
    EXPECT_EQ(s2[11], 0xFF);
    Bytes pattern(512);
    for (u32 i = 0; i < 512; ++i) pattern[i] = (u8)(i * 91 + (i >> 3));
    Bytes s3(16, 0xFF);
    s3[11] = 0x42;
    GbbmSlotSectorCode(pattern.data(), s3.data());
    EXPECT_EQ(Bytes(s3.begin() + 8, s3.begin() + 12), XsrSlotCodeModel(pattern.data(), 0x42));
}

TEST_F(XsrSchemes, XsrOnTwoKiloWordPagesProgramsUserBlocksOnly) {
    Build(kIdGbbm2Xsr, gbbmtest::kLarge8);
    ASSERT_FALSE(f.Scan({}));
    EXPECT_EQ(f.Page(3, 0).offset[0], (long long)f.PageOffset(3, 0));
    const auto e = SchemeFixture::Raised([&] { f.Page(U, 0); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(kIdGbbm2Xsr));
    EXPECT_EQ(e->message, GbbmText::kUnderDevelopment);
}

}  // namespace
