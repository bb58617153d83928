// Power-up, the host's ID check and power-down of the NAND algorithm on the
// simulated programmer: supplies and pins through the host, the ID checks,
// the hand-over of the scan to the scheme, and the power-down re-scan.
#include <cstring>

#include "engine/devopts.h"
#include "stdnand_fixture.h"

using namespace StdNandText;
using A = StdNandTestAccess;

namespace {

// The helpers read what a power cycle left behind, the host's call log and the event list, so a
// test acts first and inspects afterwards. The ID-check fixture and the one for a power-down
// without a re-scan derive from this class to share Ready and these helpers.
class StdNandPower : public StdNandTest {
protected:
    // Tests in this fixture that alter cfg do so before this call and touch the chips after it. A
    // failing ASSERT returns from Ready alone: the test is marked as failed, yet its body runs on
    // after the call.
    void Ready() {
        Start();
        auto r = Init();
        ASSERT_TRUE(r.ok()) << r.error.message;
    }
    // Host calls of the given kinds, in order.
    std::vector<std::string> Calls(const std::vector<std::string>& prefixes) {
        std::vector<std::string> r;
        for (const auto& c : host().CallLog())
            for (const auto& p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    // Matching is by leading text, so "PinLevelSet(0x8" would also catch a pin
                    // 0x80. The break keeps a call that fits two prefixes from being listed twice.
                    r.push_back(c);
                    break;
                }
        return r;
    }
    size_t EventCount(const std::string& prefix) {
        size_t n = 0;
        for (const auto& e : Events())
            if (e.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // The whole text has to match, trailing separators and line ends included, which is why some
    // expected strings end in "1, " or in a newline. EventCount is the one to use when just the
    // beginning is known.
    bool HasEvent(const std::string& text) {
        return std::find(Events().begin(), Events().end(), text) != Events().end();
    }
    // Sets the factory-mark byte of a block's mark pages on one chip.
    void SetMark(unsigned dut, u32 block, u8 value) {
        for (u32 p : {0u, 1u}) {
            // The page is read, changed and written back whole, so its other 2111 bytes keep their
            // content. Offset 2048 is the first spare byte of a 2112-byte page. The change goes
            // straight into the chip, so the algorithm learns of it by scanning again.
            std::vector<u8> page(2112);
            chip(dut).ReadPageRaw(block, p, page.data());
            page[2048] = value;
            chip(dut).LoadPageRaw(block, p, page.data());
        }
    }
};

TEST_F(StdNandPower, SuppliesPinsAndStatesInOrder) {
    Ready();
    // Start and Init may have called the host already; clearing the log here limits the comparison
    // to the calls of the power-up.
    host().ClearCallLog();
    sim::Os::Get().DebugClear();
    auto r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
    std::vector<std::string> want = {"PinLevelSet(0xA9,0,0,0)", "PinLevelSet(0xC,0,0,0)", "PinLevelSet(0xB3,0,0,0)",
                                     "PinLevelSet(0x8,1,0,0)",  "Supply1Set(330,0)",      "Supply3Set(330,0)",
                                     "Supply2Set(800,1)",       "PinLevelSet(0xC,1,0,0)", "PinLevelSet(0xB3,0,0,0)",
                                     "PinLevelSet(0x8,1,0,0)",  "PowerStateSet(1)",       "BBScanStateSet(0)",
                                     "BBScanStateSet(1)"};
    auto got =
        Calls({"Supply", "PinLevelSet(0xA9", "PinLevelSet(0xC", "PinLevelSet(0xB3", "PowerStateSet", "BBScanStateSet"});
    // CE (pin 8) toggles all through the power-up; only its first settings count here.
    auto ce = Calls({"PinLevelSet(0x8"});
    ASSERT_GE(ce.size(), 2u);
    // Two separate lists would lose the order between CE and the other calls, so the log is walked
    // once more and both kinds are merged. The third and later CE calls are dropped; another call
    // is kept when its text is among those in got, repeats included.
    std::vector<std::string> merged;
    int ce_seen = 0;
    for (const auto& c : host().CallLog()) {
        if (c.rfind("PinLevelSet(0x8,", 0) == 0) {
            if (++ce_seen <= 2) merged.push_back(c);
            continue;
        }
        if (std::find(got.begin(), got.end(), c) != got.end()) merged.push_back(c);
    }
    EXPECT_EQ(merged, want);
    EXPECT_TRUE(DebugInOrder({kPowerUp, kSetUpPrePowerUp, kSetUpPostPowerUp})) << Debug();
    EXPECT_TRUE(HasEvent("StdNand::IDCheckLoop: count = 256"));
    EXPECT_EQ(host().PowerState(), 1u);
    EXPECT_EQ(host().ScanState(), 1u);
    EXPECT_TRUE(host().FailReports().empty());
    std::vector<std::string> order = {"GetBlocksToMarkBad", "NewDevicesNotify", "ReportBackBadBlock",
                                      "PostBadBlockInfo", "BadBlocksReadNotify"};
    // "ReportBadBlock" is in the filter although the expected order lacks it: chips without marks
    // must not lead to such a call, and one would break the comparison.
    EXPECT_EQ(sntest::Log().Only({"GetBlocksToMarkBad", "NewDevicesNotify", "ReportBadBlock", "ReportBackBadBlock",
                                  "PostBadBlockInfo", "BadBlocksReadNotify"}),
              order);
}

TEST_F(StdNandPower, Supply3FirstWhenTheDeviceAsksForIt) {
    Ready();
    alg->GetDevParms()->option3 |= DevOpt::kOpt3Supply3First;
    host().ClearCallLog();
    auto r = PowerUp();
    // The bit is cleared ahead of the ASSERT, because a failing ASSERT returns at once and would
    // skip this line. Setting it after Init is early enough, since the supply order is chosen
    // while the power-up runs.
    alg->GetDevParms()->option3 &= ~DevOpt::kOpt3Supply3First;
    ASSERT_TRUE(r.ok());
    std::vector<std::string> want = {"Supply3Set(330,0)", "Supply1Set(330,0)", "Supply2Set(800,1)"};
    EXPECT_EQ(Calls({"Supply"}), want);
}

TEST_F(StdNandPower, FactoryBadBlocksOfOneSocket) {
    Ready();
    chip(0).MarkFactoryBad(5);
    chip(0).MarkFactoryBad(9);
    auto r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(r.result, 0);
    // DUT d is bit d of the mask, so DUT 0 reports as 0x1. The event texts count sockets the other
    // way round: with four DUTs, DUT d appears as socket 4 - d, which makes DUT 0 Skt4 and DUT 1
    // Skt3.
    std::vector<std::string> want = {"NewDevicesNotify", "ReportBadBlock(0x1,5)", "ReportBadBlock(0x1,9)",
                                     "ReportBackBadBlock"};
    EXPECT_EQ(sntest::Log().Only({"NewDevicesNotify", "ReportBadBlock", "ReportBackBadBlock"}), want);
    EXPECT_TRUE(HasEvent("Skt4 bad blocks= < 2> 5, 9,"));
    EXPECT_TRUE(HasEvent("Skt3 bad blocks= < 0>"));
    EXPECT_TRUE(nand->IsBlockBad(0, 5));
    EXPECT_FALSE(nand->IsBlockBad(1, 5));
    EXPECT_FALSE(nand->IsBlockBad(0, 6));
    EXPECT_TRUE(host().FailReports().empty());
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

TEST_F(StdNandPower, WrongIdFailsThatSocketAloneAndTheOthersGoOn) {
    Start();
    sntest::TestHost& h = UseTestHost();
    ASSERT_TRUE(Init().ok());
    h.sockets_off_on_fail = true;  // as host firmware does with a failed socket
    // ID byte 0 is the maker code, expected to be 0xEC. The fail report carries that expected
    // value and not the 0x98 the chip returns. DUT 2 gives mask 0x4 and, counted as 4 - 2, the "2,
    // " in the event.
    chip(2).InjectWrongId(0, 0x98);
    chip(1).MarkFactoryBad(7);
    chip(2).MarkFactoryBad(8);
    auto r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.message;
    ASSERT_EQ(h.FailReports().size(), 1u);
    EXPECT_EQ(h.FailReports()[0].op, (u32)AlgorithmTypes::ID_CHECK);
    EXPECT_EQ(h.FailReports()[0].dut_mask, 0x4);
    EXPECT_EQ(h.FailReports()[0].data, 0xEC);
    EXPECT_TRUE(HasEvent(std::string(kIDCheckLoopFailed) + "2, "));
    // The other sockets are scanned; the failed one is not.
    EXPECT_TRUE(sntest::Log().Has("ReportBadBlock(0x2,7)"));
    EXPECT_FALSE(sntest::Log().Has("ReportBadBlock(0x4,8)"));
}

TEST_F(StdNandPower, EmptySocketIsReportedAndTheOthersGoOn) {
    cfg.present = {true, true, true, false};
    Ready();
    chip(0).MarkFactoryBad(11);
    auto r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.message;
    ASSERT_FALSE(host().FailReports().empty());
    // The number of reports is left open, since both the ID check loop and the scan notice the
    // empty socket. What has to hold is that each one names DUT 3 alone, mask 0x8.
    for (const auto& f : host().FailReports()) {
        EXPECT_EQ(f.op, (u32)AlgorithmTypes::ID_CHECK);
        EXPECT_EQ(f.dut_mask, 0x8);
    }
    EXPECT_TRUE(HasEvent(std::string(kIDCheckLoopFailed) + "1, "));
    EXPECT_TRUE(HasEvent(Fmt(kScanIDFailed, 0) + "1, "));
    EXPECT_TRUE(sntest::Log().Has("ReportBadBlock(0x1,11)"));
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

TEST_F(StdNandPower, ScanWithoutTheSafetyIdCheckStillFindsMarks) {
    cfg.host.settings[kSetSafetyIDCheckOff] = sim::Setting::Num(1);
    Ready();
    chip(3).MarkFactoryBad(4);
    auto r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(EventCount("StdNand::IDCheckLoop: count"), 0u);
    EXPECT_TRUE(sntest::Log().Has("ReportBadBlock(0x8,4)"));
    EXPECT_EQ(chip(3).Counters(4).reads, 2u);  // both mark pages
}

TEST_F(StdNandPower, PowerUpResetsThePerJobState) {
    Ready();
    // The seeded values differ from the ones expected afterwards, so a power-up that left a field
    // untouched would be caught.
    A::FirstOpFlags(*nand) = 0;
    A::DutErrBitsLeft(*nand)[2] = 5;
    A::QSStreamPos(*nand) = 1234;
    ASSERT_TRUE(PowerUp().ok());
    EXPECT_EQ(A::FirstOpFlags(*nand), 0xFF);
    EXPECT_EQ(A::DutErrBitsLeft(*nand)[2], 0xFFFFFFFFu);
    EXPECT_EQ(A::QSStreamPos(*nand), ~0ull);
    EXPECT_EQ(A::DisabledDutMask(*nand), 0u);
    EXPECT_EQ(A::ChipECCState(*nand), 0);  // the scan sets it
}

TEST_F(StdNandPower, SchemeStopEndsThePowerUpAndTheNextTryStartsClean) {
    Ready();
    sntest::Config().blocks_to_mark_result = 0;  // the power-up takes its snapshot
    sntest::Config().read_notify_stop = true;
    auto r = PowerUp();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.file, kFile);
    EXPECT_EQ(r.error.message, kErrBadBlocksRead);
    // The raise must not leave the host in the scanning state or the snapshot allocated: a
    // leftover snapshot would make the next power-up raise kErrMemoryLeak, as the third attempt
    // below does.
    EXPECT_EQ(host().ScanState(), 1u);
    EXPECT_EQ(A::Snapshot(*nand), nullptr);
    sntest::Config().read_notify_stop = false;
    r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_NE(A::Snapshot(*nand), nullptr);
    // A second power-up without a power-down finds the snapshot.
    r = PowerUp();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.message, kErrMemoryLeak);
    // Power-down releases the snapshot even after a refused power-up, and that is what lets the
    // last power-up succeed.
    ASSERT_TRUE(PowerDown().ok());
    EXPECT_EQ(A::Snapshot(*nand), nullptr);
    EXPECT_TRUE(PowerUp().ok());
}

TEST_F(StdNandPower, TooManyBadBlocksWithTheHostStopping) {
    // With one bad block allowed, the two marks on DUT 1 exceed the limit. The host's answer of
    // false to the fail report then turns the excess into a raised error; the report names DUT 1
    // as mask 0x2.
    cfg.host.settings[kSetBBMaxAllowed] = sim::Setting::Num(1);
    cfg.host.fail_report_answer = false;
    Ready();
    chip(1).MarkFactoryBad(20);
    chip(1).MarkFactoryBad(21);
    auto r = PowerUp();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.message, kErrBadBlocksRead);
    ASSERT_EQ(host().FailReports().size(), 1u);
    EXPECT_EQ(host().FailReports()[0].dut_mask, 0x2);
}

TEST_F(StdNandPower, SchemeRefusingABadBlockEndsThePowerUp) {
    // A nonzero answer from the scheme counts as a refusal. Two blocks are marked so that the
    // count of one call proves that the walk stopped at the first.
    sntest::Config().report_bad_block_result = 1;
    Ready();
    chip(2).MarkFactoryBad(3);
    chip(2).MarkFactoryBad(4);
    auto r = PowerUp();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.message, kErrReportBadBlock);
    EXPECT_EQ(sntest::Log().Count("ReportBadBlock("), 1u);  // the walk ends there
}

TEST_F(StdNandPower, BlocksTheSchemeWantsMarkedJoinTheTable) {
    sntest::Config().blocks_to_mark_result = 0;
    sntest::Config().blocks_to_mark[1] = {50, 9000};  // 9000 lies beyond the device
    sntest::Config().blocks_to_mark[3] = {60};
    cfg.enabled = {true, true, true, false};
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    EXPECT_TRUE(sntest::Log().Has("ReportBadBlock(0x2,50)"));
    EXPECT_FALSE(sntest::Log().Has("ReportBadBlock(0x8,60)"));  // DUT 3 is not active
    ASSERT_NE(A::Snapshot(*nand), nullptr);
    EXPECT_EQ(A::Snapshot(*nand)[50], 0);  // taken before the blocks were added
    // A table entry is one byte per block with one bit per DUT: 0x2 at index 50 stands for DUT 1.
    // Block 9000 has no entry, as the device ends at block 8191, and asking for it does not fail
    // the power-up.
    EXPECT_EQ(A::Primary(*nand)[50], 0x2);
}

// The host gets the scheme's count of pre-programmed blocks, not a result
// code: 0 without such blocks, otherwise the count (3 here, which a host
// reading result codes would take for a blank-check failure).
TEST_F(StdNandPower, PowerUpHandsBackThePreProgrammedCount) {
    Ready();
    auto r = PowerUp();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    // The power-down in between returns the algorithm to its starting point. The scheme's count is
    // changed without a new Init, so it has to be asked for again during the second power-up.
    ASSERT_TRUE(PowerDown().ok());
    sntest::Config().preprog_blocks = 3;
    r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(r.result, 3);
}

TEST_F(StdNandPower, OperationsBeforeInitializeRaise32) {
    Start();
    for (auto* name : {"PowerUp", "PowerDown", "IDCheck"}) {
        auto r = Run(name, [&] {
            // All three branches must return the same type, because the lambda's return type is
            // deduced from them.
            std::string n = name;
            if (n == "PowerUp") return alg->PowerUp();
            if (n == "PowerDown") return alg->PowerDown();
            return static_cast<FlashAlg*>(alg)->IDCheck();
        });
        ASSERT_TRUE(r.raised) << name;
        EXPECT_EQ(r.error.code, 32u);
        EXPECT_EQ(r.error.message, kNotInitialized);
    }
}

// ------------------------------------------------------------------ IDCheck

class StdNandID : public StdNandPower {
protected:
    sim::CallResult IDCheck() {
        return Run("IDCheck", [&] { return static_cast<FlashAlg*>(alg)->IDCheck(); });
    }
};

TEST_F(StdNandID, PassingSockets) {
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    auto r = IDCheck();
    ASSERT_TRUE(r.ok());
    // An ID check answers 1 for going on and 0 for a stop, unlike the power-up, whose ordinary
    // result is 0.
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(host().FailReports().empty());
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
    EXPECT_NE(Debug().find(kIDCheck), std::string::npos);
}

TEST_F(StdNandID, WrongMakerWithTheHostGoingOnStillComparesTheDeviceId) {
    Ready();
    // The power-up comes first with correct IDs, so that both fail reports below stem from the
    // explicit check. Byte 0 is the maker code (0xEC expected) and byte 1 the device code (0xD3
    // expected).
    ASSERT_TRUE(PowerUp().ok());
    chip(1).InjectWrongId(0, 0x20);
    chip(3).InjectWrongId(1, 0x11);
    auto r = IDCheck();
    ASSERT_TRUE(r.ok());
    // The result stays 1 despite two mismatches, because the host answered that the job may go on.
    // DeviceIdMismatchWithTheHostStoppingFails shows the other answer.
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(host().FailReports().size(), 2u);
    EXPECT_EQ(host().FailReports()[0].dut_mask, 0x2);
    EXPECT_EQ(host().FailReports()[0].data, 0xEC);
    EXPECT_EQ(host().FailReports()[1].dut_mask, 0x8);
    EXPECT_EQ(host().FailReports()[1].data, 0xD3);
    EXPECT_EQ(host().FailReports()[1].op, (u32)AlgorithmTypes::ID_CHECK);
}

TEST_F(StdNandID, DeviceIdMismatchWithTheHostStoppingFails) {
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    host().Config().fail_report_answer = false;
    chip(0).InjectWrongId(1, 0x11);
    auto r = IDCheck();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
}

TEST_F(StdNandID, ExtraIdMismatchReportsItsIndex) {
    cfg.host.settings[kSetExtraIDCount] = sim::Setting::Num(2);
    cfg.host.settings["extra ID: 1th ID value"] = sim::Setting::Num(0x51);
    cfg.host.settings["extra ID: 2th ID value"] = sim::Setting::Num(0x96);  // the chip says 0x95
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    auto r = IDCheck();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(host().FailReports().size(), 1u);
    // The setting names count from 1 but the low byte of the address counts from 0, so the second
    // extra ID is reported as 01. The configured value is wrong for all four chips, hence mask 0xF
    // in a single report.
    EXPECT_EQ(host().FailReports()[0].address, 0xED01u);
    EXPECT_EQ(host().FailReports()[0].data, 0x96);
    EXPECT_EQ(host().FailReports()[0].dut_mask, 0xF);
}

TEST_F(StdNandID, UnpoweredChipsDoNotAnswer) {
    Ready();
    auto r = IDCheck();  // no power-up: supply 1 is off
    ASSERT_TRUE(r.ok());
    ASSERT_FALSE(host().FailReports().empty());
    EXPECT_EQ(host().FailReports()[0].dut_mask, 0xF);
}

TEST_F(StdNandID, LoopOfZeroStillResets) {
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    // A reset loads a page of block 0 once. The counter rising by exactly one therefore shows a
    // single reset with no repetition after it.
    const u32 reads = chip(0).Counters(0).reads;
    auto r = Run("loop", [&] { return nand->IDCheckLoop(0); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(chip(0).Counters(0).reads, reads + 1);
}

TEST_F(StdNandID, LoopComparesTheWholeIdAfterEveryDieReset) {
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    alg->GetDevParms()->option2 |= DevOpt::kOpt2DieResetAfterIdCheck;
    chip(1).InjectWrongId(0, 0xED);  // differs from 0xEC outside the ready bit
    auto r = Run("loop", [&] { return nand->IDCheckLoop(3); });
    // Cleared before the ASSERTs for the same reason as the supply option above: an early return
    // would skip it.
    alg->GetDevParms()->option2 &= ~DevOpt::kOpt2DieResetAfterIdCheck;
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(host().FailReports().size(), 3u);  // every repetition sees it
    for (const auto& f : host().FailReports()) EXPECT_EQ(f.dut_mask, 0x2);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

// --------------------------------------------------------------- PowerDown

TEST_F(StdNandPower, MarkChangedDuringTheJobIsReportedAtPowerDown) {
    Ready();
    chip(2).MarkFactoryBad(70);
    ASSERT_TRUE(PowerUp().ok());
    // DUT 1 gains a mark (0x0 becomes 0x2) and DUT 2 loses one (0x4 becomes 0x0). Both directions
    // count as differences, and the two masks are joined into one report: 0x2 | 0x4 = 0x6.
    SetMark(1, 33, 0x00);  // a block marked bad during the job
    SetMark(2, 70, 0xFF);  // a mark that went away
    host().ClearCallLog();
    auto r = PowerDown();
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_TRUE(HasEvent("Inconsistent Bad Block Info: Block 33 was 0x0, now it's 0x2\n"));
    EXPECT_TRUE(HasEvent("Inconsistent Bad Block Info: Block 70 was 0x4, now it's 0x0\n"));
    ASSERT_EQ(host().FailReports().size(), 1u);
    EXPECT_EQ(host().FailReports()[0].op, (u32)AlgorithmTypes::READ);
    EXPECT_EQ(host().FailReports()[0].dut_mask, 0x6);
    // The re-scan has to come before the supplies go off, because it still reads the chips.
    std::vector<std::string> want = {"BBScanStateSet(0)", "BBScanStateSet(1)", "PinLevelSet(0xC,0,0,0)",
                                     "PowerStateSet(0)",  "Supply1Set(0,0)",   "Supply2Set(0,0)",
                                     "Supply3Set(0,1)"};
    EXPECT_EQ(Calls({"BBScanStateSet", "PinLevelSet(0xC", "PowerStateSet", "Supply"}), want);
    EXPECT_EQ(A::Primary(*nand)[70], 0);
    EXPECT_EQ(A::Secondary(*nand)[33], 0);
    EXPECT_TRUE(sntest::Log().Has("CleanUpGetBlocksToMarkBad"));
    EXPECT_EQ(host().PowerState(), 0u);
    EXPECT_FALSE(chip(0).Powered());
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

struct NoRescanCase {
    const char* name;
    bool abort;
    bool check_marks;
};

class StdNandPowerDownNoRescan : public StdNandPower, public ::testing::WithParamInterface<NoRescanCase> {};

TEST_P(StdNandPowerDownNoRescan, NothingIsReported) {
    if (!GetParam().check_marks) cfg.host.settings[kSetCheckBBMarkInData] = sim::Setting::Num(0);
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    SetMark(1, 33, 0x00);
    // Set after the power-up, so that the abort hits the power-down alone. The mark changed above
    // gives a re-scan something to find, which makes the silence below meaningful.
    if (GetParam().abort) host().Config().abort_after_polls = 0;
    host().ClearCallLog();
    ASSERT_TRUE(PowerDown().ok());
    EXPECT_TRUE(host().FailReports().empty());
    EXPECT_EQ(EventCount("Inconsistent Bad Block Info"), 0u);
    EXPECT_TRUE(Calls({"BBScanStateSet"}).empty());
    EXPECT_EQ(host().PowerState(), 0u);
}

// Test names may hold letters, digits and underscores, and the name field contains spaces, so the
// suffix is built from the abort flag instead. A further case with the same flag value would
// produce a duplicate name and needs a different generator.
INSTANTIATE_TEST_SUITE_P(Cases, StdNandPowerDownNoRescan,
                         ::testing::Values(NoRescanCase{"aborted", true, true},
                                           NoRescanCase{"marks not checked", false, false}),
                         [](const auto& info) { return std::string(info.param.abort ? "Aborted" : "NoCheck"); });

TEST_F(StdNandPower, ReadSinceThePowerUpAddsTheSchemesBlocksAgain) {
    sntest::Config().blocks_to_mark_result = 0;
    sntest::Config().blocks_to_mark[0] = {90};
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    // The flag is set by hand in place of a real read. Block 90 has no mark on the chip, just an
    // entry in the table, so the re-scan agrees with the table only if the scheme's blocks are
    // added again.
    A::ReadSincePowerUp(*nand) = 1;  // a read ran since the power-up
    ASSERT_TRUE(PowerDown().ok());
    EXPECT_EQ(EventCount("Inconsistent Bad Block Info"), 0u);
    EXPECT_EQ(A::ReadSincePowerUp(*nand), 0);
    // Without a read the scheme's block shows up as a difference.
    ASSERT_TRUE(PowerUp().ok());
    ASSERT_TRUE(PowerDown().ok());
    EXPECT_TRUE(HasEvent("Inconsistent Bad Block Info: Block 90 was 0x1, now it's 0x0\n"));
}

TEST_F(StdNandPower, FullJobLeavesNoProtocolErrors) {
    Ready();
    chip(3).MarkFactoryBad(100);
    ASSERT_TRUE(PowerUp().ok());
    auto r = Run("IDCheck", [&] { return static_cast<FlashAlg*>(alg)->IDCheck(); });
    EXPECT_EQ(r.result, 1);
    ASSERT_TRUE(PowerDown().ok());
    ASSERT_TRUE(PowerUp().ok());
    ASSERT_TRUE(PowerDown().ok());
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
    EXPECT_TRUE(host().FailReports().empty());
    // Two power-ups report the block once each. The re-scans of the two power-downs compare marks
    // without reporting to the scheme, otherwise the count would be higher.
    EXPECT_EQ(sntest::Log().Count("ReportBadBlock(0x8,100)"), 2u);
}

}  // namespace
