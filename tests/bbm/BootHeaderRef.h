// Reference codes of the boot-control header pages, computed bit by bit from
// their definitions (independent of the product's Hamming code), and small
// helpers that lay a header into a 2112-byte page.
#pragma once

#include <array>
#include <vector>

#include "types.h"

namespace bootref {

// Parity of the 1-bits of data[0..n-1] whose (byte, bit) meets pred.
template <class Pred>
inline u32 Parity(const u8* data, u32 n, Pred pred) {
    u32 x = 0;
    for (u32 a = 0; a < n; ++a)
        for (u32 b = 0; b < 8; ++b)
            if (((data[a] >> b) & 1u) && pred(a, b)) x ^= 1u;
    return x;
}

// The 3 spare bytes 6..8 of a sector: 24 bits E, every bit inverted.
//   E bits 2k-2, 2k-1 (k = 1..8): parity(a_k = 0), parity(a_k = 1)
//   E bits 16..21: parity(b0 = 0), (b0 = 1), (b1 = 0), (b1 = 1), (b2 = 0), (b2 = 1)
//   E bits 22, 23: parity(a0 = 0), parity(a0 = 1)
inline std::array<u8, 3> SectorEcc(const u8* data) {
    u32 e = 0;
    for (u32 k = 1; k <= 8; ++k) {
        e |= Parity(data, 512, [k](u32 a, u32) { return ((a >> k) & 1u) == 0; }) << (2 * k - 2);
        e |= Parity(data, 512, [k](u32 a, u32) { return ((a >> k) & 1u) == 1; }) << (2 * k - 1);
    }
    for (u32 i = 0; i < 3; ++i) {
        e |= Parity(data, 512, [i](u32, u32 b) { return ((b >> i) & 1u) == 0; }) << (16 + 2 * i);
        e |= Parity(data, 512, [i](u32, u32 b) { return ((b >> i) & 1u) == 1; }) << (17 + 2 * i);
    }
    e |= Parity(data, 512, [](u32 a, u32) { return (a & 1u) == 0; }) << 22;
    e |= Parity(data, 512, [](u32 a, u32) { return (a & 1u) == 1; }) << 23;
    e = ~e;
    return {(u8)(e & 0xFF), (u8)((e >> 8) & 0xFF), (u8)((e >> 16) & 0xFF)};
}

// Spare bytes 9 and 10 of a sector from its spare bytes 0..2:
//   bit 0 parity of bytes 0 and 1, bit 1 of byte 2, bits 2..7 the bit-number
//   pairs, bit 8 parity of bytes 0 and 2, bit 9 of byte 1; inverted.
inline std::array<u8, 2> SpareCode(const u8* s) {
    u32 c = 0;
    c |= Parity(s, 3, [](u32 a, u32) { return a <= 1; }) << 0;
    c |= Parity(s, 3, [](u32 a, u32) { return a == 2; }) << 1;
    for (u32 i = 0; i < 3; ++i) {
        c |= Parity(s, 3, [i](u32, u32 b) { return ((b >> i) & 1u) == 0; }) << (2 + 2 * i);
        c |= Parity(s, 3, [i](u32, u32 b) { return ((b >> i) & 1u) == 1; }) << (3 + 2 * i);
    }
    c |= Parity(s, 3, [](u32 a, u32) { return a == 0 || a == 2; }) << 8;
    c |= Parity(s, 3, [](u32 a, u32) { return a == 1; }) << 9;
    c = ~c & 0x3FFu;
    return {(u8)(c & 0xFF), (u8)(c >> 8)};
}

// Page offset of logical data offset L in the 2112-byte sector layout.
inline u32 At(u32 logical) { return logical + 16 * (logical / 512); }

inline void Put32(std::vector<u8>& page, u32 logical, u32 v) {
    for (u32 i = 0; i < 4; ++i) page[At(logical + i)] = (u8)(v >> (8 * i));
}
inline u32 Get32(const u8* page, u32 logical) {
    u32 v = 0;
    for (u32 i = 0; i < 4; ++i) v |= (u32)page[At(logical + i)] << (8 * i);
    return v;
}

inline u32 EntryKind(u32 j) { return 96 + 48 * j + 4; }
inline u32 EntryBlock(u32 j) { return 96 + 48 * j + 8; }

}  // namespace bootref
