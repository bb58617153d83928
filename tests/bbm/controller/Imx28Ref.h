// References for the i.MX28 boot-area tests, written from the format alone:
// the BCH parity fed one bit at a time into the shift register of the
// generator, and a raw page's chunk parities.
#pragma once

#include <array>
#include <vector>

#include "types.h"

namespace imx28ref {

// g(x) of the 8-bit-correcting code over GF(2^13): x^104 plus these 104
// lower coefficients as one big-endian number (bit i: x^i).
inline const u8 kGeneratorLow[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                     0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};

inline int GenBit(unsigned i) { return (kGeneratorLow[12 - i / 8] >> (i % 8)) & 1; }

// Each message byte bit 0 first, the first bit the highest power; parity
// byte q bit j = coefficient of x^(103 - 8q - j).
inline std::array<u8, 13> Parity(const u8* msg, size_t len) {
    int r[104] = {};
    for (size_t k = 0; k < len; ++k)
        for (unsigned b = 0; b < 8; ++b) {
            const int fb = (((unsigned)msg[k] >> b) & 1u) ^ r[103];
            for (unsigned j = 103; j > 0; --j) r[j] = r[j - 1];
            r[0] = 0;
            if (fb)
                for (unsigned j = 0; j < 104; ++j) r[j] ^= GenBit(j);
        }
    std::array<u8, 13> out{};
    for (unsigned q = 0; q < 13; ++q)
        for (unsigned j = 0; j < 8; ++j)
            if (r[103 - 8 * q - j]) out[q] = (u8)(out[q] | (1u << j));
    return out;
}

// Chunk c of a 2112-byte raw page: its parity as stored and as computed.
inline std::array<u8, 13> StoredParity(const std::vector<u8>& page, unsigned c) {
    std::array<u8, 13> p{};
    for (unsigned k = 0; k < 13; ++k) p[k] = page[525 * c + 522 + k];
    return p;
}
inline std::array<u8, 13> ChunkParity(const std::vector<u8>& page, unsigned c) {
    const size_t from = c == 0 ? 0 : 525 * c + 10;
    return Parity(page.data() + from, 525 * c + 522 - from);
}

}  // namespace imx28ref
