// Simulated programmer FPGA: registers by index, the socket control and mode
// registers, the version word, the data ports, the page RAMs and the NAND
// side (control lines, gang and single port cycles to the chips, hardware
// compares, per-DUT data and read-back registers).
//
// Address map (B = kBase; all accesses big-endian, a register is accessed at
// its own address with its own width):
//   B + 0x000C          scope pin register (u16)
//   B + 0x0080..0x00FF  sequencer registers (control B + 0x80, count 0x84,
//                       start address 0x88, compare result 0x8C, switch
//                       registers 0x90/0x94/0x98, pin function 0xA0, bit-error
//                       count 0xA4, ext-pin levels 0xA8, busy wait 0xAC,
//                       streaming offset 0xB0)
//   B + 0x0100 + 4 i    FPGA register i (0..31)
//   B + 0x0250          stream page-RAM address register
//   B + 0x0300          gang port: a write is one WE strobe on every active
//                       socket, a read one RE strobe returning the mismatch mask
//   B + 0x0304          single port: one cycle on the selected socket only
//   B + 0x0308/0x030C   compare value / compare mask (mask bit set = bit ignored)
//   B + 0x0400          auxiliary base
//   B + 0x10000         page RAM (8 KiB), B + 0x12000 page buffer 2 (address
//                       slots), B + 0x14000 second page RAM (8 KiB),
//                       B + 0x16000 bit-error record table (255 x u32),
//                       B + 0x18000 Flux-Stride page RAM (0x4800 bytes; its
//                       second half from B + 0x1A400)
//
// The data bus has pull-ups: data lines nothing drives read 1. An 8-bit chip
// drives bits 0..7 only, so bits 8..15 of its read-back read 1; an empty or
// unpowered socket (and a socket whose CE is high) reads 0xFFFF, so it fails
// any compare against a value with a 0 bit in a compared position (an ID
// compare in particular).
//
// Chip enable of DUT d: in legacy NAND mode (register 26 bit 0x10) register 4
// bit d (set = high); with DUT-specific pins enabled (register 5 bits 0x4000
// and 0x0004) bit 16 + d of the ext-pin level register; otherwise the level the
// host last set on the CE pin (pin 8, through on_pin_level), high at start.
//
// CLE and ALE: the register 4 bits of the adapter's CLE and ALE pins
// (bit pin - 0xA0; default pins 0xBD and 0xBC); in legacy mode bits 0x10 and 0x20.
//
// Timing: every processor access to the FPGA (a register, the page RAMs, a
// port) takes the access time of its chip select, which the memory
// controller sets from its wait states (sim/mpc8xx.h; 100 ns at the board's 3
// wait states, and so until told otherwise). A gang or single port cycle is
// such an access with one NAND strobe in it: it takes the access time, at
// least 25 ns. A port read while a chip of the cycle is busy first advances
// the clock to min(now + 1 us, the latest busy end of those chips): the
// engine's poll loop. Bulk forms of these accesses cost what the single
// accesses would.
//
// Page sequencer (accelerated FPGAs 0xF110, 0xF111, 0xF116, 0xF112, 0xF117):
// a start bit in the control register (0x100 program, 0x200/0x400 compare)
// runs one page on every active socket. The bus cycles (25 ns each, plus
// 10 ns, one FPGA clock, per wait state in bits 12..14 of the count register)
// are sent from the start: the command, the address cycles of slot 0 (or slot
// 1 for the second half) of page buffer 2 (byte d of each slot word goes to
// DUT d), then for a program the page data from the page RAM and 0x10, for a
// compare 0x30 when the count register asks for the two-cycle read. The
// sequencer sends them beside the processor: they take the chips' time, not
// the processor's, which goes on after its own access (so a page-RAM fill of
// the other half overlaps them and the chips' busy time). The status byte
// then reads busy (bit 0) until the chips are ready (R/B) and, for the
// busy-wait register's delay, at least that long; every read of the control
// register is a processor access (above). A compare reads the page when the
// chips are ready, and stays busy until the page has come out; it compares
// the page with the page RAM under the compare mask
// register: SM_COMP_Q_REG bit d = DUT d differed, bit-error count byte d (or
// nibble d on FPGAs without the record table) = its differing bits, and on
// 0xF116/0xF117 one record per differing bus word (word << 16 | count of DUT d
// in nibble d) in the table at B + 0x16000. An interleaved verify (count
// register 0x20) reads and compares the programmed page the same way. A chip
// still busy 2 ms after the start is given up: its bit 4 + d is set and the
// sequencer ends (bit 0 clear). The reset bit ends any page and clears the
// status at once; the compare result and the bit-error count are cleared when
// the reset bit is released at least one microsecond (a tick of the
// controller's timer) after it was set, so a short reset pulse keeps them.
//
// Page data: on Flux-Stride FPGAs at B + 0x18000 + the streaming offset
// (modulo 0x4800); otherwise the first half at B + 0x10000, the second half
// (start register bit 0x20000000) at B + 0x14000 from revision 4, else at
// B + 0x11000.
//
// While a switch register is non-zero the NAND bus belongs to the sequencer:
// a processor cycle on the gang or single port then is a fault (SimFault), as
// is one while the sequencer runs, a start while it runs or without the bus,
// and a start on an FPGA without a sequencer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "sim/clock.h"
#include "sim/regbus.h"
#include "types.h"

namespace sim {

class NandChip;
class Controller;

class Fpga : public RegDevice {
public:
    // Address map of the FPGA window (B = kBase).
    static constexpr uint32_t kBase = 0xFA400000u;
    static constexpr uint32_t kSize = 0x20000u;
    static constexpr uint32_t kScopePin = 0x000C;
    static constexpr uint32_t kSeqBase = 0x0080;  // sequencer registers 0x80..0xFF
    static constexpr uint32_t kSeqEnd = 0x0100;
    static constexpr uint32_t kRegBase = 0x0100;  // register i at kRegBase + 4 i
    static constexpr uint32_t kNumRegs = 32;
    static constexpr uint32_t kStreamBramAddr = 0x0250;
    static constexpr uint32_t kGangPort = 0x0300;
    static constexpr uint32_t kSinglePort = 0x0304;
    static constexpr uint32_t kCmpValue = 0x0308;
    static constexpr uint32_t kCmpMask = 0x030C;
    static constexpr uint32_t kAuxBase = 0x0400;

    // Sequencer registers (offsets from B).
    static constexpr uint32_t kSmCtrl = 0x80;
    static constexpr uint32_t kSmCount = 0x84;
    static constexpr uint32_t kSmStartAddr = 0x88;
    static constexpr uint32_t kSmCompQ = 0x8C;
    static constexpr uint32_t kSmSwitch1 = 0x90;
    static constexpr uint32_t kSmSwitch2 = 0x94;
    static constexpr uint32_t kSmSwitch3 = 0x98;
    static constexpr uint32_t kSmPinFunc = 0xA0;
    static constexpr uint32_t kSmBitErr = 0xA4;
    static constexpr uint32_t kExtPinLevels = 0xA8;
    static constexpr uint32_t kSmBusyWait = 0xAC;
    static constexpr uint32_t kSmStreamOfs = 0xB0;

    // Page RAMs and tables (offsets from B).
    static constexpr uint32_t kRamBase = 0x10000;
    static constexpr uint32_t kBram = 0x10000;
    static constexpr uint32_t kPageBuf2 = 0x12000;
    static constexpr uint32_t kBram3 = 0x14000;
    static constexpr uint32_t kBitErrTable = 0x16000;
    static constexpr uint32_t kQsBram = 0x18000;
    static constexpr uint32_t kQsBram2 = 0x1A400;
    static constexpr uint32_t kQsBramSize = 0x4800;
    static constexpr uint32_t kBitErrRecords = 255;

    // A sequencer page whose data run past the end of the page RAM.
    static constexpr const char* kErrPastPageRam = "fpga: sequencer transfer past the page RAM";

    static constexpr uint64_t kCycleNs = 25;
    static constexpr uint64_t kPollNs = 1000;
    static constexpr uint64_t kSeqWaitStateNs = 10;
    static constexpr uint64_t kSeqReadyTimeoutNs = 2000000;
    // The access time before the memory controller tells one (3 wait states).
    static constexpr uint64_t kDefaultAccessNs = 100;

    Fpga(uint16_t version = 0xF116, uint8_t revision = 5);
    ~Fpga() override;
    Fpga(const Fpga&) = delete;
    Fpga& operator=(const Fpga&) = delete;

    static RegAddr RegAddrOf(uint32_t index) { return kBase + kRegBase + 4 * index; }
    static RegAddr PortAddr(int which);  // 0 single, 1 gang, 2 cmp value, 3 cmp mask, 4 aux

    // Time of one processor access to the FPGA (set by the memory controller).
    void SetAccessNs(uint64_t ns) {
        m_access_ns = ns;
        m_port_ns = std::max(ns, kCycleNs);
    }
    uint64_t AccessNs() const { return m_access_ns; }
    // A processor cycle on a port: an access with a NAND strobe in it.
    uint64_t PortCycleNs() const { return m_port_ns; }
    // One NAND cycle of the sequencer, stretched by its wait-state field.
    uint64_t SeqCycleNs() const { return kCycleNs + ((m_seq[(kSmCount - kSeqBase) / 4] >> 12) & 7) * kSeqWaitStateNs; }

    void SetVersion(uint16_t version, uint8_t revision);
    uint16_t Version() const { return (uint16_t)m_regs[12]; }
    uint8_t Revision() const { return (uint8_t)(m_regs[12] >> 24); }
    uint32_t Reg(uint32_t index) const { return m_regs[index]; }
    void SetReg(uint32_t index, uint32_t v);
    uint16_t ScopePin() const { return m_scope; }
    uint16_t CompareValue() const { return m_cmp_value; }
    uint16_t CompareMask() const { return m_cmp_mask; }
    // Sequencer-area register (offset kSeqBase..kSeqEnd) and 0x250 as stored.
    uint32_t SeqReg(uint32_t offset) const;
    void SetSeqReg(uint32_t offset, uint32_t v);

    // Socket control (register 6): the host enables and disables sockets.
    void SetSocketActive(unsigned dut, bool on);
    uint16_t ActiveMask() const { return (uint16_t)((m_regs[6] >> 12) & 0xF); }

    // Chips in the sockets (null: empty socket). A chip runs on the device
    // clock, as the FPGA does.
    void AttachChip(unsigned dut, NandChip* chip);
    NandChip* Chip(unsigned dut) const { return m_chips[dut]; }

    // ---- NAND lines ----
    // Adapter wiring: the pins (0xA0..0xBF) that reach the chips' CLE and ALE.
    void SetControlPins(uint32_t cle_pin, uint32_t ale_pin);
    // Level of the host's CE pin (pin 8) on every socket.
    void SetCePinLevel(uint32_t level);
    uint32_t CePinLevel() const { return m_ce_pin_level; }
    // CE of DUT d as the FPGA drives it (true = low, selected).
    bool ChipSelected(unsigned dut) const;
    bool CleLevel() const;
    bool AleLevel() const;
    // Read-back register of DUT d (registers 13..16).
    uint16_t ReadBack(unsigned dut) const { return (uint16_t)m_regs[13 + dut]; }

    // ---- page RAM and tables, as the FPGA holds them ----
    uint8_t RamByte(uint32_t offset) const { return m_ram[offset - kRamBase]; }
    void SetRamByte(uint32_t offset, uint8_t v) { m_ram[offset - kRamBase] = v; }
    uint32_t RamWord(uint32_t offset) const;  // big-endian u32
    void SetRamWord(uint32_t offset, uint32_t v);
    void SetBitErrRecord(unsigned k, uint32_t rec) { SetRamWord(kBitErrTable + 4 * k, rec); }
    void SetBitErrCount(uint32_t v) { m_seq[(kSmBitErr - kSeqBase) / 4] = v; }

    // ---- sequencer ----
    bool HasSequencer() const;
    bool FluxStride() const { return Version() == 0xF112 || Version() == 0xF117; }
    bool HasBitErrTable() const { return Version() == 0xF116 || Version() == 0xF117; }
    bool SequencerBusy() const { return m_seq_phase != SeqPhase::Idle; }
    // The NAND bus is handed to the sequencer (a switch register is non-zero).
    bool BusSwitchedAway() const {
        return m_seq[(kSmSwitch1 - kSeqBase) / 4] != 0 || m_seq[(kSmSwitch2 - kSeqBase) / 4] != 0 ||
               m_seq[(kSmSwitch3 - kSeqBase) / 4] != 0;
    }
    uint32_t SeqPrograms() const { return m_seq_programs; }
    uint32_t SeqCompares() const { return m_seq_compares; }
    // The sequencer never finishes a page (busy bit stays set until reset).
    void SetSequencerHang(bool on) { m_seq_hang = on; }

    // ---- faults ----
    // Bits `mask` of the cell at `offset` (a register's or port's offset, or a
    // page-RAM byte) do not hold what is written: they read as `value`.
    void SetStuckBits(uint32_t offset, uint32_t mask, uint32_t value);
    void ClearFaults() { m_stuck.clear(); }

    // ---- counters ----
    uint64_t GangWrites() const { return m_gang_writes; }
    uint64_t GangReads() const { return m_gang_reads; }
    uint64_t SingleCycles() const { return m_single_cycles; }

    // The controller's stream loader and timer, mapped beside the FPGA.
    Controller& controller() { return *m_ctrl; }

    uint32_t Read(uint32_t offset, int width) override;
    void Write(uint32_t offset, int width, uint32_t value) override;
    // Bulk paths: gang-port data and compares while they can be served
    // chip by chip, page-RAM writes, and the poll of the sequencer's control
    // register; anything else one access at a time.
    void WriteRep16(uint32_t offset, RegValues v, uint32_t n) override;
    uint32_t WriteReadRep16(uint32_t wr, uint32_t rd, RegValues v, uint32_t n, uint16_t* read_or, bool stop) override;
    void WriteBlock32(uint32_t offset, const uint8_t* data, uint32_t words) override;
    uint32_t PollWhile32(uint32_t offset, uint32_t mask, uint32_t max, uint32_t* last) override;

private:
    uint32_t GangCompareBulk(RegValues v, uint32_t n, uint16_t* read_or, bool stop);
    // Finishing: a compare's page is still coming out of the chips.
    enum class SeqPhase { Idle, ProgBusy, CompareBusy, Finishing };
    void SeqControlWrite(uint32_t v);
    void SeqStart(uint32_t start_bits);
    void SeqAdvance();
    // SeqAdvance when the running page's wait is over (it does nothing before).
    void SeqAdvanceWhenDue() {
        if (m_seq_phase != SeqPhase::Idle && m_clk.NowNs() >= m_seq_wake && !m_seq_hang) SeqAdvance();
    }
    void SeqAddress(unsigned duts);
    void SeqGatherBytes(uint32_t n);
    void SeqProgramData(unsigned duts);
    void SeqCompareData(unsigned duts);
    void SeqWait(unsigned duts, uint64_t from_ns);
    uint32_t SeqDataOffset(uint32_t word) const;
    uint32_t SeqDataWords(uint32_t len) const;
    void SeqCycle(unsigned duts, bool cle, bool ale, const uint8_t* per_dut);
    // A processor cycle on the NAND bus: a fault while the bus is the sequencer's.
    void BusCheck() {
        if (m_seq_phase != SeqPhase::Idle || BusSwitchedAway()) BusCheckSequencer();
    }
    void BusCheckSequencer();
    uint32_t ApplyStuck(uint32_t offset, int width, uint32_t v) const;
    uint32_t ReadRegister(uint32_t offset, int width);  // every read but the sequencer control
    void UpdateChipEnables();
    void GangWrite(uint16_t value);
    uint16_t GangRead();
    void SingleWrite(uint16_t value);
    uint16_t SingleRead();
    void PollBusy(unsigned mask);
    uint16_t Sample(unsigned dut);
    uint32_t CleMask() const;
    uint32_t AleMask() const;

    std::array<uint32_t, kNumRegs> m_regs{};
    std::array<uint32_t, (kSeqEnd - kSeqBase) / 4> m_seq{};
    uint32_t m_stream_bram_addr = 0;
    uint16_t m_scope = 0;
    uint16_t m_cmp_value = 0, m_cmp_mask = 0;
    std::array<NandChip*, 4> m_chips{};
    unsigned m_chip_mask = 0;  // DUTs with a chip
    std::vector<uint8_t> m_ram;  // page RAMs and tables from B + 0x10000
    uint32_t m_cle_bit = 1u << (0xBD - 0xA0);
    uint32_t m_ale_bit = 1u << (0xBC - 0xA0);
    uint32_t m_ce_pin_level = 1;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_stuck;  // offset -> (mask, value)
    uint64_t m_gang_writes = 0, m_gang_reads = 0, m_single_cycles = 0;
    // sequencer
    SeqPhase m_seq_phase = SeqPhase::Idle;
    bool m_seq_hang = false;
    bool m_seq_interleaved = false;
    bool m_seq_slot1 = false;
    unsigned m_seq_duts = 0;       // sockets of the running page
    uint32_t m_seq_len = 0;        // bus words
    uint32_t m_seq_word_bytes = 1;
    uint32_t m_seq_ofs = 0;        // streaming offset at the start (bytes)
    uint64_t m_seq_until = 0;      // end of the current wait
    uint64_t m_seq_deadline = 0;   // chips still busy then are given up
    uint64_t m_seq_wake = 0;       // the earlier of the two
    uint8_t m_seq_status = 0;
    bool m_seq_in_reset = false;
    uint64_t m_seq_reset_us = 0;
    uint32_t m_seq_programs = 0, m_seq_compares = 0;
    std::vector<uint8_t> m_seq_low;                  // a program's page bytes, in bus order
    std::array<std::vector<uint8_t>, 4> m_seq_read;  // a compare's page as each socket read it
    Controller* m_ctrl = nullptr;
    Clock& m_clk;
    uint64_t m_access_ns = kDefaultAccessNs;
    uint64_t m_port_ns = kDefaultAccessNs;
};

// The controller's side of a Flux-Stride system: the stream loader's
// registers at 0xFA800218..0xFA80024C, the window on the Flux-Stride page RAM
// at 0xFA824000, and the 16-bit free-running timer at 0xFA20099C.
//
// The stream is the host's image, read from a position the host keeps
// (MassStorage: op 1 reports it, op 3 seeks, op 2 sets it after a run). A
// seek or a set fills 16 units of 512 bytes into the current page-RAM half
// (stream control bit 0x4000: half 0 at 0, half 1 at 0x2000). The start bit
// 0x20000 loads (bits 24..29) + 1 units from the stream into the page RAM at
// the address the FPGA's stream page-RAM address register holds (written as
// twice the address); the address advances, modulo 0x4800 with wrap mode
// (0x800000), else a load past the page RAM sets error bit 0x800. The stream
// ends with the image, or earlier where the host says so (SetStreamEnd): its
// bytes past the end read 0xFF, a load that reaches past the end sets error
// bit 0x1000 (the host's fill of a half reads ahead and sets none), and a
// seek past the end fails. A load keeps the busy bit 0x400 set for 25.6 us per
// unit; a read of the stream control register while busy costs 100 ns (the
// controller sits on a chip select of its own, not the FPGA's). The
// page-RAM window may not be read while the multiplexer (bits 30..31) gives
// the page RAM to the sequencer.
class Controller : public RegDevice {
public:
    static constexpr uint32_t kBase = 0xFA800000u;
    static constexpr uint32_t kSize = 0x28800u;
    static constexpr uint32_t kStreamCtrl = 0x218;
    static constexpr uint32_t kLen1 = 0x228;
    static constexpr uint32_t kLen2 = 0x240;
    static constexpr uint32_t kRegFirst = 0x218;
    static constexpr uint32_t kRegLast = 0x24C;
    static constexpr uint32_t kWindow = 0x24000;
    static constexpr uint32_t kTimerAddr = 0xFA20099Cu;
    // Timer: one tick per microsecond of device time; a read costs 100 ns.
    static constexpr uint64_t kTimerReadNs = 100;
    // A read of the stream control register while the loader is busy.
    static constexpr uint64_t kBusyReadNs = 100;
    static constexpr uint32_t kUnitBytes = 512;
    static constexpr uint64_t kUnitNs = 25600;
    static constexpr uint32_t kBusy = 0x400;
    static constexpr uint32_t kHalf = 0x4000;
    static constexpr uint32_t kStart = 0x20000;
    static constexpr uint32_t kWrap = 0x800000;

    explicit Controller(Fpga& fpga);
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    uint32_t Reg(uint32_t offset) const { return m_regs[(offset - kRegFirst) / 4]; }
    void SetReg(uint32_t offset, uint32_t v) { m_regs[(offset - kRegFirst) / 4] = v; }
    uint16_t Timer() const;
    // The timer stops counting (a fault).
    void SetTimerStuck(bool stuck);

    // The host's stream.
    void SetImage(const std::vector<uint8_t>* image) { m_image = image; }
    // Image offset at which the stream ends (unset: the image's end).
    void SetStreamEnd(std::function<uint64_t()> end) { m_stream_end = std::move(end); }
    bool MassStorage(uint32_t op, uint64_t* state, uint64_t* position, uint64_t* extra);
    uint64_t StreamPosition() const { return m_fetch; }
    bool LoaderBusy() const;
    uint32_t UnitsLoaded() const { return m_units; }
    // Error bits (0x800, 0x1000, 0x2000) the next load ends with.
    void SetLoaderErrors(uint32_t bits) { m_inject_errors = bits; }
    // The loader never finishes.
    void SetLoaderHang(bool on) { m_loader_hang = on; }

    uint32_t Read(uint32_t offset, int width) override;
    void Write(uint32_t offset, int width, uint32_t value) override;

private:
    class TimerDev : public RegDevice {
    public:
        explicit TimerDev(Controller& c) : m_c(c) {}
        uint32_t Read(uint32_t offset, int width) override;
        void Write(uint32_t, int, uint32_t) override {}

    private:
        Controller& m_c;
    };

    void Load(uint32_t units);
    // load: a load of the start bit (past the stream's end: error 0x1000).
    void Fill(uint32_t ram_addr, uint32_t bytes, bool wrap, bool load);
    uint64_t StreamEnd() const;

    Fpga& m_fpga;
    std::array<uint32_t, (kRegLast - kRegFirst) / 4 + 1> m_regs{};
    const std::vector<uint8_t>* m_image = nullptr;
    std::function<uint64_t()> m_stream_end;
    uint64_t m_reported = 0;  // position as the host reports it
    uint64_t m_fetch = 0;     // next stream byte to load
    uint64_t m_busy_until = 0;
    uint32_t m_units = 0;
    uint32_t m_errors = 0, m_inject_errors = 0;
    bool m_loader_hang = false;
    bool m_timer_stuck = false;
    uint16_t m_stuck_value = 0;
    TimerDev m_timer;
};

}  // namespace sim
