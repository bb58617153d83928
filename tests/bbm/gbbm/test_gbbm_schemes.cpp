// The four GBBM schemes: registration, which page of which special block
// carries what on every page size, the LPCB location of "Samsung GBBM2_UPCB",
// the rebuild of "TOLV GBBM v2.2", the v2.2 partition and EPIA settings and
// the host workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "GbbmTestUtil.h"
#include "bbm/BBText.h"

namespace {

using namespace gbbmtest;
using bbmtest::PageResult;
using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

const u32 U = 7990;  // user blocks of the default volume

// Nothing checks the length; the caller has to know that at + n bytes exist behind p.
Bytes Sub(const u8* p, size_t at, size_t n) { return Bytes(p + at, p + at + n); }
bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// A 2 KB page made from its parts, with the complemented sector code in the
// slots that carry content when `ecc`.
struct Part2k {
    // A null sector stays 0xFF. The pointers are borrowed, so the generated page or window behind
    // them has to live until Expected2k has copied it.
    const u8* sector[4] = {nullptr, nullptr, nullptr, nullptr};
    // With the flag set just the four-byte map head is copied and the rest of the sector stays
    // 0xFF.
    bool head_only[4] = {false, false, false, false};
    // A null slot stays 0xFF and gets no code, even when its sector carries content.
    const u8* slot[4] = {nullptr, nullptr, nullptr, nullptr};
};
// Rebuilds the composed page independently of the scheme's own composer. The sectors go in first
// because the codes are taken from the finished page, which matters for head-only sectors. The
// page has to have at least 2112 bytes.
Bytes Expected2k(const Part2k& p, u32 pageBytes, bool ecc) {
    Bytes page(pageBytes, 0xFF);
    for (u32 k = 0; k < 4; ++k) {
        if (!p.sector[k]) continue;
        std::memcpy(page.data() + 512 * k, p.sector[k], p.head_only[k] ? 4 : 512);
    }
    for (u32 k = 0; k < 4; ++k) {
        if (!p.slot[k]) continue;
        std::memcpy(page.data() + 2048 + 16 * k, p.slot[k], 16);
        if (ecc) {
            // Three bytes of code replace bytes 8 to 10 of the copied slot.
            const auto e = HammingModel(page.data() + 512 * k, true);
            std::memcpy(page.data() + 2048 + 16 * k + 8, e.data(), 3);
        }
    }
    return page;
}

class Schemes : public ::testing::Test {
protected:
    // The extra settings are appended last, so a value given there wins over the default of the
    // same name, such as the LPCB location 0 added here. The geometry is kept because the helpers
    // below derive main and page sizes from it.
    void Build(u32 id, const Geometry& g = kLarge8, const Areas& a = Areas(), bbmtest::Settings extra = {}) {
        UseGeometry(f, g);
        V22Texts(f.host());
        bbmtest::Settings s = id == kIdKrl || id == kIdTolv ? V22Settings(a) : V2Settings(a);
        if (id == kIdGbbm2Upcb) s.push_back({GbbmText::kSettingLpcbLocation, 0});
        for (auto& e : extra) s.push_back(e);
        f.Build(id, s);
        geometry = g;
    }
    const u8* Gen(u32 d, u32 kind) {
        if (auto* v22 = dynamic_cast<GbbmV22Scheme*>(f.scheme())) return v22->GeneratedPageGet(d, kind);
        return dynamic_cast<GbbmV2Scheme*>(f.scheme())->GeneratedPageGet(d, kind);
    }
    // Returns sector m of a generated page. Just the first sectors of the page are used in the 2
    // KB form, where a map contributes pieces 0 and 1.
    const u8* Piece(u32 d, u32 kind, u32 m) { return Gen(d, kind) + 512 * m; }
    const u8* Spare(u32 d, u32 kind) { return Gen(d, kind) + MainBytes(geometry); }
    Bytes Data(const PageResult& r, u32 d) { return Bytes(r.data[d], r.data[d] + PageBytes(geometry)); }
    // Asks for the page once and checks the data of the four DUTs separately, since the specials
    // differ per DUT.
    void ExpectBlank(u32 block, u32 page) {
        PageResult r = f.Page(block, page);
        for (u32 d = 0; d < 4; ++d) EXPECT_EQ(Data(r, d), Filled(PageBytes(geometry), 0xFF)) << block << "/" << page;
    }
    // Compares pointers, not bytes: the page has to be served straight from the generated storage,
    // one pointer for each DUT, without being composed anew.
    void ExpectKind(u32 block, u32 page, u32 kind) {
        PageResult r = f.Page(block, page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (u32 d = 0; d < 4; ++d) EXPECT_EQ(r.data[d], Gen(d, kind)) << block << "/" << page << " DUT " << d;
    }
    // Compares image offsets, so it passes when the page is taken from the image and not when
    // equal bytes come from elsewhere.
    void ExpectImage(u32 block, u32 page, u32 imageBlock) {
        PageResult r = f.Page(block, page);
        for (u32 d = 0; d < 4; ++d) EXPECT_EQ(r.offset[d], (long long)f.PageOffset(imageBlock, page));
    }

    // DUT index 2 has no bad block. Blocks 8000 and 8191 are the two ends of the reserved area, so
    // the special blocks shift on DUT 1 at the bottom and on DUT 3 at the top.
    const bbmtest::BadBlocks kBad = {{0, {500, 2000, 2001}}, {1, {8000, 700}}, {3, {8191, 3000}}};
    SchemeFixture f;
    Geometry geometry = kLarge8;
};

// ------------------------------------------------------------ registration

TEST_F(Schemes, RegisteredNamesFilesAndLifecycleLines) {
    struct Row {
        u32 id;
        const char* name;
        const char* file;
        const char* ctor;
        const char* dtor;
    };
    const Row rows[] = {
        {kIdGbbm2, "Samsung GBBM2", "..\\BBMgr_GBBM2", nullptr, GbbmText::kDtorGbbm2},
        {kIdGbbm2Upcb, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB", nullptr, GbbmText::kDtorGbbm2Upcb},
        {kIdKrl, "GBBM v2.2 for KRL Image Format", "..\\BBMgr_GBBM22_KRLImageFormat", GbbmText::kCtorKrl,
         GbbmText::kDtorKrl},
        {kIdTolv, "TOLV GBBM v2.2", "..\\BBMgr_GBBM22_TOLV", GbbmText::kCtorTolv, GbbmText::kDtorTolv},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BBSchemeQueryFn fp = nullptr;
        // The file name is asked for through the registered callback, before a scheme object
        // exists.
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack((int)row.id, &fp));
        void* answer = nullptr;
        ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_FILE_NAME, &answer));
        EXPECT_STREQ(static_cast<const char*>(answer), row.file);
        f.host().ClearEventLog();
        f.DebugClear();
        Build(row.id);
        EXPECT_TRUE(Has(f.Events(), std::string(BBText::kSchemeChosen) + row.name));
        if (row.ctor) {
            EXPECT_NE(f.Debug().find(row.ctor), std::string::npos);
        }
        // The scan makes the scheme build its pages, so the leak check after Destroy covers a
        // volume that has been in use.
        f.Scan(kBad);
        f.DebugClear();
        f.Destroy();
        const std::string dbg = f.Debug();
        const size_t own = dbg.find(row.dtor);
        ASSERT_NE(own, std::string::npos);
        // Destructors run from the derived class to the base, so the scheme's line has to come
        // before the one of the base class.
        EXPECT_LT(own, dbg.find(BBText::kDtor));
        // The text searched for is seven characters long and ends the scheme's own line. Its first
        // occurrence in the log therefore has to lie at that line's end.
        EXPECT_EQ(dbg.find(": dtor\n"), own + std::strlen(row.dtor) - 7);  // no other class line first
        EXPECT_EQ(f.Leaks(), "");
    }
}

// ------------------------------------------------------------ v2.2 page tables

TEST_F(Schemes, V22OnTwoKilobytePagesOfAnEightBitBus) {
    Build(kIdKrl);
    // Of the six specials, the two blank blocks and the second LPCB hold no data; the two UPCBs
    // and the first LPCB have content in pages 0 and 1.
    f.Scan(kBad);
    for (u32 s : {0u, 1u, 5u})
        for (u32 p : {0u, 1u, 2u, 63u}) ExpectBlank(U + s, p);
    for (u32 p : {2u, 3u, 63u}) {
        ExpectBlank(U + 2, p);
        ExpectBlank(U + 3, p);
        ExpectBlank(U + 4, p);
    }
    for (u32 d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        Part2k upcb1, upcb2, up1, lp0, lp1;
        // Page 0 of a UPCB has the header twice and then the EPIA sector twice. The four slots
        // take the spare of the header page, also below the EPIA sectors; the codes then differ
        // because they follow the sector data.
        upcb1.sector[0] = upcb1.sector[1] = Piece(d, 0, 0);
        upcb1.sector[2] = upcb1.sector[3] = Piece(d, 6, 0);
        upcb2 = upcb1;
        // Just the header differs between the UPCBs, because each names the other one.
        upcb2.sector[0] = upcb2.sector[1] = Piece(d, 5, 0);
        for (u32 k = 0; k < 4; ++k) upcb1.slot[k] = upcb2.slot[k] = Spare(d, 0);
        // The map spans two sectors, and each is stored twice in a row: piece 0, piece 0, piece 1,
        // piece 1.
        up1.sector[0] = up1.sector[1] = Piece(d, 3, 0);
        up1.sector[2] = up1.sector[3] = Piece(d, 3, 1);
        for (u32 k = 0; k < 4; ++k) up1.slot[k] = Spare(d, 3);
        lp0.sector[0] = lp0.sector[1] = Piece(d, 2, 0);
        lp0.sector[2] = lp0.sector[3] = Piece(d, 1, 0);
        // Unlike on the UPCB page, the slots follow their sectors here: the first two come from
        // the header page and the last two from the partition page.
        lp0.slot[0] = lp0.slot[1] = Spare(d, 2);
        lp0.slot[2] = lp0.slot[3] = Spare(d, 1);
        lp1.sector[0] = lp1.sector[1] = Piece(d, 4, 0);
        lp1.sector[2] = lp1.sector[3] = Piece(d, 4, 1);
        for (u32 k = 0; k < 4; ++k) lp1.slot[k] = Spare(d, 4);
        EXPECT_EQ(Data(f.Page(U + 2, 0), d), Expected2k(upcb1, 2112, true));
        EXPECT_EQ(Data(f.Page(U + 3, 0), d), Expected2k(upcb2, 2112, true));
        EXPECT_EQ(Data(f.Page(U + 2, 1), d), Expected2k(up1, 2112, true));
        EXPECT_EQ(Data(f.Page(U + 3, 1), d), Expected2k(up1, 2112, true));
        EXPECT_EQ(Data(f.Page(U + 4, 0), d), Expected2k(lp0, 2112, true));
        EXPECT_EQ(Data(f.Page(U + 4, 1), d), Expected2k(lp1, 2112, true));
    }
    // The headers of the two UPCBs name each other.
    auto* vol = dynamic_cast<GbbmVolume*>(f.scheme());
    // DUT index 1 is used because its block 8000 is bad: the UPCBs move to 8003 and 8004, so fixed
    // numbers would not pass.
    const Bytes first = Data(f.Page(U + 2, 0), 1);
    const Bytes second = Data(f.Page(U + 3, 0), 1);
    EXPECT_EQ(GetLE16(first.data() + 10), vol->SpecialBlkGet(1, 3));
    EXPECT_EQ(GetLE16(second.data() + 10), vol->SpecialBlkGet(1, 2));
    // The header's second copy in sector 1 has to carry the corrected number too.
    EXPECT_EQ(GetLE16(second.data() + 512 + 10), vol->SpecialBlkGet(1, 2));
}

TEST_F(Schemes, V22OnTwoKilobytePagesOfASixteenBitBus) {
    Build(kIdKrl, kLarge16);
    f.Scan(kBad);
    // On the 16-bit bus the second UPCB is blank as well, which leaves the blocks U + 2 and U + 4
    // with content.
    for (u32 s : {0u, 1u, 3u, 5u}) ExpectBlank(U + s, 0);
    ExpectBlank(U + 3, 1);
    ExpectBlank(U + 2, 2);
    ExpectBlank(U + 4, 2);
    for (u32 d = 0; d < 4; ++d) {
        Part2k up0, up1, lp0, lp1;
        // No EPIA sector is placed here: sectors 2 and 3 and their slots stay null, so the
        // expected page has 0xFF there and no codes.
        up0.sector[0] = up0.sector[1] = Piece(d, 0, 0);
        up0.slot[0] = up0.slot[1] = Spare(d, 0);
        up1.sector[0] = up1.sector[1] = Piece(d, 3, 0);
        up1.sector[2] = up1.sector[3] = Piece(d, 3, 1);
        for (u32 k = 0; k < 4; ++k) up1.slot[k] = Spare(d, 3);
        lp0.sector[0] = lp0.sector[1] = Piece(d, 2, 0);
        lp0.sector[2] = lp0.sector[3] = Piece(d, 1, 0);
        lp0.slot[0] = lp0.slot[1] = Spare(d, 2);
        lp0.slot[2] = lp0.slot[3] = Spare(d, 1);
        lp1.sector[0] = lp1.sector[1] = Piece(d, 4, 0);
        lp1.sector[2] = lp1.sector[3] = Piece(d, 4, 1);
        for (u32 k = 0; k < 4; ++k) lp1.slot[k] = Spare(d, 4);
        EXPECT_EQ(Data(f.Page(U + 2, 0), d), Expected2k(up0, 2112, true)) << d;
        EXPECT_EQ(Data(f.Page(U + 2, 1), d), Expected2k(up1, 2112, true)) << d;
        EXPECT_EQ(Data(f.Page(U + 4, 0), d), Expected2k(lp0, 2112, true)) << d;
        EXPECT_EQ(Data(f.Page(U + 4, 1), d), Expected2k(lp1, 2112, true)) << d;
    }
}

TEST_F(Schemes, V22OnSmallPagesOfAnEightBitBus) {
    Build(kIdKrl, kSmall8);
    f.Scan(kBad);
    // A 512-byte page holds one sector, so copies are spread over pages: the header in pages 0 and
    // 1, the map from page 4 on. Pages 2 and 3 are blank in the UPCB and hold the partition table
    // in the LPCB.
    for (u32 p : {0u, 1u}) ExpectKind(U + 2, p, 0);
    for (u32 p : {2u, 3u}) ExpectBlank(U + 2, p);
    for (u32 p : {4u, 63u}) ExpectKind(U + 2, p, 3);
    for (u32 p : {0u, 1u}) ExpectKind(U + 4, p, 2);
    for (u32 p : {2u, 3u}) ExpectKind(U + 4, p, 1);  // the partition page
    for (u32 p : {4u, 63u}) ExpectKind(U + 4, p, 4);
    for (u32 p : {0u, 4u}) {
        ExpectBlank(U + 3, p);
        ExpectBlank(U + 5, p);
    }
}

TEST_F(Schemes, V22OnSmallPagesOfASixteenBitBusDoubleTheFirstSector) {
    Build(kIdKrl, kSmall16);
    f.Scan(kBad);
    // The second 512 bytes repeat the first, while the first sector and the 32 spare bytes at 1024
    // are taken over as generated.
    auto doubled = [&](u32 d, u32 kind) {
        const u8* g = Gen(d, kind);
        Bytes b(1056);
        for (u32 i = 0; i < 1056; ++i) b[i] = i >= 512 && i < 1024 ? g[i - 512] : g[i];
        return b;
    };
    // A row gives the special block, the page in it and the kind expected there. Here the header
    // takes one page, and the map pages 2 and 3, so from page 4 on the block is blank.
    const struct {
        u32 s, page;
        int kind;  // -1: blank
    } rows[] = {{2, 0, 0}, {2, 1, -1}, {2, 2, 3},  {2, 3, 3}, {2, 4, -1}, {3, 0, -1},
                {4, 0, 2}, {4, 1, 1},  {4, 2, 4},  {4, 3, 4}, {4, 4, -1}, {4, 63, -1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.s) + "/" + std::to_string(r.page));
        if (r.kind < 0) {
            ExpectBlank(U + r.s, r.page);
            continue;
        }
        PageResult res = f.Page(U + r.s, r.page);
        for (u32 d = 0; d < 4; ++d) EXPECT_EQ(Data(res, d), doubled(d, (u32)r.kind));
    }
}

TEST_F(Schemes, V22PageSizesWithoutATable) {
    Build(kIdKrl, {"1024x8", 1024, 32, 8});
    // The scan accepts a 1024-byte page; the error appears when a special page with content is
    // asked for.
    f.Scan({});
    ExpectBlank(U, 0);  // blank blocks are blank on every page size
    f.DebugClear();
    auto e = SchemeFixture::Raised([&] { f.Page(U + 2, 0); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->message, GbbmText::kNoSpareLayout);
    EXPECT_NE(f.Debug().find(Fmt(GbbmText::kPageSizeDebug, 1024)), std::string::npos);
    EXPECT_EQ(f.Page(5, 3).offset[0], (long long)f.PageOffset(5, 3));  // user blocks are served
}

TEST_F(Schemes, UserBlocksComeFromTheImageAndTheVolumeEndsAtItsSpecials) {
    for (u32 id : {kIdGbbm2, kIdKrl}) {
        Build(id);
        f.Scan(kBad);
        // U - 1 and page 63 are the last user block and page, right before the specials begin.
        PageResult r = f.Page(U - 1, 63);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(r.offset[2], (long long)f.PageOffset(U - 1, 63));
        // The volume ends after its special blocks, six in v2.2 and three in v2. The second pair
        // tries a valid block with page 64, one past the last page.
        const u32 end = id == kIdKrl ? U + 6 : U + 3;
        for (auto blockPage : {std::make_pair(end, 0u), std::make_pair(U, 64u)}) {
            auto e = SchemeFixture::Raised([&] { f.Page(blockPage.first, blockPage.second); });
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 40u);
            EXPECT_FALSE(e->has_message);
        }
    }
}

// ------------------------------------------------------------ v2 page tables

TEST_F(Schemes, V2OnSmallPages) {
    for (const Geometry* g : {&kSmall8, &kSmall16}) {
        SCOPED_TRACE(g->name);
        Build(kIdGbbm2, *g);
        f.Scan(kBad);
        // The page ranges match v2.2 on the 8-bit bus, but here both bus widths share them and a
        // page is served as generated, without doubling.
        for (u32 p : {0u, 1u}) ExpectKind(U, p, 0);
        for (u32 p : {2u, 3u}) ExpectBlank(U, p);
        for (u32 p : {4u, 63u}) ExpectKind(U, p, 3);
        for (u32 p : {0u, 3u, 63u}) ExpectBlank(U + 1, p);
        for (u32 p : {0u, 1u}) ExpectKind(U + 2, p, 2);
        // Version 2 has no partition page of its own. Pages 2 and 3 of the LPCB pass through from
        // the image at logical block U + 2.
        for (u32 p : {2u, 3u}) ExpectImage(U + 2, p, U + 2);
        for (u32 p : {4u, 63u}) ExpectKind(U + 2, p, 4);
    }
}

TEST_F(Schemes, V2OnTwoKilobytePagesOfASixteenBitBus) {
    Build(kIdGbbm2, kLarge16);
    f.Scan(kBad);
    for (u32 p : {0u, 1u, 2u, 63u}) ExpectBlank(U + 1, p);  // the second UPCB stays 0xFF
    for (u32 p : {2u, 63u}) {
        ExpectBlank(U, p);
        ExpectBlank(U + 2, p);
    }
    const u8* image = f.Window(U + 2, 1).beg_data_p;  // image page 0 of logical block U + 2
    for (u32 d = 0; d < 4; ++d) {
        Part2k up0, up1, lp0, lp1;
        up0.sector[0] = up0.sector[1] = Piece(d, 0, 0);
        // The slots of sectors 2 and 3 stay 0xFF, since the UPCB page carries nothing but its
        // header.
        up0.slot[0] = up0.slot[1] = Spare(d, 0);
        up1.sector[0] = up1.sector[1] = Piece(d, 3, 0);
        // A v2 map has one sector. The last two sectors are given the map's four-byte head and are
        // otherwise 0xFF, so they read as empty maps.
        up1.sector[2] = up1.sector[3] = Piece(d, 3, 0);
        up1.head_only[2] = up1.head_only[3] = true;
        for (u32 k = 0; k < 4; ++k) up1.slot[k] = Spare(d, 3);
        lp0.sector[0] = lp0.sector[1] = Piece(d, 2, 0);
        // The second half of the LPCB's first page is image data. Its slots have to come from the
        // same image page, at 2048 + 32 and 2048 + 48, so that data and spare stay together.
        lp0.sector[2] = image + 1024;
        lp0.sector[3] = image + 1536;
        lp0.slot[0] = lp0.slot[1] = Spare(d, 2);
        lp0.slot[2] = image + 2048 + 32;
        lp0.slot[3] = image + 2048 + 48;
        // Copying up1 takes over the head-only flags for sectors 2 and 3; the sector and slot
        // pointers are then replaced by those of the locked map.
        lp1 = up1;
        lp1.sector[0] = lp1.sector[1] = lp1.sector[2] = lp1.sector[3] = Piece(d, 4, 0);
        for (u32 k = 0; k < 4; ++k) lp1.slot[k] = Spare(d, 4);
        // No codes are expected: v2 copies the slots as they are, where v2.2 writes the
        // complemented code into them.
        EXPECT_EQ(Data(f.Page(U, 0), d), Expected2k(up0, 2112, false)) << d;
        EXPECT_EQ(Data(f.Page(U, 1), d), Expected2k(up1, 2112, false)) << d;
        EXPECT_EQ(Data(f.Page(U + 2, 0), d), Expected2k(lp0, 2112, false)) << d;
        EXPECT_EQ(Data(f.Page(U + 2, 1), d), Expected2k(lp1, 2112, false)) << d;
    }
    // On the 16-bit bus the empty sectors carry the map head as it is stored.
    EXPECT_EQ(Sub(f.Page(U, 1).data[0], 1024, 4), Bytes({0xFC, 0xFE, 0x00, 0x01}));
}

TEST_F(Schemes, V2PageSizesWithoutATable) {
    struct Case {
        Geometry g;
        const char* message;
    };
    const Case cases[] = {
        {kLarge8, GbbmText::kUnderDevelopment},
        {{"1024x8", 1024, 32, 8}, GbbmText::kNoSpareLayout},  // no room for the 2 KB form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g.name);
        Build(kIdGbbm2, c.g);
        f.Scan(kBad);
        // User blocks do not need a special page layout, so they are served even where the
        // specials raise an error.
        EXPECT_EQ(f.Page(U - 1, 0).offset[0], (long long)f.PageOffset(U - 1, 0));
        auto e = SchemeFixture::Raised([&] { f.Page(U, 0); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 552u);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kIdGbbm2));
    }
}

// ------------------------------------------------------------ GBBM2_UPCB

TEST_F(Schemes, UpcbLpcbLocationSetting) {
    const struct {
        u32 value;
        std::string line;
    } rows[] = {
        {0, GbbmText::kLpcbLocation0},
        {1, GbbmText::kLpcbLocation1},
        {2, GbbmText::kLpcbLocation2},
        {5, Fmt(GbbmText::kLpcbLocationBad, 5)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        // Lines of the previous round would otherwise satisfy the check for this round's message.
        f.host().ClearEventLog();
        // An unknown value such as 5 is reported in the log but does not stop the build.
        Build(kIdGbbm2Upcb, kLarge8, Areas(), {{GbbmText::kSettingLpcbLocation, r.value}});
        EXPECT_TRUE(Has(f.Events(), r.line));
        EXPECT_FALSE(f.Scan({}));
        // Every value but 1 takes the LPCB's image sectors from logical block
        // U + 2; 1 asks the host for the image's last block, which it lacks.
        auto e = SchemeFixture::Raised([&] {
            // The window is held by reference and passed to Page, so that the bytes served can be
            // compared with the same window's sectors 2 and 3.
            ImagePageInfo& w = f.Window(U + 2, 1);
            PageResult page = f.Page(U + 2, 0, w);
            EXPECT_EQ(Sub(page.data[0], 1024, 1024), Sub(w.beg_data_p, 1024, 1024));
        });
        EXPECT_EQ(e.has_value(), r.value == 1);
    }
    // The rounds above left the setting in the host, so it has to be erased. V2Settings does not
    // supply it, and the build then raises the missing-setting error.
    f.host().EraseSetting(GbbmText::kSettingLpcbLocation);
    auto e = SchemeFixture::Raised([&] { f.Build(kIdGbbm2Upcb, V2Settings()); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->message, Missing(GbbmText::kSettingLpcbLocation));
    EXPECT_EQ(e->file, bbmtest::UnitFile(kIdGbbm2Upcb));
}

// A small device, so that the host can hold the whole image.
class Upcb : public ::testing::Test {
protected:
    static constexpr u32 kBlocks = 64;
    // The logical blocks 0 to 45 are user blocks, so the specials are the logical blocks 46, 47
    // and 48.
    static constexpr u32 kU = 48 - 2;  // RBA 48..63, UBA 2
    void Build(u32 location, const Geometry& g = kLarge8) {
        // The device size is set before the scheme is built, because the areas below end at block
        // 63 and have to fit it.
        f.params.dev_blocks = f.params.img_blocks = kBlocks;
        f.params.blk_bad_max = 8;
        UseGeometry(f, g);
        geometry = g;
        Areas a;
        a.uba = 2;
        a.unlocked = 10;
        a.rba_start = 48;
        a.rba_size = 16;
        bbmtest::Settings s = V2Settings(a);
        s.push_back({GbbmText::kSettingLpcbLocation, location});
        f.Build(kIdGbbm2Upcb, s);
        // Block 5 is locked and 20 unlocked on DUT index 0. On DUT index 2 block 48, the first of
        // the reserved area, is bad, so the first UPCB moves to 49.
        f.Scan({{0, {5, 20}}, {2, {48}}});
    }
    void HostImage() {
        auto& img = f.host().Image();
        // 64 blocks of 64 pages with 2112 bytes are about 8.6 MB, which is why the device is kept
        // small. The pattern is the one the windows use, so both sources give equal bytes at equal
        // offsets.
        img.resize((size_t)(kBlocks * 64 * PageBytes(geometry)));
        for (size_t i = 0; i < img.size(); ++i) img[i] = SchemeFixture::ImageByte(i);
    }
    const u8* Gen(u32 d, u32 kind) { return dynamic_cast<GbbmV2Scheme*>(f.scheme())->GeneratedPageGet(d, kind); }
    SchemeFixture f;
    Geometry geometry = kLarge8;
};

TEST_F(Upcb, TwoKilobyteFormOnBothBusWidths) {
    for (const Geometry* g : {&kLarge8, &kLarge16}) {
        SCOPED_TRACE(g->name);
        // Unlike plain v2, this scheme serves its special blocks in the 2 KB form on the 8-bit bus
        // too.
        Build(0, *g);
        auto* vol = dynamic_cast<GbbmVolume*>(f.scheme());
        // Both UPCBs carry content here, where plain v2 leaves the second one blank.
        for (u32 s : {0u, 1u}) {
            ImagePageInfo& w = f.Window(kU + s, 1);
            const u8* image = w.beg_data_p;
            PageResult r = f.Page(kU + s, 0, w);
            for (u32 d = 0; d < 4; ++d) {
                Part2k p;
                p.sector[0] = p.sector[1] = Gen(d, 0);
                p.slot[0] = p.slot[1] = Gen(d, 0) + 2048;
                // Sectors 2 and 3 and their slots pass through from the image page of the same
                // logical block, so each UPCB needs the window of its own block.
                p.sector[2] = image + 1024;
                p.sector[3] = image + 1536;
                p.slot[2] = image + 2048 + 32;
                p.slot[3] = image + 2048 + 48;
                Bytes want = Expected2k(p, 2112, false);
                if (s == 1) {
                    // The second UPCB's header names the first UPCB, in the page's byte order.
                    const u32 first = vol->SpecialBlkGet(d, 0);
                    for (u32 k = 0; k < 2; ++k) {
                        // The generated header names the second UPCB, so the copy for the second
                        // one needs bytes 10 and 11 replaced in both header sectors. On the 16-bit
                        // bus the high byte comes first: block 49 gives 00 31 there and 31 00 on
                        // the 8-bit bus.
                        want[512 * k + 10] = (u8)(g->width == 16 ? first >> 8 : first);
                        want[512 * k + 11] = (u8)(g->width == 16 ? first : first >> 8);
                    }
                }
                EXPECT_EQ(Bytes(r.data[d], r.data[d] + 2112), want) << "UPCB " << s << " DUT " << d;
            }
            PageResult p1 = f.Page(kU + s, 1);
            EXPECT_EQ(Sub(p1.data[0], 0, 512), Sub(Gen(0, 3), 0, 512));
            // Behind the four head bytes the sector is 0xFF, which shows that the map's entries
            // are not repeated there.
            EXPECT_EQ(Sub(p1.data[0], 1024, 8), Bytes({Gen(0, 3)[0], Gen(0, 3)[1], Gen(0, 3)[2], Gen(0, 3)[3], 0xFF,
                                                      0xFF, 0xFF, 0xFF}));
            PageResult p2 = f.Page(kU + s, 2);
            EXPECT_EQ(Bytes(p2.data[0], p2.data[0] + 2112), Filled(2112, 0xFF));
        }
        // Reading back covers the user blocks and the three specials, 46 + 3 = 49 blocks.
        EXPECT_EQ(f->NumBlocksReadGet(), kU + 3);
    }
}

TEST_F(Upcb, LpcbFromTheImagesLastBlock) {
    Build(1);
    HostImage();
    // The window holds only the LPCB's block: the last block comes from the host.
    ImagePageInfo& w = f.Window(kU + 2, 1);
    PageResult r = f.Page(kU + 2, 0, w);
    // Location 1 means the image's last block, here 63. It lies outside the window, which holds
    // logical block 48 alone.
    const u64 last = f.PageOffset(kBlocks - 1, 0);
    for (u32 d = 0; d < 4; ++d) {
        EXPECT_EQ(Sub(r.data[d], 1024, 1024), Sub(f.host().Image().data(), last + 1024, 1024));
        EXPECT_EQ(Sub(r.data[d], 2048 + 32, 32), Sub(f.host().Image().data(), last + 2048 + 32, 32));
        // The header is still the generated one; just the second half of the page and its slots
        // are taken from the image.
        EXPECT_EQ(Sub(r.data[d], 0, 512), Sub(Gen(d, 2), 0, 512));
    }
    // Read-back of the LPCB goes to the image's last block; other blocks as the base does.
    ImagePageInfo& tail = f.Window(kU + 2, kBlocks - (kU + 2));
    u8* data = nullptr;
    f->PageDataGetRead(kU + 2, 7, data, tail);
    // The window starts at block 48, so page 7 of block 63 lies 15 blocks and 7 pages behind its
    // beginning.
    EXPECT_EQ(data, tail.beg_data_p + (f.PageOffset(kBlocks - 1, 7) - f.PageOffset(kU + 2, 0)));
    f->PageDataGetRead(kU + 1, 7, data, f.Window(kU + 1, 1));
    EXPECT_NE(data, nullptr);
    // Nothing to fetch: error 40.
    f.host().Image().clear();
    // The image is gone from the host and the window does not hold block 63, so the page cannot be
    // composed.
    auto e = SchemeFixture::Raised([&] { f.Page(kU + 2, 0, w); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(kIdGbbm2Upcb));
}

TEST_F(Upcb, LpcbLocationZeroAndSmallPagesTakeBlockUPlusTwo) {
    Build(0);
    ImagePageInfo& w = f.Window(kU + 2, 1);
    PageResult r = f.Page(kU + 2, 0, w);
    EXPECT_EQ(Sub(r.data[1], 1024, 512), Sub(w.beg_data_p, 1024, 512));
    u8* data = nullptr;
    f->PageDataGetRead(kU + 2, 3, data, w);
    // With location 0 the window begins at the very block asked for, so page 3 lies three pages of
    // 2112 bytes into it.
    EXPECT_EQ(data, w.beg_data_p + 3 * 2112);
    // On small pages the location has no influence: page 2 comes from logical block U + 2 for both
    // values.
    for (u32 location : {0u, 1u}) {
        Build(location, kSmall8);
        HostImage();
        PageResult s = f.Page(kU + 2, 2);
        EXPECT_EQ(s.offset[0], (long long)f.PageOffset(kU + 2, 2)) << location;
    }
}

// ------------------------------------------------------------ TOLV

TEST_F(Schemes, TolvRebuildsAtTheFirstPageOfTheImage) {
    Areas wide;
    wide.rba_start = 7800;
    wide.rba_size = 392;
    std::vector<u32> many;
    // 255 blocks are one more than the 254 that the v2.2 maps take together, so the scan reports
    // the DUT; with the answer set to stop, Scan returns true.
    for (u32 i = 0; i < 255; ++i) many.push_back(100 + i);
    const std::string line = Fmt(GbbmText::kMapTooSmall, 255, 2);
    for (u32 id : {kIdKrl, kIdTolv}) {
        SCOPED_TRACE(id);
        SchemeFixture g;
        g.host().Config().fail_report_answer = false;
        V22Texts(g.host());
        g.Build(id, V22Settings(wide));
        EXPECT_TRUE(g.Scan({{1, many}}));
        g.host().ClearEventLog();
        g.host().ClearFailReports();
        // New lists reported without a power-up's end: only TOLV's rebuild sees them.
        g->NewDevicesNotify();
        // ReportBadBlock counts DUTs from 1: the long list goes to index 1, which the message
        // calls DUT 2, and block 2500 to index 0.
        for (u32 b : many) g->ReportBadBlock(2, b);
        g->ReportBadBlock(1, 2500);
        // Asking for page 0 of block 0 is what triggers TOLV's rebuild. The report comes up again,
        // yet the page is served although the host answers with stop.
        g.Page(0, 0);  // the answer of the report stops nothing
        const bool rebuilt = id == kIdTolv;
        EXPECT_EQ(Has(g.Events(), line), rebuilt);
        EXPECT_EQ(g.host().FailReports().size(), rebuilt ? 1u : 0u);
        const u8* map = dynamic_cast<GbbmV22Scheme*>(g.scheme())->GeneratedPageGet(0, 3);
        // The first map entry starts at byte 4. KRL still has the map from the scan, in which this
        // DUT had no bad block.
        EXPECT_EQ(GetLE16(map + 4) == 2500, rebuilt);
        g.Page(0, 1);
        g.Page(1, 0);
        EXPECT_EQ(g.host().FailReports().size(), rebuilt ? 1u : 0u);  // only page 0 of block 0
    }
}

// ------------------------------------------------------------ v2.2 settings

TEST_F(Schemes, V22WithoutPartitions) {
    bbmtest::Settings s;
    // With a count of 0 the partition settings are not looked up, so leaving them out raises no
    // error and the page holds just its 16-byte head.
    for (auto& kv : V22Settings(Areas(), 0)) s.push_back(kv);
    V22Texts(f.host());
    f.Build(kIdKrl, s);  // no partition setting exists
    f.Scan({});
    const u8* part = Gen(0, 1);
    EXPECT_EQ(Sub(part, 0, 16), Bytes({'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(Sub(part, 16, 2032), Filled(2032, 0xFF));
}

TEST_F(Schemes, V22PartitionTableOfThirtyOneEntries) {
    UseGeometry(f, kSmall8);
    geometry = kSmall8;
    V22Texts(f.host());
    f.Build(kIdKrl, V22Settings(Areas(), 31));
    f.Scan({});
    const u8* part = Gen(0, 1);
    EXPECT_EQ(GetLE32(part + 12), 31u);
    const XsrPartEntry last = TestPartition(30);
    // Entry 30 starts at 16 + 16 * 30 = 496 and its length field at 508, so the table ends with
    // the last main byte and leaves the spare untouched.
    EXPECT_EQ(GetLE32(part + 496), last.id);
    EXPECT_EQ(GetLE32(part + 508), last.length);
    EXPECT_EQ(Sub(part, 512, 16), Filled(16, 0xFF));  // the spare of the partition page
}

TEST_F(Schemes, V22SettingsRefused) {
    struct Case {
        const char* name;
        std::function<void(sim::Host&)> change;
        u32 workspace;
        u32 code;
        std::string message;
    };
    // The default workspace size is used where a case is about a setting, so that the size check
    // does not interfere.
    const u32 ws = sim::HostConfig().workspace_bytes;
    const std::vector<Case> cases = {
        {"missing count", [](sim::Host& h) { h.EraseSetting(GbbmText::kSettingPartCount); }, ws, 553,
         Missing(GbbmText::kSettingPartCount)},
        {"missing partition 3 start",
         [](sim::Host& h) {
             h.SetSetting(GbbmText::kSettingPartCount, 3);
             h.EraseSetting(PartName(GbbmText::kSettingPartStart, 3));
         },
         ws, 553, Missing(PartName(GbbmText::kSettingPartStart, 3))},
        {"32 partitions", [](sim::Host& h) { h.SetSetting(GbbmText::kSettingPartCount, 32); }, ws, 553,
         GbbmText::kTooManyPartitions},
        {"missing EPIAID", [](sim::Host& h) { h.EraseSetting(GbbmText::kSettingEpiaId); }, ws, 553,
         Missing(GbbmText::kSettingEpiaId)},
        {"missing EPIASize", [](sim::Host& h) { h.EraseSetting(GbbmText::kSettingEpiaSize); }, ws, 553,
         Missing(GbbmText::kSettingEpiaSize)},
        {"missing EPIAInf1", [](sim::Host& h) { h.EraseSetting(GbbmText::kSettingEpiaInf1); }, ws, 553,
         Missing(GbbmText::kSettingEpiaInf1)},
        {"missing EPIAInf2", [](sim::Host& h) { h.EraseSetting(GbbmText::kSettingEpiaInf2); }, ws, 553,
         Missing(GbbmText::kSettingEpiaInf2)},
        {"workspace one byte short", [](sim::Host&) {}, 28 * 2112 - 1, 545, GbbmText::kWorkspaceTooSmall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::HostConfig cfg;
        cfg.workspace_bytes = c.workspace;
        SchemeFixture g(cfg);
        V22Texts(g.host());
        // Settings for 31 partitions are stored and the count is then lowered to 2. A case can
        // raise the count again and remove a single value, as the one with partition 3 does.
        g.Set(V22Settings(Areas(), 31));
        g.host().SetSetting(GbbmText::kSettingPartCount, 2);
        // The change comes last, and the build below passes no settings of its own, so nothing
        // restores what the case removed.
        c.change(g.host());
        auto e = SchemeFixture::Raised([&] { g.Build(kIdTolv); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kIdTolv));
    }
}

TEST_F(Schemes, APowerUpAfterAnUnfinishedInitializeBuildsNothing) {
    sim::HostConfig cfg;
    cfg.workspace_bytes = 2112;
    SchemeFixture g(cfg);
    V22Texts(g.host());
    // The workspace has room for one page of the 28 needed. The failed build leaves a scheme
    // object behind, and the scan on it has to be refused with error 32 instead of writing pages.
    auto init = SchemeFixture::Raised([&] { g.Build(kIdKrl, V22Settings()); });
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(init->code, 545u);
    auto scan = SchemeFixture::Raised([&] { g.Scan({}); });
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(scan->code, 32u);
    EXPECT_EQ(scan->message, BBText::kNotInitialized);
    EXPECT_EQ(scan->file, bbmtest::UnitFile(kIdKrl));
}

TEST_F(Schemes, V22WorkspaceOfExactlyTwentyEightPages) {
    sim::HostConfig cfg;
    // Seven kinds of page for four DUTs make 28 pages of 2112 bytes. This size is enough, while
    // one byte less is refused with error 545 in the test above.
    cfg.workspace_bytes = 28 * 2112;
    SchemeFixture g(cfg);
    V22Texts(g.host());
    g.Build(kIdKrl, V22Settings());
    EXPECT_FALSE(g.Scan(kBad));
}

TEST_F(Schemes, V22LongEpiaTextIsCut) {
    std::string longText(300, 'x');
    for (size_t i = 0; i < longText.size(); ++i) longText[i] = (char)('A' + i % 26);
    Build(kIdKrl);
    // The text is replaced after the fixture's Build, which stores the default texts. The second
    // build goes directly to the scheme fixture, because the helper would put the default back.
    f.host().SetSetting(GbbmText::kSettingEpiaInf1, longText);
    f.Build(kIdKrl, V22Settings());
    f.Scan({});
    const u8* epia = Gen(0, 6);
    // The field is filled to its last byte without a terminator. The second text still starts at 8
    // + 252 = 260, so the long one does not run into it.
    EXPECT_EQ(Sub(epia, 8, 252), Bytes(longText.begin(), longText.begin() + 252));
    EXPECT_EQ(Sub(epia, 260, std::strlen(kEpiaInf2)), Bytes(kEpiaInf2, kEpiaInf2 + std::strlen(kEpiaInf2)));
}

}  // namespace
