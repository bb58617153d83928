// Register accessor unit of the controller build: plain volatile accesses.
// The simulated build links the simulated register bus instead.
#if defined(NAND_PLATFORM_TARGET)
#include "regaccess.h"

u16 RegRead16(RegAddr addr) { return *reinterpret_cast<volatile u16*>(addr); }
void RegWrite16(RegAddr addr, u16 value) { *reinterpret_cast<volatile u16*>(addr) = value; }
u32 RegRead32(RegAddr addr) { return *reinterpret_cast<volatile u32*>(addr); }
void RegWrite32(RegAddr addr, u32 value) { *reinterpret_cast<volatile u32*>(addr) = value; }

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
