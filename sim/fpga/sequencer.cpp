// The FPGA's page sequencer and the controller's stream loader (see fpga.h).
#include <algorithm>

#include "sim/fpga/fpga.h"
#include "sim/nand/nand_chip.h"

namespace sim {

namespace {

constexpr uint32_t kCtrlReset = 0x10000;
constexpr uint32_t kCtrlStarts = 0x700;
constexpr uint32_t kCtrlProgram = 0x100;
constexpr uint32_t kCountTwoCycle = 0x10;
constexpr uint32_t kCountInterleaved = 0x20;
constexpr uint32_t kStartSecondHalf = 0x20000000;
constexpr uint32_t kLoaderErrors = 0x3800;

unsigned Bits(uint32_t v) {
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

bool Fpga::HasSequencer() const {
    const uint16_t v = Version();
    return v == 0xF110 || v == 0xF111 || v == 0xF116 || v == 0xF112 || v == 0xF117;
}

bool Fpga::BusSwitchedAway() const {
    return m_seq[(kSmSwitch1 - kSeqBase) / 4] != 0 || m_seq[(kSmSwitch2 - kSeqBase) / 4] != 0 ||
           m_seq[(kSmSwitch3 - kSeqBase) / 4] != 0;
}

void Fpga::BusCheck() {
    if (BusSwitchedAway()) throw SimFault("fpga: processor access to the NAND bus while it is handed to the sequencer");
    if (m_seq_phase != SeqPhase::Idle) {
        SeqAdvance();
        if (m_seq_phase != SeqPhase::Idle) throw SimFault("fpga: processor access to the NAND bus while the sequencer runs");
    }
}

void Fpga::SeqControlWrite(uint32_t v) {
    uint32_t& ctrl = m_seq[(kSmCtrl - kSeqBase) / 4];
    // The status byte is the sequencer's and the start bits do not stay.
    ctrl = v & ~0xFFu & ~kCtrlStarts;
    if (v & kCtrlReset) {
        if (!m_seq_in_reset) m_seq_reset_us = m_clk.NowUs();
        m_seq_in_reset = true;
        m_seq_phase = SeqPhase::Idle;
        m_seq_status = 0;
        return;
    }
    if (m_seq_in_reset) {
        m_seq_in_reset = false;
        if (m_clk.NowUs() != m_seq_reset_us) {
            m_seq[(kSmCompQ - kSeqBase) / 4] = 0;
            m_seq[(kSmBitErr - kSeqBase) / 4] = 0;
        }
    }
    if (v & kCtrlStarts) SeqStart(v & kCtrlStarts);
}

uint32_t Fpga::SeqDataOffset(uint32_t word) const {
    if (FluxStride()) return kQsBram + (m_seq_ofs + word * m_seq_word_bytes) % kQsBramSize;
    const uint32_t base = !m_seq_slot1 ? kBram : (Revision() >= 4 ? kBram3 : kBram + 0x1000);
    const uint32_t a = base + word * m_seq_word_bytes;
    if (a + m_seq_word_bytes > kSize) throw SimFault("fpga: sequencer transfer past the page RAM");
    return a;
}

void Fpga::SeqCycle(unsigned duts, bool cle, bool ale, const uint8_t* per_dut) {
    m_clk.AdvanceNs(kCycleNs);
    for (unsigned d = 0; d < 4; ++d)
        if ((duts & (1u << d)) && m_chips[d]) m_chips[d]->WriteCycle(cle, ale, per_dut[d]);
}

void Fpga::SeqAddress(unsigned duts) {
    const uint32_t cycles = m_seq[(kSmCount - kSeqBase) / 4] & 7;
    const uint32_t slot = kPageBuf2 + (m_seq_slot1 ? 32 : 0);
    for (uint32_t k = 0; k < cycles; ++k) {
        const uint32_t w = RamWord(slot + 4 * k);
        const uint8_t b[4] = {(uint8_t)w, (uint8_t)(w >> 8), (uint8_t)(w >> 16), (uint8_t)(w >> 24)};
        SeqCycle(duts, false, true, b);
    }
}

void Fpga::SeqWait(unsigned duts, uint64_t from_ns) {
    const uint64_t delay = (uint64_t)m_seq[(kSmBusyWait - kSeqBase) / 4] * 1000 / 48;
    uint64_t until = from_ns + delay;
    for (unsigned d = 0; d < 4; ++d)
        if ((duts & (1u << d)) && m_chips[d] && !m_chips[d]->Ready())
            until = std::max(until, m_chips[d]->BusyUntilNs());
    m_seq_until = until;
    m_seq_deadline = from_ns + kSeqReadyTimeoutNs;
}

void Fpga::SeqStart(uint32_t starts) {
    if (!HasSequencer()) throw SimFault("fpga: this FPGA has no sequencer");
    SeqAdvance();
    if (m_seq_phase != SeqPhase::Idle) throw SimFault("fpga: sequencer started while it runs");
    if (!BusSwitchedAway()) throw SimFault("fpga: sequencer started without the NAND bus");
    const uint32_t count = m_seq[(kSmCount - kSeqBase) / 4];
    const uint32_t width = (count >> 8) & 7;
    if (width != 3 && width != 4) throw SimFault("fpga: sequencer started without a bus width");
    m_seq_word_bytes = width == 3 ? 1 : 2;
    const uint32_t start = m_seq[(kSmStartAddr - kSeqBase) / 4];
    m_seq_len = start & 0xFFFF;
    m_seq_slot1 = (start & kStartSecondHalf) != 0;
    m_seq_ofs = FluxStride() ? (m_seq[(kSmStreamOfs - kSeqBase) / 4] * m_seq_word_bytes) % kQsBramSize : 0;
    m_seq_duts = ActiveMask();
    m_seq_status = 0x01;
    const unsigned duts = m_seq_duts;
    const uint8_t c80[4] = {0x80, 0x80, 0x80, 0x80}, c10[4] = {0x10, 0x10, 0x10, 0x10};
    const uint8_t c00[4] = {0x00, 0x00, 0x00, 0x00}, c30[4] = {0x30, 0x30, 0x30, 0x30};
    if (starts & kCtrlProgram) {
        ++m_seq_programs;
        m_seq_interleaved = (count & kCountInterleaved) != 0;
        SeqCycle(duts, true, false, c80);
        SeqAddress(duts);
        for (uint32_t i = 0; i < m_seq_len; ++i) {
            const uint32_t a = SeqDataOffset(i);
            const uint8_t v = m_seq_word_bytes == 1 ? RamByte(a) : RamByte(a + 1);
            const uint8_t b[4] = {v, v, v, v};
            SeqCycle(duts, false, false, b);
        }
        SeqCycle(duts, true, false, c10);
        SeqWait(duts, m_clk.NowNs());
        m_seq_phase = SeqPhase::ProgBusy;
    } else {
        ++m_seq_compares;
        m_seq_interleaved = false;
        m_seq[(kSmCompQ - kSeqBase) / 4] = 0;
        m_seq[(kSmBitErr - kSeqBase) / 4] = 0;
        SeqCycle(duts, true, false, c00);
        SeqAddress(duts);
        if (count & kCountTwoCycle) SeqCycle(duts, true, false, c30);
        SeqWait(duts, m_clk.NowNs());
        m_seq_phase = SeqPhase::CompareBusy;
    }
}

void Fpga::SeqAdvance() {
    const uint8_t c00[4] = {0x00, 0x00, 0x00, 0x00}, c30[4] = {0x30, 0x30, 0x30, 0x30};
    while (m_seq_phase != SeqPhase::Idle && !m_seq_hang) {
        const uint64_t now = m_clk.NowNs();
        if (now < std::min(m_seq_until, m_seq_deadline)) return;
        unsigned not_ready = 0;
        for (unsigned d = 0; d < 4; ++d)
            if ((m_seq_duts & (1u << d)) && m_chips[d] && !m_chips[d]->Ready()) not_ready |= 1u << d;
        if (not_ready) {
            if (now < m_seq_deadline) {
                m_seq_until = m_seq_deadline;
                return;
            }
            // Given up: those sockets are reported not ready and sit the page out.
            m_seq_status |= (uint8_t)(not_ready << 4);
            m_seq_duts &= ~not_ready;
        }
        if (m_seq_phase == SeqPhase::ProgBusy && m_seq_interleaved && m_seq_duts) {
            const unsigned duts = m_seq_duts;
            m_seq[(kSmCompQ - kSeqBase) / 4] = 0;
            m_seq[(kSmBitErr - kSeqBase) / 4] = 0;
            SeqCycle(duts, true, false, c00);
            SeqAddress(duts);
            if (m_seq[(kSmCount - kSeqBase) / 4] & kCountTwoCycle) SeqCycle(duts, true, false, c30);
            SeqWait(duts, m_clk.NowNs());
            m_seq_phase = SeqPhase::CompareBusy;
            continue;
        }
        if (m_seq_phase == SeqPhase::CompareBusy) SeqCompareData(m_seq_duts);
        m_seq_phase = SeqPhase::Idle;
        m_seq_status &= (uint8_t)~0x01u;
    }
}

void Fpga::SeqCompareData(unsigned duts) {
    const bool table = HasBitErrTable();
    const uint32_t data_mask = m_seq[(kSmSwitch1 - kSeqBase) / 4] & 0xFFFF;
    const uint16_t keep = (uint16_t)(~m_cmp_mask & data_mask);
    uint32_t counts[4] = {0, 0, 0, 0};
    uint32_t fail = 0;
    uint32_t records = 0;
    for (uint32_t i = 0; i < m_seq_len; ++i) {
        const uint32_t a = SeqDataOffset(i);
        const uint16_t exp = m_seq_word_bytes == 1 ? RamByte(a) : (uint16_t)((RamByte(a) << 8) | RamByte(a + 1));
        m_clk.AdvanceNs(kCycleNs);
        uint32_t rec = 0;
        for (unsigned d = 0; d < 4; ++d) {
            if (!(duts & (1u << d))) continue;
            const uint16_t v = Sample(d);
            const unsigned n = Bits((uint16_t)((v ^ exp) & keep));
            if (n == 0) continue;
            fail |= 1u << d;
            counts[d] += n;
            rec |= (uint32_t)std::min(n, 15u) << (4 * d);
        }
        if (rec && table && records < kBitErrRecords) SetRamWord(kBitErrTable + 4 * records++, i << 16 | rec);
    }
    uint32_t reg = 0;
    for (unsigned d = 0; d < 4; ++d)
        reg |= table ? std::min(counts[d], 255u) << (8 * d) : std::min(counts[d], 15u) << (4 * d);
    m_seq[(kSmBitErr - kSeqBase) / 4] = reg;
    m_seq[(kSmCompQ - kSeqBase) / 4] = fail;
}

// ---------------------------------------------------------------- stream loader

bool Controller::LoaderBusy() const { return m_loader_hang || DeviceClock().NowNs() < m_busy_until; }

uint64_t Controller::StreamEnd() const {
    const uint64_t size = m_image ? m_image->size() : 0;
    if (!m_stream_end) return size;
    const uint64_t end = m_stream_end();
    return end < size ? end : size;
}

void Controller::Fill(uint32_t a, uint32_t bytes, bool wrap, bool load) {
    const uint64_t stream_end = StreamEnd();
    if (load && m_fetch + bytes > stream_end) m_errors |= 0x1000;
    for (uint32_t k = 0; k < bytes; ++k) {
        uint32_t addr = a + k;
        if (addr >= Fpga::kQsBramSize) {
            if (!wrap) {
                m_errors |= 0x800;
                return;
            }
            addr %= Fpga::kQsBramSize;
        }
        const uint8_t b = (m_image && m_fetch < stream_end) ? (*m_image)[(size_t)m_fetch] : 0xFF;
        ++m_fetch;
        m_fpga.SetRamByte(Fpga::kQsBram + addr, b);
    }
}

void Controller::Load(uint32_t units) {
    if (LoaderBusy()) throw SimFault("controller: stream load started while the loader is busy");
    const bool wrap = (m_regs[0] & kWrap) != 0;
    const uint32_t a = (m_fpga.SeqReg(Fpga::kStreamBramAddr) & ~7u) / 2;
    const uint32_t bytes = units * kUnitBytes;
    m_errors = 0;
    Fill(a, bytes, wrap, true);
    const uint32_t next = wrap ? (a + bytes) % Fpga::kQsBramSize : a + bytes;
    m_fpga.SetSeqReg(Fpga::kStreamBramAddr, 2 * next);
    m_units += units;
    m_busy_until = DeviceClock().NowNs() + units * kUnitNs;
    m_errors |= m_inject_errors & kLoaderErrors;
    m_inject_errors = 0;
}

bool Controller::MassStorage(uint32_t op, uint64_t* state, uint64_t* position, uint64_t*) {
    const uint64_t size = StreamEnd();
    switch (op) {
    case 1:
        if (state) *state = 1;
        if (position) *position = m_reported;
        return true;
    case 2:
    case 3: {
        if (!position || (op == 3 && *position > size)) return false;
        if (LoaderBusy()) throw SimFault("controller: stream moved while the loader is busy");
        m_reported = *position;
        m_fetch = *position;
        // The host fills the current half ahead of the run.
        const uint32_t half = (m_regs[0] & kHalf) ? 0x2000 : 0;
        m_errors = 0;
        Fill(half, 16 * kUnitBytes, true, false);
        m_busy_until = DeviceClock().NowNs() + 16 * kUnitNs;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace sim
