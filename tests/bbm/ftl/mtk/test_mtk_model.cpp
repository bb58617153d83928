// The MediaTek file-system-region model on the scheme fixture with a reduced
// device: settings and refusals, code skip runs and anchored partitions,
// file-system regions placed from the image's block table, and the pages
// the schemes generate.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../SchemeFixture.h"
#include "ByteIO.h"
#include "bbm/ftl/mtk/BBMgr_MTKModel.h"
#include "bbm/ftl/mtk/MtkSpare.h"
#include "bbm/ftl/mtk/MtkText.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

constexpr u32 kPages = 4, kPageBytes = 2112, kBlockBytes = kPages * kPageBytes;
constexpr u32 kUnused = 0xFFFFFFFFu;

struct Part {
    u32 start, size, code, flag, max;
};

std::string Name(const char* fmt, unsigned n) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

std::string Fmt(const char* fmt, unsigned a, unsigned b = 0, unsigned c = 0) {
    char s[160];
    std::snprintf(s, sizeof s, fmt, a, b, c);
    return s;
}

// Partitions 1.. as given, the rest unused; for 157 with its two settings.
Settings Parts(const std::vector<Part>& parts, bool fdm45, u32 version = 1, u32 feature = 1) {
    Settings s;
    for (unsigned j = 0; j < 16; ++j) {
        const Part p = j < parts.size() ? parts[j] : Part{kUnused, 0, 0, 0, 0};
        s.push_back({Name(MtkText::kSettingStart, j + 1), p.start});
        s.push_back({Name(MtkText::kSettingSize, j + 1), p.size});
        s.push_back({Name(MtkText::kSettingCodeFlag, j + 1), p.code});
        s.push_back({Name(fdm45 ? MtkText::kSettingMRFlag : MtkText::kSettingMFlag, j + 1), p.flag});
        if (fdm45) s.push_back({Name(MtkText::kSettingMaxBlocks, j + 1), p.max});
    }
    if (fdm45) s.insert(s.end(), {{MtkText::kSettingVersion, version}, {MtkText::kSettingFeatureSet, feature}});
    return s;
}

// A 1024-block device of 4-page blocks.
void Reduce(SchemeFixture& f) {
    f.params.dev_blocks = 1024;
    f.params.img_blocks = 1024;
    f.params.pages_per_blk = kPages;
    f.params.blk_bad_max = 200;
}

// An image of `blocks` blocks with the block table at block `at`.
void Image(SchemeFixture& f, u32 blocks, u32 at, const std::vector<u32>& table) {
    Bytes& img = f.host().Image();
    img.assign((size_t)blocks * kBlockBytes, 0x5A);
    for (size_t i = 0; i < table.size(); ++i) PutLE32(&img[(size_t)at * kBlockBytes + 4 * i], table[i]);
}

std::vector<u32> Iota(u32 n) {
    std::vector<u32> t(n);
    for (u32 i = 0; i < n; ++i) t[i] = i;
    return t;
}

// The idx-th good block at or above `from`.
u32 NthGood(const std::vector<u32>& bad, u32 from, u32 idx) {
    u32 p = from;
    for (u32 k = 0;; ++p) {
        bool isBad = false;
        for (u32 b : bad) isBad = isBad || b == p;
        if (isBad) continue;
        if (k++ == idx) return p;
    }
}

bool Posted(const SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e == line) return true;
    return false;
}

std::vector<u32> Range(u32 first, u32 n) {
    std::vector<u32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

// The 512-block area at 64 with 5 bad blocks in region 0 and L = 300: the
// allowance is 188; region 0 takes the values 0..238, region 1 the rest.
TEST(MtkModel, RegionsFromTheBlockTable) {
    SchemeFixture f;
    Reduce(f);
    Image(f, 367, 366, Iota(300));
    f.Build(99, Parts({{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {64, 512, 0, 300, 0}}, false));
    const std::vector<u32> bad0 = {70, 71, 100, 200, 300};
    const std::vector<u32> bad1 = Range(330, 189);
    f.Scan({{0, bad0}, {1, bad1}, {2, Range(330, 188)}});
    const auto& m = f.As<BBMgr_MTKModel>();
    EXPECT_EQ(m.RegionNum(), 2u);
    EXPECT_EQ(m.BadInRegion(0, 0), 5u);
    EXPECT_EQ(m.BadInRegion(0, 1), 0u);
    EXPECT_TRUE(Posted(f, Fmt(MtkText::kTooManyBadInFs, 189, 3, 188)));
    for (u32 i : {0u, 1u, 5u, 6u, 238u}) EXPECT_EQ(f.Translate(64 + i)[0], NthGood(bad0, 64, i + 1)) << i;
    EXPECT_EQ(f.Translate(64 + 238)[0], 308u);
    for (u32 i : {239u, 240u, 299u}) EXPECT_EQ(f.Translate(64 + i)[0], 320 + (i - 238)) << i;
    // Pattern blocks: the first good block of each region, region 0 included.
    EXPECT_EQ(f.Translate(364)[0], 64u);
    EXPECT_EQ(f.Translate(365)[0], 320u);
    // A socket with one bad block too many keeps no file-system blocks; one
    // at the allowance keeps them all.
    EXPECT_EQ(f.Translate(64)[1], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(365)[1], 320u);
    EXPECT_EQ(f.Translate(64 + 299)[2], NthGood(Range(330, 188), 320, 56));
    // Code blocks by plain skip, the gap and the table unmapped.
    EXPECT_EQ(f.Translate(7)[0], 7u);
    EXPECT_EQ(f.Translate(20)[0], 20u);
    EXPECT_EQ(f.Translate(366)[0], BadBlockMgr::BLOCK_UNMAPPED);
    // The pattern page: the region's blocks without file-system data.
    const auto page = f.Page(365, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(GetLE32(page.data[0] + 64), 12u);
    EXPECT_EQ(GetLE32(page.data[1] + 320), 12u + 189u);
    EXPECT_EQ(GetLE32(page.data[1] + 2048 + 4), 12u + 189u);
    EXPECT_EQ(f.Page(365, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(f.Page(64, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    // Selection: code blocks and pattern blocks on, the gap and the table off.
    EXPECT_TRUE(f.host().Selected(1, 4));
    EXPECT_FALSE(f.host().Selected(1, 8));
    EXPECT_FALSE(f.host().Selected(1, 63));
    EXPECT_TRUE(f.host().Selected(1, 364));
    EXPECT_FALSE(f.host().Selected(1, 366));
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(MtkModel, BadBlockTablesAreRefused) {
    struct Case {
        const char* what;
        std::vector<u32> table;
        u32 imageBlocks;
        std::string message;
    };
    const Case cases[] = {
        {"short", {0, 1}, 66, MtkText::kTableShort},
        {"past capacity", {0, 488}, 67, Fmt(MtkText::kTablePastCapacity, 1, 488)},
        {"falls back", {300, 5}, 67, Fmt(MtkText::kTableFallsBack, 1, 5)},
        {"region full", std::vector<u32>(245, 0), 67 + 243, Fmt(MtkText::kTableRegionFull, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        Reduce(f);
        const u32 L = (u32)c.table.size();
        Image(f, c.imageBlocks > 64 + L + 2 ? c.imageBlocks : 64 + L + 3, 64 + L + 2, c.table);
        if (c.message == MtkText::kTableShort) f.host().Image().resize((size_t)(64 + L + 2) * kBlockBytes + 4);
        f.Build(99, Parts({{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {64, 512, 0, L, 0}}, false));
        const auto e = SchemeFixture::Raised([&] { f.Scan({}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 552u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(99));
        EXPECT_EQ(e->message, c.message);
    }
}

TEST(MtkModel, SettingsAreRefused) {
    struct Case {
        const char* what;
        u32 id;
        std::vector<Part> parts;
        u32 feature;
        std::string message;
    };
    const Case cases[] = {
        {"start past device", 99, {{0, 4, 1, 0, 0}, {1025, 4, 1, 0, 0}}, 1, MtkText::kPartitionPastDevice},
        {"area under a region", 99, {{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {64, 255, 0, 1, 0}}, 1,
         Fmt(MtkText::kFsTooSmall, 255, 1)},
        {"more than the regions hold", 157, {{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {64, 256, 0, 0, 245}}, 1,
         Fmt(MtkText::kFsTooSmall, 256, 245)},
        {"area past device", 99, {{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {800, 512, 0, 0, 0}}, 1, MtkText::kFsPastDevice},
        {"pattern blocks past the programmed blocks", 99, {{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {512, 512, 0, 400, 0}}, 1,
         Fmt(MtkText::kPatternPastEnd, 913, 824)},
        {"partition 2 the file-system partition", 99, {{0, 4, 1, 0, 0}, {64, 256, 0, 0, 0}}, 1,
         MtkText::kPartition2IsFs},
        {"code partition without a place", 157,
         {{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {8, 4, 1, 0, 0}, {12, 4, 2, 0, 0}, {64, 256, 0, 0, 0}}, 0,
         Fmt(MtkText::kCodeWithoutPlace, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        Reduce(f);
        const auto e = SchemeFixture::Raised([&] { f.Build(c.id, Parts(c.parts, c.id == 157, 1, c.feature)); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        EXPECT_EQ(e->message, c.message);
    }
    SchemeFixture f;
    Settings s = Parts({{0, 4, 1, 0, 0}}, true);
    s.pop_back();
    const auto e = SchemeFixture::Raised([&] { f.Build(157, s); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(157));
    EXPECT_EQ(e->message, std::string("Missing parameter: ") + MtkText::kSettingFeatureSet);
}

// A code block whose skip run reaches the file-system area fails its socket.
TEST(MtkModel, CodeRunIntoTheFileSystemAreaFailsTheSocket) {
    SchemeFixture f;
    Reduce(f);
    f.Build(99, Parts({{0, 2, 1, 0, 0}, {2, 2, 1, 0, 0}, {8, 256, 0, 0, 0}}, false));
    f.Scan({{0, {1, 2, 3, 4, 5}}, {1, {1}}});
    EXPECT_TRUE(Posted(f, Fmt(MtkText::kCodePastArea, 3, 8, 4)));
    EXPECT_EQ(f.Translate(3)[1], 4u);
}

// The reserved-area layout: a partition with Max blocks 100 and 3 bad
// blocks leaves the next one 100 blocks after its first block; one whose
// blocks run past its reserve fails the socket.
TEST(MtkModel, AnchoredPartitions) {
    SchemeFixture f;
    Reduce(f);
    f.Build(157, Parts({{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {8, 20, 1, 0, 100}, {200, 4, 1, 1, 0}, {300, 256, 0, 0, 0}},
                       true, 2, 0));
    f.Scan({{0, {9, 10, 50}}, {1, {2}}, {2, {8, 9}}, {3, {230, 250}}});
    EXPECT_EQ(f.Translate(8)[0], 8u);
    EXPECT_EQ(f.Translate(27)[0], 29u);
    EXPECT_EQ(f.Translate(200)[0], 108u);  // phys(8) + 100
    EXPECT_EQ(f.Translate(200)[1], 109u);  // block 2 moved partition 3 up by one
    EXPECT_EQ(f.Translate(200)[2], 110u);
    EXPECT_EQ(f.Translate(28)[0], BadBlockMgr::BLOCK_UNMAPPED);
    f.DebugClear();
    f.Translate(100);
    EXPECT_NE(f.Debug().find(Fmt(MtkText::kDbgUnused, 100, 0)), std::string::npos);
}

TEST(MtkModel, AnchoredPartitionPastItsReserveFailsTheSocket) {
    SchemeFixture g;
    Reduce(g);
    g.Build(157, Parts({{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {8, 20, 1, 0, 21}, {40, 4, 1, 0, 0}, {300, 256, 0, 0, 0}},
                       true, 2, 0));
    g.Scan({{1, {9}}, {2, {10, 11}}});
    EXPECT_TRUE(Posted(g, Fmt(MtkText::kPartitionPastReserve, 3, 21, 2)));
    EXPECT_EQ(g.Translate(40)[1], 29u);
}

// The file-system partition as partition 1: no code partition, the
// partition table's count 0xFFFF, its block fields 0 and its flags by MFlag.
TEST(MtkPagesOnFixture, PartitionTableWithoutCodePartitions) {
    SchemeFixture f;
    Reduce(f);
    f.Build(99, Parts({{64, 256, 0, 0, 0}, {4, 4, 1, 1, 0}, {8, 4, 1, 0, 0}, {12, 4, 1, 1, 0}}, false));
    f.Scan({{0, {70}}});
    const auto p = f.Page(4, kPages - 1);
    ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const u8* m = p.data[0];
    EXPECT_EQ(GetLE16(m + 160), 0xFFFFu);
    EXPECT_EQ(GetLE32(m + 8), 0u);
    EXPECT_EQ(Bytes(m + 12, m + 16), (Bytes{'E', 'N', 'F', 'B'}));
    EXPECT_EQ(GetLE32(m + 40), 0u);
    EXPECT_EQ(Bytes(m + 44, m + 48), (Bytes{'E', 'N', 'F', 'B'}));
    EXPECT_TRUE(f.host().Selected(1, 63));  // no gap deselected before the area
    // Version-1 spare with its checksum.
    u8 ecc[4];
    mtk::GetECCVal(m + 512, ecc);
    EXPECT_EQ(Bytes(m + 2048 + 48, m + 2048 + 52), Bytes(ecc, ecc + 4));
    u32 sum = 0;
    for (u32 w = 0; w < 31; ++w) sum += GetLE16(m + 2048 + 2 * w);
    EXPECT_EQ(GetLE16(m + 2048 + 62), (u16)sum);
}

// The boot block map and a mapped partition's block table whose Size is
// an exact multiple of the entries per page.
TEST(MtkPagesOnFixture, BootMapAndBlockTables) {
    SchemeFixture f;
    Reduce(f);
    f.params.mainarea_words = 512;
    f.params.spare_words = 16;
    f.Build(99, Parts({{0, 5, 1, 0, 0}, {5, 128, 1, 1, 0}, {400, 256, 0, 0, 0}}, false));
    f.Scan({{0, {2, 100}}});
    const auto boot = f.Page(0, 0);
    ASSERT_EQ(boot.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    for (u32 c = 0; c < 8; ++c) {
        const u8* ch = boot.data[0] + 64 * c;
        EXPECT_EQ(GetLE16(ch + 50), 1u);
        EXPECT_EQ(GetLE16(ch + 52), 3u);
        EXPECT_EQ(GetLE16(ch + 56), 5u);
        EXPECT_EQ(GetLE16(ch + 58), 0u);  // k = 5 is not below partition 1's Size
        const u64 at = f.PageOffset(0, 0) + 64 * c + 62;
        EXPECT_EQ(ch[62], SchemeFixture::ImageByte(at));
        EXPECT_EQ(GetLE16(boot.data[1] + 64 * c + 52), 2u);
    }
    // 512-byte page: the code at spare 8..11, the checksum in the last word.
    u8 ecc[4];
    mtk::GetECCVal(boot.data[0], ecc);
    EXPECT_EQ(Bytes(boot.data[0] + 520, boot.data[0] + 524), Bytes(ecc, ecc + 4));
    // 128 entries per page: page 0 holds the whole table (logical 6..133),
    // page 1 is generated without entries, page 2 is the image page and
    // page 3 the partition table.
    const auto t0 = f.Page(5, 0);
    ASSERT_EQ(t0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(GetLE32(t0.data[0]), 7u);
    EXPECT_EQ(GetLE32(t0.data[1]), 6u);
    EXPECT_EQ(GetLE32(t0.data[0] + 4 * 127), 135u);  // logical 133 behind bad blocks 2 and 100
    EXPECT_EQ(f.Page(5, 1).mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(f.Page(5, 2).mode, BadBlockMgr::DATA_MODE_COMMON);
    const auto pt = f.Page(5, 3);
    ASSERT_EQ(pt.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(GetLE32(pt.data[0] + 8), 5u + 1);
    EXPECT_EQ(GetLE16(pt.data[0] + 160), 1u);
    EXPECT_EQ(f.Page(6, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

}  // namespace
