// The FlashFX 3.3 bad-block header and the header-page sector code, built
// here from their format tables bit by bit, for the tests to compare with.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "types.h"

namespace ffxhdr {

using Bytes = std::vector<u8>;

// CRC-32, reflected 0xEDB88320, bit by bit, register 0xFFFFFFFF, inverted.
inline u32 RefCrc32(const u8* p, size_t n) {
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

inline void Le(Bytes& b, size_t at, u32 v, int n) {
    for (int i = 0; i < n; ++i) b[at + (size_t)i] = (u8)(v >> (8 * i));
}

// entries: block -> (stored number, status).
inline Bytes RefHeader(u32 N, u32 R, u32 serial, u32 pages, u32 shift, u32 next,
                       const std::map<u32, std::pair<u32, u32>>& entries) {
    const u32 E = R + 2;
    Bytes h(48 + 4 * E, 0xFF);
    const char tag[] = "dBBM5.00";
    for (int i = 0; i < 8; ++i) h[(size_t)i] = (u8)tag[i];
    Le(h, 8, serial, 4);
    Le(h, 12, 12, 4);
    Le(h, 16, pages, 2);
    h[18] = (u8)shift;
    h[19] = 0;
    Le(h, 20, E, 2);
    Le(h, 22, 0, 2);
    Le(h, 24, N - E, 4);
    Le(h, 28, E, 4);
    Le(h, 32, 1, 4);
    Le(h, 36, next & 0xFFFFFF, 4);
    Le(h, 40, 0, 4);
    Le(h, 44, 0, 4);
    for (const auto& e : entries) Le(h, 48 + 4 * (N - 1 - e.first), e.second.first | e.second.second << 28, 4);
    Le(h, 44, RefCrc32(h.data(), h.size()), 4);
    return h;
}

// The sector code by its definition: P, Q over positions 8 * i + b.
inline u32 RefSwEcc(const u8* data) {
    u32 p = 0, q = 0;
    for (u32 i = 0; i < 512; ++i)
        for (u32 b = 0; b < 8; ++b)
            if ((data[i] >> b) & 1u) {
                p ^= 8 * i + b;
                q ^= ~(8 * i + b) & 0xFFFu;
            }
    return q << 12 | p;
}

}  // namespace ffxhdr
