// The Monahans relocation table at the start of the last page of block 0,
// and the spare-area codes of that page.
//
//   offset      width  field
//   0           1      0x4E
//   1           1      0x52
//   2           2      count n
//   4 + 4j      2      bad block of entry j (low 16 bits)
//   6 + 4j      2      its replacement (low 16 bits), 0xFFFF for none
//   4 + 4n ..          0xFF up to the table's end (4R + 4 bytes for R entries)
//
// Every 16-bit value is little-endian as an x8 chip holds it; in the page
// buffer of an x16 chip each value is held high byte first (so each bus word
// is the value), and the spare code bytes of a sector are held pair-exchanged.
#pragma once

#include "types.h"

class NrRelocationPage {
public:
    static constexpr u8 kMagic0 = 0x4E;
    static constexpr u8 kMagic1 = 0x52;
    static constexpr u16 kNoReplacement = 0xFFFF;
    // First spare byte of the codes; each 512-byte sector s has six at 40 + 6s.
    static constexpr u32 kSpareEccOffset = 40;
    static constexpr u32 kEccBytes = 6;

    // Bytes the table of R entries takes: 4R + 4.
    static u32 TableBytes(u32 entries) { return 4 * entries + 4; }

    // Writes the header and the n entries {bad[j], repl[j]} at page[0..]; an
    // entry whose bad block is >= noReplFrom gets 0xFFFF as its replacement.
    // The caller has filled the page with 0xFF. Word size 1 (x8) or 2 (x16);
    // another word size writes nothing and gives false. Entries beyond
    // tableBytes are not written (false).
    static bool Build(u8* page, u32 tableBytes, u32 wordSize, const u32* bad, const u32* repl, u32 n,
                      u32 noReplFrom);

    // The ECC_Monahans_6BYTE code of every 512-byte sector of the main area
    // into the spare area (page + mainBytes) at 40 + 6s, pair-exchanged on word
    // size 2. Only the codes that lie wholly within the spare area are written.
    static void SpareEccPut(u8* page, u32 mainBytes, u32 spareBytes, u32 wordSize);

    // The variants' spare areas of the table page. Each writes only what lies
    // wholly within the spare area (page + mainBytes, spareBytes long).

    // For a chip that corrects with its own ECC: the eight code bytes of each
    // 512-byte sector s, spare 16s + 8 .. 16s + 15, erased (0xFF; the same
    // bytes on both widths).
    static constexpr u32 kInternalEccStride = 16;
    static constexpr u32 kInternalEccOffset = 8;
    static constexpr u32 kInternalEccBytes = 8;
    static void SpareInternalEccErase(u8* page, u32 mainBytes, u32 spareBytes);

    // The ECC_Monahans_2_3BByte code of each sector at 40 + 6s; on word size 2
    // pair-exchanged (e1 e0 e3 e2 e5 e4) unless inOrder, on word size 1 always
    // in order.
    static void SpareEcc2x3Put(u8* page, u32 mainBytes, u32 spareBytes, u32 wordSize, bool inOrder);

    // The boot-ROM BCH code (CalBootRomEcc) of coded[0..kBootRomCodedBytes-1],
    // reversed at spare 32 .. 61: the chip's spare byte 32 + k is ecc[29 - k];
    // on word size 2 the buffer holds each pair exchanged (spare 32 + 2j :=
    // ecc[28 - 2j], 33 + 2j := ecc[29 - 2j]). Spare 62 and 63 are left alone.
    static constexpr u32 kBootRomEccOffset = 32;
    static constexpr u32 kBootRomEccBytes = 30;
    static constexpr u32 kBootRomCodedBytes = 2080;
    static void SpareBootRomEccPut(u8* page, u32 mainBytes, u32 spareBytes, u32 wordSize, const u8* coded);
};
