// The boot-control header that the boot-control header schemes patch per
// socket, and the placement of the boot-control blocks at the top of a chip.
//
// The header lies over the data bytes of a page in the NfcSectorLayout; its
// offsets below are logical data offsets (spare bytes not counted). Every
// field is a little-endian 32-bit number:
//
//     0   signature 0x400DB1B1 (bytes B1 B1 0D 40)
//    52   block number
//    68   bad-block count
//    96   16 entries of 48 bytes; entry j at 96 + 48 j holds
//           +4  its kind (255: entry not used)
//           +8  its block number
//
// All fields lie below logical offset 1024 (sectors 0 and 1); the bytes
// between them belong to the image and are left as they are.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"
#include "types.h"

struct QRVBootHeader {
    static constexpr u32 kSignature = 0x400DB1B1u;
    static constexpr u32 kOffSignature = 0;
    static constexpr u32 kOffBlock = 52;
    static constexpr u32 kOffBadCount = 68;
    static constexpr u32 kOffEntries = 96;
    static constexpr u32 kEntryBytes = 48;
    static constexpr u32 kEntries = 16;
    static constexpr u32 kEntryKind = 4;
    static constexpr u32 kEntryBlock = 8;
    static constexpr u32 kKindUnused = 255;

    static constexpr u32 EntryKindOffset(u32 j) { return kOffEntries + kEntryBytes * j + kEntryKind; }
    static constexpr u32 EntryBlockOffset(u32 j) { return kOffEntries + kEntryBytes * j + kEntryBlock; }

    // The little-endian field at logical data offset `logical` of a page in
    // the sector layout.
    static u32 Field(const u8* page, u32 logical);
    static void FieldSet(u8* page, u32 logical, u32 value);
    // The same in a layout of 512 data bytes and sectorSpare spare bytes a
    // sector: logical offset L at page offset L + sectorSpare * (L / 512).
    static u32 Field(const u8* page, u32 logical, u32 sectorSpare);
    static void FieldSet(u8* page, u32 logical, u32 value, u32 sectorSpare);

    // True when the page's first four data bytes are B1 B1 0D 40.
    static bool HasSignature(const u8* page);
};

// The top placement of the boot-control blocks: TopGoodBlock (bbm/PartitionMaps.h).
