// The Flux-Stride engine on the simulated programmer: whole program, verify
// and blank-check runs with the image streamed from the host into the FPGA
// page RAM (FPGA 0xF117, and 0xF112 revision 5), the engine choice and its
// disable rules, chips byte for byte equal to the other engines' work, the
// stream's failures, the first-pass rules and the scheme checks.
#include <cstring>
#include <map>
#include <tuple>

#include "BBSchemeUnit.h"
#include "engine/devopts.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_qstext.h"
#include "engine/stdnand_text.h"
#include "prog_fixture.h"
#include "regaccess.h"
#include "stdnand_fixture.h"

using dataop::DataOpConfig;
using dataop::DataOpTest;
using dataop::kBlockBytes;
using dataop::kPageBytes;
using dataop::kPages;
namespace qt = StdNandQsText;

namespace {

struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
    u32 req_type;   // of the host's windows
    bool streamed;  // the Flux-Stride engine takes the requests
};
const Engine kQs117{"QS_F117", 0xF117, 3, IMAGE_REQ_STREAMABLE, true};
const Engine kQs112{"QS_F112r5", 0xF112, 5, IMAGE_REQ_STREAMABLE, true};
const Engine kSM{"SM", 0xF116, 5, 0, false};
const Engine kSM117{"SM_F117", 0xF117, 3, 0, false};
const Engine kStd{"Std", 0x0010, 0, IMAGE_REQ_STREAMABLE, false};

// ------------------------------------------------ a scheme that sees windows

// Identity translation; its page rule sees the window it is asked with, and
// its page size can be cut to the main area.
constexpr u32 kWindowSchemeID = 0x7F1;

struct WindowSchemeConfig {
    std::function<bool(u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8** data, ImagePageInfo& info)> page;
    bool main_only = false;
    int ecc_block = -1;  // QueryExpOnChipECCState is 1 there
};
WindowSchemeConfig g_window;

class WindowScheme : public BadBlockMgr {
public:
    WindowScheme(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {}
    void BlockNumTranslate(u32 logical, u32* phys) override {
        for (int d = 0; d < 4; ++d) phys[d] = logical;
    }
    u32 NumBlocksProgGet() override { return m_img_blocks; }
    u32 NumBlocksReadGet() override { return m_img_blocks; }
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override {
        return g_window.main_only ? m_mainarea_sz_words : BadBlockMgr::NumWordsProgPerPageGet(block, page);
    }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override {
        if (g_window.page && g_window.page(block, page, mode, data, info)) return;
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    }
    int QueryExpOnChipECCState(int block) override { return block == g_window.ecc_block ? 1 : 0; }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<WindowScheme>(p); }
};

bool WindowQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
    static const char kName[] = "Flux-Stride window test scheme";
    static const char kFileName[] = "..\\FluxStrideTestScheme";
    return BBSchemeAnswer(q, answer, kName, kWindowSchemeID, kFileName, &WindowScheme::Construct);
}
const int g_window_registered = BadBlockMgr::AddBBScheme(&WindowQuery);

// ------------------------------------------------------------------ fixture

// What the chips hold: every non-blank page of every socket.
using Snapshot = std::map<std::tuple<unsigned, u32, u32>, std::vector<u8>>;

std::string FirstDifference(const Snapshot& a, const Snapshot& b) {
    for (const auto& e : a) {
        auto it = b.find(e.first);
        if (it == b.end() || it->second != e.second)
            return dataop::Fmt("DUT %u block %u page %u", std::get<0>(e.first), std::get<1>(e.first),
                               std::get<2>(e.first));
    }
    for (const auto& e : b)
        if (!a.count(e.first))
            return dataop::Fmt("DUT %u block %u page %u (only in the second)", std::get<0>(e.first),
                               std::get<1>(e.first), std::get<2>(e.first));
    return "";
}

class FluxStride : public DataOpTest {
protected:
    void SetUp() override {
        (void)g_window_registered;
        g_window = WindowSchemeConfig();
        DataOpTest::SetUp();
        Use(kQs117);
    }
    void Use(const Engine& e) {
        engine = e;
        cfg.fpga_version = e.fpga_version;
        cfg.fpga_revision = e.fpga_revision;
    }
    ImagePageInfo QsWindow(u32 first, u32 num) {
        ImagePageInfo w = Window(first, num);
        w.req_type = engine.req_type;
        return w;
    }
    sim::CallResult QsProgram(u32 first, u32 num) {
        host().SetCurrentOp(3);
        ImagePageInfo w = QsWindow(first, num);
        return prog->Call("Program", [&] { return nand->Program(w); });
    }
    sim::CallResult QsVerify(u32 first, u32 num, u32 op = 13) {
        host().SetCurrentOp(op);
        ImagePageInfo w = QsWindow(first, num);
        return prog->Call("Verify", [&] { return nand->Verify(w); });
    }
    // The engine itself, with any operation.
    sim::CallResult Run(AlgorithmTypes::DEV_OP_E op, u32 first, u32 num) {
        ImagePageInfo w = Window(first, num);
        w.req_type = IMAGE_REQ_STREAMABLE;
        return prog->Call("PV_QS", [&] { return nand->PV_QS(w, op); });
    }
    size_t DebugCount(const std::string& text) const {
        const std::string d = Debug();
        size_t n = 0;
        for (size_t at = d.find(text); at != std::string::npos; at = d.find(text, at + 1)) ++n;
        return n;
    }
    bool DebugHas(const std::string& text) const { return Debug().find(text) != std::string::npos; }
    sim::Controller& ctl() { return fpga().controller(); }
    Snapshot Chips() {
        Snapshot s;
        std::vector<u8> page(kPageBytes);
        for (unsigned d = 0; d < 4; ++d)
            for (u32 b : chip(d).NonBlankBlocks())
                for (u32 p = 0; p < kPages; ++p) {
                    chip(d).ReadPageRaw(b, p, page.data());
                    s[{d, b, p}] = page;
                }
        return s;
    }
    // Ends the current programmer the way TearDown would.
    void Finish() {
        EXPECT_TRUE(prog->Destroy());
        EXPECT_EQ(Leaks(), "");
        EXPECT_EQ(ProtocolErrors(), 0u);
        prog.reset();
    }
    static void ExpectRaised(const sim::CallResult& r, u32 code, const char* file, const char* msg) {
        ASSERT_TRUE(r.raised) << r.name << " result " << r.result << " " << r.fault;
        EXPECT_EQ(r.error.code, code);
        EXPECT_EQ(r.error.file, file);
        if (msg == nullptr) {
            EXPECT_FALSE(r.error.has_message) << r.error.message;
        } else {
            EXPECT_EQ(r.error.message, msg);
        }
    }
    // The stream loader and the bus are back to their idle state.
    void ExpectStreamIdle() {
        const u32 c = ctl().Reg(sim::Controller::kStreamCtrl);
        EXPECT_EQ(c & sim::Controller::kWrap, 0u);
        EXPECT_EQ(c & 0x3F000000u, 15u << 24);
        EXPECT_EQ(c >> 30, 0u);
        EXPECT_FALSE(fpga().BusSwitchedAway());
        for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u) << d;
    }

    Engine engine = kQs117;
};

// ------------------------------------------------------------ engine choice

struct ChoiceCase {
    const char* what;
    Engine engine;
    const char* setting;  // set to 1 when given
    const char* engine_line;
    const char* event;      // expected event-log line, or null
    bool supported;         // IsSupported(2) after Initialize
    u32 option3 = 0;        // DEVPARMS option word 3 bits set for the case
    int ecc_block = -1;     // the scheme expects on-chip ECC there
};

TEST_F(FluxStride, EngineChoiceAndDisableRules) {
    const char* kQs = "StdNand::PV_QS runs blk";
    const char* kSeq = "StdNand::Program_SM() blk";
    const char* kStdLine = "StdNand::Program() blk";
    const ChoiceCase cases[] = {
        {"0xF117, streamable window", kQs117, nullptr, kQs, StdNandText::kQSWarn1, true},
        {"0xF112 revision 5, streamable window", kQs112, nullptr, kQs, StdNandText::kQSWarn2, true},
        {"0xF117, window of another kind", kSM117, nullptr, kSeq, nullptr, true},
        {"sequencer FPGA", {"SM", 0xF116, 5, IMAGE_REQ_STREAMABLE, false}, nullptr, kSeq, nullptr, false},
        {"standard FPGA", kStd, nullptr, kStdLine, nullptr, false},
        {"standard engine forced", kQs117, nullptr, kStdLine, nullptr, true, DevOpt::kOpt3ForceStdEngine},
        {"Disable Flux-Stride", kQs117, StdNandText::kSetDisableFluxStride, kSeq, StdNandText::kQSOffSetting, false},
        {"Skip Free Pages", kQs117, "Skip Free Pages", kSeq, StdNandText::kQSOffSkipFree, false},
        {"Skip Last Free Space", kQs117, "Skip Last Free Space", kSeq, StdNandText::kQSOffSkipFree, false},
        {"on-chip ECC (Hardware ECC)", kQs117, "Hardware ECC", kSeq, StdNandText::kQSOffOnChipECC, false},
        {"on-chip ECC in a selected block", kQs117, nullptr, kSeq, StdNandText::kQSOffOnChipECC, false, 0, 1},
        {"on-chip ECC only in a block left out", kQs117, nullptr, kQs, StdNandText::kQSWarn1, true, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cfg = sim::ProgrammerConfig();
        Set(StdNandText::kSetBBHandlingType, c.ecc_block >= 0 ? kWindowSchemeID : dataop::kDataOpSchemeID);
        g_window.ecc_block = c.ecc_block;
        if (c.setting) Set(c.setting, 1);
        Use(c.engine);
        Build(2);
        DEVPARMS* parms = alg->GetDevParms();
        const DEVPARMS saved = *parms;
        parms->option3 |= c.option3;
        auto init = Init();
        ASSERT_TRUE(init.ok()) << init.error.message;
        if (c.event) {
            EXPECT_TRUE(EventHas(c.event));
        }
        EXPECT_EQ(EventHas(StdNandText::kQSWarn1), c.supported);
        auto up = PowerUp();
        ASSERT_TRUE(up.ok()) << up.error.message;
        EXPECT_EQ(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr), c.supported);
        const bool qs = c.engine_line == kQs;
        const u32 units0 = ctl().UnitsLoaded();
        auto r = QsProgram(0, 2);
        auto v = QsVerify(0, 2);
        *parms = saved;
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(DebugHas(c.engine_line)) << Debug();
        ASSERT_TRUE(v.ok()) << v.error.message << v.fault;
        EXPECT_EQ(v.result, 0);
        EXPECT_EQ(ctl().UnitsLoaded() > units0, qs);
        for (unsigned d = 0; d < 4; ++d)
            for (u32 p : {0u, 31u, 63u}) EXPECT_EQ(ChipPage(d, 1, p), Image(1, p)) << d << " " << p;
        EXPECT_TRUE(host().FailReports().empty());
        Finish();
    }
}

// ------------------------------------------------- the same job, every engine

struct JobCase {
    const char* what;
    u32 blocks;
    std::function<void(sim::Programmer&)> setup;  // after Build, before Initialize
};

class FluxStrideJobs : public FluxStride {
protected:
    // Programs and verifies blocks [0, blocks) as one request on `e`; the
    // chips afterwards.
    void Job(const Engine& e, const JobCase& c, Snapshot& out) {
        Use(e);
        Build(c.blocks);
        c.setup(*prog);
        Ready();
        if (HasFatalFailure()) return;
        auto r = QsProgram(0, c.blocks);
        ASSERT_TRUE(r.ok()) << e.name << ": " << r.error.message << r.fault;
        EXPECT_EQ(r.result, 0) << e.name;
        auto v = QsVerify(0, c.blocks);
        ASSERT_TRUE(v.ok()) << e.name << ": " << v.error.message << v.fault;
        EXPECT_EQ(v.result, 0) << e.name;
        EXPECT_EQ(DebugHas("StdNand::PV_QS runs blk"), e.streamed) << e.name;
        EXPECT_TRUE(host().FailReports().empty()) << e.name << " " << ::testing::PrintToString(Reports());
        out = Chips();
        Finish();
    }
};

TEST_F(FluxStrideJobs, ChipsEqualOnEveryEngine) {
    std::array<std::vector<u8>, 4> own;
    const JobCase cases[] = {
        {"bad blocks, a deselected block, per-socket pages", 6,
         [&](sim::Programmer& t) {
             t.chip(1)->MarkFactoryBad(1);
             t.chip(3)->MarkFactoryBad(3);
             t.host().Select(1, 2, false);
             DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
                 if (!((b == 1 && p >= 2 && p <= 4) || (b == 4 && p == 0) || (b == 5 && p == 63))) return false;
                 mode = BadBlockMgr::DATA_MODE_PER_DUT;
                 for (unsigned d = 0; d < 4; ++d) {
                     own[d].assign(kPageBytes, 0);
                     for (u32 i = 0; i < kPageBytes; ++i) own[d][i] = (u8)(0x11 * (d + 1) + b * 5 + p + i);
                     own[d][2048] = 0xFF;
                     data[d] = own[d].data();
                 }
                 if (p == 3) data[1] = data[3] = nullptr;
                 if (p == 4) data[0] = data[1] = data[2] = data[3] = nullptr;
                 return true;
             };
         }},
        {"unmapped sockets and a block beyond the device", 4,
         [&](sim::Programmer&) {
             DataOpConfig().translate = [](u32 l, u32* phys) {
                 for (int d = 0; d < 4; ++d) phys[d] = l;
                 if (l == 1) {
                     phys[3] = BadBlockMgr::BLOCK_UNMAPPED;
                     phys[2] = 8192;
                 }
                 if (l == 2) phys[0] = phys[1] = phys[2] = phys[3] = BadBlockMgr::BLOCK_UNMAPPED;
                 if (l == 3) phys[0] = 7;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Snapshot std_chips;
        Job(kStd, c, std_chips);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(std_chips.empty());
        for (const Engine& e : {kSM, kQs117, kQs112}) {
            Snapshot s;
            Job(e, c, s);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(FirstDifference(std_chips, s), "") << e.name;
        }
        DataOpConfig() = dataop::SchemeConfig();
    }
}

TEST_F(FluxStrideJobs, InjectedBitFlipFoundAtTheSameAddress) {
    for (const Engine& e : {kStd, kSM, kQs117, kQs112}) {
        SCOPED_TRACE(e.name);
        Use(e);
        Build(3);
        chip(2).MarkFactoryBad(1);  // DUT 2 has logical block 2 in block 3
        Ready();
        ASSERT_FALSE(HasFatalFailure());
        auto r = QsProgram(0, 3);
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        ASSERT_EQ(r.result, 0);
        chip(2).InjectBitFlip(3, 17, 700, 4);
        auto v = QsVerify(0, 3);
        ASSERT_TRUE(v.ok()) << v.error.message << v.fault;
        EXPECT_EQ(v.result, 0);  // the host goes on
        EXPECT_EQ(Reports(), std::vector<std::string>{Report(5, 0x4, 2u << 12 | 17)});
        Finish();
    }
}

// ---------------------------------------------------------------- the stream

TEST_F(FluxStride, FailedSeekIsError689) {
    cfg.host.stream_seek_fails = true;
    Start(3);
    const u32 units0 = ctl().UnitsLoaded();
    auto r = QsProgram(1, 2);  // the stream is at 0: the run seeks
    ExpectRaised(r, 689, StdNandText::kFile, nullptr);
    EXPECT_TRUE(DebugHas(qt::kSeek));
    EXPECT_EQ(ctl().UnitsLoaded(), units0);
    EXPECT_TRUE(chip(0).NonBlankBlocks().empty());
    ExpectStreamIdle();
    r = QsVerify(1, 2);
    ExpectRaised(r, 689, StdNandText::kFile, nullptr);
}

TEST_F(FluxStride, StreamEndingEarlyIsAnError) {
    // A verify whose stream ends half way through block 1.
    Start(3);
    auto r = QsProgram(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    ASSERT_EQ(r.result, 0);
    host().Config().stream_end = kBlockBytes + kBlockBytes / 2;
    r = QsVerify(0, 2);
    ExpectRaised(r, 553, "..\\NANDAPI", nullptr);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
    ExpectStreamIdle();
    Finish();
    // A program on such a stream: what was written is the image up to
    // where the stream ended.
    cfg.host.stream_end = kBlockBytes + kBlockBytes / 2;
    Start(3);
    r = QsProgram(0, 2);
    ExpectRaised(r, 553, "..\\NANDAPI", nullptr);
    ExpectStreamIdle();
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(ChipPage(d, 0, 63), Image(0, 63)) << d;
        EXPECT_EQ(ChipPage(d, 1, 31), Image(1, 31)) << d;
        EXPECT_EQ(ChipPage(d, 1, 63), Erased()) << d;
    }
}

TEST_F(FluxStride, StreamBookkeepingOfARun) {
    Start(4);
    // Block 2 is left out: its bytes pass by, block 3 still meets its own.
    host().Select(1, 2, false);
    auto r = QsProgram(1, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(DebugCount(qt::kSeek), 1u);
    // The host filled 8 KiB ahead, the loader the rest of the three blocks
    // in 512-byte units; the host's position is set behind them.
    EXPECT_EQ(ctl().UnitsLoaded(), (3 * kBlockBytes - 0x2000) / 512);
    EXPECT_EQ(ctl().StreamPosition(), 4ull * kBlockBytes);
    EXPECT_EQ(StdNandTestAccess::QSStreamPos(*nand), (u64)kBlockBytes);
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(chip(d).NonBlankBlocks(), (std::vector<u32>{1, 3})) << d;
        EXPECT_EQ(ChipPage(d, 3, 0), Image(3, 0)) << d;
        EXPECT_EQ(ChipPage(d, 3, 63), Image(3, 63)) << d;
    }
    ExpectStreamIdle();
    EXPECT_EQ(fpga().SeqPrograms(), 2 * kPages);
}

TEST_F(FluxStride, StreamStartsInTheSecondHalf) {
    Start(3);
    RegWrite32(sim::Controller::kBase + sim::Controller::kStreamCtrl, sim::Controller::kHalf);
    auto r = QsProgram(1, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d)
        for (u32 b : {1u, 2u})
            for (u32 p = 0; p < kPages; ++p) ASSERT_EQ(ChipPage(d, b, p), Image(b, p)) << d << " " << b << " " << p;
}

TEST_F(FluxStride, RunAfterPowerUpSeeksAndTakesTheStreamOffset) {
    Start(4);
    // The host's stream stands at 0 already; the first run after power-up
    // seeks all the same.
    auto r = QsProgram(0, 1);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(DebugCount(qt::kSeek), 1u);
    // The stream starts at the request's stream offset when it has one.
    ImagePageInfo w = QsWindow(1, 1);
    w.stream_offset = 3ull * kBlockBytes;
    host().SetCurrentOp(3);
    r = prog->Call("Program", [&] { return nand->Program(w); });
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(StdNandTestAccess::QSStreamPos(*nand), 3ull * kBlockBytes);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(ChipPage(d, 1, 5), Image(3, 5)) << d;
}

TEST_F(FluxStride, RequestPastTheSchemesBlocks) {
    DataOpConfig().num_blocks = 4;
    Start(4);
    const u32 units0 = ctl().UnitsLoaded();
    ImagePageInfo w = QsWindow(2, 2);
    w.first_block = 5;
    host().SetCurrentOp(3);
    auto r = prog->Call("Program", [&] { return nand->Program(w); });
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(DebugHas("- Calc CRC"));
    EXPECT_EQ(ctl().UnitsLoaded(), units0);
    EXPECT_EQ(fpga().SeqPrograms(), 0u);
    ExpectStreamIdle();
}

// ------------------------------------------------------------- first passes

TEST_F(FluxStride, SecondIdenticalRequestIsNoFirstPass) {
    cfg.host.fail_report_answer = false;
    Start(3);
    auto r = QsProgram(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    ASSERT_EQ(r.result, 0);
    chip(0).InjectBitFlip(1, 9, 5, 0);
    // The program set the loader's lengths (a first pass); the verify of
    // the same range starts where it did and does not.
    EXPECT_EQ(ctl().Reg(sim::Controller::kLen1), kPageBytes);
    ctl().SetReg(sim::Controller::kLen1, 0);
    const u32 units0 = ctl().UnitsLoaded();
    r = QsVerify(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 11);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(5, 0x1, 1u << 12 | 9)});
    EXPECT_EQ(ctl().Reg(sim::Controller::kLen1), 0u);
    EXPECT_FALSE(DebugHas("- Calc CRC"));
    // It stopped in block 1: the rest of the stream was not needed.
    EXPECT_LT(ctl().UnitsLoaded() - units0, (3 * kBlockBytes - 0x2000) / 512);
    ExpectStreamIdle();
}

TEST_F(FluxStride, StopAnswerEndsAFirstPassToo) {
    cfg.host.fail_report_answer = false;
    Start(4);
    chip(2).InjectProgramFail(1, 5);
    const std::vector<u8> image = host().Image();
    auto r = QsProgram(0, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 6);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(3, 0x4, 1u << 12 | 5)});
    // Nothing after the page the host stopped on (and the one started with it).
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(chip(d).NonBlankBlocks(), (std::vector<u32>{0, 1})) << d;
        EXPECT_EQ(chip(d).Counters(1).programs, 7u) << d;
    }
    // The rest of the range went through the page RAM all the same.
    EXPECT_TRUE(DebugHas(dataop::Fmt(qt::kCalcCrc, qt::kNameProgram, 1, 3))) << Debug();
    EXPECT_EQ(ctl().UnitsLoaded(), (4 * kBlockBytes - 0x2000) / 512);
    EXPECT_EQ(ctl().StreamPosition(), 4ull * kBlockBytes);
    EXPECT_EQ(host().Image(), image) << "the host's window is only read";
    ExpectStreamIdle();
}

TEST_F(FluxStride, FirstPassAbortStreamsTheRestOfTheRange) {
    Start(10);
    const std::vector<u8> image = host().Image();
    // One poll at the start of the run, one per block: the fifth is block 3's.
    host().ResetAbortPolls();
    host().Config().abort_after_polls = 4;
    auto r = QsProgram(0, 10);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(DebugHas(dataop::Fmt(qt::kCalcCrc, qt::kNameProgram, 3, 9))) << Debug();
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(chip(d).NonBlankBlocks(), (std::vector<u32>{0, 1, 2})) << d;
    EXPECT_EQ(ctl().UnitsLoaded(), (10 * kBlockBytes - 0x2000) / 512);
    EXPECT_EQ(ctl().StreamPosition(), 10ull * kBlockBytes);
    EXPECT_EQ(host().Image(), image);
    EXPECT_TRUE(host().FailReports().empty());
    ExpectStreamIdle();
}

// An abort at the engine's first poll is an abort, as on the other engines.
TEST_F(FluxStride, AbortAtTheStartIs1) {
    Start(2);
    host().ResetAbortPolls();
    host().Config().abort_after_polls = 0;
    auto r = QsVerify(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(DebugHas(dataop::Fmt(qt::kCalcCrc, qt::kNameVerify, 0, 1))) << Debug();
    EXPECT_EQ(fpga().SeqCompares(), 0u);
    ExpectStreamIdle();
}

// ------------------------------------------------------- program status

TEST_F(FluxStride, EveryPagesProgramStatusIsRead) {
    // A common page the sequencer wrote, a per-socket page the processor
    // wrote, and the block's last page.
    std::array<std::vector<u8>, 4> own;
    DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 1 || p != 4) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        for (unsigned d = 0; d < 4; ++d) {
            own[d].assign(kPageBytes, (u8)(0x30 + d));
            data[d] = own[d].data();
        }
        return true;
    };
    Start(3);
    chip(1).InjectProgramFail(0, 7);
    chip(0).InjectProgramFail(1, 4);
    chip(3).InjectProgramFail(2, 63);
    auto r = QsProgram(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(3, 0x2, 7), Report(3, 0x1, 1u << 12 | 4),
                                                    Report(3, 0x8, 2u << 12 | 63)}));
    EXPECT_TRUE(DebugHas(dataop::Fmt(qt::kFinalFail, 2, 63)));
    for (unsigned d = 1; d < 4; ++d) EXPECT_EQ(ChipPage(d, 1, 4), own[d]) << d;
}

// ----------------------------------------------------------- scheme checks

TEST_F(FluxStride, CopiedCommonPageIsRefused) {
    std::vector<u8> copy;
    DataOpConfig().page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
        if (b != 1 || p != 2) return false;
        copy = Image(b, p);
        mode = BadBlockMgr::DATA_MODE_COMMON;
        for (int d = 0; d < 4; ++d) data[d] = copy.data();
        return true;
    };
    Start(2);
    auto r = QsProgram(0, 2);
    ExpectRaised(r, 553, StdNandText::kFile, qt::kBufMismatch);
    EXPECT_TRUE(DebugHas(qt::kSpecialBBM));
    ExpectStreamIdle();
}

TEST_F(FluxStride, PartialPageIsRefused) {
    Set(StdNandText::kSetBBHandlingType, kWindowSchemeID);
    g_window.main_only = true;
    Start(2);
    auto r = QsProgram(0, 2);
    ExpectRaised(r, 553, StdNandText::kFile, qt::kPartialPage);
    EXPECT_TRUE(chip(0).NonBlankBlocks().empty());
}

// Per-socket pages made of the scheme's own bytes around bytes it takes
// from the window it is asked with.
TEST_F(FluxStride, PerSocketPagesTheSchemeBuildsItself) {
    Set(StdNandText::kSetBBHandlingType, kWindowSchemeID);
    std::array<std::vector<u8>, 4> own;
    u32 head = 16, tail = 16;
    g_window.page = [&](u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
        if (b != 1 || p != 6) return false;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        const u64 at = ((u64)b * kPages + p) * kPageBytes - info.beg_data_offset_lo;
        for (unsigned d = 0; d < 4; ++d) {
            own[d].assign(info.beg_data_p + at, info.beg_data_p + at + kPageBytes);
            for (u32 i = 0; i < head; ++i) own[d][i] = (u8)(0xA0 + d);
            for (u32 i = 0; i < tail; ++i) own[d][kPageBytes - 1 - i] = (u8)(0xB0 + d);
            data[d] = own[d].data();
        }
        return true;
    };
    Start(2);
    // Own bytes at both ends: the probe passes, and the chips get the page
    // as the scheme builds it for the real window.
    auto r = QsProgram(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(DebugHas(dataop::Fmt(qt::kProbe, 1, 6, (1 * kPages + 6) * kPageBytes)));
    for (unsigned d = 0; d < 4; ++d) {
        std::vector<u8> want = Image(1, 6);
        for (u32 i = 0; i < head; ++i) want[i] = (u8)(0xA0 + d);
        for (u32 i = 0; i < tail; ++i) want[kPageBytes - 1 - i] = (u8)(0xB0 + d);
        EXPECT_EQ(ChipPage(d, 1, 6), want) << d;
    }
    r = QsVerify(0, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
    // Built only over its first bytes: the rest is the window's.
    tail = 0;
    r = QsVerify(0, 2);
    ExpectRaised(r, 552, StdNandText::kFile, qt::kNotCompatible);
    tail = 16;
    head = 0;
    r = QsVerify(0, 2);
    ExpectRaised(r, 552, StdNandText::kFile, qt::kNotCompatible);
    ExpectStreamIdle();
}

// ------------------------------------------------------------- blank check

TEST_F(FluxStride, BlankCheckModeComparesWithTheStream) {
    cfg.host.fail_report_answer = false;
    Build(6);
    std::fill(host().Image().begin() + 4 * kBlockBytes, host().Image().end(), 0xFF);
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    auto r = Run(AlgorithmTypes::BLANK_CHECK, 4, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(fpga().SeqCompares(), 2 * kPages);
    EXPECT_TRUE(DebugHas(dataop::Fmt(qt::kBlocks, qt::kNameBlank, 4, 5)));
    std::vector<u8> page(kPageBytes, 0xFF);
    page[100] = 0x7F;
    chip(3).LoadPageRaw(5, 2, page.data());
    r = Run(AlgorithmTypes::BLANK_CHECK, 4, 2);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 11);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(1, 0x8, 5u << 12 | 2)});
    ExpectStreamIdle();
}

TEST_F(FluxStride, OtherOperationsAreRefused) {
    Start(2);
    ExpectRaised(Run(AlgorithmTypes::ERASE, 0, 1), 32, StdNandText::kFile, nullptr);
    ExpectRaised(Run(AlgorithmTypes::READ, 0, 1), 32, StdNandText::kFile, nullptr);
}

}  // namespace
