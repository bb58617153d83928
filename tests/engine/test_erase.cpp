// Erase and blank check on the simulated programmer: every good block of
// every socket ends erased and bad blocks sit out; the host's stop answer
// ends the erase; a programmed byte anywhere in a page fails the blank check.
#include <cstring>

#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "prog_fixture.h"

using namespace dataop;
using namespace StdNandOpText;

namespace {

// Runs erase and blank check on simulated chips and compares the result code, the fail reports,
// the socket states and the chip contents. A typical test calls Build(), alters the chips, calls
// Ready() to initialise and power up, and then starts the operation, so factory marks and injected
// failures exist before the algorithm first looks at the chips. The blank check tests run once per
// engine entry, which sets the FPGA version and revision, since the two engines report failures
// differently. The erase tests keep the fixture's own FPGA configuration.
struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
};
const Engine kStd{"Std", 0x0010, 0};
const Engine kSM{"SM", 0xF116, 5};

class EraseTest : public DataOpTest {
protected:
    // A page of data (not erased) on every socket in blocks [0, n) and `extra`.
    void Dirty(u32 n, std::vector<u32> extra = {}) {
        std::vector<u8> page(kPageBytes, 0x5C);
        page[2048] = 0xFF;  // no bad-block mark
        // `extra` is a copy, so appending stays local: Dirty(4, {5}) dirties blocks 5, 0, 1, 2 and
        // 3.
        for (u32 b = 0; b < n; ++b) extra.push_back(b);
        for (u32 b : extra)
            for (unsigned d = 0; d < 4; ++d)
                for (u32 p : {1u, 7u, 63u}) chip(d).LoadPageRaw(b, p, page.data());
    }
    bool CallLogHas(const std::string& s) {
        const auto& c = host().CallLog();
        return std::find(c.begin(), c.end(), s) != c.end();
    }
};

TEST_F(EraseTest, GoodBlocksEndErasedAndBadBlocksSitOut) {
    Build(4);
    Dirty(4, {5});
    chip(1).MarkFactoryBad(2);
    Ready();
    auto r = Erase();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d) {
        for (u32 b = 0; b < 4; ++b) {
            if (d == 1 && b == 2) continue;
            EXPECT_TRUE(chip(d).BlockErased(b)) << d << " " << b;
        }
        EXPECT_FALSE(chip(d).BlockErased(5)) << "not selected for erase";
        // Sockets count down as DUTs count up: DUT 0 is socket 4 and DUT 3 is socket 1. State 1
        // must be back on each, including the socket that sat a block out.
        EXPECT_EQ(host().SocketState(4 - d), 1u);
    }
    // The erase counter shows that the block was left alone, which its contents alone would not
    // prove.
    EXPECT_EQ(chip(1).Counters(2).erases, 0u);
    EXPECT_EQ(ChipPage(1, 2, 0)[2048], 0x00) << "the factory mark stays";
    EXPECT_TRUE(CallLogHas("SocketStateSet(4,3)"));
    EXPECT_TRUE(CallLogHas("SocketStateSet(1,3)"));
    EXPECT_TRUE(host().FailReports().empty());
    EXPECT_NE(Debug().find(kEraseFullDevice), std::string::npos);
}

TEST_F(EraseTest, FailuresAreReportedAndAStopEndsTheErase) {
    struct Case {
        const char* name;
        bool go_on;
        bool bad_block_elsewhere;  // DUT 2's copy of the failing block is bad
        int result;
    };
    const Case cases[] = {
        {"host goes on", true, false, 0},
        {"host stops", false, false, 10},
        {"host stops while a bad block's socket sits the block out", false, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Build(), which creates the host from cfg.
        cfg.host.fail_report_answer = c.go_on;
        Build(4);
        Dirty(4);
        chip(0).InjectEraseFail(1);
        if (c.bad_block_elsewhere) chip(2).MarkFactoryBad(1);
        Ready();
        auto r = Erase();
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, c.result);
        // Op 2, mask bit 0 for DUT 0, and an address with the block above bit 12: block 1, page 0
        // gives 0x1000.
        EXPECT_EQ(Reports(), (std::vector<std::string>{Report(2, 0x1, 0x1000)}));
        // Going on: the other blocks are erased; stopping: the next block is not.
        EXPECT_EQ(chip(1).BlockErased(2), c.go_on);
        // The sockets erase a block together, so DUT 1 completes block 1 even when DUT 0's failure
        // there ends the run.
        EXPECT_TRUE(chip(1).BlockErased(1));
        // The stop path has to restore the sockets too; in the third case DUT 2 is sitting block 1
        // out at that moment.
        for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u);
        // Each round destroys and checks its own programmer, because the next one builds another.
        EXPECT_TRUE(prog->Destroy());
        EXPECT_EQ(Leaks(), "");
        EXPECT_EQ(ProtocolErrors(), 0u);
        prog.reset();
    }
}

TEST_F(EraseTest, PollCountZeroPollsOnce) {
    cfg.host.fail_report_answer = false;
    Build(2);
    DEVPARMS& dp = *alg->GetDevParms();
    const u32 saved = dp.erase_timeout;
    dp.erase_timeout = 0;
    Ready();
    auto r = Erase();
    // The device table was changed in place through a reference. It is put back before the first
    // ASSERT that follows the erase, since an early return there would leave the zero behind.
    dp.erase_timeout = saved;
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    // One status read while the chips are still erasing: a failure, at once.
    EXPECT_EQ(r.result, 10);
    // Mask 0xF means that the four sockets failed together on block 0; the stop answer keeps block
    // 1 from being tried.
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(2, 0xF, 0x0000)}));
}

TEST_F(EraseTest, SchemeEraseTakesTheSchemesBlocks) {
    DataOpConfig().scheme_erase = true;
    // Logical block 1 becomes physical 11 on DUTs 0 to 2 and has no block on DUT 3.
    DataOpConfig().translate = [](u32 l, u32* phys) {
        for (int d = 0; d < 4; ++d) phys[d] = l + 10;
        if (l == 1) phys[3] = BadBlockMgr::BLOCK_UNMAPPED;
    };
    Build(3);
    Dirty(3, {10, 11, 12});
    Ready();
    auto r = Erase();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d) {
        // Blocks 0 to 2 were dirtied as well, so finding them still dirty proves that the erase
        // used translated numbers.
        for (u32 b = 0; b < 3; ++b) EXPECT_FALSE(chip(d).BlockErased(b)) << d << " " << b;
        EXPECT_TRUE(chip(d).BlockErased(10));
        EXPECT_EQ(chip(d).BlockErased(11), d != 3) << d;
        EXPECT_TRUE(chip(d).BlockErased(12));
        EXPECT_EQ(host().SocketState(4 - d), 1u);
    }
    EXPECT_NE(Debug().find(kEraseUsingBBM), std::string::npos);
}

// ------------------------------------------------------------- blank check

class BlankCheckTest : public DataOpTest, public ::testing::WithParamInterface<Engine> {
protected:
    // The base SetUp() comes first and the engine's FPGA values go on top, in time for Build() in
    // the test body.
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.fpga_version = GetParam().fpga_version;
        cfg.fpga_revision = GetParam().fpga_revision;
    }
    bool Sequencer() const { return GetParam().fpga_version == kSM.fpga_version; }
    // Reads the page back, changes one byte and loads it again, so repeated calls on one page add
    // up.
    void Byte(unsigned dut, u32 block, u32 page, u32 byte, u8 v) {
        std::vector<u8> p = ChipPage(dut, block, page);
        p[byte] = v;
        chip(dut).LoadPageRaw(block, page, p.data());
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, BlankCheckTest, ::testing::Values(kStd, kSM),
                         [](const ::testing::TestParamInfo<Engine>& i) { return std::string(i.param.name); });

TEST_P(BlankCheckTest, BlankChipsPassAroundBadBlocks) {
    Build(3);
    chip(1).MarkFactoryBad(1);
    Ready();
    auto r = BlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
}

TEST_P(BlankCheckTest, AProgrammedByteAnywhereInAPageFails) {
    struct Case {
        u32 block, page, byte;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{2, 63, 2111}, Case{0, 30, 1000}}) {
        SCOPED_TRACE(c.byte);
        cfg.host.fail_report_answer = false;
        Build(3);
        Byte(2, c.block, c.page, c.byte, 0xFE);
        // For byte 0 both calls hit the same place and the second value wins, leaving a single
        // programmed byte.
        Byte(2, c.block, c.page, c.byte / 2, 0x7F);  // a second one in the same page
        Ready();
        auto r = BlankCheck();
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, 3);
        const u32 first = c.byte / 2;
        // The shift binds before the OR. For block 2, page 63, byte 2111, the first programmed
        // byte is 1055: the Std engine reports 0x203F + 1055 = 0x245E, while the sequencer reports
        // only the page, 0x203F.
        const u32 addr = (c.block << 12 | c.page) + (Sequencer() ? 0 : first);
        EXPECT_EQ(Reports(), (std::vector<std::string>{Report(1, 0x4, addr)}));
        EXPECT_TRUE(prog->Destroy());
        EXPECT_EQ(Leaks(), "");
        EXPECT_EQ(ProtocolErrors(), 0u);
        prog.reset();
    }
}

TEST_P(BlankCheckTest, HostGoesOnEachSocketReportedOncePerPage) {
    Build(2);
    for (u32 i = 100; i < 110; ++i) Byte(0, 1, 4, i, 0x00);
    Byte(3, 1, 4, 5, 0x00);
    Ready();
    auto r = BlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    // The result stays 0 despite the failures because the host answers to go on.
    EXPECT_EQ(r.result, 0);
    if (Sequencer()) {
        // The sequencer gives one report for the page, with DUTs 0 and 3 joined in mask 0x9.
        EXPECT_EQ(Reports(), (std::vector<std::string>{Report(1, 0x9, 0x1004)}));
    } else {
        // Reports follow the byte position: DUT 3 at byte 5 (0x1009), then DUT 0 at byte 100
        // (0x1068). DUT 0's nine further bytes add no report.
        EXPECT_EQ(Reports(), (std::vector<std::string>{Report(1, 0x8, 0x1004 + 5), Report(1, 0x1, 0x1004 + 100)}));
    }
}

TEST_P(BlankCheckTest, DisturbWindowChoosesTheSockets) {
    DataOpConfig().disturb_blank_check = true;
    // Block 1 is not tested on DUT 3.
    DataOpConfig().page = [](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 1 || p != 0) return false;
        // Static because the pointers handed out are used after the hook has returned.
        static u8 dummy[kPageBytes];
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[0] = data[1] = data[2] = dummy;
        data[3] = nullptr;
        return true;
    };
    cfg.host.fail_report_answer = false;
    Build(2);
    // Sits in the block that DUT 3 leaves out, so a pass shows that the socket was really skipped.
    Byte(3, 1, 9, 17, 0x00);
    Ready();
    auto r = BlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
    ASSERT_EQ(DataOpConfig().windows.size(), 2u);
    for (const auto& w : DataOpConfig().windows) {
        // `end` points at the last byte itself, hence the + 1: two pages, 4224 bytes.
        EXPECT_EQ(w.end - w.beg + 1, 2 * (long)kPageBytes) << "the window ends where its buffer ends";
        EXPECT_EQ(w.first_byte, 0xFF);
    }
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u);
}

TEST_P(BlankCheckTest, AbortBeforeTheFirstBlockGivesTheWindowBack) {
    DataOpConfig().disturb_blank_check = true;
    Start(2);
    // Set after Start(), so initialising and powering up are not aborted; the poll count is then
    // cleared to make the blank check's first poll the one that aborts.
    host().Config().abort_after_polls = 0;
    host().ResetAbortPolls();
    // The baseline is taken after power-up, so buffers the algorithm already holds do not count as
    // left over.
    const size_t live = host().LiveBuffers();
    auto r = BlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(host().LiveBuffers(), live);
    EXPECT_TRUE(DataOpConfig().windows.empty());
    host().Config().abort_after_polls = -1;
}

TEST_P(BlankCheckTest, VerifyLevelThinsOutOnlyTheSequencer) {
    Set(StdNandText::kSetVerifyLevel, 50);
    cfg.host.fail_report_answer = false;
    Build(1);
    Byte(0, 0, 40, 3, 0x00);
    Ready();
    auto r = BlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    // Level 50 makes the sequencer test 32 of the 64 pages, and page 40 is not among them, so its
    // programmed byte goes unseen. The Std engine ignores the level and fails with 3.
    EXPECT_EQ(r.result, Sequencer() ? 0 : 3);
    if (Sequencer()) {
        EXPECT_NE(Debug().find(Fmt(kBlankCheckSMPages, 32)), std::string::npos);
    }
}

}  // namespace
