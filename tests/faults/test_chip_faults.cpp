// The chip model's silent faults, seen from the bus: a program that passes
// but does not stick, an erase that passes but leaves bits, a block that wears
// out, a page that reads differently each time, a chip that hangs at one page.
// Each checks the status the chip gives, what the array holds and the
// block's counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/nand/nand_chip.h"

namespace {

using sim::NandChip;

constexpr uint32_t kPage = 2112;
constexpr uint32_t kPpb = 64;
constexpr uint8_t kFail = NandChip::kStatusFail;
constexpr uint8_t kReady = NandChip::kStatusReady;

std::vector<uint8_t> Pattern(uint32_t seed) {
    std::vector<uint8_t> v(kPage);
    uint32_t x = seed * 2654435761u + 7u;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = (uint8_t)(x >> 16);
    }
    return v;
}

class ChipFaults : public ::testing::Test {
protected:
    sim::Clock clk;
    NandChip chip{sim::K9K8G08U0A(), clk};

    void Cmd(uint8_t c) { chip.WriteCycle(true, false, c); }
    void Addr(uint8_t a) { chip.WriteCycle(false, true, a); }
    void Addr5(uint32_t block, uint32_t page) {
        const uint32_t row = block * kPpb + page;
        for (uint8_t a : {(uint8_t)0, (uint8_t)0, (uint8_t)row, (uint8_t)(row >> 8), (uint8_t)(row >> 16)}) Addr(a);
    }
    void Wait() { clk.AdvanceTo(chip.ArrayBusyUntilNs()); }
    uint8_t Status() {
        Cmd(NandChip::kCmdStatus);
        return chip.ReadCycle();
    }
    // 80h, address, data, 10h; the status after the chip is ready.
    uint8_t Program(uint32_t block, uint32_t page, const std::vector<uint8_t>& data) {
        Cmd(NandChip::kCmdProgram1);
        Addr5(block, page);
        for (uint8_t v : data) chip.WriteCycle(false, false, v);
        Cmd(NandChip::kCmdProgram2);
        Wait();
        return Status();
    }
    uint8_t Erase(uint32_t block) {
        Cmd(NandChip::kCmdErase1);
        const uint32_t row = block * kPpb;
        for (uint8_t a : {(uint8_t)row, (uint8_t)(row >> 8), (uint8_t)(row >> 16)}) Addr(a);
        Cmd(NandChip::kCmdErase2);
        Wait();
        return Status();
    }
    // 00h, address, 30h and the whole page out.
    std::vector<uint8_t> Read(uint32_t block, uint32_t page) {
        Cmd(NandChip::kCmdRead1);
        Addr5(block, page);
        Cmd(NandChip::kCmdRead2);
        Wait();
        std::vector<uint8_t> v(kPage);
        for (auto& b : v) b = chip.ReadCycle();
        return v;
    }
    std::vector<uint8_t> Stored(uint32_t block, uint32_t page) {
        std::vector<uint8_t> v(kPage);
        chip.ReadPageRaw(block, page, v.data());
        return v;
    }
    void SetUp() override { ASSERT_EQ(chip.ProtocolErrors(), 0u); }
    void TearDown() override { EXPECT_EQ(chip.ProtocolErrors(), 0u) << chip.LastProtocolError(); }
};

TEST_F(ChipFaults, ProgramThatDoesNotStickPassesAndKeepsOnlyTheKeptBytes) {
    struct Case {
        uint32_t block;
        int fault_page;  // -1: every page of the block
        uint32_t kept;
    };
    for (const Case c : {Case{20, 5, 0}, Case{21, 5, 1000}, Case{22, -1, 2111}}) {
        SCOPED_TRACE(c.kept);
        const uint32_t block = c.block;
        chip.InjectProgramNoStick(block, c.fault_page, c.kept);
        const std::vector<uint8_t> data = Pattern(block);
        EXPECT_EQ(Program(block, 5, data), kReady | NandChip::kStatusArrayReady | NandChip::kStatusNotProtected);
        std::vector<uint8_t> want(kPage, 0xFF);
        std::copy(data.begin(), data.begin() + c.kept, want.begin());
        EXPECT_EQ(Stored(block, 5), want);
        EXPECT_EQ(chip.PartialPrograms(block, 5), 1u);
        EXPECT_EQ(chip.Counters(block).programs, 1u);
        // Another page of the block: untouched by a one-page fault.
        EXPECT_EQ(Program(block, 6, data) & kFail, 0);
        EXPECT_EQ(Stored(block, 6), c.fault_page < 0 ? want : data);
    }
}

TEST_F(ChipFaults, EraseThatLeavesBitsPassesAndKeepsThePagesProgrammedBits) {
    const std::vector<uint8_t> a = Pattern(1), b = Pattern(2);
    chip.InjectEraseLeavesBits(30, 7);
    EXPECT_EQ(Program(30, 7, a) & kFail, 0);
    EXPECT_EQ(Program(30, 8, b) & kFail, 0);
    EXPECT_EQ(Erase(30) & kFail, 0);
    EXPECT_EQ(Stored(30, 7), a);
    EXPECT_TRUE(chip.PageErased(30, 8));
    // The chip counts the erase as one: the next program is the first again.
    EXPECT_EQ(chip.PartialPrograms(30, 7), 0u);
    EXPECT_EQ(chip.Counters(30).erases, 1u);
    // Every page of a block.
    chip.InjectEraseLeavesBits(31);
    EXPECT_EQ(Program(31, 0, a) & kFail, 0);
    EXPECT_EQ(Program(31, 63, b) & kFail, 0);
    EXPECT_EQ(Erase(31) & kFail, 0);
    EXPECT_EQ(Stored(31, 0), a);
    EXPECT_EQ(Stored(31, 63), b);
}

TEST_F(ChipFaults, BlockWearsOutAfterItsErases) {
    const std::vector<uint8_t> a = Pattern(3);
    chip.InjectWearOut(40, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Program(40, 0, a) & kFail, 0) << i;
        EXPECT_EQ(Erase(40) & kFail, 0) << i;
        EXPECT_TRUE(chip.BlockErased(40));
    }
    EXPECT_EQ(Program(40, 0, a) & kFail, 0);
    // The third erase fails and changes nothing; so does every program after it.
    EXPECT_EQ(Erase(40) & kFail, kFail);
    EXPECT_EQ(Stored(40, 0), a);
    EXPECT_EQ(Program(40, 1, a) & kFail, kFail);
    EXPECT_TRUE(chip.PageErased(40, 1));
    EXPECT_EQ(Erase(40) & kFail, kFail);
    EXPECT_EQ(chip.Counters(40).erases, 4u);
    EXPECT_EQ(chip.Counters(40).programs, 4u);
    // Other blocks are not worn.
    EXPECT_EQ(Erase(41) & kFail, 0);
}

TEST_F(ChipFaults, UnstablePageReadsDifferentlyEveryTime) {
    const std::vector<uint8_t> a = Pattern(4);
    ASSERT_EQ(Program(50, 9, a) & kFail, 0);
    chip.InjectUnstableRead(50, 9, 3);
    std::vector<std::vector<uint8_t>> reads;
    for (int i = 0; i < 4; ++i) {
        reads.push_back(Read(50, 9));
        unsigned flipped = 0;
        for (uint32_t k = 0; k < kPage; ++k) flipped += (unsigned)__builtin_popcount(reads.back()[k] ^ a[k]);
        EXPECT_EQ(flipped, 3u) << i;
    }
    for (int i = 1; i < 4; ++i) EXPECT_NE(reads[i], reads[i - 1]) << i;
    EXPECT_EQ(Stored(50, 9), a);
    EXPECT_EQ(Read(50, 10), std::vector<uint8_t>(kPage, 0xFF));
    EXPECT_EQ(chip.Counters(50).reads, 5u);
}

TEST_F(ChipFaults, ChipHangsAtOnePageAndStaysBusy) {
    const std::vector<uint8_t> a = Pattern(5);
    chip.InjectStuckBusyAt(60, 32);
    EXPECT_EQ(Program(60, 31, a) & kFail, 0);
    Cmd(NandChip::kCmdProgram1);
    Addr5(60, 32);
    for (uint8_t v : a) chip.WriteCycle(false, false, v);
    Cmd(NandChip::kCmdProgram2);
    clk.AdvanceNs(1000000000ull);
    EXPECT_FALSE(chip.Ready());
    EXPECT_EQ(chip.BusyUntilNs(), UINT64_MAX);
    EXPECT_EQ(Status() & kReady, 0);
    // A reset does not bring it back; the page kept nothing.
    Cmd(NandChip::kCmdReset);
    EXPECT_FALSE(chip.Ready());
    EXPECT_TRUE(chip.PageErased(60, 32));
    EXPECT_EQ(chip.Counters(60).programs, 2u);
}

TEST_F(ChipFaults, ChipHangsAtAReadOfThePageToo) {
    chip.InjectStuckBusyAt(61, 3);
    Read(61, 2);
    EXPECT_TRUE(chip.Ready());
    Cmd(NandChip::kCmdRead1);
    Addr5(61, 3);
    Cmd(NandChip::kCmdRead2);
    clk.AdvanceNs(1000000000ull);
    EXPECT_FALSE(chip.Ready());
}

TEST_F(ChipFaults, FaultsOutsideTheChipAreIgnored) {
    chip.InjectProgramNoStick(8192, 0);
    chip.InjectProgramNoStick(1, 64);
    chip.InjectEraseLeavesBits(9000);
    chip.InjectWearOut(8192, 0);
    chip.InjectUnstableRead(1, 64);
    chip.InjectUnstableRead(1, 1, 0);
    chip.InjectUnstableRead(1, 1, 65);
    chip.InjectStuckBusyAt(8192, 0);
    const std::vector<uint8_t> a = Pattern(6);
    EXPECT_EQ(Program(1, 1, a) & kFail, 0);
    EXPECT_EQ(Read(1, 1), a);
    EXPECT_EQ(Erase(1) & kFail, 0);
    EXPECT_TRUE(chip.BlockErased(1));
}

}  // namespace
