// The MediaTek spare codes against a bit-serial reference, the spare layouts
// of both versions on large and small pages, and the table pages.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/ftl/mtk/MtkSpare.h"
#include "bbm/ftl/mtk/MtkText.h"

namespace {

using Bytes = std::vector<u8>;

// E: bit j the parity of the data bits whose address has bit j clear; O: set.
void Reference(const Bytes& d, u32 bits, u32& e, u32& o) {
    // Clear data bits contribute nothing, so all-zero data gives e = o = 0. Each set bit toggles
    // exactly one of the two words at every position j.
    e = o = 0;
    for (u32 a = 0; a < 8 * d.size(); ++a) {
        if (((u32)d[a / 8] >> (a % 8) & 1u) == 0) continue;
        for (u32 j = 0; j < bits; ++j) {
            // The bit address is a = 8 * byte + bit. With a = 5 (binary 101), o toggles at bits 0
            // and 2, and e at bit 1 and at every higher bit below `bits`.
            if (a >> j & 1u)
                o ^= 1u << j;
            else
                e ^= 1u << j;
        }
    }
}

// Bytes start as 0xFF, so kind 0 and any kind outside 0..5 return all ones. Kinds 3 and 4 clear a
// single bit at either end, which exercises the highest and the lowest bit address.
Bytes Data(size_t n, int kind) {
    Bytes d(n, 0xFF);
    for (size_t i = 0; i < n; ++i) {
        switch (kind) {
        case 0: break;                                    // all ones
        case 1: d[i] = 0; break;                          // all zeros
        case 2: d[i] = (u8)(i * 37u + 11u); break;        // a running pattern
        case 3: d[i] = i == n - 1 ? 0x7F : 0xFF; break;   // last bit flipped
        case 4: d[i] = i == 0 ? 0xFE : 0xFF; break;       // first bit flipped
        case 5: d[i] = (u8)((i * i) ^ (i >> 3)); break;
        }
    }
    return d;
}

// Uniform data has an even number of ones in every address half, so all parities are 0. GetECCVal
// stores them plainly, while the ECC2 codes store them inverted: 0x7FF << 12 | 0x7FF is 0x7FF7FF,
// the bytes 7F F7 FF.
TEST(MtkCodes, KnownAnswers) {
    u8 e4[4];
    mtk::GetECCVal(Bytes(512, 0xFF).data(), e4);
    EXPECT_EQ(Bytes(e4, e4 + 4), (Bytes{0, 0, 0, 0}));
    u8 e3[3];
    mtk::make_ecc_256_ECC2(e3, Bytes(256, 0xFF).data());
    EXPECT_EQ(Bytes(e3, e3 + 3), (Bytes{0x7F, 0xF7, 0xFF}));
    mtk::make_ecc_256_ECC2(e3, Bytes(256, 0x00).data());
    EXPECT_EQ(Bytes(e3, e3 + 3), (Bytes{0x7F, 0xF7, 0xFF}));
    u8 e2[2];
    mtk::make_ecc_8_ECC2(e2, Bytes(8, 0xFF).data());
    EXPECT_EQ(Bytes(e2, e2 + 2), (Bytes{0x7F, 0x7F}));
}

TEST(MtkCodes, AgreeWithBitSerialReference) {
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        u32 e, o;
        const Bytes s512 = Data(512, kind);
        // 512 bytes are 4096 bits, hence 12 address bits; the 256-byte sector below needs 11.
        Reference(s512, 12, e, o);
        u8 v1[4];
        mtk::GetECCVal(s512.data(), v1);
        EXPECT_EQ(Bytes(v1, v1 + 4), (Bytes{(u8)(e & 0xFF), (u8)(e >> 8), (u8)(o & 0xFF), (u8)(o >> 8)}));

        const Bytes s256 = Data(256, kind);
        Reference(s256, 11, e, o);
        e ^= 0x7FF;
        o ^= 0x7FF;
        u8 v2[3];
        mtk::make_ecc_256_ECC2(v2, s256.data());
        // Two 11-bit parities go into three bytes, high byte first. Bits 11 and 23 stay clear
        // because each parity has only 11 bits.
        const u32 packed = e << 12 | o;
        EXPECT_EQ(Bytes(v2, v2 + 3), (Bytes{(u8)(packed >> 16), (u8)(packed >> 8), (u8)packed}));

        const Bytes s8 = Data(8, kind);
        // 64 data bits need only 6 address bits. The seventh is clear in every address, so bit 6
        // of e is the parity of all the data and bit 6 of o stays 0, becoming 1 after the
        // inversion.
        Reference(s8, 7, e, o);
        u8 v3[2];
        mtk::make_ecc_8_ECC2(v3, s8.data());
        EXPECT_EQ(Bytes(v3, v3 + 2), (Bytes{(u8)(e ^ 0x7F), (u8)(o ^ 0x7F)}));
    }
    for (u32 v = 0; v < 256; ++v) EXPECT_EQ(mtk::XORTable[v], (u8)(__builtin_popcount(v) & 1)) << v;
}

// Where each layout puts its codes, the value and the checksum.
TEST(MtkCodes, SpareLayouts) {
    struct Case {
        u32 mainWords, spareBytes;
        bool v2, pattern;
        std::vector<std::pair<u32, u32>> codeAt;  // (spare offset, main offset of the coded data)
        int valueAt;                              // -1: none
        bool checksum;
    };
    // Version-2 rows list one entry per 512 bytes, though it stands for two 3-byte codes: {24,
    // 512} puts main bytes 512..767 at spare 24..26 and 768..1023 at 27..29. Pattern rows on large
    // pages code just the first two sectors.
    const Case cases[] = {
        {2048, 64, false, false, {{44, 0}, {48, 512}, {52, 1024}, {56, 1536}}, -1, true},
        {2048, 64, false, true, {{8, 0}, {24, 512}}, 4, false},
        {512, 16, false, false, {{8, 0}}, -1, true},
        {512, 16, false, true, {{0, 0}}, 12, false},
        {2048, 64, true, false, {{8, 0}, {24, 512}, {40, 1024}, {56, 1536}}, -1, false},
        {2048, 64, true, true, {{8, 0}, {24, 512}}, -1, false},
        {512, 16, true, false, {{8, 0}}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mainWords << (c.v2 ? " v2" : " v1") << (c.pattern ? " pattern" : ""));
        const mtk::PageGeometry g{c.mainWords, c.mainWords, c.spareBytes};
        ASSERT_TRUE(g.Supported());
        const Bytes main = Data(c.mainWords, 2);
        Bytes spare(c.spareBytes), before;
        // Every spare byte starts with a different value, so a write to the wrong offset shows up
        // in the comparison of the whole spare.
        for (u32 i = 0; i < c.spareBytes; ++i) spare[i] = (u8)(0xA0 + i);
        before = spare;
        if (c.v2)
            mtk::SpareV2Write(g, main.data(), spare.data(), c.pattern);
        else
            mtk::SpareV1Write(g, main.data(), spare.data(), c.pattern, 0x01020304);
        Bytes want = before;
        for (const auto& [at, from] : c.codeAt) {
            if (c.v2) {
                mtk::make_ecc_256_ECC2(&want[at], main.data() + from);
                mtk::make_ecc_256_ECC2(&want[at + 3], main.data() + from + 256);
                // The 8 bytes ahead of the sector codes get a code of their own: for at = 24,
                // spare 16..23 are coded into 30..31. Those 8 bytes still hold their initial
                // values here.
                if (c.pattern) mtk::make_ecc_8_ECC2(&want[at + 6], &want[at - 8]);
            } else {
                mtk::GetECCVal(main.data() + from, &want[at]);
            }
        }
        // 0x01020304 in little-endian order is 4, 3, 2, 1, which is 4 - i.
        if (c.valueAt >= 0)
            for (u32 i = 0; i < 4; ++i) want[(u32)c.valueAt + i] = (u8)(4 - i);
        // This has to follow the codes, because they are part of the sum. A 64-byte spare sums its
        // first 31 little-endian words and keeps the low 16 bits in bytes 62..63.
        if (c.checksum) {
            u32 sum = 0;
            for (u32 w = 0; w + 1 < c.spareBytes / 2; ++w) sum += (u32)want[2 * w] | (u32)want[2 * w + 1] << 8;
            want[c.spareBytes - 2] = (u8)sum;
            want[c.spareBytes - 1] = (u8)(sum >> 8);
        }
        EXPECT_EQ(spare, want);
    }
    EXPECT_FALSE((mtk::PageGeometry{2048, 2048, 32}.Supported()));
    EXPECT_FALSE((mtk::PageGeometry{256, 256, 8}.Supported()));
}

TEST(MtkPages, ReserveTableChecksumCoversItsFillers) {
    // The pieces adjoin: 10 entries of 12 bytes from 8 end at 128, the 0xFF filler runs to 144, 4
    // more entries end at 192, and the zero filler runs to the checksum at 268.
    const mtk::ReserveTableLayout lay{4, {{8, 10}, {144, 4}}, {{128, 16, 0xFF}, {192, 76, 0}}, 268};
    Bytes page(2112, 0x33);
    u32 entries[14][3] = {};
    entries[0][0] = 8, entries[0][1] = 28, entries[0][2] = 37;
    mtk::ReserveTableWrite(page.data(), lay, entries, 2);
    u32 sum = 0;
    // 67 words are bytes 0..267, so the sum stops just before the checksum itself.
    for (u32 w = 0; w < 67; ++w)
        sum += (u32)page[4 * w] | (u32)page[4 * w + 1] << 8 | (u32)page[4 * w + 2] << 16 | (u32)page[4 * w + 3] << 24;
    EXPECT_EQ(mtk::Sum32LE(page.data(), 67), sum);
    EXPECT_EQ(page[268], (u8)sum);
    EXPECT_EQ(page[271], (u8)(sum >> 24));
    // The image's first word, the fillers and the bytes after the checksum.
    EXPECT_EQ(page[0], 0x33);
    EXPECT_EQ(page[4], 2);
    EXPECT_EQ(page[8], 8);
    EXPECT_EQ(page[12], 28);
    EXPECT_EQ(page[16], 37);
    for (u32 i = 128; i < 144; ++i) EXPECT_EQ(page[i], 0xFF) << i;
    for (u32 i = 192; i < 268; ++i) EXPECT_EQ(page[i], 0x00) << i;
    EXPECT_EQ(page[272], 0x33);
    // 0x33333333 + 2 + 8 + 28 + 37 + 4 x 0xFFFFFFFF, modulo 2^32.
    EXPECT_EQ(sum, (u32)(0x33333333u + 2u + 8u + 28u + 37u + 4u * 0xFFFFFFFFu));
}

TEST(MtkPages, PartitionTableFlagsAndCount) {
    Bytes page(2112, 0x44);
    // Entry j has its block at 8 + 16 * j and its tag 4 bytes later, so flags[3] shows at 60 and
    // flags[9] at 156.
    const u32 blocks[10] = {4, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    const u32 flags[10] = {1, 2, 0, 1, 0, 0, 0, 0, 0, 2};
    mtk::PartitionTableWrite(page.data(), {10, 16, 160, 2, false}, blocks, flags, 0xFFFFFFFFu);
    EXPECT_EQ(page[8], 4);
    EXPECT_EQ(Bytes(page.begin() + 12, page.begin() + 16), (Bytes{'E', 'N', 'F', 'B'}));
    EXPECT_EQ(page[24], 8);
    EXPECT_EQ(Bytes(page.begin() + 28, page.begin() + 32), Bytes(4, 0x44));  // no RESB in this layout
    EXPECT_EQ(Bytes(page.begin() + 60, page.begin() + 64), (Bytes{'E', 'N', 'F', 'B'}));
    // A two-byte count keeps the low half of 0xFFFFFFFF and leaves the byte at 162 alone.
    EXPECT_EQ(Bytes(page.begin() + 160, page.begin() + 163), (Bytes{0xFF, 0xFF, 0x44}));
    // The same page is written again, so the RESB tags replace bytes that the first call left at
    // 0x44.
    mtk::PartitionTableWrite(page.data(), {10, 16, 160, 4, true}, blocks, flags, 3);
    EXPECT_EQ(Bytes(page.begin() + 28, page.begin() + 32), (Bytes{'R', 'E', 'S', 'B'}));
    EXPECT_EQ(Bytes(page.begin() + 156, page.begin() + 160), (Bytes{'R', 'E', 'S', 'B'}));
    EXPECT_EQ(Bytes(page.begin() + 160, page.begin() + 165), (Bytes{3, 0, 0, 0, 0x44}));
    Bytes fota(64, 0);
    mtk::FotaHeaderWrite(fota.data());
    // String equality includes the length, so the header text must be exactly 31 characters.
    EXPECT_EQ(std::string(fota.begin(), fota.begin() + 31), MtkText::kFotaHeader);
    EXPECT_EQ(fota[31], 0);
}

}  // namespace
