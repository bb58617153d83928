// The NAND algorithm's construction, settings, Initialize, capability
// queries and destruction.
#include <cstring>

#include "engine/device_def.h"
#include "engine/devopts.h"
#include "stdnand_fixture.h"

using namespace StdNandText;
using A = StdNandTestAccess;

namespace {

// Builds the NAND algorithm on a simulated programmer and judges it by its private fields, the
// host's event and debug logs and the recorded calls of a bad block scheme. A test fills cfg and
// sntest::Config() as it needs, calls Start() to build the module and then Init(), which hands an
// error back as a result, so refusals can be checked like successes. Repeated Init() calls on one
// object show which state is kept and which follows the settings. Parameterised suites run one
// body over setting values, Flux-Stride rules and refused buffers. Tests that change shared device
// records put the old values back before they check the outcome or before they end.
class StdNandInit : public StdNandTest {};

// ------------------------------------------------------------- Initialize

TEST_F(StdNandInit, DebugAndEventLinesInOrder) {
    Start();
    // Building the module writes debug text too, so the log is emptied here and the ordered search
    // below sees what Initialize wrote.
    sim::Os::Get().DebugClear();
    auto r = Init();
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_TRUE(DebugInOrder({"*******StdNand was built at ", "TWAlgorithm Initialized\n",
                              "m_BlkBadMax = #160, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0xFF00\n",
                              "m_uSdelayBusyPoll = #0(uS)\n", "Registered Bad Blocking schemes are:\n",
                              "bad block detection is #0\n", "StdNand::Initialize DieNumber = #1\n"}))
        << Debug();
    // Flux-Stride is not on this FPGA: no warning lines.
    auto ev = Events();
    // The scheme's line is the anchor: what follows it is compared as a whole, so an extra warning
    // fails the test just as a missing line does.
    auto it = std::find(ev.begin(), ev.end(), std::string("Bad blocking scheme = ") + sntest::kRecordingSchemeName);
    ASSERT_NE(it, ev.end());
    std::vector<std::string> tail(it + 1, ev.end());
    std::vector<std::string> want = {kAddrFormat1, kAddrFormat2};
    EXPECT_EQ(tail, want);
}

// All these settings act in a single run because the order between their lines is what is tested:
// error bits and verify lines first, then mark style, address format, and the ID lines last.
TEST_F(StdNandInit, SettingLinesFollowTheStatedOrder) {
    cfg.host.settings[kSetErrBitsInPage] = sim::Setting::Num(3);
    cfg.host.settings[kSetVerifyAfterProg] = sim::Setting::Num(1);
    cfg.host.settings[kSetVerifyLevel] = sim::Setting::Num(50);
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(1);
    cfg.host.settings[kSetSafetyIDCheckOff] = sim::Setting::Num(1);
    cfg.host.settings[kSetExtraIDCount] = sim::Setting::Num(2);
    // The stored names count from one and keep "th" for both numbers. Spelled "1st", the entry
    // would be another key and the ID would count as not given.
    cfg.host.settings["extra ID: 1th ID value"] = sim::Setting::Num(0x51);
    cfg.host.settings["extra ID: 2th ID value"] = sim::Setting::Num(0x95);
    // The mark style is reported by the scheme and is not a setting. The algorithm has to copy it,
    // which MarkStyle() confirms at the end.
    sntest::Config().style = BBMARK_PAGECHECK;
    Start();
    auto r = Init();
    ASSERT_TRUE(r.ok()) << r.error.message;
    auto ev = Events();
    auto it = std::find(ev.begin(), ev.end(), std::string("Bad blocking scheme = ") + sntest::kRecordingSchemeName);
    ASSERT_NE(it, ev.end());
    std::vector<std::string> tail(it + 1, ev.end());
    std::vector<std::string> want = {"Error bits allowed in one page=3",
                                     "Verify After Programming=1",
                                     "Verify Level=50",
                                     kStyleWarn1,
                                     kStyleWarn2,
                                     kStylePageCheck,
                                     kAddrFormat1,
                                     kAddrFormat2,
                                     kSafetyIDCheckOff,
                                     "check #2 extra IDs: _0x51_0x95"};
    EXPECT_EQ(tail, want);
    // The level is held as a step, not as the percentage: 50 becomes 100 / 50 = 2.
    EXPECT_EQ(A::VerifyStep(*nand), 2);
    EXPECT_EQ(A::VerifyAfterProg(*nand), 1);
    // One setting feeds both entries, so the 3 has to appear in each of them.
    EXPECT_EQ(A::ErrBitsInPage(*nand)[0], 3u);
    EXPECT_EQ(A::ErrBitsInPage(*nand)[1], 3u);
    EXPECT_EQ(A::MarkStyle(*nand), (u32)BBMARK_PAGECHECK);
    EXPECT_EQ(A::SafetyIDCheckOff(*nand), 1);
}

// The complete call list is compared, so a scheme call that is added, dropped or moved fails here.
// The mark offset is asked for before the scheme's own Initialize, and the ECC state queries come
// last.
TEST_F(StdNandInit, SchemeCalledInOrder) {
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(2);
    sntest::Config().ecc_state = [](int block) { return block == 3 ? 1 : 0; };
    Start();
    // Takes block 1 out of the selection. The expected queries are therefore 0, 2 and 3: block 1
    // is passed over, block 3 answers 1, and the search ends there without going through the other
    // blocks.
    host().Select(1, 1, false);
    ASSERT_TRUE(Init().ok());
    std::vector<std::string> want = {"Construct",
                                     "GetBadBlockMarkOffset",
                                     "Initialize",
                                     "NewImageDataNotify",
                                     "BB_QueryStyle",
                                     "BBMDisturbBlankCheck",
                                     "GetNumBlocksPreProg",
                                     "NumBlocksProgGet",
                                     "QueryExpOnChipECCState(0)",
                                     "QueryExpOnChipECCState(2)",
                                     "QueryExpOnChipECCState(3)"};
    EXPECT_EQ(sntest::Log().calls, want);
    EXPECT_NE(std::find(Events().begin(), Events().end(), std::string(kQSOffOnChipECC)), Events().end());
}

TEST_F(StdNandInit, SchemeRecordHoldsTheGeometryAndTheDieValuesInTheirFields) {
    Start();
    // An algorithm of its own with five distinct die values.
    StdNand* other = nullptr;
    auto r = Run("create", [&] {
        // The module's algorithm lends its device record, pins and sectors, and the five different
        // die values make any swap between the constructor and the scheme record visible.
        other = StdNand::CreateObj(alg->GetDevParms(), alg->GetDevPins(), static_cast<FlashAlg*>(alg)->GetDevSectors(),
                                   const_cast<StdNandParamsPins*>(&DeviceParamsPins()), 11, 22, 33, 44, 55, false);
        return other != nullptr;
    });
    ASSERT_TRUE(r.ok() && other != nullptr);
    TWAlgorithm* root = static_cast<FlashAlg*>(other);
    // This object did not pass through the programmer's hand-over, so the test registers the host
    // itself. The scheme record must then carry the same pointer in api_p.
    root->ProgApiPtrSet(&host());
    ASSERT_TRUE(Run("Initialize", [&] { return root->Initialize(); }).ok());
    const auto& p = sntest::Log().params;
    EXPECT_EQ(p.dev_blocks, 8192u);
    EXPECT_EQ(p.img_blocks, 8192u);
    EXPECT_EQ(p.pages_per_blk, 64u);
    EXPECT_EQ(p.blk_bad_max, 160u);
    EXPECT_EQ(p.mainarea_words, 2048u);
    EXPECT_EQ(p.spare_words, 64u);
    EXPECT_EQ(p.api_p, &host());
    EXPECT_EQ(p.data_width, 8);
    // The arguments alternate between two ranges: 11 and 33 bound the available blocks, 22 and 44
    // those of the image. Reading them as begin, end, begin, end would mix the two.
    EXPECT_EQ(p.die_avail_beg, 11u);
    EXPECT_EQ(p.die_img_beg, 22u);
    EXPECT_EQ(p.die_avail_end, 33u);
    EXPECT_EQ(p.die_img_end, 44u);
    EXPECT_EQ(p.dev_user_max, 55u);
    // Stored as values 1, 2, 5, 3, 4.
    const u64 want[5] = {11, 22, 55, 33, 44};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(A::DieValues(*other)[i], want[i]) << i;
    // prog does not own this second object. Left alive, its memory would still be counted when
    // TearDown looks for leftovers.
    ASSERT_TRUE(Run("destroy", [&] {
                    TWAlgorithm::AlgorithmDestruct(root);
                    return 0;
                }).ok());
}

TEST_F(StdNandInit, SecondInitializeReusesSchemeFpgaObjectAndBuffers) {
    Start();
    ASSERT_TRUE(Init().ok());
    // Block count, buffer count, bytes and the page buffer's address are noted after the first
    // run. Comparing all four catches a leak as well as a buffer that was freed and fetched again
    // at another address or size.
    const int blocks = LM_Phapi::AlignedBufLiveCount();
    const size_t bufs = host().LiveBuffers();
    const u64 bytes = host().LiveBufferBytes();
    const u8* page = A::PageBuf(*nand);
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), blocks);
    EXPECT_EQ(host().LiveBuffers(), bufs);
    EXPECT_EQ(host().LiveBufferBytes(), bytes);
    EXPECT_EQ(A::PageBuf(*nand), page);
    // The scheme is neither built nor initialised a second time, so a repeated Initialize of the
    // algorithm must not count on the scheme starting afresh.
    EXPECT_EQ(sntest::Log().constructed, 1);
    EXPECT_EQ(sntest::Log().Count("Initialize"), 1u);
}

TEST_F(StdNandInit, MissingSchemeSettingRaisesTheRegistryError) {
    // An absent entry is not the same as a stored 0: NoneSchemeTypeAllowsErasingBadBlocks sets 0
    // and succeeds, while the missing entry raises.
    cfg.host.settings.erase(kSetBBHandlingType);
    Start();
    auto r = Init();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.message, "Missing parameter: Bad block handling type");
}

// --------------------------------------------------------------- settings

struct ValueCase {
    const char* setting;
    u32 value;
    bool raises;
    // Compared only when raises is true.
    std::string message;
};

class StdNandSettingValue : public StdNandTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(StdNandSettingValue, AcceptedOrRaised) {
    const ValueCase& c = GetParam();
    cfg.host.settings[c.setting] = sim::Setting::Num(c.value);
    Start();
    auto r = Init();
    EXPECT_EQ(r.raised, c.raises) << r.error.message;
    if (c.raises) {
        // The refusals in this suite share code 553, so the message is what tells one from
        // another.
        EXPECT_EQ(r.error.code, 553u);
        EXPECT_EQ(r.error.file, kFile);
        EXPECT_EQ(r.error.message, c.message);
    }
}

// Verify Level is a list of four values, not a range: 75 raises although it lies between 50 and
// 100. Error bits do have a ceiling, passing at 254 and raising at 255. The 15 accepted here
// depends on the FPGA version; ErrorBitsAbove14NeedTheRecordTableFpga has it refused.
INSTANTIATE_TEST_SUITE_P(
    Values, StdNandSettingValue,
    ::testing::Values(ValueCase{kSetVerifyLevel, 100, false, ""}, ValueCase{kSetVerifyLevel, 50, false, ""},
                      ValueCase{kSetVerifyLevel, 25, false, ""}, ValueCase{kSetVerifyLevel, 10, false, ""},
                      ValueCase{kSetVerifyLevel, 75, true, "Unexpected setting for Verify Level"},
                      ValueCase{kSetVerifyLevel, 0, true, "Unexpected setting for Verify Level"},
                      ValueCase{kSetVerifyAfterProg, 0, false, ""}, ValueCase{kSetVerifyAfterProg, 1, false, ""},
                      ValueCase{kSetVerifyAfterProg, 2, true, "Unexpected setting for Verify After Programming"},
                      ValueCase{kSetErrBitsInPage, 14, false, ""}, ValueCase{kSetErrBitsInPage, 15, false, ""},
                      ValueCase{kSetErrBitsInPage, 254, false, ""},
                      ValueCase{kSetErrBitsInPage, 255, true, kErrBitsMax254},
                      ValueCase{kSetBBDetection, 1, false, ""}));

// The same object is initialised four times, so the step must follow the latest setting and not
// stay at the first one. It is 100 / level: 25 gives 4, and 10 gives 10.
TEST_F(StdNandInit, VerifyLevelSteps) {
    const std::pair<u32, u8> cases[] = {{100, 1}, {50, 2}, {25, 4}, {10, 10}};
    Start();
    for (const auto& c : cases) {
        // Once Start() has built the host, settings are changed through Set(); cfg.host.settings
        // is filled before that.
        Set(kSetVerifyLevel, c.first);
        ASSERT_TRUE(Init().ok());
        EXPECT_EQ(A::VerifyStep(*nand), c.second) << c.first;
        EXPECT_EQ(Events().back().empty(), false);
    }
    // The event log runs on across Initialize calls, so the third round's line can still be found
    // after the fourth.
    EXPECT_NE(std::find(Events().begin(), Events().end(), std::string("Verify Level=25")), Events().end());
}

TEST_F(StdNandInit, ErrorBitsAbove14NeedTheRecordTableFpga) {
    // The version goes into cfg before Start() builds the programmer. With this one the ceiling is
    // 14, so 15 is the first value to raise, far below the 254 that holds in the value table.
    cfg.fpga_version = 0xF110;
    cfg.host.settings[kSetErrBitsInPage] = sim::Setting::Num(15);
    Start();
    auto r = Init();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.message, kErrBitsMax14);
}

TEST_F(StdNandInit, ErrorBitsAbove254WithPerSectorCheckAreNotChecked) {
    cfg.host.settings[kSetErrBitsInPage] = sim::Setting::Num(300);
    // A limit per sector lifts the ceiling for the page: 300 passes with it, while 255 alone
    // raises. The 300 must also be stored uncut, which a single byte could not do.
    cfg.host.settings["Error bits allowed per sector"] = sim::Setting::Num(4);
    Start();
    auto r = Init();
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_NE(std::find(Events().begin(), Events().end(), std::string(kErrBitsNoSFCheck)), Events().end());
    EXPECT_EQ(A::ErrBitsInPage(*nand)[0], 300u);
}

TEST_F(StdNandInit, BadBlockLimitAndMarkPosition) {
    Start();
    Set(kSetBBMaxAllowed, 8192);  // not below the device's blocks: ignored
    Set(kSetBBMarkPosition, 64);  // not below the spare words: ignored
    // Values out of range are dropped without an error, so this run has to keep the 160 and the
    // offset 0 that were there before.
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::BlkBadMax(*nand), 160u);
    EXPECT_EQ(A::BadBlkmarkOffset(*nand), 0u);
    // 8191 and 63 are the largest values that pass, one below the device's 8192 blocks and 64
    // spare words.
    Set(kSetBBMaxAllowed, 8191);
    Set(kSetBBMarkPosition, 63);
    Set(kSetBBMarkMask, 0x00FF);  // ignored on an 8-bit bus
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::BlkBadMax(*nand), 8191u);
    EXPECT_EQ(A::BadBlkmarkOffset(*nand), 63u);
    EXPECT_EQ(A::BBMarkCompMask(*nand), 0xFF00);
    EXPECT_NE(Debug().find("m_BlkBadMax = #8191, m_BadBlkmarkOffset = #63, m_BBMarkCompMask = 0xFF00\n"),
              std::string::npos);
}

TEST_F(StdNandInit, SchemeMarkerOffsetReplacesTheOffsetWithItsLowByte) {
    // Wider than a byte on purpose: 0x123 & 0xFF = 0x23. An offset below 0x100 would come through
    // unchanged and the cut would go unnoticed.
    sntest::Config().marker_offset = 0x123;
    Start();
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::BadBlkmarkOffset(*nand), 0x23u);
}

TEST_F(StdNandInit, ExtraIDsByTheirStoredNames) {
    Start();
    // A count of 11 is not accepted, but it does not raise either: the count stays 0 and
    // Initialize succeeds.
    Set(kSetExtraIDCount, 11);
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::ExtraIDCount(*nand), 0u);
    Set(kSetExtraIDCount, 2);
    Set("extra ID: 2th ID value", 0x58);
    // Marks the end of the log so that EventsFrom() returns the second run's lines alone.
    const size_t from = Events().size();
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::ExtraIDCount(*nand), 2u);
    // The first ID was not given and reads as 0xFFFF. The second keeps its own slot, so a gap does
    // not move later IDs forward, and the log line shows the 0xFFFF as well.
    EXPECT_EQ(A::ExtraIDs(*nand)[0], 0xFFFF);
    EXPECT_EQ(A::ExtraIDs(*nand)[1], 0x58);
    auto ev = EventsFrom(from);
    EXPECT_NE(std::find(ev.begin(), ev.end(), std::string("check #2 extra IDs: _0xFFFF_0x58")), ev.end());
}

TEST_F(StdNandInit, Fill00OnlyInAProgramJob) {
    cfg.host.job_type = 2;
    cfg.host.settings[kSetFill00InitialBB] = sim::Setting::Num(1);
    Start();
    auto r = Init();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.message, "\"Fill00 to Initial BB\" can only be used in Program Job");
    // The job type is changed in the running host. The object that has just raised is initialised
    // again and must succeed, so a refused Initialize may not leave it unusable.
    host().Config().job_type = 1;
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::Fill00(*nand), 1);
    EXPECT_NE(Debug().find(kFill00On), std::string::npos);
}

TEST_F(StdNandInit, FlagSettings) {
    cfg.host.settings[kSetCheckBBMarkInData] = sim::Setting::Num(0);
    cfg.host.settings[kSetForceOTPBlankCheck] = sim::Setting::Num(1);
    cfg.host.settings[kSetHardwareECC] = sim::Setting::Num(2);  // only 1 switches it on
    cfg.host.settings[kSetSkipLastFreeSpace] = sim::Setting::Num(1);
    Start();
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::CheckBBMarkInData(*nand), 0);
    EXPECT_EQ(A::ForceOTPBlankCheck(*nand), 1);
    EXPECT_EQ(A::HardwareECC(*nand), 0);
    EXPECT_EQ(A::SkipLastFreeSpace(*nand), 1);
    // The two skip settings are separate flags. The map and the table checked below exist although
    // just one of the two is on.
    EXPECT_EQ(A::SkipFreePages(*nand), 0);
    EXPECT_TRUE(DebugInOrder({kForceOTPBlankCheck, kSkipLastFreeSpace}));
    EXPECT_EQ(Debug().find(kSkipFreePages), std::string::npos);
    // The free-page map (1 bit per page) and the trailing-free table.
    ASSERT_NE(A::PageFreeStatus(*nand), nullptr);
    // 8192 blocks of 64 pages at one bit each make 65,536 bytes. Reading the last of them shows
    // that the clearing reaches the end of the map.
    EXPECT_EQ(A::PageFreeStatus(*nand)[8192 * 64 / 8 - 1], 0);
    // One 16-bit entry per block, so 8191 is the last index. An entry of 0xFFFF is the state
    // before any block has been examined.
    EXPECT_EQ(A::LastFreeSpace(*nand)[8191], 0xFFFF);
}

TEST_F(StdNandInit, NoneSchemeTypeAllowsErasingBadBlocks) {
    cfg.host.settings[kSetBBHandlingType] = sim::Setting::Num(0);
    Start();
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(A::BBHandlingType(*nand), 0u);
    EXPECT_NE(Debug().find(kEraseBadBlocksAllowed), std::string::npos);
}

TEST_F(StdNandInit, UnknownMarkStyleRaises) {
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(1);
    // The algorithm has no meaning for this style and must raise; falling back to the default
    // style would hide a scheme it does not understand.
    sntest::Config().style = 7;
    Start();
    auto r = Init();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.message, kStyleUnknown);
}

TEST_F(StdNandInit, DefaultStyleWithZeroMeansBadLine) {
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(1);
    Start();
    // The bit has to be in the record before Init() reads it, and the record can be reached
    // through alg only after Start().
    alg->GetDevParms()->option3 |= DevOpt::kOpt3MarkZeroMeansBad;
    ASSERT_TRUE(Init().ok());
    auto ev = Events();
    auto it = std::find(ev.begin(), ev.end(), std::string(kStyleDefault));
    ASSERT_NE(it, ev.end());
    // The line about the reversed meaning must come directly after the default style line, not
    // merely somewhere in the log.
    EXPECT_EQ(*(it + 1), kStyleZeroIsBad);
    alg->GetDevParms()->option3 &= ~DevOpt::kOpt3MarkZeroMeansBad;
}

TEST_F(StdNandInit, OptionWordsReachTheirSettings) {
    Start();
    DEVPARMS* p = alg->GetDevParms();
    // The whole record is saved, changed and put back straight after Init(), ahead of the first
    // ASSERT, so a failing check cannot leave changed option words behind.
    const DEVPARMS saved = *p;
    p->option2 |= 3u << DevOpt::kOpt2BusyPollDelayShift;
    // The field holds a bit number, not a mask: 5 must come out as 1 << 5 = 0x20.
    p->option1 |= DevOpt::kOpt1ReadyBitGiven | (5u << DevOpt::kOpt1ReadyBitShift);
    p->option3 |= DevOpt::kOpt3ForceStdEngine | DevOpt::kOpt3DieBlockFromZero;
    auto r = Init();
    *p = saved;
    ASSERT_TRUE(r.ok()) << r.error.message;
    // The delay field is a code and not a time: the 3 written above has to become 350
    // microseconds.
    EXPECT_EQ(A::UsDelayBusyPoll(*nand), 350u);
    EXPECT_EQ(A::ReadyBit(*nand), 0x20);
    EXPECT_TRUE(DebugInOrder({"m_uSdelayBusyPoll = #350(uS)\n", "Ready Bit status is 0x20\n",
                              "StdNand::Initialize DieNumber = #1\n", kSubtractStartBlk, kForceStdMode}))
        << Debug();
}

TEST_F(StdNandInit, SeveralDiesNeedDieRecords) {
    Start();
    DEVPARMS* p = alg->GetDevParms();
    // The field holds the number of dies less one, so 1 announces two dies. The module's algorithm
    // was built without die records, and Initialize has to refuse rather than address a die it
    // knows nothing about.
    p->option3 |= 1u << DevOpt::kOpt3DieCountShift;
    auto r = Init();
    p->option3 &= ~(DevOpt::kOpt3DieCountMask << DevOpt::kOpt3DieCountShift);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.message, kNoDieInfo);
}

TEST_F(StdNandInit, PreProgrammedBlocksBuffer) {
    sntest::Config().preprog_blocks = 3;
    Start();
    ASSERT_TRUE(Init().ok());
    ASSERT_NE(A::PreProg(*nand), nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(A::PreProg(*nand)[i], 0) << i;
    EXPECT_NE(Debug().find("#3 blocks needs to be pre-programmed!\n"), std::string::npos);
    // Another block count makes Initialize replace the buffer. An unchanged number of live buffers
    // shows that the old one was released and not merely forgotten.
    sntest::Config().preprog_blocks = 40;
    const size_t bufs = host().LiveBuffers();
    ASSERT_TRUE(Init().ok());  // the older buffer is given back first
    EXPECT_EQ(host().LiveBuffers(), bufs);
}

// ------------------------------------------------------------ Flux-Stride

class StdNandFluxStride : public StdNandTest {
protected:
    // The base SetUp() runs first, and the version is in cfg before a test calls Start(). 0xF117
    // offers Flux-Stride, whereas QueriesAndType gets a plain no from 0xF116.
    void SetUp() override {
        StdNandTest::SetUp();
        cfg.fpga_version = 0xF117;
        cfg.fpga_revision = 2;
    }
    // The query can raise, as it does before Initialize, so it goes through Run(). The answer
    // comes back in the captured r; after an error the check fails and r is still false.
    bool QS() {
        bool r = false;
        auto c = Run("IsSupported", [&] {
            r = nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr);
            return 0;
        });
        EXPECT_TRUE(c.ok());
        return r;
    }
};

TEST_F(StdNandFluxStride, SupportedWarnsAboutMarkChecks) {
    Start();
    ASSERT_TRUE(Init().ok());
    EXPECT_TRUE(QS());
    // The tail is read after QS(), so these checks also require that the query itself adds no
    // event line.
    std::vector<std::string> tail(Events().end() - 2, Events().end());
    std::vector<std::string> want = {kQSWarn1, kQSWarn2};
    EXPECT_EQ(tail, want);
}

// A setting that rules Flux-Stride out, the value that does so, and the event line that gives the
// reason. Both skip settings share one line.
struct QSRule {
    const char* setting;
    u32 value;
    const char* line;
};

// Inherits the FPGA that offers Flux-Stride, so a false answer has to come from the rule under
// test and not from the version.
class StdNandFluxStrideRule : public StdNandFluxStride, public ::testing::WithParamInterface<QSRule> {};

TEST_P(StdNandFluxStrideRule, DisablesForTheModulesLife) {
    cfg.host.settings[GetParam().setting] = sim::Setting::Num(GetParam().value);
    Start();
    ASSERT_TRUE(Init().ok());
    EXPECT_NE(std::find(Events().begin(), Events().end(), std::string(GetParam().line)), Events().end());
    // The mark-check warnings belong to an active Flux-Stride, so they may not appear once a rule
    // has switched it off.
    EXPECT_EQ(std::find(Events().begin(), Events().end(), std::string(kQSWarn1)), Events().end());
    EXPECT_FALSE(QS());
    // With the setting gone, nothing asks for the switch-off any more, yet the answer must stay
    // false after another Initialize. The decision lasts as long as the object.
    host().EraseSetting(GetParam().setting);
    ASSERT_TRUE(Init().ok());
    EXPECT_FALSE(QS());
}

INSTANTIATE_TEST_SUITE_P(Rules, StdNandFluxStrideRule,
                         ::testing::Values(QSRule{kSetSkipFreePages, 1, kQSOffSkipFree},
                                           QSRule{kSetSkipLastFreeSpace, 1, kQSOffSkipFree},
                                           QSRule{kSetHardwareECC, 1, kQSOffOnChipECC},
                                           QSRule{kSetDisableFluxStride, 1, kQSOffSetting}));

TEST_F(StdNandFluxStride, OnChipEccOnlyCountsInSelectedBlocks) {
    sntest::Config().ecc_state = [](int block) { return block == 5 ? 0x2 : 0; };
    Start();
    // Block 5 is the one that reports on-chip ECC, and it is taken out of the selection here. A
    // selected block with such a state, like block 3 in SchemeCalledInOrder, does count.
    host().Select(1, 5, false);
    ASSERT_TRUE(Init().ok());
    EXPECT_TRUE(QS());
}

TEST_F(StdNandFluxStride, QueryBeforeInitializeRaises552) {
    Start();
    // Before Initialize there is no decision to return, and false would look like one, so the
    // query raises. This error carries a code and a file but no text.
    auto r = Run("IsSupported", [&] { return nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_FALSE(r.error.has_message);
    EXPECT_EQ(r.error.file, kFile);
}

TEST_F(StdNandInit, QueriesAndType) {
    Start();
    ASSERT_TRUE(Init().ok());
    // Starts as a non-null value, so the nullptr seen afterwards must have been written by
    // IsSupported().
    void* out = reinterpret_cast<void*>(1);
    EXPECT_TRUE(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr));  // 0xF116
    EXPECT_FALSE(nand->IsSupported((AlgorithmTypes::ALG_SUPPORT_QUERY_E)1, nullptr));
    EXPECT_EQ(alg->AlgoTypeGet(), 5u);
}

// ------------------------------------------------------------- allocation

struct RefuseCase {
    u32 size;
    // Counts requests of exactly this size, from 1: {8192, 2} lets the first request for 8192
    // bytes pass and refuses the second.
    int nth;
    const char* message;
};

class StdNandRefusedMemory : public StdNandTest, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(StdNandRefusedMemory, Raises553AndLeavesNothingBehind) {
    Start();
    // The refusing host is put in place after Start(), so the refusal strikes during Initialize
    // and not while the module is being built.
    sntest::TestHost& refusing = UseTestHost();
    refusing.refuse_size = GetParam().size;
    refusing.refuse_nth = GetParam().nth;
    auto r = Init();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.file, kFile);
    EXPECT_EQ(r.error.message, GetParam().message);
    // An Initialize that broke off half way must still leave an object that can be destroyed.
    // Destroy() has to return what was obtained before the refusal and must not release what was
    // never obtained.
    ASSERT_TRUE(prog->Destroy());
    refusing.CheckGuards();
    EXPECT_EQ(refusing.LiveBuffers(), 0u);
    EXPECT_TRUE(refusing.MemoryFaults().empty());
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

// Two buffers have the size 8192, so nth decides which of them is refused. 2112 is one page with
// its spare area, 2048 + 64 bytes.
INSTANTIATE_TEST_SUITE_P(Buffers, StdNandRefusedMemory,
                         ::testing::Values(RefuseCase{8192, 1, kNoMemPrimary}, RefuseCase{8192, 2, kNoMemSecondary},
                                           RefuseCase{2112, 1, kNoMemPageBuffer}));

TEST_F(StdNandInit, RefusedFreePageTablesRaise553) {
    cfg.host.settings[kSetSkipFreePages] = sim::Setting::Num(1);
    Start();
    // The map (one bit per page) and then the table (16,384 bytes, the second
    // request of that size after the FPGA's page-RAM test buffer).
    const std::pair<u32, int> refusals[] = {{8192 * 64 / 8, 1}, {8192 * 2, 2}};
    const char* messages[] = {kNoMemPageFreeStatus, kNoMemLastFreeSpace};
    for (int i = 0; i < 2; ++i) {
        sntest::TestHost& refusing = UseTestHost();
        refusing.refuse_size = refusals[i].first;
        refusing.refuse_nth = refusals[i].second;
        auto r = Init();
        ASSERT_TRUE(r.raised);
        EXPECT_EQ(r.error.message, messages[i]);
        ASSERT_TRUE(prog->Destroy());
        EXPECT_EQ(refusing.LiveBuffers(), 0u);
        EXPECT_TRUE(refusing.MemoryFaults().empty());
        // Destroy() has ended this module, so the second refusal needs a new programmer that is
        // loaded and handed over again. After the last round none is needed.
        if (i == 0) {
            prog = std::make_unique<sim::Programmer>(cfg);
            prog->Load();
            alg = prog->HandOver();
            ASSERT_NE(alg, nullptr);
        }
    }
}

// ----------------------------------------------------------- construction

TEST_F(StdNandInit, ConstructorCheckFailureGivesNoAlgorithm) {
    // A K317 adapter whose SE pin is not 0xA9.
    DEVPARMS& parms = const_cast<DEVPARMS&>(DeviceParms());
    StdNandParamsPins& params = const_cast<StdNandParamsPins&>(DeviceParamsPins());
    // The shared records are changed in place because HandOver() builds the algorithm from them.
    // They are put back right after it, before the first check, so a failure here cannot spoil
    // other tests.
    const DEVPARMS saved_parms = parms;
    const StdNandParamsPins saved_params = params;
    parms.adapter = K317_ADAPTER;
    params.pin_se = 0xAA;
    prog = std::make_unique<sim::Programmer>(cfg);
    prog->Load();
    TWAlgorithm* a = prog->HandOver(nullptr, 300);
    parms = saved_parms;
    params = saved_params;
    EXPECT_EQ(a, nullptr);
    // The order shows that the constructor had begun and that the destructor ran before the error
    // was reported. The loader's own line comes last, after it has received no object.
    EXPECT_TRUE(DebugInOrder(
        {kCtorInit, kDtor, "Error at ..\\stdnand line ", kPinSEOnK317, "LmAlgInit():  Unable to create algorithm.\n"}))
        << Debug();
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

TEST_F(StdNandInit, OlderParameterSet) {
    Start();
    StdNandParams old = {8192, 8192, 64, 160, 2048, 64, 3, 30, 500};
    // A copy, so that the new adapter number given below does not reach the module's own record.
    DEVPARMS parms = *alg->GetDevParms();
    // Not a legacy adapter: refused; with a host registered the error goes to it.
    StdNand* obj = nullptr;
    auto r = Run("create", [&] {
        obj = StdNand::CreateObj(&parms, alg->GetDevPins(), nullptr, &old, false);
        return 0;
    });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_EQ(r.error.file, kFile);
    EXPECT_EQ(r.error.message, kObsoleteCtor);
    EXPECT_EQ(obj, nullptr);
    // The one block left is the module's algorithm; the refused object has returned its own.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    // A legacy adapter gets the legacy pins.
    parms.adapter = 131;
    obj = StdNand::CreateObj(&parms, alg->GetDevPins(), nullptr, &old, false);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(A::PinCE(*obj), 8u);
    EXPECT_EQ(A::PinWE(*obj), 0xA6u);
    EXPECT_EQ(A::PinRE(*obj), 0xA7u);
    EXPECT_EQ(A::PinALE(*obj), 0xA5u);
    EXPECT_EQ(A::PinCLE(*obj), 0xA4u);
    EXPECT_EQ(A::PinSE(*obj), 0xA9u);
    TWAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
}

TEST_F(StdNandInit, DefaultMarkFromTheDeviceRecord) {
    Start();
    DEVPARMS parms = *alg->GetDevParms();
    StdNandParamsPins params = DeviceParamsPins();
    // Bit 15 of the position marks it as given: 0x8007 yields offset 7 on either bus width. At
    // position 0 the default applies: 5 on an 8-bit bus, 0 on a 16-bit bus, and 2 there when use8
    // is set. The mask follows the width alone, 0xFF00 for 8 bits and 0 for 16.
    struct Case {
        u32 pos;
        u8 width;
        bool use8;
        u32 offset;
        u16 mask;
    } cases[] = {{0x8000 | 7, 8, false, 7, 0xFF00},
                 {0x8000 | 7, 16, false, 7, 0x0000},
                 {0, 8, false, 5, 0xFF00},
                 {0, 16, true, 2, 0x0000},
                 {0, 16, false, 0, 0x0000}};
    for (const auto& c : cases) {
        parms.bb_mark_position = c.pos;
        parms.bus_width = c.width;
        StdNand* obj = StdNand::CreateObj(&parms, alg->GetDevPins(), nullptr, &params, 0, 0, 0, 0, 0, c.use8);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(A::BadBlkmarkOffset(*obj), c.offset) << c.pos << " " << (int)c.width;
        EXPECT_EQ(A::BBMarkCompMask(*obj), c.mask) << c.pos << " " << (int)c.width;
        TWAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
    }
}

TEST_F(StdNandInit, DestructorGivesEverythingBack) {
    // Skipping free pages and pre-programming blocks make Initialize fetch its optional buffers as
    // well, so that the destructor has those to return too.
    cfg.host.settings[kSetSkipFreePages] = sim::Setting::Num(1);
    sntest::Config().preprog_blocks = 2;
    Start();
    ASSERT_TRUE(Init().ok());
    EXPECT_GT(host().LiveBuffers(), 5u);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 3);  // algorithm, FPGA interface, scheme
    sim::Os::Get().DebugClear();
    ASSERT_TRUE(prog->Destroy());
    EXPECT_EQ(sntest::Log().destroyed, 1);
    EXPECT_TRUE(DebugInOrder({"TWAlg Destruct: manual delete from LM_Phapi buffer\n", kDtor}));
    // TearDown checks that nothing is left.
}

// ------------------------------------- descriptor of 16-bit small-page devices

class StdNandSmallPage16 : public StdNandTest {
protected:
    // A 16-bit device of 256 + 40 words per page, built beside the module's.
    StdNand* Make() {
        parms = *alg->GetDevParms();
        parms.bus_width = 16;
        params = DeviceParamsPins();
        params.main_words = 256;
        params.spare_words = 40;
        StdNand* obj = StdNand::CreateObj(&parms, alg->GetDevPins(), nullptr, &params, 0, 0, 0, 0, 0, false);
        // Not handed over by the programmer, so the host has to be registered here before a test
        // calls Initialize.
        static_cast<FlashAlg*>(obj)->ProgApiPtrSet(&host());
        return obj;
    }
    // Members and not locals of Make(), because the object goes on using the record it was given
    // after Make() has returned.
    DEVPARMS parms;
    StdNandParamsPins params;
};

TEST_F(StdNandSmallPage16, MarkPositionAndMaskRewriteTheDefaultDescriptor) {
    Start();
    StdNand* obj = Make();
    Set(kSetBBMarkPosition, 3);
    // The mask setting takes effect on this 16-bit bus; BadBlockLimitAndMarkPosition shows it
    // ignored on 8 bits.
    Set(kSetBBMarkMask, 0xFF00);
    ASSERT_TRUE(Run("Initialize", [&] { return static_cast<FlashAlg*>(obj)->Initialize(); }).ok());
    const u16* desc = StdNand::DefaultBBMarkDescriptor();
    // The rewritten table has a code for each of 32 words, with 0x000F behind them. Position 3
    // puts 4 into entry 3 and clears the others. Before the change 0x000F stands at index 6, as
    // the next test shows.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(desc[i], i == 3 ? 4 : 0) << i;
    EXPECT_EQ(desc[32], 0x000F);
    EXPECT_EQ(A::BBMarkCompMask(*obj), 0xFF00);
    TWAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
}

TEST_F(StdNandSmallPage16, MarkPositionBeyondTheDescriptorRaises) {
    Start();
    StdNand* obj = Make();
    Set(kSetBBMarkPosition, 35);  // below the 40 spare words, past the 32 codes
    auto r = Run("Initialize", [&] { return static_cast<FlashAlg*>(obj)->Initialize(); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.message, kMarkPosBeyondDescriptor);
    // The position must be checked before the first write, since a refusal half way would leave a
    // damaged table that is reached through the class and not through one object.
    const u16* desc = StdNand::DefaultBBMarkDescriptor();
    EXPECT_EQ(desc[0], 2);  // untouched
    EXPECT_EQ(desc[6], 0x000F);
    // A raised Initialize does not destroy the object, so the test still has to.
    TWAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
}

TEST_F(StdNandInit, ProtectAndSectorProtectionSelectDieZero) {
    Start();
    ASSERT_TRUE(Init().ok());
    auto r = Run("Protect", [&] { return static_cast<FlashAlg*>(alg)->Protect(); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    // A call that did nothing would return 0 as well; the debug text shows that Protect() really
    // ran.
    EXPECT_NE(Debug().find(kProtect), std::string::npos);
    EXPECT_EQ(Run("VerifySecProt", [&] { return nand->VerifySecProt(); }).result, 0);
    EXPECT_EQ(Run("ReadSecProt", [&] { return nand->ReadSecProt(); }).result, 0);
}

}  // namespace
