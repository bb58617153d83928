// "MPF IECC" (257): the i.MX NFC frame without a table. Every partition is
// skip-mapped, no table page is asked for, and the blocks from the on-chip
// ECC start block up expect the chip's own ECC, which the engine honours
// when it verifies and when it chooses its program engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpSettings.h"
#include "engine/stdnand_text.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::QmpSettings;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

const u32 N = 8192;

struct EccCase {
    const char* what;
    bool given;
    u32 start;
    std::vector<std::pair<u32, int>> expect;  // block, DUT mask
};

TEST(MpfIecc, OnChipEccFromTheStartBlock) {
    const std::vector<EccCase> cases = {
        {"absent: none", false, 0, {{0, 0}, {N - 1, 0}}},
        {"0: every block", true, 0, {{0, 0xF}, {1, 0xF}, {N - 1, 0xF}}},
        {"100", true, 100, {{0, 0}, {99, 0}, {100, 0xF}, {N - 1, 0xF}}},
        {"N: none", true, N, {{0, 0}, {N - 1, 0}}},
        {"above N: none", true, 0xFFFFFFFFu, {{0, 0}, {N - 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        Settings s = QmpSettings({{0, 99, 10}, {100, N - 1, 5}});
        if (c.given) s.push_back({ImxNfcText::kSettingEccStart, c.start});
        f.Build(257, s);
        for (const auto& e : c.expect) EXPECT_EQ(f->QueryExpOnChipECCState((int)e.first), e.second) << e.first;
        char line[160];
        std::snprintf(line, sizeof line, ImxNfcText::kNoEccStart, (int)N);
        bool said = false;
        for (const auto& l : f.Events()) said = said || l == line;
        EXPECT_EQ(said, !c.given);
    }
}

TEST(MpfIecc, EveryPartitionIsSkipMappedAndNoTableIsRead) {
    SchemeFixture f;
    f.Build(257, QmpSettings({{0, 99, 10}, {100, N - 1, 5}}));
    f.SetActive(0xF);
    EXPECT_EQ(f->BB_QueryStyle(), 2);
    EXPECT_EQ(f->BB_TableGetNumPages(), 0);
    EXPECT_EQ(f->GetNumBlocksPreProg(), 0u);
    // Every partition is selected from its Start for Length blocks.
    for (u32 b : {0u, 9u, 100u, 104u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {10u, 105u, N - 1}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    // A bad top block is no table block here: nothing fails.
    EXPECT_FALSE(f.Scan({{0, {3, 101, N - 1}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    EXPECT_EQ(f.Translate(3)[0], 4u);
    EXPECT_EQ(f.Translate(100)[0], 100u);
    EXPECT_EQ(f.Translate(101)[0], 102u);
    EXPECT_EQ(f.Translate(101)[1], 101u);
    std::vector<u8> mask(N, 0);
    EXPECT_FALSE(f->BB_GetBadBlockInfo(mask.data()));
}

// ---------------------------------------------------------------- on chips

// Spare bytes 0..7 stay 0xFF: no bad-block mark in the image.
u8 Byte(u32 b, u32 p, u32 i) { return i >= 2048 && i < 2056 ? 0xFF : (u8)(b * 29 + p * 3 + i * 7 + (i >> 8)); }

class Job : public chipjob::ChipJob {
public:
    explicit Job(const sim::ProgrammerConfig& cfg = sim::ProgrammerConfig()) : chipjob::ChipJob(cfg) {
        loaded = Load();
        Scheme(257);
        Set(QmpSettings({{0, 99, 8}}));
        Set(ImxNfcText::kSettingEccStart, 4);
        Image(8, Byte);
    }
    bool loaded = false;
};

TEST(MpfIeccOnChips, SpareFlipPassesVerifyOnlyWhereOnChipEccIsExpected) {
    struct Case {
        u32 block;
        u32 byte;
        bool passes;
    };
    const Case cases[] = {{5, 2048 + 20, true}, {2, 2048 + 20, false}, {5, 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << " byte " << c.byte);
        Job job;
        ASSERT_TRUE(job.loaded);
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        ASSERT_EQ(up, "");
        ASSERT_EQ(chipjob::Verdict(job.Program(job.Window())), "");
        EXPECT_EQ(job.Holds(0, 5, 5, Byte, {0, 63}), "");
        job.chip(1).InjectBitFlip(c.block, 3, c.byte, 2);
        job.host().ClearFailReports();
        const std::string v = chipjob::Verdict(job.Verify(job.Window()));
        EXPECT_EQ(v, "");
        bool dut1Failed = false;
        for (const auto& r : job.host().FailReports()) dut1Failed = dut1Failed || (r.dut_mask & 2u);
        EXPECT_EQ(dut1Failed, !c.passes);
        EXPECT_LE(job.host().FailReports().size(), 1u);
    }
}

TEST(MpfIeccOnChips, FluxStrideIsTurnedOffForOnChipEcc) {
    sim::ProgrammerConfig cfg;
    cfg.fpga_version = 0xF117;
    cfg.fpga_revision = 3;
    Job job(cfg);
    ASSERT_TRUE(job.loaded);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    ASSERT_EQ(job.Run({job.Window(IMAGE_REQ_STREAMABLE)}), "");
    EXPECT_TRUE(job.EventHas(StdNandText::kQSOffOnChipECC));
    EXPECT_EQ(job.Holds(2, 6, 6, Byte, {0, 63}), "");
}

// Kept as the schemes have it: "MPF IECC" and "MPF - Davinci" ask for the
// table style but read no table pages, so "bad block detection" 1 fails
// every scan, and 2 falls back to the factory-mark scan.
TEST(MpfIeccOnChips, TableDetectionWithoutTablePages) {
    struct Case {
        u32 id;
        u32 detection;
        bool fails;
    };
    const Case cases[] = {{257, 1, true}, {257, 2, false}, {284, 1, true}, {284, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " detection " << c.detection);
        Job job;
        ASSERT_TRUE(job.loaded);
        job.Scheme(c.id);
        job.Set(StdNandText::kSetBBDetection, c.detection);
        job.FactoryBad({{1, {6}}});
        const std::string up = job.Start();
        if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
        EXPECT_EQ(up != "", c.fails) << up;
        EXPECT_EQ(job.EventHas(StdNandText::kStyleErrorMet), c.fails);
        EXPECT_EQ(job.EventHas(StdNandText::kFallBackDefault), !c.fails);
        if (!c.fails) {
            EXPECT_TRUE(job.host().FailReports().empty());
        }
    }
}

}  // namespace
