// Simulated register bus: decodes the addresses that the product's register
// accessor unit hands it and passes each access to the device mapped there.
// Addresses are never dereferenced.
//
// Every register access of the product passes through here, so the common
// case is kept short: the bus is one statically initialised object (no
// start-up guard per access), and an access that falls in the same window as
// the one before goes straight to its device. Everything else (another
// window, an unmapped or misaligned address) takes the full decode.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sim {

// A fault of the simulated hardware or of its use (an access to an unmapped
// address, a processor access to a bus handed to the sequencer, ...). It is
// reported like a host error at the boundary of the host call.
struct SimFault : std::runtime_error {
    explicit SimFault(const std::string& what) : std::runtime_error(what) {}
};

class RegDevice {
public:
    virtual ~RegDevice() {}
    // offset from the mapped base; width 2 or 4 bytes
    virtual uint32_t Read(uint32_t offset, int width) = 0;
    virtual void Write(uint32_t offset, int width, uint32_t value) = 0;
};

class RegBus {
public:
    // Bus errors; the address follows as 0x%08X.
    static constexpr const char* kErrUnmappedRead = "bus error: read of unmapped address ";
    static constexpr const char* kErrUnmappedWrite = "bus error: write to unmapped address ";
    static constexpr const char* kErrMisalignedRead = "bus error: misaligned read at ";
    static constexpr const char* kErrMisalignedWrite = "bus error: misaligned write at ";

    // Windows and special-purpose registers the bus can hold at once.
    static constexpr unsigned kMaxWindows = 16;
    static constexpr unsigned kMaxSprs = 16;

    constexpr RegBus() {}
    static RegBus& Get();
    void Map(uint32_t base, uint32_t size, RegDevice* dev);
    void Unmap(RegDevice* dev);
    uint32_t Read(uintptr_t addr, int width) {
        const uintptr_t off = addr - m_hot_base;
        if (off < m_hot_size && (uintptr_t)width <= m_hot_size - off && addr % (uintptr_t)width == 0)
            return m_hot_dev->Read((uint32_t)off, width);
        return SlowRead(addr, width);
    }
    void Write(uintptr_t addr, int width, uint32_t value) {
        const uintptr_t off = addr - m_hot_base;
        if (off < m_hot_size && (uintptr_t)width <= m_hot_size - off && addr % (uintptr_t)width == 0) {
            m_hot_dev->Write((uint32_t)off, width, value);
            return;
        }
        SlowWrite(addr, width, value);
    }
    // Special-purpose registers (mfspr).
    void SetSpr(uint32_t spr, uint32_t value);
    uint32_t Spr(uint32_t spr) const;

private:
    struct Window {
        uint32_t base = 0, size = 0;
        RegDevice* dev = nullptr;
    };
    struct SprEntry {
        uint32_t spr = 0, value = 0;
    };
    const Window* Find(uintptr_t addr);
    uint32_t SlowRead(uintptr_t addr, int width);
    void SlowWrite(uintptr_t addr, int width, uint32_t value);
    void SetHot(unsigned index);

    // The window of the last access (m_windows[m_last]; size 0: none).
    unsigned m_last = 0;
    uintptr_t m_hot_base = 0;
    uintptr_t m_hot_size = 0;
    RegDevice* m_hot_dev = nullptr;
    Window m_windows[kMaxWindows] = {};
    unsigned m_nwindows = 0;
    SprEntry m_spr[kMaxSprs] = {};
    unsigned m_nspr = 0;
};

// The one bus of the simulated programmer (constant-initialised).
extern RegBus g_reg_bus;
inline RegBus& RegBus::Get() { return g_reg_bus; }

}  // namespace sim
