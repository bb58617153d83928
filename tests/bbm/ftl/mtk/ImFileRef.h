// Test helpers of the IM-file scheme ("MTK ZNU/QF7/RJ8 Style V310"): an
// IM-file image builder and a bit-serial reference of the sector code.
#pragma once

#include <cstring>
#include <vector>

#include "ByteIO.h"
#include "types.h"

namespace imfile {

constexpr u32 kMain = 2048, kSpare = 64, kPage = kMain + kSpare, kPages = 64;
constexpr u64 kBlock = (u64)kPage * kPages;

struct Entry {
    u32 start, count, flags, area;
};

// A file-system region record w0..w11 and its map entries (block << 8 | group).
struct RegionRec {
    u32 w0, w1, w3, w5, w7;
    std::vector<u32> map;
};

// An IM-file image: the header at image byte 0, the boot-image table at main
// byte 64, the image table at 512, the control list at 1024 of block 0,
// page 0; every other byte as `fill` gives it (its spare bytes 0 and 1 of
// each sector 0xFF, so the chip's indicator bytes stay erased).
struct ImFile {
    u32 blocks = 12;
    std::vector<Entry> boot;
    std::vector<Entry> images;
    std::vector<u32> ctrl;
    u32 cbrCount = 2;  // u32 at byte 20 of the CBR image's first page
    u16 pageSize = kMain, blockSize = 128;
    u32 ioWidth = 8, featureSet = 0, fdmVer = 0x0500, eccVer = 3, imexVer = 1;
    u32 bootOffset = 64, imageOffset = 512, ctrlOffset = 1024;
    // Records at the first byte of a file-system block (block -> record).
    std::vector<std::pair<u32, RegionRec>> records;

    static u8 Fill(u64 off) {
        const u32 in = (u32)(off % kPage);
        if (in >= kMain && ((in - kMain) % 16) < 2) return 0xFF;
        return (u8)((off * 7) ^ (off >> 9) ^ 0x5A);
    }

    std::vector<u8> Build() const {
        std::vector<u8> img((size_t)(blocks * kBlock));
        for (size_t i = 0; i < img.size(); ++i) img[i] = Fill(i);
        u8* h = img.data();
        std::memset(h, 0, 2048);
        PutLE16(h, pageSize);
        PutLE16(h + 2, blockSize);
        PutLE32(h + 8, ioWidth | featureSet << 8);
        PutLE16(h + 12, (u16)fdmVer);
        PutLE16(h + 14, (u16)eccVer);
        PutLE32(h + 16, imexVer);
        PutLE32(h + 32, bootOffset);
        PutLE32(h + 36, imageOffset);
        PutLE32(h + 40, ctrlOffset);
        PutLE16(h + 44, (u16)boot.size());
        PutLE16(h + 46, (u16)images.size());
        // A table placed outside the image is left out of it.
        auto table = [&](u32 at, const std::vector<Entry>& t) {
            if ((u64)at + 16 * t.size() > img.size()) return;
            for (size_t i = 0; i < t.size(); ++i) {
                u8* e = h + at + 16 * i;
                PutLE32(e, t[i].start);
                PutLE32(e + 4, t[i].count);
                PutLE32(e + 8, t[i].flags);
                PutLE32(e + 12, t[i].area);
            }
        };
        table(bootOffset, boot);
        table(imageOffset, images);
        if ((u64)ctrlOffset + 4 + 4 * ctrl.size() <= img.size()) {
            PutLE32(h + ctrlOffset, (u32)ctrl.size());
            for (size_t i = 0; i < ctrl.size(); ++i) PutLE32(h + ctrlOffset + 4 + 4 * i, ctrl[i]);
        }
        if (!images.empty() && !(images[0].flags & 4) && images[0].start < blocks)
            PutLE32(&img[(size_t)(images[0].start * kBlock + 20)], cbrCount);
        for (const auto& r : records) {
            u8* p = &img[(size_t)(r.first * kBlock)];
            const u32 w[12] = {r.second.w0, r.second.w1, (u32)r.second.map.size(), r.second.w3, 0, r.second.w5,
                               0,           r.second.w7, 0, 0, 0, 0};
            for (u32 k = 0; k < 12; ++k) PutLE32(p + 4 * k, w[k]);
            for (size_t e = 0; e < r.second.map.size(); ++e) PutLE32(p + 48 + 4 * e, r.second.map[e]);
        }
        return img;
    }
};

// The layout of the two end-to-end jobs: boot images {1, 1} and {2, 1, area
// 2}, the CBR image {3, 6} with 2 at byte 20, a code image {7, 3, flag 0x40},
// control list 0..31, 12 blocks.
inline ImFile JobLayout() {
    ImFile f;
    f.boot = {{1, 1, 0, 0}, {2, 1, 0, 2}};
    f.images = {{3, 6, 0, 0}, {7, 3, 0x40, 0}};
    for (u32 i = 0; i < 32; ++i) f.ctrl.push_back(i);
    return f;
}

// The 4-bit BCH code of a 528-byte sector, bit by bit: bytes 0..519 each from
// bit 0, divided by g = 0x14523043AB86AB; the remainder from x^51 down into
// byte 520 bit 0 onwards, byte 526 bits 4..7 and byte 527 kept.
inline void SectorCodeRef(u8* s) {
    const u64 g = 0x14523043AB86ABull, top = 1ull << 52;
    u64 r = 0;
    for (u32 i = 0; i < 520; ++i)
        for (u32 b = 0; b < 8; ++b) {
            const u64 feedback = ((r >> 51) & 1u) ^ (((u32)s[i] >> b) & 1u);
            r = (r << 1) & (top - 1);
            if (feedback != 0) r ^= g & (top - 1);
        }
    for (u32 k = 0; k < 52; ++k) {
        const u32 byte = 520 + k / 8, bit = k % 8;
        const u32 v = (u32)((r >> (51 - k)) & 1u);
        s[byte] = (u8)((s[byte] & ~(1u << bit)) | (v << bit));
    }
}

}  // namespace imfile
