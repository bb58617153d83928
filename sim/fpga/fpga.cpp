#include "sim/fpga/fpga.h"

namespace sim {

Fpga::Fpga(uint16_t version, uint8_t revision) : m_ram(0x10000, 0) {
    SetVersion(version, revision);
    m_regs[6] = 0xF000;  // all four sockets active
    RegBus::Get().Map(kBase, kSize, this);
}

Fpga::~Fpga() { RegBus::Get().Unmap(this); }

RegAddr Fpga::PortAddr(int which) {
    switch (which) {
    case 0: return kBase + kSinglePort;
    case 1: return kBase + kGangPort;
    case 2: return kBase + kCmpValue;
    case 3: return kBase + kCmpMask;
    default: return kBase + kAuxBase;
    }
}

void Fpga::SetVersion(uint16_t version, uint8_t revision) {
    m_regs[12] = (uint32_t)version | ((uint32_t)revision << 24);
}

void Fpga::SetSocketActive(unsigned dut, bool on) {
    if (on)
        m_regs[6] |= (1u << (12 + dut));
    else
        m_regs[6] &= ~(1u << (12 + dut));
}

uint32_t Fpga::Read(uint32_t off, int width) {
    if (off == kScopePin) return m_scope;
    if (off >= kRegBase && off < kRegBase + 4 * kNumRegs && (off & 3) == 0) {
        uint32_t v = m_regs[(off - kRegBase) / 4];
        return width == 2 ? (v & 0xFFFF) : v;
    }
    if (off == kCmpValue) return m_cmp_value;
    if (off == kCmpMask) return m_cmp_mask;
    if (off == kGangPort || off == kSinglePort) return 0;
    if (off >= 0x10000 && off - 0x10000 + (uint32_t)width <= m_ram.size()) {
        const uint8_t* p = &m_ram[off - 0x10000];
        return width == 2 ? (uint32_t)((p[0] << 8) | p[1])
                          : ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
    }
    return 0;
}

void Fpga::Write(uint32_t off, int width, uint32_t value) {
    if (off == kScopePin) {
        m_scope = (uint16_t)value;
        return;
    }
    if (off >= kRegBase && off < kRegBase + 4 * kNumRegs && (off & 3) == 0) {
        uint32_t idx = (off - kRegBase) / 4;
        if (idx == 12) return;  // version word is read-only
        if (width == 2)
            m_regs[idx] = (m_regs[idx] & 0xFFFF0000u) | (value & 0xFFFF);
        else
            m_regs[idx] = value;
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
    if (off >= 0x10000 && off - 0x10000 + (uint32_t)width <= m_ram.size()) {
        uint8_t* p = &m_ram[off - 0x10000];
        if (width == 2) {
            p[0] = (uint8_t)(value >> 8);
            p[1] = (uint8_t)value;
        } else {
            p[0] = (uint8_t)(value >> 24);
            p[1] = (uint8_t)(value >> 16);
            p[2] = (uint8_t)(value >> 8);
            p[3] = (uint8_t)value;
        }
    }
}

}  // namespace sim
