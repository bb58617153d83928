// "Ostrand RBA style" and "SORVANI" on the simulated programmer: what the
// chips hold after a job, and (Ostrand) a second job that takes the chips'
// bad blocks from the table it wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/EccGen.h"
#include "bbm/remap/OstrandTablePage.h"
#include "bbm/remap/RemapText.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

const u32 P = 64;
const u32 kMain = 2048;
const u32 kPage = 2112;

// The entry area of block 0's last page is left erased in the image: the
// read-back takes all 64 entries there as the chip's list.
u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == kMain) return 0xFF;  // no bad-block mark in the image's spare area
    if (block == 0 && page == P - 1 && i >= 1024 && i < 1024 + 256) return 0xFF;
    return (u8)(block * 7 + page * 13 + i * 31 + (i >> 8));
}

const chipjob::Settings kOstrand = {
    {OstText::kSettingMakerId, 0xEC},
    {OstText::kSettingDeviceId, 0xD3},
    {OstText::kSettingRsvNum, 32},
    {"Check BB Marker In DataFile", 0},
};

// Page 0 or 63 of block 0 as DUT d must hold it.
Bytes OstrandPage(const chipjob::ChipJob& job, u32 page, const Bytes& fields, u32 at, u32 region, u32 spare) {
    Bytes want = job.ImagePage(ImageByte, 0, page);
    std::copy(fields.begin(), fields.end(), want.begin() + at);
    u8 code[16];
    OstrandTablePage::CodeFields(want.data() + region, code);
    std::copy(code, code + 16, want.begin() + kMain + spare);
    return want;
}

TEST(OstrandOnChips, TablesReplacementsAndTheReadBack) {
    chipjob::ChipPages pages;
    {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(222);
    job.Set(kOstrand);
    job.Image(8, ImageByte);
    job.FactoryBad({{3, {5, 700}}});  // socket 1
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up path yet";
    ASSERT_EQ(r, "");
    r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    for (unsigned d : {2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Bytes f68 = {0xEC, 0xD3, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x40};
        const Bytes f104 = {0xA0, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x01, 0x00};
        const Bytes f132 = {0x00, 0x08, 0x00, 0x00};
        Bytes page0 = job.ImagePage(ImageByte, 0, 0);
        std::copy(f68.begin(), f68.end(), page0.begin() + 68);
        std::copy(f104.begin(), f104.end(), page0.begin() + 104);
        std::copy(f132.begin(), f132.end(), page0.begin() + 132);
        EXPECT_EQ(job.ChipPage(d, 0, 0), OstrandPage(job, 0, Bytes(page0.begin() + 68, page0.begin() + 136), 68, 0, 0));
        const Bytes entries = d == 3 ? Bytes{0xFF, 0x1F, 0x05, 0x00, 0xFE, 0x1F, 0xBC, 0x02} : Bytes{};
        EXPECT_EQ(job.ChipPage(d, 0, 63), OstrandPage(job, 63, entries, 1024, 1024, 32));
        for (u32 l = 1; l < 8; ++l) {
            const u32 phys = (d == 3 && l == 5) ? 8191 : l;
            EXPECT_EQ(job.Holds(d, phys, l, ImageByte), "");
        }
    }
    EXPECT_EQ(job.ChipPage(2, 8191, 0), Bytes(kPage, 0xFF));

    pages = job.ProgrammedPages();
    }

    // A second job on these chips reads the bad blocks from the table.
    chipjob::ChipJob again;
    ASSERT_TRUE(again.Load());
    again.LoadPages(pages);
    again.Scheme(222);
    again.Set(kOstrand);
    again.Set("bad block detection", 1);
    again.Image(8, ImageByte);
    ASSERT_EQ(again.Start(), "");
    EXPECT_NE(again.Debug().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
    EXPECT_TRUE(again.EventHas("Skt1 bad blocks= < 2> 5, 700,")) << [&] {
        std::string all;
        for (const auto& l : again.host().EventLog()) all += l + "\n";
        return all;
    }();
    EXPECT_TRUE(again.host().FailReports().empty());
}

TEST(SorvaniOnChips, TablesInPhysical1022And1023) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(218);
    job.Image(12, ImageByte);
    job.FactoryBad({{3, {7, 8189}}});  // socket 1
    std::string r = job.Start();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up path yet";
    ASSERT_EQ(r, "");
    const ImagePageInfo w = job.Window();
    const ImagePageInfo low = job.OwnWindow(1016, 8, ImageByte);
    const ImagePageInfo top = job.OwnWindow(8184, 8, ImageByte);
    r = job.Run({w, low, top});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    struct Socket {
        unsigned d;
        Bytes head;
        u32 at7, at1022, at1023;
    } sockets[] = {
        {3,
         {0x81, 0x7E, 0x04, 0x00, 0x07, 0x00, 0xFC, 0x1F, 0xFE, 0x03, 0xFB, 0x1F, 0xFF, 0x03, 0xFA, 0x1F, 0xFD, 0x1F, 0x00,
          0x00},
         8188, 8187, 8186},
        {2, {0x81, 0x7E, 0x02, 0x00, 0xFE, 0x03, 0xFD, 0x1F, 0xFF, 0x03, 0xFC, 0x1F}, 7, 8189, 8188},
    };
    for (const Socket& s : sockets) {
        SCOPED_TRACE(testing::Message() << "DUT " << s.d);
        Bytes table(kPage, 0xFF);
        std::copy(s.head.begin(), s.head.end(), table.begin());
        EccGen3(table.data(), true);
        std::copy(ecc_gen, ecc_gen + 3, table.begin() + kMain + 6);
        for (u32 phys : {1022u, 1023u}) {
            EXPECT_EQ(job.ChipPage(s.d, phys, 0), table) << phys;
            EXPECT_EQ(job.Holds(s.d, phys, phys == 1022 ? 8190 : 8191, ImageByte, {1, 30, 63}), "");
        }
        EXPECT_EQ(job.Holds(s.d, s.at7, 7, ImageByte), "");
        EXPECT_EQ(job.Holds(s.d, s.at1022, 1022, ImageByte), "");
        EXPECT_EQ(job.Holds(s.d, s.at1023, 1023, ImageByte), "");
        EXPECT_EQ(job.Holds(s.d, 1021, 1021, ImageByte), "");
        // The rest of the reserve and the chip's last two blocks stay erased.
        for (u32 b : {8031u, 8185u, 8190u, 8191u}) EXPECT_EQ(job.ChipPage(s.d, b, 1), Bytes(kPage, 0xFF)) << b;
    }
}

}  // namespace
