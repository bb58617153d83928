// "Samsung GBBM2.2 For PIA File" on the simulated programmer: three
// partitions, the unlocked area from block 4000, the RBA from block 8092,
// bad blocks 50, 5000 and 8191 on socket 4; afterwards the chip holds the
// replaced user blocks and the special blocks byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "XsrTestUtil.h"
#include "support/ChipJob.h"

namespace {

using namespace xsrtest;

// Runs a whole programming job and compares both chips with pages built here. ImageByteAt feeds
// the job and then the Holds checks of the user blocks, while the control blocks are compared with
// pages that Page2k assembles from sectors and spare slots. The locked and unlocked areas each
// have their own control block and map, so a replacement entered in the wrong map is noticed.
constexpr u32 kPages = 64, kPageBytes = 2112;
constexpr u32 kRbaStart = 8092, kU = 8092;  // user blocks: 8192 - 0 - 100

u8 ImageByteAt(u32 block, u32 page, u32 i) {
    const u64 off = ((u64)block * kPages + page) * kPageBytes + i;
    // The first spare byte stays 0xFF, since large-page NAND keeps its bad-block mark there.
    return i == 2048 ? 0xFF : (u8)((off * 13) ^ (off >> 11) ^ (off >> 19));
}

// Needs four sectors of at least 512 bytes and four slots of at least 16; 4 * 512 + 4 * 16 fills
// the 2112 bytes.
Bytes Page2k(const std::vector<Bytes>& sectors, const std::vector<Bytes>& slots) {
    Bytes p(kPageBytes, 0xFF);
    for (u32 k = 0; k < 4; ++k) {
        std::memcpy(p.data() + 512 * k, sectors[k].data(), 512);
        std::memcpy(p.data() + 2048 + 16 * k, slots[k].data(), 16);
    }
    return p;
}
// The third and fourth sectors of a map page repeat just the first four bytes of the map sector.
Bytes Head(const Bytes& s) {
    Bytes h(512, 0xFF);
    std::memcpy(h.data(), s.data(), 4);
    return h;
}

TEST(XsrJob, PiaVolumeOnSocket4) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(kIdPiaRfs);
    gbbmtest::Areas a;
    a.uba = 0;
    a.unlocked = 4000;
    a.rba_start = kRbaStart;
    a.rba_size = 100;
    job.Set(XsrSettings(a, kThreeParts));
    // Block 50 lies below the unlocked start 4000 and 5000 above it, so the two go into different
    // maps. Bad block 8191 pushes the locked control block down to 8190.
    job.FactoryBad({{0, {50, 5000, 8191}}});

    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine does not power up yet";
    ASSERT_EQ(up, "");
    EXPECT_TRUE(job.EventHas("Partition info number is 3 \n"));
    const std::string r = job.Run({job.OwnWindow(0, 60, ImageByteAt), job.OwnWindow(4999, 3, ImageByteAt),
                                   job.OwnWindow(kU, 6, ImageByteAt)},
                                  true, true);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine does not program yet";
    ASSERT_EQ(r, "");

    // User blocks: 50 and 5000 replaced, the others in place.
    EXPECT_EQ(job.Holds(0, 8188, 50, ImageByteAt, {0, 1, 63}), "");
    // The unlocked area uses the reserve upwards: 8094 and 8095 are its control blocks, so 8096 is
    // the first replacement. The locked area goes down from the top: 8190, 8189, then 8188.
    EXPECT_EQ(job.Holds(0, 8096, 5000, ImageByteAt, {0, 1, 63}), "");
    EXPECT_EQ(job.Holds(0, 49, 49, ImageByteAt, {0, 63}), "");
    EXPECT_EQ(job.Holds(0, 5001, 5001, ImageByteAt, {0, 63}), "");
    EXPECT_EQ(job.Holds(1, 50, 50, ImageByteAt, {0, 63}), "");

    const Bytes hl = Header("LOCKPCHD", 8190);
    // 8190 is 0x1FFE, stored low byte first.
    EXPECT_EQ(hl[10], 0xFE);
    EXPECT_EQ(hl[11], 0x1F);
    const Bytes part = PartPage(kXsrPartInfoTag, {{1, 0, 0, 100}, {2, 0, 100, 100}, {3, 0, 200, 3892}}, 0xFF);
    EXPECT_EQ(job.ChipPage(0, 8190, 0), Page2k({hl, hl, part, part}, {PiaSlot(hl.data()), PiaSlot(hl.data()),
                                                                     PiaSlot(part.data()), PiaSlot(part.data())}));
    const Bytes ml = MapSector(kGbbmMapSectorHead, {{50, 8188}}, kRbaStart);
    // The map stores the replacement relative to kRbaStart: 8188 - 8092 = 96 = 0x60.
    EXPECT_EQ(Bytes(ml.begin() + 4, ml.begin() + 8), (Bytes{0x32, 0x00, 0x60, 0x00}));
    const Bytes sl = PiaSlot(ml.data());
    // All four slots carry the code of the full map sector, even beside the shortened copies.
    EXPECT_EQ(job.ChipPage(0, 8190, 1), Page2k({ml, ml, Head(ml), Head(ml)}, {sl, sl, sl, sl}));
    const Bytes hu = Header("ULOCKPCH", 8095);
    EXPECT_EQ(job.ChipPage(0, 8094, 0), Page2k({hu, hu, Bytes(512, 0xFF), Bytes(512, 0xFF)},
                                               {PiaSlot(hu.data()), PiaSlot(hu.data()), Bytes(16, 0xFF),
                                                Bytes(16, 0xFF)}));
    const Bytes mu = MapSector(kGbbmMapSectorHead, {{5000, 8096}}, kRbaStart);
    // 5000 is 0x1388, and 8096 - 8092 = 4.
    EXPECT_EQ(Bytes(mu.begin() + 4, mu.begin() + 8), (Bytes{0x88, 0x13, 0x04, 0x00}));
    const Bytes su = PiaSlot(mu.data());
    EXPECT_EQ(job.ChipPage(0, 8094, 1), Page2k({mu, mu, Head(mu), Head(mu)}, {su, su, su, su}));
    const Bytes blank(kPageBytes, 0xFF);
    for (u32 b : {8092u, 8093u, 8095u, 8189u})
        for (u32 p : {0u, 1u, 63u}) EXPECT_EQ(job.ChipPage(0, b, p), blank) << b << "/" << p;
    for (u32 p : {2u, 63u}) {
        EXPECT_EQ(job.ChipPage(0, 8190, p), blank);
        EXPECT_EQ(job.ChipPage(0, 8094, p), blank);
    }
    // Socket 3 (DUT 1) without bad blocks: LPCB 8191, UPCB 8094 with empty maps.
    EXPECT_EQ(job.ChipPage(1, 8191, 0), Page2k({Header("LOCKPCHD", 8191), Header("LOCKPCHD", 8191), part, part},
                                               {PiaSlot(Header("LOCKPCHD", 8191).data()),
                                                PiaSlot(Header("LOCKPCHD", 8191).data()), PiaSlot(part.data()),
                                                PiaSlot(part.data())}));
}

}  // namespace
