// The FPGA's page sequencer and the controller's stream loader (see fpga.h).
#include <algorithm>
#include <cstring>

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

unsigned Bits(uint32_t v) { return (unsigned)__builtin_popcount(v); }

}  // namespace

bool Fpga::HasSequencer() const {
    const uint16_t v = Version();
    return v == 0xF110 || v == 0xF111 || v == 0xF116 || v == 0xF112 || v == 0xF117;
}

void Fpga::BusCheckSequencer() {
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
    if (a + m_seq_word_bytes > kSize) throw SimFault(kErrPastPageRam);
    return a;
}

// Words of a page of `len` words that lie in the page RAM (SeqDataOffset of
// the first word past them fails).
uint32_t Fpga::SeqDataWords(uint32_t len) const {
    if (FluxStride()) return len;
    const uint32_t base = !m_seq_slot1 ? kBram : (Revision() >= 4 ? kBram3 : kBram + 0x1000);
    return std::min(len, (kSize - base) / m_seq_word_bytes);
}

void Fpga::SeqCycle(unsigned duts, bool cle, bool ale, const uint8_t* per_dut) {
    m_clk.AdvanceNs(SeqCycleNs());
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
    m_seq_wake = std::min(m_seq_until, m_seq_deadline);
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
    // The bursts below run from now on the chips' time line.
    Clock::Aside at(m_clk, m_clk.NowNs());
    if (starts & kCtrlProgram) {
        ++m_seq_programs;
        m_seq_interleaved = (count & kCountInterleaved) != 0;
        SeqCycle(duts, true, false, c80);
        SeqAddress(duts);
        SeqProgramData(duts);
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

// The sequencer's NAND cycles run beside the processor: each burst of them
// is made on the chips' time line from the moment the sequencer starts it
// (Clock::Aside), and the processor's time goes on from where it was. The
// status reads busy until the last burst has ended and the chips are ready.
void Fpga::SeqAdvance() {
    const uint8_t c00[4] = {0x00, 0x00, 0x00, 0x00}, c30[4] = {0x30, 0x30, 0x30, 0x30};
    while (m_seq_phase != SeqPhase::Idle && !m_seq_hang) {
        const uint64_t now = m_clk.NowNs();
        if (now < m_seq_wake) return;
        if (m_seq_phase == SeqPhase::Finishing) {
            m_seq_phase = SeqPhase::Idle;
            m_seq_status &= (uint8_t)~0x01u;
            return;
        }
        // What the sequencer sees at its wake-up time.
        Clock::Aside at(m_clk, m_seq_wake);
        unsigned not_ready = 0;
        for (unsigned d = 0; d < 4; ++d)
            if ((m_seq_duts & (1u << d)) && m_chips[d] && !m_chips[d]->Ready()) not_ready |= 1u << d;
        if (not_ready) {
            if (m_seq_wake < m_seq_deadline) {
                m_seq_until = m_seq_deadline;
                m_seq_wake = m_seq_deadline;
                continue;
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
        if (m_seq_phase == SeqPhase::CompareBusy) {
            // The page comes out of the chips; the page is done when it has.
            SeqCompareData(m_seq_duts);
            m_seq_until = m_seq_deadline = m_seq_wake = m_clk.NowNs();
            m_seq_phase = SeqPhase::Finishing;
            continue;
        }
        m_seq_phase = SeqPhase::Idle;
        m_seq_status &= (uint8_t)~0x01u;
    }
}

// True when every chip of `chips` is ready, array ready included, at the
// clock time `t`. A chip that is settled when a page's first data cycle comes
// answers every cycle of that page as it would at the cycle's own time: data
// cycles start nothing that makes a chip busy, and a ready chip stays ready.
// The page loops then go chip by chip instead of cycle by cycle.
static bool Settled(NandChip* const* chips, unsigned n, uint64_t t) {
    for (unsigned k = 0; k < n; ++k)
        if (chips[k] && (chips[k]->BusyUntilNs() > t || chips[k]->ArrayBusyUntilNs() > t)) return false;
    return true;
}

// n data cycles (CLE and ALE low) to one chip, and n RE strobes from it.
static void DataCycles(NandChip* c, const uint8_t* data, uint32_t n) { c->WriteData(data, n); }

static void ReadCycles(NandChip* c, uint8_t* out, uint32_t n) { c->ReadData(out, n); }

// The low bytes of the page's first n bus words, in bus order.
void Fpga::SeqGatherBytes(uint32_t n) {
    const uint32_t wb = m_seq_word_bytes;
    const uint8_t* ram = m_ram.data();  // FPGA offset kRamBase + i at ram[i]
    const bool flux = FluxStride();
    if (m_seq_low.size() < n) m_seq_low.resize(n);
    uint32_t a = n ? SeqDataOffset(0) : 0;  // the offset of word i follows from it
    if (wb == 1 && !flux) {
        if (n) std::memcpy(m_seq_low.data(), ram + (a - kRamBase), n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        m_seq_low[i] = ram[(wb == 1 ? a : a + 1) - kRamBase];
        a += wb;
        if (flux && a >= kQsBram + kQsBramSize) a -= kQsBramSize;
    }
}

// The page data of a program: one data cycle per bus word, the word's low
// byte on every socket of `duts` (an 8-bit chip takes bits 0..7).
void Fpga::SeqProgramData(unsigned duts) {
    NandChip* chips[4];
    unsigned nchips = 0;
    for (unsigned d = 0; d < 4; ++d)
        if ((duts & (1u << d)) && m_chips[d]) chips[nchips++] = m_chips[d];
    const uint32_t n = SeqDataWords(m_seq_len);
    const uint64_t cycle = SeqCycleNs();
    SeqGatherBytes(n);
    const uint8_t* data = m_seq_low.data();
    if (n && Settled(chips, nchips, m_clk.NowNs() + cycle)) {
        m_clk.AdvanceNs(cycle);
        for (unsigned k = 0; k < nchips; ++k) DataCycles(chips[k], data, n);
        m_clk.AdvanceNs(cycle * (n - 1));
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            m_clk.AdvanceNs(cycle);
            for (unsigned k = 0; k < nchips; ++k) chips[k]->WriteCycle(false, false, data[i]);
        }
    }
    if (n < m_seq_len) throw SimFault(kErrPastPageRam);
}

void Fpga::SeqCompareData(unsigned duts) {
    const bool table = HasBitErrTable();
    const uint32_t data_mask = m_seq[(kSmSwitch1 - kSeqBase) / 4] & 0xFFFF;
    const uint16_t keep = (uint16_t)(~m_cmp_mask & data_mask);
    // The sockets sampled, in DUT order (a socket with no chip reads 0xFFFF).
    unsigned dut[4];
    NandChip* chip[4];
    unsigned lanes = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (duts & (1u << d)) {
            dut[lanes] = d;
            chip[lanes++] = m_chips[d];
        }
    const uint32_t wb = m_seq_word_bytes;
    const uint32_t n = SeqDataWords(m_seq_len);
    const uint64_t cycle = SeqCycleNs();
    for (unsigned k = 0; k < lanes; ++k)
        if (m_seq_read[k].size() < n) m_seq_read[k].resize(n);

    // Read the page: bits 8..15 of every word read 1 (8-bit chips).
    if (n && Settled(chip, lanes, m_clk.NowNs() + cycle)) {
        m_clk.AdvanceNs(cycle);
        for (unsigned k = 0; k < lanes; ++k) {
            uint8_t* out = m_seq_read[k].data();
            if (chip[k])
                ReadCycles(chip[k], out, n);
            else
                std::fill(out, out + n, (uint8_t)0xFF);
        }
        m_clk.AdvanceNs(cycle * (n - 1));
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            m_clk.AdvanceNs(cycle);
            for (unsigned k = 0; k < lanes; ++k) m_seq_read[k][i] = chip[k] ? chip[k]->ReadCycle() : (uint8_t)0xFF;
        }
    }
    // The read-back registers hold each socket's last word.
    if (n)
        for (unsigned k = 0; k < lanes; ++k) m_regs[13 + dut[k]] = 0xFF00u | m_seq_read[k][n - 1];

    // Compare with the page RAM, word by word: a record written to the table
    // is page RAM that a later word may read.
    uint32_t counts[4] = {0, 0, 0, 0};
    uint32_t fail = 0;
    uint32_t records = 0;
    const uint8_t* ram = m_ram.data();  // FPGA offset kRamBase + i at ram[i]
    const bool flux = FluxStride();
    const uint32_t first = n ? SeqDataOffset(0) : 0;  // the offset of word i follows from it
    // Every socket read the page RAM's bytes, and bits 8..15 are not
    // compared: no word differs.
    bool same = n == 0 || (wb == 1 && !flux && (keep & 0xFF00) == 0);
    for (unsigned k = 0; n && same && k < lanes; ++k) same = std::memcmp(m_seq_read[k].data(), ram + (first - kRamBase), n) == 0;
    if (!same) {
        uint32_t a = first;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* w = ram + (a - kRamBase);
            const uint16_t exp = wb == 1 ? w[0] : (uint16_t)((w[0] << 8) | w[1]);
            uint32_t rec = 0;
            for (unsigned k = 0; k < lanes; ++k) {
                const uint16_t v = (uint16_t)(0xFF00u | m_seq_read[k][i]);
                const uint16_t diff = (uint16_t)((v ^ exp) & keep);
                if (diff == 0) continue;
                const unsigned bits = Bits(diff);
                const unsigned d = dut[k];
                fail |= 1u << d;
                counts[d] += bits;
                rec |= (uint32_t)std::min(bits, 15u) << (4 * d);
            }
            if (rec && table && records < kBitErrRecords) SetRamWord(kBitErrTable + 4 * records++, i << 16 | rec);
            a += wb;
            if (flux && a >= kQsBram + kQsBramSize) a -= kQsBramSize;
        }
    }
    if (n < m_seq_len) throw SimFault(kErrPastPageRam);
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
