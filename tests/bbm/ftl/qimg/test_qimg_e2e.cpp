// Scheme 75 on the simulated programmer: the QMP partitions, each socket's
// bad-block table pair in its two highest good blocks, the WFS0/WFS1
// block-head tables in blocks 100..102 and 200..202; then a second job
// started from what the first left on the chips reads the tables back
// instead of scanning marks and writes the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bbm/ftl/qimg/QimgRef.h"
#include "bbm/ftl/qimg/QimgText.h"
#include "bbm/mpf/QmpSettings.h"
#include "engine/stdnand_text.h"
#include "support/ChipJob.h"

namespace {

using chipjob::BadMap;
using chipjob::ChipJob;
using chipjob::ChipPages;
using qimgref::Bytes;

const u32 N = 8192;

// The image: every page differs, its first spare byte stays 0xFF.
const chipjob::PageByte ImageByte = chipjob::Pattern(75);

struct JobResult {
    std::string verdict;
    ChipPages pages;
    std::vector<std::string> reports;
    std::vector<std::string> events;
};

// One job of the example: QMP partitions 0..99 (90), 100..199 (50),
// 200..299 (50), "QIMG: TotalBlocks" 4. A first job scans factory marks
// (`earlier` empty); a job started from an earlier one's chips reads the
// tables back ("bad block detection" 1: a socket without a table fails
// the scan) and erases before programming. `check` runs on the finished job.
JobResult RunJob(u32 imageBlocks, const BadMap& bad, const ChipPages* earlier,
                 const std::function<void(ChipJob&)>& check = {}) {
    JobResult out;
    ChipJob job;
    job.Scheme(75);
    chipjob::Settings s = bbmtest::QmpSettings({{0, 99, 90}, {100, 199, 50}, {200, 299, 50}});
    s.push_back({QimgText::kSettingTotalBlocks, 4});
    if (earlier) s.push_back({"bad block detection", 1});
    job.Set(s);
    job.Image(imageBlocks, ImageByte);
    if (earlier)
        job.LoadPages(*earlier);
    else
        job.FactoryBad(bad);
    if (!job.Load()) {
        out.verdict = "no load";
        return out;
    }
    // PowerUp answers the scheme's two pre-programmed blocks.
    out.verdict = chipjob::Verdict(job.Initialize());
    if (out.verdict.empty()) {
        const sim::CallResult up = job.PowerUp();
        out.verdict = chipjob::Verdict(up, false);
        if (out.verdict.empty() && up.result != 2) out.verdict = "PowerUp answered " + std::to_string(up.result);
    }
    if (out.verdict.empty() && earlier) out.verdict = chipjob::Verdict(job.Erase());
    if (out.verdict.empty()) out.verdict = job.Run({job.Window()});
    out.reports = job.Reports();
    out.events = job.host().EventLog();
    out.pages = job.ProgrammedPages();
    if (out.verdict.empty() && check) check(job);
    job.Destroy();
    if (out.verdict.empty()) out.verdict = job.Leaks();
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// What a socket holds after the first job: its tables in `main`/`mirror`,
// the heads in 100..102 and 200..202, the image blocks on their good blocks.
void ExpectSocket(ChipJob& job, unsigned d, const std::vector<u32>& bad, u32 main, u32 mirror,
                  const std::vector<u32>& wfs0, u32 imageBlocks) {
    SCOPED_TRACE(testing::Message() << "DUT " << d);
    EXPECT_EQ(job.ChipPage(d, main, 0), qimgref::TablePage("Bbt0", bad));
    EXPECT_EQ(job.ChipPage(d, mirror, 0), qimgref::TablePage("1tbB", bad));
    for (u32 p : {1u, 63u}) {
        // The other pages of a table block: the image's block N - 1 / N - 2,
        // blank beyond a short image.
        EXPECT_EQ(job.ChipPage(d, main, p), imageBlocks == N ? job.ImagePage(ImageByte, N - 1, p) : Bytes(2112, 0xFF));
        EXPECT_EQ(job.ChipPage(d, mirror, p), imageBlocks == N ? job.ImagePage(ImageByte, N - 2, p) : Bytes(2112, 0xFF));
    }
    const Bytes t0 = qimgref::HeadTable(0, wfs0), t1 = qimgref::HeadTable(0, {3, 4, 5, 6});
    auto phys = [&](u32 start, u32 l) { return chipjob::NthGoodBlock(bad, start, l - start); };
    for (u32 b = 0; b < 3; ++b)
        for (u32 p = 0; p < 64; ++p) {
            ASSERT_EQ(job.ChipPage(d, phys(100, 100 + b), p), qimgref::HeadPage(t0, p)) << 100 + b << " " << p;
            ASSERT_EQ(job.ChipPage(d, phys(200, 200 + b), p), qimgref::HeadPage(t1, p)) << 200 + b << " " << p;
        }
    for (u32 l : {0u, 89u}) EXPECT_EQ(job.Holds(d, l, l, ImageByte), "");
    for (u32 l : {103u, 104u, 149u}) EXPECT_EQ(job.Holds(d, phys(100, l), l, ImageByte), "");
    for (u32 l : {203u, 249u}) EXPECT_EQ(job.Holds(d, phys(200, l), l, ImageByte), "");
    for (u32 b : {90u, 99u, 300u, 8000u}) EXPECT_TRUE(job.chip(d).BlockErased(b)) << b;
}

// Per socket what the first job must leave: the table blocks and WFS0's
// four distances (WFS1 is 3, 4, 5, 6 on every socket).
struct SocketWant {
    u32 main, mirror;
    std::vector<u32> wfs0;
};

struct Example {
    const char* what;
    u32 imageBlocks;
    BadMap bad;
    SocketWant want[4];
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.what; }

class QimgOnChips : public ::testing::TestWithParam<Example> {};

TEST_P(QimgOnChips, TablesAndBlockHeadsThenASecondJobReadsTheTablesBack) {
    const Example& ex = GetParam();
#if defined(__SANITIZE_ADDRESS__) || UINTPTR_MAX == 0xFFFFFFFFu
    // The whole-chip image (1.1 GB) does not fit a 32-bit process and takes
    // minutes under the sanitizers: the native release build runs it.
    if (ex.imageBlocks == N) GTEST_SKIP() << "whole-chip image: native release build only";
#endif
    const JobResult first = RunJob(ex.imageBlocks, ex.bad, nullptr, [&](ChipJob& job) {
        for (unsigned d = 0; d < 4; ++d) {
            const SocketWant& w = ex.want[d];
            ExpectSocket(job, d, chipjob::BadOf(ex.bad, d), w.main, w.mirror, w.wfs0, ex.imageBlocks);
        }
    });
    if (first.verdict == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(first.verdict, "");
    std::string log;
    for (const auto& e : first.events) log += e + "|";
    EXPECT_TRUE(first.reports.empty()) << first.reports.front() << log;
    EXPECT_TRUE(Has(first.events, "BBMgr_BBM_QIMG- PreProgram (BB-table) Block # 8191 "));

    const JobResult second = RunJob(ex.imageBlocks, {}, &first.pages);
    ASSERT_EQ(second.verdict, "");
    EXPECT_TRUE(second.reports.empty()) << second.reports.front();
    EXPECT_TRUE(Has(second.events, StdNandText::kStyleTable));
    EXPECT_FALSE(Has(second.events, StdNandText::kFallBackDefault));
    ASSERT_EQ(second.pages.size(), first.pages.size());
    for (const auto& dut : first.pages) {
        SCOPED_TRACE(testing::Message() << "DUT " << dut.first);
        const auto& again = second.pages.at(dut.first);
        EXPECT_EQ(again.size(), dut.second.size());
        for (const auto& pg : dut.second) {
            const auto it = again.find(pg.first);
            ASSERT_NE(it, again.end()) << pg.first.first << "/" << pg.first.second;
            ASSERT_EQ(it->second, pg.second) << pg.first.first << "/" << pg.first.second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, QimgOnChips,
    ::testing::Values(
        // The example: socket 4 (DUT 0) with blocks 104 and 8191 bad.
        Example{"example",
                N,
                {{0, {104, 8191}}},
                {{8190, 8189, {3, 5, 6, 7}}, {8191, 8190, {3, 4, 5, 6}}, {8191, 8190, {3, 4, 5, 6}},
                 {8191, 8190, {3, 4, 5, 6}}}},
        // Both top blocks bad on socket 3: its tables go to N - 3 and N - 4
        // and are still found at the next power-up.
        Example{"moved",
                300,
                {{1, {8190, 8191}}, {2, {101}}},
                {{8191, 8190, {3, 4, 5, 6}}, {8189, 8188, {3, 4, 5, 6}}, {8191, 8190, {4, 5, 6, 7}},
                 {8191, 8190, {3, 4, 5, 6}}}}),
    [](const ::testing::TestParamInfo<Example>& i) { return std::string(i.param.what); });

}  // namespace
