// The flash bad-block table page of "Multiple Partition Uboot" as the chip
// must hold it (2048 + 64-byte page in the sector layout): sector s = 528
// bytes at 528 s; sector 0 holds table bytes 0..511, the tag, 01, FF FF and
// its parity over the 519 bytes in front of it; sectors 1..3 hold table bytes
// 512 s .., seven 0xFF and their parity. Table: two bits per block, 00 bad.
#pragma once

#include <cstring>
#include <vector>

#include "bbm/mpf/NfcRs9Ecc.h"
#include "types.h"

namespace bbmtest {

inline std::vector<u8> MtdBbtRefPage(const char* tag, const std::vector<u32>& bad) {
    std::vector<u8> table(2048, 0xFF);
    for (u32 b : bad) table[b / 4] = (u8)(table[b / 4] & ~(3u << (2 * (b % 4))));
    std::vector<u8> page(2112, 0xFF);
    for (u32 s = 0; s < 4; ++s) {
        u8* sec = page.data() + 528 * s;
        std::memcpy(sec, table.data() + 512 * s, 512);
        if (s == 0) {
            std::memcpy(sec + 512, tag, 4);
            sec[516] = 0x01;
            sec[517] = 0xFF;
            sec[518] = 0xFF;
        }
        NfcRs9Ecc(sec, sec + 519);
    }
    return page;
}

}  // namespace bbmtest
