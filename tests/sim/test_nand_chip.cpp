// The simulated NAND chip, driven cycle by cycle from the bus side.
#include "sim/nand/nand_chip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using sim::NandChip;

// A page is 2112 bytes, columns 0 to 2111. The bad-mark test below finds the spare bytes starting
// at column 2048.
constexpr uint32_t kPage = 2112;
// Row() builds row numbers from this, so it has to match the pages per block of the chip
// description the fixture uses.
constexpr uint32_t kPpb = 64;

// Gives the same bytes for the same seed, so a test can build the expected page again instead of
// keeping it, as the failing erase test does with Pattern(23). Unsigned wrap-around is part of the
// arithmetic.
std::vector<uint8_t> Pattern(uint32_t seed, uint32_t n = kPage) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very few
        // steps.
        v[i] = (uint8_t)(x >> 16);
    }
    return v;
}

// Gives each test a fresh clock and chip. Bus cycles take no simulated time; the clock moves when
// a test advances it, so a busy chip stays busy until the test waits. The helpers send raw cycles
// and do not check for errors themselves, which leaves a test free to send a wrong sequence.
class NandChipTest : public ::testing::Test {
protected:
    sim::Clock clk;
    // Has to stay below clk: members are built in declaration order, and the chip is handed the
    // clock when it is built.
    NandChip chip{sim::K9K8G08U0A(), clk};

    // The first flag is CLE and the second ALE. A data cycle has both low, and both high is a
    // protocol error.
    void Cmd(uint8_t c) { chip.WriteCycle(true, false, c); }
    void Addr(uint8_t a) { chip.WriteCycle(false, true, a); }
    void Data(uint8_t v) { chip.WriteCycle(false, false, v); }
    uint8_t Rd() { return chip.ReadCycle(); }

    // The page sits in the low six bits and the block above them: Row(5, 1) = 5 * 64 + 1 = 321 =
    // 0x141.
    static uint32_t Row(uint32_t block, uint32_t page) { return block * kPpb + page; }
    // Sends the column low byte first, then the row low byte first. Column 2108 (0x083C) of Row(2,
    // 3) = 131 goes out as 3C 08 83 00 00.
    void Addr5(uint32_t col, uint32_t row) {
        Addr((uint8_t)col);
        Addr((uint8_t)(col >> 8));
        Addr((uint8_t)row);
        Addr((uint8_t)(row >> 8));
        Addr((uint8_t)(row >> 16));
    }
    // Column alone, for the commands that move inside a page already addressed (05h/E0h and 85h).
    void Addr2(uint32_t col) {
        Addr((uint8_t)col);
        Addr((uint8_t)(col >> 8));
    }
    void Row3(uint32_t row) {
        Addr((uint8_t)row);
        Addr((uint8_t)(row >> 8));
        Addr((uint8_t)(row >> 16));
    }
    // Jumps the clock to the end of the busy time. Not for a chip with the stuck-busy fault, whose
    // busy end is UINT64_MAX.
    void WaitReady() { clk.AdvanceTo(chip.BusyUntilNs()); }
    // After a cache program the chip is ready again long before the array is. A read has to wait
    // for this later time.
    void WaitArray() { clk.AdvanceTo(chip.ArrayBusyUntilNs()); }
    // Status bits as the tests see them: 0x80 not write-protected, 0x40 ready, 0x20 array idle,
    // 0x02 previous cache page failed, 0x01 last operation failed. So 0xE0 is idle and good, 0x80
    // is busy. The chip stays in status output afterwards, so a further Rd() gives the status
    // again and not page data.
    uint8_t StatusRead() {
        Cmd(0x70);
        return Rd();
    }
    std::vector<uint8_t> ReadBytes(uint32_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = Rd();
        return v;
    }
    // Does a whole array read and leaves the chip in data output, so a test can go on reading or
    // move the column. Bytes asked for past the last column come back as 0xFF.
    std::vector<uint8_t> ReadPage(uint32_t block, uint32_t page, uint32_t col = 0, uint32_t n = kPage) {
        Cmd(0x00);
        Addr5(col, Row(block, page));
        Cmd(0x30);
        WaitReady();
        return ReadBytes(n);
    }
    void SendData(const std::vector<uint8_t>& d) {
        for (uint8_t b : d) Data(b);
    }
    // 80h, address, data, confirm; waits for the chip and returns the status.
    uint8_t Program(uint32_t block, uint32_t page, const std::vector<uint8_t>& d, uint32_t col = 0) {
        Cmd(0x80);
        Addr5(col, Row(block, page));
        // Bytes not sent stay 0xFF in the page register, and programming 0xFF changes nothing, so
        // a short vector programs just its own columns.
        SendData(d);
        Cmd(0x10);
        // Without this wait the status would show busy (0x80) and not the result.
        WaitReady();
        return StatusRead();
    }
    uint8_t Erase(uint32_t block) {
        Cmd(0x60);
        // Erase takes row cycles without a column; the chip ignores the page bits.
        Row3(Row(block, 0));
        Cmd(0xD0);
        WaitReady();
        return StatusRead();
    }
    // Looks straight into the store without bus cycles: injected bit flips do not show and the
    // read counter does not move. Comparing it with ReadPage separates what is stored from what
    // the chip puts out.
    std::vector<uint8_t> Raw(uint32_t block, uint32_t page) {
        std::vector<uint8_t> v(kPage);
        chip.ReadPageRaw(block, page, v.data());
        return v;
    }
};

// ------------------------------------------------------------------ ID, reset

TEST_F(NandChipTest, ReadIdGivesTheMakerAndDeviceBytes) {
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(ReadBytes(5), (std::vector<uint8_t>{0xEC, 0xD3, 0x51, 0x95, 0x58}));
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, WrongIdByteReplacesOneByteOnly) {
    // Replaces the byte at index 1. The fault lasts over later ID reads, as the second read below
    // still gives 0xDA.
    chip.InjectWrongId(1, 0xDA);
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(ReadBytes(5), (std::vector<uint8_t>{0xEC, 0xDA, 0x51, 0x95, 0x58}));
    chip.InjectWrongId(9, 0x00);  // outside the ID: ignored
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(ReadBytes(2), (std::vector<uint8_t>{0xEC, 0xDA}));
}

TEST_F(NandChipTest, StatusAfterPowerOnAndResetIsReadyNotProtected) {
    EXPECT_TRUE(chip.Ready());
    EXPECT_EQ(StatusRead(), 0xE0);
    Cmd(0xFF);
    EXPECT_FALSE(chip.Ready());
    // Status can be read while the chip is busy. Of the three high bits just 0x80, not protected,
    // is set then.
    EXPECT_EQ(StatusRead(), 0x80);
    WaitReady();
    EXPECT_EQ(StatusRead(), 0xE0);
}

// Every status read cycle gives the current status until another command.
TEST_F(NandChipTest, StatusReadsFollowTheBusyLine) {
    Cmd(0x60);
    Row3(Row(3, 0));
    Cmd(0xD0);
    // Sent once for all three reads below, which shows that the output follows the chip live and
    // is not a value latched by the command.
    Cmd(0x70);
    EXPECT_EQ(Rd(), 0x80);
    EXPECT_EQ(Rd(), 0x80);
    WaitReady();
    EXPECT_EQ(Rd(), 0xE0);
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

// ------------------------------------------------------------------ timing

struct TimingCase {
    // Becomes the suffix of the test name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    int op;  // 0 read, 1 program, 2 erase, 3 reset, 4 reset while erasing
    // Counted from the command that starts the busy time, not from the first cycle of the
    // sequence.
    uint64_t busy_ns;
};

// Takes the bus helpers from the fixture and the case from the parameter interface.
class NandChipTiming : public NandChipTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(NandChipTiming, BusyTimeFollowsTheDescription) {
    const TimingCase& tc = GetParam();
    // Moves the clock off zero, so a busy end that forgot to add the current time would not match.
    clk.AdvanceNs(1000);
    uint64_t start = clk.NowNs();
    switch (tc.op) {
    case 0:
        Cmd(0x00);
        Addr5(0, Row(5, 1));
        Cmd(0x30);
        break;
    case 1:
        Cmd(0x80);
        Addr5(0, Row(5, 1));
        Data(0x12);
        Cmd(0x10);
        break;
    case 2:
        Cmd(0x60);
        Row3(Row(5, 0));
        Cmd(0xD0);
        break;
    case 3:
        Cmd(0xFF);
        break;
    case 4:
        Cmd(0x60);
        Row3(Row(5, 0));
        Cmd(0xD0);
        clk.AdvanceNs(10000);
        // The start is taken again because the reset has its own 5000 ns. With the erase sent at
        // 1000 and the reset at 11000, the chip is ready at 16000, long before the erase would
        // have ended at 1501000.
        start = clk.NowNs();
        Cmd(0xFF);
        break;
    }
    EXPECT_EQ(chip.BusyUntilNs(), start + tc.busy_ns);
    EXPECT_FALSE(chip.Ready());
    // Checks both sides of the edge: still busy one nanosecond before the end, ready exactly at
    // it.
    clk.AdvanceTo(start + tc.busy_ns - 1);
    EXPECT_FALSE(chip.Ready());
    clk.AdvanceNs(1);
    EXPECT_TRUE(chip.Ready());
    // In the reset-while-erasing case this shows that the erase was cut off and does not go on in
    // the array.
    EXPECT_TRUE(chip.ArrayReady());
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

// The times are written out here and not taken from the description, so a change to the
// description's timing makes these cases fail.
INSTANTIATE_TEST_SUITE_P(Ops, NandChipTiming,
                         ::testing::Values(TimingCase{"read", 0, 25000}, TimingCase{"program", 1, 200000},
                                           TimingCase{"erase", 2, 1500000}, TimingCase{"reset", 3, 5000},
                                           TimingCase{"reset_busy", 4, 5000}),
                         [](const ::testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ read

TEST_F(NandChipTest, NeverProgrammedPageReadsFF) {
    EXPECT_EQ(ReadPage(100, 7), std::vector<uint8_t>(kPage, 0xFF));
    // Reading a blank page counts as a read of its block but does not put the block among the
    // non-blank ones.
    EXPECT_EQ(chip.Counters(100).reads, 1u);
    EXPECT_EQ(chip.Counters(100).programs, 0u);
    EXPECT_TRUE(chip.NonBlankBlocks().empty());
}

TEST_F(NandChipTest, ReadStartsAtTheColumnAndEndsWithFFPastThePage) {
    const auto d = Pattern(1);
    chip.LoadPageRaw(2, 3, d.data());
    // Four bytes are left from column 2108 to 2111; the fifth and sixth reads run past the page.
    const auto got = ReadPage(2, 3, 2108, 6);
    EXPECT_EQ(got, (std::vector<uint8_t>{d[2108], d[2109], d[2110], d[2111], 0xFF, 0xFF}));
}

TEST_F(NandChipTest, DataOutputDuringReadBusyIsAnError) {
    chip.LoadPageRaw(0, 0, Pattern(2).data());
    Cmd(0x00);
    Addr5(0, Row(0, 0));
    Cmd(0x30);
    // The early read gives 0xFF instead of page data and is counted as one error.
    EXPECT_EQ(Rd(), 0xFF);
    EXPECT_EQ(chip.ProtocolErrors(), 1u);
    EXPECT_EQ(chip.LastProtocolError(), "data output while busy");
}

TEST_F(NandChipTest, RandomDataOutputMovesTheColumn) {
    const auto d = Pattern(3);
    chip.LoadPageRaw(9, 63, d.data());
    // Leaves the column at 4, so the two moves below go forward to 2048 and then back to 10.
    ReadPage(9, 63, 0, 4);
    Cmd(0x05);
    Addr2(2048);
    Cmd(0xE0);
    EXPECT_EQ(ReadBytes(3), (std::vector<uint8_t>{d[2048], d[2049], d[2050]}));
    Cmd(0x05);
    Addr2(10);
    Cmd(0xE0);
    EXPECT_EQ(Rd(), d[10]);
    EXPECT_EQ(chip.Counters(9).reads, 1u) << "05/E0 does not read the array again";
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, ReadCommandWithoutAddressReturnsToDataOutput) {
    const auto d = Pattern(4);
    chip.LoadPageRaw(1, 1, d.data());
    Cmd(0x00);
    Addr5(100, Row(1, 1));
    Cmd(0x30);
    WaitReady();
    EXPECT_EQ(StatusRead(), 0xE0);
    // A lone 00h ends status output. Data goes on at the latched column 100, since the status read
    // used up no page byte.
    Cmd(0x00);
    EXPECT_EQ(ReadBytes(2), (std::vector<uint8_t>{d[100], d[101]}));
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, ReadConfirmWithoutAddressReadsTheLatchedAddressAgain) {
    const auto d = Pattern(5);
    chip.LoadPageRaw(4, 2, d.data());
    ReadPage(4, 2, 7, 3);
    // No address follows, so 30h reads the latched row again and the column goes back to 7,
    // although three bytes were already read out.
    Cmd(0x00);
    Cmd(0x30);
    EXPECT_FALSE(chip.Ready());
    WaitReady();
    EXPECT_EQ(Rd(), d[7]);
    EXPECT_EQ(chip.Counters(4).reads, 2u);
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

// ------------------------------------------------------------------ program

TEST_F(NandChipTest, ProgramStoresThePageAndCounts) {
    const auto d = Pattern(6);
    EXPECT_EQ(Program(17, 5, d), 0xE0);
    // The page is checked twice, in the store and then over the bus, so a fault in either path
    // shows.
    EXPECT_EQ(Raw(17, 5), d);
    EXPECT_EQ(ReadPage(17, 5), d);
    EXPECT_EQ(chip.Counters(17).programs, 1u);
    EXPECT_EQ(chip.PartialPrograms(17, 5), 1u);
    EXPECT_EQ(chip.NonBlankBlocks(), std::vector<uint32_t>{17});
    EXPECT_FALSE(chip.PageErased(17, 5));
    EXPECT_TRUE(chip.PageErased(17, 4));
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, ProgramOnlyClearsBits) {
    EXPECT_EQ(Program(0, 0, {0xF0, 0x3C, 0xFF}), 0xE0);
    // Each stored byte is the AND of both programs: F0 & 0F = 00, 3C & FF = 3C, FF & 81 = 81.
    EXPECT_EQ(Program(0, 0, {0x0F, 0xFF, 0x81}), 0xE0);
    const auto raw = Raw(0, 0);
    EXPECT_EQ(raw[0], 0x00);
    EXPECT_EQ(raw[1], 0x3C);
    EXPECT_EQ(raw[2], 0x81);
    EXPECT_EQ(raw[3], 0xFF) << "bytes not sent stay as the register was cleared: FF";
}

TEST_F(NandChipTest, PartialProgramAtAColumnLeavesTheRestAlone) {
    const auto d = Pattern(7);
    chip.LoadPageRaw(3, 3, d.data());
    // The register is 0xFF outside columns 2048 and 2049, so the pattern loaded earlier stays as
    // it is there.
    EXPECT_EQ(Program(3, 3, {0x00, 0x00}, 2048), 0xE0);
    auto want = d;
    want[2048] = 0x00;
    want[2049] = 0x00;
    EXPECT_EQ(Raw(3, 3), want);
}

TEST_F(NandChipTest, FifthPartialProgramFails) {
    // Four partial programs of one page are allowed. They clear one bit each in columns 0 to 3:
    // FE, FD, FB, F7.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Program(8, 1, {(uint8_t)~(1u << i)}, (uint32_t)i), 0xE0) << i;
    EXPECT_EQ(Program(8, 1, {0x00}, 100), 0xE1);
    EXPECT_EQ(Raw(8, 1)[100], 0xFF) << "the refused program changes nothing";
    // The refused program still counts as a program of the block, four good ones and one failed.
    EXPECT_EQ(chip.Counters(8).programs, 5u);
    // An erase sets the page's partial program count back to zero, so the same program passes
    // afterwards.
    EXPECT_EQ(Erase(8), 0xE0);
    EXPECT_EQ(chip.PartialPrograms(8, 1), 0u);
    EXPECT_EQ(Program(8, 1, {0x00}, 100), 0xE0);
}

TEST_F(NandChipTest, RandomDataInputMovesTheColumnInsideAProgram) {
    Cmd(0x80);
    Addr5(0, Row(12, 9));
    SendData({0x11, 0x22});
    // Inside a program, 85h takes a column alone and keeps the row and the data sent so far.
    Cmd(0x85);
    Addr2(2050);
    SendData({0x33});
    Cmd(0x85);
    Addr2(1);
    // Column 1 already holds 0x22. The register is overwritten, not ANDed: 0x22 & 0x44 would give
    // 0x00, while the test expects 0x44.
    SendData({0x44});
    Cmd(0x10);
    WaitReady();
    EXPECT_EQ(StatusRead(), 0xE0);
    const auto raw = Raw(12, 9);
    EXPECT_EQ(raw[0], 0x11);
    EXPECT_EQ(raw[1], 0x44);
    EXPECT_EQ(raw[2050], 0x33);
    // Three pieces of data but one confirm make one partial program.
    EXPECT_EQ(chip.PartialPrograms(12, 9), 1u);
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, DataBeyondThePageIsDropped) {
    std::vector<uint8_t> d(kPage + 2, 0x00);
    EXPECT_EQ(Program(1, 0, d), 0xE0);
    EXPECT_EQ(Raw(1, 0), std::vector<uint8_t>(kPage, 0x00));
    // Each of the two surplus bytes counts as an error of its own; the confirm still programs the
    // 2112 that fit.
    EXPECT_EQ(chip.ProtocolErrors(), 2u);
    EXPECT_EQ(chip.LastProtocolError(), "data input beyond the end of the page");
}

TEST_F(NandChipTest, WriteProtectBlocksProgramAndErase) {
    // Gives the refused erase below something to leave in place.
    chip.LoadPageRaw(6, 0, Pattern(8).data());
    chip.SetWriteProtect(true);
    // 0x60 is ready and array idle with the not-protected bit clear. The fail bit stays 0, so a
    // caller sees the refusal in bit 0x80 alone.
    EXPECT_EQ(Program(6, 1, {0x00}), 0x60);
    EXPECT_TRUE(chip.PageErased(6, 1));
    EXPECT_EQ(Erase(6), 0x60);
    EXPECT_FALSE(chip.PageErased(6, 0));
    EXPECT_EQ(chip.Counters(6).programs, 0u);
    EXPECT_EQ(chip.Counters(6).erases, 0u);
    chip.SetWriteProtect(false);
    EXPECT_EQ(StatusRead(), 0xE0);
}

// ------------------------------------------------------------------ erase

TEST_F(NandChipTest, EraseRestoresTheWholeBlockOnly) {
    chip.LoadPageRaw(20, 0, Pattern(9).data());
    chip.LoadPageRaw(20, 63, Pattern(10).data());
    chip.LoadPageRaw(21, 0, Pattern(11).data());
    EXPECT_EQ(chip.NonBlankBlocks(), (std::vector<uint32_t>{20, 21}));
    Cmd(0x60);
    // Row(20, 5) = 1285; dropping the low six bits still gives block 20.
    Row3(Row(20, 5));  // page bits are not looked at
    Cmd(0xD0);
    WaitReady();
    EXPECT_EQ(StatusRead(), 0xE0);
    EXPECT_TRUE(chip.BlockErased(20));
    EXPECT_FALSE(chip.BlockErased(21));
    EXPECT_EQ(chip.NonBlankBlocks(), std::vector<uint32_t>{21});
    EXPECT_EQ(chip.Counters(20).erases, 1u);
    EXPECT_EQ(chip.Counters(21).erases, 0u);
}

TEST_F(NandChipTest, LastBlockIsAddressableAndTheNextIsNot) {
    // Row(8191, 63) = 524287 = 0x7FFFF is the last row of the device. Row(8192, 0) below is
    // 0x80000, one past it.
    EXPECT_EQ(Program(8191, 63, {0x5A}), 0xE0);
    EXPECT_EQ(Raw(8191, 63)[0], 0x5A);
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
    Cmd(0x60);
    Row3(Row(8192, 0));
    Cmd(0xD0);
    // A refused erase starts no busy time.
    EXPECT_TRUE(chip.Ready());
    EXPECT_EQ(chip.LastProtocolError(), "row outside the device");
}

// ------------------------------------------------------------------ cache program

TEST_F(NandChipTest, CacheProgramOverlapsThePagePrograms) {
    const auto& t = sim::K9K8G08U0A().timing;
    const auto a = Pattern(12), b = Pattern(13), c = Pattern(14);

    Cmd(0x80);
    Addr5(0, Row(30, 0));
    SendData(a);
    // Base for all the times below. It can be taken once because the cycles in between do not move
    // the clock.
    const uint64_t t0 = clk.NowNs();
    // 15h frees the chip after the short cache time while the array goes on programming, so the
    // next page can be sent meanwhile.
    Cmd(0x15);
    EXPECT_EQ(chip.BusyUntilNs(), t0 + t.t_cache_prog_ns);
    EXPECT_EQ(chip.ArrayBusyUntilNs(), t0 + t.t_prog_ns);
    WaitReady();
    EXPECT_EQ(StatusRead(), 0xC0) << "ready, array still programming";

    Cmd(0x80);
    Addr5(0, Row(30, 1));
    SendData(b);
    Cmd(0x15);
    // The second page waits for the first to finish.
    EXPECT_EQ(chip.BusyUntilNs(), t0 + t.t_prog_ns + t.t_cache_prog_ns);
    // The array takes the pages one after the other: with 200000 ns for a program, the first ends
    // at t0 + 200000 and the second at t0 + 400000.
    EXPECT_EQ(chip.ArrayBusyUntilNs(), t0 + 2 * t.t_prog_ns);
    WaitReady();

    Cmd(0x80);
    Addr5(0, Row(30, 2));
    SendData(c);
    Cmd(0x10);
    // The closing 10h has no cache time. The chip stays busy until all three pages are in the
    // array, at t0 + 600000.
    EXPECT_EQ(chip.BusyUntilNs(), t0 + 3 * t.t_prog_ns);
    EXPECT_EQ(chip.ArrayBusyUntilNs(), chip.BusyUntilNs());
    WaitReady();
    EXPECT_EQ(StatusRead(), 0xE0);
    EXPECT_EQ(Raw(30, 0), a);
    EXPECT_EQ(Raw(30, 1), b);
    EXPECT_EQ(Raw(30, 2), c);
    EXPECT_EQ(chip.Counters(30).programs, 3u);
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, CacheProgramReportsThePreviousPageInBitOne) {
    chip.InjectProgramFail(31, 0);
    Cmd(0x80);
    Addr5(0, Row(31, 0));
    Data(0x00);
    Cmd(0x15);
    WaitReady();
    // The array may still be programming here, so the mask keeps just the two result bits. Bit 0
    // is the failed page 0.
    EXPECT_EQ(StatusRead() & 0x03, 0x01);
    Cmd(0x80);
    Addr5(0, Row(31, 1));
    Data(0x00);
    Cmd(0x10);
    WaitReady();
    // 0xE2 is 0xE0 with bit 1 set: page 1 passed, and the failure of page 0 has moved from bit 0
    // to bit 1.
    EXPECT_EQ(StatusRead(), 0xE2);
}

TEST_F(NandChipTest, ReadWhileCacheProgramRunsIsRefused) {
    Cmd(0x80);
    Addr5(0, Row(32, 0));
    Data(0x00);
    Cmd(0x15);
    WaitReady();
    // The chip is ready here, but a read needs the array, which is still programming. Waiting for
    // ready alone is therefore not enough.
    Cmd(0x00);
    EXPECT_EQ(chip.LastProtocolError(), "command 0x00 while the array is busy");
    WaitArray();
    // The refused command did not disturb the running program: its byte is in the array.
    EXPECT_EQ(ReadPage(32, 0, 0, 1), std::vector<uint8_t>{0x00});
}

// ------------------------------------------------------------------ copy-back

TEST_F(NandChipTest, CopyBackMovesAPageInsideTheChip) {
    const auto d = Pattern(15);
    chip.LoadPageRaw(40, 3, d.data());
    chip.InjectBitFlip(40, 3, 0, 0);  // read errors stay out of the copy
    Cmd(0x00);
    Addr5(0, Row(40, 3));
    // 35h in place of 30h keeps the page in the register for a copy; a 30h read does not allow the
    // 85h that follows.
    Cmd(0x35);
    WaitReady();
    // After a copy-back read, 85h takes the full target address. The second 85h below is inside
    // the program by then and takes a column alone.
    Cmd(0x85);
    Addr5(0, Row(41, 7));
    Cmd(0x85);
    Addr2(2049);
    SendData({0x00});
    Cmd(0x10);
    WaitReady();
    EXPECT_EQ(StatusRead(), 0xE0);
    auto want = d;
    want[2049] = 0x00;
    // The copy matches the stored source, not the flipped output, apart from the byte changed at
    // column 2049.
    EXPECT_EQ(Raw(41, 7), want);
    EXPECT_EQ(Raw(40, 3), d);
    EXPECT_EQ(chip.Counters(40).reads, 1u);
    EXPECT_EQ(chip.Counters(41).programs, 1u);
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, CopyBackNeedsACopyBackRead) {
    chip.LoadPageRaw(40, 3, Pattern(16).data());
    ReadPage(40, 3, 0, 1);
    Cmd(0x85);
    EXPECT_EQ(chip.LastProtocolError(), "copy-back program without a copy-back read");
}

// ------------------------------------------------------------------ bad marks, store

TEST_F(NandChipTest, FactoryBadMarkIsZeroAtTheSpareStartOfPagesZeroAndOne) {
    chip.MarkFactoryBad(77);
    for (uint32_t p : {0u, 1u}) {
        // Reads columns 2047 to 2049, so the mark at 2048 is seen with an untouched byte on each
        // side.
        const auto got = ReadPage(77, p, 2047, 3);
        EXPECT_EQ(got, (std::vector<uint8_t>{0xFF, 0x00, 0xFF})) << p;
    }
    EXPECT_TRUE(chip.PageErased(77, 2));
    EXPECT_EQ(chip.NonBlankBlocks(), std::vector<uint32_t>{77});
    // Marking works on the store directly and does not count as a program.
    EXPECT_EQ(chip.Counters(77).programs, 0u);
}

TEST_F(NandChipTest, RawStoreAccessChecksItsArguments) {
    const auto d = Pattern(17);
    EXPECT_FALSE(chip.LoadPageRaw(8192, 0, d.data()));
    EXPECT_FALSE(chip.LoadPageRaw(0, 64, d.data()));
    // Starts as zeros so the check below can tell that a refused read still fills the buffer with
    // 0xFF.
    std::vector<uint8_t> out(kPage, 0x00);
    EXPECT_FALSE(chip.ReadPageRaw(8192, 0, out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(kPage, 0xFF));
    EXPECT_TRUE(chip.LoadPageRaw(5, 5, d.data()));
    EXPECT_EQ(Raw(5, 5), d);
    // Loading a page of 0xFF makes the block count as erased again, and it leaves the list of
    // non-blank blocks.
    EXPECT_TRUE(chip.LoadPageRaw(5, 5, std::vector<uint8_t>(kPage, 0xFF).data()));
    EXPECT_TRUE(chip.BlockErased(5));
    EXPECT_TRUE(chip.NonBlankBlocks().empty());
}

// ------------------------------------------------------------------ faults

TEST_F(NandChipTest, FailingProgramLeavesAHalfProgrammedPage) {
    chip.InjectProgramFail(50);  // every page of the block
    const std::vector<uint8_t> zeros(kPage, 0x00);
    for (uint32_t p : {0u, 33u}) {
        EXPECT_EQ(Program(50, p, zeros), 0xE1) << p;
        const auto raw = Raw(50, p);
        // kPage / 2 = 1056: the failing program writes columns 0 to 1055 and leaves the rest at
        // 0xFF.
        EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + kPage / 2), std::vector<uint8_t>(kPage / 2, 0x00));
        EXPECT_EQ(std::vector<uint8_t>(raw.begin() + kPage / 2, raw.end()), std::vector<uint8_t>(kPage / 2, 0xFF));
    }
    EXPECT_EQ(Program(51, 0, zeros), 0xE0) << "other blocks program normally";
    // Failed programs are counted too.
    EXPECT_EQ(chip.Counters(50).programs, 2u);
}

TEST_F(NandChipTest, ProgramFailOfOnePage) {
    chip.InjectProgramFail(52, 4);
    EXPECT_EQ(Program(52, 3, {0x00}), 0xE0);
    EXPECT_EQ(Program(52, 4, {0x00}), 0xE1);
    EXPECT_EQ(Program(52, 5, {0x00}), 0xE0);
    EXPECT_EQ(StatusRead(), 0xE0) << "status shows the last operation only";
}

TEST_F(NandChipTest, FailingEraseLeavesTheOddPages) {
    // Page p gets seed 20 + p, which is why page 3 is compared with Pattern(23) below.
    for (uint32_t p = 0; p < 4; ++p) chip.LoadPageRaw(60, p, Pattern(20 + p).data());
    chip.InjectEraseFail(60);
    // The failing erase clears the even pages, keeps the odd ones, and still counts as an erase.
    EXPECT_EQ(Erase(60), 0xE1);
    EXPECT_TRUE(chip.PageErased(60, 0));
    EXPECT_FALSE(chip.PageErased(60, 1));
    EXPECT_TRUE(chip.PageErased(60, 2));
    EXPECT_EQ(Raw(60, 3), Pattern(23));
    EXPECT_EQ(chip.Counters(60).erases, 1u);
}

TEST_F(NandChipTest, BitFlipsShowInTheOutputOnly) {
    const auto d = Pattern(30);
    chip.LoadPageRaw(70, 2, d.data());
    chip.InjectBitFlip(70, 2, 5, 3);
    chip.InjectBitFlip(70, 2, 2100, 7);
    chip.InjectBitFlip(70, 2, kPage, 0);  // outside the page: ignored
    chip.InjectBitFlip(70, 2, 0, 8);      // no such bit: ignored
    auto want = d;
    // Bit 3 is mask 0x08 and bit 7 is mask 0x80.
    want[5] ^= 0x08;
    want[2100] ^= 0x80;
    EXPECT_EQ(ReadPage(70, 2), want);
    // A flip applied to the store would cancel itself on the second read. Here it is put on the
    // output each time.
    EXPECT_EQ(ReadPage(70, 2), want) << "every read";
    EXPECT_EQ(Raw(70, 2), d);
    EXPECT_EQ(ReadPage(70, 1), std::vector<uint8_t>(kPage, 0xFF));
}

TEST_F(NandChipTest, StuckBusyAfterTheFirstBusyCommand) {
    // Arms the fault without making the chip busy; the first command with a busy time sets it off.
    chip.InjectStuckBusy();
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(Rd(), 0xEC) << "ID read makes no busy time";
    Cmd(0xFF);
    EXPECT_FALSE(chip.Ready());
    EXPECT_EQ(chip.BusyUntilNs(), UINT64_MAX);
    clk.AdvanceNs(1000000000ull);
    EXPECT_FALSE(chip.Ready());
    EXPECT_EQ(StatusRead(), 0x80);
    // Neither a reset nor the power cycle below clears the fault.
    Cmd(0xFF);
    EXPECT_FALSE(chip.Ready());
    chip.SetPower(false);
    chip.SetPower(true);
    EXPECT_FALSE(chip.Ready());
}

TEST_F(NandChipTest, StuckBusyFromPowerOn) {
    // With true the chip is busy at once, so even the ID command is refused.
    chip.InjectStuckBusy(true);
    EXPECT_FALSE(chip.Ready());
    EXPECT_EQ(chip.BusyUntilNs(), UINT64_MAX);
    Cmd(0x90);
    EXPECT_EQ(chip.LastProtocolError(), "command 0x90 while busy");
}

// ------------------------------------------------------------------ pins

TEST_F(NandChipTest, UnpoweredChipIgnoresCyclesAndFloats) {
    chip.SetPower(false);
    EXPECT_FALSE(chip.Powered());
    Cmd(0x80);
    Addr5(0, Row(1, 1));
    Data(0x00);
    Cmd(0x10);
    // An unpowered chip shows as ready, so readiness alone does not tell that a chip is there.
    EXPECT_TRUE(chip.Ready());
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(Rd(), 0xFF);
    EXPECT_TRUE(chip.PageErased(1, 1));
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
    chip.SetPower(true);
    EXPECT_TRUE(chip.Ready());
    EXPECT_EQ(StatusRead(), 0xE0);
}

TEST_F(NandChipTest, PowerLossDropsTheSequenceButKeepsTheStore) {
    EXPECT_EQ(Program(2, 2, {0x42}), 0xE0);
    Cmd(0x80);
    Addr5(0, Row(2, 3));
    // Power goes after the address and before the data. The lone data cycle below is then an
    // error, which shows that the sequence did not survive.
    chip.SetPower(false);
    chip.SetPower(true);
    Data(0x00);
    EXPECT_EQ(chip.LastProtocolError(), "data input outside a program");
    EXPECT_EQ(Raw(2, 2)[0], 0x42);
}

TEST_F(NandChipTest, CyclesWhileChipEnableIsHighAreIgnored) {
    Cmd(0x90);
    // The ID command is left waiting for its address. Address 0x20 and command 0x42 would both be
    // errors if the chip saw them.
    chip.SetChipEnable(false);
    Addr(0x20);
    Cmd(0x42);
    EXPECT_EQ(Rd(), 0xFF);
    chip.SetChipEnable(true);
    // The waiting ID read takes this address as if the gap had not been there.
    Addr(0x00);
    EXPECT_EQ(Rd(), 0xEC);
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, EmptySocketFloats) {
    chip.SetPresent(false);
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(ReadBytes(2), (std::vector<uint8_t>{0xFF, 0xFF}));
    Cmd(0x70);
    // Even the status reads 0xFF, which has the fail bit set, unlike the 0xE0 of an idle chip.
    EXPECT_EQ(Rd(), 0xFF);
    EXPECT_TRUE(chip.Ready());
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

// ------------------------------------------------------------------ protocol errors

struct Cycle {
    char kind;  // 'C' command, 'A' address, 'D' data, 'R' read, 'X' CLE and ALE, 'W' wait
    // Not used by kinds R and W.
    uint8_t value;
};

// One sequence that has to cause exactly one error, with the full text the chip reports for it.
struct ErrorCase {
    const char* name;
    std::vector<Cycle> cycles;
    const char* error;
};

class NandChipErrors : public NandChipTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(NandChipErrors, InvalidSequenceIsCountedAndIgnored) {
    // Gives the store a known page, so a refused sequence that still programmed or erased block 0
    // would show.
    chip.LoadPageRaw(0, 0, Pattern(40).data());
    for (const Cycle& c : GetParam().cycles) {
        switch (c.kind) {
        case 'C': Cmd(c.value); break;
        case 'A': Addr(c.value); break;
        case 'D': Data(c.value); break;
        case 'R': Rd(); break;
        case 'X': chip.WriteCycle(true, true, c.value); break;
        case 'W': WaitReady(); break;
        }
    }
    EXPECT_EQ(chip.ProtocolErrors(), 1u);
    EXPECT_EQ(chip.LastProtocolError(), GetParam().error);
    // The store is untouched and the chip still answers.
    EXPECT_EQ(Raw(0, 0), Pattern(40));
    WaitArray();
    // Drops whatever the case left open, such as half an address or the OTP area, so the ID read
    // starts from a clean state.
    Cmd(0xFF);
    WaitReady();
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(Rd(), 0xEC);
}

// Several cases sit right on a limit. Column 40 08 is 0x0840 = 2112, the first past the page. Row
// 00 00 08 is 0x80000 = 8192 * 64, the first past the array. OTP row 30 follows the last page, 29.
// The erase in address_during_erase goes to row 0x40, which is block 1, so the page checked in
// block 0 stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, NandChipErrors,
    ::testing::Values(
        ErrorCase{"unknown_command", {{'C', 0x42}}, "unknown command 0x42"},
        ErrorCase{"confirm_alone", {{'C', 0x30}}, "unknown command 0x30"},
        ErrorCase{"data_when_idle", {{'D', 0x00}}, "data input outside a program"},
        ErrorCase{"address_when_idle", {{'A', 0x00}}, "address cycle outside an address phase"},
        ErrorCase{"read_with_no_output", {{'R', 0}}, "read cycle with no data output"},
        ErrorCase{"cle_and_ale", {{'X', 0x90}}, "CLE and ALE high in the same cycle"},
        ErrorCase{"id_address", {{'C', 0x90}, {'A', 0x20}}, "read ID address 0x20 not supported"},
        ErrorCase{"random_out_without_read", {{'C', 0x05}}, "random data output without a page read"},
        ErrorCase{"short_read_address",
                  {{'C', 0x00}, {'A', 0}, {'A', 0}, {'A', 0}, {'C', 0x30}},
                  "command 0x30 after an incomplete address"},
        ErrorCase{"six_address_cycles",
                  {{'C', 0x00}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}},
                  "too many address cycles"},
        ErrorCase{"row_outside",
                  {{'C', 0x00}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0x08}, {'C', 0x30}},
                  "row outside the device"},
        ErrorCase{"command_during_read",
                  {{'C', 0x00}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'C', 0x30}, {'C', 0x90}},
                  "command 0x90 while busy"},
        ErrorCase{"address_during_erase",
                  {{'C', 0x60}, {'A', 0x40}, {'A', 0}, {'A', 0}, {'C', 0xD0}, {'A', 0}},
                  "address cycle while busy"},
        ErrorCase{"abandoned_program",
                  {{'C', 0x80}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'D', 0}, {'C', 0x60}},
                  "command 0x60 abandons an unfinished sequence"},
        ErrorCase{"status_inside_program",
                  {{'C', 0x80}, {'A', 0}, {'A', 0}, {'C', 0x70}},
                  "status read inside a command sequence"},
        ErrorCase{"read_inside_sequence", {{'C', 0x60}, {'A', 0}, {'R', 0}}, "read cycle inside a command sequence"},
        ErrorCase{"column_outside",
                  {{'C', 0x00}, {'A', 0x40}, {'A', 0x08}, {'A', 0}, {'A', 0}, {'A', 0}, {'C', 0x30}},
                  "column outside the page"},
        ErrorCase{"erase_in_otp", {{'C', 0x29}, {'C', 0x60}}, "command 0x60 not available in the OTP area"},
        ErrorCase{"otp_row_outside",
                  {{'C', 0x29}, {'C', 0x80}, {'A', 0}, {'A', 0}, {'A', 30}, {'A', 0}, {'A', 0}, {'D', 0}, {'C', 0x10}},
                  "row outside the OTP area"}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// A program into a row outside the OTP area sends its data cycles into the
// register, but the confirm writes nothing anywhere.
TEST_F(NandChipTest, RefusedOtpProgramWritesNothing) {
    Cmd(0x29);
    Cmd(0x80);
    // In the OTP area the row is the OTP page number itself, so 31 lies outside pages 0 to 29.
    Addr5(0, 31);
    Data(0x00);
    Cmd(0x10);
    // The refused confirm starts no busy time.
    EXPECT_TRUE(chip.Ready());
    for (uint32_t i = 0; i < 30; ++i) EXPECT_FALSE(chip.OtpPageProgrammed(i)) << i;
}

// ------------------------------------------------------------------ OTP

TEST_F(NandChipTest, OtpPagesProgramOnceAndLiveApartFromTheArray) {
    const auto d = Pattern(50);
    Cmd(0x29);
    EXPECT_TRUE(chip.InOtpArea());
    EXPECT_EQ(Program(0, 3, d), 0xE0);  // row 3 = OTP page 3
    EXPECT_TRUE(chip.OtpPageProgrammed(3));
    EXPECT_EQ(ReadPage(0, 3), d);
    // An OTP page takes a single program, where an array page takes four; the first data stays.
    EXPECT_EQ(Program(0, 3, std::vector<uint8_t>(kPage, 0x00)), 0xE1) << "second program of an OTP page";
    EXPECT_EQ(ReadPage(0, 3), d);
    Cmd(0xFF);  // leaves the OTP area
    WaitReady();
    EXPECT_FALSE(chip.InOtpArea());
    // The same row now means page 3 of array block 0, which was never written.
    EXPECT_EQ(ReadPage(0, 3), std::vector<uint8_t>(kPage, 0xFF));
    EXPECT_TRUE(chip.NonBlankBlocks().empty());
    EXPECT_EQ(chip.Counters(0).programs, 0u);
    std::vector<uint8_t> raw(kPage);
    EXPECT_TRUE(chip.ReadOtpPageRaw(3, raw.data()));
    EXPECT_EQ(raw, d);
    EXPECT_FALSE(chip.ReadOtpPageRaw(30, raw.data()));
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
}

TEST_F(NandChipTest, LoadedOtpPageCountsAsProgrammed) {
    const auto d = Pattern(51);
    // Page 29 is the last one. Loading it directly uses up its single program, so the program
    // below fails.
    EXPECT_TRUE(chip.LoadOtpPageRaw(29, d.data()));
    EXPECT_FALSE(chip.LoadOtpPageRaw(30, d.data()));
    Cmd(0x29);
    EXPECT_EQ(Program(0, 29, {0x00}), 0xE1);
    EXPECT_EQ(ReadPage(0, 29, 0, 4), (std::vector<uint8_t>{d[0], d[1], d[2], d[3]}));
}

// A description with a two-byte OTP entry and its own exit command.
TEST(NandChipDescription, OtpCommandsComeFromTheDescription) {
    // The description is changed before the chip is built from it.
    sim::ChipDescription d = sim::K9K8G08U0A();
    d.otp_entry[0] = 0x29;
    d.otp_entry[1] = 0x17;
    d.otp_entry_len = 2;
    d.otp_exit = 0x04;
    d.otp_pages = 2;
    sim::Clock clk;
    NandChip chip(d, clk);
    chip.WriteCycle(true, false, 0x29);
    // The first entry byte alone does not switch; the area opens with the last one.
    EXPECT_FALSE(chip.InOtpArea());
    chip.WriteCycle(true, false, 0x17);
    EXPECT_TRUE(chip.InOtpArea());
    chip.WriteCycle(true, false, 0x04);
    EXPECT_FALSE(chip.InOtpArea());
    EXPECT_EQ(chip.ProtocolErrors(), 0u);
    chip.WriteCycle(true, false, 0x29);
    // 90h comes where 17h is due, so the half-sent entry is dropped with an error.
    chip.WriteCycle(true, false, 0x90);  // breaks the entry sequence
    EXPECT_FALSE(chip.InOtpArea());
    EXPECT_EQ(chip.LastProtocolError(), "incomplete OTP entry sequence");
}

// The algorithm's OTP step on a chip whose entry takes as many command bytes
// as a device's OTP description can name: reset, entry, page command with the
// full address, then the read (status poll and 00h back to data output) or
// the program; each page is entered again after the next reset.
TEST(NandChipDescription, OtpStepOfTheAlgorithmWithALongEntry) {
    sim::ChipDescription d = sim::K9K8G08U0A();
    const uint8_t entry[14] = {0x29, 0x17, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2A, 0x2B, 0x2C, 0x2D};
    for (unsigned i = 0; i < 14; ++i) d.otp_entry[i] = entry[i];
    d.otp_entry_len = 14;
    sim::Clock clk;
    NandChip chip(d, clk);
    auto cmd = [&](uint8_t c) { chip.WriteCycle(true, false, c); };
    auto adr = [&](uint32_t col, uint32_t row) {
        for (uint8_t a : {(uint8_t)col, (uint8_t)(col >> 8), (uint8_t)row, (uint8_t)(row >> 8), (uint8_t)(row >> 16)})
            chip.WriteCycle(false, true, a);
    };
    // The reset comes first because it leaves the OTP area and ends status output; its busy time
    // has to pass before the entry bytes are sent.
    auto enter = [&] {
        cmd(0xFF);
        clk.AdvanceTo(chip.BusyUntilNs());
        for (uint8_t c : entry) cmd(c);
    };
    const auto data = Pattern(60, 16);
    enter();
    EXPECT_TRUE(chip.InOtpArea());
    cmd(0x80);
    // Column 0x20 of OTP page 7: the 16 bytes fill columns 0x20 to 0x2F.
    adr(0x20, 7);
    for (uint8_t b : data) chip.WriteCycle(false, false, b);
    cmd(0x10);
    clk.AdvanceTo(chip.BusyUntilNs());
    cmd(0x70);
    EXPECT_EQ(chip.ReadCycle(), 0xE0);
    enter();
    cmd(0x00);
    adr(0x20, 7);
    cmd(0x30);
    clk.AdvanceTo(chip.BusyUntilNs());
    cmd(0x70);
    EXPECT_EQ(chip.ReadCycle() & 0x40, 0x40);
    // Without this the reads below would go on giving the status.
    cmd(0x00);
    std::vector<uint8_t> back(16);
    for (auto& b : back) b = chip.ReadCycle();
    EXPECT_EQ(back, data);
    cmd(0xFF);
    EXPECT_FALSE(chip.InOtpArea());
    EXPECT_TRUE(chip.OtpPageProgrammed(7));
    EXPECT_TRUE(chip.NonBlankBlocks().empty());
    EXPECT_EQ(chip.ProtocolErrors(), 0u) << chip.LastProtocolError();
}

// Geometry, ID and timings all come from the description.
TEST(NandChipDescription, SmallChipUsesItsOwnGeometry) {
    sim::ChipDescription d = sim::K9K8G08U0A();
    d.name = "tiny";
    d.blocks = 4;
    d.pages_per_block = 2;
    d.main_bytes = 8;
    d.spare_bytes = 2;
    d.id[0] = 0x98;
    // With an ID of one byte, the second ID read below already gives 0xFF.
    d.id_len = 1;
    d.bad_mark_column = 8;
    d.timing.t_prog_ns = 1000;
    sim::Clock clk;
    NandChip chip(d, clk);
    auto cmd = [&](uint8_t c) { chip.WriteCycle(true, false, c); };
    auto adr = [&](uint8_t a) { chip.WriteCycle(false, true, a); };
    cmd(0x90);
    adr(0x00);
    EXPECT_EQ(chip.ReadCycle(), 0x98);
    EXPECT_EQ(chip.ReadCycle(), 0xFF);
    cmd(0x80);
    for (uint8_t a : {9, 0, 7, 0, 0}) adr(a);  // column 9 of row 7 (block 3, page 1)
    chip.WriteCycle(false, false, 0x12);
    cmd(0x10);
    // The clock has not moved from 0, so the busy end is the program time itself.
    EXPECT_EQ(chip.BusyUntilNs(), 1000u);
    // Ten bytes, main_bytes plus spare_bytes: a raw read fills a whole page of this chip.
    std::vector<uint8_t> raw(10);
    chip.ReadPageRaw(3, 1, raw.data());
    EXPECT_EQ(raw[9], 0x12);
    EXPECT_EQ(chip.NonBlankBlocks(), std::vector<uint32_t>{3});
    chip.MarkFactoryBad(0);
    chip.ReadPageRaw(0, 1, raw.data());
    EXPECT_EQ(raw[8], 0x00);
    // Ends the program's busy time; 80h would be refused before that.
    clk.AdvanceNs(1000);
    cmd(0x80);
    // Row 8 is the first outside 4 blocks of 2 pages. The error is already there after the
    // address, without data or a confirm.
    for (uint8_t a : {0, 0, 8, 0, 0}) adr(a);
    EXPECT_EQ(chip.LastProtocolError(), "row outside the device");
}

}  // namespace
