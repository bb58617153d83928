// The boot-area pages of the i.MX28 boot ROM, as a raw page of main + spare
// bytes (2112 on a 2048 + 64-byte chip) holds them.
//
// BCH layout of every generated page, with C = pageBytes / 512 chunks:
//   0..9                      metadata
//   10..521                   data of chunk 0
//   522..534                  parity of chunk 0, over bytes 0..521 (522 bytes)
//   525c + 10 .. 525c + 521   data of chunk c (c = 1 .. C - 1)
//   525c + 522 .. 525c + 534  parity of chunk c, over its 512 data bytes
//   525C + 10 ..              not touched
// The parity is the 8-bit-correcting BCH code over GF(2^13) (BchM13(8)):
// each message byte enters bit 0 first, the first bit the highest power;
// parity byte q bit j is the remainder's coefficient of x^(103 - 8q - j).
//
// Checksum: the complement of the byte sum, stored little-endian.
//
// FCB (block 0 page 0 of the image, only checked): checksum of bytes
// 16..523 at 12..15; byte 524 + k the 5-bit Hamming parity of byte 12 + k.
//
// DBBT header page: the image's DBBT page with the count of listed bad
// blocks at 22..25, the pages that list needs at 26..29, the checksum of
// 14..521 at 10..13, then the parity.
//
// DBBT table page: zeros; byte 0 0x00, bytes 1..9 0xFF; the chip number 0 at
// 10..13, the count at 14..17 and the bad blocks, 32-bit little-endian each,
// from data offset 8 of the layout's data fields (page byte 18 onward,
// stepping over each chunk's parity); the byte at the bad-block mark offset
// stays 0xFF, so the list ends before it (Imx28DbbtCapacity).
//
// ChipID page: the image page with the 32 signature bytes (when given);
// when they are not all 0xFF they move to bytes 10..41, bytes 0..9 become
// 0xFF and the parity is added.
#pragma once

#include "BadBlockMgr.h"
#include "types.h"

namespace imx28 {

inline constexpr u32 kChunkBytes = 512;
inline constexpr u32 kMetaBytes = 10;
inline constexpr u32 kParityBytes = 13;
inline constexpr u32 kChunkStride = kChunkBytes + kParityBytes;
inline constexpr u32 kSignatureBytes = 32;

// The 13 parity bytes of chunk `chunk` of a page of pageBytes bytes (chunk 0
// over the metadata and its data). False, nothing written, when the chunk's
// bytes do not lie in the page.
bool BCH_8bits_m13(const u8* page, u32 pageBytes, u32 chunk, u8* parity13);
// The parity of a bare message (512 or 522 bytes, or any length).
void Bch8Parity(const u8* message, u32 length, u8* parity13);
// The parity of every chunk of the page, stored in its place.
void AddParity(u8* page, u32 pageBytes);
// Page offset of the last chunk's parity (the chunk count at least 1).
u32 LastParityOffset(u32 pageBytes);

// Complement of the sum of page[pos .. pos + count - 1].
u32 Checksum(const u8* page, u32 pos, u32 count);

// The FCB parity byte of one data byte.
u8 FcbParity(u8 data);
// The FCB check of the image's page 0 of block 0.
struct FcbCheck {
    bool checksumMatched = false;
    u8 checksum[4] = {0, 0, 0, 0};
    bool parityOk = false;     // every parity byte as computed (with checksumMatched)
    u32 badIndex = 0;          // the first differing parity byte, from 524
    u8 imageParity = 0, computedParity = 0;
};
inline constexpr u32 kFcbMinBytes = 1036;
// False when the page is shorter than kFcbMinBytes.
bool CheckFcb(const u8* page, u32 pageBytes, FcbCheck& out);

// The DBBT signature "DBBT" at bytes 14..17.
bool HasDbbtSignature(const u8* page);
// Pages of 2048 bytes a list of `count` bad blocks needs: 4 count / 2048 + 1.
u32 DbbtPageCount(u32 count);
// Page offset of table entry k (its 4 bytes lie in one chunk's data).
u32 DbbtEntryOffset(u32 k);
// The entries a table page holds: those that lie in the layout's data
// fields before the byte at markOffset.
u32 DbbtCapacity(u32 pageBytes, u32 markOffset);

// The header page from the image's DBBT page (pageBytes each).
void BuildDbbtHeader(u8* page, const u8* imagePage, u32 pageBytes, u32 count);
u32 DbbtHeaderCount(const u8* page);
// The table page of list[0..count-1]; false, nothing written, when count
// exceeds the capacity.
bool BuildDbbtTable(u8* page, u32 pageBytes, u32 markOffset, const BadBlockMgr::BadBlkTable* list, u32 count);
u32 DbbtTableCount(const u8* page);
u32 DbbtTableEntry(const u8* page, u32 k);

// The ChipID page in place (page holds the image page): true when the
// signature bytes were moved and the parity added.
bool BuildChipIdPage(u8* page, u32 pageBytes, const u8* signature32);

}  // namespace imx28
