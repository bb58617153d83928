// Simulated device clock of the programmer: nanoseconds of device time that
// the simulated hardware advances (bus cycles, chip busy times, delays).
//
// Every advance is booked to what the time was spent on, so that a job's
// device time can be broken down (TimeUse).
#pragma once

#include <array>
#include <cstdint>

namespace sim {

enum class TimeUse : unsigned {
    Access,    // processor accesses to the FPGA: registers, page RAM, compare values
    Port,      // processor cycles on the gang and single ports (a NAND strobe each)
    SeqPoll,   // processor polls of a busy sequencer or stream loader
    ChipWait,  // port reads waiting for a busy chip (the engine's poll loop)
    Timer,     // reads of the controller's timer
    Delay,     // the operating system's delays
    Other,
    Count
};

// A short name of each use, for reports.
const char* TimeUseName(TimeUse u);

class Clock {
public:
    using Uses = std::array<uint64_t, (unsigned)TimeUse::Count>;

    uint64_t NowNs() const { return m_ns; }
    uint64_t NowUs() const { return m_ns / 1000; }
    void AdvanceNs(uint64_t ns, TimeUse u = TimeUse::Other) {
        m_ns += ns;
        if (!m_aside) m_use[(unsigned)u] += ns;
    }
    // Moves the clock forward to t (never back).
    void AdvanceTo(uint64_t t_ns, TimeUse u = TimeUse::Other) {
        if (t_ns > m_ns) AdvanceNs(t_ns - m_ns, u);
    }
    void Reset() {
        m_ns = 0;
        m_use = Uses{};
    }
    // Nanoseconds booked to each use since the last reset (they add up to NowNs()).
    const Uses& Booked() const { return m_use; }

    // Work of the hardware that runs beside the processor (the sequencer's
    // NAND cycles): while an Aside lives, the clock reads from `t_ns` on, as
    // the devices it drives see it, and nothing is booked; at its end the
    // clock is back at the processor's time. Asides do not nest (an inner
    // one keeps the outer time line).
    class Aside {
    public:
        Aside(Clock& c, uint64_t t_ns) : m_c(c), m_saved(c.m_ns), m_outer(c.m_aside) {
            if (m_outer) return;
            c.m_ns = t_ns;
            c.m_aside = true;
        }
        ~Aside() {
            if (m_outer) return;
            m_c.m_ns = m_saved;
            m_c.m_aside = false;
        }
        Aside(const Aside&) = delete;
        Aside& operator=(const Aside&) = delete;

    private:
        Clock& m_c;
        uint64_t m_saved;
        bool m_outer;
    };

private:
    uint64_t m_ns = 0;
    Uses m_use{};
    bool m_aside = false;
};

// The one clock of the simulated programmer.
Clock& DeviceClock();

}  // namespace sim
