// The Ostrand table pages of block 0: the header fields in page 0 and the
// entries in the entry page (page 30 of a 512-byte main area, page 63 of a
// 2048-byte one), each page with the code fields of one 512-byte region in
// its spare area.
//
// A 32-bit table value with bytes b0 (most significant) .. b3 is stored by
// the swap mode: 2 -> b3 b2 b1 b0, 1 -> b1 b0 b3 b2, any other -> b0 b1 b2 b3.
//
// Page 0 (offsets of the page buffer as the engine programs it):
//   68   chip ID       device ID << 8 | maker ID
//   72   block size    main-area bus words per block
//   76   chip size     blocks x block size (32-bit product)
//   104  bad blocks    the job's maximum of bad blocks
//   108  entry address byte address of the entry area in the main-area space
//   132  main size     main-area bytes
// Entry page, from main offset EntryOffset: entry j = bad << 16 | replacement
// (low 16 bits of each).
//
// Code fields, 16 bytes at spare offset S over the 512 bytes from main offset
// A (page 0: A = 0, S = 0; entry page: A = E, S = 0 on a 512-byte main area
// and 32 on a 2048-byte one):
//   S        0x00
//   S+1..3   the CRC byte, three times
//   S+4..15  three copies of P low, P high, Q low, Q high
// over the message m of the region with each group of four bytes reversed:
// P and Q the 12-bit Hamming values of m, the CRC byte the low byte of the
// reflected CRC-16 (0x8408, 0xFFFF, no final XOR) of m.
#pragma once

#include "types.h"

namespace OstrandTablePage {

inline constexpr u32 kChipIdOffset = 68;
inline constexpr u32 kBlockSizeOffset = 72;
inline constexpr u32 kChipSizeOffset = 76;
inline constexpr u32 kMaxBadOffset = 104;
inline constexpr u32 kEntryAddrOffset = 108;
inline constexpr u32 kMainSizeOffset = 132;
// The byte ranges of page 0 the header fields fill: [first, end).
inline constexpr u32 kHeaderRanges[3][2] = {{68, 80}, {104, 112}, {132, 136}};
// Where the staging page holds the entries.
inline constexpr u32 kStageEntryOffset = 176;
inline constexpr u32 kEntryBytes = 4;
inline constexpr u32 kRegionBytes = 512;
// Entries the entry page's code covers, and those its read-back examines.
inline constexpr u32 kCodedEntries = kRegionBytes / kEntryBytes;
inline constexpr u32 kReadBackEntries = 64;
inline constexpr u32 kCodeBytes = 16;

// The main-area sizes the tables are laid out for.
inline bool MainSizeSupported(u32 mainBytes) { return mainBytes == 512 || mainBytes == 2048; }
// The entry page, the main offset of its entries (and of its code region),
// the spare offset of its code fields and the entry area's byte address.
inline u32 EntryPage(u32 mainBytes) { return mainBytes == 512 ? 30 : 63; }
inline u32 EntryOffset(u32 mainBytes) { return mainBytes == 512 ? 0 : 1024; }
inline u32 EntryCodeSpare(u32 mainBytes) { return mainBytes == 512 ? 0 : 32; }
inline u32 EntryAddress(u32 mainBytes) { return EntryPage(mainBytes) * mainBytes + EntryOffset(mainBytes); }

// v at p[0..3] in the byte order of the swap mode.
void ValuePut(u8* p, u32 v, u32 swapMode);
// The six header fields at their page-0 offsets of page.
void HeaderPut(u8* page, u32 swapMode, u32 makerId, u32 deviceId, u32 blockWords, u32 blocks, u32 maxBad,
               u32 mainBytes);
// Entry j of {bad, replacement} at p[0..3].
inline void EntryPut(u8* p, u32 bad, u32 repl, u32 swapMode) {
    ValuePut(p, ((bad & 0xFFFFu) << 16) | (repl & 0xFFFFu), swapMode);
}
// The 16 code bytes of region[0..511] into out[0..15].
void CodeFields(const u8* region, u8* out);

}  // namespace OstrandTablePage
