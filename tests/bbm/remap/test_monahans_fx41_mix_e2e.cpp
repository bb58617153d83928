// "Monahans_FX41_MIX" on the simulated programmer: scheme 108's relocation
// table and reserve, scheme 210's placement and the signed FlashFX header
// pages on the chips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteIO.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

const chipjob::PageByte kImage = chipjob::Pattern(9);

}  // namespace

TEST(MonahansFx41MixOnChips, BothChildrenAndTheHeaderSignature) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(236);
    job.Set("MON: Number of Reserved blocks", 5);
    job.Image(8, kImage);
    job.FactoryBad({{3, {3, 7}}});  // socket 1
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up path yet";
    ASSERT_EQ(r, "");
    // The image's front and the two FlashFX header blocks 7996 and 7997.
    r = job.Run({job.Window(), job.OwnWindow(7996, 2, kImage)});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    // Socket 1: scheme 108's table lists 3 and 7, each with a block of the
    // top reserve; 3 carries its data there, 7 (scheme 210's block 1) goes
    // to 210's own reserve.
    const Bytes table = job.ChipPage(3, 0, 63);
    ASSERT_EQ(table.size(), 2112u);
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 5), Bytes({0x4E, 0x52, 0x02, 0x00, 0x03}));
    EXPECT_EQ(GetLE16(table.data() + 8), 7u);
    const u32 r3 = GetLE16(table.data() + 6);
    EXPECT_GE(r3, 8192u - 5);
    EXPECT_EQ(job.Holds(3, r3, 3, kImage), "");
    for (u32 l : {4u, 5u, 6u}) EXPECT_EQ(job.Holds(3, l, l, kImage), "");
    u32 at7 = 0;
    for (u32 b = 6 + 8181 - 191; b < 8192 - 5 && at7 == 0; ++b)
        if (!job.chip(3).BlockErased(b) && job.Holds(3, b, 7, kImage).empty()) at7 = b;
    EXPECT_NE(at7, 0u) << "image block 7 not in scheme 210's reserve";
    // Socket 2: every block in place.
    for (u32 l = 1; l < 8; ++l) EXPECT_EQ(job.Holds(2, l, l, kImage), "") << l;

    // The header pages: page 0 carries the signature in the spare area's
    // first 8 bytes; the highest two good blocks of 210's area (8179, 8180
    // of its 8181) plus the front area.
    for (unsigned d : {2u, 3u}) {
        for (u32 phys : {8185u, 8186u}) {
            const Bytes p0 = job.ChipPage(d, phys, 0);
            ASSERT_EQ(p0.size(), 2112u);
            EXPECT_EQ(Bytes(p0.begin() + 2048, p0.begin() + 2056), Bytes({0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB}))
                << "DUT " << d << " block " << phys;
        }
    }
}
