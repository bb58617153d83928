// Helpers of the KoFFS-scheme tests: the map sector from its format.
#pragma once

#include <cstring>
#include <vector>

#include "ByteIO.h"

namespace adikoffstest {

using Bytes = std::vector<u8>;

// The map sector: signature 0E C7 B3 5D, sequence, page, the table's entries
// page * 120 .. + 119 (FF FF FF FF past its end), 16 zeros, the sum of the
// 127 little-endian words before it.
inline Bytes MapSectorModel(u32 sequence, u32 page, const std::vector<u32>& table) {
    Bytes s(512, 0xFF);
    const u8 sig[4] = {0x0E, 0xC7, 0xB3, 0x5D};
    std::memcpy(s.data(), sig, 4);
    PutLE32(s.data() + 4, sequence);
    PutLE32(s.data() + 8, page);
    for (u32 e = 0; e < 120; ++e) {
        const u32 i = page * 120 + e;
        PutLE32(s.data() + 12 + 4 * e, i < table.size() ? table[i] : 0xFFFFFFFFu);
    }
    for (u32 i = 492; i < 508; ++i) s[i] = 0;
    u32 sum = 0;
    for (u32 w = 0; w < 127; ++w) sum += GetLE32(s.data() + 4 * w);
    PutLE32(s.data() + 508, sum);
    return s;
}

}  // namespace adikoffstest
