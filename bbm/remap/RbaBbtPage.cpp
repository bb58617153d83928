// The RBA bad-block table page (see RbaBbtPage.h).
#include "bbm/remap/RbaBbtPage.h"

#include <cstring>

#include "ByteIO.h"
#include "bbm/mpf/bch_ecc.h"

namespace {

void Put32(u8* p, u32 v, bool bigEndian) {
    if (bigEndian)
        PutBE32(p, v);
    else
        PutLE32(p, v);
}

}  // namespace

bool RbaBbtPage::MainBuild(u8* page, u32 mainBytes, const Header& h, const u32* bad, const u32* repl, u32 n,
                           bool bigEndian) {
    std::memset(page, 0, mainBytes);
    if (mainBytes < kHeaderBytes) return false;
    Put32(page + 0, h.signature, bigEndian);
    Put32(page + 4, h.badBlkCnt, bigEndian);
    Put32(page + 8, h.reDirectBlkIdx, bigEndian);
    if (n > EntriesFit(mainBytes)) return false;
    for (u32 i = 0; i < n; ++i) {
        Put32(page + kHeaderBytes + kEntryBytes * i, bad[i], bigEndian);
        Put32(page + kHeaderBytes + kEntryBytes * i + 4, repl[i], bigEndian);
    }
    return true;
}

void RbaBbtPage::SpareBuild(u8* page, u32 mainBytes, u32 spareBytes, MessageCode code) {
    u8* spare = page + mainBytes;
    std::memset(spare, 0xFF, spareBytes);
    u8 sector[kSectorBytes];
    for (u32 s = 0; s * kSectorBytes < mainBytes; ++s) {
        if ((s + 1) * kSpareBytesPerSector > spareBytes) break;
        const u32 have = mainBytes - s * kSectorBytes;
        // A last partial sector is read as if erased beyond the main area.
        std::memset(sector, 0xFF, sizeof sector);
        std::memcpy(sector, page + s * kSectorBytes, have < kSectorBytes ? have : kSectorBytes);
        SectorEcc(sector, spare + kSpareBytesPerSector * s + kEccOffset, code);
    }
}

void RbaBbtPage::SectorEcc(const u8* sector, u8* out7, MessageCode code) {
    u8 message[kMessageBytes];
    std::memcpy(message, sector, kSectorBytes);
    std::memset(message + kSectorBytes, 0xFF, kMessageBytes - kSectorBytes);
    code(message, out7);
}

void RbaBbtPage::BchT4M13Message(const u8* message521, u8* out7) {
    // 4168 message bits and four 0 bits (k = 4172), 52 parity bits.
    CalculateECC(message521, out7, 4224, 4172, 4, kMessageBytes, kEccBytes);
}

bool RbaBbtPage::CalculateECC(const u8* data, u8* ecc, u32, u32 k, u32 t, u32 length, u32 eccBytes) {
    const BCH* code = BchM13((int)t);
    if (code == nullptr || (u64)k < 8 * (u64)length) return false;
    const BchPacking bigEndianNumber = {false, false};
    return code->Encode(data, length, kBchMsbFirst, k - 8 * length, bigEndianNumber, ecc, eccBytes);
}
