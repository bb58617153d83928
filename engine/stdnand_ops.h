// Small helpers shared by the data-operation units of the NAND algorithm
// (program, verify, read, erase, blank check): request bounds, address
// blocks of unmapped sockets, and the owners and guards that give back host
// memory and close hardware brackets when a host error unwinds an operation.
#pragma once

#include <exception>

#include "FlashProgAPI.h"
#include "engine/stdnand.h"
#include "types.h"

namespace StdNandOps {

// End of a request: min(first + count, limit), without 32-bit overflow.
inline u32 RequestEnd(const ImagePageInfo& info, u32 limit) {
    const u64 e = (u64)info.first_block + info.num_blocks;
    return e < limit ? (u32)e : limit;
}

// Die blocks for address cycles: a socket without a block (unmapped or beyond
// the device) is addressed at block 0 while it sits the block out, so that no
// wrapped row number is ever built.
inline void AddressBlocks(const u32* dieblocks, u32 out[4]) {
    for (u32 d = 0; d < 4; ++d) out[d] = dieblocks[d] == BadBlockMgr::BLOCK_UNMAPPED ? 0 : dieblocks[d];
}

// Bit errors between two bus words.
inline u32 BitsDiffer(u32 a, u32 b) {
    u32 x = a ^ b, n = 0;
    while (x) {
        x &= x - 1;
        ++n;
    }
    return n;
}

// DUT mask of a sequencer fail result: bits 0..3 name the DUTs, bits 4..7
// the DUTs that timed out (0xFF: the sequencer itself).
inline u8 DutsOf(u32 m) { return (u8)((m | (m >> 4)) & 0xF); }

// Host memory owned for the length of an operation.
class HostBuffer {
public:
    // No memory is asked for 0 bytes.
    HostBuffer(FlashProgAPI* api, u32 bytes)
        : m_api(api), m_p(api != nullptr && bytes != 0 ? static_cast<u8*>(api->BufAlloc(bytes)) : nullptr) {}
    ~HostBuffer() { Free(); }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;
    u8* get() const { return m_p; }
    // Gives the memory back now (before an error is raised, for example).
    void Free() {
        if (m_p != nullptr && m_api != nullptr) m_api->BufFree(m_p);
        m_p = nullptr;
    }

private:
    FlashProgAPI* m_api;
    u8* m_p;
};

// Switches the sockets the algorithm turned off back on when a host error
// unwinds the operation (normal paths restore them themselves).
class DutStateGuard {
public:
    explicit DutStateGuard(StdNand* s) : m_s(s), m_unwinding(std::uncaught_exceptions()) {}
    ~DutStateGuard() {
        if (std::uncaught_exceptions() > m_unwinding) m_s->SetDutsState(0xFF);
    }
    DutStateGuard(const DutStateGuard&) = delete;
    DutStateGuard& operator=(const DutStateGuard&) = delete;

private:
    StdNand* m_s;
    int m_unwinding;
};

// Takes the NAND bus back from the sequencer when a host error unwinds a
// sequencer pass.
class SequencerGuard {
public:
    explicit SequencerGuard(NANDHardwareAPI* api) : m_api(api), m_unwinding(std::uncaught_exceptions()) {}
    ~SequencerGuard() {
        if (std::uncaught_exceptions() > m_unwinding && m_api != nullptr) m_api->SM_ResetSwitchMask();
    }
    SequencerGuard(const SequencerGuard&) = delete;
    SequencerGuard& operator=(const SequencerGuard&) = delete;

private:
    NANDHardwareAPI* m_api;
    int m_unwinding;
};

}  // namespace StdNandOps
