// GBBM page formats: the header, partition, EPIA and map pages byte by byte,
// their spare layouts with the sector code, the 2 KB sector form, the 16-bit
// byte order, the socket limits of the maps and the page sizes without a
// layout.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GbbmTestUtil.h"

namespace {

using namespace gbbmtest;
using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

// The terminating NUL is left out, so a test that expects one in the page appends {0x00} itself.
Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}
// The ranges are not checked: at + n has to stay within b. The result is a copy, so it can be
// compared with a literal list of bytes.
Bytes Sub(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + (long)at, b.begin() + (long)(at + n)); }
Bytes Sub(const u8* p, size_t at, size_t n) { return Bytes(p + at, p + at + n); }

// The first number of a pair is the bad block and the second its replacement, which is how the map
// tests below read them: {5, 8189} comes out as block 5 with 8189 - 8000.
std::vector<BadBlockMgr::BadBlkTable> Table(std::initializer_list<std::pair<u32, u32>> e) {
    std::vector<BadBlockMgr::BadBlkTable> t;
    for (auto& p : e) t.push_back({p.first, p.second});
    return t;
}

// ------------------------------------------------------------ builders

TEST(GbbmPcbHeader, Bytes) {
    // The buffer starts as 0x00 so that the 0xFF expected behind the header can only come from the
    // builder.
    Bytes m(64, 0x00);
    GbbmPcbHeaderBuild(m.data(), 64, kGbbmTagUnlocked, 0x12345);
    // The block field holds 16 bits with the low byte first: of 0x12345 just 0x2345 is stored, as
    // 0x45, 0x23. The eight bytes behind it are zero, which makes the header 20 bytes long.
    EXPECT_EQ(Sub(m, 0, 20), Cat({Str("ULOCKPCH"), {0x01, 0x00, 0x45, 0x23}, Filled(8, 0x00)}));
    EXPECT_EQ(Sub(m, 20, 44), Filled(44, 0xFF));
    // The same buffer is built again without clearing it, so the new tag and block number have to
    // replace the old ones. 8190 is 0x1FFE, stored as 0xFE, 0x1F.
    GbbmPcbHeaderBuild(m.data(), 64, kGbbmTagLocked, 8190);
    EXPECT_EQ(Sub(m, 0, 12), Cat({Str("LOCKPCHD"), {0x01, 0x00, 0xFE, 0x1F}}));
}

TEST(XsrPartInfoPage, NoPartitions) {
    Bytes m(512, 0x00);
    // With a count of 0 a null entry pointer is accepted. The 16-byte head is still written with a
    // count field of zero, and the remaining 496 bytes take the fill value.
    EXPECT_EQ(XsrPartInfoPageBuild(m.data(), 512, kXsrPartInfoTag, nullptr, 0, 0xFF), 0u);
    EXPECT_EQ(Sub(m, 0, 16), Cat({Str("XSRPARTI"), {0x00, 0x10, 0x01, 0x00, 0, 0, 0, 0}}));
    EXPECT_EQ(Sub(m, 16, 496), Filled(496, 0xFF));
}

TEST(XsrPartInfoPage, ThirtyOneEntriesFillTheFirstSectorExactly) {
    std::vector<XsrPartEntry> e;
    // Each field of an entry gets a different pattern, so that swapped fields or a wrong byte
    // order show up in the expected bytes.
    for (u32 i = 0; i < 31; ++i) e.push_back({0x01020304u + i, 0xA0u + i, 0x1000u * i, 0x00FF0000u + i});
    Bytes m(1024, 0x00);
    // The head takes 16 bytes and an entry 16 more, so 16 + 31 * 16 = 512: the table ends exactly
    // with the first sector. The return value is the number of entries written.
    EXPECT_EQ(XsrPartInfoPageBuild(m.data(), 1024, kXsrPartInfoTag, e.data(), 31, 0xFF), 31u);
    EXPECT_EQ(Sub(m, 12, 4), Bytes({31, 0, 0, 0}));
    EXPECT_EQ(Sub(m, 16, 16), Bytes({0x04, 0x03, 0x02, 0x01, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x00}));
    // The last entry, index 30, starts at 16 + 16 * 30 = 496. Its id is 0x01020304 + 30 =
    // 0x01020322 and its start 0x1000 * 30 = 0x1E000, both stored low byte first.
    EXPECT_EQ(Sub(m, 496, 16), Bytes({0x22, 0x03, 0x02, 0x01, 0xBE, 0, 0, 0, 0x00, 0xE0, 0x01, 0x00, 0x1E, 0x00,
                                      0xFF, 0x00}));
    EXPECT_EQ(Sub(m, 512, 512), Filled(512, 0xFF));
}

TEST(XsrPartInfoPage, EntriesBeyondTheMainAreaAreLeftOut) {
    std::vector<XsrPartEntry> e(3, XsrPartEntry{1, 2, 3, 4});
    // The last eight bytes lie behind the 40-byte area handed to the builder and serve as a guard.
    Bytes m(40 + 8, 0xEE);
    // After the head and one entry 32 of the 40 bytes are used, and a second entry would need 48.
    // It is dropped whole, not cut, and the return value reports 1 although 3 entries were passed.
    // The eight bytes left over get the fill value, here 0x00.
    EXPECT_EQ(XsrPartInfoPageBuild(m.data(), 40, kXsrPartInfoTag, e.data(), 3, 0x00), 1u);
    EXPECT_EQ(Sub(m, 32, 8), Filled(8, 0x00));
    EXPECT_EQ(Sub(m, 40, 8), Filled(8, 0xEE));  // nothing past the area
}

TEST(GbbmEpia, TextFieldsAndPage) {
    std::string longText;
    for (int i = 0; i < 300; ++i) longText += (char)('a' + i % 26);
    u8 area[kGbbmEpiaAreaBytes];
    // A text field is 252 bytes long. The 300-character text is cut to fill its field without a
    // terminator, while the short one gets a NUL and then 0xFF up to the end of the 512-byte area.
    GbbmEpiaTextSet(area, longText.c_str(), "abc");
    EXPECT_EQ(Sub(area, 0, 252), Bytes(longText.begin(), longText.begin() + 252));
    EXPECT_EQ(Sub(area, 252, 5), Bytes({'a', 'b', 'c', 0x00, 0xFF}));
    EXPECT_EQ(Sub(area, 257, 255), Filled(255, 0xFF));
    // Null and the empty string differ: null leaves the field at 0xFF, an empty string still
    // writes its terminator at byte 252. Both fields held text before, so this also shows that the
    // area is reset on each call.
    GbbmEpiaTextSet(area, nullptr, "");
    EXPECT_EQ(Sub(area, 0, 253), Cat({Filled(252, 0xFF), {0x00}}));

    GbbmEpiaTextSet(area, longText.c_str(), "abc");
    Bytes m(2048, 0x00);
    // The id and the size come first, four bytes each with the low byte first, and push the text
    // area to byte 8. Only 504 of its 512 bytes fit the first sector, so the area's last eight
    // bytes do not reach the page.
    GbbmEpiaPageBuild(m.data(), 2048, 0x11223344, 0x208, area);
    EXPECT_EQ(Sub(m, 0, 8), Bytes({0x44, 0x33, 0x22, 0x11, 0x08, 0x02, 0, 0}));
    EXPECT_EQ(Sub(m, 8, 504), Sub(area, 0, 504));
    EXPECT_EQ(Sub(m, 512, 1536), Filled(1536, 0xFF));
}

TEST(GbbmBmpPage, EmptyMapSectors) {
    Bytes m(2048, 0x00);
    // A map without entries still needs its four-byte head in each of the four sectors, and the
    // null table is allowed because the count is 0.
    EXPECT_EQ(GbbmBmpPageBuild(m.data(), 2048, 4, nullptr, 0, 0, 100, 8000), 0u);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(Sub(m, 512 * s, 4), Bytes({0xFE, 0xFC, 0x01, 0x00}));
        EXPECT_EQ(Sub(m, 512 * s + 4, 508), Filled(508, 0xFF));
    }
}

TEST(GbbmBmpPage, EntriesOfTheAreaInListOrder) {
    // The table mixes blocks below, inside and above the range 1000 to 8000: 5 is too low, 0x1234
    // (4660) and 0x1300 (4864) are inside, and 8100 is too high.
    auto t = Table({{5, 8189}, {0x1234, 8005}, {0x1300, 8006}, {8100, 8100}});
    Bytes m(512, 0x00);
    // An entry is the bad block and then its replacement less the RBA start, 16 bits each with the
    // low byte first. For 0x1234 -> 8005 that gives 34 12 and 8005 - 8000 = 5, so 05 00.
    EXPECT_EQ(GbbmBmpPageBuild(m.data(), 512, 1, t.data(), (u32)t.size(), 1000, 8000, 8000), 2u);
    EXPECT_EQ(Sub(m, 0, 16), Bytes({0xFE, 0xFC, 0x01, 0x00, 0x34, 0x12, 0x05, 0x00, 0x00, 0x13, 0x06, 0x00, 0xFF,
                                    0xFF, 0xFF, 0xFF}));
    // With the range 0 to 1000 the same table yields block 5 alone: 8189 - 8000 = 189 = 0xBD.
    // Block 8100 is in neither map, since a bad block of the reserved area has no user data to
    // redirect.
    EXPECT_EQ(GbbmBmpPageBuild(m.data(), 512, 1, t.data(), (u32)t.size(), 0, 1000, 8000), 1u);
    EXPECT_EQ(Sub(m, 4, 4), Bytes({0x05, 0x00, 0xBD, 0x00}));
}

TEST(GbbmBmpPage, SectorsFillInTurnAndStopAtTheMainArea) {
    std::vector<BadBlockMgr::BadBlkTable> t;
    // A sector holds 4 + 127 * 4 = 512 bytes, so 130 entries fill the first sector and put three
    // into the second.
    for (u32 i = 0; i < 130; ++i) t.push_back({2000 + i, 8004 + i});
    EXPECT_EQ(GbbmMapEntryCount(t.data(), 130, 1000, 8000), 130u);
    // The lower bound belongs to the range: blocks 2100 to 2129 are counted, which makes 30.
    EXPECT_EQ(GbbmMapEntryCount(t.data(), 130, 2100, 8000), 30u);
    Bytes m(2048, 0x00);
    EXPECT_EQ(GbbmBmpPageBuild(m.data(), 2048, 4, t.data(), 130, 1000, 8000, 8000), 130u);
    EXPECT_EQ(Sub(m, 508, 4), Bytes({0x4E, 0x08, 0x82, 0x00}));  // entry 126: 2126 -> 8130
    // Entry 127 opens the second sector behind a head of its own: 2127 is 0x084F and 8131 - 8000
    // is 0x83.
    EXPECT_EQ(Sub(m, 512, 8), Bytes({0xFE, 0xFC, 0x01, 0x00, 0x4F, 0x08, 0x83, 0x00}));
    EXPECT_EQ(Sub(m, 524, 4), Bytes({0x51, 0x08, 0x85, 0x00}));
    EXPECT_EQ(Sub(m, 528, 4), Filled(4, 0xFF));
    // A 512-byte main area holds one sector: the first 127 entries.
    Bytes small(528, 0xEE);
    // Four sectors are asked for but the main area limits them to one. The return value tells the
    // caller that three entries found no room.
    EXPECT_EQ(GbbmBmpPageBuild(small.data(), 512, 4, t.data(), 130, 1000, 8000, 8000), 127u);
    EXPECT_EQ(Sub(small, 512, 16), Filled(16, 0xEE));
}

TEST(GbbmSpare, SmallPageLayoutWithTheSectorCode) {
    std::mt19937 rng(7);
    Bytes main(512);
    for (auto& b : main) b = (u8)rng();
    const auto ecc = HammingModel(main.data(), false);
    // These 13 bytes are shared by the two layouts below. The sector code sits at index 3 to 5 of
    // the tail, here in its plain, not complemented, form.
    const Bytes tail = {0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Kinds 0, 2 and 3 start with a 24-bit field, low byte first: 0x07D002 becomes 02 D0 07. The
    // tail follows at byte 3, so the code lands in bytes 6 to 8.
    for (u8 kind : {0, 2, 3}) {
        Bytes spare(16, 0xFF);
        GbbmSpareSmallPage(spare.data(), 16, main.data(), kind, 0x07D002);
        EXPECT_EQ(spare, Cat({{0x02, 0xD0, 0x07}, tail})) << (int)kind;
    }
    // Kinds 4 to 6 ignore the field value. Their tail begins at byte 0, which puts the code in
    // bytes 3 to 5 and leaves the last three bytes 0xFF.
    for (u8 kind : {4, 5, 6}) {
        Bytes spare(16, 0xFF);
        GbbmSpareSmallPage(spare.data(), 16, main.data(), kind, 0x07D002);
        EXPECT_EQ(spare, Cat({tail, Filled(3, 0xFF)})) << (int)kind;
    }
    Bytes spare(16, 0xFF);
    // Kind 1 has no small-page layout, so the spare stays as the caller filled it.
    GbbmSpareSmallPage(spare.data(), 16, main.data(), 1, 0x07D002);
    EXPECT_EQ(spare, Filled(16, 0xFF));
    // The field is a page number: the first or last block times the pages per block. Kind 0 gives
    // 8000 * 64 = 512000, kind 2 uses the last block, 8191, and kind 3 adds 2 to the value of kind
    // 0.
    EXPECT_EQ(GbbmSpareSmallPageField(0, 8000, 8192, 64), 512000u);
    EXPECT_EQ(GbbmSpareSmallPageField(2, 8000, 8192, 64), 8191u * 64u);
    EXPECT_EQ(GbbmSpareSmallPageField(3, 8000, 8192, 64), 512002u);
    // 0x40000 * 64 is 0x1000000, one more than 24 bits can hold, so the cut value keeps just the
    // added 2.
    EXPECT_EQ(GbbmSpareSmallPageField(3, 0x40000, 0x80000, 64), 2u);  // 24 bits
}

TEST(GbbmSpare, SixteenBitAndLargePageLayouts) {
    Bytes s(32, 0xFF);
    GbbmSpareSmallPage16(s.data(), 32);
    Bytes want(32, 0xFF);
    // A 16-bit small page has 32 spare bytes, and the 0xFE stands at byte 5 of both 16-byte
    // halves. The large-page layout below sets it once for the whole spare.
    want[5] = want[21] = 0xFE;
    EXPECT_EQ(s, want);
    Bytes l(64, 0xFF);
    GbbmSpareLargePage(l.data(), 64);
    EXPECT_EQ(Sub(l, 0, 8), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(Sub(l, 8, 56), Filled(56, 0xFF));
}

TEST(Gbbm2kForm, SectorsSlotsAndComplementedCodes) {
    std::mt19937 rng(3);
    Bytes a(2112), b(2112);
    for (auto& x : a) x = (u8)rng();
    for (auto& x : b) x = (u8)rng();
    // The plan starts zeroed, and a null sector or slot means 0xFF in the page. Sector 3 and slot
    // 3 are left null to cover that case.
    Gbbm2kPlan plan = {};
    plan.sector[0] = plan.sector[1] = a.data();
    plan.sector[2] = b.data() + 512;
    // Head-only copies the first four bytes of the source sector and leaves the other 508 at 0xFF.
    plan.head_only[2] = true;
    plan.slot[0] = plan.slot[1] = a.data() + 2048;
    plan.slot[2] = b.data() + 2048;
    Bytes page(2112, 0x00);
    Gbbm2kCompose(page.data(), 2112, plan, true);
    EXPECT_EQ(Sub(page, 0, 512), Sub(a, 0, 512));
    EXPECT_EQ(Sub(page, 512, 512), Sub(a, 0, 512));
    EXPECT_EQ(Sub(page, 1024, 512), Cat({Sub(b, 512, 4), Filled(508, 0xFF)}));
    EXPECT_EQ(Sub(page, 1536, 512), Filled(512, 0xFF));
    const auto e0 = HammingModel(a.data(), true);
    // The code has to be taken from the composed page, not from b: sector 2 consists of four
    // copied bytes and 508 bytes of 0xFF, and a code over the source sector would not match it.
    const auto e2 = HammingModel(page.data() + 1024, true);
    // Bytes 8 to 10 of the slot are replaced by the code; the eight bytes before and the five
    // after come from the source slot.
    EXPECT_EQ(Sub(page, 2048, 16), Cat({Sub(a, 2048, 8), {e0[0], e0[1], e0[2]}, Sub(a, 2059, 5)}));
    EXPECT_EQ(Sub(page, 2064, 16), Sub(page, 2048, 16));
    EXPECT_EQ(Sub(page, 2080, 16), Cat({Sub(b, 2048, 8), {e2[0], e2[1], e2[2]}, Sub(b, 2059, 5)}));
    EXPECT_EQ(Sub(page, 2096, 16), Filled(16, 0xFF));  // no slot, no code
    // Without codes the slots are plain copies; a short buffer is not overrun.
    Bytes shortPage(2060, 0x00);
    Gbbm2kCompose(shortPage.data(), 2060, plan, false);
    // 2060 is 2048 + 12, so the first slot is cut after twelve bytes. Its bytes 8 to 10 now hold
    // the source's own values, where the call with codes replaced them.
    EXPECT_EQ(Sub(shortPage, 2048, 12), Sub(a, 2048, 12));
}

// ------------------------------------------------------------ pages as the schemes build them

class Pages : public ::testing::Test {
protected:
    // Can be called again within a test: the fixture then holds the new scheme. Pages exist after
    // the Scan that follows, not after Build alone.
    GbbmVolume& Build(u32 id, const Geometry& g = kLarge8, const Areas& a = Areas()) {
        UseGeometry(f, g);
        V22Texts(f.host());
        bbmtest::Settings s = id == kIdKrl || id == kIdTolv ? V22Settings(a) : V2Settings(a);
        // The UPCB variant refuses to initialise without this setting; 0 takes the LPCB's image
        // sectors from logical block U + 2.
        if (id == kIdGbbm2Upcb) s.push_back({GbbmText::kSettingLpcbLocation, 0});
        f.Build(id, s);
        return *dynamic_cast<GbbmVolume*>(f.scheme());
    }
    // The v2.2 and v2 classes have no common accessor for the generated pages, so the type of the
    // built scheme decides which one is asked. The pointer leads into the scheme's own pages; copy
    // the bytes before another Scan or Build.
    const u8* Gen(u32 d, u32 kind) {
        if (auto* v22 = dynamic_cast<GbbmV22Scheme*>(f.scheme())) return v22->GeneratedPageGet(d, kind);
        return dynamic_cast<GbbmV2Scheme*>(f.scheme())->GeneratedPageGet(d, kind);
    }
    SchemeFixture f;
};

TEST_F(Pages, V22HeadersPartitionAndEpiaOnLargePages) {
    Build(kIdKrl);
    f.Scan({});
    // Without bad blocks the UPCBs are 8002 and 8003. Kind 0 is the header written to the first
    // one and names the second, 8003 = 0x1F43; kind 5 is the reverse.
    EXPECT_EQ(Sub(Gen(0, 0), 0, 20), Cat({Str("ULOCKPCH"), {0x01, 0x00, 0x43, 0x1F}, Filled(8, 0)}));  // 8003
    EXPECT_EQ(Sub(Gen(0, 2), 0, 12), Cat({Str("LOCKPCHD"), {0x01, 0x00, 0xFE, 0x1F}}));             // 8190
    EXPECT_EQ(Sub(Gen(0, 5), 0, 12), Cat({Str("ULOCKPCH"), {0x01, 0x00, 0x42, 0x1F}}));             // 8002
    EXPECT_EQ(Sub(Gen(0, 0), 20, 2028), Filled(2028, 0xFF));
    const u8* part = Gen(1, 1);
    EXPECT_EQ(Sub(part, 0, 16), Cat({Str("XSRPARTI"), {0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0}}));
    const XsrPartEntry p1 = TestPartition(1);
    // Entry 1 starts at 16 + 16 = 32. The expected bytes assume that the test partition's id fits
    // 16 bits and its other fields 8 bits.
    EXPECT_EQ(Sub(part, 32, 16), Bytes({(u8)p1.id, (u8)(p1.id >> 8), 0, 0, (u8)p1.attribute, 0, 0, 0, (u8)p1.start, 0,
                                        0, 0, (u8)p1.length, 0, 0, 0}));
    EXPECT_EQ(Sub(part, 48, 2000), Filled(2000, 0xFF));
    const u8* epia = Gen(2, 6);
    EXPECT_EQ(Sub(epia, 0, 8), Bytes({0x41, 0x49, 0x50, 0x45, 0x08, 0x02, 0x00, 0x00}));
    EXPECT_EQ(Sub(epia, 8, std::strlen(kEpiaInf1) + 1), Cat({Str(kEpiaInf1), {0x00}}));
    // The second text starts at 8 + 252 = 260 no matter how long the first one is.
    EXPECT_EQ(Sub(epia, 260, std::strlen(kEpiaInf2) + 1), Cat({Str(kEpiaInf2), {0x00}}));
    EXPECT_EQ(Sub(epia, 512, 1536), Filled(1536, 0xFF));
    for (u32 k = 0; k < 7; ++k)  // spare layout 3 on every kind
        EXPECT_EQ(Sub(Gen(3, k), 2048, 64), Cat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, Filled(58, 0xFF)})) << k;
}

TEST_F(Pages, V2LockedHeaderNamesItsOwnBlock) {
    Build(kIdGbbm2);
    // With 8191 bad the LPCB moves down to 8190. Version 2 has a single LPCB, so its header names
    // the block it stands in, where v2.2 names the second LPCB.
    f.Scan({{0, {8191}}});
    EXPECT_EQ(Sub(Gen(0, 2), 0, 12), Cat({Str("LOCKPCHD"), {0x01, 0x00, 0xFE, 0x1F}}));  // 8190
    EXPECT_EQ(Sub(Gen(0, 0), 0, 12), Cat({Str("ULOCKPCH"), {0x01, 0x00, 0x41, 0x1F}}));  // 8001
    EXPECT_EQ(Sub(Gen(0, 1), 0, 2048), Filled(2048, 0xFF));                              // no content in v2
}

TEST_F(Pages, MapsOfASocketWithoutBadBlocks) {
    Build(kIdKrl);
    f.Scan({});
    for (u32 kind : {3u, 4u})
        for (u32 s = 0; s < 4; ++s)
            EXPECT_EQ(Sub(Gen(0, kind), 512 * s, 512), Cat({{0xFE, 0xFC, 0x01, 0x00}, Filled(508, 0xFF)}));
    Build(kIdGbbm2);
    f.Scan({});
    EXPECT_EQ(Sub(Gen(0, 3), 0, 512), Cat({{0xFE, 0xFC, 0x01, 0x00}, Filled(508, 0xFF)}));
    EXPECT_EQ(Sub(Gen(0, 3), 512, 1536), Filled(1536, 0xFF));  // v2: one sector
}

TEST_F(Pages, MapEntriesCarryTheReplacementLessTheRbaStart) {
    Build(kIdKrl);
    f.Scan({{0, {500, 0x1234, 8004}}});  // 8004 is skipped by the upward front
    // Blocks 8000 to 8003 are specials and 8004 is bad, so 4660 goes to 8005 and the map stores 5.
    // Block 500 is locked and is replaced from the top: 8191 and 8190 are specials, which leaves
    // 8189, stored as 0xBD.
    EXPECT_EQ(Sub(Gen(0, 3), 0, 12), Bytes({0xFE, 0xFC, 0x01, 0x00, 0x34, 0x12, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Sub(Gen(0, 4), 0, 12), Bytes({0xFE, 0xFC, 0x01, 0x00, 0xF4, 0x01, 0xBD, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Pages, SixteenBitPagesFollowHostOption8) {
    for (bool highFirst : {false, true}) {
        SCOPED_TRACE(highFirst);
        SchemeFixture g;
        // The option is set before the scheme is built and scanned, so a fresh fixture is used for
        // each order.
        g.host().Config().options[8] = highFirst;
        UseGeometry(g, kLarge16);
        V22Texts(g.host());
        g.Build(kIdKrl, V22Settings());
        g.Scan({});
        const u8* k0 = dynamic_cast<GbbmV22Scheme*>(g.scheme())->GeneratedPageGet(0, 0);
        if (!highFirst) {
            // With the low byte first, the two bytes of each 16-bit word change places: "UL"
            // becomes "LU", 43 1F becomes 1F 43, and the 0xFE of the spare moves from byte 5 to
            // byte 4.
            EXPECT_EQ(Sub(k0, 0, 12), Cat({Str("LUCOPKHC"), {0x00, 0x01, 0x1F, 0x43}}));
            EXPECT_EQ(Sub(k0, 2048, 8), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}));
        } else {
            EXPECT_EQ(Sub(k0, 0, 12), Cat({Str("ULOCKPCH"), {0x01, 0x00, 0x43, 0x1F}}));
            EXPECT_EQ(Sub(k0, 2048, 8), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
        }
    }
}

TEST_F(Pages, SmallPageSparesOnAnEightBitBus) {
    Build(kIdKrl, kSmall8);
    f.Scan({});
    // The code is recomputed from the generated main area, so the check ties the spare to the data
    // it was built with.
    auto tail = [&](const u8* page) {
        const auto e = HammingModel(page, false);
        return Bytes({0xFE, 0xFF, 0xFF, e[0], e[1], e[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    };
    EXPECT_EQ(Sub(Gen(0, 3), 512, 16), Cat({{0x02, 0xD0, 0x07}, tail(Gen(0, 3))}));  // 8000 * 64 + 2
    EXPECT_EQ(Sub(Gen(0, 0), 512, 16), Cat({{0x00, 0xD0, 0x07}, tail(Gen(0, 0))}));  // 8000 * 64
    EXPECT_EQ(Sub(Gen(0, 2), 512, 16), Cat({{0xC0, 0xFF, 0x07}, tail(Gen(0, 2))}));  // 8191 * 64
    EXPECT_EQ(Sub(Gen(0, 4), 512, 16), Cat({tail(Gen(0, 4)), Filled(3, 0xFF)}));
    EXPECT_EQ(Sub(Gen(0, 1), 512, 16), Filled(16, 0xFF));  // the partition page: no spare layout
    EXPECT_EQ(Sub(Gen(0, 3), 4, 508), Filled(508, 0xFF));  // one map sector on a 512-byte page
}

TEST_F(Pages, SmallPageSparesOnASixteenBitBus) {
    for (bool highFirst : {false, true}) {
        SchemeFixture g;
        g.host().Config().options[8] = highFirst;
        UseGeometry(g, kSmall16);
        V22Texts(g.host());
        g.Build(kIdKrl, V22Settings());
        g.Scan({});
        const u8* k0 = dynamic_cast<GbbmV22Scheme*>(g.scheme())->GeneratedPageGet(0, 0);
        Bytes want(32, 0xFF);
        // The marks belong at bytes 5 and 21; swapping the bytes of each word moves them to 4 and
        // 20.
        want[highFirst ? 5 : 4] = want[highFirst ? 21 : 20] = 0xFE;
        EXPECT_EQ(Sub(k0, 1024, 32), want) << highFirst;
    }
}

TEST_F(Pages, SmallPageSparesOfTheV2SchemesOnASixteenBitBus) {
    // Plain v2 keeps the 16-bit small page's spare 0xFF; the UPCB variant
    // writes the small-page layout there too.
    Build(kIdGbbm2, kSmall16);
    f.Scan({});
    EXPECT_EQ(Sub(Gen(0, 0), 1024, 32), Filled(32, 0xFF));
    Build(kIdGbbm2Upcb, kSmall16);
    f.Scan({});
    Bytes natural(Gen(0, 0), Gen(0, 0) + 1056);
    // The page is stored with swapped bytes. Undoing the swap first matters for the code as well,
    // since it was calculated over the data in natural order.
    for (size_t i = 0; i + 1 < natural.size(); i += 2) std::swap(natural[i], natural[i + 1]);
    const auto e = HammingModel(natural.data(), false);
    EXPECT_EQ(Sub(natural, 1024, 16), Bytes({0x00, 0xD0, 0x07, 0xFE, 0xFF, 0xFF, e[0], e[1], e[2], 0x00, 0x00, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Pages, RepeatedBuildsGiveTheSameBytes) {
    for (const Geometry* g : {&kLarge8, &kLarge16, &kSmall8, &kSmall16})
        for (u32 id : {kIdGbbm2, kIdGbbm2Upcb, kIdKrl}) {
            SCOPED_TRACE(std::string(g->name) + " " + std::to_string(id));
            Build(id, *g);
            // One DUT has a bad block in the locked, the unlocked and the special area, another
            // loses the top block, and two have none.
            const bbmtest::BadBlocks bad = {{0, {500, 2000, 8001}}, {2, {8191}}};
            f.Scan(bad);
            const u32 kinds = id == kIdKrl ? 7 : 5;
            std::vector<Bytes> first;
            // The pages are copied out before the second scan, because the scheme writes the
            // rebuilt ones into its own storage. Both loops run in the same order, so first[i++]
            // meets its counterpart.
            for (u32 d = 0; d < 4; ++d)
                for (u32 k = 0; k < kinds; ++k) first.push_back(Bytes(Gen(d, k), Gen(d, k) + PageBytes(*g)));
            f.Scan(bad);
            size_t i = 0;
            for (u32 d = 0; d < 4; ++d)
                for (u32 k = 0; k < kinds; ++k) EXPECT_EQ(Bytes(Gen(d, k), Gen(d, k) + PageBytes(*g)), first[i++]);
        }
}

// ------------------------------------------------------------ socket limits

std::vector<u32> Range(u32 from, u32 n) {
    std::vector<u32> r;
    for (u32 i = 0; i < n; ++i) r.push_back(from + i);
    return r;
}
std::vector<u32> Join(std::vector<u32> a, const std::vector<u32>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The geometry has to be one of the shared constants, since the test compares its address. The
// flag built tells whether DUT index 0 gets its pages.
struct LimitCase {
    const char* name;
    u32 id;
    const Geometry* geometry;
    Areas areas;
    std::vector<u32> bad;  // DUT index 0
    bool built;
};

TEST_F(Pages, MapLimitsPerSocket) {
    // 254 replacements and six specials need 260 blocks, more than the 192 of the default reserved
    // area, so the v2.2 cases get 392.
    Areas wide;
    wide.rba_start = 7800;
    wide.rba_size = 392;
    // Two limits apply. The first is the number of bad blocks of both maps together, 127 in v2 and
    // 254 in v2.2: 100 + 28 fails in v2 although neither map is full. The second is the room in a
    // single map: on a 512-byte page 50 + 127 passes, while 128 in one map fails with a far
    // smaller total than 254.
    const std::vector<LimitCase> cases = {
        {"v2 with 127", kIdGbbm2, &kLarge16, Areas(), Join(Range(100, 100), Range(2000, 27)), true},
        {"v2 with 128", kIdGbbm2, &kLarge16, Areas(), Join(Range(100, 100), Range(2000, 28)), false},
        {"v2.2 with 254", kIdKrl, &kLarge8, wide, Join(Range(100, 127), Range(2000, 127)), true},
        {"v2.2 with 255", kIdKrl, &kLarge8, wide, Join(Range(100, 127), Range(2000, 128)), false},
        // A 512-byte page carries one map sector: 127 entries per map.
        {"v2.2 small page, 127 unlocked", kIdKrl, &kSmall8, Areas(), Join(Range(100, 50), Range(2000, 127)), true},
        {"v2.2 small page, 128 unlocked", kIdKrl, &kSmall8, Areas(), Range(2000, 128), false},
        {"v2.2 small page, 128 locked", kIdKrl, &kSmall16, Areas(), Range(100, 128), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture g;
        UseGeometry(g, *c.geometry);
        V22Texts(g.host());
        g.Build(c.id, c.id == kIdKrl ? V22Settings(c.areas) : V2Settings(c.areas));
        // False means that the power-up goes on: the default answer to the failure report lets the
        // job continue with the other DUTs.
        EXPECT_FALSE(g.Scan({{0, c.bad}, {1, {}}}));
        auto gen = [&](u32 d, u32 k) {
            if (auto* v = dynamic_cast<GbbmV22Scheme*>(g.scheme())) return v->GeneratedPageGet(d, k);
            return dynamic_cast<GbbmV2Scheme*>(g.scheme())->GeneratedPageGet(d, k);
        };
        // The message counts DUTs from 1, whereas the scan list and the page accessor count from
        // 0.
        const std::string line = Fmt(GbbmText::kMapTooSmall, (int)c.bad.size(), 1);
        const bool posted = std::find(g.Events().begin(), g.Events().end(), line) != g.Events().end();
        EXPECT_EQ(posted, !c.built);
        ASSERT_EQ(g.host().FailReports().size(), c.built ? 0u : 1u);
        if (!c.built) {
            const auto& r = g.host().FailReports()[0];
            EXPECT_EQ(r.op, 6u);
            EXPECT_EQ(r.dut_mask, 1u);
            EXPECT_EQ(r.address, 0u);
            EXPECT_EQ(r.data, 1u);
        }
        const u32 bytes = PageBytes(*c.geometry);
        // A DUT over the limit keeps 0xFF in its generated header page instead of a header with a
        // cut map.
        EXPECT_EQ(Bytes(gen(0, 0), gen(0, 0) + bytes) == Filled(bytes, 0xFF), !c.built);
        EXPECT_NE(Bytes(gen(1, 0), gen(1, 0) + bytes), Filled(bytes, 0xFF));  // the other DUT is built
        if (c.built && c.geometry == &kLarge8) {
            // The unlocked map's 127th entry (2126 -> 7800 + 130) ends its first sector.
            EXPECT_EQ(Sub(gen(0, 3), 508, 8), Bytes({0x4E, 0x08, 0x82, 0x00, 0xFE, 0xFC, 0x01, 0x00}));
        }
    }
}

TEST_F(Pages, MapLimitAnsweredWithStopStopsThePowerUp) {
    SchemeFixture g;
    // The host now answers the report with stop, which makes Scan return true. DUT index 3 appears
    // as 4 in the message and as bit 3, value 8, in the mask.
    g.host().Config().fail_report_answer = false;
    V22Texts(g.host());
    g.Build(kIdGbbm2, V2Settings());
    EXPECT_TRUE(g.Scan({{3, Range(100, 128)}}));
    EXPECT_EQ(g.Events().back(), Fmt(GbbmText::kMapTooSmall, 128, 4));
    EXPECT_EQ(g.host().FailReports().back().dut_mask, 8u);
}

// ------------------------------------------------------------ page sizes without a layout

TEST_F(Pages, PageSizesWithoutALayout) {
    struct Case {
        u32 id;
        Geometry g;
        const char* message;
        int debugSize;  // the page size the debug line names; 0: none
    };
    const std::vector<Case> cases = {
        {kIdGbbm2, {"256x8", 256, 8, 8}, GbbmText::kUnderDevelopment, 0},
        {kIdKrl, {"256x16", 256, 8, 16}, GbbmText::kUnderDevelopment, 0},
        {kIdGbbm2, {"4096x8", 4096, 128, 8}, GbbmText::kNoSpareLayout, 4096},
        {kIdKrl, {"4096x8", 4096, 128, 8}, GbbmText::kNoSpareLayout, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g.name);
        SchemeFixture g;
        UseGeometry(g, c.g);
        V22Texts(g.host());
        g.Build(c.id, c.id == kIdKrl ? V22Settings() : V2Settings());
        g.DebugClear();
        // Build succeeds with these page sizes. The error comes from the scan, because the pages
        // and their spares are generated at power-up.
        auto e = SchemeFixture::Raised([&] { g.Scan({}); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 552u);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        if (c.debugSize) {
            EXPECT_NE(g.Debug().find(Fmt(GbbmText::kPageSizeDebug, c.debugSize)), std::string::npos);
        }
    }
}

// The large-page spare writer refuses a kind the scheme does not generate.
class ProbeV22 : public GbbmV22Scheme {
public:
    // The arguments are filled in by hand, so the spare writer can be called without settings, a
    // scan or generated pages. The path given here is what a raised error reports as its file.
    explicit ProbeV22(FlashProgAPI* api)
        : GbbmV22Scheme(Args(api), "..\\Probe") {}
    static BB_SCHEME_ARGS Args(FlashProgAPI* api) {
        BB_SCHEME_ARGS a{};
        a.dev_blocks = 8192;
        a.img_blocks = 8192;
        a.pages_per_blk = 64;
        a.blk_bad_max = 160;
        a.mainarea_words = 2048;
        a.spare_words = 64;
        a.api_p = api;
        a.data_width = 8;
        return a;
    }
    using GbbmVolume::SetSpareAreaValuesLargeDW;
};

TEST_F(Pages, LargePageSpareRefusesAKindOutsideTheTable) {
    ProbeV22 probe(&f.host());
    Bytes page(2112, 0xFF);
    // Kind 6 is the last one accepted and 7 the first one refused, which pins the upper end of the
    // table.
    probe.SetSpareAreaValuesLargeDW(page.data(), page.data() + 2048, 6);
    EXPECT_EQ(page[2048 + 5], 0xFE);
    f.DebugClear();
    auto e = SchemeFixture::Raised([&] { probe.SetSpareAreaValuesLargeDW(page.data(), page.data() + 2048, 7); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->message, GbbmText::kNotSpecialBlock);
    EXPECT_EQ(e->file, "..\\Probe");
    EXPECT_NE(f.Debug().find(Fmt(GbbmText::kSpecialBlockDebug, 7)), std::string::npos);
}

}  // namespace
