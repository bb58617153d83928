// The FlashFX block-map page built from its format's table, for the tests.
#pragma once

#include <utility>
#include <vector>

#include "types.h"

namespace ffxref {

using Bytes = std::vector<u8>;

const u32 kMain = 2048;
const u32 kSpare = 64;
const u32 kPage = kMain + kSpare;

inline u32 Odd32(u32 v) {
    v &= 0x7FFFFFFFu;
    return __builtin_popcount(v) % 2 ? v : v | 0x80000000u;
}
inline u32 Odd16(u32 v) {
    v &= 0x7FFFu;
    return __builtin_popcount(v) % 2 ? v : v | 0x8000u;
}

// The block-map page with the given header values (before parity): 8 / 16
// `first`, 12 / 20 `code`, 26 / 28 `reserve`; 8-bit layout.
inline Bytes RefPageWith(u32 mainBytes, u32 spareBytes, u32 first, u32 code, u32 reserve, const std::vector<u32>& map,
                         u32 copy) {
    Bytes p(mainBytes + spareBytes, 0xFF);
    const u8 sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    for (int i = 0; i < 8; ++i) p[(size_t)i] = sig[i];
    auto le = [&](u32 at, u32 v, int n) {
        for (int i = 0; i < n; ++i) p[at + (u32)i] = (u8)(v >> (8 * i));
    };
    le(8, Odd32(first), 4);
    le(12, Odd16(code), 2);
    le(14, copy ? 0xFFFF : 0, 2);
    le(16, Odd32(first), 4);
    le(20, Odd16(code), 2);
    le(22, mainBytes <= 512 ? 0x200 : 0x800, 2);
    le(26, Odd16(reserve), 2);
    le(28, Odd16(reserve), 2);
    for (size_t k = 0; k < map.size() && 32 + 4 * k + 4 <= mainBytes; ++k) le(32 + 4 * (u32)k, map[k], 4);
    return p;
}

// The block-map page as the format's table gives it, 8-bit layout.
inline Bytes RefPage(u32 N, u32 mainBytes, u32 spareBytes, u32 ppb, const std::vector<u32>& map, u32 copy) {
    const u32 R = N * 24 / 1024;
    u32 code = 0;
    switch (mainBytes * ppb) {
    case 32768: code = 15; break;
    case 65536: code = 16; break;
    case 131072: code = 17; break;
    case 262144: code = 18; break;
    case 524288: code = 19; break;
    case 1048576: code = 20; break;
    case 2097152: code = 21; break;
    default: code = (mainBytes * ppb) & 0xFFFF;
    }
    return RefPageWith(mainBytes, spareBytes, N - R, code, R, map, copy);
}

// Every byte pair exchanged, as a 16-bit bus carries the page.
inline Bytes PairSwapped(Bytes p) {
    for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
}

// The chip tests' image: pseudo-random data in blocks 0 .. blocks - 1, the
// spare's first two bytes 0xFF; 0xFF beyond.
inline u8 ImageByteOf(u32 blocks, u32 block, u32 page, u32 i) {
    if (block >= blocks || i == kMain || i == kMain + 1) return 0xFF;
    u32 x = block * 0x9E3779B1u ^ page * 0x85EBCA77u ^ i * 0xC2B2AE3Du;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return (u8)x;
}

// Map of socket with the given entries set (index -> value), the rest free.
inline std::vector<u32> Map(const std::vector<std::pair<u32, u32>>& set, u32 entries = (kMain - 32) / 4) {
    std::vector<u32> m(entries, 0xFFFFFFFFu);
    for (const auto& e : set) m[e.first] = e.second;
    return m;
}

}  // namespace ffxref
