// "XSR with ADI solution" on the simulated programmer: two partitions, the
// unlocked area from block 4000, the RBA 8092 .. 8191, two blocks of boot
// code; socket 4 has bad blocks 1, 8, 4500 and 8092. Afterwards the chip holds
// the boot code around block 1, the replaced user blocks and the special
// blocks byte for byte, every slot with the ADI code of its sector.
#include <gtest/gtest.h>

#include <cstring>

#include "XsrTestUtil.h"
#include "bbm/EccGen.h"
#include "bbm/xsr/XsrText.h"
#include "support/ChipJob.h"

namespace {

using namespace xsrtest;

constexpr u32 kPages = 64, kPageBytes = 2112;
constexpr u32 kRbaStart = 8092, kU = 8092;

u8 ImageByteAt(u32 block, u32 page, u32 i) {
    const u64 off = ((u64)block * kPages + page) * kPageBytes + i;
    return i == 2048 ? 0xFF : (u8)((off * 29) ^ (off >> 9) ^ (off >> 17));
}

TEST(AdiXsrJob, VolumeBehindTheBootAreaOnSocket4) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(172);
    gbbmtest::Areas a;
    a.unlocked = 4000;
    a.rba_start = kRbaStart;
    a.rba_size = 100;
    bbmtest::Settings s = XsrSettings(a, {{1, 0, 0, 4000}, {2, 0, 4000, 4092}});
    s.push_back({XsrText::kSettingBootCodeBlocks, 2});
    job.Set(s);
    job.FactoryBad({{0, {1, 8, 4500, 8092}}});

    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine does not power up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.OwnWindow(0, 10, ImageByteAt), job.OwnWindow(4499, 2, ImageByteAt),
                                   job.OwnWindow(kU, 6, ImageByteAt)},
                                  true, true);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine does not program yet";
    ASSERT_EQ(r, "");

    const Bytes blank(kPageBytes, 0xFF);
    // Boot area: logical 0 in block 0, logical 1 in block 2, logical 2..7
    // not programmed.
    EXPECT_EQ(job.Holds(0, 0, 0, ImageByteAt, {0, 63}), "");
    EXPECT_EQ(job.Holds(0, 2, 1, ImageByteAt, {0, 63}), "");
    for (u32 b = 3; b < 8; ++b) EXPECT_EQ(job.ChipPage(0, b, 0), blank) << b;
    EXPECT_EQ(job.ChipPage(1, 2, 0), blank);
    // User area 1:1, bad blocks replaced: 8 from the top, 4500 above the specials.
    EXPECT_EQ(job.Holds(0, 9, 9, ImageByteAt, {0, 63}), "");
    EXPECT_EQ(job.Holds(0, 8189, 8, ImageByteAt, {0, 1, 63}), "");
    EXPECT_EQ(job.Holds(0, 8097, 4500, ImageByteAt, {0, 1, 63}), "");
    EXPECT_EQ(job.Holds(0, 4499, 4499, ImageByteAt, {0}), "");
    EXPECT_EQ(job.Holds(1, 4500, 4500, ImageByteAt, {0}), "");

    // LPCB 8191: the header naming the second LPCB 8190 and the partition page.
    const Bytes hl = Header("LOCKPCHD", 8190);
    const Bytes part = PartPage(kXsrPartInfoTag, {{1, 0, 0, 4000}, {2, 0, 4000, 4092}}, 0xFF);
    EXPECT_EQ(GetLE32(part.data() + 12), 2u);
    EXPECT_EQ(job.ChipPage(0, 8191, 0), Page2kOf({hl, hl, part, part}, {AdiSlot(hl), AdiSlot(hl), AdiSlot(part), AdiSlot(part)}));
    // Page 1: the locked map (block 1 of the boot area is in no map) and the
    // empty map sector.
    const Bytes ml = MapSector(kGbbmMapSectorHead, {{8, 8189}}, kRbaStart);
    EXPECT_EQ(Bytes(ml.begin() + 4, ml.begin() + 12), (Bytes{0x08, 0x00, 0x61, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    const Bytes k5 = MapSector(kGbbmMapSectorHead, {}, kRbaStart);
    EXPECT_EQ(Bytes(k5.begin(), k5.begin() + 5), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
    EXPECT_EQ(job.ChipPage(0, 8191, 1), Page2kOf({ml, ml, k5, k5}, {AdiSlot(ml), AdiSlot(ml), AdiSlot(k5), AdiSlot(k5)}));
    // UPCB 8095: the header naming 8096, then the unlocked map.
    const Bytes hu = Header("ULOCKPCH", 8096);
    EXPECT_EQ(job.ChipPage(0, 8095, 0),
              Page2kOf({hu, hu, Bytes(512, 0xFF), Bytes(512, 0xFF)}, {AdiSlot(hu), AdiSlot(hu), Bytes(16, 0xFF), Bytes(16, 0xFF)}));
    const Bytes mu = MapSector(kGbbmMapSectorHead, {{4500, 8097}}, kRbaStart);
    EXPECT_EQ(Bytes(mu.begin() + 4, mu.begin() + 8), (Bytes{0x94, 0x11, 0x05, 0x00}));
    EXPECT_EQ(job.ChipPage(0, 8095, 1), Page2kOf({mu, mu, k5, k5}, {AdiSlot(mu), AdiSlot(mu), AdiSlot(k5), AdiSlot(k5)}));
    // Blank specials 8093, 8094, the second UPCB 8096, the second LPCB 8190;
    // later pages of the first UPCB and LPCB.
    for (u32 b : {8093u, 8094u, 8096u, 8190u})
        for (u32 p : {0u, 1u, 63u}) EXPECT_EQ(job.ChipPage(0, b, p), blank) << b << "/" << p;
    for (u32 p : {2u, 63u}) {
        EXPECT_EQ(job.ChipPage(0, 8191, p), blank);
        EXPECT_EQ(job.ChipPage(0, 8095, p), blank);
    }
    // Socket 3 without bad blocks: LPCB 8191 names 8190, UPCB 8094 names 8095.
    const Bytes hl3 = Header("LOCKPCHD", 8190);
    EXPECT_EQ(job.ChipPage(1, 8191, 0), Page2kOf({hl3, hl3, part, part}, {AdiSlot(hl3), AdiSlot(hl3), AdiSlot(part), AdiSlot(part)}));
    const Bytes hu3 = Header("ULOCKPCH", 8095);
    EXPECT_EQ(job.ChipPage(1, 8094, 0), Page2kOf({hu3, hu3, Bytes(512, 0xFF), Bytes(512, 0xFF)},
                                               {AdiSlot(hu3), AdiSlot(hu3), Bytes(16, 0xFF), Bytes(16, 0xFF)}));
}

}  // namespace
