// The KoFFS map sector (see KoFFSMapSector.h).
#include "bbm/remap/KoFFSMapSector.h"

#include <cstring>

#include "ByteIO.h"

const u8 KoFFSMapSector::kSignature[4] = {0x0E, 0xC7, 0xB3, 0x5D};

void KoFFSMapSector::Build(u8* sector, u32 sequence, u32 page, const u32* entries, u32 count) {
    std::memcpy(sector, kSignature, 4);
    PutLE32(sector + 4, sequence);
    PutLE32(sector + 8, page);
    for (u32 i = 0; i < kEntries; ++i) PutLE32(sector + kEntriesAt + 4 * i, i < count ? entries[i] : kUnused);
    std::memset(sector + kEntriesAt + 4 * kEntries, 0, kSumAt - (kEntriesAt + 4 * kEntries));
    PutLE32(sector + kSumAt, Sum(sector));
}

u32 KoFFSMapSector::Sum(const u8* sector) {
    u32 s = 0;
    for (u32 at = 0; at < kSumAt; at += 4) s += GetLE32(sector + at);
    return s;
}
