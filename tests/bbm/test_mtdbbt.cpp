// Linux-MTD-style bad-block table page builder.
#include "bbm/mpf/MtdBbtPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/mpf/NfcRs9Ecc.h"

namespace {

typedef std::vector<u8> Bytes;

const u32 kMain = 2048;
const u32 kSpare = 64;
const u32 kPage = kMain + kSpare;

Bytes BadFlags(u32 blocks, std::initializer_list<u32> bad) {
    Bytes f(blocks, 0);
    for (u32 b : bad) f[b] = 1;
    return f;
}

Bytes Build(MtdBbtCopy copy, const Bytes& flags, const MtdBbtPlacement& where) {
    Bytes page(kPage, 0xEE);
    EXPECT_TRUE(MtdBbtBuildPage(page.data(), kPage, where, copy, flags.data(), (u32)flags.size()));
    return page;
}

// The table written out: 0xFF, then two bits cleared per bad block.
Bytes RefTable(u32 bytes, const Bytes& flags) {
    Bytes t(bytes, 0xFF);
    for (u32 b = 0; b < flags.size(); ++b) {
        if (!flags[b]) continue;
        const u32 byte = b / 4;
        const u32 shift = 2 * (b % 4);
        t[byte] = (u8)(t[byte] & ~(1u << shift) & ~(1u << (shift + 1)));
    }
    return t;
}

Bytes Range(const Bytes& b, size_t from, size_t len) {
    return Bytes(b.begin() + from, b.begin() + from + len);
}

}  // namespace

TEST(MtdBbtPage, Tags) {
    EXPECT_STREQ(kMtdBbtMainTag, "Bbt0");
    EXPECT_STREQ(kMtdBbtMirrorTag, "1tbB");
    EXPECT_EQ(MtdBbtTagOf((const u8*)"Bbt0"), kMtdBbtMain);
    EXPECT_EQ(MtdBbtTagOf((const u8*)"1tbB"), kMtdBbtMirror);
    EXPECT_EQ(MtdBbtTagOf((const u8*)"Bbt1"), kMtdBbtNone);
    EXPECT_EQ(MtdBbtTagOf((const u8*)"\xFF\xFF\xFF\xFF"), kMtdBbtNone);
}

TEST(MtdBbtPage, SpareTagPageWithOneBadBlock) {
    const Bytes flags = BadFlags(2048, {5});
    const Bytes main = Build(kMtdBbtMain, flags, MtdBbtSpareTagPlacement(kMain));
    EXPECT_EQ(main[0], 0xFF);
    EXPECT_EQ(main[1], 0xF3);
    for (u32 i = 2; i < kMain; ++i) ASSERT_EQ(main[i], 0xFF) << i;
    EXPECT_EQ(Range(main, kMain, 8), Bytes({'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0x00}));
    for (u32 i = kMain + 8; i < kPage; ++i) ASSERT_EQ(main[i], 0xFF) << i;

    const Bytes mirror = Build(kMtdBbtMirror, flags, MtdBbtSpareTagPlacement(kMain));
    EXPECT_EQ(Range(mirror, 0, kMain), Range(main, 0, kMain));
    EXPECT_EQ(Range(mirror, kMain, 8), Bytes({'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0x00}));
}

TEST(MtdBbtPage, TableBitsForManyBlocks) {
    const Bytes flags = BadFlags(1000, {0, 3, 4, 250, 251, 999});
    const Bytes page = Build(kMtdBbtMain, flags, MtdBbtSpareTagPlacement(kMain));
    EXPECT_EQ(Range(page, 0, kMain), RefTable(kMain, flags));
    EXPECT_EQ(page[0], 0x3C);   // blocks 0 and 3
    EXPECT_EQ(page[1], 0xFC);   // block 4
    EXPECT_EQ(page[62], 0x0F);  // blocks 250 and 251
    EXPECT_EQ(page[249], 0x3F); // block 999
    EXPECT_EQ(page[250], 0xFF); // beyond the device
    for (u32 b = 0; b < 1000; ++b) EXPECT_EQ(MtdBbtIsBad(page.data(), kMain, b), flags[b] != 0) << b;
}

TEST(MtdBbtPage, OwnPlacement) {
    // Table in the first 512 bytes, six descriptor bytes right behind it.
    const MtdBbtPlacement where = {0, 512, 512, 6};
    const Bytes page = Build(kMtdBbtMain, BadFlags(2048, {2047}), where);
    EXPECT_EQ(page[511], 0x3F);
    EXPECT_EQ(Range(page, 512, 7), Bytes({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
    // Table further into the page, tag in front of it.
    const MtdBbtPlacement inner = {600, 100, 514, 4};
    const Bytes p2 = Build(kMtdBbtMirror, BadFlags(400, {1}), inner);
    EXPECT_EQ(Range(p2, 514, 5), Bytes({'1', 't', 'b', 'B', 0xFF}));
    EXPECT_EQ(p2[600], 0xF3);
    for (u32 i = 0; i < kPage; ++i) {
        if (i != 600 && (i < 514 || i > 517)) {
            ASSERT_EQ(p2[i], 0xFF) << i;
        }
    }
}

TEST(MtdBbtPage, NoCopyWritesNoDescriptor) {
    const Bytes page = Build(kMtdBbtNone, BadFlags(16, {}), MtdBbtSpareTagPlacement(kMain));
    EXPECT_EQ(page, Bytes(kPage, 0xFF));
}

TEST(MtdBbtPage, RefusesWhatDoesNotFit) {
    struct Case {
        const char* name;
        MtdBbtPlacement where;
        u32 blocks;
        u32 bad;
    };
    const Case cases[] = {
        {"bad block beyond the table", {0, 512, 512, 8}, 2049, 2048},
        {"table beyond the page", {100, kPage, 0, 0}, 8, 1},
        {"descriptor beyond the page", {0, 512, kPage - 4, 8}, 8, 1},
        {"descriptor too long", {0, 512, 512, 9}, 8, 1},
    };
    for (const auto& c : cases) {
        Bytes flags(c.blocks, 0);
        flags[c.bad] = 1;
        Bytes page(kPage, 0xEE);
        EXPECT_FALSE(MtdBbtBuildPage(page.data(), kPage, c.where, kMtdBbtMain, flags.data(), c.blocks))
            << c.name;
        EXPECT_EQ(page, Bytes(kPage, 0xEE)) << c.name;
    }
    // A block beyond the table that is good does not matter.
    Bytes flags(2049, 0);
    Bytes page(kPage, 0xEE);
    const MtdBbtPlacement where = {0, 512, 512, 8};
    EXPECT_TRUE(MtdBbtBuildPage(page.data(), kPage, where, kMtdBbtMain, flags.data(), 2049));
}

TEST(MtdBbtPage, MarkBadAndIsBad) {
    Bytes table(4, 0xFF);
    EXPECT_TRUE(MtdBbtMarkBad(table.data(), 4, 6));
    EXPECT_EQ(table, Bytes({0xFF, 0xCF, 0xFF, 0xFF}));
    EXPECT_TRUE(MtdBbtIsBad(table.data(), 4, 6));
    EXPECT_FALSE(MtdBbtIsBad(table.data(), 4, 7));
    EXPECT_FALSE(MtdBbtMarkBad(table.data(), 4, 16));
    EXPECT_FALSE(MtdBbtIsBad(table.data(), 4, 16));
    EXPECT_EQ(table, Bytes({0xFF, 0xCF, 0xFF, 0xFF}));
    // One bit pair of 01 or 10 is not a bad block.
    table[0] = 0xFD;
    EXPECT_FALSE(MtdBbtIsBad(table.data(), 4, 0));
}

// The written page of the multiple-partition writer: table page in the
// main + spare view, sector parity, then the 528-byte sector layout.
TEST(MtdBbtPage, WrittenPageWithSectorParity) {
    struct Case {
        MtdBbtCopy copy;
        const char* tag;
        Bytes parity0;
    };
    const Case cases[] = {
        {kMtdBbtMain, "Bbt0", {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
        {kMtdBbtMirror, "1tbB", {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
    };
    for (const auto& c : cases) {
        Bytes view = Build(c.copy, BadFlags(2048, {}), MtdBbtSpareTagPlacement(kMain));
        ASSERT_TRUE(NfcRs9InsertPageEcc(view.data(), kMain, kSpare));
        Bytes page(kPage, 0xEE);
        ASSERT_TRUE(NfcSectorInterleave(view.data(), page.data(), kMain, kSpare));
        EXPECT_EQ(Range(page, 0, 512), Bytes(512, 0xFF));
        EXPECT_EQ(Range(page, 512, 4), Bytes(c.tag, c.tag + 4));
        EXPECT_EQ(page[516], 0x01);
        EXPECT_EQ(Range(page, 517, 2), Bytes({0xFF, 0xFF}));
        EXPECT_EQ(Range(page, 519, 9), c.parity0);
        // Sectors 1..3: all 0xFF, so their parity is 0xFF too.
        EXPECT_EQ(Range(page, 528, kPage - 528), Bytes(kPage - 528, 0xFF));
    }
    // A bad block shows in the first data bytes of the written page.
    Bytes view = Build(kMtdBbtMain, BadFlags(2048, {5, 1500}), MtdBbtSpareTagPlacement(kMain));
    ASSERT_TRUE(NfcRs9InsertPageEcc(view.data(), kMain, kSpare));
    Bytes page(kPage, 0xEE);
    ASSERT_TRUE(NfcSectorInterleave(view.data(), page.data(), kMain, kSpare));
    EXPECT_EQ(page[1], 0xF3);
    EXPECT_EQ(page[375], 0xFC);  // block 1500: byte 375, bits 0-1
    EXPECT_EQ(Range(page, 512, 4), Bytes({'B', 'b', 't', '0'}));
    EXPECT_NE(Range(page, 519, 9), cases[0].parity0);
}
