// "ADI With KoFFS System" on the simulated programmer: 160 bad blocks allowed
// and two map copies (a reserved area of 162 blocks from block 8030), two
// blocks of boot code; socket 4 has bad blocks 1, 100 and 8191. Afterwards
// the chip holds the boot code around block 1, block 100 in 8190 and the two
// map copies, page by page, with the ADI code in their spare.
#include <gtest/gtest.h>

#include <cstring>

#include "AdiKoffsTestUtil.h"
#include "bbm/EccGen.h"
#include "bbm/ftl/koffs/AdiKoffsText.h"
#include "support/ChipJob.h"

namespace {

using adikoffstest::Bytes;
constexpr u32 kPages = 64, kPageBytes = 2112, kS = 8030, kR = 162;

u8 ImageByteAt(u32 block, u32 page, u32 i) {
    const u64 off = ((u64)block * kPages + page) * kPageBytes + i;
    return i == 2048 ? 0xFF : (u8)((off * 37) ^ (off >> 10) ^ (off >> 18));
}

// A map page from the format: the sector, 0xFF to the end of the main area,
// then the spare FF x 8, the ADI code, EB FF FF 00 FF, 0xFF.
Bytes MapPage(u32 sequence, u32 page, const std::vector<u32>& table) {
    Bytes p(kPageBytes, 0xFF);
    const Bytes sector = adikoffstest::MapSectorModel(sequence, page, table);
    std::memcpy(p.data(), sector.data(), sector.size());
    AdiSectorEcc(p.data(), 1, p.data() + 2048 + 8);
    p[2048 + 11] = 0xEB;
    p[2048 + 14] = 0x00;
    return p;
}

TEST(AdiKoffsJob, MapCopiesAndReplacementsOnSocket4) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(163);
    job.Set({{"BB: max allowed", 160}, {AdiKoffsText::kSettingVersion, 2}, {AdiKoffsText::kSettingBootCodeBlocks, 2}});
    job.FactoryBad({{0, {1, 100, 8191}}});

    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine does not power up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.OwnWindow(0, 10, ImageByteAt), job.OwnWindow(99, 3, ImageByteAt),
                                   job.OwnWindow(kS, 2, ImageByteAt)},
                                  true, true);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine does not program yet";
    ASSERT_EQ(r, "");

    const Bytes blank(kPageBytes, 0xFF);
    EXPECT_EQ(job.Holds(0, 0, 0, ImageByteAt, {0, 63}), "");
    EXPECT_EQ(job.Holds(0, 2, 1, ImageByteAt, {0, 63}), "");
    for (u32 b = 3; b < 8; ++b) EXPECT_EQ(job.ChipPage(0, b, 0), blank) << b;
    EXPECT_EQ(job.Holds(0, 8190, 100, ImageByteAt, {0, 1, 63}), "");
    EXPECT_EQ(job.Holds(0, 101, 101, ImageByteAt, {0}), "");
    EXPECT_EQ(job.Holds(1, 100, 100, ImageByteAt, {0}), "");

    std::vector<u32> table(kR, 0x00FFFFFF);
    table[0] = table[1] = 0x00FFFFFC;
    table[kR - 1] = 0x00FFFFF9;  // 8191, passed over
    table[kR - 2] = 100;         // 8190 replaces 100
    for (u32 copy = 0; copy < 2; ++copy) {
        for (u32 page = 0; page < 2; ++page)
            EXPECT_EQ(job.ChipPage(0, kS + copy, page), MapPage(page + 2 * copy, page, table)) << copy << "/" << page;
        EXPECT_EQ(job.ChipPage(0, kS + copy, 2), blank);
    }
    std::vector<u32> clean(kR, 0x00FFFFFF);
    clean[0] = clean[1] = 0x00FFFFFC;
    EXPECT_EQ(job.ChipPage(1, kS + 1, 1), MapPage(3, 1, clean));
}

}  // namespace
