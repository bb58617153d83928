// The RBA bad-block table page: page 0 of each table block, per socket.
//
//   offset    width  field
//   0         4      signature (0x8192A5A7 in the BCM layout)
//   4         4      RBA blocks consumed (replacements plus bad RBA blocks passed over)
//   8         4      the next RBA block the search would try
//   12 + 8i   4      bad block of entry i
//   16 + 8i   4      its replacement
//   ...              0x00 up to the end of the main area
//   spare            0xFF, except 7 ECC bytes at 16s + 9 for every 512-byte sector s
//
// The u32 fields are stored most significant byte first in the BCM layout;
// the family's other members choose the order and the sector code. The BCM
// layout's sector code is BCH over GF(2^13) with t = 4 (52 parity bits in 7 bytes, most significant byte
// first) over the 521-byte message of the sector's 512 bytes followed by the
// nine 0xFF bytes of its spare area in front of the code, and four 0 bits.
#pragma once

#include "types.h"

class RbaBbtPage {
public:
    static constexpr u32 kSignature = 0x8192A5A7u;
    static constexpr u32 kHeaderBytes = 12;
    static constexpr u32 kEntryBytes = 8;
    static constexpr u32 kSectorBytes = 512;
    static constexpr u32 kSpareBytesPerSector = 16;
    static constexpr u32 kEccOffset = 9;  // within the sector's 16 spare bytes
    static constexpr u32 kEccBytes = 7;
    static constexpr u32 kMessageBytes = 521;  // sector plus the spare bytes in front of the code

    struct Header {
        u32 signature;
        u32 badBlkCnt;
        u32 reDirectBlkIdx;
    };

    // Entries of a main area of mainBytes that fit behind the header.
    static u32 EntriesFit(u32 mainBytes) {
        return mainBytes < kHeaderBytes ? 0 : (mainBytes - kHeaderBytes) / kEntryBytes;
    }

    // The main area page[0..mainBytes-1]: zeros, the header, then the entries
    // {bad[i], repl[i]} for i < n. False, with only the header written, when
    // the entries do not fit (n > EntriesFit).
    static bool MainBuild(u8* page, u32 mainBytes, const Header& h, const u32* bad, const u32* repl, u32 n,
                          bool bigEndian = true);

    // A sector code: out7 := the 7-byte code of the 521-byte message (the
    // sector's 512 bytes and the nine spare bytes in front of the code).
    using MessageCode = void (*)(const u8* message521, u8* out7);
    // The BCM layout's code: CalculateECC(message, out7, 4224, 4172, 4, 521, 7).
    static void BchT4M13Message(const u8* message521, u8* out7);

    // The spare area page[mainBytes..mainBytes+spareBytes-1]: 0xFF, then the
    // code of every sector of the main area (a last partial sector counts)
    // whose 16 spare bytes lie within the spare area.
    static void SpareBuild(u8* page, u32 mainBytes, u32 spareBytes, MessageCode code = &BchT4M13Message);

    // The 7-byte code of one sector (512 bytes; nine 0xFF bytes appended).
    static void SectorEcc(const u8* sector, u8* out7, MessageCode code = &BchT4M13Message);

    // BCH over GF(2^13) correcting t bits (4, 8 or 12): the length message
    // bytes (bit 7 first) followed by k - 8 * length zero bits; ecc[0..eccBytes-1]
    // := the remainder of that times x^(13 t) modulo g(x), as a big-endian
    // number. n (the code length) is not needed for encoding. False, with
    // nothing written, for another t, k below 8 * length, or eccBytes too
    // small for the parity.
    static bool CalculateECC(const u8* data, u8* ecc, u32 n, u32 k, u32 t, u32 length, u32 eccBytes);
};
