// "Multiple Partition Uboot" on the simulated programmer: jobs programmed
// and verified through the engine. Page 0 of each socket's last block must
// hold the main bad-block table ("Bbt0") and page 0 of the block before it
// the mirror ("1tbB"), with exactly that socket's bad blocks, the version
// byte and the sector parity; the rest of the two blocks stays blank. A bad
// block in the table area fails only its socket; a second job on the first
// job's chips verifies the tables it finds there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "MtdBbtRef.h"
#include "QmpSettings.h"
#include "bbm/mpf/MpfText.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using chipjob::BadOf;
using chipjob::Bytes;
using chipjob::ChipPages;

const u32 N = 8192;
const u32 P = 64;
const u32 kPage = 2112;
const u32 kImageBlocks = 40;
const u32 kPartEnd = 49, kPartLen = 30;  // partition 1: blocks 0..49, 30 of data

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 3 + page * 17 + i * 7 + (i >> 9));
}

// A job of scheme 184 over partition 1, on blank chips with the factory bad
// blocks or on the pages an earlier job left.
class Job : public chipjob::ChipJob {
public:
    explicit Job(const BadMap& bad, const ChipPages* start = nullptr) {
        loaded = Load();
        Scheme(184);
        Set(bbmtest::QmpSettings({{0, kPartEnd, kPartLen}}));
        Image(kImageBlocks, ImageByte);
        if (start)
            LoadPages(*start);
        else
            FactoryBad(bad);
    }

    // The image window and the window over the two table blocks.
    std::vector<ImagePageInfo> Windows() {
        return {Window(), OwnWindow(N - 2, 2, [](u32, u32, u32) -> u8 { return 0xA5; })};
    }

    // The two table blocks of DUT d hold its tables and nothing else.
    void ExpectTables(unsigned d, const std::vector<u32>& bad) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Bytes main = ChipPage(d, N - 1, 0), mirror = ChipPage(d, N - 2, 0);
        EXPECT_EQ(main, bbmtest::MtdBbtRefPage("Bbt0", bad));
        EXPECT_EQ(mirror, bbmtest::MtdBbtRefPage("1tbB", bad));
        ASSERT_EQ(main.size(), kPage);
        ASSERT_EQ(mirror.size(), kPage);
        EXPECT_EQ(std::string(main.begin() + 512, main.begin() + 516), "Bbt0");
        EXPECT_EQ(std::string(mirror.begin() + 512, mirror.begin() + 516), "1tbB");
        EXPECT_EQ(main[516], 0x01);
        // Sectors 1..3 carry no bad block of these sockets: all 0xFF.
        EXPECT_EQ(Bytes(main.begin() + 528, main.end()), Bytes(kPage - 528, 0xFF));
        EXPECT_EQ(Bytes(mirror.begin() + 528, mirror.end()), Bytes(kPage - 528, 0xFF));
        for (u32 b : {N - 2, N - 1})
            for (u32 pg = 1; pg < P; ++pg) EXPECT_TRUE(chip(d).PageErased(b, pg)) << b << " page " << pg;
    }

    // The partition's image part on DUT d's good blocks.
    void ExpectData(unsigned d, const std::vector<u32>& bad) {
        for (u32 l = 0; l < kPartLen; l += 7)
            EXPECT_EQ(Holds(d, chipjob::NthGoodBlock(bad, 0, l), l, ImageByte, {0, 63}), "");
    }

    bool loaded = false;
};

const BadMap kBad = {{0, {5, 700}}};

TEST(MtdBbtOnChips, EachSocketHoldsItsMainTableAndMirror) {
    Job job(kBad);
    ASSERT_TRUE(job.loaded);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run(job.Windows());
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        job.ExpectTables(d, BadOf(kBad, d));
        job.ExpectData(d, BadOf(kBad, d));
    }
    // DUT 0's table marks blocks 5 and 700 bad (bytes 1 and 175).
    const Bytes t = job.ChipPage(0, N - 1, 0), t1 = job.ChipPage(1, N - 1, 0);
    ASSERT_EQ(t.size(), kPage);
    ASSERT_EQ(t1.size(), kPage);
    EXPECT_EQ(t[1], 0xF3);
    EXPECT_EQ(t[175], 0xFC);
    EXPECT_EQ(t1[1], 0xFF);
}

TEST(MtdBbtOnChips, BadBlockInTheTableAreaFailsOnlyThatSocket) {
    const BadMap bad = {{0, {5}}, {1, {N - 3}}};
    Job job(bad);
    ASSERT_TRUE(job.loaded);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    sim::Host& h = job.host();
    char line[96];
    std::snprintf(line, sizeof line, UbootText::kTableAreaBad, 1, (int)(N - 3));
    EXPECT_EQ(job.EventCount(line), 1u);
    std::vector<sim::FailReport> scan;
    for (const auto& f : h.FailReports())
        if (f.op == 7) scan.push_back(f);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(scan[0].dut_mask, 2u);

    const std::string r = job.Run(job.Windows());
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    for (unsigned d : {0u, 2u, 3u}) job.ExpectTables(d, BadOf(bad, d));
}

// Bad blocks 8000..8003 are the table's byte 2000, which the sector
// interleave places on the page's bad-block mark byte. The table is the
// scheme's own page: the data file's mark check does not refuse it, and the
// power-down scan does not take the mark it leaves for a new bad block.
TEST(MtdBbtOnChips, TableByteOnTheMarkPositionIsNeitherRefusedNorReported) {
    const struct {
        const char* name;
        BadMap bad;
    } cases[] = {
        {"one socket, one block", {{0, {8001}}}},
        {"0x00 on every chip", {{0, {8000, 8001, 8002, 8003}},
                                {1, {8000, 8001, 8002, 8003}},
                                {2, {8000, 8001, 8002, 8003}},
                                {3, {8000, 8001, 8002, 8003}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job(c.bad);
        ASSERT_TRUE(job.loaded);
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        const std::string r = job.Run(job.Windows());
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
        ASSERT_EQ(r, "");
        EXPECT_TRUE(job.host().FailReports().empty());
        for (const auto& e : job.host().EventLog()) EXPECT_EQ(e.find("Inconsistent Bad Block Info"), std::string::npos) << e;
        for (unsigned d = 0; d < 4; ++d) {
            const std::vector<u32> bad = BadOf(c.bad, d);
            job.ExpectData(d, bad);
            // The chips carry the tables, with the table byte at the mark
            // position.
            const Bytes main = job.ChipPage(d, N - 1, 0), mirror = job.ChipPage(d, N - 2, 0);
            EXPECT_EQ(main, bbmtest::MtdBbtRefPage("Bbt0", bad));
            EXPECT_EQ(mirror, bbmtest::MtdBbtRefPage("1tbB", bad));
            ASSERT_EQ(main.size(), kPage);
            ASSERT_EQ(mirror.size(), kPage);
            const u8 want = bad.size() == 4 ? 0x00 : bad.empty() ? 0xFF : 0xF3;
            EXPECT_EQ(main[2048], want);
            EXPECT_EQ(mirror[2048], want);
        }
    }
}

TEST(MtdBbtOnChips, SecondJobOnTheFirstJobsChipsVerifiesTheTables) {
    ChipPages chips;
    {
        Job first(kBad);
        ASSERT_TRUE(first.loaded);
        const std::string up = first.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        const std::string r = first.Run(first.Windows());
        if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
        ASSERT_EQ(r, "");
        chips = first.ProgrammedPages();
    }
    Job second(kBad, &chips);
    ASSERT_TRUE(second.loaded);
    ASSERT_EQ(second.Start(), "");
    const std::string r = second.Run(second.Windows(), false);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no verify path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(second.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) second.ExpectTables(d, BadOf(kBad, d));
}

}  // namespace
