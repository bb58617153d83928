// The map sector of the KoFFS file system: 512 bytes at the start of a map
// page that list what each block of the reserved area holds. Every field is
// little-endian:
//
//   0    4   signature 0E C7 B3 5D
//   4    4   sequence number
//   8    4   page index within the map block
//   12   480 120 entries, one per reserved block from the area's first one
//   492  16  0x00
//   508  4   the sum, modulo 2^32, of the 127 words at 0..507
//
// An entry is kFree, kBad, kMapBlock, kUnused (no reserved block there) or
// the number of the bad block that the reserved block replaces.
#pragma once

#include "types.h"

struct KoFFSMapSector {
    static constexpr u32 kBytes = 512;
    static constexpr u32 kEntries = 120;
    static constexpr u32 kEntriesAt = 12;
    static constexpr u32 kSumAt = 508;

    static constexpr u32 kFree = 0x00FFFFFFu;
    static constexpr u32 kBad = 0x00FFFFF9u;
    static constexpr u32 kMapBlock = 0x00FFFFFCu;
    static constexpr u32 kUnused = 0xFFFFFFFFu;

    static const u8 kSignature[4];

    // sector[0..511]: the signature, sequence and page, entries[0..count-1]
    // (the first 120 when count is larger) followed by kUnused up to entry
    // 119, the zeros and the sum.
    static void Build(u8* sector, u32 sequence, u32 page, const u32* entries, u32 count);
    // The sum of the 127 little-endian words at sector[0..507].
    static u32 Sum(const u8* sector);
};
