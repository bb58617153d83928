// Platform layer: board detection, wait states, socket masks, the aligned
// buffer and event-log line cutting, against the simulated programmer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "sim/programmer.h"

namespace {

// LM_Phapi keeps its state in static members and the global theLM_Phapi, which outlive a test's
// programmer. The state is therefore reset both when a test starts and when it ends. Start comes
// first in each test, since it creates the programmer that Register uses.
class Phapi : public ::testing::Test {
protected:
    void Start(sim::Board board = sim::Board::Cs3) {
        sim::ProgrammerConfig cfg;
        cfg.board = board;
        prog = std::make_unique<sim::Programmer>(cfg);
        LM_Phapi::LoadStateReset();
    }
    // Registration can raise an error, for example when no board is found. Running it through Call
    // turns the error into a result that the test can inspect.
    sim::CallResult Register() {
        return prog->Call("register", [&] {
            LM_Phapi::LMRegisterAPI(&prog->host());
            return 0;
        });
    }
    void TearDown() override { LM_Phapi::LoadStateReset(); }
    std::unique_ptr<sim::Programmer> prog;
};

TEST_F(Phapi, BoardOnChipSelect3AndWaitStates) {
    Start(sim::Board::Cs3);
    ASSERT_TRUE(Register().ok());
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.BoardTypeGet(), 1);
    // These are the wait states found in the chip select's option register at registration; -1
    // below brings them back.
    EXPECT_EQ(theLM_Phapi.SavedWaitStatesGet(), 3);
    auto r = prog->Call("ws", [&] {
        theLM_Phapi.SetFPGAAccessWS(7);
        return 0;
    });
    ASSERT_TRUE(r.ok());
    // The wait states are bits 4 to 7 of the option register. The next check masks out just those
    // bits to show that the rest of the register is unchanged.
    EXPECT_EQ((prog->memctrl().OR3() >> 4) & 0xF, 7u);
    EXPECT_EQ(prog->memctrl().OR3() & 0xFFFFFF0Fu, 0xFFF00100u);  // other bits kept
    // With 7 wait states an access takes (2 + 7) * 20 = 180 ns; after the restore to 3 it takes
    // 100 ns.
    EXPECT_EQ(prog->fpga().AccessNs(), (2u + 7u) * 20u);  // the FPGA's accesses take the new time
    theLM_Phapi.SetFPGAAccessWS(-1);
    EXPECT_EQ((prog->memctrl().OR3() >> 4) & 0xF, 3u);
    EXPECT_EQ(prog->fpga().AccessNs(), (2u + 3u) * 20u);
}

TEST_F(Phapi, BoardOnChipSelect0) {
    Start(sim::Board::Cs0);
    ASSERT_TRUE(Register().ok());
    EXPECT_EQ(theLM_Phapi.BoardTypeGet(), 2);
    theLM_Phapi.SetFPGAAccessWS(5);
    // On this board the FPGA hangs on chip select 0, so the same call must change OR0 instead of
    // OR3.
    EXPECT_EQ((prog->memctrl().OR0() >> 4) & 0xF, 5u);
    EXPECT_EQ(prog->fpga().AccessNs(), (2u + 5u) * 20u);
}

TEST_F(Phapi, PatchBitOfChipSelect3IsCleared) {
    Start(sim::Board::Cs3);
    // The bit lies outside the wait-state field, so a plain change of wait states would keep it.
    // It is set before registration so that the module meets it as part of the existing setup.
    prog->memctrl().SetOR3(prog->memctrl().OR3() | 0x8000u);
    ASSERT_TRUE(Register().ok());
    theLM_Phapi.SetFPGAAccessWS(2);
    EXPECT_EQ(prog->memctrl().OR3() & 0x8000u, 0u);
    EXPECT_NE(prog->os().DebugText().find("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"),
              std::string::npos);
}

TEST_F(Phapi, NoBoardIsError37AndTheNextGuardTriesAgain) {
    Start(sim::Board::None);
    auto r = Register();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 37u);
    EXPECT_EQ(r.error.file, "..\\LM_Phapi");
    EXPECT_EQ(r.error.message, "unable to determine Controller Board type");
    EXPECT_FALSE(LM_Phapi::m_initialized);
    prog->memctrl().SetBoard(sim::Board::Cs3);
    // No second Register call is made: the free function ActiveDUTMaskGet finds the layer
    // uninitialized and repeats the registration itself, which succeeds now that a board is
    // present.
    auto r2 = prog->Call("guard", [] { return (int)ActiveDUTMaskGet(); });
    ASSERT_TRUE(r2.ok());
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(r2.result, 0xF);
}

TEST_F(Phapi, WaitStatesOutOfRange) {
    Start();
    ASSERT_TRUE(Register().ok());
    // The field has four bits, so 0 to 15 are valid, and -1 stands for the saved value. 16 and -2
    // are the nearest values outside that range.
    for (int ws : {16, -2}) {
        auto r = prog->Call("ws", [&] {
            theLM_Phapi.SetFPGAAccessWS(ws);
            return 0;
        });
        ASSERT_TRUE(r.raised);
        EXPECT_EQ(r.error.code, 39u);
        EXPECT_FALSE(r.error.has_message);
    }
}

TEST_F(Phapi, SocketMasksAndModes) {
    Start();
    prog->fpga().SetSocketActive(1, false);
    ASSERT_TRUE(Register().ok());
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0xD);
    // The socket mask is the DUT mask with its four bits in reverse order. DUT 1 is off, so 1101
    // for the DUTs becomes 1011 for the sockets.
    EXPECT_EQ(theLM_Phapi.ActiveSocketMaskGet(), 0xB);
    theLM_Phapi.SetSingleSktMode(0);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0);
    EXPECT_NE(prog->fpga().Reg(5) & 0x0200, 0u);
    // Single-socket mode counts from 1, with 0 for no socket. The number 3 therefore gives mask
    // bit 2, which is 0x4, while ActiveReadDUTGet returns the number 3 again.
    theLM_Phapi.SetSingleSktMode(3);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0x4);
    u16 dut = 0;
    EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(&dut));
    EXPECT_EQ(dut, 3);
    theLM_Phapi.SetGangSktMode(0xF);
    // The gang mask is taken as given: DUT 1 is in it again although its socket was switched off
    // above.
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0xF);
    EXPECT_EQ(prog->fpga().Reg(5) & 0x0200, 0u);
    auto r = prog->Call("mode", [&] {
        theLM_Phapi.SetGangSktMode(16);
        return 0;
    });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 39u);
    theLM_Phapi.Set32BitAddressShift(1);
    // The two bits are set in opposition, 0x0400 for a shift of 1 and 0x0002 for 0, so masking
    // with 0x0402 checks that one is set and the other is clear.
    EXPECT_EQ(prog->fpga().Reg(26) & 0x0402, 0x0400u);
    theLM_Phapi.Set32BitAddressShift(0);
    EXPECT_EQ(prog->fpga().Reg(26) & 0x0402, 0x0002u);
    theLM_Phapi.SetNandLegacyMode(true);
    EXPECT_NE(prog->fpga().Reg(26) & 0x10, 0u);
    ScopePinSet(true);
    EXPECT_EQ(prog->fpga().ScopePin() & 0x80, 0x80);
}

TEST_F(Phapi, FailRecords) {
    Start();
    ASSERT_TRUE(Register().ok());
    // Mask 0x5 names DUTs 0 and 2, so DUT 2 reads back the failure and DUT 1 still reports none.
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::PROGRAM, 0x5, 0x12345);
    AlgorithmTypes::DEV_OP_E op;
    u64 addr;
    theLM_Phapi.SocketFailStatusGet(2, &op, &addr);
    EXPECT_EQ(op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(addr, 0x12345u);
    theLM_Phapi.SocketFailStatusGet(1, &op, &addr);
    EXPECT_EQ(op, AlgorithmTypes::NO_FAIL);
    // DUT numbers run from 0 to 3. Each side of the range has its own assertion text, both under
    // error 32.
    for (auto c : {std::make_pair(-1, "assert failed: nDUT>=0"), std::make_pair(4, "assert failed: nDUT<MAX_SOCKET_NUM")}) {
        auto r = prog->Call("get", [&] {
            theLM_Phapi.SocketFailStatusGet(c.first, &op, &addr);
            return 0;
        });
        ASSERT_TRUE(r.raised);
        EXPECT_EQ(r.error.code, 32u);
        EXPECT_EQ(r.error.message, c.second);
    }
}

TEST_F(Phapi, AlignedBufferIsLastInFirstOut) {
    Start();
    ASSERT_TRUE(Register().ok());
    u8* a = static_cast<u8*>(LM_Phapi::AlignedBufGet(0));
    // Sizes are rounded up to a multiple of 4, with at least 4 bytes: 5 takes 8 bytes, which puts
    // c at b + 8.
    u8* b = static_cast<u8*>(LM_Phapi::AlignedBufGet(5));
    EXPECT_EQ(b - a, 4);  // a 0-byte request takes 4 bytes
    EXPECT_EQ((uintptr_t)a % 4, 0u);
    u8* c = static_cast<u8*>(LM_Phapi::AlignedBufGet(1));
    EXPECT_EQ(c - b, 8);
    LM_Phapi::AlignedBufFree(c);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(3), c);  // reused
    // A null pointer releases the newest element. Three are live here, a, b and the reused c, so
    // three calls empty the buffer.
    LM_Phapi::AlignedBufFree(nullptr);
    LM_Phapi::AlignedBufFree(nullptr);
    LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

TEST_F(Phapi, AlignedBufferLimits) {
    Start();
    ASSERT_TRUE(Register().ok());
    for (int i = 0; i < 13; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(8), nullptr);
    auto r = prog->Call("14th", [] { return LM_Phapi::AlignedBufGet(8) != nullptr; });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 31u);
    EXPECT_EQ(r.error.message, "too many elements allocated");
    for (int i = 0; i < 13; ++i) LM_Phapi::AlignedBufFree(nullptr);

    // 100 + (size - 96) is 4 bytes more than the buffer holds, so the second request fails on
    // space although the element count is far below 13.
    ASSERT_NE(LM_Phapi::AlignedBufGet(100), nullptr);
    auto r2 = prog->Call("big", [] { return LM_Phapi::AlignedBufGet(LM_ALIGNED_BUF_SIZE - 96) != nullptr; });
    ASSERT_TRUE(r2.raised);
    EXPECT_EQ(r2.error.code, 31u);
    EXPECT_EQ(r2.error.message, "unable to alloc " + std::to_string(LM_ALIGNED_BUF_SIZE - 96) + " bytes");
    // One release must be enough. If the failed request had left an element behind, that one would
    // go instead, and the nearly full-size request below would not fit beside the 100 bytes.
    LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_NE(LM_Phapi::AlignedBufGet(LM_ALIGNED_BUF_SIZE - 8), nullptr);
    LM_Phapi::AlignedBufFree(nullptr);
}

TEST_F(Phapi, EventLogLinesAreCutAt85Characters) {
    Start();
    ASSERT_TRUE(Register().ok());
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // 200 characters make two full lines of 85 and a rest of 30. The other cases show that empty
    // lines are dropped, that a carriage return within a line stays, and that a line of exactly 85
    // before a newline adds no empty one.
    std::string s200(200, 'x');
    std::vector<Case> cases = {
        {s200, {std::string(85, 'x'), std::string(85, 'x'), std::string(30, 'x')}},
        {"one\n\r\ntwo", {"one", "two"}},
        {"one\rtwo\n", {"one\rtwo"}},
        {"", {}},
        {"\n\r\n", {}},
        {std::string(85, 'y') + "\nz", {std::string(85, 'y'), "z"}},
    };
    for (auto& c : cases) {
        prog->host().ClearEventLog();
        Post2EvtLog(c.text.c_str());
        EXPECT_EQ(prog->host().EventLog(), c.lines) << c.text;
    }
}

TEST_F(Phapi, HxPrintfGoesToTheEventLogOnlyWhenAsked) {
    Start();
    prog->host().SetSetting("Debug Messages in Eventlog", 1);
    ASSERT_TRUE(Register().ok());
    // The result is the length of the formatted text with its newline: "value 42\n" has 9
    // characters. The event log entry comes without the newline.
    EXPECT_EQ(hx_printf("value %d\n", 42), 9);
    ASSERT_EQ(prog->host().EventLog().size(), 1u);
    EXPECT_EQ(prog->host().EventLog()[0], "value 42");
}

TEST_F(Phapi, ErrorWithoutHostGoesToTheDebugChannel) {
    Start();
    // Register is not called here, so there is no host to raise the error to: the call writes its
    // text and returns. A null message also drops the colon after the line number.
    LM_Phapi::ExceptionThrow(32, 10, "file", "msg");
    LM_Phapi::ExceptionThrow(32, 11, "file", nullptr);
    std::string d = prog->os().DebugText();
    EXPECT_NE(d.find("Error at file line 10: msg\n"), std::string::npos);
    EXPECT_NE(d.find("Error at file line 11\n"), std::string::npos);
}

}  // namespace
