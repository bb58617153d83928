// Simulated device clock of the programmer: nanoseconds of device time that
// the simulated hardware advances (bus cycles, chip busy times, delays).
#pragma once

#include <cstdint>

namespace sim {

class Clock {
public:
    uint64_t NowNs() const { return m_ns; }
    uint64_t NowUs() const { return m_ns / 1000; }
    void AdvanceNs(uint64_t ns) { m_ns += ns; }
    // Moves the clock forward to t (never back).
    void AdvanceTo(uint64_t t_ns) {
        if (t_ns > m_ns) m_ns = t_ns;
    }
    void Reset() { m_ns = 0; }

private:
    uint64_t m_ns = 0;
};

// The one clock of the simulated programmer.
Clock& DeviceClock();

}  // namespace sim
