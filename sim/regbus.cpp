#include "sim/regbus.h"

#include <cstdio>

#include "regaccess.h"

namespace sim {

RegBus g_reg_bus;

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
    Unmap(dev);
    if (m_nwindows == kMaxWindows) throw SimFault("bus: too many mapped windows");
    m_windows[m_nwindows++] = Window{base, size, dev};
    SetHot(0);
}

void RegBus::Unmap(RegDevice* dev) {
    unsigned n = 0;
    for (unsigned i = 0; i < m_nwindows; ++i)
        if (m_windows[i].dev != dev) m_windows[n++] = m_windows[i];
    for (unsigned i = n; i < m_nwindows; ++i) m_windows[i] = Window{};
    m_nwindows = n;
    SetHot(0);
}

// The window of the last access first, then every window in the order mapped.
const RegBus::Window* RegBus::Find(uintptr_t addr) {
    if (m_last < m_nwindows) {
        const Window& w = m_windows[m_last];
        if (addr >= w.base && addr - w.base < w.size) return &w;
    }
    for (unsigned i = 0; i < m_nwindows; ++i) {
        const Window& w = m_windows[i];
        if (addr >= w.base && addr - w.base < w.size) {
            SetHot(i);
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
    if (!w || addr + (uintptr_t)width - w->base > w->size)
        throw SimFault(kErrUnmappedRead + Hex(addr));
    if (addr % (uintptr_t)width) throw SimFault(kErrMisalignedRead + Hex(addr));
    return w->dev->Read((uint32_t)(addr - w->base), width);
}

void RegBus::SlowWrite(uintptr_t addr, int width, uint32_t value) {
    const Window* w = Find(addr);
    if (!w || addr + (uintptr_t)width - w->base > w->size)
        throw SimFault(kErrUnmappedWrite + Hex(addr));
    if (addr % (uintptr_t)width) throw SimFault(kErrMisalignedWrite + Hex(addr));
    w->dev->Write((uint32_t)(addr - w->base), width, value);
}

void RegBus::SetSpr(uint32_t spr, uint32_t value) {
    for (unsigned i = 0; i < m_nspr; ++i)
        if (m_spr[i].spr == spr) {
            m_spr[i].value = value;
            return;
        }
    if (m_nspr == kMaxSprs) throw SimFault("bus: too many special-purpose registers");
    m_spr[m_nspr++] = SprEntry{spr, value};
}

uint32_t RegBus::Spr(uint32_t spr) const {
    for (unsigned i = 0; i < m_nspr; ++i)
        if (m_spr[i].spr == spr) return m_spr[i].value;
    return 0;
}

}  // namespace sim

// ---- the register accessor unit of the simulated build ----

u16 RegRead16(RegAddr addr) { return (u16)sim::g_reg_bus.Read(addr, 2); }
void RegWrite16(RegAddr addr, u16 value) { sim::g_reg_bus.Write(addr, 2, value); }
u32 RegRead32(RegAddr addr) { return sim::g_reg_bus.Read(addr, 4); }
void RegWrite32(RegAddr addr, u32 value) { sim::g_reg_bus.Write(addr, 4, value); }
u32 SprRead(u32 spr) { return sim::g_reg_bus.Spr(spr); }

namespace {
int g_int_lock_depth = 0;
}
u32 IntLock() { return (u32)g_int_lock_depth++; }
void IntUnlock(u32 previous) { g_int_lock_depth = (int)previous; }
