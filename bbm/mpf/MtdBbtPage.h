// The Linux-MTD-style flash bad-block table page: two bits per block (11 good,
// 00 bad), block b at byte b / 4, bits 2 * (b mod 4) and 2 * (b mod 4) + 1
// counted from the least significant bit; every byte starts as 0xFF (blocks
// beyond the device stay 11). A main copy is tagged "Bbt0", a mirror "1tbB",
// each followed by the version byte 0x01. Where the table and the tag sit in a
// page is each scheme's choice and passed in.
#pragma once

#include "types.h"

extern const char kMtdBbtMainTag[];    // "Bbt0"
extern const char kMtdBbtMirrorTag[];  // "1tbB"
const u8 kMtdBbtVersion = 0x01;
const u32 kMtdBbtTagBytes = 4;
// Longest descriptor: tag, version, 0xFF, 0xFF, 0x00 (the last byte is the tag
// text's terminator, which some writers keep and others overwrite).
const u32 kMtdBbtMaxDescriptorBytes = 8;

// Which copy a page carries; the values are the table types of the writers
// (1 = main copy, 2 = mirror).
enum MtdBbtCopy {
    kMtdBbtNone = 0,
    kMtdBbtMain = 1,
    kMtdBbtMirror = 2,
};

// Where the table goes in a page.
struct MtdBbtPlacement {
    u32 tableOffset;      // first table byte
    u32 tableBytes;       // table bytes: blocks 0 .. 4 * tableBytes - 1
    u32 tagOffset;        // first descriptor byte
    u32 descriptorBytes;  // how many bytes of tag, 01, FF, FF, 00 are written (0..8)
};

// The placement of the multiple-partition writer for a page of mainBytes main
// bytes: the table fills the main area, the 8-byte descriptor opens the spare
// area.
MtdBbtPlacement MtdBbtSpareTagPlacement(u32 mainBytes);

// Writes the first 'bytes' (at most 8) of the descriptor of 'copy' to at:
// tag, 0x01, 0xFF, 0xFF, 0x00. kMtdBbtNone writes nothing.
void MtdBbtPutDescriptor(u8* at, MtdBbtCopy copy, u32 bytes);
// The same with `version` in place of 0x01.
void MtdBbtPutDescriptor(u8* at, MtdBbtCopy copy, u32 bytes, u8 version);

// The copy whose tag the four bytes at 'at' hold, kMtdBbtNone for neither.
MtdBbtCopy MtdBbtTagOf(const u8* at);

// Marks block bad (00) in table[0..tableBytes-1]. Returns false, changing
// nothing, when the block lies beyond the table.
bool MtdBbtMarkBad(u8* table, u32 tableBytes, u32 block);

// True when block is marked bad (00) in the table. Blocks beyond the table
// count as good.
bool MtdBbtIsBad(const u8* table, u32 tableBytes, u32 block);

// Builds a table page in page[0..pageBytes-1]: every byte 0xFF, the
// descriptor of 'copy', and 00 for every block b < blocks with bad[b] != 0.
// Returns false, writing nothing, when the table or the descriptor does not fit
// into the page, descriptorBytes exceeds 8, or a bad block lies beyond the
// table.
bool MtdBbtBuildPage(u8* page, u32 pageBytes, const MtdBbtPlacement& where, MtdBbtCopy copy,
                     const u8* bad, u32 blocks);
