// Linux-MTD-style bad-block table page builder.
#include "bbm/mpf/MtdBbtPage.h"

// Lays out a bad-block table page in memory and answers questions about one, with no device access
// or state of its own. MtdBbtBuildPage checks the placement and the bad blocks first, then fills
// the page, puts the descriptor and clears two bits per bad block. MtdBbtTagOf and MtdBbtIsBad
// read such a page back with the same tags and bit positions.
const char kMtdBbtMainTag[] = "Bbt0";
const char kMtdBbtMirrorTag[] = "1tbB";

MtdBbtPlacement MtdBbtSpareTagPlacement(u32 mainBytes) {
    MtdBbtPlacement p;
    p.tableOffset = 0;
    p.tableBytes = mainBytes;
    p.tagOffset = mainBytes;
    p.descriptorBytes = kMtdBbtMaxDescriptorBytes;
    return p;
}

void MtdBbtPutDescriptor(u8* at, MtdBbtCopy copy, u32 bytes) { MtdBbtPutDescriptor(at, copy, bytes, kMtdBbtVersion); }

void MtdBbtPutDescriptor(u8* at, MtdBbtCopy copy, u32 bytes, u8 version) {
    const char* tag = nullptr;
    if (copy == kMtdBbtMain) {
        tag = kMtdBbtMainTag;
    } else if (copy == kMtdBbtMirror) {
        tag = kMtdBbtMirrorTag;
    } else {
        return;
    }
    const u8 descriptor[kMtdBbtMaxDescriptorBytes] = {
        (u8)tag[0], (u8)tag[1], (u8)tag[2], (u8)tag[3], version, 0xFF, 0xFF, 0x00};
    if (bytes > kMtdBbtMaxDescriptorBytes) bytes = kMtdBbtMaxDescriptorBytes;
    for (u32 i = 0; i < bytes; ++i) at[i] = descriptor[i];
}

namespace {

bool TagEquals(const u8* at, const char* tag) {
    for (u32 i = 0; i < kMtdBbtTagBytes; ++i) {
        if (at[i] != (u8)tag[i]) return false;
    }
    return true;
}

}  // namespace

MtdBbtCopy MtdBbtTagOf(const u8* at) {
    if (TagEquals(at, kMtdBbtMainTag)) return kMtdBbtMain;
    if (TagEquals(at, kMtdBbtMirrorTag)) return kMtdBbtMirror;
    return kMtdBbtNone;
}

bool MtdBbtMarkBad(u8* table, u32 tableBytes, u32 block) {
    if (block / 4 >= tableBytes) return false;
    // Clearing both bits leaves the three neighbours in the byte alone: block 5 is byte 1, bits 2
    // and 3, so 0xFF becomes 0xF3.
    table[block / 4] &= (u8) ~(3u << (2 * (block % 4)));
    return true;
}

bool MtdBbtIsBad(const u8* table, u32 tableBytes, u32 block) {
    if (block / 4 >= tableBytes) return false;
    // Only 00 counts as bad; 01 and 10 read as good.
    return (((u32)table[block / 4] >> (2 * (block % 4))) & 3u) == 0;
}

bool MtdBbtBuildPage(u8* page, u32 pageBytes, const MtdBbtPlacement& where, MtdBbtCopy copy,
                     const u8* bad, u32 blocks) {
    if (where.descriptorBytes > kMtdBbtMaxDescriptorBytes) return false;
    if ((u64)where.tableOffset + where.tableBytes > pageBytes) return false;
    if (copy != kMtdBbtNone && where.descriptorBytes > 0 &&
        (u64)where.tagOffset + where.descriptorBytes > pageBytes) {
        return false;
    }
    // Runs before the first write, so a refusal leaves the page as it was. Good blocks past the
    // table are accepted, as they need no entry.
    for (u32 b = 0; b < blocks; ++b) {
        if (bad[b] && b / 4 >= where.tableBytes) return false;
    }
    // MtdBbtMarkBad can only clear bits, so the fill must come first.
    for (u32 i = 0; i < pageBytes; ++i) page[i] = 0xFF;
    MtdBbtPutDescriptor(page + where.tagOffset, copy, where.descriptorBytes);
    u8* table = page + where.tableOffset;
    for (u32 b = 0; b < blocks; ++b) {
        if (bad[b]) MtdBbtMarkBad(table, where.tableBytes, b);
    }
    return true;
}
