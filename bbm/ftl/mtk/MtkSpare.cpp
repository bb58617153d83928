// The MediaTek page formats (see MtkSpare.h).
#include "bbm/ftl/mtk/MtkSpare.h"

#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/ftl/mtk/MtkText.h"

namespace mtk {

namespace {
// Built at compile time, so XORTable below is constant data and depends on no start-up order.
struct ParityTable {
    u8 v[256];
    constexpr ParityTable() : v() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned p = 0;
            // Each one bit toggles p: i = 7 gives 1, 0, 1, so v[7] = 1.
            for (unsigned b = i; b; b >>= 1) p ^= b & 1u;
            v[i] = (u8)p;
        }
    }
};
constexpr ParityTable kParity;
}  // namespace

const u8 XORTable[256] = {
#define MTK_P4(n) kParity.v[n], kParity.v[n + 1], kParity.v[n + 2], kParity.v[n + 3]
#define MTK_P16(n) MTK_P4(n), MTK_P4(n + 4), MTK_P4(n + 8), MTK_P4(n + 12)
#define MTK_P64(n) MTK_P16(n), MTK_P16(n + 16), MTK_P16(n + 32), MTK_P16(n + 48)
    MTK_P64(0), MTK_P64(64), MTK_P64(128), MTK_P64(192)
#undef MTK_P64
#undef MTK_P16
#undef MTK_P4
};

// SwHammingParity's P is the parity of the bits whose address bit is set (O
// here), its Q that of the bits whose address bit is clear (E).
void GetECCVal(const u8* sector, u8* ecc) {
    // 512 bytes are 4096 bits, which take 12 address bits; each parity word is therefore 12 bits
    // wide, and the high bytes below use only their low nibble.
    const SwHammingParities h = SwHammingParity(sector, 512, 12);
    ecc[0] = (u8)(h.q & 0xFFu);
    ecc[1] = (u8)((h.q >> 8) & 0x0Fu);
    ecc[2] = (u8)(h.p & 0xFFu);
    ecc[3] = (u8)((h.p >> 8) & 0x0Fu);
}

void make_ecc_256_ECC2(u8* ecc, const u8* data) {
    const SwHammingParities h = SwHammingParity(data, 256, 11);
    // The inversion makes an erased block give mostly one bits. For 256 x FF both parities are 0,
    // so e = o = 0x7FF, and the packing gives 0x7F, 0xF0 | 0x07 = 0xF7 and 0xFF.
    const u32 e = (h.q ^ 0x7FFu) & 0x7FFu;
    const u32 o = (h.p ^ 0x7FFu) & 0x7FFu;
    ecc[0] = (u8)(e >> 4);
    ecc[1] = (u8)(((e & 0x0Fu) << 4) | (o >> 8));
    ecc[2] = (u8)(o & 0xFFu);
}

void make_ecc_8_ECC2(u8* ecc, const u8* data) {
    // The 64 data bits have addresses 0..63, so address bit 6 is never set: bit 6 of O stays 0 and
    // is stored as 1.
    const SwHammingParities h = SwHammingParity(data, 8, 7);
    ecc[0] = (u8)((h.q ^ 0x7Fu) & 0x7Fu);
    ecc[1] = (u8)((h.p ^ 0x7Fu) & 0x7Fu);
}

bool PageGeometry::Supported() const {
    // The large layout codes four 512-byte sectors and reaches spare byte 63; the small one codes
    // one sector within 16 spare bytes.
    if (Large()) return mainBytes >= 2048 && spareBytes >= 64;
    return mainBytes >= 512 && spareBytes >= 16;
}

void SpareChecksumWrite(u8* spare, u32 spareBytes) {
    const u32 words = spareBytes / 2;
    // With no whole word, words - 1 below would wrap and write far outside the spare area.
    if (words == 0) return;
    u32 sum = 0;
    // The last word is left out because it receives the result: 64 spare bytes sum words 0..30 and
    // store at bytes 62..63.
    for (u32 w = 0; w + 1 < words; ++w) sum += GetLE16(spare + 2 * w);
    PutLE16(spare + 2 * (words - 1), (u16)(sum & 0xFFFFu));
}

void SpareV1Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern, u32 value) {
    // The short form codes two pattern sectors on a large page and writes the value.
    SpareV1Write(g, main, spare, pattern, value, 2, true);
}

void SpareV1Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern, u32 value, u32 patternSectors,
                  bool withValue) {
    if (g.Large()) {
        if (pattern) {
            // Codes start at spare bytes 8, 24, 40 and 56. The limit of 4 keeps a larger
            // patternSectors inside a 2048-byte main area and 64 spare bytes.
            for (u32 s = 0; s < patternSectors && s < 4; ++s) GetECCVal(main + 512 * s, spare + 8 + 16 * s);
            if (withValue) PutLE32(spare + 4, value);
        } else {
            for (u32 s = 0; s < 4; ++s) GetECCVal(main + 512 * s, spare + 44 + 4 * s);
            // This must come after the codes at bytes 44..59, which the sum includes. Spare bytes
            // the caller supplies are summed as well, so they must be final before the call.
            SpareChecksumWrite(spare, g.spareBytes);
        }
        return;
    }
    if (pattern) {
        // On a small pattern page the code takes bytes 0..3 and the value 12..15; patternSectors
        // has no effect here.
        GetECCVal(main, spare);
        if (withValue) PutLE32(spare + 12, value);
    } else {
        // Other small pages keep the code at bytes 8..11, clear of the checksum at 14..15 of a
        // 16-byte spare.
        GetECCVal(main, spare + 8);
        SpareChecksumWrite(spare, g.spareBytes);
    }
}

void SpareV2Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern) {
    SpareV2Write(g, main, spare, pattern, 2);
}

void SpareV2Write(const PageGeometry& g, const u8* main, u8* spare, bool pattern, u32 patternSectors) {
    // A small page has one sector whatever patternSectors says; a large page that is not a pattern
    // page codes all four.
    const u32 sectors = g.Large() ? (pattern ? (patternSectors < 4 ? patternSectors : 4u) : 4u) : 1u;
    for (u32 s = 0; s < sectors; ++s) {
        u8* chunk = spare + (g.Large() ? 16 * s : 0);
        make_ecc_256_ECC2(chunk + 8, main + 512 * s);
        make_ecc_256_ECC2(chunk + 11, main + 512 * s + 256);
        // This code covers chunk bytes 0..7 as they stand, so the caller must have filled them
        // before; the two codes above do not touch them.
        if (pattern) make_ecc_8_ECC2(chunk + 14, chunk);
    }
}

u32 Sum32LE(const u8* p, u32 words) {
    u32 sum = 0;
    for (u32 w = 0; w < words; ++w) sum += GetLE32(p + 4 * w);
    return sum;
}

void FotaHeaderWrite(u8* main) {
    // The bound i + 1 < sizeof stops before the terminator, so main byte 31 keeps its content.
    for (u32 i = 0; i + 1 < sizeof MtkText::kFotaHeader; ++i) main[i] = (u8)MtkText::kFotaHeader[i];
}

namespace {
// Copies exactly four characters without a terminator; the tag must have at least four.
void FlagWrite(u8* p, const char* tag) {
    for (u32 i = 0; i < 4; ++i) p[i] = (u8)tag[i];
}
}  // namespace

void PartitionTableWrite(u8* main, const PartitionTableLayout& lay, const u32* blocks, const u32* flags,
                         u32 partCount) {
    for (u32 k = 0; k < lay.count; ++k) {
        // With a stride of 16, entry 2 starts at byte 32, its block lies at 40 and its flag at 44.
        // Entry bytes 0..7 are left as the page has them.
        u8* e = main + lay.stride * k;
        PutLE32(e + 8, blocks[k]);
        if (flags[k] == 1)
            FlagWrite(e + 12, "ENFB");
        else if (flags[k] == 2 && lay.resb)
            FlagWrite(e + 12, "RESB");
    }
    // Any width other than 2 is written as four bytes; the two-byte form keeps only the low 16
    // bits of the count.
    if (lay.countBytes == 2)
        PutLE16(main + lay.countOffset, (u16)(partCount & 0xFFFFu));
    else
        PutLE32(main + lay.countOffset, partCount);
}

void ReserveTableWrite(u8* main, const ReserveTableLayout& lay, const u32 (*entries)[3], u32 partCount) {
    PutLE32(main + lay.countOffset, partCount);
    // i runs on across both groups while k restarts, so the second group's first row is
    // entries[groups[0].entries]. The caller must supply lay.Entries() rows.
    u32 i = 0;
    for (const auto& grp : lay.groups)
        for (u32 k = 0; k < grp.entries; ++k, ++i)
            for (u32 v = 0; v < 3; ++v) PutLE32(main + grp.offset + 12 * k + 4 * v, entries[i][v]);
    // Fills come after the count and entries and overwrite them where they overlap; a fill of 0
    // bytes writes nothing.
    for (const auto& f : lay.fills)
        for (u32 b = 0; b < f.bytes; ++b) main[f.offset + b] = f.value;
    // The sum must be last, since it covers the count, entries and fills that lie below it. A
    // checksumOffset of 508 sums 127 words; bytes from that offset on are not covered.
    PutLE32(main + lay.checksumOffset, Sum32LE(main, lay.checksumOffset / 4));
}

}  // namespace mtk
