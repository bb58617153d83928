// The standard special bad-block-mark descriptor: 64 codes, one per spare
// bus word of a page, that tell the engine's power-on scan which spare words
// carry the bad-block mark (code 0 ignore, 1 whole word, 3 low byte, 5 high
// byte, combined by AND; 0x000F ends the array, always in entry 63).
//
// Built from the bus width, the main-area size and the optional settings
// "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block Mark
// Masks":
//   8-bit bus:  entry 0 := 3; entry 5 := 3 on 512-byte pages; with the mark
//               valid, entry[offset] := 3 (the masks are not used).
//   16-bit bus: entry 0 := 1; entry 5 := 1 on 512-byte pages (256 words);
//               with the mark valid, entry[offset] := 1, and with masks 1
//               (low byte) or 2 (high byte) those entries take 3 or 5.
// Every scheme that hands the engine the standard descriptor builds it here.
// The offset setting is BBText::kSettingBBMarkerOffset.
#pragma once

#include "BadBlockMgr.h"
#include "FlashProgAPI.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "types.h"

struct SpecialBBMarkDescriptor {
    static constexpr u32 kEntries = 64;
    static constexpr u16 kEnd = 0x000F;
    static constexpr u16 kIgnore = 0;
    static constexpr u16 kWordAnd = 1;
    static constexpr u16 kLowByteAnd = 3;
    static constexpr u16 kHighByteAnd = 5;
};

enum SpecialMarkStatus {
    kSpecialMarkOk = 0,
    kSpecialMarkBadWidth,   // bus word size neither 1 nor 2 bytes
    kSpecialMarkBadOffset,  // mark valid and offset at or past the end code (63)
};

// Fills entries[0..63] by the rules above (wordSize: bytes per bus word;
// mainWords: main-area bus words per page). smallPageEntry5Only: on an 8-bit
// bus with 512-byte pages the mark is in entry 5 alone (entry 0 stays 0).
// Nothing is written unless the result is kSpecialMarkOk.
SpecialMarkStatus StandardSpecialBBMarkFill(u16* entries, u32 wordSize, u32 mainWords, u32 valid, u32 offset,
                                            u32 masks, bool smallPageEntry5Only = false);

// The three settings as a scheme reads them, each optional with default 0,
// in this order: "Special BB Mark Valid", "Bad Block Marker Offset", "Bad
// Block Mark Masks".
struct SpecialMarkSettings {
    u32 valid = 0;
    u32 offset = 0;
    u32 masks = 0;
};

// Takes the 64 entries (128 bytes) from the host and fills them from the
// settings. Raises error 553 with `file` as the source-file name for a bus
// word size other than 1 or 2 ("device data width specified niether 16 nor
// 8!?"), for a valid mark whose offset is 63 or more, and when the host has
// no memory ("No Enough Memory!"); nothing is taken then.
HostArray<u16> StandardSpecialBBMarkBuild(FlashProgAPI* api, u32 wordSize, u32 mainWords,
                                          const SpecialMarkSettings& settings, const char* file);

// The same with the three settings read through the scheme's settings
// reader first (each optional, default 0, in the order above).
HostArray<u16> StandardSpecialBBMarkRead(BadBlockMgr& mgr, FlashProgAPI* api, u32 wordSize, u32 mainWords,
                                         const char* file);
