// "Skip ECC BL" on the simulated programmer: partition 1 = blocks 0..39 with
// 34 image blocks, socket 1 (DUT index 3) with factory bad block 2. Each
// socket's chip must hold its own page 0 of block 0 (its block table in main
// bytes 8..39, a SmartMedia code per 256 bytes in the spare area) and the
// image on its good blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QmpSettings.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/EccGen.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;
typedef std::vector<u8> Bytes;

const u32 kImageBlocks = 34;
const unsigned kDutSocket1 = 3;

// Page 0 of block 0 as DUT d's chip must hold it: the image's main area with
// bytes 8..39 the low bytes of the physical blocks of logical blocks 1..32,
// spare bytes 4s, 4s + 1, 4s + 2 ecc1, ecc0, ecc2 of sector s, the rest 0xFF.
Bytes BootPage(ChipJob& job, const chipjob::PageByte& byte, const std::vector<u32>& bad) {
    Bytes p = job.ImagePage(byte, 0, 0);
    for (u32 k = 0; k < 32; ++k) p[8 + k] = (u8)chipjob::NthGoodBlock(bad, 0, k + 1);
    for (u32 i = 2048; i < p.size(); ++i) p[i] = 0xFF;
    for (u32 s = 0; s < 8; ++s) {
        u8 e0 = 0, e1 = 0, e2 = 0;
        SmartMediaEcc21(p.data() + 256 * s, &e0, &e1, &e2);
        p[2048 + 4 * s] = e1;
        p[2048 + 4 * s + 1] = e0;
        p[2048 + 4 * s + 2] = e2;
    }
    return p;
}

TEST(QmpEccOnChips, EachSocketHoldsItsOwnBootPageAndTheImageOnItsGoodBlocks) {
    ChipJob job;
    ASSERT_TRUE(job.Load());
    const chipjob::PageByte byte = chipjob::Pattern(61);
    job.Scheme(261);
    job.Set("Check BB Marker In DataFile", 0);
    job.Set(bbmtest::QmpSettings({{0, 39, 34}}));
    job.Image(kImageBlocks, byte);
    job.FactoryBad({{kDutSocket1, {2}}});

    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const std::vector<u32> bad = d == kDutSocket1 ? std::vector<u32>{2} : std::vector<u32>{};
        const Bytes chip = job.ChipPage(d, 0, 0);
        const Bytes want = BootPage(job, byte, bad);
        ASSERT_EQ(chip, want);
        Bytes table;
        for (u32 k = 0; k < 32; ++k) table.push_back(d == kDutSocket1 ? (u8)(k + 1 + (k >= 1)) : (u8)(k + 1));
        EXPECT_EQ(Bytes(chip.begin() + 8, chip.begin() + 40), table);
        // The rest of block 0 and every other image block on the good blocks.
        for (u32 p = 1; p < job.Pages(); ++p) ASSERT_EQ(job.ChipPage(d, 0, p), job.ImagePage(byte, 0, p)) << p;
        for (u32 l = 1; l < kImageBlocks; ++l)
            ASSERT_EQ(job.Holds(d, chipjob::NthGoodBlock(bad, 0, l), l, byte), "") << l;
    }
    // Socket 1 holds image block 2 in block 3.
    EXPECT_EQ(job.Holds(kDutSocket1, 3, 2, byte), "");
}

}  // namespace

namespace {

// "BBM_Parwick" with its 256 partitions is built by the engine in the
// aligned buffer beside the engine's own objects (on the 32-bit build too),
// and a block without a good block in its partition reaches no chip.
TEST(ParwickOnChips, BuildsBesideTheEngineAndWritesNothingForAnUnmappedBlock) {
    ChipJob job;
    ASSERT_TRUE(job.Load());
    const chipjob::PageByte byte = chipjob::Pattern(65);
    job.Scheme(265);
    bbmtest::Settings s;
    for (unsigned j = 0; j < 256; ++j) {
        const bool used = j == 0;
        s.push_back({bbmtest::QmpName(QmpText::kSettingStart, j + 1), used ? 0u : 0xFFFFFFFFu});
        s.push_back({bbmtest::QmpName(QmpText::kSettingEnd, j + 1), used ? 9u : 0xFFFFFFFFu});
        s.push_back({bbmtest::QmpName(QmpText::kSettingLength, j + 1), used ? 9u : 0u});
    }
    s.push_back({"MTD1 Start block", 0});
    job.Set(s);
    job.Image(10, byte);
    job.FactoryBad({{1, {3, 4}}});

    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    // DUT 1: logical 0..2 on 0..2, 3..7 on 5..9; 8 and 9 have no block.
    const u32 phys[8] = {0, 1, 2, 5, 6, 7, 8, 9};
    for (u32 l = 0; l < 8; ++l) EXPECT_EQ(job.Holds(1, phys[l], l, byte), "") << l;
    for (u32 b = 10; b < 12; ++b) EXPECT_EQ(job.ChipPage(1, b, 0), Bytes(job.PageBytes(), 0xFF)) << b;
    for (u32 l = 0; l < 9; ++l) EXPECT_EQ(job.Holds(0, l, l, byte), "") << l;
}

}  // namespace
