// Scheme 206 on the simulated programmer: socket 3 without bad blocks,
// socket 4 with block 8191 bad. Each chip holds its own header in page 0 of
// its header block with the image's spare bytes, the image's header block
// pages behind it, and nothing of the image's reserved area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/ftl/ffx/FfxHeaderRef.h"
#include "support/ChipJob.h"

namespace {

using ffxhdr::Bytes;
const u32 kMain = 2048, kPage = 2112, P = 64;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == kMain) return 0xFF;
    u32 x = block * 0x9E3779B1u ^ page * 0x85EBCA77u ^ i * 0xC2B2AE3Du;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    return (u8)(x ^ (x >> 13));
}

Bytes Slice(const Bytes& b, u32 from, u32 to) { return Bytes(b.begin() + from, b.begin() + to); }

TEST(FlashFX33OnChips, Scheme206HeadersPerSocket) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(206);
    job.Set("Serial Number", 0);
    job.Image(10, ImageByte);
    job.FactoryBad(chipjob::BadMap{{0, {8191}}});  // socket 4
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    // The image's first blocks, then its last 202 blocks, reserve included.
    r = job.Run({job.Window(), job.OwnWindow(7990, 202, ImageByte)});
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    struct Socket {
        unsigned dut;
        u32 header, next;
        std::map<u32, std::pair<u32, u32>> entries;
        Bytes at36, crc;
    } sockets[] = {
        {1, 8190, 8191, {{8191, {8191, 1}}, {8190, {8190, 1}}}, {0xFF, 0x1F, 0x00, 0x00}, {0xF8, 0x03, 0x66, 0x65}},
        {0, 8189, 8190, {{8191, {8191, 0}}, {8190, {8190, 1}}, {8189, {8189, 1}}}, {0xFE, 0x1F, 0x00, 0x00},
         {0x40, 0x3A, 0x44, 0x55}},
    };
    for (const auto& s : sockets) {
        SCOPED_TRACE(testing::Message() << "DUT " << s.dut);
        const Bytes p = job.ChipPage(s.dut, s.header, 0);
        ASSERT_EQ(p.size(), kPage);
        EXPECT_EQ(Slice(p, 0, 824), ffxhdr::RefHeader(8192, 192, 0, 64, 11, s.next, s.entries));
        EXPECT_EQ(Slice(p, 16, 32), (Bytes{0x40, 0x00, 0x0B, 0x00, 0xC2, 0x00, 0x00, 0x00, 0x3E, 0x1F, 0x00, 0x00,
                                           0xC2, 0x00, 0x00, 0x00}));
        EXPECT_EQ(Slice(p, 36, 40), s.at36);
        EXPECT_EQ(Slice(p, 44, 48), s.crc);
        EXPECT_EQ(Slice(p, 824, kMain), Bytes(kMain - 824, 0xFF));
        const Bytes image = job.ImagePage(ImageByte, 8190, 0);
        EXPECT_EQ(Slice(p, kMain, kPage), Slice(image, kMain, kPage));
        EXPECT_EQ(job.Holds(s.dut, s.header, 8190, ImageByte, {1, 2, P - 1}), "");
        for (u32 l = 0; l < 10; ++l) EXPECT_EQ(job.Holds(s.dut, l, l, ImageByte), "") << l;
        EXPECT_EQ(job.Holds(s.dut, 7999, 7999, ImageByte, {0, P - 1}), "");
        // The reserve keeps nothing of the image but the header block.
        for (u32 b = 8000; b < 8192; ++b) {
            if (b == s.header || (s.dut == 0 && b == 8191)) continue;  // the bad block keeps its mark
            EXPECT_EQ(job.ChipPage(s.dut, b, 0), Bytes(kPage, 0xFF)) << b;
        }
    }
    const Bytes p4 = job.ChipPage(0, 8189, 0);
    EXPECT_EQ(Slice(p4, 48, 60), (Bytes{0xFF, 0x1F, 0x00, 0x00, 0xFE, 0x1F, 0x00, 0x10, 0xFD, 0x1F, 0x00, 0x10}));
    const Bytes p3 = job.ChipPage(1, 8190, 0);
    EXPECT_EQ(Slice(p3, 48, 56), (Bytes{0xFF, 0x1F, 0x00, 0x10, 0xFE, 0x1F, 0x00, 0x10}));
    EXPECT_EQ(Slice(p3, 56, 824), Bytes(824 - 56, 0xFF));
}

}  // namespace
