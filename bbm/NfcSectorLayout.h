// Sector layout of a 2112-byte page as the NAND flash controller of the
// boot-control header schemes stores it: four sectors of 528 bytes, each 512
// data bytes followed by its 16 spare bytes. A structure laid over the 2048
// data bytes at logical offset L sits at page offset L + 16 * (L / 512).
//
// Each sector carries a 3-byte Hamming code of its data in spare bytes 6..8
// (the 24-bit code of make_ecc_512byte, least significant byte first) and,
// for some schemes, a 10-bit code of its spare bytes 0..2 in spare bytes 9
// and 10 (make_ecc_3byte; byte 10 holds bits 8 and 9 in its bits 0 and 1).
#pragma once

#include "types.h"

struct NfcSectorLayout {
    static constexpr u32 kPageBytes = 2112;
    static constexpr u32 kDataBytes = 2048;
    static constexpr u32 kSectors = 4;
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kSectorDataBytes = 512;
    static constexpr u32 kSectorSpareBytes = 16;
    // Spare bytes of a sector that hold its codes.
    static constexpr u32 kSpareEccByte = 6;   // 6, 7, 8: code of the data
    static constexpr u32 kSpareCodeByte = 9;  // 9, 10: code of spare bytes 0..2

    // Page offset of logical data offset L (0..2047).
    static constexpr u32 PageOffset(u32 logical) { return logical + kSectorSpareBytes * (logical / kSectorDataBytes); }
    // Page offset of the first data byte of sector s.
    static constexpr u32 SectorOffset(u32 sector) { return kSectorBytes * sector; }
    // Page offset of spare byte k of sector s.
    static constexpr u32 SpareOffset(u32 sector, u32 k) { return kSectorBytes * sector + kSectorDataBytes + k; }

    // Lays out a page stored as its main area followed by its spare area
    // (`sectors` x 512 main bytes, then `sectors` x 16 spare bytes) as
    // sectors: sector s = main bytes 512s .. 512s + 511, then spare bytes
    // 16s .. 16s + 15. dst and src do not overlap.
    static void FromMainSpare(u8* dst, const u8* src, u32 sectors);

    // The code of a sector's 512 data bytes (24 bits, all bits inverted:
    // 512 zero bytes give 0xFFFFFF).
    static u32 SectorEcc(const u8* data);
    // Writes the code of sector s's data into its spare bytes 6..8.
    static void SectorEccWrite(u8* page, u32 sector);
    // Writes the code of sector s's spare bytes 0..2 into its spare bytes 9
    // and 10 (bits 2..7 of byte 10 zero).
    static void SpareCodeWrite(u8* page, u32 sector);
};
