/*
 * Answers the processor's accesses to the simulated FPGA and controller. Read and Write decode an
 * offset and then touch stored registers, page RAM or the chips in the sockets; each path charges
 * its bus time before the result is taken, so the result is the one at the end of the access. The
 * bulk methods give the same results and cost as single accesses, and fall back to those when a
 * shortcut would not hold. Both devices run on one shared clock, which decides when chips and
 * sequencer are done. Chips are told their enable level rather than asking for it, so a change to
 * its inputs must go through UpdateChipEnables.
 */
#include "sim/fpga/fpga.h"

#include <algorithm>
#include <cstring>

#include "sim/nand/nand_chip.h"

namespace sim {

namespace {

// Registers that hold fewer bits than their access width.
uint32_t RegHoldMask(uint32_t idx) {
    switch (idx) {
    case 9: return 0xFFu;  // register 9 holds 8 bits
    default: return 0xFFFFFFFFu;
    }
}

// The version word and the four read-back registers. Bus writes to them are dropped; SetReg
// bypasses this check.
bool ReadOnlyReg(uint32_t idx) { return idx == 12 || (idx >= 13 && idx <= 16); }

}  // namespace

// The RAM vector starts at kRamBase, so its index is the window offset minus kRamBase. The
// controller is created last, once the registers hold their start values and the window is mapped.
Fpga::Fpga(uint16_t version, uint8_t revision)
    : m_ram(kSize - kRamBase, 0), m_clk(DeviceClock()) {
    SetVersion(version, revision);
    m_regs[6] = 0xF000;  // all four sockets active
    // Read-back starts as an empty socket reads, with all lines pulled up.
    for (unsigned d = 0; d < 4; ++d) m_regs[13 + d] = 0xFFFF;
    RegBus::Get().Map(kBase, kSize, this);
    m_ctrl = new Controller(*this);
}

// The controller unmaps its own two ranges while the FPGA it refers to still exists. Attached
// chips are not deleted here.
Fpga::~Fpga() {
    delete m_ctrl;
    RegBus::Get().Unmap(this);
}

RegAddr Fpga::PortAddr(int which) {
    switch (which) {
    case 0: return kBase + kSinglePort;
    case 1: return kBase + kGangPort;
    case 2: return kBase + kCmpValue;
    case 3: return kBase + kCmpMask;
    default: return kBase + kAuxBase;
    }
}

// Version sits in bits 0..15 and revision in bits 24..31: 0xF116 with revision 5 is stored as
// 0x0500F116.
void Fpga::SetVersion(uint16_t version, uint8_t revision) {
    m_regs[12] = (uint32_t)version | ((uint32_t)revision << 24);
}

// Host-side store: it costs no device time and ignores the read-only and width limits of a bus
// write. The index must be below kNumRegs, as it is not checked.
void Fpga::SetReg(uint32_t index, uint32_t v) {
    m_regs[index] = v;
    UpdateChipEnables();
}

uint32_t Fpga::SeqReg(uint32_t offset) const {
    // This register lies outside the sequencer block, so it has to be caught before the array
    // index is formed.
    if (offset == kStreamBramAddr) return m_stream_bram_addr;
    return m_seq[(offset - kSeqBase) / 4];
}

// Stores the value only. Setting the control register this way does not start a page, unlike a bus
// write to it.
void Fpga::SetSeqReg(uint32_t offset, uint32_t v) {
    if (offset == kStreamBramAddr)
        m_stream_bram_addr = v;
    else
        m_seq[(offset - kSeqBase) / 4] = v;
    if (offset == kExtPinLevels) UpdateChipEnables();
}

void Fpga::SetSocketActive(unsigned dut, bool on) {
    if (on)
        m_regs[6] |= (1u << (12 + dut));
    else
        m_regs[6] &= ~(1u << (12 + dut));
}

// Keeps the pointer without owning it, so the chip must live as long as it is attached. The mask
// has to agree with the pointers, because the port paths use it in place of null checks.
void Fpga::AttachChip(unsigned dut, NandChip* chip) {
    m_chips[dut] = chip;
    if (chip)
        m_chip_mask |= 1u << dut;
    else
        m_chip_mask &= ~(1u << dut);
    // A newly inserted chip learns its current enable level here.
    UpdateChipEnables();
}

void Fpga::SetControlPins(uint32_t cle_pin, uint32_t ale_pin) {
    // Pin 0xBD gives bit 29, mask 0x20000000. A pin outside the range gives mask 0, so its line
    // then always reads low outside legacy mode.
    m_cle_bit = (cle_pin >= 0xA0 && cle_pin <= 0xBF) ? 1u << (cle_pin - 0xA0) : 0;
    m_ale_bit = (ale_pin >= 0xA0 && ale_pin <= 0xBF) ? 1u << (ale_pin - 0xA0) : 0;
}

void Fpga::SetCePinLevel(uint32_t level) {
    m_ce_pin_level = level;
    UpdateChipEnables();
}

// The three sources have a fixed priority: legacy mode wins over DUT-specific pins, which win over
// the shared CE pin. In all three a low level means selected.
bool Fpga::ChipSelected(unsigned dut) const {
    if (m_regs[26] & 0x10) return (m_regs[4] & (1u << dut)) == 0;
    if ((m_regs[5] & 0x4000) && (m_regs[5] & 0x0004))
        return (m_seq[(kExtPinLevels - kSeqBase) / 4] & (1u << (16 + dut))) == 0;
    return m_ce_pin_level == 0;
}

// Must follow each change to registers 4, 5 and 26, the ext-pin levels, the CE pin level or the
// set of chips; otherwise a chip goes on with an old enable level.
void Fpga::UpdateChipEnables() {
    for (unsigned d = 0; d < 4; ++d)
        if (m_chips[d]) m_chips[d]->SetChipEnable(ChipSelected(d));
}

// Legacy mode replaces the adapter's wiring with fixed register 4 bits, whatever SetControlPins
// was given.
uint32_t Fpga::CleMask() const { return (m_regs[26] & 0x10) ? 0x10u : m_cle_bit; }
uint32_t Fpga::AleMask() const { return (m_regs[26] & 0x10) ? 0x20u : m_ale_bit; }
bool Fpga::CleLevel() const { return (m_regs[4] & CleMask()) != 0; }
bool Fpga::AleLevel() const { return (m_regs[4] & AleMask()) != 0; }

// Bytes are kept in bus order, so the word is put together by hand and does not depend on the byte
// order of the machine running the simulation. The offset must be at least kRamBase.
uint32_t Fpga::RamWord(uint32_t offset) const {
    const uint8_t* p = &m_ram[offset - kRamBase];
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

void Fpga::SetRamWord(uint32_t offset, uint32_t v) {
    uint8_t* p = &m_ram[offset - kRamBase];
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// A second call for the same offset replaces the earlier fault instead of adding to it.
void Fpga::SetStuckBits(uint32_t offset, uint32_t mask, uint32_t value) {
    m_stuck[offset] = {mask, value & mask};
}

// Overlays the faults on a value being read; the stored cell keeps what was written, so
// ClearFaults brings the true value back.
uint32_t Fpga::ApplyStuck(uint32_t off, int width, uint32_t v) const {
    if (off >= kRamBase) {
        // Page RAM: faults are per byte.
        for (int i = 0; i < width; ++i) {
            auto it = m_stuck.find(off + (uint32_t)i);
            if (it == m_stuck.end()) continue;
            // The lowest address is the most significant byte. With bit 0 of byte 0x10001 stuck at
            // 0, a 32-bit read at 0x10000 has shift 16, and 0x12FF34AA reads as 0x12FE34AA.
            int shift = 8 * (width - 1 - i);
            uint32_t m = (it->second.first & 0xFF) << shift;
            v = (v & ~m) | (((it->second.second & 0xFF) << shift) & m);
        }
        return v;
    }
    auto it = m_stuck.find(off);
    if (it == m_stuck.end()) return v;
    uint32_t m = it->second.first;
    if (width == 2) m &= 0xFFFF;
    return (v & ~m) | (it->second.second & m);
}

// ---------------------------------------------------------------- NAND bus

// A chip is busy while the clock is before its busy end (the chips run on
// the FPGA's clock, so this is the chip's own R/B line).
void Fpga::PollBusy(unsigned mask) {
    const uint64_t now = m_clk.NowNs();
    uint64_t latest = 0;
    // Dropping empty sockets here is what makes the chip pointer below valid.
    mask &= m_chip_mask;
    for (unsigned d = 0; d < 4; ++d) {
        if (!(mask & (1u << d))) continue;
        const uint64_t until = m_chips[d]->BusyUntilNs();
        if (now < until && until > latest) latest = until;
    }
    // Advances by one poll step at most, and no further than the last chip needs. At 5000 ns, a
    // busy end of 5300 moves the clock to 5300, and one of 9000 moves it to 6000. A cycle may
    // therefore still reach a busy chip, and the caller has to read again.
    if (latest) m_clk.AdvanceTo(std::min(now + kPollNs, latest), TimeUse::ChipWait);
}

// Strobes one socket and keeps the result in its read-back register, as a gang read does for each
// active socket.
uint16_t Fpga::Sample(unsigned d) {
    NandChip* c = m_chips[d];
    uint16_t v = c ? (uint16_t)(0xFF00u | c->ReadCycle()) : (uint16_t)0xFFFF;
    m_regs[13 + d] = v;
    return v;
}

void Fpga::GangWrite(uint16_t value) {
    // The check comes first, so a cycle that faults is neither counted nor charged and reaches no
    // chip.
    BusCheck();
    ++m_gang_writes;
    m_clk.AdvanceNs(m_port_ns, TimeUse::Port);
    const unsigned with_chip = ActiveMask() & m_chip_mask;
    if (!with_chip) return;
    const bool cle = CleLevel(), ale = AleLevel();
    // With the low half of register 7 all ones, each socket gets the low byte of its own register
    // 0..3 and the written value is ignored.
    const bool per_dut = (m_regs[7] & 0xFFFF) == 0xFFFF;
    for (unsigned d = 0; d < 4; ++d)
        if (with_chip & (1u << d)) m_chips[d]->WriteCycle(cle, ale, (uint8_t)(per_dut ? m_regs[d] : value));
}

uint16_t Fpga::GangRead() {
    BusCheck();
    ++m_gang_reads;
    const unsigned act = ActiveMask();
    const unsigned with_chip = act & m_chip_mask;
    // The wait must come before the strobes, so that the chips are read at the later time.
    if (with_chip) PollBusy(with_chip);
    m_clk.AdvanceNs(m_port_ns, TimeUse::Port);
    const bool per_dut = (m_regs[26] & 0x08) != 0;
    // A fault on the compare value register also changes what the hardware compares against, not
    // just what the processor reads back.
    const uint16_t cmp = m_stuck.empty() ? m_cmp_value : (uint16_t)(ApplyStuck(kCmpValue, 2, m_cmp_value) & 0xFFFF);
    const uint16_t keep = (uint16_t)~m_cmp_mask;
    // One RE strobe on every active socket; an empty socket reads 0xFFFF.
    uint16_t m = 0;
    for (unsigned d = 0; d < 4; ++d) {
        if (!(act & (1u << d))) continue;
        NandChip* c = m_chips[d];
        const uint16_t v = c ? (uint16_t)(0xFF00u | c->ReadCycle()) : (uint16_t)0xFFFF;
        m_regs[13 + d] = v;
        const uint16_t exp = per_dut ? (uint16_t)m_regs[d] : cmp;
        // Example: value 0x005A and mask 0xFF00 leave keep 0x00FF. A chip byte 0x5B reads 0xFF5B,
        // differs in bit 0 and sets bit d. An empty socket reads 0xFFFF and differs as well.
        if ((v ^ exp) & keep) m |= (uint16_t)(1u << d);
    }
    return m;
}

void Fpga::SingleWrite(uint16_t value) {
    BusCheck();
    ++m_single_cycles;
    m_clk.AdvanceNs(m_port_ns, TimeUse::Port);
    // Bits 8..9 of register 6 choose the socket; the active bits 12..15 play no part in single
    // cycles.
    unsigned d = (m_regs[6] >> 8) & 3;
    if (m_chips[d]) m_chips[d]->WriteCycle(CleLevel(), AleLevel(), (uint8_t)value);
}

uint16_t Fpga::SingleRead() {
    BusCheck();
    ++m_single_cycles;
    unsigned d = (m_regs[6] >> 8) & 3;
    PollBusy(1u << d);
    m_clk.AdvanceNs(m_port_ns, TimeUse::Port);
    return Sample(d);
}

// ---------------------------------------------------------------- bus access

// Every access costs its bus time first; a port cycle's is its own.
uint32_t Fpga::Read(uint32_t off, int width) {
    // First: the sequencer's control register is what the processor polls.
    if (off != kSmCtrl) {
        // The ports are left out because GangRead and SingleRead charge the cycle themselves,
        // after the busy wait.
        if (off != kGangPort && off != kSinglePort) m_clk.AdvanceNs(m_access_ns, TimeUse::Access);
        return ReadRegister(off, width);
    }
    // The use is chosen from the state before the read. Time then moves on before the sequencer is
    // advanced, so the read that crosses the wake-up already returns the new status.
    if (SequencerBusy()) {
        m_clk.AdvanceNs(m_access_ns, TimeUse::SeqPoll);
        SeqAdvanceWhenDue();
    } else {
        m_clk.AdvanceNs(m_access_ns, TimeUse::Access);
    }
    // The low byte comes from the live status; the stored register supplies only the bits above
    // it.
    uint32_t v = (m_seq[(kSmCtrl - kSeqBase) / 4] & ~0xFFu) | m_seq_status;
    if (width == 2) v &= 0xFFFF;
    return m_stuck.empty() ? v : ApplyStuck(off, width, v);
}

uint32_t Fpga::ReadRegister(uint32_t off, int width) {
    uint32_t v;
    if (off >= kSeqBase && off < kSeqEnd) {
        // A page whose wait is over is advanced first, so the compare result and error count are
        // current even if the control register was not polled.
        if (off <= kSmBitErr) SeqAdvanceWhenDue();
        v = m_seq[(off - kSeqBase) / 4];
        if (width == 2) v &= 0xFFFF;
    } else if (off >= kRamBase) {
        const uint8_t* p = &m_ram[off - kRamBase];
        // A 16-bit page-RAM read returns the two bytes at that address, while a 16-bit register
        // read returns the register's low half.
        v = width == 2 ? (uint32_t)((p[0] << 8) | p[1])
                       : ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
    } else if (off == kGangPort) {
        return GangRead();
    } else if (off == kSinglePort) {
        return SingleRead();
    } else if (off >= kRegBase && off < kRegBase + 4 * kNumRegs) {
        if (off & 3) return 0;
        v = m_regs[(off - kRegBase) / 4];
        if (width == 2) v &= 0xFFFF;
    } else if (off == kStreamBramAddr) {
        // The low three bits of the address are not returned; bit 0 reports the loader's busy
        // state in their place.
        v = (m_stream_bram_addr & ~7u) | (m_ctrl->LoaderBusy() ? 1u : 0u);
    } else if (off == kCmpValue) {
        v = m_cmp_value;
    } else if (off == kCmpMask) {
        v = m_cmp_mask;
    } else if (off == kScopePin) {
        v = m_scope;
    } else {
        return 0;
    }
    return m_stuck.empty() ? v : ApplyStuck(off, width, v);
}

// Stuck bits are not applied here, as they show only on reads. An offset that matches no range
// costs its access time and is otherwise ignored.
void Fpga::Write(uint32_t off, int width, uint32_t value) {
    if (off != kGangPort && off != kSinglePort) m_clk.AdvanceNs(m_access_ns, TimeUse::Access);
    if (off >= kRamBase) {
        uint8_t* p = &m_ram[off - kRamBase];
        if (width == 2) {
            p[0] = (uint8_t)(value >> 8);
            p[1] = (uint8_t)value;
        } else {
            p[0] = (uint8_t)(value >> 24);
            p[1] = (uint8_t)(value >> 16);
            p[2] = (uint8_t)(value >> 8);
            p[3] = (uint8_t)value;
        }
        return;
    }
    if (off == kGangPort) {
        GangWrite((uint16_t)value);
        return;
    }
    if (off == kSinglePort) {
        SingleWrite((uint16_t)value);
        return;
    }
    if (off >= kRegBase && off < kRegBase + 4 * kNumRegs) {
        if (off & 3) return;
        uint32_t idx = (off - kRegBase) / 4;
        if (ReadOnlyReg(idx)) return;
        // A 16-bit write replaces the low half and keeps the high half.
        uint32_t v = width == 2 ? (m_regs[idx] & 0xFFFF0000u) | (value & 0xFFFF) : value;
        m_regs[idx] = v & RegHoldMask(idx);
        // These are the registers ChipSelected reads, apart from the ext-pin levels handled
        // further down.
        if (idx == 4 || idx == 5 || idx == 26) UpdateChipEnables();
        return;
    }
    if (off >= kSeqBase && off < kSeqEnd) {
        uint32_t& r = m_seq[(off - kSeqBase) / 4];
        uint32_t v = width == 2 ? (r & 0xFFFF0000u) | (value & 0xFFFF) : value;
        // The control register acts on a write, so the merged value goes to the sequencer and is
        // not stored here.
        if (off == kSmCtrl) {
            SeqControlWrite(v);
            return;
        }
        r = v;
        if (off == kExtPinLevels) UpdateChipEnables();
        return;
    }
    if (off == kStreamBramAddr) {
        m_stream_bram_addr = value;
        return;
    }
    if (off == kCmpValue) {
        m_cmp_value = (uint16_t)value;
        return;
    }
    if (off == kCmpMask) {
        m_cmp_mask = (uint16_t)value;
        return;
    }
    if (off == kScopePin) {
        m_scope = (uint16_t)value;
        return;
    }
}

// ---------------------------------------------------------------- bulk paths

// Program data through the gang port: data cycles (CLE and ALE low) of one
// value on every socket never look at the clock, so each chip takes the
// whole run at once. Per-DUT values and the 16-bit callers go access by access.
void Fpga::WriteRep16(uint32_t off, RegValues v, uint32_t n) {
    if (off != kGangPort || !v.b8 || (m_regs[7] & 0xFFFF) == 0xFFFF || CleLevel() || AleLevel()) {
        RegDevice::WriteRep16(off, v, n);
        return;
    }
    // Returns before the bus check, so an empty run cannot fault, just as zero single writes would
    // not.
    if (n == 0) return;
    BusCheck();
    m_gang_writes += n;
    m_clk.AdvanceNs(m_port_ns * n, TimeUse::Port);
    // The active mask and line levels cannot change within the run, since all its writes go to the
    // port; reading them once is enough.
    const unsigned with_chip = ActiveMask() & m_chip_mask;
    for (unsigned d = 0; d < 4; ++d)
        if (with_chip & (1u << d)) m_chips[d]->WriteData(v.b8, n);
}

uint32_t Fpga::WriteReadRep16(uint32_t wr, uint32_t rd, RegValues v, uint32_t n, uint16_t* read_or, bool stop) {
    // The shortcut holds only for a shared compare value and no faults. Per-DUT compares take
    // their expected data from registers 0..3, and stuck bits could alter the value compared.
    if (wr != kCmpValue || rd != kGangPort || !m_stuck.empty() || (m_regs[26] & 0x08) != 0)
        return RegDevice::WriteReadRep16(wr, rd, v, n, read_or, stop);
    uint16_t acc = 0;
    uint32_t done = 0;
    while (done < n) {
        uint16_t m = 0;
        // The bulk call takes as many pairs as it can. If chips have 64 and 2112 bytes left and
        // 100 pairs are asked for, it makes 64; one pair by hand follows, and then bulk is tried
        // again.
        const uint32_t k = GangCompareBulk(v.From(done), n - done, &m, stop);
        acc = (uint16_t)(acc | m);
        done += k;
        if ((m != 0 && stop) || done == n) break;
        // A socket that cannot be served in bulk here: one pair by hand.
        m_clk.AdvanceNs(m_access_ns, TimeUse::Access);
        // Same order as on the bus: the value is in place before the port compares. GangRead also
        // does the busy wait that the bulk path leaves out.
        m_cmp_value = (uint16_t)v[done++];
        const uint16_t r = GangRead();
        acc = (uint16_t)(acc | r);
        if (r != 0 && stop) break;
    }
    *read_or = acc;
    return done;
}

// Compares through the gang port while every active socket reads straight
// from a ready chip's page register (or holds no chip): such reads do not
// depend on the clock, and no chip is busy, so no poll stretches a cycle.
// Returns the pairs made (0: the next pair needs the per-access path).
uint32_t Fpga::GangCompareBulk(RegValues v, uint32_t n, uint16_t* read_or, bool stop) {
    *read_or = 0;
    const unsigned act = ActiveMask();
    const uint8_t* src[4] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t span = n;
    for (unsigned d = 0; d < 4; ++d) {
        // An empty active socket keeps a null source and does not shorten the span; below it reads
        // as 0xFFFF.
        if (!(act & (1u << d)) || !m_chips[d]) continue;
        uint32_t avail = 0;
        src[d] = m_chips[d]->PeekData(&avail);
        // Nothing has been changed or charged at this point, so returning 0 lets the caller make
        // the same pair singly.
        if (!src[d] || m_chips[d]->BusyUntilNs() > m_clk.NowNs()) return 0;
        if (avail < span) span = avail;
    }
    if (span == 0) return 0;
    // Stored ahead of the bus check because the single path also writes the value before its port
    // read can fault.
    m_cmp_value = (uint16_t)v[0];
    BusCheck();
    const uint16_t keep = (uint16_t)~m_cmp_mask;
    uint16_t acc = 0;
    uint32_t i = 0;
    while (i < span) {
        const uint16_t exp = (uint16_t)v[i];
        uint16_t m = 0;
        for (unsigned d = 0; d < 4; ++d) {
            if (!(act & (1u << d))) continue;
            const uint16_t got = src[d] ? (uint16_t)(0xFF00u | src[d][i]) : (uint16_t)0xFFFF;
            if ((got ^ exp) & keep) m |= (uint16_t)(1u << d);
        }
        // Counted before the stop test, so the pair that mismatched is included in the count, the
        // time and the chips' advance.
        ++i;
        acc = (uint16_t)(acc | m);
        if (m != 0 && stop) break;
    }
    m_gang_reads += i;
    m_clk.AdvanceNs(m_access_ns * i, TimeUse::Access);  // the compare values
    m_clk.AdvanceNs(m_port_ns * i, TimeUse::Port);
    // From here the state is made equal to that after i single pairs: last value in the compare
    // register, last byte in each read-back register, and each chip moved on by i bytes.
    m_cmp_value = (uint16_t)v[i - 1];
    for (unsigned d = 0; d < 4; ++d) {
        if (!(act & (1u << d))) continue;
        if (src[d]) {
            m_regs[13 + d] = 0xFF00u | src[d][i - 1];
            m_chips[d]->SkipData(i);
        } else {
            m_regs[13 + d] = 0xFFFF;
        }
    }
    *read_or = acc;
    return i;
}

// The page RAMs hold what is written (a stuck cell shows only on reads).
void Fpga::WriteBlock32(uint32_t off, const uint8_t* data, uint32_t words) {
    if (off < kRamBase) {
        RegDevice::WriteBlock32(off, data, words);
        return;
    }
    m_clk.AdvanceNs(m_access_ns * words, TimeUse::Access);
    // A plain copy is right because both sides hold the bytes in big-endian bus order. The caller
    // must keep the block inside the RAM.
    std::memcpy(&m_ram[off - kRamBase], data, 4ull * words);
}

// The control register's answer changes only when the running page's wait
// is over: the reads before that cost their poll time and give the same
// value, as one read after the other would.
uint32_t Fpga::PollWhile32(uint32_t off, uint32_t mask, uint32_t max, uint32_t* last) {
    // With faults set, the value read may differ from the stored status, so the general loop is
    // used.
    if (off != kSmCtrl || !m_stuck.empty()) return RegDevice::PollWhile32(off, mask, max, last);
    uint32_t i = 0;
    while (i < max) {
        if (SequencerBusy()) {
            const uint32_t v = (m_seq[(kSmCtrl - kSeqBase) / 4] & ~0xFFu) | m_seq_status;
            if ((v & mask) == 0) {
                // One read ends the poll; it is made as a single read.
            } else {
                // Reads that all come before the wake-up: each costs a poll.
                const uint64_t now = m_clk.NowNs();
                uint64_t same = max - i;  // a hung sequencer never answers otherwise
                if (!m_seq_hang) {
                    const uint64_t a = m_access_ns;
                    // Rounds up to the read that reaches the wake-up. With 250 ns to go and 100 ns
                    // per read that is the third, so two reads are skipped over and the third is
                    // made for real. A wake-up already past gives 1, hence no skipping.
                    const uint64_t to_wake = m_seq_wake > now ? (m_seq_wake - now + a - 1) / a : 1;
                    same = std::min<uint64_t>(same, to_wake - 1);
                }
                if (same) {
                    m_clk.AdvanceNs(m_access_ns * same, TimeUse::SeqPoll);
                    i += (uint32_t)same;
                    *last = v;
                    continue;
                }
            }
        } else {
            const uint32_t v = Read(off, 4);
            *last = v;
            // An idle sequencer answers the same for ever: the remaining
            // reads cost their time and change nothing.
            if ((v & mask) != 0) {
                // One read was already charged by Read, so only the rest are added. Since i is
                // below max, the subtraction cannot wrap.
                m_clk.AdvanceNs(m_access_ns * (max - i - 1), TimeUse::Access);
                return max;
            }
            return i + 1;
        }
        const uint32_t v = Read(off, 4);
        ++i;
        *last = v;
        if ((v & mask) == 0) break;
    }
    return i;
}

// ---------------------------------------------------------------- controller

Controller::Controller(Fpga& fpga) : m_fpga(fpga), m_timer(*this) {
    // The timer's address lies outside the controller's window, so it is mapped as a device of its
    // own.
    RegBus::Get().Map(kBase, kSize, this);
    RegBus::Get().Map(kTimerAddr, 4, &m_timer);
}

Controller::~Controller() {
    RegBus::Get().Unmap(&m_timer);
    RegBus::Get().Unmap(this);
}

uint16_t Controller::Timer() const {
    if (m_timer_stuck) return m_stuck_value;
    // Wraps every 65536 us: at 70000 us it reads 4464. Intervals have to be taken as 16-bit
    // differences.
    return (uint16_t)(DeviceClock().NowUs() & 0xFFFF);
}

void Controller::SetTimerStuck(bool stuck) {
    // The value is taken before the flag is set, and only on the change to stuck, so repeated
    // calls keep the first frozen value. Once released, the timer jumps to the clock's present
    // time.
    if (stuck && !m_timer_stuck) m_stuck_value = Timer();
    m_timer_stuck = stuck;
}

// A read of either width returns the counter (a 32-bit read in its low half).
uint32_t Controller::TimerDev::Read(uint32_t, int) {
    // Charging the read moves the clock, so a loop that does nothing but read the timer still sees
    // it advance: ten reads make one tick.
    DeviceClock().AdvanceNs(kTimerReadNs, TimeUse::Timer);
    return m_c.Timer();
}

uint32_t Controller::Read(uint32_t off, int width) {
    if (off >= kRegFirst && off <= kRegLast && (off & 3) == 0) {
        uint32_t v = m_regs[(off - kRegFirst) / 4];
        if (off == kStreamCtrl) {
            if (LoaderBusy()) DeviceClock().AdvanceNs(kBusyReadNs, TimeUse::SeqPoll);  // the processor's poll
            // Busy is evaluated again after the time charge, so the poll that crosses the end
            // reports idle. Error bits appear only then; while busy they read 0.
            v = (v & ~(kBusy | 0x3800u)) | (LoaderBusy() ? kBusy : 0u) | (LoaderBusy() ? 0u : m_errors);
        }
        return width == 2 ? (v & 0xFFFF) : v;
    }
    if (off >= kWindow && off < kWindow + Fpga::kQsBramSize) {
        // Index 0 is the stream control register, whose top two bits are the multiplexer.
        if ((m_regs[0] >> 30) == 2) throw SimFault("controller: page-RAM window read while the page RAM is the sequencer's");
        uint32_t a = Fpga::kQsBram + (off - kWindow);
        // RamWord is big-endian, so its upper half holds the two bytes at the address itself.
        return width == 2 ? (m_fpga.RamWord(a) >> 16) : m_fpga.RamWord(a);
    }
    throw SimFault("controller: read of unmapped address");
}

void Controller::Write(uint32_t off, int width, uint32_t value) {
    if (off >= kRegFirst && off <= kRegLast && (off & 3) == 0) {
        uint32_t& r = m_regs[(off - kRegFirst) / 4];
        uint32_t v = width == 2 ? (r & 0xFFFF0000u) | (value & 0xFFFF) : value;
        if (off == kStreamCtrl) {
            // Busy and error bits are the loader's; the start bit does not stay.
            r = v & ~(kBusy | 0x3800u | kStart);
            // The field holds the unit count minus one: 0 loads 1 unit of 512 bytes, 0x3F loads
            // 64.
            if (v & kStart) Load(((v >> 24) & 0x3F) + 1);
            return;
        }
        r = v;
        return;
    }
    // This includes the page-RAM window, which can be read here but not written.
    throw SimFault("controller: write to unmapped address");
}

}  // namespace sim
