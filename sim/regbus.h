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

// The values of a repeated write: bytes or 16-bit words from the caller.
struct RegValues {
    const uint8_t* b8 = nullptr;
    const uint16_t* b16 = nullptr;
    uint32_t operator[](uint32_t i) const { return b8 ? b8[i] : b16[i]; }
    RegValues From(uint32_t i) const { return b8 ? RegValues{b8 + i, nullptr} : RegValues{nullptr, b16 + i}; }
};

class RegDevice {
public:
    virtual ~RegDevice() {}
    // offset from the mapped base; width 2 or 4 bytes
    virtual uint32_t Read(uint32_t offset, int width) = 0;
    virtual void Write(uint32_t offset, int width, uint32_t value) = 0;

    // The repeated-access forms (the bus has checked that every access lies
    // in the device's window and is aligned). Each must do what its single
    // accesses would, in their order; these defaults make them one at a time.
    // n writes of 16-bit values to one offset.
    virtual void WriteRep16(uint32_t offset, RegValues v, uint32_t n);
    // n pairs: a 16-bit write to wr, a 16-bit read of rd, ORed into *read_or;
    // with stop, up to the first read that is not 0. Returns the pairs made.
    virtual uint32_t WriteReadRep16(uint32_t wr, uint32_t rd, RegValues v, uint32_t n, uint16_t* read_or, bool stop);
    // n 32-bit writes to consecutive offsets, big-endian words from data.
    virtual void WriteBlock32(uint32_t offset, const uint8_t* data, uint32_t words);
    // 32-bit reads while (value & mask) != 0, at most max; returns the reads.
    virtual uint32_t PollWhile32(uint32_t offset, uint32_t mask, uint32_t max, uint32_t* last);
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
    // The repeated-access forms: one call to the device when every access of
    // the form lies in one window, else one access at a time (with the bus
    // errors of the single accesses).
    void WriteRep16(uintptr_t addr, RegValues v, uint32_t n);
    uint32_t WriteReadRep16(uintptr_t wr, uintptr_t rd, RegValues v, uint32_t n, uint16_t* read_or, bool stop);
    void WriteBlock32(uintptr_t addr, const uint8_t* data, uint32_t words);
    uint32_t PollWhile32(uintptr_t addr, uint32_t mask, uint32_t max, uint32_t* last);
    // Off: every repeated form goes one access at a time, through the
    // decode of the single accesses (what the bulk paths must equal, in
    // results and in device time).
    void SetBulkForms(bool on) { m_bulk = on; }
    bool BulkForms() const { return m_bulk; }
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
    // The device whose window holds [addr, addr + bytes), aligned to width
    // (null: none; the caller goes access by access). *off: offset of addr.
    RegDevice* Span(uintptr_t addr, uint64_t bytes, int width, uint32_t* off);

    // The window of the last access (m_windows[m_last]; size 0: none).
    unsigned m_last = 0;
    uintptr_t m_hot_base = 0;
    uintptr_t m_hot_size = 0;
    RegDevice* m_hot_dev = nullptr;
    Window m_windows[kMaxWindows] = {};
    unsigned m_nwindows = 0;
    SprEntry m_spr[kMaxSprs] = {};
    unsigned m_nspr = 0;
    bool m_bulk = true;
};

// The one bus of the simulated programmer (constant-initialised).
extern RegBus g_reg_bus;
inline RegBus& RegBus::Get() { return g_reg_bus; }

}  // namespace sim
