// "Generic MPF NFC BBT ECC" on the simulated programmer: a job over two
// partitions whose last one holds the tables at the device's top. Every
// socket must hold its main table in page 0 of block 8191 and its mirror in
// page 0 of block 8190, with exactly its bad blocks and the sector check
// bytes; the image blocks go around the socket's bad blocks; a second job
// on the first job's chips, reading the tables back, finds the data in the
// same places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MtdBbtRef.h"
#include "bbm/mpf/QmpSettings.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using chipjob::BadOf;
using chipjob::Bytes;
using chipjob::ChipPages;

const u32 N = 8192;
const u32 kPage = 2112;

// Blank image with page 0 of logical blocks 5 and 2047 marked.
u8 ImageByte(u32 block, u32 page, u32 i) {
    if (page == 0 && (block == 5 || block == 2047) && i < 8) return (u8)(0x40 + i + (block & 0x0F));
    return 0xFF;
}

const BadMap kBad = {{0, {5, 2048}}, {1, {100}}};

class Job : public chipjob::ChipJob {
public:
    explicit Job(const ChipPages* start = nullptr) {
        loaded = Load();
        Scheme(220);
        Set(bbmtest::QmpSettings({{0, 8187, 8000}, {8188, 8191, 2}}));
        Set(ImxNfcText::kSettingBbtEnabled, 0);
        Image(1, ImageByte);
        if (start) {
            LoadPages(*start);
            Set("bad block detection", 1);
        } else {
            FactoryBad(kBad);
        }
    }
    // Initialize and PowerUp; the engine's power-up answers the number of
    // blocks it programs ahead (the table block).
    std::string Up() {
        const std::string v = chipjob::Verdict(Initialize());
        return v.empty() ? chipjob::Verdict(PowerUp(), false) : v;
    }
    std::vector<ImagePageInfo> Windows() {
        return {OwnWindow(0, 8, ImageByte), OwnWindow(2044, 8, ImageByte), OwnWindow(N - 2, 2, ImageByte)};
    }
    void ExpectLayout() {
        for (unsigned d = 0; d < 4; ++d) {
            SCOPED_TRACE(testing::Message() << "DUT " << d);
            const std::vector<u32> bad = BadOf(kBad, d);
            EXPECT_EQ(ChipPage(d, N - 1, 0), bbmtest::MtdBbtRefPage("Bbt0", bad));
            EXPECT_EQ(ChipPage(d, N - 2, 0), bbmtest::MtdBbtRefPage("1tbB", bad));
            EXPECT_EQ(Holds(d, chipjob::NthGoodBlock(bad, 0, 5), 5, ImageByte, {0, 1}), "");
            EXPECT_EQ(Holds(d, chipjob::NthGoodBlock(bad, 0, 2047), 2047, ImageByte, {0, 1}), "");
        }
    }
    bool loaded = false;
};

TEST(ImxNfcOnChips, TablesAtTheTopAndDataAroundTheBadBlocks) {
    ChipPages chips;
    {
        Job job;
        ASSERT_TRUE(job.loaded);
        const std::string up = job.Up();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        const std::string r = job.Run(job.Windows());
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
        ASSERT_EQ(r, "");
        EXPECT_TRUE(job.host().FailReports().empty());
        job.ExpectLayout();
        // Socket 4: blocks 5 and 2048 bad.
        const Bytes t = job.ChipPage(0, N - 1, 0);
        ASSERT_EQ(t.size(), kPage);
        EXPECT_EQ(t[1], 0xF3);
        EXPECT_EQ(t[528], 0xFC);
        EXPECT_EQ(Bytes(t.begin() + 519, t.begin() + 528),
                  Bytes({0xC3, 0xE2, 0xDF, 0x9D, 0x10, 0x65, 0xD1, 0xFD, 0xFB}));
        EXPECT_EQ(Bytes(t.begin() + 1047, t.begin() + 1056),
                  Bytes({0x9A, 0x58, 0x04, 0x03, 0xFD, 0xF3, 0x4E, 0xE1, 0xAA}));
        EXPECT_EQ(job.Holds(0, 6, 5, ImageByte, {0}), "");
        EXPECT_EQ(job.Holds(0, 2049, 2047, ImageByte, {0}), "");
        // A clean socket's main table carries the known check bytes.
        const Bytes c = job.ChipPage(2, N - 1, 0);
        EXPECT_EQ(Bytes(c.begin() + 519, c.begin() + 528),
                  Bytes({0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
        chips = job.ProgrammedPages();
    }
    Job second(&chips);
    ASSERT_TRUE(second.loaded);
    ASSERT_EQ(second.Up(), "");
    const std::string r = second.Run(second.Windows(), false);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no verify path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(second.host().FailReports().empty());
    second.ExpectLayout();
}

}  // namespace
