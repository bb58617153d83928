// The MediaTek page formats shared by the MediaTek file-system schemes: the
// spare-area codes of version 1 (a 4-byte code per 512 bytes with a 16-bit
// spare checksum) and version 2 (3-byte codes per 256 bytes, a 2-byte code of
// 8 spare bytes), the FOTA super-block header, the reserve-table checksum and
// the partition-table and reserve-table pages.
#pragma once

#include "types.h"

namespace mtk {

// Parity of each byte value (1: an odd number of one bits).
extern const u8 XORTable[256];

// Version-1 code of a 512-byte sector: E (bit j the parity of the bits whose
// 12-bit address has bit j clear) and O (bit j set), ecc = E lo, E hi, O lo,
// O hi; nothing inverted (512 x FF gives 00 00 00 00).
void GetECCVal(const u8* sector, u8* ecc);
// Version-2 code of 256 bytes: E and O over 11-bit addresses, inverted,
// stored as the 24-bit big-endian value E' << 12 | O' (256 x FF: 7F F7 FF).
void make_ecc_256_ECC2(u8* ecc, const u8* data);
// Version-2 code of 8 bytes: E xor 0x7F, O xor 0x7F (8 x FF: 7F 7F).
void make_ecc_8_ECC2(u8* ecc, const u8* data);

// The page geometry the spare layouts depend on.
struct PageGeometry {
    u32 mainWords;   // main-area bus words; 2048 selects the large-page layout
    u32 mainBytes;
    u32 spareBytes;
    bool Large() const { return mainWords == 2048; }
    // Whether the spare layouts fit this page.
    bool Supported() const;
};

// Version-1 spare of a generated page (main, then spare): the sector codes,
// and the value (pattern pages) or the spare checksum (other pages).
void SpareV1Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern, u32 value);
// The same with the large-page pattern sectors (up to 4) and whether the
// pattern value is written.
void SpareV1Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern, u32 value, u32 patternSectors,
                  bool withValue);
// Version-2 spare: per chunk the two 256-byte codes at chunk bytes 8..13 and,
// on pattern pages, the code of chunk bytes 0..7 at 14..15.
void SpareV2Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern);
void SpareV2Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern, u32 patternSectors);
// The version-1 spare checksum: the little-endian 16-bit words of the spare
// area but the last, summed, into the last word (little-endian).
void SpareChecksumWrite(u8* spare, u32 spareBytes);

// The sum modulo 2^32 of `words` little-endian 32-bit words.
u32 Sum32LE(const u8* p, u32 words);

// The FOTA super-block header text at main bytes 0..30.
void FotaHeaderWrite(u8* main);

// A partition-table page: `count` entries `stride` bytes apart from byte 0,
// each with the LE32 block at +8 and its flag at +12 ("ENFB" for flag 1,
// "RESB" for flag 2 when `resb`; other flags keep the page's bytes), then
// the partition count at `countOffset`, `countBytes` (2 or 4) wide, LE.
struct PartitionTableLayout {
    u32 count;
    u32 stride;
    u32 countOffset;
    u32 countBytes;
    bool resb;
};
void PartitionTableWrite(u8* main, const PartitionTableLayout& lay, const u32* blocks, const u32* flags,
                         u32 partCount);

// A reserve-table page: the partition count (LE32) at `countOffset`, entry
// groups of three LE32 values (first block, last block, reserve end) at
// their offsets, 0xFF and zero fillers, and at `checksumOffset` the Sum32LE
// of the words before it. Entries are given in group order.
struct ReserveTableLayout {
    u32 countOffset;
    struct Group {
        u32 offset;
        u32 entries;
    } groups[2];
    struct Fill {
        u32 offset;
        u32 bytes;
        u8 value;
    } fills[2];
    u32 checksumOffset;
    u32 Entries() const { return groups[0].entries + groups[1].entries; }
};
void ReserveTableWrite(u8* main, const ReserveTableLayout& lay, const u32 (*entries)[3], u32 partCount);

}  // namespace mtk
