// Register accessor unit of the controller build: plain volatile accesses.
// The simulated build links the simulated register bus instead.
#if defined(NAND_PLATFORM_TARGET)
#include "regaccess.h"

#include "ByteIO.h"

u16 RegRead16(RegAddr addr) { return *reinterpret_cast<volatile u16*>(addr); }
void RegWrite16(RegAddr addr, u16 value) { *reinterpret_cast<volatile u16*>(addr) = value; }
u32 RegRead32(RegAddr addr) { return *reinterpret_cast<volatile u32*>(addr); }
void RegWrite32(RegAddr addr, u32 value) { *reinterpret_cast<volatile u32*>(addr) = value; }

void RegWriteRep16(RegAddr addr, const u8* values, u32 n) {
    volatile u16* r = reinterpret_cast<volatile u16*>(addr);
    for (u32 i = 0; i < n; ++i) *r = values[i];
}

void RegWriteRep16(RegAddr addr, const u16* values, u32 n) {
    volatile u16* r = reinterpret_cast<volatile u16*>(addr);
    for (u32 i = 0; i < n; ++i) *r = values[i];
}

namespace {

template <typename T>
u32 WriteReadPairs(RegAddr wr, RegAddr rd, const T* values, u32 n, u16* read_or, bool stop_at_nonzero) {
    volatile u16* w = reinterpret_cast<volatile u16*>(wr);
    volatile u16* r = reinterpret_cast<volatile u16*>(rd);
    u16 acc = 0;
    u32 i = 0;
    while (i < n) {
        *w = values[i++];
        const u16 v = *r;
        acc = (u16)(acc | v);
        if (v != 0 && stop_at_nonzero) break;
    }
    *read_or = acc;
    return i;
}

}  // namespace

u32 RegWriteReadRep16(RegAddr wr, RegAddr rd, const u8* values, u32 n, u16* read_or, bool stop_at_nonzero) {
    return WriteReadPairs(wr, rd, values, n, read_or, stop_at_nonzero);
}

u32 RegWriteReadRep16(RegAddr wr, RegAddr rd, const u16* values, u32 n, u16* read_or, bool stop_at_nonzero) {
    return WriteReadPairs(wr, rd, values, n, read_or, stop_at_nonzero);
}

void RegWriteBlock32(RegAddr addr, const u8* data, u32 words) {
    volatile u32* r = reinterpret_cast<volatile u32*>(addr);
    for (u32 k = 0; k < words; ++k) r[k] = GetBE32(data + 4 * k);
}

u32 RegPollWhile32(RegAddr addr, u32 mask, u32 max, u32* last) {
    volatile u32* r = reinterpret_cast<volatile u32*>(addr);
    u32 i = 0;
    while (i < max) {
        const u32 v = *r;
        ++i;
        *last = v;
        if ((v & mask) == 0) break;
    }
    return i;
}

u32 SprRead(u32 spr) {
    u32 v = 0;
    if (spr == 638) __asm__ volatile("mfspr %0, 638" : "=r"(v));
    return v;
}

u32 IntLock() {
    u32 msr;
    __asm__ volatile("mfmsr %0" : "=r"(msr));
    __asm__ volatile("wrteei 0");
    return msr;
}

void IntUnlock(u32 previous) {
    if (previous & 0x8000) __asm__ volatile("wrteei 1");
}
#endif
