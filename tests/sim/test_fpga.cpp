// The simulated FPGA's NAND side: gang and single port cycles into the chip
// models, hardware compares, CE routing, timing, faults and the controller.
#include "sim/fpga/fpga.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "regaccess.h"
#include "sim/programmer.h"

namespace {

using sim::Fpga;

constexpr uint32_t kPage = 2112;
// Bits of register 4: 0xBD - 0xA0 = 29 for CLE and 0xBC - 0xA0 = 28 for ALE.
constexpr uint32_t kCle = 1u << (0xBD - 0xA0);
constexpr uint32_t kAle = 1u << (0xBC - 0xA0);

// Repeatable pseudo-random bytes: the same seed gives the same page, and unsigned overflow simply
// wraps. Bits 16 to 23 are taken because the low bits of such a generator repeat after short
// periods.
std::vector<uint8_t> Pattern(uint32_t seed, uint32_t n = kPage) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 7u;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = (uint8_t)(x >> 16);
    }
    return v;
}

class FpgaTest : public ::testing::Test {
protected:
    // Builds a fresh programmer with power on and the chips selected. SetUp has already made a
    // default one, so a test that needs another configuration calls this again and loses all
    // earlier state.
    void Make(sim::ProgrammerConfig cfg = sim::ProgrammerConfig()) {
        prog = std::make_unique<sim::Programmer>(cfg);
        prog->host().Supply1Set(330, 1);
        prog->host().PinLevelSet(8, 0, 0, 0);  // CE low
    }
    void SetUp() override { Make(); }

    static RegAddr Reg(uint32_t i) { return Fpga::RegAddrOf(i); }
    static RegAddr At(uint32_t ofs) { return Fpga::kBase + ofs; }
    // Writes the whole register, so raising one latch line drops the other, and 0 ends the latch
    // cycle.
    void Lines(uint32_t bits) { RegWrite32(Reg(4), bits); }
    void Cmd(uint8_t c) {
        Lines(kCle);
        RegWrite16(At(Fpga::kGangPort), c);
        Lines(0);
    }
    void Addr(uint8_t a) {
        Lines(kAle);
        RegWrite16(At(Fpga::kGangPort), a);
        Lines(0);
    }
    // Two column bytes, then three row bytes, low byte first. The row is block * 64 + page: block
    // 5, page 3 is 323 = 0x143 and goes out as 0x43, 0x01, 0x00.
    void Addr5(uint32_t col, uint32_t row) {
        for (uint32_t b : {col, col >> 8, row, row >> 8, row >> 16}) Addr((uint8_t)b);
    }
    void Data(uint8_t v) { RegWrite16(At(Fpga::kGangPort), v); }
    uint16_t Read() { return RegRead16(At(Fpga::kGangPort)); }
    // A set mask bit is left out of the compare, so the default compares only the low byte. The
    // setting stays until the next call.
    void Compare(uint16_t value, uint16_t mask = 0xFF00) {
        RegWrite16(At(Fpga::kCmpMask), mask);
        RegWrite16(At(Fpga::kCmpValue), value);
    }
    // Programs one page on the selected chips through the gang port and polls until they are
    // ready. It leaves the chips giving status and the compare set to the ready bit, so a caller
    // must send a new command and compare value before reading anything else.
    void ProgramPage(uint32_t row, const std::vector<uint8_t>& d) {
        Cmd(0x80);
        Addr5(0, row);
        for (uint8_t b : d) Data(b);
        Cmd(0x10);
        Cmd(0x70);
        // Only bit 6 of the status, ready, is compared. Read() then has a bit set for each DUT
        // still busy, and 0 means that all are ready.
        Compare(0x40, (uint16_t)~0x40);
        // The limit keeps a chip that never gets ready from hanging the test.
        for (int i = 0; i < 1000 && Read() != 0; ++i) {
        }
    }
    // Takes the page from the chip model directly, without bus cycles, so a check does not depend
    // on the read path and costs no port time.
    std::vector<uint8_t> Raw(unsigned dut, uint32_t block, uint32_t page) {
        std::vector<uint8_t> v(kPage);
        prog->chip(dut)->ReadPageRaw(block, page, v.data());
        return v;
    }

    std::unique_ptr<sim::Programmer> prog;
};

TEST_F(FpgaTest, GangPageProgramReachesActiveChipsOnly) {
    prog->fpga().SetSocketActive(2, false);
    auto d = Pattern(1);
    ProgramPage(5 * 64 + 3, d);
    for (unsigned dut : {0u, 1u, 3u}) EXPECT_EQ(Raw(dut, 5, 3), d) << dut;
    EXPECT_TRUE(prog->chip(2)->PageErased(5, 3));
    EXPECT_EQ(prog->chip(0)->ProtocolErrors(), 0u);
}

TEST_F(FpgaTest, PerDutDataRegistersGiveEachChipItsOwnAddress) {
    // One address cycle per byte; each DUT takes its own register's byte.
    Cmd(0x80);
    const uint32_t rows[4] = {64 * 10, 64 * 11 + 1, 64 * 12 + 2, 64 * 13 + 3};
    // Switches the gang port to the per-DUT registers; the 0 written to the port below only makes
    // the cycle.
    RegWrite16(Reg(7), 0xFFFF);
    for (int cyc = 0; cyc < 5; ++cyc) {
        for (unsigned dut = 0; dut < 4; ++dut) {
            // Cycles 0 and 1 are the column, 0 here; cycles 2 to 4 are the row bytes. DUT 1 has
            // row 64 * 11 + 1 = 705 = 0x2C1 and gets 0xC1, 0x02, 0x00.
            uint32_t a = cyc < 2 ? 0 : rows[dut] >> (8 * (cyc - 2));
            RegWrite16(Reg(dut), (uint16_t)(a & 0xFF));
        }
        Lines(kAle);
        RegWrite16(At(Fpga::kGangPort), 0);
        Lines(0);
    }
    // Back to the shared port before the data, or each chip would take its register's byte instead
    // of the pattern.
    RegWrite16(Reg(7), 0);
    auto d = Pattern(2);
    for (uint8_t b : d) Data(b);
    Cmd(0x10);
    // Nothing polls here, so the clock is moved past the program time by hand.
    sim::DeviceClock().AdvanceNs(300000);
    for (unsigned dut = 0; dut < 4; ++dut) EXPECT_EQ(Raw(dut, 10 + dut, dut), d) << dut;
}

TEST_F(FpgaTest, GangReadComparesAndFillsReadBack) {
    prog->chip(1)->InjectWrongId(0, 0xEE);
    Cmd(0x90);
    Addr(0);
    Compare(0xEC);
    EXPECT_EQ(Read(), 0x2);  // bit d = DUT d differs
    EXPECT_EQ(prog->fpga().ReadBack(0), 0xFFEC);
    EXPECT_EQ(prog->fpga().ReadBack(1), 0xFFEE);
    // Second byte: the compare mask hides the differing bits.
    Compare(0xD0, 0xFF03);
    EXPECT_EQ(Read(), 0x0);  // 0xD3 vs 0xD0 differ only in bits 0..1
}

TEST_F(FpgaTest, PerDutCompareModeUsesEachDutsRegister) {
    auto d = Pattern(3);
    ProgramPage(0, d);
    Cmd(0x00);
    Addr5(0, 0);
    Cmd(0x30);
    sim::DeviceClock().AdvanceNs(30000);
    RegWrite16(Reg(26), 0x08);
    // Only DUT 3's expected byte has a bit flipped, so only bit 3 of the result may be set. The
    // shared value 0 set below must play no part.
    for (unsigned dut = 0; dut < 4; ++dut) RegWrite16(Reg(dut), dut == 3 ? (uint16_t)(d[0] ^ 1) : d[0]);
    Compare(0);
    EXPECT_EQ(Read(), 0x8);
    RegWrite16(Reg(26), 0);
}

TEST_F(FpgaTest, EmptySocketFloatsHighAndFailsTheIdCompare) {
    sim::ProgrammerConfig cfg;
    cfg.present = {true, false, true, true};
    Make(cfg);
    Cmd(0xFF);
    sim::DeviceClock().AdvanceNs(10000);
    Cmd(0x90);
    Addr(0);
    Compare(0xEC);
    EXPECT_EQ(Read(), 0x2);
    EXPECT_EQ(prog->fpga().ReadBack(1), 0xFFFF);
}

TEST_F(FpgaTest, ChipEnableFollowsTheHostPinAndLegacyBits) {
    prog->host().PinLevelSet(8, 1, 0, 0);
    EXPECT_FALSE(prog->chip(0)->ChipEnabled());
    ProgramPage(7, Pattern(4));  // nothing reaches a deselected chip
    EXPECT_TRUE(prog->chip(0)->PageErased(0, 7));
    prog->host().PinLevelSet(8, 0, 0, 0);
    EXPECT_TRUE(prog->chip(3)->ChipEnabled());

    // Legacy NAND mode: register 4 bits 0..3 are the CE lines (set = high).
    RegWrite16(Reg(26), 0x10);
    // 0x5 sets bits 0 and 2, which puts CE high on DUTs 0 and 2 and so deselects them.
    RegWrite32(Reg(4), 0x5);
    EXPECT_FALSE(prog->chip(0)->ChipEnabled());
    EXPECT_TRUE(prog->chip(1)->ChipEnabled());
    EXPECT_FALSE(prog->chip(2)->ChipEnabled());
    EXPECT_TRUE(prog->chip(3)->ChipEnabled());
    EXPECT_TRUE(prog->fpga().CleLevel() == false);
    RegWrite32(Reg(4), 0x10);  // legacy CLE bit
    EXPECT_TRUE(prog->fpga().CleLevel());
}

TEST_F(FpgaTest, DutSpecificCeFromTheExtPinRegister) {
    RegWrite16(Reg(5), 0x4004);
    // 0x20000 is bit 17, which is 16 + DUT 1.
    RegWrite32(At(Fpga::kExtPinLevels), 0x20000);  // DUT 1 CE high
    EXPECT_TRUE(prog->chip(0)->ChipEnabled());
    EXPECT_FALSE(prog->chip(1)->ChipEnabled());
    // Only bit 14 changes from 0x4004. The level written above stays in its register but no longer
    // counts.
    RegWrite16(Reg(5), 0x0004);  // disabled: the host's CE pin again
    EXPECT_TRUE(prog->chip(1)->ChipEnabled());
}

TEST_F(FpgaTest, PortCyclesCostDeviceTimeAndBusyReadsModelThePoll) {
    uint64_t t0 = sim::DeviceClock().NowNs();
    for (int i = 0; i < 8; ++i) Data(0);
    EXPECT_EQ(sim::DeviceClock().NowNs() - t0, 8 * prog->fpga().PortCycleNs());

    Cmd(0x80);
    Addr5(0, 64);
    Cmd(0x10);
    // Taken before the status command and the polls, which move the clock but not the chip's end
    // time.
    const uint64_t busy_end = prog->chip(0)->BusyUntilNs();
    Cmd(0x70);
    Compare(0x40, (uint16_t)~0x40);
    t0 = sim::DeviceClock().NowNs();
    EXPECT_NE(Read(), 0);  // still busy after one poll
    EXPECT_EQ(sim::DeviceClock().NowNs() - t0, Fpga::kPollNs + prog->fpga().PortCycleNs());
    int polls = 1;
    while (Read() != 0) ++polls;
    EXPECT_GE(sim::DeviceClock().NowNs(), busy_end);
    // At most one port cycle late: the last poll's wait ends when the chips get ready instead of
    // running its full interval.
    EXPECT_LE(sim::DeviceClock().NowNs(), busy_end + prog->fpga().PortCycleNs());
    EXPECT_NEAR(polls, (int)(200000 / (Fpga::kPollNs + prog->fpga().PortCycleNs())), 3);
}

TEST_F(FpgaTest, StuckChipCostsOnePollIntervalPerRead) {
    prog->chip(2)->InjectStuckBusy(true);
    Cmd(0x70);
    Compare(0x40, (uint16_t)~0x40);
    uint64_t t0 = sim::DeviceClock().NowNs();
    // A read of a stuck chip still returns, with DUT 2's bit set, after one poll interval. Device
    // time moves on, so a polling loop can time out.
    EXPECT_EQ(Read(), 0x4);
    EXPECT_EQ(sim::DeviceClock().NowNs() - t0, Fpga::kPollNs + prog->fpga().PortCycleNs());
}

TEST_F(FpgaTest, SinglePortReachesTheSelectedSocketOnly) {
    auto d = Pattern(5);
    ProgramPage(64 * 3, d);
    Cmd(0x00);
    Addr5(4, 64 * 3);
    Cmd(0x30);
    sim::DeviceClock().AdvanceNs(30000);
    // The socket number sits from bit 8 up: 0xF000 | 2 << 8 = 0xF200 selects DUT 2.
    RegWrite16(Reg(6), (uint16_t)(0xF000 | (2u << 8)));
    EXPECT_EQ(RegRead16(At(Fpga::kSinglePort)) & 0xFF, d[4]);
    EXPECT_EQ(RegRead16(At(Fpga::kSinglePort)) & 0xFF, d[5]);
    // The gang read continues each chip at its own column: DUT 2 is at d[6].
    Compare(d[4]);
    // The two single port reads moved only DUT 2 on, so the others match d[4]. The condition
    // covers a pattern in which d[6] happens to equal d[4].
    EXPECT_EQ(Read(), d[6] != d[4] ? 0x4 : 0x0);
    EXPECT_EQ(prog->fpga().ReadBack(2) & 0xFF, d[6]);
    EXPECT_EQ(prog->fpga().ReadBack(0) & 0xFF, d[4]);
}

TEST_F(FpgaTest, StuckBitsInRegistersAndPageRam) {
    // Registers are 4 bytes apart, so this is register 2. Bit 8 is held at 0 and 0xFFFF reads as
    // 0xFEFF.
    prog->fpga().SetStuckBits(Fpga::kRegBase + 4 * 2, 0x0100, 0);
    RegWrite16(Reg(2), 0xFFFF);
    EXPECT_EQ(RegRead16(Reg(2)), 0xFEFF);
    prog->fpga().SetStuckBits(Fpga::kBram3 + 5, 0x80, 0x80);
    RegWrite32(At(Fpga::kBram3 + 4), 0);
    // Bytes are in big-endian order: byte 5 is bits 16 to 23 of the word at 4, but the low byte of
    // the halfword at 4, hence 0x0080 below.
    EXPECT_EQ(RegRead32(At(Fpga::kBram3 + 4)), 0x00800000u);
    RegWrite16(At(Fpga::kBram3 + 4), 0);
    EXPECT_EQ(RegRead16(At(Fpga::kBram3 + 4)), 0x0080u);
    prog->fpga().ClearFaults();
    // Register 2 was not written again, so the full value was stored and the stuck bit only
    // changed what was read.
    EXPECT_EQ(RegRead16(Reg(2)), 0xFFFF);
}

TEST_F(FpgaTest, RegisterWidthsAndReadOnlyWords) {
    RegWrite16(Reg(9), 0x1234);
    EXPECT_EQ(RegRead16(Reg(9)), 0x34);  // register 9 holds 8 bits
    RegWrite32(Reg(12), 0);
    // The write had no effect. The revision, 5, is the top byte and the version, 0xF116, the low
    // half.
    EXPECT_EQ(RegRead32(Reg(12)), 0x0500F116u);
    RegWrite16(Reg(13), 0);
    EXPECT_EQ(RegRead16(Reg(13)), 0xFFFF);
}

TEST_F(FpgaTest, VersionAndRevisionComeFromTheJob) {
    sim::ProgrammerConfig cfg;
    cfg.fpga_version = 0xF112;
    cfg.fpga_revision = 7;
    Make(cfg);
    EXPECT_EQ(RegRead32(Reg(12)), 0x0700F112u);
}

TEST_F(FpgaTest, ControllerTimerCountsAndCanStick) {
    const RegAddr timer = sim::Controller::kTimerAddr;
    uint16_t t0 = RegRead16(timer);
    int reads = 0;
    while (RegRead16(timer) == t0 && reads < 100) ++reads;
    // The loop above gives up after 100 reads, so a timer that does not count fails here instead
    // of hanging.
    EXPECT_LT(reads, 100);
    prog->fpga().controller().SetTimerStuck(true);
    t0 = RegRead16(timer);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RegRead16(timer), t0);
}

TEST_F(FpgaTest, ControllerWindowShowsTheFluxStridePageRam) {
    // Written through the model and read through the controller's window at the same offset, which
    // shows that both reach one memory.
    prog->fpga().SetRamWord(Fpga::kQsBram + 0x100, 0xCAFEF00Du);
    EXPECT_EQ(RegRead32(sim::Controller::kBase + sim::Controller::kWindow + 0x100), 0xCAFEF00Du);
}

TEST_F(FpgaTest, SequencerResetClearsResults) {
    // The results are planted directly, so no page has to run before the reset is tried.
    prog->fpga().SetBitErrCount(0x0300);
    prog->fpga().SetSeqReg(Fpga::kSmCompQ, 5);
    RegWrite32(At(Fpga::kSmCtrl), 0x10000);
    RegWrite32(At(Fpga::kSmCtrl), 0);  // a pulse: the results stay
    EXPECT_EQ(RegRead32(At(Fpga::kSmCompQ)), 5u);
    RegWrite32(At(Fpga::kSmCtrl), 0x10000);
    sim::DeviceClock().AdvanceNs(1000);
    RegWrite32(At(Fpga::kSmCtrl), 0);  // held across a microsecond: cleared
    EXPECT_EQ(RegRead32(At(Fpga::kSmBitErr)), 0u);
    EXPECT_EQ(RegRead32(At(Fpga::kSmCompQ)), 0u);
}

}  // namespace
