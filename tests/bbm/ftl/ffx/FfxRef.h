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

// The block-map page as the format's table gives it, 8-bit layout.
inline Bytes RefPage(u32 N, u32 mainBytes, u32 spareBytes, u32 ppb, const std::vector<u32>& map, u32 copy) {
    Bytes p(mainBytes + spareBytes, 0xFF);
    const u8 sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    for (int i = 0; i < 8; ++i) p[(size_t)i] = sig[i];
    auto odd32 = [](u32 v) {
        v &= 0x7FFFFFFFu;
        return __builtin_popcount(v) % 2 ? v : v | 0x80000000u;
    };
    auto odd16 = [](u32 v) {
        v &= 0x7FFFu;
        return __builtin_popcount(v) % 2 ? v : v | 0x8000u;
    };
    auto le = [&](u32 at, u32 v, int n) {
        for (int i = 0; i < n; ++i) p[at + (u32)i] = (u8)(v >> (8 * i));
    };
    const u32 R = N * 24 / 1024;
    u32 code = 0;
    switch (mainBytes * ppb) {
    case 131072: code = 17; break;
    case 32768: code = 15; break;
    default: code = (mainBytes * ppb) & 0xFFFF;
    }
    le(8, odd32(N - R), 4);
    le(12, odd16(code), 2);
    le(14, copy ? 0xFFFF : 0, 2);
    le(16, odd32(N - R), 4);
    le(20, odd16(code), 2);
    le(22, mainBytes <= 512 ? 0x200 : 0x800, 2);
    le(26, odd16(R), 2);
    le(28, odd16(R), 2);
    for (size_t k = 0; k < map.size(); ++k) le(32 + 4 * (u32)k, map[k], 4);
    return p;
}

// Map of socket with the given entries set (index -> value), the rest free.
inline std::vector<u32> Map(const std::vector<std::pair<u32, u32>>& set, u32 entries = (kMain - 32) / 4) {
    std::vector<u32> m(entries, 0xFFFFFFFFu);
    for (const auto& e : set) m[e.first] = e.second;
    return m;
}

}  // namespace ffxref
