/*
 * Decodes register addresses to the device whose window covers them and hands it the access as an
 * offset into that window. Windows sit in a small table in mapping order, and the last one hit is
 * remembered to shorten the next search. A repeated access goes to the device as one call if bulk
 * mode is on and one device serves all of it; otherwise it is split into single bus accesses.
 * Addresses that fail decoding raise SimFault. Special-purpose registers live in a separate table,
 * and the free functions at the end forward to one global bus.
 */
#include "sim/regbus.h"

#include <cstdio>

#include "regaccess.h"

namespace sim {

RegBus g_reg_bus;

// The hot fields are copies of a window, so this has to run again after each change to the table.
// An index past the last window leaves size 0, which covers no address.
void RegBus::SetHot(unsigned index) {
    m_last = index;
    if (index < m_nwindows) {
        m_hot_base = m_windows[index].base;
        m_hot_size = m_windows[index].size;
        m_hot_dev = m_windows[index].dev;
    } else {
        m_hot_base = 0;
        m_hot_size = 0;
        m_hot_dev = nullptr;
    }
}

void RegBus::Map(uint32_t base, uint32_t size, RegDevice* dev) {
    // A device has at most one window, so mapping it again moves it. Removing the old one first
    // also lets a move succeed when the table is full.
    Unmap(dev);
    if (m_nwindows == kMaxWindows) throw SimFault("bus: too many mapped windows");
    m_windows[m_nwindows++] = Window{base, size, dev};
    SetHot(0);
}

void RegBus::Unmap(RegDevice* dev) {
    unsigned n = 0;
    // Closes the gap in place and keeps the mapping order: A, B, C without B becomes A, C. n never
    // passes i, so no entry is overwritten before it is read.
    for (unsigned i = 0; i < m_nwindows; ++i)
        if (m_windows[i].dev != dev) m_windows[n++] = m_windows[i];
    // Clears the vacated tail so no pointer to the removed device stays in the table.
    for (unsigned i = n; i < m_nwindows; ++i) m_windows[i] = Window{};
    m_nwindows = n;
    SetHot(0);
}

// The window of the last access first, then every window in the order mapped.
const RegBus::Window* RegBus::Find(uintptr_t addr) {
    if (m_last < m_nwindows) {
        const Window& w = m_windows[m_last];
        // Compares the distance from the base, since base + size can wrap: 0xFFFF0000 + 0x10000 is
        // 0 in 32 bits.
        if (addr >= w.base && addr - w.base < w.size) return &w;
    }
    for (unsigned i = 0; i < m_nwindows; ++i) {
        const Window& w = m_windows[i];
        if (addr >= w.base && addr - w.base < w.size) {
            SetHot(i);
            // Points into the table, so it holds only until the next Map or Unmap.
            return &w;
        }
    }
    return nullptr;
}

static std::string Hex(uintptr_t a) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%08llX", (unsigned long long)a);
    return b;
}

uint32_t RegBus::SlowRead(uintptr_t addr, int width) {
    const Window* w = Find(addr);
    // Find looks at the first byte only, so the end is tested here: 4 bytes at offset 0xFE of a
    // 0x100-byte window end at 0x102 and fault. This comes before the alignment test, so such an
    // access is reported as unmapped.
    if (!w || addr + (uintptr_t)width - w->base > w->size)
        throw SimFault(kErrUnmappedRead + Hex(addr));
    if (addr % (uintptr_t)width) throw SimFault(kErrMisalignedRead + Hex(addr));
    return w->dev->Read((uint32_t)(addr - w->base), width);
}

void RegBus::SlowWrite(uintptr_t addr, int width, uint32_t value) {
    const Window* w = Find(addr);
    // Both tests come before the device is called, so a faulting write does not reach it.
    if (!w || addr + (uintptr_t)width - w->base > w->size)
        throw SimFault(kErrUnmappedWrite + Hex(addr));
    if (addr % (uintptr_t)width) throw SimFault(kErrMisalignedWrite + Hex(addr));
    w->dev->Write((uint32_t)(addr - w->base), width, value);
}

// ---- repeated-access forms ----

void RegDevice::WriteRep16(uint32_t offset, RegValues v, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Write(offset, 2, v[i]);
}

// Reads once after each write and returns the number of values written, including the one that
// stopped it. With stop set and reads of 0, 0 and 0x10, it returns 3 and *read_or is 0x10. With n
// = 0 it returns 0 and sets *read_or to 0.
uint32_t RegDevice::WriteReadRep16(uint32_t wr, uint32_t rd, RegValues v, uint32_t n, uint16_t* read_or, bool stop) {
    uint16_t acc = 0;
    uint32_t i = 0;
    while (i < n) {
        Write(wr, 2, v[i++]);
        const uint16_t r = (uint16_t)Read(rd, 2);
        acc = (uint16_t)(acc | r);
        if (r != 0 && stop) break;
    }
    *read_or = acc;
    return i;
}

void RegDevice::WriteBlock32(uint32_t offset, const uint8_t* data, uint32_t words) {
    // Builds each word with its first byte highest, whatever the host's byte order: 12 34 56 78 is
    // written as 0x12345678.
    for (uint32_t k = 0; k < words; ++k, data += 4)
        Write(offset + 4 * k, 4, (uint32_t)data[0] << 24 | (uint32_t)data[1] << 16 | (uint32_t)data[2] << 8 | data[3]);
}

// Returns the number of reads made. A result of max does not tell whether the bits cleared on the
// last read or not at all, so the caller has to test *last. With max = 0, *last is not written.
uint32_t RegDevice::PollWhile32(uint32_t offset, uint32_t mask, uint32_t max, uint32_t* last) {
    uint32_t i = 0;
    while (i < max) {
        const uint32_t r = Read(offset, 4);
        ++i;
        *last = r;
        if ((r & mask) == 0) break;
    }
    return i;
}

// Null means only that the range cannot be served in one call. The caller then falls back to
// single accesses, which raise the fault if there is one.
RegDevice* RegBus::Span(uintptr_t addr, uint64_t bytes, int width, uint32_t* off) {
    if (addr % (uintptr_t)width) return nullptr;
    const Window* w = Find(addr);
    if (!w || (uint64_t)(addr - w->base) + bytes > w->size) return nullptr;
    *off = (uint32_t)(addr - w->base);
    return w->dev;
}

namespace {

// The bus itself seen as a device at `base`: the one-access-at-a-time form
// of a repeated access that no one device serves (every access is decoded
// and checked as a single access is).
class BusAccesses : public RegDevice {
public:
    BusAccesses(RegBus& bus, uintptr_t base) : m_bus(bus), m_base(base) {}
    uint32_t Read(uint32_t off, int width) override { return m_bus.Read(m_base + off, width); }
    void Write(uint32_t off, int width, uint32_t value) override { m_bus.Write(m_base + off, width, value); }

private:
    RegBus& m_bus;
    uintptr_t m_base;
};

}  // namespace

void RegBus::WriteRep16(uintptr_t addr, RegValues v, uint32_t n) {
    uint32_t off = 0;
    // The span is 2 bytes whatever n is, because each value goes to the same address.
    if (RegDevice* d = m_bulk ? Span(addr, 2, 2, &off) : nullptr)
        d->WriteRep16(off, v, n);
    else
        BusAccesses(*this, addr).RegDevice::WriteRep16(0, v, n);
}

uint32_t RegBus::WriteReadRep16(uintptr_t wr, uintptr_t rd, RegValues v, uint32_t n, uint16_t* read_or, bool stop) {
    uint32_t wo = 0, ro = 0;
    RegDevice* dw = m_bulk ? Span(wr, 2, 2, &wo) : nullptr;
    RegDevice* dr = dw ? Span(rd, 2, 2, &ro) : nullptr;
    // Writes and reads alternate, so one device can take over the loop only if it holds both
    // registers.
    if (dw && dw == dr) return dw->WriteReadRep16(wo, ro, v, n, read_or, stop);
    // Offsets are unsigned, so the lower address is the base: wr 0x1004 and rd 0x1000 give offsets
    // 4 and 0.
    const uintptr_t base = wr < rd ? wr : rd;
    return BusAccesses(*this, base).RegDevice::WriteReadRep16((uint32_t)(wr - base), (uint32_t)(rd - base), v, n, read_or, stop);
}

void RegBus::WriteBlock32(uintptr_t addr, const uint8_t* data, uint32_t words) {
    uint32_t off = 0;
    // A block that runs past its window takes the single-access path: the words that fit are
    // written, then the first one beyond faults.
    if (RegDevice* d = m_bulk ? Span(addr, 4ull * words, 4, &off) : nullptr)
        d->WriteBlock32(off, data, words);
    else
        BusAccesses(*this, addr).RegDevice::WriteBlock32(0, data, words);
}

uint32_t RegBus::PollWhile32(uintptr_t addr, uint32_t mask, uint32_t max, uint32_t* last) {
    uint32_t off = 0;
    if (RegDevice* d = m_bulk ? Span(addr, 4, 4, &off) : nullptr) return d->PollWhile32(off, mask, max, last);
    return BusAccesses(*this, addr).RegDevice::PollWhile32(0, mask, max, last);
}

void RegBus::SetSpr(uint32_t spr, uint32_t value) {
    for (unsigned i = 0; i < m_nspr; ++i)
        if (m_spr[i].spr == spr) {
            m_spr[i].value = value;
            return;
        }
    // Only a new register can hit the limit; one already in the table can still be changed.
    if (m_nspr == kMaxSprs) throw SimFault("bus: too many special-purpose registers");
    m_spr[m_nspr++] = SprEntry{spr, value};
}

uint32_t RegBus::Spr(uint32_t spr) const {
    for (unsigned i = 0; i < m_nspr; ++i)
        if (m_spr[i].spr == spr) return m_spr[i].value;
    // A register that was never set reads as 0.
    return 0;
}

}  // namespace sim

// ---- the register accessor unit of the simulated build ----

u16 RegRead16(RegAddr addr) { return (u16)sim::g_reg_bus.Read(addr, 2); }
void RegWrite16(RegAddr addr, u16 value) { sim::g_reg_bus.Write(addr, 2, value); }
u32 RegRead32(RegAddr addr) { return sim::g_reg_bus.Read(addr, 4); }
void RegWrite32(RegAddr addr, u32 value) { sim::g_reg_bus.Write(addr, 4, value); }
// The overload decides which of the two pointers in RegValues is set; the other stays null.
void RegWriteRep16(RegAddr addr, const u8* values, u32 n) { sim::g_reg_bus.WriteRep16(addr, sim::RegValues{values, nullptr}, n); }
void RegWriteRep16(RegAddr addr, const u16* values, u32 n) { sim::g_reg_bus.WriteRep16(addr, sim::RegValues{nullptr, values}, n); }
u32 RegWriteReadRep16(RegAddr wr, RegAddr rd, const u8* values, u32 n, u16* read_or, bool stop_at_nonzero) {
    return sim::g_reg_bus.WriteReadRep16(wr, rd, sim::RegValues{values, nullptr}, n, read_or, stop_at_nonzero);
}
u32 RegWriteReadRep16(RegAddr wr, RegAddr rd, const u16* values, u32 n, u16* read_or, bool stop_at_nonzero) {
    return sim::g_reg_bus.WriteReadRep16(wr, rd, sim::RegValues{nullptr, values}, n, read_or, stop_at_nonzero);
}
void RegWriteBlock32(RegAddr addr, const u8* data, u32 words) { sim::g_reg_bus.WriteBlock32(addr, data, words); }
u32 RegPollWhile32(RegAddr addr, u32 mask, u32 max, u32* last) { return sim::g_reg_bus.PollWhile32(addr, mask, max, last); }
u32 SprRead(u32 spr) { return sim::g_reg_bus.Spr(spr); }

namespace {
int g_int_lock_depth = 0;
}
// Returns the depth before the call, and IntUnlock puts that value back, so nested pairs must
// close in reverse order: two locks return 0 and 1, and unlocking with 1, then 0, ends at 0. It
// only counts and does not hold back other threads.
u32 IntLock() { return (u32)g_int_lock_depth++; }
void IntUnlock(u32 previous) { g_int_lock_depth = (int)previous; }
