// Helpers of the XSR scheme tests: the numbered partition settings and the
// expected pages, built from the on-chip formats.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/gbbm/GbbmTestUtil.h"
#include "bbm/gbbm/XsrPartInfo.h"

namespace xsrtest {

using Bytes = std::vector<u8>;
constexpr u32 kIdPiaRfs = 77;
constexpr u32 kIdGbbm2Xsr = 262;

// One partition's four settings; a field set to kAbsent is left out.
constexpr u32 kAbsent = 0xFFFFFFFFu;
struct Part {
    u32 id, attribute, start, length;
};

inline void AddParts(bbmtest::Settings& s, const std::vector<Part>& parts) {
    using gbbmtest::PartName;
    for (u32 i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        const u32 n = i + 1;
        if (p.id != kAbsent) s.push_back({PartName(GbbmText::kSettingPartId, n), p.id});
        if (p.attribute != kAbsent) s.push_back({PartName(GbbmText::kSettingPartAttribute, n), p.attribute});
        if (p.start != kAbsent) s.push_back({PartName(GbbmText::kSettingPartStart, n), p.start});
        if (p.length != kAbsent) s.push_back({PartName(GbbmText::kSettingPartLength, n), p.length});
    }
}

// The area settings, the partitions and "Partition Table Format start size".
inline bbmtest::Settings XsrSettings(const gbbmtest::Areas& a, const std::vector<Part>& parts, u32 format = 0) {
    bbmtest::Settings s = gbbmtest::AreaSettings(a);
    AddParts(s, parts);
    s.push_back({GbbmText::kSettingPartFormat, format});
    return s;
}

inline const std::vector<Part> kThreeParts = {{1, 0, 0, 100}, {2, 0, 100, 100}, {3, 0, 200, 3892}};

// A sector (or main area of `bytes`) of a partition-control header.
inline Bytes Header(const char* tag, u32 block, u32 bytes = 512) {
    Bytes s(bytes, 0xFF);
    std::memcpy(s.data(), tag, 8);
    s[8] = 0x01;
    s[9] = 0x00;
    s[10] = (u8)block;
    s[11] = (u8)(block >> 8);
    for (int i = 12; i < 20; ++i) s[i] = 0;
    return s;
}

// The partition page's main area: tag, 00 10 01 00, count, entries, fill.
inline Bytes PartPage(const u8 tag[8], const std::vector<XsrPartEntry>& e, u8 fill, u32 bytes = 512) {
    Bytes s(bytes, fill);
    std::memcpy(s.data(), tag, 8);
    const u8 v[4] = {0x00, 0x10, 0x01, 0x00};
    std::memcpy(s.data() + 8, v, 4);
    PutLE32(s.data() + 12, (u32)e.size());
    for (u32 i = 0; i < e.size(); ++i) {
        PutLE32(s.data() + 16 + 16 * i, e[i].id);
        PutLE32(s.data() + 20 + 16 * i, e[i].attribute);
        PutLE32(s.data() + 24 + 16 * i, e[i].start);
        PutLE32(s.data() + 28 + 16 * i, e[i].length);
    }
    return s;
}

// A map sector: head, {bad, replacement - rbaStart} entries, 0xFF.
inline Bytes MapSector(const u8 head[4], const std::vector<std::pair<u32, u32>>& entries, u32 rbaStart,
                       u32 bytes = 512) {
    Bytes s(bytes, 0xFF);
    std::memcpy(s.data(), head, 4);
    for (u32 j = 0; j < entries.size(); ++j) {
        PutLE16(s.data() + 4 + 4 * j, (u16)entries[j].first);
        PutLE16(s.data() + 6 + 4 * j, (u16)(entries[j].second - rbaStart));
    }
    return s;
}

// GetECC from its definition: the complemented Hamming code, then F0 for an
// even number of 1-bits, A0 for an odd one.
inline Bytes GetEccModel(const u8* sector) {
    const auto e = gbbmtest::HammingModel(sector, true);
    u32 ones = 0;
    for (u32 i = 0; i < 512; ++i) ones += (u32)__builtin_popcount(sector[i]);
    return {e[0], e[1], e[2], (u8)(ones % 2 ? 0xA0 : 0xF0)};
}

// The spare slot of "Samsung GBBM2.2 For PIA File" over a sector.
inline Bytes PiaSlot(const u8* sector) {
    Bytes s = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    const Bytes e = GetEccModel(sector);
    s.insert(s.end(), e.begin(), e.end());
    s.insert(s.end(), 4, 0xFF);
    return s;
}

// The slot code of "Samsung GBBM2 XSR" from its definition (Pk / Qk the
// parity of the data bits whose position bit k is 1 / 0).
inline Bytes XsrSlotCodeModel(const u8* sector, u8 former11) {
    int P[12] = {0}, Q[12] = {0};
    for (u32 byte = 0; byte < 512; ++byte)
        for (u32 bit = 0; bit < 8; ++bit) {
            if (!((sector[byte] >> bit) & 1)) continue;
            const u32 pos = byte * 8 + bit;
            for (int k = 0; k < 12; ++k) ((pos >> k) & 1 ? P[k] : Q[k]) ^= 1;
        }
    auto pack = [](const int* bits) {
        u8 v = 0;
        for (int i = 0; i < 8; ++i) v = (u8)((v << 1) | bits[i]);
        return (u8)~v;
    };
    const int b0[8] = {P[7], Q[7], P[6], Q[6], P[5], Q[5], P[4], Q[4]};
    const int b1[8] = {P[11], Q[11], P[10], Q[10], P[9], Q[9], P[8], Q[8]};
    const int b2[8] = {Q[3], P[3], P[2], Q[2], P[1], Q[1], P[0], Q[0]};
    return {pack(b1), pack(b0), former11, pack(b2)};
}

// A page of the 2 KB sector form: four 512-byte sectors, then four 16-byte
// spare slots, 0xFF to pageBytes.
inline Bytes Page2kOf(const std::vector<Bytes>& sectors, const std::vector<Bytes>& slots, u32 pageBytes = 2112) {
    Bytes p(pageBytes, 0xFF);
    for (u32 k = 0; k < 4; ++k) {
        std::memcpy(p.data() + 512 * k, sectors[k].data(), 512);
        std::memcpy(p.data() + 2048 + 16 * k, slots[k].data(), 16);
    }
    return p;
}

// The spare slot of "XSR with ADI solution" over a sector: FF FF FF FF FF FE
// FF FF, the ADI sector code for the bus's word size, FF x 5.
inline Bytes AdiSlot(const Bytes& sector, u32 wordSize = 1) {
    Bytes s = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    AdiSectorEcc(sector.data(), wordSize, s.data() + 8);
    return s;
}

// The bytes of every 16-bit word exchanged.
inline Bytes WordsSwapped(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

}  // namespace xsrtest
