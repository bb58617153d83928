// The Monahans sector codes (see MonahansEcc.h), on the codec library's
// Hamming core.
#include "bbm/remap/MonahansEcc.h"

#include <cstring>

#include "bbm/EccGen.h"

int ECC_Monahans_6BYTE(const u8* data, u8* ecc, u8 mode) {
    u8 plane[2][256];
    for (u32 k = 0; k < 256; ++k) {
        const u32 w = (mode == 2) ? ((u32)data[2 * k] << 8 | data[2 * k + 1]) : (data[2 * k] | (u32)data[2 * k + 1] << 8);
        u8 even = 0, odd = 0;
        for (u32 i = 0; i < 8; ++i) {
            even = (u8)(even | (((w >> (2 * i)) & 1u) << i));
            odd = (u8)(odd | (((w >> (2 * i + 1)) & 1u) << i));
        }
        plane[0][k] = even;
        plane[1][k] = odd;
    }
    u64 code = 0;
    for (u32 s = 0; s < 2; ++s) {
        // Positions of 11 bits: bits 0-2 the bit of the value, 3-10 its index.
        const SwHammingParities h = SwHammingParity(plane[s], 256, 11);
        for (u32 q = 0; q < 22; ++q) {
            const u32 bit = q < 11 ? (h.q >> q) & 1u : (h.p >> (q - 11)) & 1u;
            code |= (u64)bit << (2 * q + s);
        }
    }
    for (u32 i = 0; i < 6; ++i) ecc[i] = (u8)(code >> (8 * i));
    return 0;
}

int ECC_Monahans_2_3BByte(const u8* data, u8* ecc) {
    for (u32 h = 0; h < 2; ++h) {
        u8 half[256];
        std::memcpy(half, data + 256 * h, sizeof half);
        SwapPairs(half, sizeof half);
        Compute256(half, ecc + 3 * h);
    }
    return 0;
}
