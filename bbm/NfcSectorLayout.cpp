// Sector layout and sector codes of the boot-control header pages.
#include "bbm/NfcSectorLayout.h"

#include <cstring>

#include "bbm/EccGen.h"

void NfcSectorLayout::FromMainSpare(u8* dst, const u8* src, u32 sectors) {
    const u8* spare = src + (size_t)kSectorDataBytes * sectors;
    for (u32 s = 0; s < sectors; ++s) {
        u8* out = dst + (size_t)kSectorBytes * s;
        std::memcpy(out, src + (size_t)kSectorDataBytes * s, kSectorDataBytes);
        std::memcpy(out + kSectorDataBytes, spare + (size_t)kSectorSpareBytes * s, kSectorSpareBytes);
    }
}

u32 NfcSectorLayout::SectorEcc(const u8* data) { return make_ecc_512byte(data); }

void NfcSectorLayout::SectorEccWrite(u8* page, u32 sector) {
    const u32 e = SectorEcc(page + SectorOffset(sector));
    u8* spare = page + SpareOffset(sector, kSpareEccByte);
    spare[0] = (u8)(e & 0xFF);
    spare[1] = (u8)((e >> 8) & 0xFF);
    spare[2] = (u8)((e >> 16) & 0xFF);
}

void NfcSectorLayout::SpareCodeWrite(u8* page, u32 sector) {
    const u32 c = make_ecc_3byte(page + SpareOffset(sector, 0));
    u8* spare = page + SpareOffset(sector, kSpareCodeByte);
    spare[0] = (u8)(c & 0xFF);
    spare[1] = (u8)((c >> 8) & 0x03);
}
