// An independent model of the QIMG pages for the tests: the table page of a
// socket (bitmap, descriptor at spare 8, spare code), the block-head table
// with its word CRC, and a head block's pages. 2048 + 64-byte pages.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "bbm/EccGen.h"
#include "types.h"

namespace qimgref {

using Bytes = std::vector<u8>;
const u32 kMain = 2048;
const u32 kPage = 2112;
const u32 kHeadBytes = 131072;

// The MSB-first CRC-32 table of 0x04C11DB7, bit by bit.
inline u32 TableEntry(u32 i) {
    u32 c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    return c;
}

// The block-head CRC of words w[0..n-1].
inline u32 HeadCrc(const std::vector<u32>& w) {
    u32 c = ~w[0];
    for (size_t i = 1; i < w.size(); ++i) {
        for (int k = 0; k < 4; ++k) c = TableEntry(c & 0xFF) ^ (c >> 8);
        c ^= w[i];
    }
    return ~c;
}

// The 131072 bytes of a block-head table: version, the distances, zeros,
// the CRC of words 0..32766; every word least significant byte first.
inline Bytes HeadTable(u32 version, const std::vector<u32>& distances) {
    std::vector<u32> w(32767, 0);
    w[0] = version;
    for (size_t t = 0; t < distances.size(); ++t) w[1 + t] = distances[t];
    const u32 crc = HeadCrc(w);
    w.push_back(crc);
    Bytes b(kHeadBytes);
    for (size_t i = 0; i < w.size(); ++i)
        for (u32 k = 0; k < 4; ++k) b[4 * i + k] = (u8)(w[i] >> (8 * k));
    return b;
}

// Per sector s: spare chunk s (16 bytes) gets the 3-byte code of the sector
// (not complemented), "AFM" and the parities of its two halves.
inline void SpareCode(Bytes& page) {
    for (u32 s = 0; s < 4; ++s) {
        const u8* sec = page.data() + 512 * s;
        u8* chunk = page.data() + kMain + 16 * s;
        EccGen3(sec, false);
        std::memcpy(chunk, ecc_gen, 3);
        chunk[3] = 'A';
        chunk[4] = 'F';
        chunk[5] = 'M';
        u32 p0 = 0, p1 = 0;
        for (u32 i = 0; i < 512; ++i)
            for (u32 bit = 0; bit < 8; ++bit) (i < 256 ? p0 : p1) ^= ((u32)sec[i] >> bit) & 1u;
        chunk[6] = (u8)(p0 | (p1 << 1));
    }
}

// Page p of a head block holding `table`.
inline Bytes HeadPage(const Bytes& table, u32 p) {
    Bytes page(kPage, 0xFF);
    std::memcpy(page.data(), table.data() + kMain * p, kMain);
    SpareCode(page);
    return page;
}

// Page 0 of a table block: tag "Bbt0" or "1tbB".
inline Bytes TablePage(const char* tag, const std::vector<u32>& bad) {
    Bytes page(kPage, 0xFF);
    for (u32 b : bad) page[b / 4] = (u8)(page[b / 4] & ~(3u << (2 * (b % 4))));
    SpareCode(page);
    std::memcpy(page.data() + kMain + 8, tag, 4);
    page[kMain + 12] = 0x01;
    return page;
}

// Little-endian word i of a table.
inline u32 Word(const Bytes& table, u32 i) {
    return (u32)table[4 * i] | (u32)table[4 * i + 1] << 8 | (u32)table[4 * i + 2] << 16 | (u32)table[4 * i + 3] << 24;
}

}  // namespace qimgref
