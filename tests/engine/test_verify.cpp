// Verify and read on the simulated programmer, on the standard engine and on
// the sequencer engine: a bit flip on one socket is found on that socket only,
// at its page, and passes within the allowances; budgets and allowances are
// judged once per page and reset per block.
#include <cstring>

#include "LM_Phapi.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "prog_fixture.h"

using namespace dataop;
using namespace StdNandOpText;

namespace {

struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
};
const Engine kStd{"Std", 0x0010, 0};
const Engine kSM{"SM", 0xF116, 5};

struct Flip {
    unsigned dut;
    u32 block, page, byte;
    u8 bit;
};

class VerifyTest : public DataOpTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.fpga_version = GetParam().fpga_version;
        cfg.fpga_revision = GetParam().fpga_revision;
    }
    bool Sequencer() const { return GetParam().fpga_version == kSM.fpga_version; }
    // Programs the image blocks [0, n) and injects the flips into the reads.
    void Programmed(u32 n, const std::vector<Flip>& flips) {
        auto r = Program(0, n);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        ASSERT_EQ(r.result, 0);
        for (const auto& f : flips) chip(f.dut).InjectBitFlip(f.block, f.page, f.byte, f.bit);
        host().ClearFailReports();
        host().ClearEventLog();
    }
    u32 Reads(unsigned dut, u32 block) { return chip(dut).Counters(block).reads; }
};

INSTANTIATE_TEST_SUITE_P(Engines, VerifyTest, ::testing::Values(kStd, kSM),
                         [](const ::testing::TestParamInfo<Engine>& i) { return std::string(i.param.name); });

TEST_P(VerifyTest, ProgrammedChipsPass) {
    Build(3);
    chip(2).MarkFactoryBad(1);
    Ready();
    Programmed(3, {});
    for (u32 op : {13u, 10u}) {
        auto r = Verify(0, 3, op);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, 0) << op;
    }
    EXPECT_TRUE(host().FailReports().empty());
}

struct FlipCase {
    const char* name;
    u32 allowance;  // setting "Error bits allowed in one page"
    std::vector<Flip> flips;
    bool go_on;
    int result;
    std::vector<std::string> reports;
};

TEST_P(VerifyTest, BitFlipsFoundOnTheirSocketAtTheirPage) {
    const FlipCase cases[] = {
        {"one flip, no allowance, host stops", 0, {{2, 1, 5, 100, 3}}, false, 11, {Report(5, 0x4, 0x1005)}},
        {"one flip within an allowance of 1", 1, {{2, 1, 5, 100, 3}}, false, 0, {}},
        {"two flips over an allowance of 1", 1, {{2, 1, 5, 100, 3}, {2, 1, 5, 2100, 0}}, true, 0,
         {Report(5, 0x4, 0x1005)}},
        {"two sockets, host goes on", 0, {{0, 0, 63, 0, 7}, {3, 2, 0, 2111, 1}}, true, 0,
         {Report(5, 0x1, 0x003F), Report(5, 0x8, 0x2000)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set(StdNandText::kSetErrBitsInPage, c.allowance);
        cfg.host.fail_report_answer = c.go_on;
        Start(3);
        Programmed(3, c.flips);
        auto r = Verify(0, 3);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(Reports(), c.reports);
        EXPECT_TRUE(prog->Destroy());
        EXPECT_EQ(Leaks(), "");
        EXPECT_EQ(ProtocolErrors(), 0u);
        prog.reset();
        DataOpConfig() = SchemeConfig();
    }
}

TEST_P(VerifyTest, AllowanceLinesNameTheSocket) {
    Set(StdNandText::kSetErrBitsInPage, 1);
    cfg.host.fail_report_answer = true;
    Start(2);
    Programmed(2, {{1, 1, 4, 10, 0}, {1, 1, 4, 11, 0}});
    auto r = Verify(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(5, 0x2, 0x1004)}));
    // Socket number 3 is DUT index 1.
    EXPECT_TRUE(EventHas("Verify blk 1 page 4 - fail Skt3 (2 bit-errors) - PageErrorBitsAllowed 1\n"));
    if (!Sequencer()) {
        EXPECT_TRUE(EventHas("Dut#1 found ErrorBits#2 till byte#11 (in one page), block=#1, page=#4\n"));
    }
}

TEST_P(VerifyTest, FailingPageAfterPagesWithoutData) {
    // Pages 0..3 of block 1 have no data for anybody: the failure of page 4
    // is still reported as page 4.
    DataOpConfig().page = [](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 1 || p > 3) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[0] = data[1] = data[2] = data[3] = nullptr;
        return true;
    };
    cfg.host.fail_report_answer = false;
    Start(2);
    Programmed(2, {{3, 1, 4, 7, 2}});
    const u32 before = Reads(0, 1);
    auto r = Verify(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 11);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(5, 0x8, 0x1004)}));
    EXPECT_LE(Reads(0, 1) - before, 2u) << "pages 0..3 of block 1 are not read";
}

TEST_P(VerifyTest, PerSocketPageReportsEachSocketOnce) {
    std::array<std::vector<u8>, 4> own;
    for (unsigned d = 0; d < 4; ++d) {
        own[d].assign(kPageBytes, (u8)(0x21 * (d + 1)));
        own[d][2048] = 0xFF;
    }
    DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 0 || p != 2) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        for (unsigned d = 0; d < 4; ++d) data[d] = own[d].data();
        return true;
    };
    struct Case {
        u32 allowance;
        u32 address;  // word where DUT 1 went over its allowance
    };
    for (const Case& c : {Case{0, 0x0002 + 10}, Case{1, 0x0002 + 20}}) {
        SCOPED_TRACE(c.allowance);
        Set(StdNandText::kSetErrBitsInPage, c.allowance);
        cfg.host.fail_report_answer = true;
        Start(1);
        Programmed(1, {{1, 0, 2, 10, 4}, {1, 0, 2, 20, 5}, {1, 0, 2, 30, 6}});
        auto r = Verify(0, 1);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(Reports(), (std::vector<std::string>{Report(5, 0x2, c.address)}));
        if (c.allowance > 0) {
            EXPECT_TRUE(EventHas(Fmt(kDutErrorBitsSet, 1, 2, 20, 0, 2)));
        }
        EXPECT_TRUE(prog->Destroy());
        EXPECT_EQ(Leaks(), "");
        prog.reset();
    }
}

TEST_P(VerifyTest, ReadCopiesTheReadSocketOnlyInsideTheWindow) {
    Start(2);
    Programmed(2, {});
    DataOpConfig().read_words = kPageBytes + 100;  // more than a page per page
    std::vector<u8> out;
    auto r = Read(0, 2, out);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (u32 b = 0; b < 2; ++b)
        for (u32 p = 0; p < kPages; ++p)
            ASSERT_EQ(0, std::memcmp(out.data() + (size_t)b * kBlockBytes + (size_t)p * kPageBytes,
                                     ImagePage(b, p), kPageBytes))
                << b << " " << p;
    for (u32 i = 0; i < kReadGuard; ++i) ASSERT_EQ(out[2 * kBlockBytes + i], 0x5A) << "past the window at " << i;
}

TEST_P(VerifyTest, ReadFollowsTheReadSocketsOwnBlocks) {
    Build(3);
    chip(2).MarkFactoryBad(1);
    Ready();
    Programmed(3, {});
    theLM_Phapi.SetSingleSktMode(3);  // DUT index 2 alone, read through the single port
    std::vector<u8> out;
    auto r = Read(0, 3, out);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    // Logical block 1 lies in physical block 2 on this socket.
    for (u32 b = 0; b < 3; ++b)
        for (u32 p = 0; p < kPages; ++p)
            ASSERT_EQ(0, std::memcmp(out.data() + (size_t)b * kBlockBytes + (size_t)p * kPageBytes,
                                     ImagePage(b, p), kPageBytes))
                << b << " " << p;
}

// ------------------------------------------------------------ budgets (SM)

class VerifySM : public DataOpTest {
protected:
    u32 Reads(unsigned dut, u32 block) { return chip(dut).Counters(block).reads; }
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.fpga_version = kSM.fpga_version;
        cfg.fpga_revision = kSM.fpga_revision;
    }
};

TEST_F(VerifySM, BlockBudgetIsChargedPerPageAndResetPerBlock) {
    DataOpConfig().block_budget = 6;
    Set(StdNandText::kSetErrBitsInPage, 8);
    cfg.host.fail_report_answer = true;
    Start(2);
    auto r = Program(0, 2);
    ASSERT_TRUE(r.ok());
    // 4 + 4 bit errors on DUT 0 in block 0: the second page exhausts the budget.
    for (u32 p : {1u, 2u})
        for (u8 bit = 0; bit < 4; ++bit) chip(0).InjectBitFlip(0, p, 50, bit);
    // 4 bit errors in block 1: a fresh budget.
    for (u8 bit = 0; bit < 4; ++bit) chip(0).InjectBitFlip(1, 1, 50, bit);
    host().ClearFailReports();
    host().ClearEventLog();
    r = Verify(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(5, 0x1, 0x0002)}));
    EXPECT_TRUE(EventHas(Fmt(kBitFailPage, 0, 2, 4, 4, 8)));
    EXPECT_TRUE(EventHas(Fmt(kBitFailBlock, 0, 2, 4, 4, 2)));
}

TEST_F(VerifySM, PerSocketPageChargesItsErrorsOnce) {
    std::vector<u8> own(kPageBytes, 0x66);
    own[2048] = 0xFF;
    DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 0 || p != 1) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[0] = data[1] = data[2] = data[3] = own.data();
        return true;
    };
    DataOpConfig().block_budget = 4;
    Set(StdNandText::kSetErrBitsInPage, 8);
    cfg.host.fail_report_answer = true;
    Start(1);
    auto r = Program(0, 1);
    ASSERT_TRUE(r.ok());
    // Three bit errors in three words: 3 within a budget of 4.
    for (u32 w : {10u, 20u, 30u}) chip(0).InjectBitFlip(0, 1, w, 0);
    host().ClearFailReports();
    r = Verify(0, 1);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(VerifySM, SectorAllowanceFailsASocketWithinThePageAllowance) {
    Set(StdNandText::kSetErrBitsInPage, 8);
    cfg.host.fail_report_answer = true;
    Start(1);
    nand->NandApiGet()->ErrBitsAllowedPerSector = 2;
    auto r = Program(0, 1);
    ASSERT_TRUE(r.ok());
    for (u8 bit = 0; bit < 3; ++bit) chip(2).InjectBitFlip(0, 3, 600, bit);  // sector 1
    host().ClearFailReports();
    r = Verify(0, 1);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(5, 0x4, 0x0003)}));
    EXPECT_TRUE(EventHas(Fmt(kBitFailSector, 0, 3, 1, 2, 3, 2)));
}

TEST_F(VerifySM, VerifyAfterProgrammingSkipsOnlyWhatTheSequencerCompared) {
    // Block 2 carries a page with per-socket data: the processor wrote it,
    // nobody compared it, so the verify pass after programming reads block 2
    // and leaves block 1 alone. (Every reset reads block 0, page 0.)
    std::vector<u8> own(kPageBytes, 0x77);
    own[2048] = 0xFF;
    DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 2 || p != 6) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[0] = data[1] = data[2] = data[3] = own.data();
        return true;
    };
    Set(StdNandText::kSetVerifyAfterProg, 1);
    Start(3);
    auto r = Program(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    ASSERT_EQ(r.result, 0);
    const u32 reads1 = Reads(0, 1), reads2 = Reads(0, 2);
    r = Verify(1, 1, 10);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(Debug().find(Fmt(kSkipSeparateVerify, StdNandText::kSetVerifyAfterProg)), std::string::npos);
    EXPECT_EQ(Reads(0, 1), reads1) << "block 1 was compared while programming";
    r = Verify(1, 2, 10);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Reads(0, 1), reads1);
    EXPECT_EQ(Reads(0, 2), reads2 + 64) << "block 2 is verified";
    // The separate verify (operation 13) always reads.
    r = Verify(1, 1, 13);
    EXPECT_EQ(Reads(0, 1), reads1 + 64);
}

TEST_F(VerifySM, InterleavedCompareReportsAFlipWhileProgramming) {
    Set(StdNandText::kSetVerifyAfterProg, 1);
    cfg.host.fail_report_answer = false;
    Build(1);
    chip(3).InjectBitFlip(0, 9, 77, 1);
    Ready();
    auto r = Program(0, 1);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 6);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(5, 0x8, 0x0009)}));
}

// --------------------------------------------------------- standard only

class VerifyStd : public DataOpTest {
protected:
    u32 Reads(unsigned dut, u32 block) { return chip(dut).Counters(block).reads; }
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.fpga_version = kStd.fpga_version;
    }
};

TEST_F(VerifyStd, SchemeBlockBudgetIsRefused) {
    DataOpConfig().block_budget = 6;
    Start(1);
    auto r = Verify(0, 1);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_EQ(r.error.file, "..\\stdnand");
    EXPECT_EQ(r.error.message, kBlockLimitNotSupported);
    EXPECT_NE(Debug().find(kBlockLimitNeedsFPGA), std::string::npos);
}

TEST_F(VerifyStd, VerifyAfterProgrammingStillVerifies) {
    Set(StdNandText::kSetVerifyAfterProg, 1);
    Start(2);
    auto r = Program(0, 2);
    ASSERT_TRUE(r.ok());
    const u32 reads = Reads(0, 1);
    r = Verify(1, 1, 10);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Reads(0, 1), reads + 64);
}

}  // namespace

namespace {

// The allowance decision itself, with the sequencer's counts in the FPGA's
// bit-error count register (one byte per DUT on this FPGA).
TEST_F(VerifySM, BitFailDecisions) {
    struct Case {
        const char* name;
        u16 mask;
        u32 count_reg;
        std::vector<int> counts;  // empty: the hardware counts
        u16 result;
    };
    const Case cases[] = {
        {"a mismatching socket whose count reads 0 fails", 0x3, 0x00000300, {}, 0x1},
        {"a timed-out socket is not relieved", 0x11, 0x00000005, {}, 0x11},
        {"no counts at all: the mask stands", 0x4, 0, {}, 0x4},
        {"software counts over the allowance", 0, 0, {0, 3, 9, 0}, 0x4},
    };
    Set(StdNandText::kSetErrBitsInPage, 8);
    Start(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nand->VerifyAllowancesSet(0);
        fpga().SetBitErrCount(c.count_reg);
        std::vector<int> counts = c.counts;
        u16 r = 0;
        auto call = prog->Call("ProcessVerifyBitFail", [&] {
            r = nand->ProcessVerifyBitFail(0, 1, c.mask, counts.empty() ? nullptr : counts.data());
            return 0;
        });
        ASSERT_TRUE(call.ok()) << call.error.message << call.fault;
        EXPECT_EQ(r, c.result);
    }
    fpga().SetBitErrCount(0);
}

}  // namespace
