// Simulated programmer FPGA: registers by index, the socket control and mode
// registers, the version word, the data ports and page RAMs. The NAND side
// (control lines, gang port cycles to the chips, compares) lives here too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/regbus.h"
#include "types.h"

namespace sim {

class NandChip;

class Fpga : public RegDevice {
public:
    // Address map of the FPGA window (B = kBase).
    static constexpr uint32_t kBase = 0xFA400000u;
    static constexpr uint32_t kSize = 0x20000u;
    static constexpr uint32_t kScopePin = 0x000C;
    static constexpr uint32_t kRegBase = 0x0100;  // register i at kRegBase + 4 i
    static constexpr uint32_t kNumRegs = 32;
    static constexpr uint32_t kGangPort = 0x0300;
    static constexpr uint32_t kSinglePort = 0x0304;
    static constexpr uint32_t kCmpValue = 0x0308;
    static constexpr uint32_t kCmpMask = 0x030C;
    static constexpr uint32_t kAuxBase = 0x0400;

    Fpga(uint16_t version = 0xF116, uint8_t revision = 5);
    ~Fpga() override;

    static RegAddr RegAddrOf(uint32_t index) { return kBase + kRegBase + 4 * index; }
    static RegAddr PortAddr(int which);  // 0 single, 1 gang, 2 cmp value, 3 cmp mask, 4 aux

    void SetVersion(uint16_t version, uint8_t revision);
    uint32_t Reg(uint32_t index) const { return m_regs[index]; }
    void SetReg(uint32_t index, uint32_t v) { m_regs[index] = v; }
    uint16_t ScopePin() const { return m_scope; }

    // Socket control (register 6): the host enables and disables sockets.
    void SetSocketActive(unsigned dut, bool on);
    uint16_t ActiveMask() const { return (uint16_t)((m_regs[6] >> 12) & 0xF); }

    // Chips in the sockets (null: empty socket).
    void AttachChip(unsigned dut, NandChip* chip) { m_chips[dut] = chip; }
    NandChip* Chip(unsigned dut) const { return m_chips[dut]; }

    uint32_t Read(uint32_t offset, int width) override;
    void Write(uint32_t offset, int width, uint32_t value) override;

private:
    std::array<uint32_t, kNumRegs> m_regs{};
    uint16_t m_scope = 0;
    uint16_t m_cmp_value = 0, m_cmp_mask = 0;
    std::array<NandChip*, 4> m_chips{};
    std::vector<uint8_t> m_ram;  // page RAMs and tables from B + 0x10000
};

}  // namespace sim
