// "Generic MPF NFC IMX25 BBT" on the simulated programmer: partition 1 =
// blocks 0..8179 (8000 image blocks), partition 2 = 8180..8191 (4), a blank
// image with page 0 of logical blocks 8188 and 8189 marked. Socket 4 has
// the bad blocks 8189 and 8191: its main table goes to 8190, the mirror to
// 8188, logical 8189 to 8187 and 8188 to 8186; the other sockets keep the
// four top blocks one to one with clean tables. A second job on the first
// job's chips reads the tables back and finds the same layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/controller/ImxTableRef.h"
#include "bbm/mpf/QmpSettings.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using chipjob::Bytes;
using chipjob::ChipPages;

const u32 N = 8192;
const u32 kPage = 2112;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (page == 0 && (block == 8188 || block == 8189) && i < 8) return (u8)(0x50 + i + (block & 0x0F));
    return 0xFF;
}

const BadMap kBad = {{0, {8189, 8191}}};

Bytes RefPage(const char* tag, const std::vector<u32>& bad) {
    return bbmtest::ImxTableRefPage(bbmtest::ImxTableCode::kReedSolomon, tag, bad);
}

class Job : public chipjob::ChipJob {
public:
    explicit Job(const ChipPages* start = nullptr) {
        loaded = Load();
        Scheme(252);
        Set(bbmtest::QmpSettings({{0, 8179, 8000}, {8180, 8191, 4}}));
        Image(1, ImageByte);
        if (start) {
            LoadPages(*start);
            Set("bad block detection", 1);
        } else {
            FactoryBad(kBad);
        }
    }
    std::vector<ImagePageInfo> Windows() { return {OwnWindow(0, 4, ImageByte), OwnWindow(N - 8, 8, ImageByte)}; }
    void ExpectLayout() {
        struct Socket {
            unsigned dut;
            u32 main, mirror, l8189, l8188;
            std::vector<u32> bad;
        };
        const Socket sockets[] = {{0, 8190, 8188, 8187, 8186, {8189, 8191}},
                                  {1, 8191, 8190, 8189, 8188, {}},
                                  {3, 8191, 8190, 8189, 8188, {}}};
        for (const auto& s : sockets) {
            SCOPED_TRACE(testing::Message() << "DUT " << s.dut);
            const Bytes main = ChipPage(s.dut, s.main, 0);
            EXPECT_EQ(main, RefPage("Bbt0", s.bad));
            EXPECT_EQ(ChipPage(s.dut, s.mirror, 0), RefPage("1tbB", s.bad));
            for (u32 page : {1u, 63u}) {
                EXPECT_EQ(ChipPage(s.dut, s.main, page), Bytes(kPage, 0xFF));
                EXPECT_EQ(ChipPage(s.dut, s.mirror, page), Bytes(kPage, 0xFF));
            }
            EXPECT_EQ(Holds(s.dut, s.l8189, 8189, ImageByte, {0, 1}), "");
            EXPECT_EQ(Holds(s.dut, s.l8188, 8188, ImageByte, {0, 1}), "");
            // Sector 0 is clean on every socket: the known check bytes.
            EXPECT_EQ(Bytes(main.begin() + 519, main.begin() + 528),
                      Bytes({0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
            EXPECT_EQ(Bytes(main.begin() + 1047, main.begin() + 1056), Bytes(9, 0xFF));
            EXPECT_EQ(main[2063], s.bad.empty() ? 0xFF : 0x33);
        }
    }
    bool loaded = false;
};

TEST(Imx25OnChips, TopFourBlocksOnTheHighestGoodBlocks) {
    ChipPages chips;
    {
        Job job;
        ASSERT_TRUE(job.loaded);
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        ASSERT_EQ(job.Run(job.Windows()), "");
        EXPECT_TRUE(job.host().FailReports().empty());
        job.ExpectLayout();
        chips = job.ProgrammedPages();
    }
    Job second(&chips);
    ASSERT_TRUE(second.loaded);
    ASSERT_EQ(second.Start(), "");
    ASSERT_EQ(second.Run(second.Windows(), false), "");
    EXPECT_TRUE(second.host().FailReports().empty());
    second.ExpectLayout();
}

}  // namespace
