// Simulated register bus: decodes the addresses that the product's register
// accessor unit hands it and passes each access to the device mapped there.
// Addresses are never dereferenced.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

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
    static RegBus& Get();
    void Map(uint32_t base, uint32_t size, RegDevice* dev);
    void Unmap(RegDevice* dev);
    uint32_t Read(uintptr_t addr, int width);
    void Write(uintptr_t addr, int width, uint32_t value);
    // Special-purpose registers (mfspr).
    void SetSpr(uint32_t spr, uint32_t value);
    uint32_t Spr(uint32_t spr) const;

private:
    struct Window {
        uint32_t base, size;
        RegDevice* dev;
    };
    Window* Find(uintptr_t addr);
    std::vector<Window> m_windows;
    std::vector<std::pair<uint32_t, uint32_t>> m_spr;
    size_t m_last = 0;
};

}  // namespace sim
