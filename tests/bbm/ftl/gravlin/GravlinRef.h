// An independent model of the Gravlin system block and its sector code for
// the tests: the block's bytes from the drive lists, the eight pages of
// block 0, and the GF(2^10) register code with the generator's coefficients.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "types.h"

namespace gravlinref {

using Bytes = std::vector<u8>;
const u32 kPage = 2112;

inline u32 GfMul(u32 a, u32 b) {
    u32 r = 0;
    for (u32 i = 0; i < 10; ++i) {
        if ((b >> i) & 1u) r ^= a;
        a <<= 1;
        if (a & 0x400u) a ^= 0x409u;
    }
    return r;
}

// The code bytes of the 520 reversed bytes.
inline std::array<u8, 8> Code(const u8* rev) {
    const u32 g[6] = {288, 455, 17, 1006, 806, 63};  // g_0 .. g_5
    u32 R[6] = {0, 0, 0, 0, 0, 0};
    for (u32 n = 0; n < 520; ++n) {
        u32 m = 0;
        for (u32 i = 0; i < 8; ++i) m |= (((u32)rev[n] >> i) & 1u) << (9 - i);
        const u32 f = m ^ R[0];
        for (u32 j = 0; j < 5; ++j) R[j] = R[j + 1] ^ GfMul(f, g[5 - j]);
        R[5] = GfMul(f, g[0]);
    }
    std::array<u8, 8> out{};
    u32 bit = 4;
    for (u32 j = 0; j < 6; ++j)
        for (u32 i = 0; i < 10; ++i, ++bit)
            if ((R[j] >> i) & 1u) out[bit / 8] |= (u8)(0x80u >> (bit % 8));
    return out;
}

inline void Put32(Bytes& b, u32 off, u32 v) {
    for (u32 i = 0; i < 4; ++i) b[off + i] = (u8)(v >> (8 * i));
}

// The system block with the lists of 16 x bad block per drive.
inline Bytes SystemBlock(const std::vector<u32> (&lists)[3]) {
    Bytes s(16384, 0xFF);
    const char name[] = "QZRFS_SYS_FAT_100S";
    std::memcpy(&s[0], name, sizeof name);
    std::memcpy(&s[15872], name, sizeof name);
    Put32(s, 512, 3);
    Put32(s, 516, 13);
    Put32(s, 520, 11);
    Put32(s, 524, 0xFF);
    const u32 start[3] = {16, 6144, 16384}, len[3] = {6128, 10240, 16384};
    for (u32 a = 0; a < 3; ++a) {
        Put32(s, 528 + 164 * a, 0x00010001u);
        Put32(s, 532 + 164 * a, start[a]);
        Put32(s, 536 + 164 * a, len[a]);
        const u32 l = 2560 + 2048 * a;
        std::memcpy(&s[l], "QZRFS1S0", 8);
        std::memcpy(&s[l + 2040], "QZRFS1S0", 8);
        Put32(s, l + 8, (u32)lists[a].size());
        for (u32 i = 0; i < lists[a].size(); ++i) Put32(s, l + 12 + 4 * i, lists[a][i]);
    }
    return s;
}

// Page p (0..7) of block 0 for the system block s.
inline Bytes SystemPage(const Bytes& s, u32 p) {
    Bytes page(kPage, 0xFF);
    for (u32 k = 0; k < 4; ++k) {
        u8 work[528];
        std::memset(work, 0xFF, sizeof work);
        std::memcpy(work, &s[2048 * p + 512 * k], 512);
        if (p < 2 && k == 0) std::memcpy(work + 512, &s[2048 * p + 2000], 4);
        if (p < 2 && k == 3) std::memset(work + 464, 0xFF, 4);
        u8* out = &page[528 * k];
        for (u32 j = 0; j < 520; ++j) out[j] = work[4 * (j / 4) + 3 - j % 4];
        const auto c = Code(out);
        std::memcpy(out + 520, c.data(), 8);
    }
    return page;
}

}  // namespace gravlinref
