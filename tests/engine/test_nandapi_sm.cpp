// The sequencer and stream-loader operations of the FPGA NAND interface
// against the simulated sequencer, stream loader and chips.
#include "nandapi_fixture.h"

namespace {

using namespace nandapi_test;

// Common base for the sequencer tests and, through NandApiQs, for the stream-loader tests. It adds
// access to the debug log, because several result codes are the same for different failures and
// only the logged text tells them apart.
class NandApiSm : public NandApi {
protected:
    std::string Debug() { return prog->os().DebugText(); }
    // Plain substring search over the log collected since the last DebugClear. Tests therefore
    // clear the log after Init, so that neither a match nor an absence can be due to start-up
    // output.
    bool DebugHas(const std::string& t) { return Debug().find(t) != std::string::npos; }
};

// ------------------------------------------------------------ parameters

struct CountCase {
    // The first four fields are the inputs for NAND_API_PARMS, though not in its order: there
    // two_cycle comes after wait_states. count is the expected count register.
    u32 cycles, two_cycle, width, wait_states;
    u32 count;
};

// Uses WithParamInterface and not TestWithParam, because the fixture already brings in
// testing::Test and a second copy of that base would be ambiguous.
class NandApiSmCount : public NandApiSm, public ::testing::WithParamInterface<CountCase> {};

TEST_P(NandApiSmCount, CountRegister) {
    const CountCase& c = GetParam();
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    prog->os().DebugClear();
    NAND_API_PARMS p{kPage, c.cycles, c.width, c.wait_states, (u8)c.two_cycle, 0};
    // Writes the count and start address registers and keeps the data width for DataWidthGet. The
    // checks below look at all three, and at the debug line.
    ASSERT_TRUE(Run([&] { api->SM_InitNandParameters(&p); }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmCount), c.count);
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmStartAddr), kPage);
    char line[128];
    // The log shows the values as masked to three bits, not as passed: 13 address cycles appear as
    // 5, and 9 wait states as 1.
    std::snprintf(line, sizeof line, "NandAPI params: PageSize=%u\tNumAddrBytes=%u\tTwoByteReadCmd=%u\tWaitStates=%u\n",
                  kPage, c.cycles & 7, c.two_cycle, c.wait_states & 7);
    EXPECT_TRUE(DebugHas(line)) << Debug();
    EXPECT_EQ(api->DataWidthGet(), c.width);
}

// The count register is the address cycles in bits 0 to 2, 0x10 for the two-cycle read, 0x300 for
// 8 bit or 0x400 for 16 bit, and the wait states from bit 12. So {5, 1, 8, 2} gives 5 + 0x10 +
// 0x300 + 0x2000 = 0x2315. The last case overflows both small fields: 13 & 7 = 5 and 9 & 7 = 1
// give 0x1305.
INSTANTIATE_TEST_SUITE_P(Table, NandApiSmCount,
                         ::testing::Values(CountCase{5, 1, 8, 2, 0x2315}, CountCase{3, 0, 8, 0, 0x0303},
                                           CountCase{4, 1, 16, 7, 0x7414}, CountCase{13, 0, 8, 9, 0x1305}));

TEST_F(NandApiSm, UnsupportedDataWidth) {
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    // 12 is neither of the two widths that have a count register code, so the call must stop with
    // error 32 and not pick one.
    NAND_API_PARMS p{kPage, 5, 12, 0, 1, 0};
    ExpectError(Run([&] { api->SM_InitNandParameters(&p); }), 32, "unsupported data width");
}

TEST_F(NandApiSm, ParameterReadBackFailures) {
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    NAND_API_PARMS p{kPage, 5, 8, 0, 1, 0};
    // Bit 2 is held at 0. The five address cycles need it (5 is binary 101), so the value read
    // back differs from the one written. With two cycles the same fault would go unnoticed.
    prog->fpga().SetStuckBits(Fpga::kSmCount, 0x4, 0);
    ExpectError(Run([&] { api->SM_InitNandParameters(&p); }), 32, "SM_COUNT_REG verify fail");
    // The first fault has to go, otherwise the count register check would fail again before the
    // start address is looked at.
    prog->fpga().ClearFaults();
    // Here the bit is held at 1, in a position the page size does not use, so the read-back again
    // differs.
    prog->fpga().SetStuckBits(Fpga::kSmStartAddr, 0x8000, 0x8000);
    ExpectError(Run([&] { api->SM_InitNandParameters(&p); }), 32, "m_SM_START_ADDR_REG verify fail");
}

// One interface version and revision with the delay asked for in microseconds, and the register
// value and log line it must lead to.
struct BusyWaitCase {
    u16 version;
    u8 revision;
    u32 delay;
    u32 reg;           // busy-wait register afterwards
    const char* text;  // debug line, null: none of the two
};

class NandApiSmBusyWait : public NandApiSm, public ::testing::WithParamInterface<BusyWaitCase> {};

TEST_P(NandApiSmBusyWait, PerVersion) {
    const BusyWaitCase& c = GetParam();
    Make(c.version, c.revision);
    ASSERT_TRUE(Init().ok());
    prog->os().DebugClear();
    NAND_API_PARMS p{kPage, 5, 8, 0, 1, c.delay};
    ASSERT_TRUE(Run([&] { api->SM_InitNandParameters(&p); }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmBusyWait), c.reg);
    // A null text means that neither the register line nor the warning may appear, which is the
    // case for a zero delay on a version without the feature.
    if (c.text) {
        EXPECT_TRUE(DebugHas(c.text)) << Debug();
    } else {
        EXPECT_FALSE(DebugHas("BUSYWAIT")) << Debug();
        EXPECT_FALSE(DebugHas("WARNNING")) << Debug();
    }
}

// The register counts 48 MHz clocks, so 5 us is 5 * 48 = 240 and 1 us is 48. Support depends on
// version and revision together: 0xF110 has it at revision 6 but not at 5. Without support the
// register stays 0 and only a nonzero delay is worth a warning, while a supported version logs its
// value even for 0.
INSTANTIATE_TEST_SUITE_P(
    Table, NandApiSmBusyWait,
    ::testing::Values(
        BusyWaitCase{0xF110, 6, 5, 240, "*m_SM_BUSYWAIT_REG = #240(clks at 48Mhz)\n"},
        BusyWaitCase{0xF111, 7, 5, 240, "*m_SM_BUSYWAIT_REG = #240(clks at 48Mhz)\n"},
        BusyWaitCase{0xF116, 2, 1, 48, "*m_SM_BUSYWAIT_REG = #48(clks at 48Mhz)\n"},
        BusyWaitCase{0xF116, 5, 0, 0, "*m_SM_BUSYWAIT_REG = #0(clks at 48Mhz)\n"},
        BusyWaitCase{0xF110, 5, 5, 0,
                     "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #5!!!!!\n"},
        BusyWaitCase{0xF117, 2, 3, 0,
                     "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #3!!!!!\n"},
        BusyWaitCase{0xF111, 4, 0, 0, nullptr}));

TEST_F(NandApiSm, BusyWaitDelaysTheSequencersFirstPoll) {
    Start(0xF116, 5);
    NAND_API_PARMS p{kPage, 5, 8, 0, 1, 500};  // 500 us, longer than the program time
    const auto d = Pattern(1);
    u64 t = 0;
    // Time is taken inside the run, after the parameters and SM_Clear, so that only the program
    // operation is measured.
    ASSERT_TRUE(Run([&] {
                    api->SM_InitNandParameters(&p);
                    api->SM_Clear();
                    const u64 t0 = sim::DeviceClock().NowNs();
                    EXPECT_EQ(SmProgram(1, d.data(), false), 0);
                    t = sim::DeviceClock().NowNs() - t0;
                }).ok());
    // The first poll may not come before the 500 us are over, even though the chips are ready
    // sooner. The upper bound allows one bus access for each 32-bit word of the page plus 60 us,
    // so a delay applied twice would fail.
    EXPECT_GE(t, 500000u);
    // The page RAM fill before the start is the processor's own accesses.
    EXPECT_LT(t, 500000u + 60000u + kPage / 4 * prog->fpga().AccessNs());
}

// ------------------------------------------------------------ start registers

struct StartCase {
    u16 version;
    u8 revision;
    u32 width;
    bool second;
    u32 start;  // start register
    u32 ofs;    // streaming offset register (Flux-Stride)
};

class NandApiSmStart : public NandApiSm, public ::testing::WithParamInterface<StartCase> {};

TEST_P(NandApiSmStart, Registers) {
    const StartCase& c = GetParam();
    Start(c.version, c.revision);
    const auto d = Pattern(2);
    // Lengths are given in bus words, so a 16-bit bus needs half as many for the same page.
    const u32 words = c.width == 8 ? kPage : kPage / 2;
    // A marker value. Versions without a streaming offset must leave it in place, which shows that
    // the start does not touch that register there.
    prog->fpga().SetSeqReg(Fpga::kSmStreamOfs, 0xABCD);
    const u32 c0 = prog->fpga().SeqCompares(), p0 = prog->fpga().SeqPrograms();
    ASSERT_TRUE(Run([&] {
                    SmInit(c.width, words);
                    // The sequencer must own the NAND bus before any start;
                    // StartWithoutTheBusIsAFault shows what happens otherwise.
                    api->SM_SetSwitchMask(2, 1);
                    api->SM_DataCompareBuff8(words, c.second, false);
                    // Collects the compare before the next operation is started. Its mask does not
                    // matter here, only the registers and the counters do.
                    api->SM_VerData_GetResult();
                }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmStartAddr), c.start);
    const bool fs = c.version == 0xF112 || c.version == 0xF117;
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmStreamOfs), fs ? c.ofs : 0xABCDu);
    EXPECT_EQ(prog->fpga().SeqCompares(), c0 + 1);
    // A program with the same half must give the same start register as the compare did; only the
    // kind of operation counted differs.
    ASSERT_TRUE(Run([&] {
                    api->SM_DataWriteBuff8(words, c.second);
                    api->SM_ProgData_GetResult();
                    api->SM_ResetSwitchMask();
                }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmStartAddr), c.start);
    EXPECT_EQ(prog->fpga().SeqPrograms(), p0 + 1);
}

// The low part of the start register is the word count, and the second half adds high bits that
// depend on version, revision and width. The streaming offset follows the bus words as well: the
// second half is at byte 0x2400, which becomes 0x1200 on a 16-bit bus.
INSTANTIATE_TEST_SUITE_P(
    Table, NandApiSmStart,
    ::testing::Values(StartCase{0xF116, 5, 8, false, kPage, 0},
                      StartCase{0xF116, 5, 8, true, 0x60000000u | kPage, 0},
                      StartCase{0xF111, 3, 8, true, 0x30000000u | kPage, 0},
                      StartCase{0xF116, 5, 16, true, 0x30000000u | (kPage / 2), 0},
                      StartCase{0xF111, 3, 16, true, 0x28000000u | (kPage / 2), 0},
                      StartCase{0xF117, 2, 8, false, kPage, 0},
                      StartCase{0xF117, 2, 8, true, 0x30000000u | kPage, 0x2400},
                      StartCase{0xF112, 4, 16, true, 0x28000000u | (kPage / 2), 0x1200}));

TEST_F(NandApiSm, CompareFirstAndFollowingStartBits) {
    Start();
    std::vector<u32> ctrl_writes;
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    api->SM_SetSwitchMask(2, 1);
                    // The last argument differs between the first compare and the one that follows
                    // on the other half. Each is collected before the next start, and both must
                    // reach the sequencer as separate compares.
                    api->SM_DataCompareBuff8(kPage, false, true);
                    api->SM_VerData_GetResult();
                    api->SM_DataCompareBuff8(kPage, true, false);
                    api->SM_VerData_GetResult();
                    api->SM_ResetSwitchMask();
                }).ok());
    EXPECT_EQ(prog->fpga().SeqCompares(), 2u);
}

// ------------------------------------------------------------ page RAM

TEST_F(NandApiSm, CopyData2BramNeverReadsPastTheSource) {
    // Three page RAM layouts: a separate block for the second half (0xF116), a second half 0x1000
    // above the first (0xF111 revision 3), and the stream loader's RAM (0xF117).
    for (auto vr : {std::pair<u16, u8>{0xF116, 5}, {0xF111, 3}, {0xF117, 2}}) {
        Start(vr.first, vr.second);
        // Only six bytes are handed over. The two 0x11 behind them are guards: if the copy rounded
        // its reads up to whole words, they would turn up in the page RAM.
        const u8 src[8] = {1, 2, 3, 4, 5, 6, 0x11, 0x11};
        ASSERT_TRUE(Run([&] {
                        api->CopyData2BRAM(src, false, 6);
                        api->CopyData2BRAM(src, true, 6);
                    }).ok());
        const bool fs = vr.first == 0xF117;
        const u32 first = fs ? Fpga::kQsBram : Fpga::kBram;
        const u32 second = fs ? Fpga::kQsBram2 : (vr.second >= 4 ? Fpga::kBram3 : Fpga::kBram + 0x1000);
        for (u32 base : {first, second}) {
            // The RAM is written in whole words, so the missing bytes are filled up with 0xFF, the
            // value that leaves NAND cells unprogrammed. Byte 8 must still be 0, which shows that
            // nothing is written past the rounded length.
            const u8 want[8] = {1, 2, 3, 4, 5, 6, 0xFF, 0xFF};  // 6 bytes copy 8
            for (u32 i = 0; i < 8; ++i) EXPECT_EQ(prog->fpga().RamByte(base + i), want[i]) << vr.first << " " << i;
            EXPECT_EQ(prog->fpga().RamByte(base + 8), 0);
        }
        // Each pass builds a new program with Start, so the old one is taken down here, in
        // addition to the call gtest makes after the test.
        TearDown();
    }
}

TEST_F(NandApiSm, CopyData2BramWholePages) {
    Start();
    // Whole-word lengths from a full page down to a single word. The length is also the pattern
    // seed, so data left in the RAM by a longer copy does not pass for that of a shorter one.
    for (u32 n : {kPage, kPage - 4, 4u, 12u}) {
        const auto d = Pattern(n);
        ASSERT_TRUE(Run([&] { api->CopyData2BRAM(d.data(), true, n); }).ok());
        for (u32 i = 0; i < n; ++i) ASSERT_EQ(prog->fpga().RamByte(Fpga::kBram3 + i), d[i]) << n << " " << i;
    }
}

TEST_F(NandApiSm, AddressSlots) {
    Start();
    // One word per address cycle. The two slots are 32 bytes apart while five words take 20, and
    // both are checked after both writes, so a write that spilled into the other slot would show.
    const u32 a[5] = {0x11, 0x22, 0x33, 0x44, 0x55}, b[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(Run([&] {
                    api->SM_SetNandAddr(a, false);
                    api->SM_SetNandAddr(b, true);
                }).ok());
    for (u32 k = 0; k < 5; ++k) {
        EXPECT_EQ(prog->fpga().RamWord(Fpga::kPageBuf2 + 4 * k), a[k]);
        EXPECT_EQ(prog->fpga().RamWord(Fpga::kPageBuf2 + 32 + 4 * k), b[k]);
    }
}

// ------------------------------------------------------------ results

TEST_F(NandApiSm, CompareResultIsTheCompareRegister) {
    Start();
    const auto d = Pattern(3);
    // The arguments are block, page, byte and bit. A flip changes what the chip delivers on a read
    // and not the stored page, so it can be set up before the page is programmed.
    prog->chip(0)->InjectBitFlip(0, 4, 17, 1);
    prog->chip(2)->InjectBitFlip(0, 4, 2100, 6);
    u8 m = 0xEE;
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    ProgramPage(4, d.data(), kPage);
                    m = SmCompare(4, d.data(), true);
                }).ok());
    // One bit per socket: chips 0 and 2 give 0x01 | 0x04. The starting value 0xEE makes sure the
    // result was really assigned.
    EXPECT_EQ(m, 0x05);
}

TEST_F(NandApiSm, DutTimeOutBothNibbles) {
    Start();
    prog->chip(0)->InjectStuckBusy(false);
    prog->chip(1)->InjectStuckBusy(false);
    const auto d = Pattern(4);
    u8 m = 0;
    prog->os().DebugClear();
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    m = SmProgram(64 * 2, d.data(), false);
                }).ok());
    // A socket that times out is reported in both nibbles: mask 0x3 becomes 0x3 | 0x30. A plain
    // compare mismatch sets the low nibble only, so callers can tell the two apart.
    EXPECT_EQ(m, 0x33);
    EXPECT_TRUE(DebugHas("ProgData_GetResult: DUT timeout, mask 0x3\n")) << Debug();
    EXPECT_EQ(RegRead32(Fpga::kBase + Fpga::kSmCtrl) & 0xFF, 0u);  // the reset pulse cleared the status
    // The sockets that answered have the page.
    EXPECT_EQ(Raw(2, 2, 0), d);
    EXPECT_EQ(Raw(3, 2, 0), d);

    // A compare: the time-out masks ORed with the compare register.
    prog->chip(3)->InjectBitFlip(2, 0, 5, 0);
    prog->os().DebugClear();
    ASSERT_TRUE(Run([&] { m = SmCompare(64 * 2, d.data(), false); }).ok());
    // Sockets 0 and 1 time out again (0x33) and chip 3 now differs in one bit (0x08), which makes
    // 0x3B.
    EXPECT_EQ(m, 0x33 | 0x08);
    EXPECT_TRUE(DebugHas("VerData_GetResult: DUT timeout, mask 0x3\n")) << Debug();
}

TEST_F(NandApiSm, SequencerTimeOutAfterItsPollCount) {
    Start();
    const auto d = Pattern(5);
    u8 mp = 0, mv = 0;
    u64 tp = 0, tv = 0;
    prog->os().DebugClear();
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    // From here on a started operation does not finish, so only the poll limit
                    // ends the wait. The bus is still handed over first, since a start without it
                    // would fault.
                    prog->fpga().SetSequencerHang(true);
                    api->SM_SetSwitchMask(2, 1);
                    api->SM_DataWriteBuff8(kPage, false);
                    // The clock is read after the start, so the time covers GetResult alone.
                    u64 t0 = sim::DeviceClock().NowNs();
                    mp = api->SM_ProgData_GetResult();
                    tp = sim::DeviceClock().NowNs() - t0;
                    api->SM_DataCompareBuff8(kPage, false, true);
                    t0 = sim::DeviceClock().NowNs();
                    mv = api->SM_VerData_GetResult();
                    tv = sim::DeviceClock().NowNs() - t0;
                    api->SM_ResetSwitchMask();
                }).ok());
    // A sequencer time-out gives 0xFF, the same value as an unexpected status. Only the log tells
    // which of them happened.
    EXPECT_EQ(mp, 0xFF);
    EXPECT_EQ(mv, 0xFF);
    // Every register access costs its bus time: the polls, the reset pulse
    // (two read-modify-writes of the control register) and, after a verify,
    // the read of the compare result.
    EXPECT_EQ(tp, (1000001u + 4) * prog->fpga().AccessNs());
    EXPECT_EQ(tv, (100001u + 4 + 1) * prog->fpga().AccessNs());
    EXPECT_TRUE(DebugHas("ProgData_GetResult: SM timeout\n"));
    EXPECT_TRUE(DebugHas("VerData_GetResult: SM timeout\n"));
}

TEST_F(NandApiSm, UnexpectedStatus) {
    Start();
    prog->os().DebugClear();
    // Holds a status bit at 1 that stands for neither a normal end nor a time-out. No operation is
    // started, because the result functions judge whatever the control register shows.
    prog->fpga().SetStuckBits(Fpga::kSmCtrl, 0x02, 0x02);
    u8 mp = 0, mv = 0;
    ASSERT_TRUE(Run([&] {
                    mp = api->SM_ProgData_GetResult();
                    mv = api->SM_VerData_GetResult();
                }).ok());
    EXPECT_EQ(mp, 0xFF);
    EXPECT_EQ(mv, 0xFF);
    EXPECT_TRUE(DebugHas("ProgData_GetResult: unexpected failure \n"));
    EXPECT_TRUE(DebugHas("VerData_GetResult: unexpected failure \n"));
}

TEST_F(NandApiSm, InvalidCompareRegister) {
    Start();
    prog->os().DebugClear();
    // Bit 8 is outside the byte the function returns. It must raise an error, as cutting the value
    // to 0x00 would report a match on every socket.
    prog->fpga().SetStuckBits(Fpga::kSmCompQ, 0x100, 0x100);
    ExpectError(Run([&] { api->SM_VerData_GetResult(); }), 32, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_TRUE(DebugHas("VerData_GetResult: SM_COMP_Q_REG return 0x100\n")) << Debug();
}

// ------------------------------------------------------------ switch masks

TEST_F(NandApiSm, SwitchMasksHandTheBusOver) {
    Start(0xF117, 2);
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    // Hands the NAND bus from the processor to the sequencer. The registers
                    // checked below are the whole hand-over, and SM_ResetSwitchMask has to undo
                    // each of them.
                    api->SM_SetSwitchMask(2, 1);
                }).ok());
    auto& f = prog->fpga();
    EXPECT_EQ(f.SeqReg(Fpga::kSmSwitch1), 0xFFu);
    EXPECT_EQ(f.SeqReg(Fpga::kSmSwitch2), 0x10000000u | 0x20000000u);
    EXPECT_EQ(f.SeqReg(Fpga::kSmSwitch3), 3u);
    EXPECT_EQ(f.SeqReg(Fpga::kSmCtrl) & 0x20000u, 0x20000u);
    EXPECT_EQ(f.controller().Reg(sim::Controller::kStreamCtrl) >> 30, 2u);
    // The processor may not drive the bus now.
    auto r = Run([&] { Cmd(0x70); });
    // The rest reads the fault text, so there must be a fault. The program can still be run
    // afterwards, which the reset below relies on.
    ASSERT_TRUE(r.faulted);
    EXPECT_NE(r.fault.find("handed to the sequencer"), std::string::npos) << r.fault;
    ASSERT_TRUE(Run([&] { api->SM_ResetSwitchMask(); }).ok());
    // ORed together, so a single bit left in any of the three registers fails the check.
    EXPECT_EQ(f.SeqReg(Fpga::kSmSwitch1) | f.SeqReg(Fpga::kSmSwitch2) | f.SeqReg(Fpga::kSmSwitch3), 0u);
    EXPECT_EQ(f.SeqReg(Fpga::kSmCtrl) & 0x20000u, 0u);
    EXPECT_EQ(f.controller().Reg(sim::Controller::kStreamCtrl) >> 30, 0u);
    EXPECT_TRUE(Run([&] { Cmd(0x70); }).ok());
    // With zero arguments the control register bit stays clear, so this call does not hand the bus
    // over.
    ASSERT_TRUE(Run([&] { api->SM_SetSwitchMask(0, 0); }).ok());
    EXPECT_EQ(f.SeqReg(Fpga::kSmCtrl) & 0x20000u, 0u);
    // Values the two selectors do not know must end in an assertion and not reach the hardware.
    ExpectError(Run([&] { api->QS_SetBRAM_Mux(1); }), 32, "assert failed: false");
    ExpectError(Run([&] { api->QS_DataInputSel(2); }), 32, "assert failed: false");
}

TEST_F(NandApiSm, StartWithoutTheBusIsAFault) {
    Start();
    auto r = Run([&] {
        SmInit();
        // SmInit alone is not enough: SM_SetSwitchMask is missing between it and the start, and
        // the simulation turns that into a fault.
        api->SM_DataWriteBuff8(kPage, false);
    });
    ASSERT_TRUE(r.faulted);
    EXPECT_NE(r.fault.find("without the NAND bus"), std::string::npos) << r.fault;
}

TEST_F(NandApiSm, InterleavedVerify) {
    Start();
    const auto d = Pattern(6);
    prog->chip(1)->InjectBitFlip(1, 3, 33, 2);
    u8 m = 0xEE;
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    // The sequencer now reads each page back after programming it. The setting is
                    // bit 0x20 of the count register and stays on until it is switched off again.
                    api->SM_SetInterleavedVerify(true);
                    m = SmProgram(64 + 3, d.data(), true);
                }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmCount) & 0x20u, 0x20u);
    // The program result stays 0 although chip 1 reads back wrong. The mismatch is only in the
    // compare register (0x2), so a caller using this mode has to look there too.
    EXPECT_EQ(m, 0);
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmCompQ), 0x2u);
    // The stored page is correct, because the injected flip only affects reads.
    EXPECT_EQ(Raw(1, 1, 3), d);
    ASSERT_TRUE(Run([&] { api->SM_SetInterleavedVerify(false); }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmCount) & 0x20u, 0u);
}

// ------------------------------------------------------------ sequencer = standard path

struct LayoutCase {
    u16 version;
    u8 revision;
};

class NandApiSmLayout : public NandApiSm, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(NandApiSmLayout, SequencerPagesMatchTheStandardPath) {
    Start(GetParam().version, GetParam().revision);
    // Each chip gets its own block and page, so a mix-up between the sockets' addresses puts a
    // page where the checks do not expect it.
    const u32 rows_a[4] = {10 * kPpb + 0, 11 * kPpb + 1, 12 * kPpb + 2, 13 * kPpb + 3};
    std::vector<std::vector<u8>> pages;
    for (u32 k = 0; k < 4; ++k) pages.push_back(Pattern(40 + k));
    u8 res[4] = {};
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    api->SM_SetSwitchMask(2, 1);
                    // Ping-pong as the engine does: set up page k + 1 while page k runs.
                    bool half = false;
                    for (u32 k = 0; k < 4; ++k) {
                        u32 rows[4], addr[5];
                        // Each round moves four blocks on. For chip 3 and k = 3 this is block 13 +
                        // 12 = 25, page 3 + 4 = 7; the gang copy goes to page 8 of the same block.
                        for (u32 d = 0; d < 4; ++d) rows[d] = rows_a[d] + k * kPpb * 4 + 4;
                        SlotWords(rows, addr);
                        api->SM_SetNandAddr(addr, half);
                        api->CopyData2BRAM(pages[k].data(), half, kPage);
                        // The previous page is collected only after the next one is fully set up
                        // in the other half, but before its start, as the sequencer runs one
                        // operation at a time. Result k - 1 is therefore read in round k, and the
                        // last one after the loop.
                        if (k > 0) res[k - 1] = api->SM_ProgData_GetResult();
                        api->SM_DataWriteBuff8(kPage, half);
                        half = !half;
                    }
                    res[3] = api->SM_ProgData_GetResult();
                    // The processor needs the bus back for the commands below; without this they
                    // would fault.
                    api->SM_ResetSwitchMask();
                    // The same pages through the gang port.
                    for (u32 k = 0; k < 4; ++k) {
                        u32 rows[4];
                        const u32 col[4] = {0, 0, 0, 0};
                        for (u32 d = 0; d < 4; ++d) rows[d] = rows_a[d] + k * kPpb * 4 + 5;
                        // The usual page program sequence: 0x80, the address cycles, the data,
                        // 0x10 to confirm, then the wait for ready.
                        Cmd(0x80);
                        Addr(col, rows);
                        api->DataWriteBuff8(pages[k].data(), kPage);
                        Cmd(0x10);
                        WaitReady();
                    }
                }).ok());
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(res[k], 0) << k;
    for (u32 k = 0; k < 4; ++k)
        for (unsigned d = 0; d < 4; ++d) {
            const u32 row = rows_a[d] + k * kPpb * 4;
            EXPECT_EQ(Raw(d, (row + 4) / kPpb, (row + 4) % kPpb), pages[k]) << k << " " << d;
            // Compares the whole stored pages of both paths. The check above has already tied the
            // sequencer's page to the source data, so two equally wrong pages cannot pass.
            EXPECT_EQ(Raw(d, (row + 4) / kPpb, (row + 4) % kPpb), Raw(d, (row + 5) / kPpb, (row + 5) % kPpb));
            EXPECT_EQ(prog->chip(d)->ProtocolErrors(), 0u) << prog->chip(d)->LastProtocolError();
        }
}

TEST_P(NandApiSmLayout, SequencerCompareFindsTheSameSockets) {
    Start(GetParam().version, GetParam().revision);
    const auto d = Pattern(7);
    // Flips in byte 0 on chip 1 and in byte 2111 on chip 3, so a compare that drops the start or
    // the end of the page misses a socket.
    prog->chip(1)->InjectBitFlip(3, 8, 0, 0);
    prog->chip(3)->InjectBitFlip(3, 8, 2111, 7);
    u16 gang = 0;
    u8 seq[2] = {};
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    ProgramPage(3 * kPpb + 8, d.data(), kPage);
                    ReadSetup(3 * kPpb + 8);
                    gang = api->DataCompareBuff8(d.data(), kPage);
                    seq[0] = SmCompare(3 * kPpb + 8, d.data(), false);
                    seq[1] = SmCompare(3 * kPpb + 8, d.data(), true);
                }).ok());
    EXPECT_EQ(gang, 0xA);
    // 0xA is chips 1 and 3. The gang compare and the sequencer must agree for both page RAM
    // halves.
    EXPECT_EQ(seq[0], gang);
    EXPECT_EQ(seq[1], gang);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NandApiSmLayout,
                         ::testing::Values(LayoutCase{0xF116, 5}, LayoutCase{0xF111, 3}, LayoutCase{0xF110, 4},
                                           LayoutCase{0xF117, 2}, LayoutCase{0xF112, 3}));

TEST_F(NandApiSm, SequencerBitErrorsReachTheSectorCounts) {
    Make(0xF116, 5);
    // Set between Make and Init so that the value is there when Init runs, which is why the
    // start-up is written out here.
    prog->host().SetSetting("Error bits allowed per sector", 4);
    ASSERT_TRUE(Init().ok());
    ASSERT_TRUE(Run([&] {
                    api->InitPins(8, 0x0A, 9, 0xBC, 0xBD);
                    prog->host().Supply1Set(330, 1);
                    api->PinSet(8, 0);
                }).ok());
    RegWrite16(Fpga::PortAddr(3), 0xFF00);
    const auto d = Pattern(8);
    // Chip 1 gets two wrong bits in one byte and one more in another sector; chip 3 gets one
    // behind the 2048 data bytes.
    for (u8 bit : {0, 5}) prog->chip(1)->InjectBitFlip(0, 9, 10, bit);
    prog->chip(1)->InjectBitFlip(0, 9, 1000, 3);
    prog->chip(3)->InjectBitFlip(0, 9, 2050, 3);
    u8 m = 0;
    u32 r = 0;
    u8 counts[16][4] = {};
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    ProgramPage(9, d.data(), kPage);
                    m = SmCompare(9, d.data(), false);
                    r = api->GetBitErrStatus(counts, 2048);
                }).ok());
    EXPECT_EQ(m, 0xA);
    // The total per socket, one byte each: chip 1 has 2 + 1 = 3 in byte 1, chip 3 has 1 in byte 3.
    EXPECT_EQ(r, 0x01000300u);
    // The first record has the byte position in the upper half and a count per socket in nibbles
    // below it: byte 10, two bits on chip 1, so 2 << 4 = 0x20.
    EXPECT_EQ(prog->fpga().RamWord(Fpga::kBitErrTable), (10u << 16) | 0x20u);
    // Indexed by 512-byte sector, then by socket. Byte 1000 falls in sector 1. Byte 2050 is past
    // the fourth sector and is counted with the last one, sector 3.
    EXPECT_EQ(counts[0][1], 2);
    EXPECT_EQ(counts[1][1], 1);
    EXPECT_EQ(counts[3][3], 1);
}

TEST_F(NandApiSm, BitErrorNibblesWithoutTheRecordTable) {
    Start(0xF110, 5);
    const auto d = Pattern(9);
    // Eight wrong bits in each of two bytes make 16 on chip 2, one more than a nibble can hold, so
    // the count must stop at 15 and not wrap to 0.
    for (u8 bit = 0; bit < 8; ++bit) {
        prog->chip(2)->InjectBitFlip(0, 2, 7, bit);
        prog->chip(2)->InjectBitFlip(0, 2, 8, bit);
    }
    prog->chip(0)->InjectBitFlip(0, 2, 8, 1);
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    ProgramPage(2, d.data(), kPage);
                    EXPECT_EQ(SmCompare(2, d.data(), false), 0x5);
                }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmBitErr), 0x0F01u);  // DUT 2 saturates its nibble
}

// ------------------------------------------------------------ stream loader

class NandApiQs : public NandApiSm {
protected:
    void SetUp() override {
        Start(0xF117, 2);
        auto& img = prog->host().Image();
        img.resize(64 * kPage * 4);
        // i * 31 alone repeats every 256 bytes, so all 512-byte units would look alike. Adding i
        // >> 9 makes neighbouring units differ, and a unit loaded from the wrong place is noticed.
        for (size_t i = 0; i < img.size(); ++i) img[i] = (u8)(i * 31 + (i >> 9));
    }
    const std::vector<u8>& Image() { return prog->host().Image(); }
    // Wraps the address as the loader does in wrap mode, so callers can go on counting past the
    // end of the page RAM.
    u8 RamAt(u32 a) { return prog->fpga().RamByte(Fpga::kQsBram + a % Fpga::kQsBramSize); }
};

TEST_F(NandApiQs, StreamIntoThePageRamAndProgramFromIt) {
    const u64 start = 3 * kPage;
    u8 m = 0xEE;
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    // The loader has to be idle before each new request, because setting its
                    // address or starting a load while it is busy is an error.
                    api->SD_MassStorageWaitDone();
                    u64 state = 1, pos = start, extra = 0;
                    ASSERT_TRUE(prog->host().MassStorageCtrl(3, &state, &pos, &extra));
                    api->SD_MassStorageWaitDone();
                    api->QS_MassStorageSetAddrWrapMode(true);
                    // Continues right behind the first fill: 16 units of 512 bytes end at 0x2000.
                    api->QS_MassStorageSetBRAMAddr(0x2000);
                    api->SD_MassStorageLoad(5);
                    api->SD_MassStorageWaitDone();
                    api->SM_SetSwitchMask(2, 0);
                    u32 addr[5];
                    SlotWords(5 * kPpb, addr);
                    api->SM_SetNandAddr(addr, false);
                    api->QS_StartOp(AlgorithmTypes::PROGRAM, kPage, 0, true, true, false);
                    // The result of a streamed operation is fetched with the verify function, even
                    // for a program.
                    m = api->SM_VerData_GetResult();
                    SlotWords(5 * kPpb + 1, addr);
                    api->SM_SetNandAddr(addr, true);
                    // The second page uses the other address slot and starts kPage bytes further
                    // into the page RAM. The results are ORed, so a failure of either page is
                    // kept.
                    api->QS_StartOp(AlgorithmTypes::PROGRAM, kPage, kPage, true, true, true);
                    m |= api->SM_VerData_GetResult();
                    api->SM_ResetSwitchMask();
                }).ok());
    EXPECT_EQ(m, 0);
    // The 16 units of the host's fill and the 5 loaded after them.
    for (u32 a = 0; a < 0x2000 + 5 * 512; ++a) ASSERT_EQ(RamAt(a), Image()[start + a]) << a;
    // The register holds twice the byte address, here 2 * 0x2A00 = 0x5400. Its low three bits are
    // left out of the comparison.
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kStreamBramAddr) & ~7u, 2u * (0x2000 + 5 * 512));
    const std::vector<u8> p0(Image().begin() + start, Image().begin() + start + kPage);
    const std::vector<u8> p1(Image().begin() + start + kPage, Image().begin() + start + 2 * kPage);
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(Raw(d, 5, 0), p0) << d;
        EXPECT_EQ(Raw(d, 5, 1), p1) << d;
    }
}

TEST_F(NandApiQs, StartOpRegisters) {
    struct Case {
        AlgorithmTypes::DEV_OP_E op;
        u32 width;
        bool first, lengths, second;
        u32 addr;
        u32 len, start, ofs;
        // Expected changes of the sequencer's operation counters. A read raises neither, and a
        // blank check counts as a compare.
        u32 programs, compares;
    } const cases[] = {
        {AlgorithmTypes::PROGRAM, 8, true, true, false, 0x4800 + 0x40, kPage, kPage, 0x40, 1, 0},
        {AlgorithmTypes::VERIFY, 8, true, false, true, 0x2400, 0, 0x20000000u | kPage, 0x2400, 0, 1},
        {AlgorithmTypes::BLANK_CHECK, 8, false, true, false, 0x10, kPage, kPage, 0x10, 0, 1},
        {AlgorithmTypes::READ, 8, true, true, true, 0x100, kPage, 0x20000000u | kPage, 0x100, 0, 0},
        {AlgorithmTypes::VERIFY, 16, true, true, true, 0x2400, kPage, 0x20000000u | (kPage / 2), 0x1200, 0, 1},
    };
    for (const Case& c : cases) {
        auto& f = prog->fpga();
        auto& ctl = f.controller();
        // Cleared for every case, so that the one without lengths shows 0 and not the value left
        // by the case before it.
        ctl.SetReg(sim::Controller::kLen1, 0);
        ctl.SetReg(sim::Controller::kLen2, 0);
        const u32 p0 = f.SeqPrograms(), c0 = f.SeqCompares();
        const u32 words = c.width == 8 ? kPage : kPage / 2;
        ASSERT_TRUE(Run([&] {
                        SmInit(c.width, words);
                        api->SM_SetSwitchMask(2, 0);
                        // The address is taken modulo the page RAM size: 0x4800 + 0x40 gives
                        // offset 0x40. On a 16-bit bus the offset and the count are in words
                        // (0x2400 becomes 0x1200), while the two length registers stay in bytes.
                        api->QS_StartOp(c.op, words, c.addr, c.first, c.lengths, c.second);
                        api->SM_VerData_GetResult();
                        api->SM_ResetSwitchMask();
                    }).ok());
        EXPECT_EQ(ctl.Reg(sim::Controller::kLen1), c.len) << c.op;
        EXPECT_EQ(ctl.Reg(sim::Controller::kLen2), c.len) << c.op;
        EXPECT_EQ(f.SeqReg(Fpga::kSmStartAddr), c.start) << c.op;
        EXPECT_EQ(f.SeqReg(Fpga::kSmStreamOfs), c.ofs) << c.op;
        EXPECT_EQ(f.SeqPrograms() - p0, c.programs) << c.op;
        EXPECT_EQ(f.SeqCompares() - c0, c.compares) << c.op;
    }
}

TEST_F(NandApiQs, StartOpWhileTheSequencerIsBusy) {
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    api->SM_SetSwitchMask(2, 0);
                }).ok());
    prog->fpga().SetSequencerHang(true);
    // The first start is accepted and never ends. The second must be refused with an error, since
    // starting over a running operation would change its registers.
    ASSERT_TRUE(Run([&] { api->QS_StartOp(AlgorithmTypes::VERIFY, kPage, 0, true, false, false); }).ok());
    ExpectError(Run([&] { api->QS_StartOp(AlgorithmTypes::VERIFY, kPage, 0, true, false, false); }), 32,
                "QS_StartOp: SM is busy!");
}

TEST_F(NandApiQs, CopyBramBufferWrapsAndChecksAlignment) {
    for (u32 a = 0; a < Fpga::kQsBramSize; ++a) prog->fpga().SetRamByte(Fpga::kQsBram + a, (u8)(a ^ (a >> 8)));
    std::vector<u8> dst(24, 0);
    // The address is one full RAM size too high and is reduced to 0x47F8. From there 8 bytes reach
    // the end at 0x4800 and the other 8 come from the start.
    ASSERT_TRUE(Run([&] { api->QS_CopyBRAMBuffer(dst.data(), 16, 0x47F8 + 0x4800, true); }).ok());
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(dst[i], RamAt(0x47F8 + i)) << i;
    // The byte behind the 16 requested ones must be untouched.
    EXPECT_EQ(dst[16], 0);
    EXPECT_EQ(prog->fpga().controller().Reg(sim::Controller::kLen1), 16u);
    // Both length and address must be multiples of four; each is checked on its own with the other
    // one valid.
    ExpectError(Run([&] { api->QS_CopyBRAMBuffer(dst.data(), 6, 0, false); }), 32, "assert failed: (nBytes%4)==0");
    ExpectError(Run([&] { api->QS_CopyBRAMBuffer(dst.data(), 8, 2, false); }), 32,
                "assert failed: (byte_addr%4)==0");
    // The window is the processor's only while the multiplexer gives it the page RAM.
    ASSERT_TRUE(Run([&] { api->QS_SetBRAM_Mux(2); }).ok());
    EXPECT_TRUE(Run([&] { api->QS_CopyBRAMBuffer(dst.data(), 8, 0, false); }).faulted);
}

TEST_F(NandApiQs, LoaderWaitsAndErrors) {
    prog->fpga().controller().SetLoaderHang(true);
    const u64 t0 = sim::DeviceClock().NowNs();
    ExpectError(Run([&] { api->SD_MassStorageWaitDone(); }), 553, nullptr);
    // The wait gives up after exactly 750001 reads of the busy flag.
    EXPECT_EQ(sim::DeviceClock().NowNs() - t0, 750001u * sim::Controller::kBusyReadNs);
    ExpectError(Run([&] { api->QS_MassStorageSetBRAMAddr(0x100); }), 553, "SM_BUSY\n");
    ExpectError(Run([&] { api->SD_MassStorageLoad(2); }), 553, nullptr);
    prog->fpga().controller().SetLoaderHang(false);
    // Each error bit is tried alone, so a check that misses one of them cannot hide behind the
    // others.
    for (u32 bits : {0x800u, 0x1000u, 0x2000u}) {
        prog->fpga().controller().SetLoaderErrors(bits);
        ExpectError(Run([&] {
                        api->SD_MassStorageLoad(1);
                        api->SD_MassStorageWaitDone();
                    }),
                    553, nullptr);
    }
    // Nothing resets the loader in between, so this shows that a failed load does not block the
    // next one.
    ASSERT_TRUE(Run([&] {
                    api->SD_MassStorageLoad(1);
                    api->SD_MassStorageWaitDone();
                }).ok());
}

TEST_F(NandApiQs, LoadPastThePageRamWithoutWrapIsAnError) {
    ASSERT_TRUE(Run([&] {
                    api->QS_MassStorageSetAddrWrapMode(false);
                    // Two units from 0x4600 end at 0x4A00, which is 0x200 past the end of the page
                    // RAM.
                    api->QS_MassStorageSetBRAMAddr(0x4600);
                }).ok());
    ExpectError(Run([&] {
                    api->SD_MassStorageLoad(2);
                    api->SD_MassStorageWaitDone();
                }),
                553, nullptr);
    ASSERT_TRUE(Run([&] {
                    api->QS_MassStorageSetAddrWrapMode(true);
                    api->QS_MassStorageSetBRAMAddr(0x4600);
                    api->SD_MassStorageLoad(2);
                    api->SD_MassStorageWaitDone();
                }).ok());
    // With wrapping the same load ends at 0x4A00 - 0x4800 = 0x200, and the register shows twice
    // that, 0x400.
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kStreamBramAddr) & ~7u, 2u * (0x4600 + 1024 - 0x4800));
}

TEST_F(NandApiQs, BramAddressNotTaken) {
    // Address 0x100 is written as 0x200. The stuck bit turns the read-back into 0x210, so the
    // setter must notice that its value was not taken.
    prog->fpga().SetStuckBits(Fpga::kStreamBramAddr, 0x10, 0x10);
    ExpectError(Run([&] { api->QS_MassStorageSetBRAMAddr(0x100); }), 553, "i=000\n");
}

TEST_F(NandApiQs, ControlFields) {
    auto ctl = [&] { return prog->fpga().controller().Reg(sim::Controller::kStreamCtrl); };
    ASSERT_TRUE(Run([&] { api->SD_MassStorageSetNumPages(5); }).ok());
    // The field holds the number of units minus one, so its six bits cover 1 to 64.
    EXPECT_EQ(ctl() & 0x3F000000u, 4u << 24);
    ASSERT_TRUE(Run([&] { api->QS_MassStorageSetAddrWrapMode(true); }).ok());
    EXPECT_EQ(ctl() & 0x800000u, 0x800000u);
    const u32 units0 = prog->fpga().controller().UnitsLoaded();
    u32 half = 9;
    ASSERT_TRUE(Run([&] {
                    // A bool argument chooses the page RAM half and uses the unit count set
                    // before, here 5. A number, as in Load(64) below, is the unit count itself, so
                    // the argument type changes the meaning.
                    api->SD_MassStorageLoad(true);
                    api->SD_MassStorageWaitDone();
                    half = api->QS_MassStorageGetCurrentBRAMBuffer();
                }).ok());
    EXPECT_EQ(half, 1u);
    EXPECT_EQ(prog->fpga().controller().UnitsLoaded() - units0, 5u);
    ASSERT_TRUE(Run([&] {
                    api->SD_MassStorageLoad(false);
                    api->SD_MassStorageWaitDone();
                    half = api->QS_MassStorageGetCurrentBRAMBuffer();
                }).ok());
    EXPECT_EQ(half, 0u);
    ASSERT_TRUE(Run([&] {
                    // The largest count: 64 is stored as 63. It is 32768 bytes, more than the page
                    // RAM holds, and works because wrapping was switched on above.
                    api->SD_MassStorageLoad(64);
                    api->SD_MassStorageWaitDone();
                }).ok());
    EXPECT_EQ(ctl() & 0x3F000000u, 63u << 24);
    ASSERT_TRUE(Run([&] {
                    SmInit();
                    api->SM_SetSwitchMask(2, 1);
                    // Must restore everything changed before: wrapping off, the count back to 16
                    // units (stored as 15), the page RAM selection back to 0 and the NAND bus
                    // returned to the processor.
                    api->QS_Reset();
                }).ok());
    EXPECT_EQ(ctl() & 0x800000u, 0u);
    EXPECT_EQ(ctl() & 0x3F000000u, 15u << 24);
    EXPECT_EQ(ctl() >> 30, 0u);
    EXPECT_FALSE(prog->fpga().BusSwitchedAway());
}

TEST_F(NandApiSm, ClearWithAStuckTimerIsBounded) {
    Start();
    prog->fpga().controller().SetTimerStuck(true);
    const u64 t0 = sim::DeviceClock().NowNs();
    // The timer does not move, so a wait for elapsed time alone would not end. The call must give
    // up after a limited number of timer reads, and it does so without raising an error.
    ASSERT_TRUE(Run([&] { api->SM_Clear(); }).ok());
    // The timer reads, and a few register accesses around them.
    EXPECT_LE(sim::DeviceClock().NowNs() - t0, 100001u * sim::Controller::kTimerReadNs + 16 * prog->fpga().AccessNs());
    prog->fpga().controller().SetTimerStuck(false);
}

}  // namespace
