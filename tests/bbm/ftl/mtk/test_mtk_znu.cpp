// "MTK ZNU/QF7/RJ8 Style": settings and refusals and the per-layout maps on
// the scheme fixture, and a job of layout 2 with FMD 4 regions on the
// simulated programmer, checked byte by byte on the chips.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../../SchemeFixture.h"
#include "ByteIO.h"
#include "bbm/ftl/mtk/MtkSpare.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "nandjob/image.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;
using chipjob::ChipJob;

struct Part {
    u32 start, size, attr, max;
};

std::string Name(const char* fmt, unsigned n) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

std::string Fmt(const char* fmt, int a, int b = 0, int c = 0) {
    char s[160];
    std::snprintf(s, sizeof s, fmt, a, b, c);
    return s;
}

// Partitions 0.. as given, "Max Partitions" their count, and the layout.
std::vector<std::pair<std::string, u32>> Znu(const std::vector<Part>& parts, u32 feature, u32 ecc = 1) {
    std::vector<std::pair<std::string, u32>> s = {{MtkText::kZnuFmdVersion, 0},
                                                  {MtkText::kZnuEccVersion, ecc},
                                                  {MtkText::kSettingFeatureSet, feature},
                                                  {MtkText::kZnuMaxPartitions, (u32)parts.size()}};
    for (unsigned k = 0; k < parts.size(); ++k) {
        s.push_back({Name(MtkText::kZnuStart, k), parts[k].start});
        s.push_back({Name(MtkText::kZnuSize, k), parts[k].size});
        s.push_back({Name(MtkText::kZnuAttr, k), parts[k].attr});
        s.push_back({Name(MtkText::kZnuMaxBlks, k), parts[k].max});
    }
    return s;
}

// The file-system area: logical start, physical start and blocks, and the
// map table at the start of image block `at` (count, then the values).
void Fs(std::vector<std::pair<std::string, u32>>& s, u32 logical, u32 phys, u32 blocks, u32 offset) {
    s.insert(s.end(), {{MtkText::kZnuFsStart, logical},
                       {MtkText::kZnuFsStartPhys, phys},
                       {MtkText::kZnuFsPhysBlocks, blocks},
                       {MtkText::kZnuMapTableOffset, offset}});
}

bool Posted(const SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e == line) return true;
    return false;
}

constexpr u32 kBlockBytes = 64 * 2112;

void MapTable(SchemeFixture& f, u32 blocks, u32 at, const std::vector<u32>& values) {
    Bytes& img = f.host().Image();
    img.assign((size_t)blocks * kBlockBytes, 0x5A);
    PutLE32(&img[(size_t)at * kBlockBytes], (u32)values.size());
    for (size_t i = 0; i < values.size(); ++i) PutLE32(&img[(size_t)at * kBlockBytes + 4 + 4 * i], values[i]);
}

TEST(MtkZnu, SettingsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, u32>> settings;
        u32 code;
        std::string message;
    };
    auto withFs = [](u32 offset, u32 phys) {
        auto s = Znu({{1, 3, 0, 0}, {4, 2, 0, 0}}, 3);
        Fs(s, 40, phys, 512, offset);
        return s;
    };
    auto many = Znu(std::vector<Part>(17, Part{1, 1, 0, 0}), 3);
    auto zero = Znu({}, 3);
    auto fmd5 = withFs(45 * kBlockBytes, 6000);
    fmd5[0].second = 0x500;
    auto uFirst = Znu({{1, 2, 0, 0}, {3, 2, 0x10, 0}, {5, 2, 0, 0}, {7, 2, 4, 0}}, 1);
    auto exPast = Znu({{1, 3, 0, 0}}, 1);
    exPast.push_back({MtkText::kZnuExHeaderAddr, 64 * 2048 - 127});
    const Case cases[] = {
        {"no partitions", zero, 553, MtkText::kZnuNoPartitions},
        {"more than 16 partitions", many, 553, MtkText::kZnuTooManyPartitions},
        {"start past device", Znu({{1, 3, 0, 0}, {8193, 2, 0, 0}}, 3), 553, MtkText::kPartitionPastDevice},
        {"map table in the first page", withFs(100, 6000), 553, MtkText::kZnuMapOffset},
        {"map table past the image", withFs(50 * kBlockBytes, 6000), 553, MtkText::kZnuMapOffset},
        {"area past device", withFs(45 * kBlockBytes, 8000), 553, MtkText::kZnuFsPastDevice},
        {"FMD 5 regions outside layout 1", fmd5, 553, MtkText::kZnuFmd5Layout},
        {"U-image before the last code partition", uFirst, 553, MtkText::kZnuUImageNotLast},
        {"ex-header past its block", exPast, 553, MtkText::kZnuExHeaderPastBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        MapTable(f, 46, 45, {0, 1, 2});
        const auto e = SchemeFixture::Raised([&] { f.Build(178, c.settings); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->file, bbmtest::UnitFile(178));
        EXPECT_EQ(e->message, c.message);
    }
}

TEST(MtkZnu, MoreFileSystemBlocksThanTheRegionsHoldAreRefused) {
    SchemeFixture f;
    MapTable(f, 46, 45, std::vector<u32>(489, 0));
    auto s = Znu({{1, 3, 0, 0}}, 3);
    Fs(s, 40, 6000, 512, 45 * kBlockBytes);
    const auto e = SchemeFixture::Raised([&] { f.Build(178, s); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->message, Fmt(MtkText::kZnuTooManyFsBlocks, 489, 2));
}

// Layout 3 with two header blocks: image block 2 goes to the first good
// block, blocks 0 and 1 are never programmed, unmapped blocks stay so.
TEST(MtkZnu, Layout3ShiftsTheCodeAreaByTheHeaderBlocks) {
    SchemeFixture f;
    MapTable(f, 46, 45, {});
    f.Build(178, Znu({{2, 3, 0, 0}, {5, 4, 0, 0}}, 3));
    EXPECT_FALSE(f.host().Selected(1, 0));
    EXPECT_FALSE(f.host().Selected(1, 1));
    f.Scan({{0, {0, 3}}});
    EXPECT_EQ(f.Translate(2)[0], 1u);
    EXPECT_EQ(f.Translate(2)[1], 0u);
    EXPECT_EQ(f.Translate(3)[0], 2u);
    EXPECT_EQ(f.Translate(4)[0], 4u);
    EXPECT_EQ(f.Translate(8)[1], 6u);
    EXPECT_EQ(f.Translate(0)[0], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(1)[2], BadBlockMgr::BLOCK_UNMAPPED);
}

// 1024 physical file-system blocks at 6000: four regions; the bad blocks of
// 6000..7023 count against 976 - L.
TEST(MtkZnu, FourRegionsAndTheirAllowance) {
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over);
        SchemeFixture f;
        std::vector<u32> values(960);
        for (u32 i = 0; i < 960; ++i) values[i] = i;
        MapTable(f, 46, 45, values);
        auto s = Znu({{0, 3, 0, 0}}, 3);
        Fs(s, 40, 6000, 1024, 45 * kBlockBytes);
        // L = 960 needs the image to reach past its pattern blocks.
        f.host().Image().resize((size_t)(40 + 960 + 4 + 1) * kBlockBytes, 0x5A);
        f.Build(178, s);
        std::vector<u32> bad;
        for (u32 b = 0; b < (over ? 17u : 16u); ++b) bad.push_back(6000 + 60 * b);
        bad.push_back(7024);
        f.Scan({{1, bad}});
        EXPECT_EQ(Posted(f, Fmt(MtkText::kTooManyBadInFs, over ? 17 : 16, 3, 16)), over);
    }
}

// The FS image must not start below the code area's last block.
TEST(MtkZnu, FileSystemBelowTheCodeAreaFailsTheSocket) {
    SchemeFixture f;
    MapTable(f, 46, 45, {0});
    auto s = Znu({{0, 3, 0, 0}, {3, 30, 0, 0}}, 3);
    Fs(s, 40, 20, 256, 45 * kBlockBytes);
    f.Build(178, s);
    f.Scan({});
    EXPECT_TRUE(Posted(f, Fmt(MtkText::kZnuFsStartAfter, 20, 4, 39)));
}

// The revision's end images: the U-image only before a last B-image, the
// B-image only last.
TEST(MtkZnu, V306EndImagesAreChecked) {
    struct Case {
        const char* what;
        u32 uAttr, lastAttr, midAttr;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"U-image at 3, B-image last", 0x10, 0x80, 0, nullptr},
        {"U-image at 3 without a B-image", 0x10, 0, 0, MtkText::kZnuUImageNotLast},
        {"B-image before the last", 0, 0, 0x80, MtkText::kZnuBImageNotLast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        MapTable(f, 46, 45, {});
        const auto s = Znu({{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, c.midAttr, 0}, {7, 3, c.uAttr, 0},
                            {10, 3, 0, 0}, {13, 2, c.lastAttr, 0}},
                           1);
        const auto e = SchemeFixture::Raised([&] { f.Build(185, s); });
        if (c.message == nullptr) {
            EXPECT_FALSE(e);
        } else {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(185));
            EXPECT_EQ(e->message, c.message);
        }
    }
}

// The code maps of every layout on DUT 0 with a few bad blocks.
TEST(MtkZnu, MapsPerLayout) {
    constexpr u32 U = BadBlockMgr::BLOCK_UNMAPPED;
    struct Case {
        const char* what;
        u32 id, feature;
        std::vector<Part> parts;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> map;  // logical, physical
        std::string line;                      // posted for DUT 0, if any
    };
    const Case cases[] = {
        {"layout 3 after two header blocks", 178, 3, {{2, 3, 0, 0}, {5, 4, 0, 0}}, {1, 3},
         {{0, U}, {1, U}, {2, 0}, {3, 2}, {4, 4}, {8, 8}}, ""},
        {"layout 2 anchored after the reserve", 178, 2, {{1, 3, 0, 0}, {4, 2, 0, 0}, {6, 10, 0, 20}, {16, 4, 1, 0}},
         {2, 8}, {{0, U}, {1, 0}, {2, 1}, {3, 3}, {5, 5}, {6, 6}, {7, 7}, {8, 9}, {15, 16}, {16, 26}, {19, 29}, {20, U}},
         ""},
        {"layout 1: partition 3 five good blocks on", 185, 1,
         {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0, 0}, {10, 2, 0, 0}}, {4},
         {{0, U}, {1, 0}, {4, 3}, {5, 5}, {6, 6}, {7, 12}, {9, 14}, {11, 16}}, ""},
        {"layout 1: anchored from partition 4", 185, 1,
         {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0, 0}, {10, 2, 0, 4}, {12, 2, 0, 0}}, {},
         {{6, 5}, {7, 11}, {9, 13}, {10, 14}, {11, 15}, {12, 18}, {13, 19}, {14, U}}, ""},
        {"layout 1: code before the file-system partition, FMD 4 refused", 178, 1,
         {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0, 0}, {10, 2, 4, 0}}, {},
         {{7, 11}, {9, 13}, {10, U}}, Fmt(MtkText::kZnuFsStartAfter, 0, 4, 13)},
        {"layout 1: file system on block 0 only", 178, 1, {{0, 1, 0, 0}, {1, 2, 4, 0}}, {},
         {{0, 0}, {1, U}}, MtkText::kZnuFormat3},
        {"layout 0 maps nothing", 178, 0, {{0, 4, 0, 0}}, {}, {{0, U}, {1, U}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        MapTable(f, 46, 45, {});
        f.Build(c.id, Znu(c.parts, c.feature));
        f.Scan({{0, c.bad}});
        for (const auto& m : c.map) EXPECT_EQ(f.Translate(m.first)[0], m.second) << "logical " << m.first;
        if (!c.line.empty()) {
            EXPECT_TRUE(Posted(f, c.line));
        } else {
            EXPECT_TRUE(f.host().FailReports().empty());
        }
    }
}

// Layout 1 pages of the revision on DUT 0 (bad block 2) and DUT 1: the
// ex-header across two pages in both ex-header blocks, the boot map with
// its XOR, the FOTA, space and partition tables in partition 2's first
// block, and the block table from page 1.
TEST(MtkZnu, Layout1PagesByteByByte) {
    SchemeFixture f;
    Bytes& img = f.host().Image();
    img.resize((size_t)16 * kBlockBytes);
    for (size_t i = 0; i < img.size(); ++i) img[i] = SchemeFixture::ImageByte(i);
    auto s = Znu({{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0x10, 0}, {10, 3, 0x21, 0}, {13, 2, 0x80, 0}}, 1);
    s.push_back({MtkText::kZnuExHeaderBlock, 0x00040002});
    s.push_back({MtkText::kZnuExHeaderAddr, 3 * 2048 - 64});
    f.Build(185, s);
    f.Scan({{0, {2}}});
    auto image = [&](u32 b, u32 p) {
        const size_t at = (size_t)b * kBlockBytes + (size_t)p * 2112;
        return Bytes(img.begin() + (long)at, img.begin() + (long)(at + 2112));
    };
    auto v1 = [](Bytes page) {
        const mtk::PageGeometry g{2048, 2048, 64};
        mtk::SpareV1Write(g, page.data(), page.data() + 2048, false, 0, 4, true);
        return page;
    };
    auto got = [&](u32 b, u32 p, u32 d) {
        const auto r = f.Page(b, p);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        return Bytes(r.data[d], r.data[d] + 2112);
    };
    for (u32 d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        auto ref = [&](u32 l) { return f.Translate(l)[d]; };
        EXPECT_EQ(ref(7), d == 0 ? 12u : 11u);
        // The ex-header: the image's 128 bytes with partition 1's references.
        Bytes ex(128);
        const Bytes p2 = image(2, 2), p3 = image(2, 3);
        std::memcpy(ex.data(), &p2[1984], 64);
        std::memcpy(ex.data() + 64, &p3[0], 64);
        PutLE32(&ex[32], ref(3));
        PutLE32(&ex[36], ref(4));
        PutLE32(&ex[72], ref(4));
        for (const u32 b : {2u, 4u}) {
            Bytes a = image(b, 2), z = image(b, 3);
            std::memcpy(&a[1984], ex.data(), 64);
            std::memcpy(&z[0], ex.data() + 64, 64);
            EXPECT_EQ(got(b, 2, d), v1(a));
            EXPECT_EQ(got(b, 3, d), v1(z));
        }
        EXPECT_EQ(f.Page(2, 4).mode, BadBlockMgr::DATA_MODE_COMMON);
        // The boot map: XOR of the ex-header's words at 24, logical 2 at 50.
        u32 x = 0;
        for (u32 w = 0; w < 32; ++w) x ^= GetLE32(&ex[4 * w]);
        Bytes bm = image(1, 0);
        for (u32 c = 0; c < 8; ++c) {
            PutLE32(&bm[64 * c + 24], GetLE32(&bm[64 * c + 24]) ^ x);
            for (u32 k = 1; k <= 6; ++k) PutLE16(&bm[64 * c + 50 + 2 * (k - 1)], (u16)(k == 1 ? ref(2) : 0));
        }
        EXPECT_EQ(got(1, 0, d), v1(bm));
        // FOTA header in partition 2's first block, the image's spare.
        Bytes fota = image(5, 0);
        mtk::FotaHeaderWrite(fota.data());
        EXPECT_EQ(got(5, 0, d), fota);
        // Space table: one counted entry (partition 4), U-image 3 and
        // B-image 5 in the slot.
        Bytes space = image(5, 1);
        PutLE32(&space[4], 1);
        for (u32 i = 8; i < 128; ++i) space[i] = 0;
        PutLE32(&space[8 + 12], ref(10));
        PutLE32(&space[8 + 16], ref(12));
        PutLE32(&space[8 + 20], ref(12));
        PutLE32(&space[128], ref(7));
        PutLE32(&space[132], ref(9));
        PutLE32(&space[136], ref(13));
        PutLE32(&space[140], ref(14));
        for (u32 i = 144; i < 268; ++i) space[i] = 0;
        PutLE32(&space[268], mtk::Sum32LE(space.data(), 67));
        EXPECT_EQ(got(5, 1, d), v1(space));
        // Partition table: count 6 - 4; entry 3 keeps the image's bytes.
        Bytes list = image(5, 2);
        for (u32 j = 0; j < 10; ++j)
            if (j != 1) PutLE32(&list[16 * j + 8], j == 2 ? ref(10) : 0);
        std::memcpy(&list[16 * 2 + 12], "ENFB", 4);
        PutLE32(&list[160], 2);
        EXPECT_EQ(got(5, 2, d), v1(list));
        // Partition 4's block table from page 1 (attribute 0x20).
        EXPECT_EQ(f.Page(10, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
        Bytes bt = image(10, 1);
        for (u32 e = 0; e < 3; ++e) PutLE32(&bt[4 * e], ref(11 + e));
        EXPECT_EQ(got(10, 1, d), v1(bt));
        EXPECT_EQ(f.Page(10, 2).mode, BadBlockMgr::DATA_MODE_COMMON);
    }
}

// The first revision in layout 1: the U-image is the last code partition,
// counted out of both tables and placed in the space table's slot.
TEST(MtkZnu, Layout1UImageLast) {
    SchemeFixture f;
    MapTable(f, 46, 45, {});
    f.Build(178, Znu({{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0, 0}, {10, 2, 0x10, 0}, {12, 2, 4, 0}}, 1));
    f.Scan({});
    // Both pages come in the same per-socket buffers: one at a time.
    const auto space = f.Page(5, 1);
    for (u32 d = 0; d < 4; ++d) {
        EXPECT_EQ(GetLE32(space.data[d] + 4), 1u);
        EXPECT_EQ(GetLE32(space.data[d] + 8), 11u);  // partition 3
        EXPECT_EQ(GetLE32(space.data[d] + 20), 0u);  // partition 4 is the U-image
        EXPECT_EQ(GetLE32(space.data[d] + 128), 14u);
        EXPECT_EQ(GetLE32(space.data[d] + 132), 15u);
        EXPECT_EQ(GetLE32(space.data[d] + 136), 0xFFFFFFFFu);
        EXPECT_EQ(GetLE32(space.data[d] + 268), mtk::Sum32LE(space.data[d], 67));
    }
    const auto list = f.Page(5, 2);
    for (u32 d = 0; d < 4; ++d) {
        EXPECT_EQ(GetLE32(list.data[d] + 160), 2u);
        EXPECT_EQ(GetLE32(list.data[d] + 8), 0u);
        EXPECT_EQ(GetLE32(list.data[d] + 16 + 8), 11u);
        EXPECT_EQ(GetLE32(list.data[d] + 32 + 8), 0u);
    }
}

// FMD 5 in layout 1: partition 4 is the file-system partition with one
// region at image block 20 (one header block, map block 21, four data
// blocks, reserve from entry 6, two groups); the code table at image block
// 15 lists blocks 0..19.
struct Fmd5 {
    std::vector<u32> header = {1, 2, 10, 4, 0, 6, 0, 64, 0, 0, 0, 0};
    std::vector<u32> entries = {6000u << 8, 6001u << 8 | 1, 6002u << 8, 6003u << 8 | 1, 6004u << 8,
                                6005u << 8 | 1, 6006u << 8 | 1, 6007u << 8, 6008u << 8 | 1, 6009u << 8};
    u32 codeCount = 20;

    void Image(SchemeFixture& f) const {
        Bytes& img = f.host().Image();
        img.resize((size_t)30 * kBlockBytes);
        for (size_t i = 0; i < img.size(); ++i) img[i] = SchemeFixture::ImageByte(i);
        u8* t = &img[(size_t)15 * kBlockBytes];
        PutLE32(t, codeCount);
        for (u32 i = 0; i < 20; ++i) PutLE32(t + 4 + 4 * i, i);
        u8* r = &img[(size_t)20 * kBlockBytes];
        for (size_t w = 0; w < header.size(); ++w) PutLE32(r + 4 * w, header[w]);
        for (size_t i = 0; i < entries.size(); ++i) PutLE32(r + 48 + 4 * i, entries[i]);
    }
    static std::vector<std::pair<std::string, u32>> Settings() {
        auto s = Znu({{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 2, 1, 0}, {20, 6, 4, 0}}, 1);
        s[0].second = 0x500;
        s.push_back({MtkText::kZnuMapTableOffset, 15 * 64 * 2048});
        return s;
    }
};

TEST(MtkZnu, Fmd5MapsAndMappingTableOverPowerUps) {
    constexpr u32 U = BadBlockMgr::BLOCK_UNMAPPED;
    for (const u32 id : {178u, 185u}) {
        SCOPED_TRACE(id);
        SchemeFixture f;
        Fmd5().Image(f);
        f.Build(id, Fmd5::Settings());
        EXPECT_FALSE(f.host().Selected(1, 20));
        EXPECT_TRUE(f.host().Selected(1, 21));
        auto mapPage = [&](u32 d) {
            const auto r = f.Page(21, 0);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
            return Bytes(r.data[d], r.data[d] + 2112);
        };
        auto expect = [](u32 d, std::vector<std::pair<u32, u16>> values) {
            Bytes page(2112);
            const u64 at = (u64)21 * kBlockBytes;
            for (u32 i = 0; i < 2112; ++i) page[i] = SchemeFixture::ImageByte(at + i);
            for (const auto& v : values) PutLE16(&page[v.first], v.second);
            const mtk::PageGeometry g{2048, 2048, 64};
            mtk::SpareV1Write(g, page.data(), page.data() + 2048, true, 0, 4, false);
            (void)d;
            return page;
        };
        // Power-up 1: DUT 0 loses 2 (code) and 6001 (data block 1, group 1:
        // entry 6) and 6009 (the map block goes to entry 7).
        f.Scan({{0, {2, 6001, 6009}}});
        const std::vector<std::pair<u32, std::array<u32, 2>>> maps = {
            {1, {0, 0}},       {2, {1, 1}},       {3, {3, 2}},       {4, {4, 3}},       {6, {6, 5}},
            {7, {12, 11}},     {8, {13, 12}},     {20, {U, U}},      {21, {6007, 6009}}, {22, {6000, 6000}},
            {23, {6006, 6001}}, {25, {6003, 6003}}, {26, {U, U}}};
        for (const auto& m : maps)
            for (u32 d = 0; d < 2; ++d) EXPECT_EQ(f.Translate(m.first)[d], m.second[d]) << m.first << " DUT" << d;
        EXPECT_EQ(mapPage(0), expect(0, {{2, 3}, {50, 4}}));
        EXPECT_EQ(mapPage(1), expect(1, {}));
        EXPECT_EQ(f.Page(21, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
        // The tables carry code-table indexes: partition 3 at entry 12 / 11.
        const auto list = f.Page(5, 2);
        EXPECT_EQ(GetLE32(list.data[0] + 16 + 8), 12u);
        EXPECT_EQ(GetLE32(list.data[1] + 16 + 8), 11u);
        // Power-up 2: other devices; DUT 0's replacement is gone, DUT 1's
        // data block 0 (group 0) takes entry 7; DUT 2 finds no map block.
        f.Scan({{1, {6000}}, {2, {6007, 6009}}});
        EXPECT_EQ(mapPage(0), expect(0, {}));
        EXPECT_EQ(mapPage(1), expect(1, {{0, 3}, {48, 4}}));
        EXPECT_EQ(f.Translate(22)[1], 6007u);
        EXPECT_EQ(f.Translate(21)[1], 6009u);
        EXPECT_EQ(f.Translate(21)[2], U);
        EXPECT_TRUE(Posted(f, Fmt(MtkText::kZnuNoMapBlock, 2)));
    }
}

TEST(MtkZnu, Fmd5MalformedTablesAreRefused) {
    struct Case {
        const char* what;
        Fmd5 image;
        std::string message;
    };
    Fmd5 groups0, small, data, group, code;
    groups0.header[1] = 0;
    small.header[7] = 8;
    data.header[3] = 11;
    group.entries[2] = 6002u << 8 | 8;
    code.codeCount = 9000;
    const Case cases[] = {
        {"GroupNum 0", groups0, Fmt(MtkText::kZnuRegionBad, 20)},
        {"mapping table below 16 bytes", small, Fmt(MtkText::kZnuRegionBad, 20)},
        {"more data blocks than entries", data, Fmt(MtkText::kZnuRegionBad, 20)},
        {"group past the table", group, Fmt(MtkText::kZnuRegionGroup, 20, 2)},
        {"code table longer than the device", code, Fmt(MtkText::kZnuCodeTableLong, 9000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        c.image.Image(f);
        const auto e = SchemeFixture::Raised([&] { f.Build(178, Fmd5::Settings()); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 552u);
        EXPECT_EQ(e->message, c.message);
    }    // The code table's count itself past the image.
    SchemeFixture f;
    Fmd5().Image(f);
    auto settings = Fmd5::Settings();
    settings.back().second = 40 * 64 * 2048;
    const auto e = SchemeFixture::Raised([&] { f.Build(185, settings); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(185));
    EXPECT_EQ(e->message, MtkText::kZnuCodeTableShort);
}

// The job of layout 2 with FMD 4: four partitions, the file-system area of
// two regions at 6000, socket 4 (DUT 0) with bad blocks 2, 8 and 6001.
class ZnuOnChips : public ::testing::Test {
protected:
    chipjob::PageByte Byte() const {
        return [this](u32 b, u32 p, u32 i) { return image[(size_t)(b * job.BlockBytes() + (u64)p * job.PageBytes() + i)]; };
    }
    Bytes ImagePage(u32 b, u32 p) const {
        const size_t at = (size_t)b * job.BlockBytes() + (size_t)p * job.PageBytes();
        return Bytes(image.begin() + (long)at, image.begin() + (long)(at + job.PageBytes()));
    }
    static Bytes WithV1(Bytes page, bool pattern, u32 value) {
        const mtk::PageGeometry g{2048, 2048, 64};
        mtk::SpareV1Write(g, page.data(), page.data() + 2048, pattern, value, 4, true);
        return page;
    }
    void Layout2Job(u32 id);
    ChipJob job;
    Bytes image;
};

// Both revisions write the same chips for this job.
TEST_F(ZnuOnChips, Layout2WithFmd4Regions) { Layout2Job(178); }
TEST_F(ZnuOnChips, V306Layout2WithFmd4Regions) { Layout2Job(185); }

void ZnuOnChips::Layout2Job(u32 id) {
    ASSERT_TRUE(job.Load());
    job.Scheme(id);
    auto s = Znu({{1, 3, 0, 0}, {4, 2, 0, 0}, {6, 10, 0, 20}, {16, 4, 1, 0}}, 2);
    Fs(s, 40, 6000, 512, (u32)(45 * job.BlockBytes()));
    job.Set(s);
    image = nandjob::GenerateImage(46, 178);
    const size_t table = (size_t)45 * job.BlockBytes();
    const u32 values[4] = {3, 0, 1, 250};
    for (u32 i = 0; i < 4; ++i) PutLE32(&image[table + 4 * i], values[i]);
    job.host().Image() = image;
    job.FactoryBad({{0, {2, 8, 6001}}});
    std::string r = job.Start();
    if (r == "") r = job.Run({job.Window()});
    if (r == chipjob::kSkip) {
        GTEST_SKIP() << "the engine has no program path yet";
    }
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const bool dut0 = d == 0;
        // Logical 1..15 by the shifted skip and after partition 1.
        const std::vector<u32> bad = dut0 ? std::vector<u32>{2, 8} : std::vector<u32>{};
        std::vector<u32> code;
        for (u32 l = 1; l < 16; ++l) code.push_back(chipjob::NthGoodBlock(bad, 0, l - 1));
        const u32 p6 = code[5];
        EXPECT_EQ(p6, dut0 ? 6u : 5u);
        // Partition 3 at phys(6) + 20.
        for (u32 i = 1; i < 4; ++i) EXPECT_EQ(job.Holds(d, p6 + 20 + i, 16 + i, Byte()), "");
        for (u32 l = 7; l < 16; ++l) EXPECT_EQ(job.Holds(d, code[l - 1], l, Byte()), "");
        EXPECT_EQ(job.Holds(d, code[1], 2, Byte()), "");
        // File-system blocks after each region's pattern block.
        EXPECT_EQ(job.Holds(d, dut0 ? 6002 : 6001, 40, Byte()), "");
        EXPECT_EQ(job.Holds(d, dut0 ? 6003 : 6002, 41, Byte()), "");
        EXPECT_EQ(job.Holds(d, 6257, 42, Byte()), "");
        // Image block 0 is never programmed; nothing but the used blocks is.
        std::set<u32> want(code.begin(), code.end());
        for (u32 i = 0; i < 4; ++i) want.insert(p6 + 20 + i);
        want.insert({dut0 ? 6002u : 6001u, dut0 ? 6003u : 6002u, 6257u, 6000u, 6256u});
        std::set<u32> written;
        for (u32 b : job.chip(d).NonBlankBlocks())
            if (!dut0 || (b != 2 && b != 8 && b != 6001)) written.insert(b);
        EXPECT_EQ(written, want);

        // Partition 1's first block: FOTA header, space table, partition table.
        const u32 p4 = code[3];
        Bytes fota = ImagePage(4, 0);
        mtk::FotaHeaderWrite(fota.data());
        EXPECT_EQ(job.ChipPage(d, p4, 0), fota);
        Bytes space = ImagePage(4, 1);
        PutLE32(&space[4], 2);
        const u32 e[6] = {p6, code[14], p6 + 19, p6 + 20, p6 + 23, p6 + 23};
        for (u32 i = 0; i < 6; ++i) PutLE32(&space[8 + 4 * i], e[i]);
        for (u32 i = 32; i < 128; ++i) space[i] = 0;
        for (u32 i = 128; i < 144; ++i) space[i] = 0xFF;
        for (u32 i = 144; i < 268; ++i) space[i] = 0;
        PutLE32(&space[268], mtk::Sum32LE(space.data(), 67));
        EXPECT_EQ(job.ChipPage(d, p4, 1), WithV1(space, false, 0));
        Bytes list = ImagePage(4, 2);
        for (u32 j = 0; j < 10; ++j) PutLE32(&list[16 * j + 8], j == 0 ? p6 : j == 1 ? p6 + 20 : 0);
        std::memcpy(&list[16 + 12], "ENFB", 4);
        PutLE32(&list[160], 2);
        EXPECT_EQ(job.ChipPage(d, p4, 2), WithV1(list, false, 0));
        EXPECT_EQ(job.ChipPage(d, p4, 3), ImagePage(4, 3));
        // Partition 3's block table: logical 17..19 (20 is unmapped).
        Bytes bt = ImagePage(16, 0);
        for (u32 i = 0; i < 3; ++i) PutLE32(&bt[4 * i], p6 + 21 + i);
        PutLE32(&bt[12], 0xFFFFFFFFu);
        EXPECT_EQ(job.ChipPage(d, p6 + 20, 0), WithV1(bt, false, 0));
        EXPECT_EQ(job.ChipPage(d, p6 + 20, 1), ImagePage(16, 1));
        // Boot block map in image block 1: logical 2 and 3, then 0.
        Bytes bm = ImagePage(1, 0);
        for (u32 c = 0; c < 8; ++c)
            for (u32 k = 1; k <= 6; ++k) PutLE16(&bm[64 * c + 50 + 2 * (k - 1)], (u16)(k <= 2 ? code[k] : 0));
        EXPECT_EQ(job.ChipPage(d, code[0], 0), WithV1(bm, false, 0));
        // Pattern pages from the template before the map table.
        for (const u32 phys : {6000u, 6256u}) {
            Bytes pp = ImagePage(44, 63);
            const u32 value = (phys == 6000 && dut0) ? 13u : 12u;
            PutLE32(&pp[64], value);
            PutLE32(&pp[320], value);
            const Bytes got = job.ChipPage(d, phys, 0);
            EXPECT_EQ(got, WithV1(pp, true, value));
            ASSERT_EQ(got.size(), 2112u);
            EXPECT_EQ(GetLE32(&got[2048 + 4]), value);
            EXPECT_EQ(job.ChipPage(d, phys, 1), ImagePage(phys == 6000 ? 43 : 44, 1));
        }
    }
}

}  // namespace
