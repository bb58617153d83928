// The Ostrand table pages (see OstrandTablePage.h).
#include "bbm/remap/OstrandTablePage.h"

#include "ByteIO.h"
#include "bbm/Crc.h"
#include "bbm/EccGen.h"

namespace OstrandTablePage {

void ValuePut(u8* p, u32 v, u32 swapMode) {
    if (swapMode == 2) {
        PutLE32(p, v);
    } else if (swapMode == 1) {
        PutLE16(p, (u16)(v >> 16));
        PutLE16(p + 2, (u16)(v & 0xFFFFu));
    } else {
        PutBE32(p, v);
    }
}

void HeaderPut(u8* page, u32 swapMode, u32 makerId, u32 deviceId, u32 blockWords, u32 blocks, u32 maxBad,
               u32 mainBytes) {
    ValuePut(page + kChipIdOffset, ((deviceId & 0xFFu) << 8) | (makerId & 0xFFu), swapMode);
    ValuePut(page + kBlockSizeOffset, blockWords, swapMode);
    ValuePut(page + kChipSizeOffset, blocks * blockWords, swapMode);
    ValuePut(page + kMaxBadOffset, maxBad, swapMode);
    ValuePut(page + kEntryAddrOffset, EntryAddress(mainBytes), swapMode);
    ValuePut(page + kMainSizeOffset, mainBytes, swapMode);
}

void CodeFields(const u8* region, u8* out) {
    u8 m[kRegionBytes];
    for (u32 k = 0; k < kRegionBytes; k += 4)
        for (u32 t = 0; t < 4; ++t) m[k + t] = region[k + 3 - t];
    const SwHammingParities pq = SwHammingParity(m, kRegionBytes, 12);
    const u8 crc = (u8)(kCrc16Mcrf4xx.Compute(m, kRegionBytes) & 0xFFu);
    out[0] = 0x00;
    out[1] = out[2] = out[3] = crc;
    for (u32 c = 0; c < 3; ++c) {
        PutLE16(out + 4 + 4 * c, (u16)pq.p);
        PutLE16(out + 6 + 4 * c, (u16)pq.q);
    }
}

}  // namespace OstrandTablePage
