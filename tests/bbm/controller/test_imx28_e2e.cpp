// "Generic MPF NFC IMX28 BBT" on the simulated programmer: FCB area 0..3,
// DBBT area 4..7, firmware from 8; socket 4 has bad blocks 7 and 300. Every
// socket must hold its DBBT header in page 0 and its table in page 4 of each
// good DBBT block, with the i.MX28 BCH parity of each chunk; socket 4's bad
// DBBT block stays blank; the firmware blocks hold the image. A second job
// on the first job's chips reads the DBBT back and leaves the same chips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Imx28Ref.h"
#include "bbm/mpf/QmpSettings.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;
using chipjob::ChipPages;

const u32 kPage = 2112;

// 16 blocks of 0xFF; block 4 page 0: zeros, "DBBT" at 14..17, 0xFF at 2048.
u8 ImageByte(u32 block, u32 page, u32 i) {
    if (block != 4 || page != 0) return 0xFF;
    if (i >= 14 && i < 18) return (u8)"DBBT"[i - 14];
    return i == 2048 ? 0xFF : 0x00;
}

class Job : public chipjob::ChipJob {
public:
    explicit Job(const ChipPages* start = nullptr) {
        loaded = Load();
        Scheme(281);
        Set(bbmtest::QmpSettings({{0, 3, 4}, {4, 7, 4}, {8, 8191, 8}}));
        Set(ImxNfcText::kSettingBbtEnabled, 1);
        Set(Imx28Text::kSettingDbbtCreate, 1);
        Image(16, ImageByte);
        if (start) {
            LoadPages(*start);
            Set("bad block detection", 1);
        } else {
            FactoryBad({{0, {7, 300}}});
        }
    }
    Bytes Slice(const Bytes& p, u32 from, u32 n) { return Bytes(p.begin() + from, p.begin() + from + n); }
    void ExpectParity(const Bytes& p) {
        for (unsigned c = 0; c < 4; ++c) EXPECT_EQ(imx28ref::StoredParity(p, c), imx28ref::ChunkParity(p, c)) << c;
    }
    void ExpectLayout() {
        const Bytes header4 = {0xE0, 0xFE, 0xFF, 0xFF, 0x44, 0x42, 0x42, 0x54, 0x00, 0x00,
                               0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
        for (unsigned d = 0; d < 4; ++d) {
            for (u32 b = 4; b < 8; ++b) {
                SCOPED_TRACE(testing::Message() << "DUT " << d << " block " << b);
                const Bytes h = ChipPage(d, b, 0), t = ChipPage(d, b, 4);
                ASSERT_EQ(h.size(), kPage);
                if (d == 0 && b == 7) {
                    EXPECT_EQ(Slice(h, 0, 2048), Bytes(2048, 0xFF));
                    EXPECT_EQ(t, Bytes(kPage, 0xFF));
                    continue;
                }
                if (d == 0) {
                    EXPECT_EQ(Slice(h, 10, 20), header4);
                    EXPECT_EQ(Slice(t, 14, 12), Bytes({2, 0, 0, 0, 0x07, 0, 0, 0, 0x2C, 0x01, 0, 0}));
                } else {
                    EXPECT_EQ(Slice(h, 10, 4), Bytes({0xE2, 0xFE, 0xFF, 0xFF}));
                    EXPECT_EQ(Slice(h, 22, 8), Bytes({0, 0, 0, 0, 1, 0, 0, 0}));
                    EXPECT_EQ(Slice(t, 14, 8), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
                }
                EXPECT_EQ(Slice(t, 0, 10), Bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
                EXPECT_EQ(h[2048], 0xFF);
                EXPECT_EQ(t[2048], 0xFF);
                ExpectParity(h);
                ExpectParity(t);
                for (u32 pg : {1u, 2u, 3u, 5u, 63u}) EXPECT_TRUE(chip(d).PageErased(b, pg)) << pg;
            }
            for (u32 b = 0; b < 4; ++b) EXPECT_TRUE(chip(d).BlockErased(b)) << b;
            for (u32 b = 8; b < 16; ++b) EXPECT_TRUE(chip(d).BlockErased(b)) << b;
        }
    }
    bool loaded = false;
};

TEST(Imx28OnChips, DbbtPagesPerSocketAndTheirReadBack) {
    ChipPages chips;
    {
        Job job;
        ASSERT_TRUE(job.loaded);
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        const std::string r = job.Run({job.Window()});
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
        ASSERT_EQ(r, "");
        EXPECT_TRUE(job.Reports().empty());
        job.ExpectLayout();
        chips = job.ProgrammedPages();
        ASSERT_TRUE(job.Destroy());
        EXPECT_EQ(job.Leaks(), "");
    }
    Job second(&chips);
    ASSERT_TRUE(second.loaded);
    ASSERT_EQ(second.Start(), "");
    const std::string r = second.Run({second.Window()});
    ASSERT_EQ(r, "");
    EXPECT_TRUE(second.Reports().empty());
    EXPECT_TRUE(second.EventHas(
        std::string("DBBT-Table found in Dut: 4  indx: 4  BB Count: 2")));
    second.ExpectLayout();
}

}  // namespace
