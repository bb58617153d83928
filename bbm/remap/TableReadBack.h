// The read-back of a scheme's own on-chip table at power-up, for the engine's
// table mark style: the scheme names the pages, the engine reads them on
// every socket and hands them over, the scheme marks the blocks its table
// lists in a map of one byte per device block (bit d: listed in DUT index
// d's table), and the map goes to the engine as the scan's result once every
// active socket's page has been analysed.
#pragma once

#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "bbm/SchemeMemory.h"
#include "types.h"

class TableReadBack {
public:
    TableReadBack() : m_blocks(0), m_read{-1, -1, -1, -1} {}

    // The map of `blocks` bytes, taken once; a refusal raises `code` with
    // `msg` and `file`.
    void Take(FlashProgAPI* api, u32 blocks, u16 line, const char* file, u32 code, const char* msg);
    // A new read-back: no socket analysed, no block marked.
    void Begin();
    // Block `block` listed on DUT index d; false, with nothing marked, for a
    // block beyond the map.
    bool Mark(u32 d, u32 block);
    // DUT index d's page has been analysed.
    void Analysed(u32 d) {
        if (d < MAX_SOCKET_NUM) m_read[d] = 0;
    }
    bool IsAnalysed(u32 d) const { return d < MAX_SOCKET_NUM && m_read[d] == 0; }
    // The engine's answer: false for a null map or when a DUT index of
    // `active` has not been analysed; otherwise map[0 .. blocks-1] := the
    // map and true.
    bool Hand(u8* map, u16 active) const;
    const u8* Map() const { return m_map.get(); }

    // A page as the engine read it, one bus word per element, as the chip's
    // bytes: on an 8-bit bus the low byte of each word, on a 16-bit bus each
    // word low byte first. dst holds count * wordBytes bytes.
    static void PageBytes(u8* dst, const u16* words, u32 count, u32 wordBytes);

private:
    HostArray<u8> m_map;
    u32 m_blocks;
    i32 m_read[MAX_SOCKET_NUM];  // -1 until the socket's page was analysed, then 0
};
