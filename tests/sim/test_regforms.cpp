// The repeated-access register forms: on the bus and on the simulated FPGA
// each form leaves the hardware, the chips and the device clock exactly as
// the single accesses it stands for, whether the device serves it in bulk or
// one access at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "regaccess.h"
#include "sim/fpga/fpga.h"
#include "sim/programmer.h"
#include "sim/regbus.h"

namespace {

using sim::Fpga;
using sim::RegBus;

constexpr uint32_t kPage = 2112;
// Line bits for register 4, counted from 0xA0: 0xBD - 0xA0 is 29, so this is bit 29, and kAle
// below is bit 28.
constexpr uint32_t kCle = 1u << (0xBD - 0xA0);
constexpr uint32_t kAle = 1u << (0xBC - 0xA0);

// Fills n bytes from a multiplicative generator on wrapping 32-bit arithmetic, taking bits 16 to
// 23 of each state. It is deterministic, so the run with single accesses and the run with forms
// see the same data.
std::vector<uint8_t> Pattern(uint32_t seed, uint32_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 5u;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = (uint8_t)(x >> 16);
    }
    return v;
}

// ------------------------------------------------------------------ the bus

struct Access {
    bool write;
    uint32_t offset;
    int width;
    uint32_t value;
    bool operator==(const Access& o) const {
        return write == o.write && offset == o.offset && width == o.width && value == o.value;
    }
};

// A device without bulk paths: answers `answers` in turn (then 0) and
// records every access.
class Recorder : public sim::RegDevice {
public:
    // The logged value is 0 because a read carries none; the answer given is not in the log.
    uint32_t Read(uint32_t offset, int width) override {
        log.push_back({false, offset, width, 0});
        return next < answers.size() ? answers[next++] : 0;
    }
    void Write(uint32_t offset, int width, uint32_t value) override { log.push_back({true, offset, width, value}); }
    std::vector<Access> log;
    std::vector<uint32_t> answers;
    // Index of the next answer. Clearing the log does not rewind it, so a test that loads new
    // answers from the start must set it to 0 as well.
    size_t next = 0;
};

// Maps one Recorder at a window of 0x40 bytes. The bus is shared between tests, so the window is
// unmapped before the fixture's device goes away.
class RegFormsBus : public ::testing::Test {
protected:
    static constexpr uint32_t kA = 0x40000000u;
    void SetUp() override { RegBus::Get().Map(kA, 0x40, &dev); }
    void TearDown() override { RegBus::Get().Unmap(&dev); }
    Recorder dev;
};

TEST_F(RegFormsBus, DeviceWithoutBulkPathSeesTheSingleAccessesInOrder) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint16_t words[3] = {0x1234, 0xFFFF, 7};
    // The element type decides what one access carries: a byte source gives one 16-bit write per
    // byte, the word source below one per 16-bit word. The address stays the same throughout.
    RegWriteRep16(kA + 2, bytes, 3);
    RegWriteRep16(kA + 2, words, 3);
    // Unlike the repeated form, the block form advances the address by 4 per word and packs bytes
    // with the first one highest: 1, 2, 3, 4 becomes 0x01020304 at offset 8.
    RegWriteBlock32(kA + 8, bytes, 2);
    const std::vector<Access> writes = {{true, 2, 2, 1},      {true, 2, 2, 2},         {true, 2, 2, 3},
                                        {true, 2, 2, 0x1234}, {true, 2, 2, 0xFFFF},    {true, 2, 2, 7},
                                        {true, 8, 4, 0x01020304}, {true, 12, 4, 0x05060708}};
    EXPECT_EQ(dev.log, writes);

    // Write-read pairs: the OR of the reads, stopping at a non-zero read.
    dev.log.clear();
    // The first call below takes 0, 0 and 4 and stops after three pairs of the eight allowed. The
    // second takes 0 and 1.
    dev.answers = {0, 0, 0x4, 0, 0x1};
    // Starts with all bits set to show that the form overwrites the accumulator instead of ORing
    // into what the caller left there.
    u16 acc = 0xFFFF;
    EXPECT_EQ(RegWriteReadRep16(kA + 0x10, kA + 0x12, bytes, 8, &acc, true), 3u);
    EXPECT_EQ(acc, 0x4);
    // Goes on with the fourth byte, as a caller resuming after a stop would. The result is 1 and
    // not 5, so nothing is carried over from the first call.
    EXPECT_EQ(RegWriteReadRep16(kA + 0x10, kA + 0x12, bytes + 3, 2, &acc, false), 2u);
    EXPECT_EQ(acc, 0x1);
    ASSERT_EQ(dev.log.size(), 10u);
    // Five pairs make ten log entries, the write at each even index and its read right after it.
    // This proves the form interleaves them and does not send the writes first.
    for (size_t i = 0; i < 5; ++i) {
        const uint8_t v = bytes[i];
        EXPECT_TRUE((dev.log[2 * i] == Access{true, 0x10, 2, v})) << i;
        EXPECT_TRUE((dev.log[2 * i + 1] == Access{false, 0x12, 2, 0})) << i;
    }

    // Polls: while the mask holds, up to the count.
    struct PollCase {
        std::vector<uint32_t> answers;
        uint32_t mask, max;
        uint32_t reads, last;
    };
    // The first case reads 0x101 twice, where the masked value is 1, then 0x100, where it is 0:
    // three reads. The last value comes back unmasked, as 0x100.
    const PollCase polls[] = {
        {{0x101, 0x101, 0x100}, 0xFF, 10, 3, 0x100},  // ends when the mask clears
        {{1, 1, 1, 1}, 0xFF, 2, 2, 1},                // ends at the count
        {{0x80}, 0x80, 0, 0, 0xDEAD},                 // no read at all
    };
    for (const PollCase& c : polls) {
        dev.log.clear();
        dev.answers = c.answers;
        // The write-read pairs above used up five answers, so without this the first case would
        // begin beyond its own list.
        dev.next = 0;
        // A marker value: with a count of 0 the form makes no read and must leave the caller's
        // variable alone.
        u32 last = 0xDEAD;
        EXPECT_EQ(RegPollWhile32(kA + 0x20, c.mask, c.max, &last), c.reads);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(dev.log.size(), c.reads);
    }
}

TEST_F(RegFormsBus, FormLeavingTheWindowFaultsAtTheAccessThatLeavesIt) {
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Three words from 0x38: the third lies past the window's end.
    try {
        RegWriteBlock32(kA + 0x38, bytes, 3);
        FAIL() << "no fault";
    } catch (const sim::SimFault& e) {
        EXPECT_EQ(std::string(e.what()), std::string(RegBus::kErrUnmappedWrite) + "0x40000040");
    }
    // The words before the fault have already reached the device; a form is not checked as a whole
    // before it starts.
    EXPECT_EQ(dev.log, (std::vector<Access>{{true, 0x38, 4, 0x01020304}, {true, 0x3C, 4, 0x05060708}}));
    // A misaligned data register faults at its first access.
    dev.log.clear();
    EXPECT_THROW(RegWriteRep16(kA + 1, bytes, 4), sim::SimFault);
    EXPECT_TRUE(dev.log.empty());
}

// ------------------------------------------------------------------ the FPGA

// Everything a form could change, taken after a scenario.
struct Outcome {
    uint64_t clock_ns = 0;
    uint64_t gang_writes = 0, gang_reads = 0;
    uint16_t cmp_value = 0;
    std::vector<uint16_t> read_back;
    std::vector<unsigned> protocol_errors;
    std::vector<std::vector<uint8_t>> pages;
    std::vector<uint32_t> answers;  // what the scenario's forms returned
    // Compares every field, so a field added to Outcome must be added here too or its differences
    // go unseen.
    bool operator==(const Outcome& o) const {
        return clock_ns == o.clock_ns && gang_writes == o.gang_writes && gang_reads == o.gang_reads &&
               cmp_value == o.cmp_value && read_back == o.read_back && protocol_errors == o.protocol_errors &&
               pages == o.pages && answers == o.answers;
    }
};

// Runs a scenario on a fresh simulated programmer. Data, Compare and Poll choose between a form
// and its single accesses by `forms`, while the other helpers use single accesses in both runs, so
// a difference in the Outcome comes from the forms.
class RegFormsFpga : public ::testing::Test {
protected:
    static RegAddr At(uint32_t ofs) { return Fpga::kBase + ofs; }
    Fpga& f() { return prog->fpga(); }
    void Make(uint16_t version = 0xF116) {
        // Destroys the old programmer first; assigning the new one directly would construct it
        // while the old one still exists.
        prog.reset();
        sim::ProgrammerConfig cfg;
        cfg.fpga_version = version;
        cfg.fpga_revision = 5;
        prog = std::make_unique<sim::Programmer>(cfg);
        // The chips answer only while supply 1 is on.
        prog->host().Supply1Set(330, 1);
        prog->host().PinLevelSet(8, 0, 0, 0);  // CE low
        RegWrite16(At(Fpga::kCmpMask), 0xFF00);
    }
    void Lines(uint32_t bits) { RegWrite32(Fpga::RegAddrOf(4), bits); }
    // One gang port write with the given lines raised. They are dropped again at once so that
    // later port accesses count as data.
    void Cycle(uint32_t lines, uint8_t v) {
        Lines(lines);
        RegWrite16(At(Fpga::kGangPort), v);
        Lines(0);
    }
    // Five address cycles: two zero column bytes, then the row with its low byte first. Row 450
    // (0x1C2) goes out as 0, 0, 0xC2, 0x01, 0x00.
    void Addr5(uint32_t row) {
        for (uint32_t b : {0u, 0u, row, row >> 8, row >> 16}) Cycle(kAle, (uint8_t)b);
    }

    // The forms, or the single accesses they stand for.
    void Data(const std::vector<uint8_t>& d) {
        if (forms) {
            RegWriteRep16(At(Fpga::kGangPort), d.data(), (u32)d.size());
            return;
        }
        for (uint8_t b : d) RegWrite16(At(Fpga::kGangPort), b);
    }
    void Compare(const std::vector<uint8_t>& d, bool stop) {
        // With `stop`, a difference ends one round and the next resumes at the byte after it. If
        // the only difference in 2112 bytes is at byte 1500, the first round does 1501 pairs and
        // the second the other 611. The loop ends only because each round does at least one pair.
        for (u32 i = 0; i < d.size();) {
            u16 m = 0;
            u32 k = 0;
            if (forms) {
                k = RegWriteReadRep16(At(Fpga::kCmpValue), At(Fpga::kGangPort), d.data() + i, (u32)d.size() - i, &m, stop);
            } else {
                while (i + k < d.size()) {
                    // k is counted up before the read is judged, so the pair that shows the
                    // difference is included, as in the form's return value.
                    RegWrite16(At(Fpga::kCmpValue), d[i + k++]);
                    const u16 r = RegRead16(At(Fpga::kGangPort));
                    m = (u16)(m | r);
                    if (r && stop) break;
                }
            }
            i += k;
            // The position reached and the mask are recorded for each round, so stopping at a
            // different byte shows up even when the masks agree.
            out.answers.push_back(i);
            out.answers.push_back(m);
        }
    }
    void Poll(uint32_t max) {
        u32 last = 0, n = 0;
        if (forms) {
            n = RegPollWhile32(At(Fpga::kSmCtrl), 0xFF, max, &last);
        } else {
            while (n < max) {
                last = RegRead32(At(Fpga::kSmCtrl));
                // The read that finds the low byte clear counts too, matching what the form
                // returns.
                ++n;
                if ((last & 0xFF) == 0) break;
            }
        }
        out.answers.push_back(n);
        out.answers.push_back(last);
    }

    Outcome Run(const std::function<void()>& scenario, bool with_forms, uint32_t row) {
        Make();
        forms = with_forms;
        // Compare and Poll append to the answers, so those of the previous run must go first.
        out = Outcome();
        scenario();
        // An absolute reading, so the two runs compare equal only if both start from the same
        // clock value.
        out.clock_ns = sim::DeviceClock().NowNs();
        out.gang_writes = f().GangWrites();
        out.gang_reads = f().GangReads();
        out.cmp_value = f().CompareValue();
        for (unsigned d = 0; d < 4; ++d) {
            out.read_back.push_back(f().ReadBack(d));
            out.protocol_errors.push_back(prog->chip(d)->ProtocolErrors());
            std::vector<uint8_t> p(kPage);
            // A row number holds the block above and the page below, 64 pages to a block: row 450
            // is block 7, page 2.
            prog->chip(d)->ReadPageRaw(row / 64, row % 64, p.data());
            out.pages.push_back(p);
        }
        return out;
    }

    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Each scenario once with single accesses and once with the forms.
    void ExpectFormsMatchSingles(const std::vector<Case>& cases, uint32_t row) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome single = Run(c.run, false, row);
            const Outcome formed = Run(c.run, true, row);
            // These fields are compared one by one so that a failure prints their values; the last
            // check covers all fields but only reports true or false.
            EXPECT_EQ(formed.clock_ns, single.clock_ns);
            EXPECT_EQ(formed.answers, single.answers);
            EXPECT_EQ(formed.protocol_errors, single.protocol_errors);
            EXPECT_TRUE(formed == single);
        }
    }

    // Null until Make has run, so f() and the scenarios may be used only from within Run.
    std::unique_ptr<sim::Programmer> prog;
    bool forms = false;
    Outcome out;
};

TEST_F(RegFormsFpga, GangPortFormsMatchTheSingleAccesses) {
    const uint32_t row = 7 * 64 + 2;
    const auto page = Pattern(1, kPage);
    // Nine bytes more than a page, for the scenarios that run past its end.
    auto longer = Pattern(2, kPage + 9);
    // A programmed page read back into the page registers (socket 3's chip
    // with a flipped bit); `wait` false leaves the chips busy with the read.
    auto read_page = [&](bool wait) {
        Cycle(kCle, 0x80);
        Addr5(row);
        for (uint8_t b : page) RegWrite16(At(Fpga::kGangPort), b);
        Cycle(kCle, 0x10);
        // Gives the program time to finish, so that the flip lands in the programmed page before
        // the read loads it.
        sim::DeviceClock().AdvanceNs(400000);
        prog->chip(1)->InjectBitFlip(row / 64, row % 64, 1500, 3);
        Cycle(kCle, 0x00);
        Addr5(row);
        Cycle(kCle, 0x30);
        if (wait) sim::DeviceClock().AdvanceNs(100000);
    };
    const std::vector<Case> cases = {
        {"program", [&] { Cycle(kCle, 0x80); Addr5(row); Data(page); Cycle(kCle, 0x10); }},
        {"program past the page end", [&] { Cycle(kCle, 0x80); Addr5(row); Data(longer); Cycle(kCle, 0x10); }},
        {"data outside a program", [&] { Data(page); }},
        {"program with per-DUT data",
         [&] {
             Cycle(kCle, 0x80);
             Addr5(row);
             RegWrite16(Fpga::RegAddrOf(7), 0xFFFF);
             // The four data registers get 0x00, 0x11, 0x22 and 0x33, so each socket has its own
             // value.
             for (unsigned d = 0; d < 4; ++d) RegWrite16(Fpga::RegAddrOf(d), (u16)(0x11 * d));
             Data(Pattern(3, 40));
             // Switches back in the middle of the same page program, so one program covers both
             // modes: 40 bytes, then 100.
             RegWrite16(Fpga::RegAddrOf(7), 0);
             Data(Pattern(4, 100));
             Cycle(kCle, 0x10);
         }},
        {"program, one socket inactive",
         [&] { f().SetSocketActive(2, false); Cycle(kCle, 0x80); Addr5(row); Data(page); Cycle(kCle, 0x10); }},
        {"compare to the first difference", [&] { read_page(true); Compare(page, true); }},
        {"compare whole", [&] { read_page(true); Compare(page, false); }},
        {"compare past the page end", [&] { read_page(true); Compare(longer, true); }},
        {"compare while the chips are busy", [&] { read_page(false); Compare(page, true); }},
        {"compare, per-DUT mode",
         [&] {
             read_page(true);
             RegWrite32(Fpga::RegAddrOf(26), 0x08);
             Compare(Pattern(5, 64), true);
         }},
        {"compare, stuck compare bits",
         [&] {
             read_page(true);
             f().SetStuckBits(Fpga::kCmpValue, 0x01, 0x01);
             Compare(page, true);
         }},
        {"compare, one socket inactive, one deselected",
         [&] {
             read_page(true);
             // Done after read_page, so the page was programmed and read with all sockets taking
             // part.
             f().SetSocketActive(3, false);
             prog->chip(0)->SetChipEnable(false);
             Compare(page, true);
         }},
        {"compare of a status byte", [&] { read_page(true); Cycle(kCle, 0x70); Compare({0xC0, 0xC0, 0x40}, true); }},
    };
    ExpectFormsMatchSingles(cases, row);
}

TEST_F(RegFormsFpga, SequencerPollCostsWhatTheSingleReadsCost) {
    const uint32_t row = 64 * 3 + 1;
    const auto page = Pattern(6, kPage);
    // A page program through the sequencer: slot words, page RAM, start.
    auto start = [&](uint32_t busy_wait) {
        for (uint32_t k = 0; k < 5; ++k) {
            // Slots 0 and 1 are the zero column bytes, slots 2 to 4 the row bytes from the lowest.
            // Row 193 gives 0xC1 in slot 2 and 0 in the rest; the test on k also keeps k - 2 from
            // wrapping.
            const uint32_t b = k < 2 ? 0u : (row >> (8 * (k - 2))) & 0xFF;
            // The multiplication copies the byte into all four bytes of the word: 0xC1 becomes
            // 0xC1C1C1C1.
            f().SetRamWord(Fpga::kPageBuf2 + 4 * k, b * 0x01010101u);
        }
        RegWriteBlock32(At(Fpga::kBram), page.data(), kPage / 4);
        RegWrite32(At(Fpga::kSmCount), 0x315);
        RegWrite32(At(Fpga::kSmStartAddr), kPage);
        RegWrite32(At(Fpga::kSmSwitch1), 0xFF);
        RegWrite32(At(Fpga::kSmBusyWait), busy_wait);
        // The start comes last, once slots, page data and settings are in place. Poll then reads
        // this same register until its low byte is 0.
        RegWrite32(At(Fpga::kSmCtrl), 0x100);
    };
    // The large count leaves room for the sequencer to finish. The case with 777 and 5 splits one
    // wait over three polls, so a form that ends at its count must leave the clock where the next
    // poll can carry on.
    const std::vector<Case> cases = {
        {"until done", [&] { start(0); Poll(1000001); }},
        {"with a busy wait", [&] { start(48 * 300); Poll(1000001); }},
        {"count runs out first", [&] { start(0); Poll(777); Poll(5); Poll(1000001); }},
        {"hung sequencer", [&] { f().SetSequencerHang(true); start(0); Poll(123457); }},
        {"idle", [&] { Poll(1000); }},
    };
    ExpectFormsMatchSingles(cases, row);
}

}  // namespace
