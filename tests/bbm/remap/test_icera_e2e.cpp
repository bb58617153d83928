// "BBM ICERA" on the simulated programmer: the header copies and bitmaps the
// chips hold after a job with the defaults, and a second job that takes the
// chips' bad blocks from those bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/remap/BBMgr_ICERA.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

const u32 kMain = 2048;

const chipjob::PageByte kImage = chipjob::Pattern(3);

// The code fields of a page as the chip must hold them.
void Codes(Bytes& pg) {
    for (u32 j = 0; j < 4; ++j) {
        const u32 at = kMain + 16 * j + 8;
        pg[at] = pg[at + 1] = 0;
        PutLE16(pg.data() + at, (u16)mphalnand_ECCCalculate(pg.data() + 528 * j, 528));
    }
}

// Page 0 of header block `copy` on a socket whose boot copies start at `boot`.
Bytes HeaderPage(chipjob::ChipJob& job, u32 copy, const std::vector<u32>& boot) {
    Bytes pg = job.ImagePage(kImage, copy, 0);
    PutLE32(pg.data() + 16, 8192);
    PutLE32(pg.data() + 20, copy);
    for (u32 k = 0; k < 4; ++k) PutLE32(pg.data() + 24 + 4 * k, boot[k]);
    PutLE32(pg.data(), BBMgr_ICERA::CalculateChecksumI4(pg.data() + 4, 56));
    Codes(pg);
    return pg;
}

Bytes BitmapPage(const std::vector<u32>& bad) {
    Bytes pg(2112, 0x00);
    std::fill(pg.begin() + kMain, pg.end(), 0xFF);
    for (u32 b : bad) pg[b / 8] = (u8)(pg[b / 8] | (1u << (b % 8)));
    Codes(pg);
    return pg;
}

std::string AllEvents(chipjob::ChipJob& job) {
    std::string all;
    for (const auto& l : job.host().EventLog()) all += l + "\n";
    return all;
}

}  // namespace

TEST(IceraOnChips, HeaderCopiesBitmapsAndTheReadBack) {
    chipjob::ChipPages pages;
    {
        chipjob::ChipJob job;
        ASSERT_TRUE(job.Load());
        job.Scheme(152);
        job.Image(8, kImage);
        job.FactoryBad({{3, {5, 20}}});  // socket 1
        std::string r = job.Start();
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up path yet";
        ASSERT_EQ(r, "");
        r = job.Run({job.Window()});
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
        ASSERT_EQ(r, "");
        EXPECT_TRUE(job.host().FailReports().empty());

        struct Socket {
            unsigned d;
            std::vector<u32> bad, boot;
        } sockets[] = {{3, {5, 20}, {4, 6, 7, 8}}, {2, {}, {4, 5, 6, 7}}};
        for (const Socket& s : sockets) {
            SCOPED_TRACE(testing::Message() << "DUT " << s.d);
            for (u32 h = 0; h < 4; ++h) {
                const Bytes p0 = job.ChipPage(s.d, h, 0);
                EXPECT_EQ(p0, HeaderPage(job, h, s.boot)) << h;
                ASSERT_EQ(p0.size(), 2112u);
                EXPECT_EQ(Bytes(p0.begin() + 16, p0.begin() + 24), Bytes({0x00, 0x20, 0x00, 0x00, (u8)h, 0, 0, 0}));
                EXPECT_EQ(p0[24], s.boot[0]);
                EXPECT_EQ(p0[28], s.boot[1]);
                EXPECT_EQ(p0[36], s.boot[3]);
                EXPECT_EQ(p0[2], 0xFF);
                EXPECT_EQ(p0[3], 0xFF);
                const Bytes p1 = job.ChipPage(s.d, h, 1);
                EXPECT_EQ(p1, BitmapPage(s.bad)) << h;
                EXPECT_EQ(job.Holds(s.d, h, h, kImage, {2, 30, 63}), "");
            }
            for (u32 l = 4; l < 8; ++l) EXPECT_EQ(job.Holds(s.d, s.boot[l - 4], l, kImage), "");
        }
        const Bytes bitmap = job.ChipPage(3, 0, 1);
        EXPECT_EQ(Bytes(bitmap.begin(), bitmap.begin() + 4), Bytes({0x20, 0x00, 0x10, 0x00}));
        pages = job.ProgrammedPages();
    }

    chipjob::ChipJob again;
    ASSERT_TRUE(again.Load());
    again.LoadPages(pages);
    again.Scheme(152);
    again.Set("bad block detection", 1);
    again.Image(8, kImage);
    ASSERT_EQ(again.Start(), "");
    EXPECT_NE(again.Debug().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
    EXPECT_TRUE(again.EventHas("Skt1 bad blocks= < 2> 5, 20,")) << AllEvents(again);
    EXPECT_TRUE(again.host().FailReports().empty());
}

// An erased chip has no bitmap: with "bad block detection" 1 the scan fails.
TEST(IceraOnChips, ErasedChipHasNoTable) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(152);
    job.Set("bad block detection", 1);
    job.Image(8, kImage);
    const sim::CallResult init = job.Initialize();
    ASSERT_EQ(chipjob::Verdict(init), "");
    job.PowerUp();
    EXPECT_TRUE(job.EventHas("BB_TableAnalyzeResult ECC mismatch!\n")) << AllEvents(job);
    EXPECT_EQ(job.Debug().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
}
