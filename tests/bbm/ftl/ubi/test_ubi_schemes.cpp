// The UBI partition-image scheme: the partition table of image block 0, the
// placement inside each partition's physical range, the erase-counter header
// page byte for byte, and the job end to end on the simulated chips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/SchemeFixture.h"
#include "bbm/ftl/ubi/UbiPartitionImage.h"
#include "bbm/ftl/ubi/UbiText.h"
#include "bbm/mpf/bch_ecc.h"
#include "support/ChipJob.h"

namespace {

using Bytes = std::vector<u8>;
const u32 kMain = 2048, kSpare = 64, kPage = kMain + kSpare, kPages = 64;
const u32 X = BadBlockMgr::BLOCK_UNMAPPED;

struct Part {
    u32 lstart, lsize, pstart, psize;
    u8 ubi;
};

// Image block 0's byte i for a table of `parts` (count = parts.size() unless
// given); 0xFF elsewhere.
u8 TableByte(const std::vector<Part>& parts, u32 count, u32 i) {
    auto le = [](u32 v, u32 k) { return (u8)(v >> (8 * k)); };
    if (i >= 4 && i < 8) return le(count, i - 4);
    if (i >= 512 && i < 752) {
        const u32 j = (i - 512) / 16, f = (i - 512) % 16 / 4, k = (i - 512) % 4;
        if (j >= parts.size()) return 0;
        const Part& p = parts[j];
        const u32 v[4] = {p.lstart, p.lsize, p.pstart, p.psize};
        return le(v[f], k);
    }
    if (i >= 752 && i < 767) return (i - 752) < parts.size() ? parts[i - 752].ubi : 0;
    return 0xFF;
}

// Data pages: a pattern, except bytes 24..27 of each block's page 0 (the
// image sequence number) which are 0, and spare bytes 0 and 1 (no bad-block
// mark) which are 0xFF.
u8 DataByte(u32 block, u32 page, u32 i) {
    if (page == 0 && i >= 24 && i < 28) return 0;
    if (i == kMain || i == kMain + 1) return 0xFF;
    return (u8)(block * 37 + page * 11 + i * 3 + (i >> 8) + 1) == 0xFF ? 0x5A : (u8)(block * 37 + page * 11 + i * 3 + (i >> 8) + 1);
}

// The header page of image sequence number 0, from the header's definition.
Bytes HeaderPage() {
    Bytes p(kPage, 0xFF);
    const u8 head[64] = {0x23, 0x49, 0x42, 0x55, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0x10, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x55, 0x7B, 0xCE, 0xDC};
    std::memcpy(p.data(), head, 64);
    for (u32 s = 0; s < kMain / 512; ++s) {
        Bytes m(521, 0xFF);
        std::memcpy(m.data(), p.data() + 512 * s, 512);
        BchT4M14Ecc(m.data(), p.data() + kMain + 16 * s + 9);
    }
    return p;
}

TEST(UbiEcHeaderPage, ByteForByte) {
    Bytes page(kPage, 0);
    const u8 seq[4] = {0, 0, 0, 0};
    UbiEcHeaderPage(page.data(), kMain, kSpare, seq, 1);
    EXPECT_EQ(page, HeaderPage());
    // Spare code at bytes 9..15 of each sector's chunk, 0xFF elsewhere.
    for (u32 s = 0; s < 4; ++s)
        for (u32 k = 0; k < 9; ++k) EXPECT_EQ(page[kMain + 16 * s + k], 0xFF) << s << " " << k;

    // The sequence number as the image stores it; the CRC covers it.
    const u8 seq2[4] = {0x12, 0x34, 0x56, 0x78};
    Bytes other(kPage, 0);
    UbiEcHeaderPage(other.data(), kMain, kSpare, seq2, 1);
    EXPECT_EQ(Bytes(other.begin() + 24, other.begin() + 28), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_NE(Bytes(other.begin() + 60, other.begin() + 64), Bytes(page.begin() + 60, page.begin() + 64));

    // A 16-bit device: the two bytes of every word exchanged.
    Bytes wide(kPage, 0);
    UbiEcHeaderPage(wide.data(), kMain, kSpare, seq, 2);
    for (u32 i = 0; i < kPage; i += 2) {
        EXPECT_EQ(wide[i], page[i + 1]) << i;
        EXPECT_EQ(wide[i + 1], page[i]) << i;
    }
}

class UbiScheme : public ::testing::Test {
protected:
    // An image of `blocks` blocks: block 0 the table, blocks in `data` with
    // DataByte, the rest 0xFF.
    void Image(const std::vector<Part>& parts, u32 blocks, const std::vector<u32>& data, u32 count = 0xFFFFFFFFu) {
        f.params.img_blocks = blocks;
        Bytes& img = f.host().Image();
        img.assign((size_t)blocks * kPages * kPage, 0xFF);
        const u32 n = count == 0xFFFFFFFFu ? (u32)parts.size() : count;
        for (u32 i = 0; i < kPage; ++i) img[i] = TableByte(parts, n, i);
        for (u32 b : data)
            for (u32 pg = 0; pg < kPages; ++pg)
                for (u32 i = 0; i < kPage; ++i) img[((size_t)b * kPages + pg) * kPage + i] = DataByte(b, pg, i);
    }
    bbmtest::SchemeFixture f;
};

TEST_F(UbiScheme, TableCases) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        u32 blocks;
        u32 count;
        u32 code;     // 0: accepted
        std::string message;
    };
    const Case cases[] = {
        {"two partitions", {{0, 3, 100, 6, 1}, {3, 2, 200, 2, 0}}, 10, 2, 0, ""},
        {"gap between the ranges", {{0, 2, 100, 3, 1}, {2, 2, 300, 2, 1}}, 10, 2, 0, ""},
        {"count 0", {{0, 3, 100, 6, 1}}, 10, 0, 553, UbiText::kNoPartitions},
        {"PSize below LSize", {{0, 3, 100, 2, 0}}, 10, 1, 552, "Image Error: partition 0: PSize 2 is smaller than LSize 3."},
        {"range past the device", {{0, 3, 8190, 6, 0}}, 10, 1, 552,
         "Image Error: partition 0: PStart 8190 + PSize 6 runs past the device (8192 blocks)."},
        {"range far past the device", {{0, 3, 0xFFFFFFF0u, 0x20, 0}}, 10, 1, 552,
         "Image Error: partition 0: PStart 4294967280 + PSize 32 runs past the device (8192 blocks)."},
        {"overlapping ranges", {{0, 3, 100, 6, 0}, {3, 2, 105, 2, 0}}, 10, 2, 552,
         "Image Error: partitions 0 and 1 overlap on the device."},
        {"blank range ends at the image's end", {{0, 3, 100, 7, 1}}, 8, 1, 32, UbiText::kDwEndBelow},
        {"blank range starts past the image", {{0, 7, 100, 8, 1}}, 8, 1, 32, UbiText::kDwStBelow},
        {"short image", {{0, 3, 100, 6, 1}}, 10, 1, 552, UbiText::kShortImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image(c.parts, c.blocks, {}, c.count);
        if (c.code == 552 && c.message == UbiText::kShortImage) f.host().Image().assign(600, 0xFF);
        const auto e = bbmtest::SchemeFixture::Raised([&] { f.Build(250); });
        if (c.code == 0) {
            EXPECT_FALSE(e.has_value()) << (e ? e->message : "");
        } else {
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, c.code);
            EXPECT_EQ(e->file, bbmtest::UnitFile(250));
            EXPECT_EQ(e->message, c.message);
        }
        f.Destroy();
    }
}

TEST_F(UbiScheme, PlacementStaysInsideEachRange) {
    // Partition 0 (UBI): logical 1..3, blank 6..8 on 100..105; partition 1:
    // logical 4..5 on 200..201.
    Image({{0, 3, 100, 6, 1}, {3, 2, 200, 2, 0}}, 10, {1, 2, 4, 5});
    f.Build(250);
    // DUT 0: one bad block; DUT 1: two (the third blank block and more go);
    // DUT 2: partition 1 out of blocks: its second block gets none.
    ASSERT_FALSE(f.Scan({{0, {101}}, {1, {100, 104}}, {2, {201}}}));
    struct Row {
        u32 logical;
        std::array<u32, 4> phys;
    };
    const Row rows[] = {
        {0, {X, X, X, X}},         {1, {100, 101, 100, 100}}, {2, {102, 102, 101, 101}},
        {3, {103, 103, 102, 102}}, {4, {200, 200, 200, 200}}, {5, {201, 201, X, 201}},
        {6, {104, 105, 103, 103}}, {7, {105, X, 104, 104}},   {8, {X, X, 105, 105}},
        {9, {X, X, X, X}},
    };
    for (const Row& r : rows) EXPECT_EQ(f.Translate(r.logical), r.phys) << r.logical;
    EXPECT_EQ(f.host().FailReports().size(), 1u);
}

TEST_F(UbiScheme, EmptyPageZeroKeepsTheBlocksData) {
    // Block 2 has an empty page 0 but data in its later pages.
    Image({{0, 3, 100, 3, 1}}, 6, {1, 2});
    Bytes& img = f.host().Image();
    std::memset(img.data() + (size_t)2 * kPages * kPage, 0xFF, kPage);
    f.Build(250);
    ASSERT_FALSE(f.Scan({}));
    bool logged = false;
    for (const std::string& e : f.Events()) logged |= e.find("image block 2 holds data after an empty page 0") != std::string::npos;
    EXPECT_TRUE(logged);
    // Block 3 is empty: page 0 the header for every socket, page 1 nothing.
    auto& w = f.Window(0, 6);
    const auto h = f.Page(3, 0, w);
    EXPECT_EQ(h.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes header = HeaderPage();
    for (u32 d = 0; d < 4; ++d) {
        ASSERT_NE(h.data[d], nullptr);
        EXPECT_EQ(Bytes(h.data[d], h.data[d] + kPage), header);
    }
    const auto skip = f.Page(3, 1, w);
    for (u32 d = 0; d < 4; ++d) EXPECT_EQ(skip.data[d], nullptr);
    // Block 2 comes from the image, page 0 included.
    const auto keep = f.Page(2, 1, w);
    EXPECT_EQ(keep.mode, BadBlockMgr::DATA_MODE_COMMON);
}

// The job of the documentation: partition 1 (UBI) with a bad block on
// socket 4 (DUT 0).
u8 JobByte(u32 block, u32 page, u32 i) {
    if (block == 0) {
        static const std::vector<Part> parts = {{0, 3, 100, 6, 1}, {3, 2, 200, 2, 0}};
        return page == 0 ? TableByte(parts, 2, i) : 0xFF;
    }
    if (block == 1 || block == 2 || block == 4 || block == 5) return DataByte(block, page, i);
    return 0xFF;
}

TEST(UbiOnChips, Scheme250PlacesDataAndHeaders) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(250);
    job.Image(10, JobByte);
    job.FactoryBad(chipjob::BadMap{{0, {101}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    r = job.Run({job.Window()});
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    const Bytes header = HeaderPage();
    const Bytes erased(kPage, 0xFF);
    auto headerBlock = [&](unsigned d, u32 b) {
        EXPECT_EQ(job.ChipPage(d, b, 0), header) << "DUT " << d << " block " << b;
        for (u32 pg = 1; pg < kPages; ++pg) EXPECT_EQ(job.ChipPage(d, b, pg), erased) << b << " page " << pg;
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        EXPECT_TRUE(job.chip(d).BlockErased(0));
        EXPECT_EQ(job.Holds(d, 200, 4, JobByte), "");
        EXPECT_EQ(job.Holds(d, 201, 5, JobByte), "");
        EXPECT_EQ(job.Holds(d, 100, 1, JobByte), "");
        if (d == 0) {
            EXPECT_EQ(job.Holds(d, 102, 2, JobByte), "");
            for (u32 b : {103u, 104u, 105u}) headerBlock(d, b);
            EXPECT_TRUE(job.chip(d).BlockErased(106));
        } else {
            EXPECT_EQ(job.Holds(d, 101, 2, JobByte), "");
            for (u32 b : {102u, 103u, 104u, 105u}) headerBlock(d, b);
        }
    }
}


// Scheme 282: a UBI partition with five spare blocks, then a plain
// partition. Image block 0's page 1 is the template of partition 0. (The
// engine's image covers the device, so the blank range is not cut here; the
// cut is shown on the scheme fixture below.)
u8 TemplateByte(u32 i) { return i == kMain || i == kMain + 1 ? 0xFF : (u8)(i * 7 + 3); }
u8 TemplateJobByte(u32 block, u32 page, u32 i) {
    if (block == 0) {
        static const std::vector<Part> parts = {{0, 3, 100, 8, 1}, {3, 1, 200, 1, 0}};
        if (page == 0) return TableByte(parts, 2, i);
        return page == 1 ? TemplateByte(i) : 0xFF;
    }
    if (block == 1 || block == 2 || block == 4 || block == 5) return DataByte(block, page, i);
    return 0xFF;  // block 3 (a data block) is empty
}

TEST(UbiOnChips, Scheme282WritesTemplatePages) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(282);
    job.Image(10, TemplateJobByte);
    job.FactoryBad(chipjob::BadMap{{0, {101}}});
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    r = job.Run({job.Window()});
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    Bytes tmpl(kPage);
    for (u32 i = 0; i < kPage; ++i) tmpl[i] = TemplateByte(i);
    const Bytes erased(kPage, 0xFF);
    auto templateBlock = [&](unsigned d, u32 b) {
        EXPECT_EQ(job.ChipPage(d, b, 0), tmpl) << "DUT " << d << " block " << b;
        for (u32 pg = 1; pg < kPages; ++pg) EXPECT_EQ(job.ChipPage(d, b, pg), erased) << b << " page " << pg;
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        EXPECT_TRUE(job.chip(d).BlockErased(0));
        EXPECT_TRUE(job.chip(d).BlockErased(8191));
        EXPECT_EQ(job.Holds(d, 200, 4, TemplateJobByte), "");
        EXPECT_EQ(job.Holds(d, 100, 1, TemplateJobByte), "");
        // Logical 2, 3 (empty, programmed as it stands: nothing), then the
        // blank blocks 5..9 up to the range's end.
        const u32 two = d == 0 ? 102 : 101;
        EXPECT_EQ(job.Holds(d, two, 2, TemplateJobByte), "");
        EXPECT_TRUE(job.chip(d).BlockErased(two + 1));
        for (u32 b = two + 2; b <= 107; ++b) templateBlock(d, b);
        EXPECT_TRUE(job.chip(d).BlockErased(108));
    }
}

TEST_F(UbiScheme, TemplateCases) {
    // Cut at the image's end: the numbering stops there.
    Image({{0, 3, 100, 8, 1}}, 6, {1, 2});
    f.Build(282);
    ASSERT_FALSE(f.Scan({{1, {8191}}}));
    EXPECT_EQ(f.Translate(5), (std::array<u32, 4>{104, 104, 104, 104}));
    EXPECT_EQ(f.Translate(0), (std::array<u32, 4>{8191, X, 8191, 8191}));
    EXPECT_TRUE(f.host().BlockSelectedGet(1, 0));
    f.Destroy();
    // The device's last block inside a partition: block 0 gets no block.
    Image({{0, 3, 8184, 8, 1}}, 6, {1, 2});
    f.Build(282);
    ASSERT_FALSE(f.Scan({}));
    EXPECT_EQ(f.Translate(0), (std::array<u32, 4>{X, X, X, X}));
    EXPECT_EQ(f.Translate(4), (std::array<u32, 4>{8187, 8187, 8187, 8187}));
    f.Destroy();
    // A template page the image does not hold.
    Image({{0, 3, 100, 4, 1}}, 6, {});
    f.host().Image().resize(kPage + 100);
    const auto e = bbmtest::SchemeFixture::Raised([&] { f.Build(282); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(282));
    EXPECT_EQ(e->message, "Image Error: template page 1 of partition 0 lies past image block 0.");
    f.Destroy();
    // Refused ends: 282 allows a range ending at the image's end.
    Image({{0, 3, 100, 5, 1}}, 6, {});
    EXPECT_FALSE(bbmtest::SchemeFixture::Raised([&] { f.Build(282); }).has_value());
    EXPECT_FALSE(f.scheme() == nullptr);
}

}  // namespace
