// The simulated FPGA's page sequencer and the controller's stream loader,
// driven through their registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "regaccess.h"
#include "sim/fpga/fpga.h"
#include "sim/programmer.h"

namespace {

using sim::Controller;
using sim::Fpga;

constexpr uint32_t kPage = 2112;

std::vector<uint8_t> Pattern(uint32_t seed, uint32_t n = kPage) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 3u;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = (uint8_t)(x >> 16);
    }
    return v;
}

class SequencerTest : public ::testing::Test {
protected:
    void Make(uint16_t version = 0xF116, uint8_t revision = 5) {
        sim::ProgrammerConfig cfg;
        cfg.fpga_version = version;
        cfg.fpga_revision = revision;
        prog = std::make_unique<sim::Programmer>(cfg);
        prog->host().Supply1Set(330, 1);
        prog->host().PinLevelSet(8, 0, 0, 0);
        RegWrite16(Fpga::kBase + Fpga::kCmpMask, 0xFF00);
    }
    void SetUp() override { Make(); }
    Fpga& f() { return prog->fpga(); }
    static RegAddr At(uint32_t ofs) { return Fpga::kBase + ofs; }

    // Slot words: byte d of word k = address cycle k of DUT d.
    void Slot(unsigned slot, const uint32_t row[4]) {
        for (uint32_t k = 0; k < 5; ++k) {
            uint32_t w = 0;
            for (uint32_t d = 0; d < 4; ++d) w |= (k < 2 ? 0u : (row[d] >> (8 * (k - 2))) & 0xFF) << (8 * d);
            f().SetRamWord(Fpga::kPageBuf2 + 32 * slot + 4 * k, w);
        }
    }
    void Slot(unsigned slot, uint32_t row) {
        const uint32_t r[4] = {row, row, row, row};
        Slot(slot, r);
    }
    void Ram(uint32_t ofs, const std::vector<uint8_t>& d) {
        for (uint32_t i = 0; i < d.size(); ++i) f().SetRamByte(ofs + i, d[i]);
    }
    void Setup(uint32_t count = 0x315, uint32_t start = kPage) {
        RegWrite32(At(Fpga::kSmCount), count);
        RegWrite32(At(Fpga::kSmStartAddr), start);
        RegWrite32(At(Fpga::kSmSwitch1), 0xFF);
    }
    void Go(uint32_t bit) { RegWrite32(At(Fpga::kSmCtrl), RegRead32(At(Fpga::kSmCtrl)) | bit); }
    uint32_t Status() { return RegRead32(At(Fpga::kSmCtrl)) & 0xFF; }
    // Polls until the status byte is 0 or bit 0 clears; returns the polls.
    int Wait() {
        int n = 0;
        while ((Status() & 1) && n < 10000000) ++n;
        return n;
    }
    std::vector<uint8_t> Raw(unsigned dut, uint32_t row) {
        std::vector<uint8_t> v(kPage);
        prog->chip(dut)->ReadPageRaw(row / 64, row % 64, v.data());
        return v;
    }

    std::unique_ptr<sim::Programmer> prog;
};

TEST_F(SequencerTest, ProgramsEachSocketAtItsOwnAddress) {
    const auto d = Pattern(1);
    const uint32_t rows[4] = {64 * 3, 64 * 4 + 1, 64 * 5 + 2, 64 * 6 + 3};
    Slot(0, rows);
    Ram(Fpga::kBram, d);
    Setup();
    const uint64_t t0 = sim::DeviceClock().NowNs();
    Go(0x100);
    // The processor spends only the start (a read and a write of the control
    // register); the sequencer then sends 80h, five address cycles, the data
    // and 10h on its own, and the chips program.
    const uint64_t started = t0 + 2 * f().AccessNs();
    EXPECT_EQ(sim::DeviceClock().NowNs(), started);
    const uint64_t sent = (1 + 5 + kPage + 1) * Fpga::kCycleNs;
    EXPECT_EQ(prog->chip(0)->BusyUntilNs(), started + sent + sim::K9K8G08U0A().timing.t_prog_ns);
    EXPECT_EQ(Status(), 1u);
    const int polls = Wait();
    EXPECT_EQ(Status(), 0u);
    // The status stays busy for the bus cycles and the chips' program time.
    EXPECT_NEAR(polls, (int)((sent + 200000) / f().AccessNs()), 2);
    for (unsigned dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(Raw(dut, rows[dut]), d) << dut;
        EXPECT_EQ(prog->chip(dut)->ProtocolErrors(), 0u) << prog->chip(dut)->LastProtocolError();
    }
    EXPECT_EQ(f().SeqPrograms(), 1u);
}

// Each processor access to the FPGA takes its chip select's bus time; a port
// cycle at least a NAND cycle; the sequencer's NAND cycles stretch with the
// wait-state field of its count register.
TEST_F(SequencerTest, AccessesCostTheirWaitStates) {
    struct Case {
        unsigned cs_wait_states;
        uint32_t seq_wait_states;
        uint64_t access_ns, port_ns, seq_cycle_ns;
    };
    for (const Case& c : {Case{3, 0, 100, 100, 25}, Case{0, 2, 40, 40, 45}, Case{15, 7, 340, 340, 95}}) {
        SCOPED_TRACE(c.cs_wait_states);
        Make();
        prog->memctrl().SetBoard(sim::Board::Cs3, c.cs_wait_states);
        EXPECT_EQ(f().AccessNs(), c.access_ns);
        uint64_t t0 = sim::DeviceClock().NowNs();
        (void)RegRead16(Fpga::RegAddrOf(5));
        EXPECT_EQ(sim::DeviceClock().NowNs() - t0, c.access_ns);
        const std::vector<uint8_t> words(64, 0x5A);
        t0 = sim::DeviceClock().NowNs();
        RegWriteBlock32(At(Fpga::kBram3), words.data(), 16);
        EXPECT_EQ(sim::DeviceClock().NowNs() - t0, 16 * c.access_ns);
        t0 = sim::DeviceClock().NowNs();
        RegWrite16(At(Fpga::kGangPort), 0xFF);  // a reset on every socket
        EXPECT_EQ(sim::DeviceClock().NowNs() - t0, c.port_ns);
        sim::DeviceClock().AdvanceTo(prog->chip(0)->BusyUntilNs());

        const auto d = Pattern(7);
        Slot(0, 64 * 2);
        Ram(Fpga::kBram, d);
        Setup(0x315 | c.seq_wait_states << 12);
        t0 = sim::DeviceClock().NowNs();
        Go(0x100);
        EXPECT_EQ(sim::DeviceClock().NowNs() - t0, 2 * c.access_ns);
        EXPECT_EQ(prog->chip(1)->BusyUntilNs(),
                  t0 + 2 * c.access_ns + (1 + 5 + kPage + 1) * c.seq_cycle_ns + sim::K9K8G08U0A().timing.t_prog_ns);
        Wait();
        EXPECT_EQ(Raw(1, 64 * 2), d);
    }
}

// The processor fills the other page-RAM half while the chips program: the
// page ends when the chips do, not after the fill.
TEST_F(SequencerTest, PageRamFillOverlapsTheChipsBusyTime) {
    const auto d = Pattern(8);
    Slot(0, 64 * 3);
    Ram(Fpga::kBram, d);
    Setup();
    Go(0x100);
    const uint64_t chip_ready = prog->chip(0)->BusyUntilNs();
    const std::vector<uint8_t> next = Pattern(9);
    const uint64_t t0 = sim::DeviceClock().NowNs();
    RegWriteBlock32(At(Fpga::kBram3), next.data(), kPage / 4);
    EXPECT_EQ(sim::DeviceClock().NowNs() - t0, kPage / 4 * f().AccessNs());
    EXPECT_LT(sim::DeviceClock().NowNs(), chip_ready);
    Wait();
    EXPECT_GE(sim::DeviceClock().NowNs(), chip_ready);
    EXPECT_LE(sim::DeviceClock().NowNs(), chip_ready + f().AccessNs());
}

TEST_F(SequencerTest, SecondHalfUsesSlotOneAndTheSecondPageRam) {
    for (auto vr : {std::pair<uint16_t, uint8_t>{0xF116, 5}, {0xF111, 3}}) {
        Make(vr.first, vr.second);
        const auto d = Pattern(2);
        Slot(0, 64 * 9);
        Slot(1, 64 * 10);
        Ram(vr.second >= 4 ? Fpga::kBram3 : Fpga::kBram + 0x1000, d);
        Setup(0x315, 0x20000000u | kPage);
        Go(0x100);
        Wait();
        EXPECT_EQ(Raw(0, 64 * 10), d) << vr.first;
        EXPECT_TRUE(prog->chip(0)->BlockErased(9));
    }
}

TEST_F(SequencerTest, FluxStrideDataFollowTheStreamingOffsetAndWrap) {
    Make(0xF117, 2);
    const auto d = Pattern(3);
    for (uint32_t i = 0; i < kPage; ++i) f().SetRamByte(Fpga::kQsBram + (0x4700 + i) % Fpga::kQsBramSize, d[i]);
    Slot(0, 64 * 2);
    Setup();
    RegWrite32(At(Fpga::kSmStreamOfs), 0x4700);
    Go(0x100);
    Wait();
    EXPECT_EQ(Raw(2, 64 * 2), d);
}

TEST_F(SequencerTest, CompareCountsBitErrorsAndWritesRecords) {
    const auto d = Pattern(4);
    for (unsigned dut = 0; dut < 4; ++dut) prog->chip(dut)->LoadPageRaw(7, 0, d.data());
    // DUT 1: 300 words with one error each; DUT 3: one word with 3.
    for (uint32_t i = 0; i < 300; ++i) prog->chip(1)->InjectBitFlip(7, 0, 100 + i, 0);
    for (uint8_t b : {1, 2, 3}) prog->chip(3)->InjectBitFlip(7, 0, 150, b);
    Slot(0, 64 * 7);
    Ram(Fpga::kBram, d);
    Setup();
    Go(0x200);
    EXPECT_EQ(Status(), 1u);
    Wait();
    EXPECT_EQ(RegRead32(At(Fpga::kSmCompQ)), 0xAu);
    EXPECT_EQ(RegRead32(At(Fpga::kSmBitErr)), (3u << 24) | (255u << 8));  // counts saturate at 255
    EXPECT_EQ(f().RamWord(Fpga::kBitErrTable), (100u << 16) | 0x10u);
    EXPECT_EQ(f().RamWord(Fpga::kBitErrTable + 4 * 50), (150u << 16) | 0x3010u);
    EXPECT_EQ(f().RamWord(Fpga::kBitErrTable + 4 * 254), (354u << 16) | 0x10u);  // 255 records at most
    EXPECT_EQ(f().RamWord(Fpga::kBitErrTable + 4 * 255), 0u);
}

TEST_F(SequencerTest, NibbleCountsWithoutTheRecordTable) {
    Make(0xF111, 5);
    const auto d = Pattern(5);
    for (unsigned dut = 0; dut < 4; ++dut) prog->chip(dut)->LoadPageRaw(1, 1, d.data());
    for (uint32_t i = 0; i < 20; ++i) prog->chip(0)->InjectBitFlip(1, 1, i, 4);
    prog->chip(2)->InjectBitFlip(1, 1, 9, 4);
    Slot(0, 64 + 1);
    Ram(Fpga::kBram, d);
    Setup();
    Go(0x400);
    Wait();
    EXPECT_EQ(RegRead32(At(Fpga::kSmCompQ)), 0x5u);
    EXPECT_EQ(RegRead32(At(Fpga::kSmBitErr)), 0x10Fu);
    EXPECT_EQ(f().RamWord(Fpga::kBitErrTable), 0u);
}

TEST_F(SequencerTest, CompareHonoursTheCompareMask) {
    const auto d = Pattern(6);
    for (unsigned dut = 0; dut < 4; ++dut) prog->chip(dut)->LoadPageRaw(2, 0, d.data());
    prog->chip(0)->InjectBitFlip(2, 0, 3, 7);
    Slot(0, 128);
    Ram(Fpga::kBram, d);
    Setup();
    RegWrite16(Fpga::kBase + Fpga::kCmpMask, 0xFF80);  // bit 7 not compared
    Go(0x200);
    Wait();
    EXPECT_EQ(RegRead32(At(Fpga::kSmCompQ)), 0u);
}

TEST_F(SequencerTest, InterleavedVerifyComparesTheProgrammedPage) {
    const auto d = Pattern(7);
    prog->chip(2)->InjectBitFlip(4, 4, 1000, 0);
    Slot(0, 64 * 4 + 4);
    Ram(Fpga::kBram, d);
    Setup(0x335);
    Go(0x100);
    Wait();
    EXPECT_EQ(RegRead32(At(Fpga::kSmCompQ)), 0x4u);
    EXPECT_EQ(Raw(2, 64 * 4 + 4), d);
}

TEST_F(SequencerTest, ChipThatStaysBusyIsReportedNotReady) {
    prog->chip(1)->InjectStuckBusy(false);
    const auto d = Pattern(8);
    Slot(0, 64);
    Ram(Fpga::kBram, d);
    Setup();
    const uint64_t t0 = sim::DeviceClock().NowNs();
    Go(0x100);
    Wait();
    EXPECT_EQ(Status(), 0x20u);  // DUT 1 not ready, sequencer done
    EXPECT_GE(sim::DeviceClock().NowNs() - t0, Fpga::kSeqReadyTimeoutNs);
    EXPECT_EQ(Raw(0, 64), d);
    RegWrite32(At(Fpga::kSmCtrl), 0x10000);
    RegWrite32(At(Fpga::kSmCtrl), 0);
    EXPECT_EQ(Status(), 0u);
}

TEST_F(SequencerTest, HangKeepsTheBusyBitUntilReset) {
    f().SetSequencerHang(true);
    Setup();
    Go(0x200);
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(Status(), 1u);
    RegWrite32(At(Fpga::kSmCtrl), 0x10000);
    EXPECT_EQ(Status(), 0u);
    EXPECT_FALSE(f().SequencerBusy());
}

TEST_F(SequencerTest, ResetEndsARunningPage) {
    Slot(0, 64);
    Setup();
    Go(0x100);
    EXPECT_TRUE(f().SequencerBusy());
    RegWrite32(At(Fpga::kSmCtrl), 0x10000);
    EXPECT_FALSE(f().SequencerBusy());
    EXPECT_EQ(Status(), 0u);
}

TEST_F(SequencerTest, MisuseIsAFault) {
    // The processor on the bus while it is the sequencer's.
    RegWrite32(At(Fpga::kSmSwitch2), 0x20000000);
    EXPECT_THROW(RegWrite16(At(Fpga::kGangPort), 0x70), sim::SimFault);
    EXPECT_THROW(RegRead16(At(Fpga::kGangPort)), sim::SimFault);
    EXPECT_THROW(RegRead16(At(Fpga::kSinglePort)), sim::SimFault);
    RegWrite32(At(Fpga::kSmSwitch2), 0);
    // A start without the bus, without a bus width, while running.
    RegWrite32(At(Fpga::kSmCount), 0x315);
    EXPECT_THROW(Go(0x100), sim::SimFault);
    Setup(0x005);
    EXPECT_THROW(Go(0x100), sim::SimFault);
    Setup();
    Go(0x200);
    EXPECT_THROW(Go(0x200), sim::SimFault);
    RegWrite32(At(Fpga::kSmSwitch1), 0);
    EXPECT_THROW(RegWrite16(At(Fpga::kGangPort), 0x70), sim::SimFault);  // still running
    Wait();
    RegWrite16(At(Fpga::kGangPort), 0x70);
    // No sequencer on a standard FPGA.
    Make(0x0008, 1);
    Setup();
    EXPECT_THROW(Go(0x100), sim::SimFault);
}

TEST_F(SequencerTest, BusyWaitRegisterDelaysTheEnd) {
    Slot(0, 64 * 12);
    Setup();
    RegWrite32(At(Fpga::kSmBusyWait), 48 * 400);  // 400 us
    const uint64_t t0 = sim::DeviceClock().NowNs();
    Go(0x100);
    Wait();
    EXPECT_GE(sim::DeviceClock().NowNs() - t0, 400000u);
}

TEST_F(SequencerTest, StatusOutputIsSampledAtEachWordsOwnTime) {
    // DUTs 1..3 hold the expected page; DUT 0 is inside a cache program, so it
    // refuses the compare's read and keeps giving its status: 0xC0 while its
    // array is busy, 0xE0 (array ready) from the word whose read comes after
    // the array got ready.
    const std::vector<uint8_t> c0(kPage, 0xC0);
    for (unsigned dut = 1; dut < 4; ++dut) prog->chip(dut)->LoadPageRaw(3, 0, c0.data());
    sim::NandChip& c = *prog->chip(0);
    c.WriteCycle(true, false, 0x80);
    for (uint8_t a : {0, 0, 64 * 5, 0, 0}) c.WriteCycle(false, true, a);
    c.WriteCycle(true, false, 0x15);
    c.WriteCycle(true, false, 0x70);
    const uint64_t array_ready = c.ArrayBusyUntilNs();
    // About 60 words before the end of the page: the others' page read (25 us),
    // then 2,112 words of 25 ns.
    sim::DeviceClock().AdvanceTo(array_ready - 25000 - 2050 * Fpga::kCycleNs);
    Slot(0, 64 * 3);
    Ram(Fpga::kBram, c0);
    Setup();
    Go(0x200);
    Wait();
    EXPECT_EQ(RegRead32(At(Fpga::kSmCompQ)), 0x1u);
    const uint32_t errors = RegRead32(At(Fpga::kSmBitErr)) & 0xFF;
    ASSERT_GT(errors, 0u);
    ASSERT_LT(errors, 255u);
    // One record per word from the first one read after the array got ready.
    const uint32_t first = kPage - errors;
    for (uint32_t j = 0; j < errors; ++j)
        EXPECT_EQ(f().RamWord(Fpga::kBitErrTable + 4 * j), ((first + j) << 16) | 0x1u) << j;
    EXPECT_EQ(f().RamWord(Fpga::kBitErrTable + 4 * errors), 0u);
    EXPECT_EQ(f().ReadBack(0), 0xFFE0u);
}

TEST_F(SequencerTest, PageRunningPastThePageRamIsAFault) {
    // 16-bit words from the second page RAM: 0xC000 bytes up to the end of
    // the FPGA's RAM, so only 0x6000 of the 0xFFFF words exist.
    Slot(1, 64);
    Setup(0x415, 0x20000000u | 0xFFFF);
    const uint64_t t0 = sim::DeviceClock().NowNs();
    try {
        Go(0x100);
        ADD_FAILURE() << "no fault";
    } catch (const sim::SimFault& e) {
        EXPECT_STREQ(e.what(), Fpga::kErrPastPageRam);
    }
    // The processor's time moved by its start only (the cycles that went out
    // ran on the chips' time line).
    EXPECT_EQ(sim::DeviceClock().NowNs() - t0, 2 * f().AccessNs());
    EXPECT_EQ(prog->chip(0)->Counters(1).programs, 0u);  // no 10h followed

    Make();
    Slot(1, 64);
    Setup(0x415, 0x20000000u | 0xFFFF);
    Go(0x200);
    EXPECT_THROW(Wait(), sim::SimFault);
}

// ------------------------------------------------------------ stream loader

class StreamTest : public SequencerTest {
protected:
    void SetUp() override {
        Make(0xF117, 3);
        auto& img = prog->host().Image();
        img.resize(0x8000);
        for (size_t i = 0; i < img.size(); ++i) img[i] = (uint8_t)(i * 13 + (i >> 8));
    }
    Controller& c() { return f().controller(); }
    uint32_t Ctrl() { return RegRead32(Controller::kBase + Controller::kStreamCtrl); }
    void SetCtrl(uint32_t v) { RegWrite32(Controller::kBase + Controller::kStreamCtrl, v); }
    void Idle() {
        while (Ctrl() & Controller::kBusy) {
        }
    }
    uint8_t RamAt(uint32_t a) { return f().RamByte(Fpga::kQsBram + a % Fpga::kQsBramSize); }
};

TEST_F(StreamTest, HostPositionAndSeek) {
    uint64_t state = 0, pos = 0, extra = 0;
    pos = 0x100;
    ASSERT_TRUE(prog->host().MassStorageCtrl(3, &state, &pos, &extra));
    Idle();
    state = 0;
    pos = 0;
    ASSERT_TRUE(prog->host().MassStorageCtrl(1, &state, &pos, &extra));
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(pos, 0x100u);
    for (uint32_t a = 0; a < 0x2000; ++a) ASSERT_EQ(RamAt(a), prog->host().Image()[0x100 + a]) << a;
    pos = 0x9000;  // past the image
    EXPECT_FALSE(prog->host().MassStorageCtrl(3, &state, &pos, &extra));
    EXPECT_FALSE(prog->host().MassStorageCtrl(7, &state, &pos, &extra));
    // Half 1: the host fills the second 8 KiB.
    SetCtrl(Controller::kHalf);
    pos = 0x40;
    ASSERT_TRUE(prog->host().MassStorageCtrl(2, &state, &pos, &extra));
    Idle();
    for (uint32_t a = 0; a < 0x2000; ++a) ASSERT_EQ(RamAt(0x2000 + a), prog->host().Image()[0x40 + a]) << a;
}

TEST_F(StreamTest, LoadsUnitsAtTheAddressRegisterWithWrap) {
    uint64_t state = 1, pos = 0, extra = 0;
    ASSERT_TRUE(prog->host().MassStorageCtrl(3, &state, &pos, &extra));
    Idle();
    RegWrite32(At(Fpga::kStreamBramAddr), 2 * 0x4400);
    const uint64_t t0 = sim::DeviceClock().NowNs();
    SetCtrl(Controller::kWrap | (3u << 24) | Controller::kStart);  // 4 units
    EXPECT_EQ(RegRead32(At(Fpga::kStreamBramAddr)) & 7u, 1u);      // busy in the status bits
    Idle();
    EXPECT_GE(sim::DeviceClock().NowNs() - t0, 4 * Controller::kUnitNs);
    EXPECT_EQ(RegRead32(At(Fpga::kStreamBramAddr)), 2u * ((0x4400 + 2048) % 0x4800));
    for (uint32_t a = 0; a < 2048; ++a) ASSERT_EQ(RamAt(0x4400 + a), prog->host().Image()[0x2000 + a]) << a;
    EXPECT_EQ(c().StreamPosition(), 0x2000u + 2048u);
    EXPECT_EQ(Ctrl() & 0x3800u, 0u);
    EXPECT_EQ(Ctrl() & Controller::kStart, 0u);
    // Past the end of the image the stream reads 0xFF.
    pos = 0x7F00;
    ASSERT_TRUE(prog->host().MassStorageCtrl(2, &state, &pos, &extra));
    Idle();
    EXPECT_EQ(RamAt(0xFF), prog->host().Image()[0x7FFF]);
    EXPECT_EQ(RamAt(0x100), 0xFF);
}

TEST_F(StreamTest, LoadPastTheRamWithoutWrapSetsAnError) {
    RegWrite32(At(Fpga::kStreamBramAddr), 2 * 0x4700);
    SetCtrl((1u << 24) | Controller::kStart);
    EXPECT_EQ(Ctrl() & 0x3800u, 0u);  // not while busy
    Idle();
    EXPECT_EQ(Ctrl() & 0x3800u, 0x800u);
}

TEST_F(StreamTest, MisuseIsAFault) {
    SetCtrl(Controller::kStart);
    EXPECT_THROW(SetCtrl(Controller::kStart), sim::SimFault);
    Idle();
    SetCtrl(0x80000000u);
    EXPECT_THROW(RegRead32(Controller::kBase + Controller::kWindow), sim::SimFault);
    SetCtrl(0);
    EXPECT_NO_THROW(RegRead32(Controller::kBase + Controller::kWindow));
    EXPECT_THROW(RegRead32(Controller::kBase + 0x100), sim::SimFault);
}

}  // namespace
