// Programming on the simulated programmer, on the standard engine and on the
// sequencer engine: the chips hold exactly the scheme's data per socket,
// skipped pages stay erased, a failing page is reported at its own address
// and a failing socket does not stop the others.
#include <cstring>

#include "engine/devopts.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "prog_fixture.h"

using namespace dataop;

namespace {

struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
};
const Engine kStd{"Std", 0x0010, 0};
const Engine kSM{"SM", 0xF116, 5};

class ProgramTest : public DataOpTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.fpga_version = GetParam().fpga_version;
        cfg.fpga_revision = GetParam().fpga_revision;
    }
    bool Sequencer() const { return GetParam().fpga_version == kSM.fpga_version; }
    // The pages of a block that were programmed since its last erase.
    std::vector<u32> Programmed(unsigned dut, u32 block) {
        std::vector<u32> r;
        for (u32 p = 0; p < kPages; ++p)
            if (chip(dut).PartialPrograms(block, p) != 0) r.push_back(p);
        return r;
    }
    static std::vector<u32> Pages(u32 from, u32 to) {
        std::vector<u32> r;
        for (u32 p = from; p <= to; ++p) r.push_back(p);
        return r;
    }
    void ExpectBlockHolds(unsigned dut, u32 phys, u32 logical) {
        for (u32 p = 0; p < kPages; ++p)
            ASSERT_EQ(ChipPage(dut, phys, p), Image(logical, p))
                << "DUT " << dut << " block " << phys << " page " << p;
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, ProgramTest, ::testing::Values(kStd, kSM),
                         [](const ::testing::TestParamInfo<Engine>& i) { return std::string(i.param.name); });

TEST_P(ProgramTest, ChipsHoldTheImageAroundEachSocketsBadBlocks) {
    Build(3);
    chip(1).MarkFactoryBad(1);
    chip(3).MarkFactoryBad(2);
    Ready();
    auto r = Program(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    // The skip rule: each socket steps over its own bad blocks.
    const u32 phys[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 1, 3}};
    for (unsigned d = 0; d < 4; ++d)
        for (u32 b = 0; b < 3; ++b) ExpectBlockHolds(d, phys[d][b], b);
    EXPECT_EQ(chip(1).Counters(1).programs, 0u);
    EXPECT_EQ(chip(3).Counters(2).programs, 0u);
    EXPECT_EQ(ChipPage(1, 1, 0)[2048], 0x00) << "the factory mark stays";
    EXPECT_TRUE(host().FailReports().empty());
}

TEST_P(ProgramTest, PerSocketPagesAndPagesWithoutData) {
    std::array<std::vector<u8>, 4> own;
    for (unsigned d = 0; d < 4; ++d) {
        own[d].assign(kPageBytes, (u8)(0x11 * (d + 1)));
        own[d][2048] = 0xFF;
    }
    DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 1 || p < 2 || p > 4) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        for (unsigned d = 0; d < 4; ++d) data[d] = own[d].data();
        if (p == 3) data[1] = data[3] = nullptr;     // DUTs 0 and 2 only
        if (p == 4) data[0] = data[1] = data[2] = data[3] = nullptr;  // nobody
        return true;
    };
    Start(2);
    auto r = Program(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(ChipPage(d, 1, 2), own[d]) << d;
        EXPECT_EQ(ChipPage(d, 1, 3), (d == 0 || d == 2) ? own[d] : Erased()) << d;
        EXPECT_EQ(ChipPage(d, 1, 4), Erased()) << d;
        EXPECT_EQ(chip(d).PartialPrograms(1, 4), 0u);
        EXPECT_EQ(ChipPage(d, 1, 5), Image(1, 5)) << d;
        EXPECT_EQ(ChipPage(d, 0, 63), Image(0, 63)) << d;
        EXPECT_EQ(host().SocketState(4 - d), 1u) << "every socket is on again";
    }
    EXPECT_TRUE(host().FailReports().empty());
}

TEST_P(ProgramTest, UnmappedBlocksNeverReachTheChips) {
    DataOpConfig().translate = [](u32 l, u32* phys) {
        for (int d = 0; d < 4; ++d) phys[d] = l;
        if (l == 1) {
            phys[3] = BadBlockMgr::BLOCK_UNMAPPED;
            phys[2] = 8192;  // beyond the device
        }
        if (l == 2) phys[0] = BadBlockMgr::BLOCK_UNMAPPED;
    };
    Start(3);
    auto r = Program(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(chip(0).NonBlankBlocks(), (std::vector<u32>{0, 1}));
    EXPECT_EQ(chip(1).NonBlankBlocks(), (std::vector<u32>{0, 1, 2}));
    EXPECT_EQ(chip(2).NonBlankBlocks(), (std::vector<u32>{0, 2}));
    EXPECT_EQ(chip(3).NonBlankBlocks(), (std::vector<u32>{0, 2}));
    ExpectBlockHolds(1, 1, 1);
    ExpectBlockHolds(0, 1, 1);
    ExpectBlockHolds(3, 2, 2);
    // Nothing went anywhere else either (an unmapped socket addressed at
    // another block would show a second program there).
    for (unsigned d = 0; d < 4; ++d)
        for (u32 b = 0; b < 3; ++b) {
            const u32 n = chip(d).Counters(b).programs;
            EXPECT_TRUE(n == 0 || n == kPages) << d << " " << b << " " << n;
        }
    EXPECT_TRUE(host().FailReports().empty());
    // Verify compares nothing there either: an erased block would mismatch.
    r = Verify(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u);
}

struct FailCase {
    const char* name;
    unsigned dut;
    u32 block, page;
    bool go_on;
    int result;
    u32 address;
};

TEST_P(ProgramTest, FailingPageIsReportedAtItsOwnAddress) {
    const FailCase cases[] = {
        {"mid-block, host goes on", 2, 1, 7, true, 0, 0x1007},
        {"last page before the next block", 0, 0, 63, true, 0, 0x003F},
        {"last page of the request", 1, 2, 63, true, 0, 0x203F},
        {"host stops", 3, 1, 7, false, 6, 0x1007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cfg.host.fail_report_answer = c.go_on;
        Build(3);
        chip(c.dut).InjectProgramFail(c.block, (int)c.page);
        Ready();
        auto r = Program(0, 3);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(Reports(), (std::vector<std::string>{Report(3, 1u << c.dut, c.address)}));
        for (unsigned d = 0; d < 4; ++d) {
            if (c.go_on) {
                // The others, and the failing socket's other pages, are programmed.
                for (u32 b = 0; b < 3; ++b)
                    for (u32 p = 0; p < kPages; ++p) {
                        if (d == c.dut && b == c.block && p == c.page) continue;
                        ASSERT_EQ(ChipPage(d, b, p), Image(b, p)) << d << " " << b << " " << p;
                    }
            } else {
                EXPECT_EQ(chip(d).PartialPrograms(c.block, c.page + 1), 0u) << "nothing after the stop";
            }
        }
        EXPECT_EQ(ProtocolErrors(), 0u);
        EXPECT_TRUE(prog->Destroy());
        EXPECT_EQ(Leaks(), "");
        prog.reset();
        DataOpConfig() = SchemeConfig();
    }
}

TEST_P(ProgramTest, StopAnswerHonouredOnAPageWithPerSocketData) {
    std::vector<u8> own(kPageBytes, 0x3C);
    own[2048] = 0xFF;
    DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 0 || p != 3) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[0] = data[2] = own.data();
        data[1] = data[3] = nullptr;
        return true;
    };
    cfg.host.fail_report_answer = false;
    Build(2);
    chip(2).InjectProgramFail(0, 3);
    Ready();
    auto r = Program(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 6);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(3, 0x4, 0x0003)}));
    EXPECT_EQ(chip(0).PartialPrograms(0, 4), 0u);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u);
}

TEST_P(ProgramTest, FreePageSkipsFollowThisJobsImage) {
    struct Case {
        const char* setting;
        std::vector<u32> skipped;
    };
    const Case cases[] = {
        {StdNandText::kSetSkipFreePages, {3, 5, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63}},
        {StdNandText::kSetSkipLastFreeSpace, {54, 55, 56, 57, 58, 59, 60, 61, 62, 63}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Set(c.setting, 1);
        Build(2);
        for (u32 p : {3u, 5u}) std::memset(ImagePage(0, p), 0xFF, kPageBytes);
        for (u32 p = 54; p < kPages; ++p) std::memset(ImagePage(0, p), 0xFF, kPageBytes);
        Ready();
        auto r = Program(0, 2);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, 0);
        std::vector<u32> expect;
        for (u32 p = 0; p < kPages; ++p)
            if (std::find(c.skipped.begin(), c.skipped.end(), p) == c.skipped.end()) expect.push_back(p);
        for (unsigned d = 0; d < 4; ++d) {
            EXPECT_EQ(Programmed(d, 0), expect) << d;
            for (u32 p = 0; p < kPages; ++p) ASSERT_EQ(ChipPage(d, 0, p), Image(0, p));
            EXPECT_EQ(Programmed(d, 1), Pages(0, 63));
        }
        // The next job's image holds data where this one was free: after a
        // power cycle and an erase every page with data is programmed.
        auto pd = prog->Call("PowerDown", [&] { return alg->PowerDown(); });
        ASSERT_TRUE(pd.ok());
        FillPattern(host().Image(), 2, 0x40);
        ASSERT_TRUE(PowerUp().ok());
        ASSERT_TRUE(Erase().ok());
        r = Program(0, 2);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        for (unsigned d = 0; d < 4; ++d) {
            EXPECT_EQ(Programmed(d, 0), Pages(0, 63)) << d;
            for (u32 p = 0; p < kPages; ++p) ASSERT_EQ(ChipPage(d, 0, p), Image(0, p));
        }
        EXPECT_TRUE(prog->Destroy());
        EXPECT_EQ(Leaks(), "");
        EXPECT_EQ(ProtocolErrors(), 0u);
        prog.reset();
        cfg.host.settings.erase(c.setting);
        DataOpConfig() = SchemeConfig();
    }
}

TEST_P(ProgramTest, PreProgrammedBlocksAreWrittenOnceAndDeselected) {
    DataOpConfig().preprog = {{2, {5, 5, 6, 5}}, {9, {7, 7, 7, 7}}};
    cfg.host.properties[0x12] = std::to_string(4 * kBlockBytes);
    Start(4);
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(EventHas("PreProgVeriBlocks() LogicBlock 2, ImageSize 0x84000"));
    EXPECT_TRUE(EventHas("PreProgVeriBlocks() LogicBlock 9, ImageSize 0x84000"));
    for (unsigned d = 0; d < 4; ++d) {
        // Block 2 of the image went to the scheme's physical blocks only.
        ExpectBlockHolds(d, d == 2 ? 6 : 5, 2);
        EXPECT_EQ(chip(d).Counters(2).programs, 0u) << "the normal pass skips the block";
        ExpectBlockHolds(d, 3, 3);
        // Block 9 lies past the image: written with 0xFF.
        EXPECT_EQ(chip(d).Counters(7).programs, 64u);
        EXPECT_TRUE(chip(d).BlockErased(7));
    }
    EXPECT_FALSE(host().Selected(1, 2));
    EXPECT_TRUE(host().FailReports().empty());
    // The next power-up selects the block again.
    auto pd = prog->Call("PowerDown", [&] { return alg->PowerDown(); });
    ASSERT_TRUE(pd.ok());
    auto pu = PowerUp();
    ASSERT_TRUE(pu.ok());
    EXPECT_EQ(pu.result, 2);
    EXPECT_TRUE(host().Selected(1, 2));
}

// A page the scheme builds for a pre-programmed block may carry a byte other
// than 0xFF where the factory mark sits: the power-down re-scan takes it as
// the scheme's own, on the physical blocks the block went to.
TEST_P(ProgramTest, APreProgrammedBlocksOwnMarkByteIsNoNewBadBlock) {
    static std::vector<u8> table(kPageBytes, 0xFF);
    table[2048] = 0x00;
    DataOpConfig().preprog = {{9, {7, 7, 8, 7}}};
    DataOpConfig().page = [](u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (block != 9 || page != 0) return false;
        mode = BadBlockMgr::DATA_MODE_COMMON;
        for (int d = 0; d < 4; ++d) data[d] = table.data();
        return true;
    };
    cfg.host.properties[0x12] = std::to_string(4 * kBlockBytes);
    Start(4);
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(ChipPage(d, d == 2 ? 8 : 7, 0), table) << d;
    auto pd = prog->Call("PowerDown", [&] { return alg->PowerDown(); });
    ASSERT_TRUE(pd.ok());
    EXPECT_TRUE(host().FailReports().empty());
    for (const std::string& e : host().EventLog()) EXPECT_EQ(e.find("Inconsistent Bad Block Info"), std::string::npos) << e;
}

TEST_P(ProgramTest, ImageBufGetFailureGivesTheWindowBackFirst) {
    DataOpConfig().preprog = {{5, {5, 5, 5, 5}}};
    cfg.host.properties[0x12] = std::to_string(8 * kBlockBytes);  // more than the host holds
    Build(4);
    host().Select(1, 5, true);
    Ready();
    const size_t live = host().LiveBuffers();
    auto r = Program(0, 4);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_EQ(r.error.file, "..\\stdnand");
    EXPECT_EQ(r.error.message, StdNandOpText::kImageBufGetFailed);
    EXPECT_EQ(host().LiveBuffers(), live) << "the window is given back";
    EXPECT_TRUE(host().MemoryFaults().empty());
    EXPECT_TRUE(chip(0).NonBlankBlocks().empty());
}

TEST_P(ProgramTest, AbortEndsWithResultOne) {
    cfg.host.abort_after_polls = 1;
    Start(3);
    host().ResetAbortPolls();
    auto r = Program(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(chip(0).Counters(1).programs, 0u);
}

// ------------------------------------------------------ standard engine only

class ProgramStd : public DataOpTest {
protected:
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.fpga_version = kStd.fpga_version;
    }
};

TEST_F(ProgramStd, TimeOutZeroStillReadsTheStatus) {
    cfg.host.fail_report_answer = false;
    Build(2);
    DEVPARMS& dp = *alg->GetDevParms();
    const u32 saved = dp.program_timeout;
    chip(1).InjectProgramFail(0, 0);
    dp.program_timeout = 0;
    Ready();
    auto r = Program(0, 2);
    dp.program_timeout = saved;
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 6) << "a page is never passed without its status";
    ASSERT_FALSE(host().FailReports().empty());
    EXPECT_EQ(host().FailReports()[0].op, 3u);
    EXPECT_EQ(host().FailReports()[0].address, 0u);
    EXPECT_NE(host().FailReports()[0].dut_mask & 0x2, 0);
}

TEST_F(ProgramStd, RequestPastTheSchemesBlocksStillResets) {
    DataOpConfig().num_blocks = 2;
    Start(2);
    auto r = Program(2, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(chip(0).NonBlankBlocks().empty());
}

}  // namespace

namespace {

TEST_F(ProgramStd, DataOperationsBeforeInitializeRaise32) {
    Build(1);
    std::vector<u8> out;
    struct Op {
        const char* name;
        std::function<sim::CallResult()> run;
    };
    const Op ops[] = {
        {"Program", [&] { return Program(0, 1); }},
        {"Verify", [&] { return Verify(0, 1); }},
        {"Read", [&] { return Read(0, 1, out); }},
        {"Erase", [&] { return Erase(); }},
        {"BlankCheck", [&] { return BlankCheck(); }},
    };
    for (const auto& op : ops) {
        auto r = op.run();
        ASSERT_TRUE(r.raised) << op.name;
        EXPECT_EQ(r.error.code, 32u) << op.name;
        EXPECT_EQ(r.error.file, "..\\stdnand") << op.name;
        EXPECT_EQ(r.error.message, StdNandText::kNotInitialized) << op.name;
    }
}

}  // namespace

namespace {

TEST_F(ProgramStd, StatusReadAtOnceReportsThePageItself) {
    cfg.host.fail_report_answer = true;
    Build(2);
    DEVPARMS& dp = *alg->GetDevParms();
    const u32 saved = dp.option1;
    dp.option1 |= DevOpt::kOpt1ProgStatusAtOnce;
    chip(0).InjectProgramFail(1, 7);
    Ready();
    auto r = Program(0, 2);
    dp.option1 = saved;
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(3, 0x1, 0x1007)}));
    EXPECT_EQ(ChipPage(1, 1, 8), Image(1, 8));
}

}  // namespace
