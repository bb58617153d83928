#include "sim/regbus.h"

#include <cstdio>

#include "regaccess.h"

namespace sim {

RegBus& RegBus::Get() {
    static RegBus bus;
    return bus;
}

void RegBus::Map(uint32_t base, uint32_t size, RegDevice* dev) {
    Unmap(dev);
    m_windows.push_back({base, size, dev});
    m_last = 0;
}

void RegBus::Unmap(RegDevice* dev) {
    for (size_t i = 0; i < m_windows.size();) {
        if (m_windows[i].dev == dev)
            m_windows.erase(m_windows.begin() + (long)i);
        else
            ++i;
    }
    m_last = 0;
}

RegBus::Window* RegBus::Find(uintptr_t addr) {
    if (m_last < m_windows.size()) {
        Window& w = m_windows[m_last];
        if (addr >= w.base && addr - w.base < w.size) return &w;
    }
    for (size_t i = 0; i < m_windows.size(); ++i) {
        Window& w = m_windows[i];
        if (addr >= w.base && addr - w.base < w.size) {
            m_last = i;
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

uint32_t RegBus::Read(uintptr_t addr, int width) {
    Window* w = Find(addr);
    if (!w || addr + (uintptr_t)width - w->base > w->size)
        throw SimFault("bus error: read of unmapped address " + Hex(addr));
    if (addr % (uintptr_t)width) throw SimFault("bus error: misaligned read at " + Hex(addr));
    return w->dev->Read((uint32_t)(addr - w->base), width);
}

void RegBus::Write(uintptr_t addr, int width, uint32_t value) {
    Window* w = Find(addr);
    if (!w || addr + (uintptr_t)width - w->base > w->size)
        throw SimFault("bus error: write to unmapped address " + Hex(addr));
    if (addr % (uintptr_t)width) throw SimFault("bus error: misaligned write at " + Hex(addr));
    w->dev->Write((uint32_t)(addr - w->base), width, value);
}

void RegBus::SetSpr(uint32_t spr, uint32_t value) {
    for (auto& e : m_spr)
        if (e.first == spr) {
            e.second = value;
            return;
        }
    m_spr.push_back({spr, value});
}

uint32_t RegBus::Spr(uint32_t spr) const {
    for (auto& e : m_spr)
        if (e.first == spr) return e.second;
    return 0;
}

}  // namespace sim

// ---- the register accessor unit of the simulated build ----

u16 RegRead16(RegAddr addr) { return (u16)sim::RegBus::Get().Read(addr, 2); }
void RegWrite16(RegAddr addr, u16 value) { sim::RegBus::Get().Write(addr, 2, value); }
u32 RegRead32(RegAddr addr) { return sim::RegBus::Get().Read(addr, 4); }
void RegWrite32(RegAddr addr, u32 value) { sim::RegBus::Get().Write(addr, 4, value); }
u32 SprRead(u32 spr) { return sim::RegBus::Get().Spr(spr); }

namespace {
int g_int_lock_depth = 0;
}
u32 IntLock() { return (u32)g_int_lock_depth++; }
void IntUnlock(u32 previous) { g_int_lock_depth = (int)previous; }
