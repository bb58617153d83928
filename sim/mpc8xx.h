// Simulated PowerPC MPC8xx memory controller: the internal memory map base
// (special-purpose register 638) and the chip-select base and option
// registers BR0/OR0/BR3/OR3 that tell which chip select the FPGA sits on.
#pragma once

#include <cstdint>
#include <string>

#include "sim/regbus.h"

namespace sim {

enum class Board { Cs3, Cs0, None };

class MemController : public RegDevice {
public:
    static constexpr uint32_t kImmr = 0xFF000000u;
    static constexpr uint32_t kFpgaBase = 0xFA400000u;

    explicit MemController(Board b = Board::Cs3, unsigned wait_states = 3);
    ~MemController() override;
    void SetBoard(Board b, unsigned wait_states = 3);

    uint32_t BR0() const { return m_br0; }
    uint32_t OR0() const { return m_or0; }
    uint32_t BR3() const { return m_br3; }
    uint32_t OR3() const { return m_or3; }
    void SetOR3(uint32_t v) { m_or3 = v; }
    void SetOR0(uint32_t v) { m_or0 = v; }
    unsigned WaitStates() const;

    uint32_t Read(uint32_t offset, int width) override;
    void Write(uint32_t offset, int width, uint32_t value) override;

private:
    uint32_t m_br0 = 0, m_or0 = 0, m_br3 = 0, m_or3 = 0;
    Board m_board;
};

Board BoardFromName(const std::string& name, bool* ok);

}  // namespace sim
