// "MTK ZNU/QF7/RJ8 Style V310" on the simulated programmer: a 12-block
// IM-file image with two boot images, the CBR image and a code image with
// flag 0x40, socket 4 with bad block 5; then a second job in which sockets 3
// and 4 start from the first job's chips and carry the re-mark.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImFileRef.h"
#include "bbm/NfcSectorLayout.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;
using chipjob::ChipJob;
namespace T = MtkText::V310;

const u32 kLast = 8191;

sim::ProgrammerConfig Dropping() {
    sim::ProgrammerConfig cfg;
    cfg.host.drop_failed_sockets = true;
    return cfg;
}

void Prepare(ChipJob& job, const Bytes& image) {
    ASSERT_TRUE(job.Load());
    job.Scheme(232);
    // The page check, and the factory-mark scan when it finds no re-mark.
    job.Set("bad block detection", 2);
    // The page check sees the indicator only, not the chip maker's marks.
    job.Set("Check BB Marker In DataFile", 0);
    job.host().Image() = image;
}

Bytes Converted(const Bytes& image, u32 block, u32 page) {
    Bytes out(imfile::kPage);
    NfcSectorLayout::FromMainSpare(out.data(), image.data() + block * imfile::kBlock + (u64)page * imfile::kPage, 4);
    return out;
}

bool ParityOk(const Bytes& chip) {
    for (u32 s = 0; s < 4; ++s) {
        u8 sec[528];
        std::memcpy(sec, chip.data() + 528 * s, 528);
        imfile::SectorCodeRef(sec);
        if (std::memcmp(sec, chip.data() + 528 * s, 528) != 0) return false;
    }
    return true;
}

u32 Le(const Bytes& chip, u32 n) {
    u32 v = 0;
    for (u32 i = 0; i < 4; ++i) v |= (u32)chip[NfcSectorLayout::PageOffset(n + i)] << (8 * i);
    return v;
}

Bytes RemarkPage() {
    Bytes p(imfile::kPage, 0xFF);
    std::memcpy(p.data(), "REMARKED BLOCK", 14);
    p[512] = 0x34;
    p[513] = 0x12;
    return p;
}

class MtkV310OnChips : public ::testing::Test {
protected:
    void SetUp() override { image = imfile::JobLayout().Build(); }
    Bytes image;
};

TEST_F(MtkV310OnChips, FirstJobThenRemarkedSocketsAreNotProgrammedAgain) {
    chipjob::ChipPages first;
    {
        ChipJob job(Dropping());
        Prepare(job, image);
        job.FactoryBad({{0, {5}}});
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP();
        ASSERT_EQ(up, "");
        ASSERT_EQ(job.Run({job.Window()}), "");
        EXPECT_TRUE(job.Reports().empty());

        for (unsigned d = 0; d < 4; ++d) {
            SCOPED_TRACE("DUT " + std::to_string(d));
            // The re-mark page, without parity; the block's other pages erased.
            EXPECT_EQ(job.ChipPage(d, kLast, 0), RemarkPage());
            for (u32 pg = 1; pg < 64; ++pg) EXPECT_TRUE(job.chip(d).PageErased(kLast, pg)) << pg;
            // BRLYT in block 0 page 1; CBR, list and space pages in block 3.
            const Bytes brlyt = job.ChipPage(d, 0, 1);
            EXPECT_EQ(Le(brlyt, 12), 64u);
            EXPECT_EQ(Le(brlyt, 16), 192u);
            EXPECT_EQ(Le(brlyt, 28), 64u);
            EXPECT_EQ(Le(brlyt, 32), 192u);
            EXPECT_TRUE(ParityOk(brlyt));
            EXPECT_EQ(job.ChipPage(d, 0, 0), Converted(image, 1, 0));
            const Bytes cbr = job.ChipPage(d, 3, 0), list = job.ChipPage(d, 3, 2), space = job.ChipPage(d, 3, 3);
            EXPECT_EQ(Le(cbr, 64), 3u);
            EXPECT_EQ(Le(cbr, 20), 2u);  // the image's own count stays
            EXPECT_EQ(Le(list, 20), 2u);
            EXPECT_EQ(Le(list, 24), 3u);
            EXPECT_EQ(Le(list, 28), 8u);
            EXPECT_EQ(Le(list, 52), 576u);
            EXPECT_EQ(Le(list, 56), 767u);
            EXPECT_EQ(Le(space, 8), 9u);
            EXPECT_EQ(Le(space, 12), 11u);
            EXPECT_EQ(Le(space, 128), 0xFFFFFFFFu);
            u32 sum = 0;
            for (u32 o = 0; o < 268; o += 4) sum += Le(space, o);
            EXPECT_EQ(Le(space, 268), sum);
            for (const Bytes* p : {&cbr, &list, &space}) EXPECT_TRUE(ParityOk(*p));
            EXPECT_EQ(job.ChipPage(d, 3, 1), Converted(image, 3, 1));
            // Code image {7, 3, 0x40}: logical 7, 8, 9 in blocks 11, 9, 10;
            // the first block's page 0 holds the positions of 8, 9, 10.
            const Bytes map = job.ChipPage(d, 11, 0);
            EXPECT_EQ(Le(map, 0), 9u);
            EXPECT_EQ(Le(map, 4), 10u);
            EXPECT_EQ(Le(map, 8), 0xFFFFFFFFu);
            EXPECT_TRUE(ParityOk(map));
            EXPECT_EQ(job.ChipPage(d, 11, 1), Converted(image, 7, 1));
            EXPECT_EQ(job.ChipPage(d, 9, 5), Converted(image, 8, 5));
            EXPECT_EQ(job.ChipPage(d, 10, 63), Converted(image, 9, 63));
            // The CBR blocks: logical 3..6 on their positions, logical 5 on
            // socket 4 in the first spare block after them.
            const u32 at5 = d == 0 ? 7 : 5;
            EXPECT_EQ(job.ChipPage(d, at5, 9), Converted(image, 5, 9));
            EXPECT_EQ(job.ChipPage(d, 6, 0), Converted(image, 6, 0));
            EXPECT_TRUE(job.chip(d).BlockErased(8));
            if (d != 0) {
                EXPECT_TRUE(job.chip(d).BlockErased(7));
            }
            EXPECT_TRUE(job.chip(d).BlockErased(12));
        }
        first = job.ProgrammedPages();
        EXPECT_TRUE(job.Destroy());
        EXPECT_EQ(job.Leaks(), "");
    }

    ChipJob job(Dropping());
    Prepare(job, image);
    chipjob::ChipPages loaded;
    loaded[0] = first[0];
    loaded[1] = first[1];
    job.LoadPages(loaded);
    const std::string up = job.Start();
    ASSERT_EQ(up, "");
    EXPECT_TRUE(job.EventHas("BYTE 3 will to disable re-program ones\n"));
    ASSERT_FALSE(job.Reports().empty());
    EXPECT_EQ(job.Reports()[0], "3/0x3/0x0");
    EXPECT_EQ(job.Debug().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
    job.Run({job.Window()});
    const chipjob::ChipPages second = job.ProgrammedPages();
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        const auto it = second.find(d);
        ASSERT_NE(it, second.end());
        EXPECT_TRUE(it->second == first[d]);
    }
    EXPECT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
