// The i.MX28 boot-area pages (see Imx28BootPages.h).
#include "bbm/controller/Imx28BootPages.h"

#include "ByteIO.h"
#include "bbm/mpf/bch_ecc.h"

namespace imx28 {

namespace {
// Highest degree first, each byte filled from bit 0.
const BchPacking kPacking = {false, true};
const u32 kCountAt = 22, kPagesAt = 26, kSumAt = 10, kSumFrom = 14, kSumTo = 521;
const u32 kTableCountAt = 14, kEntryData = 8;
const u8 kDbbt[4] = {'D', 'B', 'B', 'T'};

u32 Chunks(u32 pageBytes) { return pageBytes / kChunkBytes; }

u32 Bit(u32 v, u32 n) { return (v >> n) & 1u; }
}  // namespace

void Bch8Parity(const u8* message, u32 length, u8* parity13) {
    BchM13(8)->Encode(message, length, kBchLsbFirst, 0, kPacking, parity13, kParityBytes);
}

bool BCH_8bits_m13(const u8* page, u32 pageBytes, u32 chunk, u8* parity13) {
    if (chunk >= Chunks(pageBytes)) return false;
    const u32 data = kChunkStride * chunk + kMetaBytes;
    // Chunk 0 takes the metadata in front of its data.
    const u32 from = chunk == 0 ? 0 : data;
    if ((u64)data + kChunkBytes + kParityBytes > pageBytes) return false;
    Bch8Parity(page + from, data + kChunkBytes - from, parity13);
    return true;
}

void AddParity(u8* page, u32 pageBytes) {
    for (u32 c = 0; c < Chunks(pageBytes); ++c) {
        u8 parity[kParityBytes];
        if (!BCH_8bits_m13(page, pageBytes, c, parity)) break;
        u8* at = page + kChunkStride * c + kMetaBytes + kChunkBytes;
        for (u32 k = 0; k < kParityBytes; ++k) at[k] = parity[k];
    }
}

u32 LastParityOffset(u32 pageBytes) {
    const u32 c = Chunks(pageBytes);
    return kChunkStride * (c ? c - 1 : 0) + kMetaBytes + kChunkBytes;
}

u32 Checksum(const u8* page, u32 pos, u32 count) {
    u32 sum = 0;
    for (u32 k = 0; k < count; ++k) sum += page[pos + k];
    return ~sum;
}

u8 FcbParity(u8 data) {
    const u32 d = data;
    const u32 p0 = Bit(d, 6) ^ Bit(d, 5) ^ Bit(d, 3) ^ Bit(d, 2);
    const u32 p1 = Bit(d, 7) ^ Bit(d, 5) ^ Bit(d, 4) ^ Bit(d, 2) ^ Bit(d, 1);
    const u32 p2 = Bit(d, 7) ^ Bit(d, 6) ^ Bit(d, 5) ^ Bit(d, 1) ^ Bit(d, 0);
    const u32 p3 = Bit(d, 7) ^ Bit(d, 4) ^ Bit(d, 3) ^ Bit(d, 0);
    const u32 p4 = Bit(d, 6) ^ Bit(d, 4) ^ Bit(d, 3) ^ Bit(d, 2) ^ Bit(d, 1) ^ Bit(d, 0);
    return (u8)(p0 | (p1 << 1) | (p2 << 2) | (p3 << 3) | (p4 << 4));
}

bool CheckFcb(const u8* page, u32 pageBytes, FcbCheck& out) {
    out = FcbCheck();
    if (pageBytes < kFcbMinBytes) return false;
    PutLE32(out.checksum, Checksum(page, 16, 508));
    out.checksumMatched = true;
    for (u32 k = 0; k < 4; ++k) out.checksumMatched = out.checksumMatched && out.checksum[k] == page[12 + k];
    if (!out.checksumMatched) return true;
    for (u32 k = 0; k < 512; ++k) {
        const u8 want = FcbParity(page[12 + k]);
        if (page[524 + k] == want) continue;
        out.badIndex = 524 + k;
        out.imageParity = page[524 + k];
        out.computedParity = want;
        return true;
    }
    out.parityOk = true;
    return true;
}

bool HasDbbtSignature(const u8* page) {
    for (u32 k = 0; k < 4; ++k)
        if (page[14 + k] != kDbbt[k]) return false;
    return true;
}

u32 DbbtPageCount(u32 count) { return (u32)(((u64)4 * count) / 2048 + 1); }

u32 DbbtEntryOffset(u32 k) {
    const u64 x = kEntryData + (u64)4 * k;  // offset in the data fields
    const u64 raw = kMetaBytes + x + kParityBytes * (x / kChunkBytes);
    return raw > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)raw;
}

u32 DbbtCapacity(u32 pageBytes, u32 markOffset) {
    const u64 dataBytes = (u64)Chunks(pageBytes) * kChunkBytes;
    u32 k = 0;
    while (kEntryData + (u64)4 * (k + 1) <= dataBytes) {
        const u64 at = DbbtEntryOffset(k);
        if (at + 4 > pageBytes || (markOffset >= at && markOffset < at + 4)) break;
        ++k;
    }
    return k;
}

void BuildDbbtHeader(u8* page, const u8* imagePage, u32 pageBytes, u32 count) {
    for (u32 k = 0; k < pageBytes; ++k) page[k] = imagePage[k];
    if (pageBytes < kChunkStride + kMetaBytes) return;
    PutLE32(page + kCountAt, count);
    PutLE32(page + kPagesAt, DbbtPageCount(count));
    PutLE32(page + kSumAt, Checksum(page, kSumFrom, kSumTo - kSumFrom + 1));
    AddParity(page, pageBytes);
}

u32 DbbtHeaderCount(const u8* page) { return GetLE32(page + kCountAt); }

bool BuildDbbtTable(u8* page, u32 pageBytes, u32 markOffset, const BadBlockMgr::BadBlkTable* list, u32 count) {
    if (count > DbbtCapacity(pageBytes, markOffset)) return false;
    for (u32 k = 0; k < pageBytes; ++k) page[k] = 0;
    for (u32 k = 1; k < kMetaBytes; ++k) page[k] = 0xFF;
    if (markOffset < pageBytes) page[markOffset] = 0xFF;
    PutLE32(page + kMetaBytes, 0);  // the chip number
    PutLE32(page + kTableCountAt, count);
    for (u32 k = 0; k < count; ++k) PutLE32(page + DbbtEntryOffset(k), list[k].blk);
    AddParity(page, pageBytes);
    return true;
}

u32 DbbtTableCount(const u8* page) { return GetLE32(page + kTableCountAt); }
u32 DbbtTableEntry(const u8* page, u32 k) { return GetLE32(page + DbbtEntryOffset(k)); }

bool BuildChipIdPage(u8* page, u32 pageBytes, const u8* signature32) {
    if (pageBytes < kMetaBytes + kSignatureBytes) return false;
    if (signature32[0] != 0xFF || signature32[1] != 0xFF)
        for (u32 k = 0; k < kSignatureBytes; ++k) page[k] = signature32[k];
    bool blank = true;
    for (u32 k = 0; k < kSignatureBytes; ++k) blank = blank && page[k] == 0xFF;
    if (blank) return false;
    for (u32 k = kSignatureBytes; k-- > 0;) page[kMetaBytes + k] = page[k];
    for (u32 k = 0; k < kMetaBytes; ++k) page[k] = 0xFF;
    AddParity(page, pageBytes);
    return true;
}

}  // namespace imx28
