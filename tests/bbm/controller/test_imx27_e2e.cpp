// "Generic MPF IMX27 BBT" on the simulated programmer: one partition of 16
// image blocks below the top four, socket 4 with bad blocks 5, 100 and
// 1001, the others clean. Every socket must hold "Bbt0" in page 0 of block
// 8191 and "1tbB" in page 0 of block 8190 with exactly its bad blocks and
// the Hamming codes, pages 1..63 of both erased; the image goes around the
// bad blocks. A second job on the same chips reads the tables back and finds
// everything in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/mpf/QmpSettings.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using chipjob::BadOf;
using chipjob::Bytes;
using chipjob::ChipPages;

const u32 N = 8192;
const u32 kPage = 2112;

// 0xFF with page 0 of logical block 5 marked.
u8 ImageByte(u32 block, u32 page, u32 i) {
    if (block == 5 && page == 0 && i < 8) return (u8)(0x50 + i);
    return 0xFF;
}

const BadMap kBad = {{0, {5, 100, 1001}}};

// The table page as the chip must hold it.
Bytes Table(unsigned d, bool main) {
    Bytes p(kPage, 0xFF);
    const Bytes tag = main ? Bytes({0x42, 0x62, 0x74, 0x30}) : Bytes({0x31, 0x74, 0x62, 0x42});
    for (u32 i = 0; i < 4; ++i) p[512 + i] = tag[i];
    p[516] = 0x01;
    if (d == 0) {
        p[1] = 0xF3;
        p[25] = 0xFC;
        p[250] = 0xF3;
        p[520] = 0xFC;
        p[521] = main ? 0xAA : 0x0C;
        p[522] = main ? 0x01 : 0x03;
    } else {
        p[521] = main ? 0xAA : 0x0C;
        p[522] = main ? 0x01 : 0x03;
    }
    return p;
}

class Job : public chipjob::ChipJob {
public:
    explicit Job(const ChipPages* start = nullptr) {
        loaded = Load();
        Scheme(270);
        Set(bbmtest::QmpSettings({{0, 8187, 16}}));
        Image(1, ImageByte);
        if (start) {
            LoadPages(*start);
            Set("bad block detection", 1);
        } else {
            FactoryBad(kBad);
        }
    }
    std::string Up() {
        const std::string v = chipjob::Verdict(Initialize());
        return v.empty() ? chipjob::Verdict(PowerUp(), false) : v;
    }
    std::vector<ImagePageInfo> Windows() { return {OwnWindow(0, 16, ImageByte), OwnWindow(N - 4, 4, ImageByte)}; }
    void ExpectLayout() {
        for (unsigned d = 0; d < 4; ++d) {
            SCOPED_TRACE(testing::Message() << "DUT " << d);
            const std::vector<u32> bad = BadOf(kBad, d);
            EXPECT_EQ(ChipPage(d, N - 1, 0), Table(d, true));
            EXPECT_EQ(ChipPage(d, N - 2, 0), Table(d, false));
            for (u32 b : {N - 2, N - 1})
                for (u32 p = 1; p < Pages(); ++p) EXPECT_EQ(ChipPage(d, b, p), Bytes(kPage, 0xFF)) << b << " " << p;
            EXPECT_EQ(Holds(d, d == 0 ? 6 : 5, 5, ImageByte, {0, 1}), "");
        }
    }
    bool loaded = false;
};

TEST(Imx27OnChips, TablesInTheTopBlocksAndDataAroundTheBadBlocks) {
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
        EXPECT_TRUE(job.EventHas("SKT:4 BBT[0] mapped 8191 --> 8191, BBT[1] mapped 8190 --> 8190\n"));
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
