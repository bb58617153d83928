// FPGA NAND interface, the gang port: the NAND bus cycles of all active
// sockets at once (CLE and ALE, per-DUT address cycles, the legacy adapters'
// data-bus cycle), page data through the gang port, and the hardware compare
// against expected data with the per-socket bit-error count.
#include <cstdint>

#include "NANDAPI.h"
#include "engine/NANDAPI_unit.h"
#include "regaccess.h"

using namespace NandApiUnit;

namespace {

unsigned BitCount(u32 v) {
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- bus cycles

void NANDHardwareAPI::SetDataPins(u16 value, bool drive) {
    if (!m_legacy) return;
    Set32(m_nand_lines_reg, 0x40);
    Set32(m_line_drivers_reg, 0x40);
    if (drive)
        RegWrite16(m_gang_port, value);
    else
        (void)RegRead16(m_gang_port);
    Clr32(m_line_drivers_reg, 0x40);
}

void NANDHardwareAPI::AddrWriteSet(const u16 addr[4]) {
    for (u32 d = 0; d < 4; ++d) RegWrite16(m_dut_data_reg[d], addr[d]);
    const u16 saved = RegRead16(m_dut_sel_reg);
    RegWrite16(m_dut_sel_reg, 0xFFFF);
    SetALE(true);
    RegWrite16(m_gang_port, 0);
    SetALE(false);
    RegWrite16(m_dut_sel_reg, saved);
    for (u32 d = 0; d < 4; ++d) RegWrite16(m_dut_data_reg[d], 0);
}

void NANDHardwareAPI::SetCLE(bool on) {
    if (on)
        Set32(m_nand_lines_reg, m_cle_mask);
    else
        Clr32(m_nand_lines_reg, m_cle_mask);
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on)
        Set32(m_nand_lines_reg, m_ale_mask);
    else
        Clr32(m_nand_lines_reg, m_ale_mask);
}

// ---------------------------------------------------------------- data transfer

void NANDHardwareAPI::DataWriteBuff8(const u8* data, u32 n) { RegWriteRep16(m_gang_port, data, n); }

void NANDHardwareAPI::DataWriteBuff16(const u16* data, u32 n) { RegWriteRep16(m_gang_port, data, n); }

u16 NANDHardwareAPI::DataCompareBuff8(const u8* data, u32 n) {
    u16 res = 0;
    (void)RegWriteReadRep16(m_cmp_value, m_gang_port, data, n, &res, false);
    return res;
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* data, u32 n) {
    u16 res = 0;
    (void)RegWriteReadRep16(m_cmp_value, m_gang_port, data, n, &res, false);
    return res;
}

void NANDHardwareAPI::CountBitErrors(u32 i, u16 m, u16 bits_mask, int limit, int c[4], u32 out[4]) {
    for (unsigned d = 0; d < 4; ++d) {
        if (!(m & (1u << d)) || c[d] > limit) continue;
        const u16 diff = (u16)((RegRead16(m_cmp_value) ^ RegRead16(m_dut_readback_reg[d])) & bits_mask);
        c[d] += (int)BitCount(diff);
        if (c[d] > limit && out != nullptr) out[d] = i | (u32)c[d] << 24;
    }
}

// The compare runs in repeated-access stretches that end at a word where a
// socket differed; that word's bit errors are counted before the next stretch.
template <typename T>
u16 NANDHardwareAPI::CompareCounting(const T* data, u32 n, int limit, u32 out[4], u16 bits_mask) {
    int c[4] = {0, 0, 0, 0};
    // Positions of sockets that stay within the limit read as 0, never as
    // whatever the caller's array held.
    if (out != nullptr) out[0] = out[1] = out[2] = out[3] = 0;
    for (u32 i = 0; i < n;) {
        u16 m = 0;
        i += RegWriteReadRep16(m_cmp_value, m_gang_port, data + i, n - i, &m, true);
        if (m) CountBitErrors(i - 1, m, bits_mask, limit, c, out);
    }
    u16 res = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (c[d] > limit) res |= (u16)(1u << d);
    return res;
}

u16 NANDHardwareAPI::DataCompareBuff8(const u8* data, u32 n, int limit, u32 out[4]) {
    return CompareCounting(data, n, limit, out, 0xFF);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* data, u32 n, int limit, u32 out[4]) {
    return CompareCounting(data, n, limit, out, 0xFFFF);
}
