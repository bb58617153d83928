// The FPGA NAND interface against the simulated FPGA and chips: version
// table, pins and control lines, gang-port transfers into the chip models,
// hardware compares with and without bit-error limits, bit-error records,
// the FPGA self-tests, defaults and the object's life in the aligned buffer.
#include "nandapi_fixture.h"

namespace {

using namespace nandapi_test;

// ------------------------------------------------------------ versions

struct VersionCase {
    u16 version;
    u8 revision;
    // Initialize reports a rejected version as an error with this code. The revision and feature
    // fields below are compared only when it is 0.
    u32 code;            // 0: accepted
    const char* error;   // error message
    const char* line;    // event-log line after the version line (null: none)
    // Checked for rejected versions too, so a failed Initialize must leave SpeedUpInstalled()
    // false.
    bool accelerated;
    u8 fpga_rev, qs_rev;
    bool qs, dut_ce;
};

// Combines the shared fixture with the row type, so a parameterised test can use Make, Init and
// ExpectError as the plain tests do.
class NandApiVersion : public NandApi, public ::testing::WithParamInterface<VersionCase> {};

// Runs one Initialize per row and checks its event log, its outcome and then the queries that
// depend on the version. The version line must come first even when the version is rejected, and a
// row without a second line requires the log to hold exactly one entry.
TEST_P(NandApiVersion, Classifies) {
    const VersionCase& c = GetParam();
    Make(c.version, c.revision);
    auto r = Init();
    auto& log = prog->host().EventLog();
    char first[80];
    std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)", c.version, c.revision);
    // A fatal assertion, because the next line indexes the log and would read past the end of an
    // empty one.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], first);
    if (c.code) {
        ExpectError(r, c.code, c.error);
    } else {
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        EXPECT_EQ(r.result, 0);
    }
    if (c.line) {
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[1], c.line);
    } else {
        EXPECT_EQ(log.size(), 1u);
    }
    EXPECT_EQ(api->SpeedUpInstalled(), c.accelerated);
    if (c.code == 0) {
        EXPECT_EQ(api->FPGARevisionGet(), c.fpga_rev);
        EXPECT_EQ(api->QSRevisionGet(), c.qs_rev);
        EXPECT_EQ(api->IsQSSupported(), c.qs);
        EXPECT_EQ(api->IsDUTSpecificCESupported(), c.dut_ce);
    }
}

// The rows sit on the edges of the classification. 0x0007 is refused and 0x0008 accepted; 0xF110
// is refused at revision 2 and accepted at 3. The minimum depends on the version: revision 1 is
// obsolete for 0xF112 but fine for 0xF117. The two QS versions report their revision through
// QSRevisionGet and give 0 from FPGARevisionGet. 0xF200 is accepted without a second log line and
// still reports its revision.
INSTANTIATE_TEST_SUITE_P(
    Table, NandApiVersion,
    ::testing::Values(
        VersionCase{0x0007, 0, 553, "wrong FPGA version",
                    "I expect to see a standard FPGA version 8 or higher, but this is version 0x7", false, 0, 0,
                    false, false},
        VersionCase{0x0008, 1, 0, nullptr, "Using standard FPGA (0x8)", false, 1, 0, false, false},
        VersionCase{0x0FFF, 0, 0, nullptr, "Using standard FPGA (0xFFF)", false, 0, 0, false, false},
        VersionCase{0xF019, 3, 0, nullptr, "Using Nandx16 TSOP FPGA (0xF019)", false, 3, 0, false, false},
        VersionCase{0xF110, 2, 32, "obsolete FPGA revision 0x2", nullptr, false, 0, 0, false, false},
        VersionCase{0xF110, 3, 0, nullptr, "Using Nand accelerated FPGA (0xF110; revision 3)", true, 3, 0, false,
                    false},
        VersionCase{0xF111, 6, 0, nullptr, "Using Nand accelerated FPGA (0xF111; revision 6)", true, 6, 0, false,
                    true},
        VersionCase{0xF116, 2, 0, nullptr, "Using Nand accelerated FPGA (0xF116; revision 2)", true, 2, 0, false,
                    false},
        VersionCase{0xF112, 5, 0, nullptr, "Using Nand-QS FPGA (0xF112; revision 5)", true, 0, 5, true, false},
        VersionCase{0xF112, 1, 32, "obsolete FPGA revision 0x1", nullptr, false, 0, 0, false, false},
        VersionCase{0xF117, 1, 0, nullptr, "Using Nand-QS FPGA (0xF117; revision 1)", true, 0, 1, true, false},
        VersionCase{0xF200, 9, 0, nullptr, nullptr, false, 9, 0, false, false}));

// A missing interface is reported through the return value 1, not as a raised error, so the call
// itself must still count as ok.
TEST_F(NandApi, NullInterfaceGivesOne) {
    Make();
    auto r = prog->Call("init", [&] { return api->Initialize(nullptr, false); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 1);
}

// Bits 4 to 7 of OR3 hold the wait states. They are changed to 9 first, and Initialize must put
// the saved board value back.
TEST_F(NandApi, InitializeRestoresTheBoardWaitStates) {
    Make(0x0008, 0);
    theLM_Phapi.SetFPGAAccessWS(9);
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ((prog->memctrl().OR3() >> 4) & 0xF, (u32)theLM_Phapi.SavedWaitStatesGet());
}

struct ErrBitsCase {
    u16 version;
    u32 value;  // 0xFFFFFFFF: setting absent
    u32 code;
    // The setting as it ends up in ErrBitsAllowedPerSector, which keeps only the low 8 bits.
    u8 stored;
};

class NandApiErrBits : public NandApi, public ::testing::WithParamInterface<ErrBitsCase> {};

// The stored value is checked on the error path as well: a version that can't support the setting
// must end with an allowance of 0, not with the requested number.
TEST_P(NandApiErrBits, Setting) {
    const ErrBitsCase& c = GetParam();
    Make(c.version, 5);
    // The setting has to be in place before Init, which reads it. The all-ones value leaves it
    // unset, which differs from setting it to 0.
    if (c.value != 0xFFFFFFFFu) prog->host().SetSetting("Error bits allowed per sector", c.value);
    auto r = Init();
    if (c.code)
        ExpectError(r, c.code,
                    "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
    else
        ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(api->ErrBitsAllowedPerSector, c.stored);
}

// A nonzero allowance is refused on 0xF110 but taken on 0xF116 and 0xF117. The value 300 is
// accepted and stored as 300 - 256 = 44. An explicit 0 is no error even on the standard FPGA.
INSTANTIATE_TEST_SUITE_P(Table, NandApiErrBits,
                         ::testing::Values(ErrBitsCase{0xF110, 3, 553, 0}, ErrBitsCase{0xF116, 3, 0, 3},
                                           ErrBitsCase{0xF117, 3, 0, 3}, ErrBitsCase{0xF116, 300, 0, 44},
                                           ErrBitsCase{0xF110, 0xFFFFFFFFu, 0, 0},
                                           ErrBitsCase{0x0008, 0, 0, 0}));

TEST_F(NandApi, SectorStructureDebugLines) {
    Make(0xF116, 5);
    prog->host().SetSetting("Error bits allowed per sector", 2);
    prog->host().SetSetting("sector structure for error bits", 1);
    prog->os().DebugClear();
    ASSERT_TRUE(Init().ok());
    const std::string dbg = prog->os().DebugText();
    // The debug texts are matched literally, including the blank before the newline, so any change
    // to the wording of the output breaks this test.
    EXPECT_NE(dbg.find("ErrBitsAllowedPerSector = #2 \n"), std::string::npos);
    EXPECT_NE(dbg.find("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"),
              std::string::npos);
    EXPECT_EQ(api->SectorStructureGet(), 1);
}

// ------------------------------------------------------------ pins

TEST_F(NandApi, InitPinsWithTheSequencerPins) {
    // InitPins takes its pins in the order CE, WE, OE, ALE, CLE. The log shows that ALE and CLE
    // are configured before CE, WE and OE.
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    // Drops the host calls made during Init, because the whole log is compared with the expected
    // list, order included.
    prog->host().ClearCallLog();
    ASSERT_TRUE(Run([&] { api->InitPins(8, 0x0A, 9, 0xBC, 0xBD); }).ok());
    const auto& calls = prog->host().CallLog();
    const std::vector<std::string> want = {"PinSetupBegin(16)",      "PinConfigure(0xBC,1,0)",
                                           "PinConfigure(0xBD,1,0)", "PinConfigure(0x8,1,1)",
                                           "PinConfigure(0xA,4,1)",  "PinConfigure(0x9,4,1)"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmPinFunc), 0x02000000u | 0x0C000000u);
    // InitPins must leave both control lines low. In register 4, bit 29 follows CLE and bit 28
    // follows ALE, and the steps below check that each one moves alone.
    EXPECT_EQ(prog->fpga().Reg(4) & 0x30000000u, 0u);
    ASSERT_TRUE(Run([&] {
                    api->SetCLE(true);
                }).ok());
    EXPECT_EQ(prog->fpga().Reg(4) & 0x30000000u, 0x20000000u);
    ASSERT_TRUE(Run([&] {
                    api->SetCLE(false);
                    api->SetALE(true);
                }).ok());
    EXPECT_EQ(prog->fpga().Reg(4) & 0x30000000u, 0x10000000u);
}

TEST_F(NandApi, InitPinsSpecialStrobePins) {
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    // Ones in the lower half reveal which bits are cleared, and 0x00AB in the upper half shows
    // that it is left alone. Traced through: 0xFFFF becomes 0xF800 after OE and 0xF900 after WE.
    // The order matters: with WE first, the OE step would clear the 0x100 again and leave 0xF800.
    prog->fpga().SetReg(21, 0x00ABFFFFu);
    ASSERT_TRUE(Run([&] { api->InitPins(8, 0xBA, 0xBB, 0xB2, 0xB1); }).ok());
    // OE 0xBB: bits 12..15 kept, 0x800; then WE 0xBA: bits 10..15 kept, 0x100.
    EXPECT_EQ(prog->fpga().Reg(21), 0x00AB0000u | 0xF000u | 0x0800u | 0x0100u);
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmPinFunc), 0x400000u);
    ASSERT_TRUE(Run([&] {
                    api->SetALE(true);
                    api->SetCLE(true);
                }).ok());
    // Pins 0xB2 and 0xB1 map to bits 18 and 17, counted from pin 0xA0. The whole register is
    // compared, so no other bit may be set.
    EXPECT_EQ(prog->fpga().Reg(4), 0x40000u | 0x20000u);
}

// Each row has exactly one unsupported pin, so the message must name that pin.
struct PinCase {
    u16 version;
    u32 we, oe, ale, cle;
    const char* error;
};

class NandApiPins : public NandApi, public ::testing::WithParamInterface<PinCase> {};

TEST_P(NandApiPins, Unsupported) {
    const PinCase& c = GetParam();
    Make(c.version, 5);
    ASSERT_TRUE(Init().ok());
    ExpectError(Run([&] { api->InitPins(8, c.we, c.oe, c.ale, c.cle); }), 33, c.error);
}

// What counts as supported depends on the FPGA: 0xF116 refuses 0xA5 for ALE and 0xA4 for CLE,
// although the legacy mode tests below use that same pair on 0x0008. The last row, 0xC0, is the
// first value beyond the control-line pins.
INSTANTIATE_TEST_SUITE_P(
    Table, NandApiPins,
    ::testing::Values(PinCase{0xF116, 0x0A, 0x07, 0xBC, 0xBD, "unsupported setting for OE pin"},
                      PinCase{0xF116, 0x0B, 9, 0xBC, 0xBD, "unsupported setting for WE pin"},
                      PinCase{0xF116, 0x0A, 9, 0xA5, 0xBD, "unsupported setting for ALE pin"},
                      PinCase{0xF116, 0x0A, 9, 0xBC, 0xA4, "unsupported setting for CLE pin"},
                      PinCase{0x0008, 0x0A, 9, 0x10, 0xBD, "unsupported setting for ALE pin"},
                      PinCase{0x0008, 0x0A, 9, 0xBC, 0xC0, "unsupported setting for CLE pin"}));

TEST_F(NandApi, StandardFpgaTakesAnyControlLinePin) {
    Make(0x0008, 0);
    ASSERT_TRUE(Init().ok());
    ASSERT_TRUE(Run([&] {
                    api->InitPins(8, 6, 5, 0xA1, 0xA2);
                    api->SetALE(true);
                }).ok());
    // Pin 0xA1 is one above 0xA0, so it drives bit 1, value 0x2.
    EXPECT_EQ(prog->fpga().Reg(4), 0x2u);
    // GetAdxRegValue gives 1 << (pin - 0xA0) for pins 0xA0 to 0xBF and 0 outside that range. Both
    // ends are checked along with their outer neighbours; without the range limit, 0xC0 would
    // shift a 32-bit value by 32.
    EXPECT_EQ(GetAdxRegValue(0xA0), 1u);
    EXPECT_EQ(GetAdxRegValue(0xBF), 0x80000000u);
    EXPECT_EQ(GetAdxRegValue(0x9F), 0u);
    EXPECT_EQ(GetAdxRegValue(0xC0), 0u);
}

TEST_F(NandApi, LegacyPins) {
    // DUT 2 is left inactive so that the CE checks further down can tell the active sockets from
    // all four.
    Make(0x0008, 0, {true, true, false, true});
    ASSERT_TRUE(Init(true).ok());
    // The presets hold bits that setup must clear as well as bits it must set. Register 8 goes
    // from 0xC0 to 0x3F, and register 9 loses only its two lowest bits.
    prog->fpga().SetReg(8, 0xC0);
    prog->fpga().SetReg(9, 0xFF);
    // Legacy mode needs its own strobe pins: WE on 0x0A, which other modes accept, is refused here
    // with error 32.
    ExpectError(Run([&] { api->InitPins(8, 0x0A, 0xA7, 0xA5, 0xA4); }), 32, nullptr);
    ASSERT_TRUE(Run([&] { api->InitPins(8, 0xA6, 0xA7, 0xA5, 0xA4); }).ok());
    EXPECT_EQ(prog->fpga().Reg(8), 0x3Fu);
    EXPECT_EQ(prog->fpga().Reg(9), 0xFCu);
    // These two bits of register 26 mark the legacy pin setup. RestoreHWDefaults and DeleteObj are
    // expected to clear them again.
    EXPECT_EQ(prog->fpga().Reg(26) & 0x110u, 0x110u);
    ASSERT_TRUE(Run([&] {
                    api->SetCLE(true);
                    api->SetALE(true);
                }).ok());
    EXPECT_EQ(prog->fpga().Reg(4) & 0x30u, 0x30u);

    // CE through register 4: low clears the active DUTs' bits, high sets all four.
    ASSERT_TRUE(Run([&] { api->PinSet(8, 1); }).ok());
    // CE is active low, so a high level deselects. It is written for all four sockets, whether
    // they are active or not.
    EXPECT_EQ(prog->fpga().Reg(4) & 0xFu, 0xFu);
    ASSERT_TRUE(Run([&] { api->PinSet(8, 0); }).ok());
    // The active DUTs 0, 1 and 3 form the mask 0xB. Clearing it from 0xF leaves 0x4, so the unused
    // socket stays deselected.
    EXPECT_EQ(prog->fpga().Reg(4) & 0xFu, 0x4u);  // DUT 2 is not active
    EXPECT_TRUE(prog->chip(0)->ChipEnabled());
    EXPECT_FALSE(prog->chip(2)->ChipEnabled());
    ExpectError(Run([&] { api->PinSet(8, 2); }), 553, nullptr);
    prog->host().ClearCallLog();
    // Only the CE pin is handled through register 4 here; another pin, such as 0x0C, is passed on
    // to the host.
    ASSERT_TRUE(Run([&] { api->PinSet(0x0C, 1); }).ok());
    EXPECT_TRUE(Contains(prog->host().CallLog(), "PinLevelSet(0xC,1,0,0)"));
}

// In legacy mode SetDataPins makes real accesses on the gang port: one write when driving data and
// one read when the second argument is false.
TEST_F(NandApi, LegacySetDataPins) {
    Make(0x0008, 0);
    ASSERT_TRUE(Init(true).ok());
    ASSERT_TRUE(Run([&] { api->InitPins(8, 0xA6, 0xA7, 0xA5, 0xA4); }).ok());
    // The counters run on from earlier accesses, so the test compares differences from this
    // snapshot and not absolute values.
    const u64 w0 = prog->fpga().GangWrites(), r0 = prog->fpga().GangReads();
    ASSERT_TRUE(Run([&] {
                    api->SetDataPins(0x5A, true);
                    api->SetDataPins(0, false);
                }).ok());
    EXPECT_EQ(prog->fpga().GangWrites(), w0 + 1);
    EXPECT_EQ(prog->fpga().GangReads(), r0 + 1);
    // Both register checks see the state left by the last call, the one that reads.
    EXPECT_EQ(prog->fpga().Reg(4) & 0x40u, 0x40u);
    EXPECT_EQ(prog->fpga().Reg(8) & 0x40u, 0u);
}

TEST_F(NandApi, SetDataPinsOutsideLegacyModeDoesNothing) {
    Start();
    const u64 w0 = prog->fpga().GangWrites();
    ASSERT_TRUE(Run([&] { api->SetDataPins(0x5A, true); }).ok());
    EXPECT_EQ(prog->fpga().GangWrites(), w0);
}

// Without legacy mode the CE pin is an ordinary host pin. The test checks both the forwarded call
// and its effect: a chip that was enabled after Start is deselected by the high level.
TEST_F(NandApi, NonLegacyCeGoesToTheHostAndReachesTheChips) {
    Start();
    EXPECT_TRUE(prog->chip(1)->ChipEnabled());
    ASSERT_TRUE(Run([&] { api->PinSet(8, 1); }).ok());
    EXPECT_FALSE(prog->chip(1)->ChipEnabled());
    EXPECT_TRUE(Contains(prog->host().CallLog(), "PinLevelSet(0x8,1,0,0)"));
}

TEST_F(NandApi, ExtPinsNeedDutSpecificCe) {
    // Revision 4 of 0xF116 is just below the one that supports this; the following tests use
    // revision 5. Both entry points must refuse.
    Make(0xF116, 4);
    ASSERT_TRUE(Init().ok());
    ExpectError(Run([&] { api->ExtPinSet(0xE1, 1, 1); }), 32, "assert failed: IsDUTSpecificCESupported()==true");
    ExpectError(Run([&] { api->ExtPinEnable(true); }), 32, "assert failed: IsDUTSpecificCESupported()==true");
}

// Each external pin owns one nibble of the level register, with one bit per DUT. Pins 8 and 4
// share the nibble at shift 16.
TEST_F(NandApi, ExtPinNibbles) {
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    struct {
        u32 pin;
        u32 shift;
    } const table[] = {{0xE1, 0}, {0xE2, 4}, {0xE3, 8}, {0xE4, 12}, {8, 16}, {4, 16}, {26, 20}};
    for (const auto& t : table) {
        // Starts every row from zero, so a level left by the previous pin can't hide a wrong
        // shift.
        prog->fpga().SetSeqReg(Fpga::kExtPinLevels, 0);
        // Raising with mask 0x5 gives nibble 5, and lowering with mask 0x1 then leaves 4. Bits
        // outside the mask must keep their level in both directions.
        ASSERT_TRUE(Run([&] { api->ExtPinSet(t.pin, 1, 0x5); }).ok());
        EXPECT_EQ(prog->fpga().SeqReg(Fpga::kExtPinLevels), 0x5u << t.shift) << t.pin;
        ASSERT_TRUE(Run([&] { api->ExtPinSet(t.pin, 0, 0x1); }).ok());
        EXPECT_EQ(prog->fpga().SeqReg(Fpga::kExtPinLevels), 0x4u << t.shift) << t.pin;
    }
    prog->fpga().SetSeqReg(Fpga::kExtPinLevels, 0);
    // A mask wider than four DUTs must be cut to the nibble. Otherwise the pin at shift 0 would
    // also raise the levels of pin 0xE2 at shift 4.
    ASSERT_TRUE(Run([&] { api->ExtPinSet(0xE1, 1, 0xFF); }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kExtPinLevels), 0xFu);  // one nibble only
    // An unknown pin and a level other than 0 or 1 end in the same error, 39.
    ExpectError(Run([&] { api->ExtPinSet(0xE5, 1, 1); }), 39, nullptr);
    ExpectError(Run([&] { api->ExtPinSet(0xE1, 2, 1); }), 39, nullptr);
}

TEST_F(NandApi, ExtPinEnableBuildsTheLevelsFromRegister5) {
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    // With these three bits set, the level register must come out as 0xFF00F0: full nibbles at
    // shifts 4, 16 and 20, the places that ExtPinSet uses for pins 0xE2, 8 and 26.
    prog->fpga().SetReg(5, (1u << 2) | (1u << 4) | (1u << 15));
    ASSERT_TRUE(Run([&] { api->ExtPinEnable(true); }).ok());
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kExtPinLevels), 0xF0000u | 0xF0u | 0xF00000u);
    // Bit 14 of register 5 switches the DUT-specific levels on. ExtPinEnable(false) clears it
    // again.
    EXPECT_EQ(prog->fpga().Reg(5) & 0x4000u, 0x4000u);
    // DUT-specific CE: every CE high now, whatever the host's pin says.
    prog->host().PinLevelSet(8, 0, 0, 0);
    EXPECT_FALSE(prog->chip(0)->ChipEnabled());
    // Mask 0x2 is DUT 1, so lowering CE selects that chip alone.
    ASSERT_TRUE(Run([&] { api->ExtPinSet(8, 0, 0x2); }).ok());
    EXPECT_TRUE(prog->chip(1)->ChipEnabled());
    EXPECT_FALSE(prog->chip(0)->ChipEnabled());
    ASSERT_TRUE(Run([&] { api->ExtPinEnable(false); }).ok());
    EXPECT_EQ(prog->fpga().Reg(5) & 0x4000u, 0u);
    // The host's CE pin is still low from the call above, so the chip is selected again as soon as
    // the host's pin counts.
    EXPECT_TRUE(prog->chip(0)->ChipEnabled());
}

// ------------------------------------------------------------ data transfer

TEST_F(NandApi, GangPageLandsInEveryActiveChipAndNoOther) {
    // DUT 1 has a chip but is inactive, so its block must remain erased although the other three
    // are programmed by the same transfer.
    Start(0xF116, 5, {true, false, true, true});
    const auto d = Pattern(11);
    // Copying the page to offset 1 gives a source address that isn't word aligned, which forces
    // the byte-wise path with the same contents.
    std::vector<u8> odd(kPage + 1);
    std::memcpy(odd.data() + 1, d.data(), kPage);
    ASSERT_TRUE(Run([&] {
                    ProgramPage(7 * kPpb + 2, d.data(), kPage);       // aligned fast path
                    ProgramPage(7 * kPpb + 3, odd.data() + 1, kPage);  // byte-wise path
                    ProgramPage(7 * kPpb + 4, d.data(), kPage - 1);   // length not a multiple of 4
                }).ok());
    auto short_page = d;
    // The short transfer never sends the last byte, so that cell keeps its erased value 0xFF.
    short_page[kPage - 1] = 0xFF;
    for (unsigned dut : {0u, 2u, 3u}) {
        EXPECT_EQ(Raw(dut, 7, 2), d) << dut;
        EXPECT_EQ(Raw(dut, 7, 3), d) << dut;
        EXPECT_EQ(Raw(dut, 7, 4), short_page) << dut;
        EXPECT_EQ(prog->chip(dut)->ProtocolErrors(), 0u) << prog->chip(dut)->LastProtocolError();
    }
    EXPECT_TRUE(prog->chip(1)->BlockErased(7));
}

// Each socket latches its own row address, while the page data that follows is one stream to all
// four. One program sequence thus writes the same data to four different pages.
TEST_F(NandApi, PerDutAddressesLatchEachSocketsOwnPage) {
    Start();
    const auto d = Pattern(12);
    const u32 col[4] = {0, 0, 0, 0};
    const u32 row[4] = {20 * kPpb + 1, 21 * kPpb + 2, 22 * kPpb + 3, 8191 * kPpb + 63};
    // A marker value: the address transfer uses register 7 and must put the old contents back, or
    // later accesses would run with its temporary setting.
    prog->fpga().SetReg(7, 0x1234);
    ASSERT_TRUE(Run([&] {
                    Cmd(0x80);
                    Addr(col, row);
                    api->DataWriteBuff8(d.data(), kPage);
                    Cmd(0x10);
                    WaitReady();
                }).ok());
    EXPECT_EQ(Raw(0, 20, 1), d);
    EXPECT_EQ(Raw(1, 21, 2), d);
    EXPECT_EQ(Raw(2, 22, 3), d);
    EXPECT_EQ(Raw(3, 8191, 63), d);
    // Block 21 was addressed on DUT 1 only. A chip 0 that had latched its neighbour's address
    // would show up here.
    EXPECT_TRUE(prog->chip(0)->BlockErased(21));
    EXPECT_EQ(prog->fpga().Reg(7), 0x1234u);  // restored
    // The four per-DUT registers must be back at zero after the transfer.
    for (u32 r = 0; r < 4; ++r) EXPECT_EQ(prog->fpga().Reg(r), 0u);
}

TEST_F(NandApi, SixteenBitTransfersSendTheWordsInOrder) {
    Start();
    const auto d = Pattern(13);
    std::vector<u16> w(kPage + 2);
    // The page byte goes into the low half of each word, so kPage words fill one page of an 8-bit
    // chip. The high half is 0xFF so that it can match in the later compare.
    for (u32 i = 0; i < kPage; ++i) w[i] = (u16)(0xFF00 | d[i]);
    std::vector<u16> odd(kPage + 2);
    // An offset of one u16 keeps the words aligned to 2 bytes but not to 4, which takes the source
    // off the aligned path.
    std::memcpy(odd.data() + 1, w.data(), kPage * 2);
    ASSERT_TRUE(Run([&] {
                    Cmd(0x80);
                    AddrAll(0, 5);
                    api->DataWriteBuff16(w.data(), kPage);
                    Cmd(0x10);
                    WaitReady();
                    Cmd(0x80);
                    AddrAll(0, 6);
                    api->DataWriteBuff16(odd.data() + 1, kPage);
                    Cmd(0x10);
                    WaitReady();
                }).ok());
    EXPECT_EQ(Raw(0, 0, 5), d);
    EXPECT_EQ(Raw(3, 0, 6), d);
    // The upper byte reads back as the pulled-up lines of an 8-bit chip.
    prog->chip(2)->InjectBitFlip(0, 5, 100, 3);
    u16 mask = 0;
    u32 out[4];
    ASSERT_TRUE(Run([&] {
                    ReadSetup(5);
                    RegWrite16(Fpga::PortAddr(3), 0);
                    mask = api->DataCompareBuff16(w.data(), kPage, 0, out);
                }).ok());
    EXPECT_EQ(mask, 0x4);
    // An out entry holds the position in its lower bits and the error count from bit 24 up. With a
    // limit of 0, the first wrong bit is already over it: position 100, count 1.
    EXPECT_EQ(out[2], 100u | 1u << 24);
    ASSERT_TRUE(Run([&] {
                    ReadSetup(5);
                    mask = api->DataCompareBuff16(odd.data() + 1, kPage);
                }).ok());
    EXPECT_EQ(mask, 0x4);
}

TEST_F(NandApi, PlainCompareOrsTheMismatchMasks) {
    Start();
    const auto d = Pattern(14);
    // The flips are injected before the page is programmed and must still appear in the reads.
    // They sit far apart, at bytes 2000 and 5, so the result must collect mismatches over the
    // whole page: DUT 3 gives 0x8 and DUT 0 gives 0x1, together 0x9.
    prog->chip(3)->InjectBitFlip(2, 0, 2000, 0);
    prog->chip(0)->InjectBitFlip(2, 0, 5, 7);
    u16 aligned = 0, bytewise = 0;
    std::vector<u8> odd(kPage + 1);
    std::memcpy(odd.data() + 1, d.data(), kPage);
    ASSERT_TRUE(Run([&] {
                    ProgramPage(2 * kPpb, d.data(), kPage);
                    ReadSetup(2 * kPpb);
                    aligned = api->DataCompareBuff8(d.data(), kPage);
                    ReadSetup(2 * kPpb);
                    bytewise = api->DataCompareBuff8(odd.data() + 1, kPage);
                }).ok());
    EXPECT_EQ(aligned, 0x9);
    EXPECT_EQ(bytewise, 0x9);
}

// The limit applies to each DUT's bits over the whole transfer. DUT 1 has 3 wrong bits, DUT 2 has
// 2 and DUT 3 has 3. With limit 2, DUTs 1 and 3 fail and the mask is 0x2 | 0x8 = 0xA; DUT 2 is
// exactly at the limit and passes.
TEST_F(NandApi, CompareWithBitErrorLimit) {
    Start();
    const auto d = Pattern(15);
    for (u8 bit : {1, 4, 6}) prog->chip(1)->InjectBitFlip(3, 9, 7, bit);  // 3 bits of byte 7
    prog->chip(2)->InjectBitFlip(3, 9, 7, 0);                             // 1 bit of byte 7
    prog->chip(2)->InjectBitFlip(3, 9, 900, 0);                           // and 1 of byte 900
    prog->chip(3)->InjectBitFlip(3, 9, 10, 0);
    prog->chip(3)->InjectBitFlip(3, 9, 11, 0);
    prog->chip(3)->InjectBitFlip(3, 9, 2111, 5);  // third error of DUT 3 at the last byte
    std::vector<u8> odd(kPage + 3);
    std::memcpy(odd.data() + 3, d.data(), kPage);
    struct Run_ {
        u16 mask;
        u32 out[4];
    } a{}, b{}, c{};
    ASSERT_TRUE(Run([&] {
                    ProgramPage(3 * kPpb + 9, d.data(), kPage);
                    ReadSetup(3 * kPpb + 9);
                    // Prefilled so that the zeros expected for DUTs 0 and 2 prove that the compare
                    // writes the entries of passing sockets too.
                    std::fill(std::begin(a.out), std::end(a.out), 0xDEADBEEFu);
                    a.mask = api->DataCompareBuff8(d.data(), kPage, 2, a.out);
                    ReadSetup(3 * kPpb + 9);
                    b.mask = api->DataCompareBuff8(odd.data() + 3, kPage, 2, b.out);
                    ReadSetup(3 * kPpb + 9);
                    c.mask = api->DataCompareBuff8(d.data(), kPage, 3, c.out);
                }).ok());
    EXPECT_EQ(a.mask, 0xA);
    // All three wrong bits lie in byte 7, so the count goes from 0 to 3 in one step and that byte
    // is the reported position.
    EXPECT_EQ(a.out[1], 7u | 3u << 24);
    EXPECT_EQ(a.out[3], 2111u | 3u << 24);
    EXPECT_EQ(a.out[0], 0u);
    EXPECT_EQ(a.out[2], 0u);
    EXPECT_EQ(b.mask, a.mask);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.out[k], a.out[k]) << k;
    // With limit 3 no socket has more errors than allowed, so the same data passes.
    EXPECT_EQ(c.mask, 0);
    // Without an out array the mask is the same.
    u16 m = 0;
    ASSERT_TRUE(Run([&] {
                    ReadSetup(3 * kPpb + 9);
                    m = api->DataCompareBuff8(d.data(), kPage, 2, nullptr);
                }).ok());
    EXPECT_EQ(m, 0xA);
}

TEST_F(NandApi, CountingStopsOnceASocketIsOverItsLimit) {
    Start();
    const auto d = Pattern(16);
    // Four bytes with one wrong bit each, against a limit of 1. Byte 3 uses up the allowance and
    // byte 4 is the second error, so the result must be position 4 with count 2, although bytes 5
    // and 6 are wrong as well.
    for (u32 byte : {3u, 4u, 5u, 6u}) prog->chip(0)->InjectBitFlip(0, 1, byte, 2);
    u32 out[4];
    u16 m = 0;
    ASSERT_TRUE(Run([&] {
                    ProgramPage(1, d.data(), kPage);
                    ReadSetup(1);
                    m = api->DataCompareBuff8(d.data(), kPage, 1, out);
                }).ok());
    EXPECT_EQ(m, 0x1);
    EXPECT_EQ(out[0], 4u | 2u << 24);  // first position over the limit, not the final count
}

TEST_F(NandApi, EmptySocketFailsTheIdCompare) {
    // The second list says which sockets hold a chip: DUT 2 is active but empty.
    Start(0xF116, 5, {true, true, true, true}, {true, true, false, true});
    const u8 maker = 0xEC;
    u16 m = 0;
    ASSERT_TRUE(Run([&] {
                    // Reset, then the read-ID command with address 0. The first ID byte must match
                    // on the populated sockets, so only bit 2 of the mask may be set.
                    Cmd(0xFF);
                    WaitReady();
                    Cmd(0x90);
                    const u16 zero[4] = {0, 0, 0, 0};
                    api->AddrWriteSet(zero);
                    m = api->DataCompareBuff8(&maker, 1);
                }).ok());
    EXPECT_EQ(m, 0x4);
}

// ------------------------------------------------------------ bit-error records

TEST_F(NandApi, BitErrorRecordsGoIntoSectors) {
    Make(0xF116, 5, {true, true, false, true});
    // The allowance must be set before Init. Without it the records are not spread over the
    // sectors, as a later test shows.
    prog->host().SetSetting("Error bits allowed per sector", 4);
    ASSERT_TRUE(Init().ok());
    auto& f = prog->fpga();
    // One count byte per DUT, DUT 0 lowest. The active DUTs add up to 3 + 3 + 5 = 11 errors, and
    // this sum decides how many records are read: the first three supply 3, 5 and 3, so the fourth
    // is left alone.
    f.SetBitErrCount(0x05030303u);  // DUT 0: 3, DUT 1: 3, DUT 2 (inactive): 3, DUT 3: 5
    // A record has the byte offset in its upper half and one nibble of wrong bits per DUT in the
    // lower half, DUT 0 lowest.
    f.SetBitErrRecord(0, (100u << 16) | 0x0021u);   // byte 100: DUT 0 one, DUT 1 two
    f.SetBitErrRecord(1, (600u << 16) | 0x3302u);   // byte 600: DUT 0 two, DUT 2 three (ignored), DUT 3 three
    f.SetBitErrRecord(2, (2050u << 16) | 0x2010u);  // spare byte 2: DUT 1 one, DUT 3 two
    f.SetBitErrRecord(3, (9u << 16) | 0x1111u);     // beyond the sum: not taken
    u8 counts[16][4] = {};
    u32 r = 0;
    ASSERT_TRUE(Run([&] { r = api->GetBitErrStatus(counts, 2048); }).ok());
    // The return value is the register as read, with the count of the inactive DUT still in it.
    EXPECT_EQ(r, 0x05030303u);
    // Structure 0: 528-byte sectors over main and spare area.
    EXPECT_EQ(counts[0][0], 1);
    EXPECT_EQ(counts[0][1], 2);
    EXPECT_EQ(counts[1][0], 2);
    EXPECT_EQ(counts[1][3], 3);
    // Offset 2050 is in the spare area, but in this structure it is simply divided on: 2050 / 528
    // = 3.
    EXPECT_EQ(counts[3][1], 1);
    EXPECT_EQ(counts[3][3], 2);
    EXPECT_EQ(counts[1][2], 0);
    const std::string dbg = prog->os().DebugText();
    EXPECT_NE(dbg.find("dwErrBRegValue = 0x5030303\n"), std::string::npos);
    EXPECT_EQ(dbg.find("ErrBRecord = 0x91111\n"), std::string::npos);
}

// With structure 1, main bytes are grouped by 512 and spare bytes by 16, and both add to the same
// sector row. Offset 1100 gives 1100 / 512 = 2 and spare byte 40 gives 40 / 16 = 2, so row 2 ends
// at 2.
TEST_F(NandApi, BitErrorRecordsWithSeparateSpareSectors) {
    Make(0xF117, 3);
    prog->host().SetSetting("Error bits allowed per sector", 4);
    prog->host().SetSetting("sector structure for error bits", 1);
    ASSERT_TRUE(Init().ok());
    auto& f = prog->fpga();
    f.SetBitErrCount(0x00000004u);
    f.SetBitErrRecord(0, (1100u << 16) | 0x1u);          // main sector 2
    f.SetBitErrRecord(1, ((2048u + 40u) << 16) | 0x1u);    // spare 40 → sector 2
    // This record must neither write to a row nor end the loop, because the one after it still has
    // to be counted.
    f.SetBitErrRecord(2, (0xFFFFu << 16) | 0x1u);        // outside any page: counted, no sector
    f.SetBitErrRecord(3, ((2048u + 20u) << 16) | 0x1u);    // spare 20 → sector 1
    // One row more than in the other tests, so that the loop at the end also notices a write to
    // row 16.
    u8 counts[17][4] = {};
    ASSERT_TRUE(Run([&] { api->GetBitErrStatus(counts, 2048); }).ok());
    EXPECT_EQ(counts[2][0], 2);
    EXPECT_EQ(counts[1][0], 1);
    for (int s = 3; s < 17; ++s) EXPECT_EQ(counts[s][0], 0) << s;
}

TEST_F(NandApi, BitErrorStatusWithoutRecordsOrAllowance) {
    // One version that refuses a bit-error allowance and one that supports it must behave alike
    // while none is set: the raw count is returned and the sector table stays untouched.
    for (u16 version : {(u16)0xF110, (u16)0xF116}) {
        Make(version, 5);
        ASSERT_TRUE(Init().ok());  // no per-sector allowance
        prog->fpga().SetBitErrCount(0x0101u);
        prog->fpga().SetBitErrRecord(0, (10u << 16) | 0x11u);
        u8 counts[16][4] = {};
        u32 r = 0;
        ASSERT_TRUE(Run([&] { r = api->GetBitErrStatus(counts, 2048); }).ok());
        EXPECT_EQ(r, 0x0101u);
        EXPECT_EQ(counts[0][0], 0);
        // A null table is allowed when only the raw count is wanted.
        ASSERT_TRUE(Run([&] { r = api->GetBitErrStatus(nullptr, 2048); }).ok());
        EXPECT_EQ(r, 0x0101u);
        prog->Call("delete", [&] {
            api->DeleteObj();
            return 0;
        });
        // The object is gone after DeleteObj, so the pointer is cleared before the next Make
        // creates a new one.
        api = nullptr;
    }
}

// ------------------------------------------------------------ self-tests

struct FaultCase {
    u16 version;
    u8 revision;
    // The bits in mask always read as they are in value, so a value of 0 means stuck low and a
    // value equal to mask means stuck high.
    u32 offset, mask, value;  // stuck bits
    const char* error;
};

class NandApiSelfTest : public NandApi, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(NandApiSelfTest, FindsTheFault) {
    const FaultCase& c = GetParam();
    Make(c.version, c.revision);
    // The fault must be in place before Init, because the self-tests run inside it.
    prog->fpga().SetStuckBits(c.offset, c.mask, c.value);
    auto r = Init();
    ExpectError(r, 32, c.error);
    // A failing self-test must still release its host buffers and must not have touched memory
    // outside them.
    EXPECT_EQ(prog->host().LiveBuffers(), 0u);
    EXPECT_TRUE(prog->host().MemoryFaults().empty());
}

constexpr u32 R(u32 i) { return Fpga::kRegBase + 4 * i; }

// The code in the message tells which check failed, and its meaning depends on the version: code 2
// comes from kBram3 on 0xF116 but from the QS memory on 0xF112. The offsets select single byte
// lanes, for example 4 * 100 + 2 is byte 2 of word 100.
INSTANTIATE_TEST_SUITE_P(
    Table, NandApiSelfTest,
    ::testing::Values(
        FaultCase{0xF116, 5, Fpga::kCmpValue, 0x0010, 0x0010, "FPGARegisterTest failed - code 1\n"},
        FaultCase{0xF116, 5, R(0), 0x8000, 0, "FPGARegisterTest failed - code 2\n"},
        FaultCase{0xF116, 5, R(1), 0x0001, 0x0001, "FPGARegisterTest failed - code 3\n"},
        FaultCase{0xF116, 5, R(2), 0x0400, 0, "FPGARegisterTest failed - code 4\n"},
        FaultCase{0xF116, 5, R(3), 0x0002, 0, "FPGARegisterTest failed - code 5\n"},
        FaultCase{0xF116, 5, R(7), 0x4000, 0x4000, "FPGARegisterTest failed - code 6\n"},
        FaultCase{0xF116, 5, R(9), 0x0080, 0, "FPGARegisterTest failed - code 7\n"},
        FaultCase{0xF111, 3, Fpga::kBram + 4 * 100 + 2, 0x01, 0x01, "Reset to solve: BRAM failed - code 1"},
        FaultCase{0xF116, 5, Fpga::kBram3 + 4 * 2047 + 3, 0x80, 0, "Reset to solve: BRAM failed - code 2"},
        // Word 0 always reads 0 in the counting passes: only the pattern finds it.
        FaultCase{0xF116, 5, Fpga::kBram + 3, 0x08, 0, "Reset to solve: BRAM failed - code 50"},
        FaultCase{0xF116, 5, Fpga::kPageBuf2 + 4 * 15, 0x01, 0, "Reset to solve: BRAM failed - code 51"},
        FaultCase{0xF116, 5, Fpga::kBram3 + 3, 0x08, 0, "Reset to solve: BRAM failed - code 52"},
        FaultCase{0xF112, 2, Fpga::kQsBram + 4 * 4600 + 1, 0x10, 0x10, "Reset to solve: BRAM failed - code 2"},
        // Last words of the Flux-Stride window: bit 0 of an even word stays 0
        // in the counting passes; the pattern covers the whole window.
        FaultCase{0xF117, 0, Fpga::kQsBram + 4 * 4602 + 3, 0x01, 0, "Reset to solve: BRAM failed - code 3"},
        FaultCase{0xF112, 2, Fpga::kQsBram + 3, 0x08, 0, "Reset to solve: BRAM failed - code 3"}));

TEST_F(NandApi, SelfTestsPassOnASoundFpgaAndLeaveItClean) {
    // One version from each memory layout, since 0xF117 also has the QS memory to test and clear.
    for (auto vr : {std::pair<u16, u8>{0xF110, 3}, {0xF116, 5}, {0xF117, 2}}) {
        Make(vr.first, vr.second);
        // Marker values in registers that the self-test overwrites. They must all be back once
        // Init returns.
        prog->fpga().SetReg(9, 0x5A);
        RegWrite16(Fpga::PortAddr(2), 0x3C3C);
        prog->fpga().SetReg(7, 0x77);
        prog->os().DebugClear();
        auto r = Init();
        ASSERT_TRUE(r.ok()) << r.error.message;
        const std::string dbg = prog->os().DebugText();
        EXPECT_NE(dbg.find("FPGARegisterTest\n"), std::string::npos);
        EXPECT_NE(dbg.find("FPGATest_BRAM\n"), std::string::npos);
        EXPECT_EQ(prog->fpga().Reg(9), 0x5Au);
        EXPECT_EQ(prog->fpga().CompareValue(), 0x3C3C);
        EXPECT_EQ(prog->fpga().Reg(7), 0x77u);
        EXPECT_EQ(prog->host().LiveBuffers(), 0u);
        EXPECT_TRUE(prog->host().MemoryFaults().empty());
        // Collected in one flag, so a dirty memory gives a single failure instead of one per byte.
        bool clean = true;
        for (u32 o = Fpga::kRamBase; o < Fpga::kBitErrTable; ++o) clean = clean && prog->fpga().RamByte(o) == 0;
        for (u32 o = Fpga::kQsBram; o < Fpga::kQsBram + Fpga::kQsBramSize; ++o)
            clean = clean && prog->fpga().RamByte(o) == 0;
        EXPECT_TRUE(clean);
        prog->Call("delete", [&] {
            api->DeleteObj();
            return 0;
        });
        api = nullptr;
    }
}

TEST_F(NandApi, StandardFpgaRunsNoSelfTest) {
    Make(0x0008, 0);
    // Register 0 stuck at zero would end the register test with code 2, so a successful Init shows
    // that the test was not run.
    prog->fpga().SetStuckBits(R(0), 0xFFFF, 0);
    prog->os().DebugClear();
    ASSERT_TRUE(Init().ok());
    EXPECT_EQ(prog->os().DebugText().find("FPGARegisterTest"), std::string::npos);
}

// ------------------------------------------------------------ defaults

TEST_F(NandApi, SetFPGADefaultsZeroesTheSequencerRegisters) {
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    auto& f = prog->fpga();
    // Fills the registers with a nonzero value first; otherwise the zeros checked below could
    // simply be left over from Init.
    for (u32 o : {Fpga::kSmCount, Fpga::kSmStartAddr, Fpga::kSmSwitch1, Fpga::kSmSwitch2, Fpga::kSmSwitch3,
                  Fpga::kSmPinFunc})
        f.SetSeqReg(o, 0x1234);
    // 0x4004 combines the DUT-specific CE switch, 0x4000, with another bit. The defaults must
    // clear the switch and keep the other, leaving 0x0004.
    f.SetReg(5, 0x4004);
    ASSERT_TRUE(Run([&] { api->SetFPGADefaults(); }).ok());
    for (u32 o : {Fpga::kSmCount, Fpga::kSmStartAddr, Fpga::kSmSwitch1, Fpga::kSmSwitch2, Fpga::kSmSwitch3,
                  Fpga::kSmPinFunc})
        EXPECT_EQ(f.SeqReg(o), 0u) << o;
    EXPECT_EQ(f.Reg(5), 0x0004u);
    // The reset is verified by reading back, so a single bit that stays set turns into an error.
    f.SetStuckBits(Fpga::kSmSwitch2, 0x1, 0x1);
    ExpectError(Run([&] { api->SetFPGADefaults(); }), 32, "SetFPGADefaults: Register reset fail");
}

struct ClearCase {
    u32 offset, mask, value;
    const char* error;
};

class NandApiClear : public NandApi, public ::testing::WithParamInterface<ClearCase> {};

// SM_Clear reads back what it resets and has a separate message for each part.
TEST_P(NandApiClear, ReportsWhatDidNotReset) {
    const ClearCase& c = GetParam();
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    // Injected after Init, so that SM_Clear is the call that meets the fault and not the start-up.
    prog->fpga().SetStuckBits(c.offset, c.mask, c.value);
    ExpectError(Run([&] { api->SM_Clear(); }), 32, c.error);
}

// The first two rows use the same control register: bit 0 stuck high reads as busy, bit 5 as a
// reset that doesn't finish.
INSTANTIATE_TEST_SUITE_P(Table, NandApiClear,
                         ::testing::Values(ClearCase{Fpga::kSmCtrl, 0x01, 0x01, "Clear: SM busy fail"},
                                           ClearCase{Fpga::kSmCtrl, 0x20, 0x20, "Clear: SM reset failed"},
                                           ClearCase{Fpga::kSmCompQ, 0x4, 0x4,
                                                     "Clear: Compare result reset failed"},
                                           ClearCase{Fpga::kSmBitErr, 0x100, 0x100,
                                                     "Clear: BitError result reset failed"}));

// The wait on the timer must be bounded. If it weren't, this test would hang; running out of time
// is not reported as an error.
TEST_F(NandApi, ClearWithAStuckTimerEnds) {
    Make(0xF116, 5);
    ASSERT_TRUE(Init().ok());
    prog->fpga().controller().SetTimerStuck(true);
    auto r = Run([&] { api->SM_Clear(); });
    EXPECT_TRUE(r.ok()) << r.error.message;
}

TEST_F(NandApi, RestoreHWDefaults) {
    Make(0xF116, 5);
    // Starts in legacy mode, because only its pin setup sets the bits of register 26 that the
    // restore has to clear.
    ASSERT_TRUE(Init(true).ok());
    ASSERT_TRUE(Run([&] { api->InitPins(8, 0xA6, 0xA7, 0xA5, 0xA4); }).ok());
    EXPECT_EQ(prog->fpga().Reg(26) & 0x110u, 0x110u);
    // Wait states and a sequencer register are changed as well, so the one call has to undo three
    // separate kinds of state.
    theLM_Phapi.SetFPGAAccessWS(11);
    prog->fpga().SetSeqReg(Fpga::kSmSwitch1, 0xFF);
    prog->host().ClearCallLog();
    ASSERT_TRUE(Run([&] { api->RestoreHWDefaults(); }).ok());
    EXPECT_EQ(prog->fpga().Reg(26) & 0x110u, 0u);
    EXPECT_EQ((prog->memctrl().OR3() >> 4) & 0xF, (u32)theLM_Phapi.SavedWaitStatesGet());
    EXPECT_TRUE(Contains(prog->host().CallLog(), "AccessTimingSet(0)"));
    EXPECT_EQ(prog->fpga().SeqReg(Fpga::kSmSwitch1), 0u);
}

TEST_F(NandApi, ObjectLivesInTheAlignedBufferAndRestoresOnDelete) {
    Make(0xF116, 5);
    // Taken after Make, which already placed the object in an aligned buffer. Deletion must
    // release exactly one.
    const int live = LM_Phapi::AlignedBufLiveCount();
    EXPECT_GE(live, 1);
    ASSERT_TRUE(Init(true).ok());
    ASSERT_TRUE(Run([&] { api->InitPins(8, 0xA6, 0xA7, 0xA5, 0xA4); }).ok());
    auto r = prog->Call("delete", [&] {
        api->DeleteObj();
        return 0;
    });
    api = nullptr;
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), live - 1);
    // DeleteObj also undoes the legacy pin setup, so the board isn't left in that mode once the
    // object is gone.
    EXPECT_EQ(prog->fpga().Reg(26) & 0x110u, 0u);
}

// Make without Init: the object has no interface yet, so DeleteObj must not try to restore the
// hardware through it.
TEST_F(NandApi, DeletingAnUninitialisedObjectTouchesNothing) {
    Make();
    auto r = prog->Call("delete", [&] {
        api->DeleteObj();
        return 0;
    });
    api = nullptr;
    EXPECT_TRUE(r.ok()) << r.fault;
}

TEST_F(NandApi, ObjectIsSmall) {
    // The FPGA interface object shares the aligned buffer with the algorithm
    // and the scheme objects: a few hundred bytes on the 32-bit product.
    EXPECT_LE(sizeof(NANDHardwareAPI), 70 * sizeof(void*));
}

}  // namespace
