// Simulated PowerPC MPC8xx memory controller: the internal memory map base
// (special-purpose register 638) and the chip-select base and option
// registers BR0/OR0/BR3/OR3 that tell which chip select the FPGA sits on.
//
// Bus timing of the simulated board: the controller's external bus runs at
// 50 MHz (kBusClockNs = 20 ns). A processor access to a chip select takes
// kAccessClocks bus clocks (address and data phase) plus the cycle-length
// field of the chip select's option register (bits 4..7, the wait states):
// at the board's 3 wait states an FPGA access takes 100 ns, at 0 40 ns, at 15
// 340 ns. Each access is one bus transaction of its own width. The FPGA is
// told its access time whenever the option register of its chip select (the
// one whose base register holds the FPGA's base) changes; with no chip
// select on the FPGA it keeps the last time it was told.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/regbus.h"

namespace sim {

enum class Board { Cs3, Cs0, None };

class MemController : public RegDevice {
public:
    static constexpr uint32_t kImmr = 0xFF000000u;
    static constexpr uint32_t kFpgaBase = 0xFA400000u;
    static constexpr uint64_t kBusClockNs = 20;
    static constexpr uint64_t kAccessClocks = 2;
    static constexpr unsigned kDefaultWaitStates = 3;
    static constexpr uint64_t AccessNs(unsigned wait_states) { return (kAccessClocks + wait_states) * kBusClockNs; }

    explicit MemController(Board b = Board::Cs3, unsigned wait_states = kDefaultWaitStates);
    ~MemController() override;
    void SetBoard(Board b, unsigned wait_states = kDefaultWaitStates);
    // Called with the FPGA's access time (ns) now and whenever it changes.
    void OnFpgaAccessTime(std::function<void(uint64_t)> f);

    uint32_t BR0() const { return m_br0; }
    uint32_t OR0() const { return m_or0; }
    uint32_t BR3() const { return m_br3; }
    uint32_t OR3() const { return m_or3; }
    void SetOR3(uint32_t v) {
        m_or3 = v;
        Notify();
    }
    void SetOR0(uint32_t v) {
        m_or0 = v;
        Notify();
    }
    // Wait states of the FPGA's chip select (0 when none holds the FPGA).
    unsigned WaitStates() const;

    uint32_t Read(uint32_t offset, int width) override;
    void Write(uint32_t offset, int width, uint32_t value) override;

private:
    void Notify();
    // The option register of the chip select that holds the FPGA (none: null).
    const uint32_t* FpgaOptions() const;

    std::function<void(uint64_t)> m_on_access_time;
    uint32_t m_br0 = 0, m_or0 = 0, m_br3 = 0, m_or3 = 0;
};

Board BoardFromName(const std::string& name, bool* ok);

}  // namespace sim
