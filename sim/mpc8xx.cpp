/*
 * Models the chip-select registers as a device on the register bus and tells a listener how long
 * an FPGA access takes. Register writes and board changes end in Notify, which finds the chip
 * select holding the FPGA's base and turns its wait states into nanoseconds.
 */
#include "sim/mpc8xx.h"

namespace sim {

MemController::MemController(Board b, unsigned ws) {
    RegBus::Get().SetSpr(638, kImmr | 0x0001);
    RegBus::Get().Map(kImmr + 0x100, 0x40, this);
    SetBoard(b, ws);
}

MemController::~MemController() { RegBus::Get().Unmap(this); }

void MemController::SetBoard(Board b, unsigned ws) {
    const uint32_t other_cs = 0xFE000001u;  // boot flash
    // The wait states go to bits 4 to 7: 3 gives 0xFFF00130.
    const uint32_t ors = 0xFFF00000u | ((ws & 0xF) << 4) | 0x0100u;
    switch (b) {
    case Board::Cs3:
        m_br0 = other_cs;
        m_or0 = 0xFE000000u | (2u << 4);
        m_br3 = kFpgaBase | 0x0001u;
        m_or3 = ors;
        break;
    case Board::Cs0:
        m_br0 = kFpgaBase | 0x0001u;
        m_or0 = ors;
        m_br3 = 0;
        m_or3 = 0;
        break;
    case Board::None:
        m_br0 = other_cs;
        m_or0 = 0xFE000000u | (2u << 4);
        m_br3 = 0;
        m_or3 = 0;
        break;
    }
    Notify();
}

void MemController::OnFpgaAccessTime(std::function<void(uint64_t)> f) {
    m_on_access_time = std::move(f);
    // Reporting at once gives a new listener the current time without waiting for a register
    // change.
    Notify();
}

void MemController::Notify() {
    if (m_on_access_time && FpgaOptions()) m_on_access_time(AccessNs(WaitStates()));
}

const uint32_t* MemController::FpgaOptions() const {
    // Only the top 12 bits are compared, so the low bit set in the base register does not matter.
    // BR3 wins if both match.
    if ((m_br3 & 0xFFF00000u) == kFpgaBase) return &m_or3;
    if ((m_br0 & 0xFFF00000u) == kFpgaBase) return &m_or0;
    return nullptr;
}

unsigned MemController::WaitStates() const {
    const uint32_t* o = FpgaOptions();
    return o ? (*o >> 4) & 0xF : 0;
}

uint32_t MemController::Read(uint32_t offset, int) {
    switch (offset) {
    case 0x00: return m_br0;
    case 0x04: return m_or0;
    case 0x18: return m_br3;
    case 0x1C: return m_or3;
    default: return 0;
    }
}

void MemController::Write(uint32_t offset, int, uint32_t value) {
    switch (offset) {
    case 0x00: m_br0 = value; break;
    case 0x04: m_or0 = value; break;
    case 0x18: m_br3 = value; break;
    case 0x1C: m_or3 = value; break;
    default: return;
    }
    Notify();
}

Board BoardFromName(const std::string& name, bool* ok) {
    *ok = true;
    if (name == "cs3") return Board::Cs3;
    if (name == "cs0") return Board::Cs0;
    if (name == "none") return Board::None;
    *ok = false;
    // An unknown name also yields Cs3, so only *ok tells the two apart.
    return Board::Cs3;
}

}  // namespace sim
