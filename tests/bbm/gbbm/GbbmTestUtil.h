// Helpers of the GBBM scheme tests: job settings of a volume, chip
// geometries, and an independent model of the 3-byte sector Hamming code.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "bbm/gbbm/GbbmText.h"
#include "bbm/gbbm/GbbmV2.h"
#include "bbm/gbbm/GbbmV22.h"
#include "bbm/gbbm/GbbmVolume.h"
#include "bbm/SchemeFixture.h"

namespace gbbmtest {

constexpr u32 kIdGbbm2 = 33;
constexpr u32 kIdGbbm2Upcb = 28;
constexpr u32 kIdKrl = 95;
constexpr u32 kIdTolv = 112;

// The area settings of a volume.
struct Areas {
    u32 uba = 10;
    u32 unlocked = 1000;
    u32 rba_start = 8000;
    u32 rba_size = 192;
};

inline bbmtest::Settings AreaSettings(const Areas& a) {
    return {{GbbmText::kSettingUnlockedStart, a.unlocked},
            {BadBlockMgr::m_setting_RBA_start, a.rba_start},
            {BadBlockMgr::m_setting_RBA_size, a.rba_size},
            {BadBlockMgr::m_setting_UBA_start, a.uba}};
}

// Settings of a v2 volume ("OS:" settings included).
inline bbmtest::Settings V2Settings(const Areas& a = Areas()) {
    bbmtest::Settings s = AreaSettings(a);
    s.push_back({GbbmText::kSettingOsStart, 3});
    s.push_back({GbbmText::kSettingOsSize, 4});
    return s;
}

constexpr u32 kEpiaId = 0x45504941;
constexpr u32 kEpiaSize = 0x00000208;
inline const char* kEpiaInf1 = "KRL image, first EPIA text";
inline const char* kEpiaInf2 = "second text";

// Partition i (from 0) of the test volumes.
inline XsrPartEntry TestPartition(u32 i) { return XsrPartEntry{0x100 + i, 0x10 * i + 1, 20 * i, 20 + i}; }

inline std::string PartName(const char* fmt, u32 n) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, (unsigned)n);
    return b;
}

// Settings of a v2.2 volume with `parts` partitions (the EPIA texts are set
// on the host by V22Texts).
inline bbmtest::Settings V22Settings(const Areas& a = Areas(), u32 parts = 2) {
    bbmtest::Settings s = AreaSettings(a);
    s.push_back({GbbmText::kSettingPartCount, parts});
    for (u32 i = 0; i < parts; ++i) {
        const XsrPartEntry e = TestPartition(i);
        s.push_back({PartName(GbbmText::kSettingPartId, i + 1), e.id});
        s.push_back({PartName(GbbmText::kSettingPartAttribute, i + 1), e.attribute});
        s.push_back({PartName(GbbmText::kSettingPartStart, i + 1), e.start});
        s.push_back({PartName(GbbmText::kSettingPartLength, i + 1), e.length});
    }
    s.push_back({GbbmText::kSettingEpiaId, kEpiaId});
    s.push_back({GbbmText::kSettingEpiaSize, kEpiaSize});
    return s;
}

inline void V22Texts(sim::Host& host) {
    host.SetSetting(GbbmText::kSettingEpiaInf1, std::string(kEpiaInf1));
    host.SetSetting(GbbmText::kSettingEpiaInf2, std::string(kEpiaInf2));
}

// Chip geometries the schemes know.
struct Geometry {
    const char* name;
    u32 main_words;
    u32 spare_words;
    u8 width;
};
constexpr Geometry kLarge8 = {"2048x8", 2048, 64, 8};    // the K9K8G08U0A
constexpr Geometry kLarge16 = {"1024x16", 1024, 32, 16};  // 2 KB pages on a 16-bit bus
constexpr Geometry kSmall8 = {"512x8", 512, 16, 8};
constexpr Geometry kSmall16 = {"512x16", 512, 16, 16};

inline void UseGeometry(bbmtest::SchemeFixture& f, const Geometry& g) {
    f.params.mainarea_words = g.main_words;
    f.params.spare_words = g.spare_words;
    f.params.data_width = g.width;
}

inline u32 MainBytes(const Geometry& g) { return g.main_words * g.width / 8; }
inline u32 PageBytes(const Geometry& g) { return (g.main_words + g.spare_words) * g.width / 8; }

// The 3-byte Hamming code of a 512-byte sector, computed from its
// definition: every data bit has the position p = 8 * byte + bit; for each
// position bit j, Q_j is the parity of the bits whose position bit j is 0 and
// P_j of those whose position bit j is 1. Byte 0 holds (Q_j, P_j) for
// j = 3..6 from bit 0 up, byte 1 for j = 7..10, byte 2 j = 11 in bits 0-1 and
// j = 0..2 in bits 2-7.
inline std::array<u8, 3> HammingModel(const u8* sector, bool invert) {
    int p[12] = {0}, q[12] = {0};
    for (u32 byte = 0; byte < 512; ++byte)
        for (u32 bit = 0; bit < 8; ++bit) {
            if (!((sector[byte] >> bit) & 1)) continue;
            const u32 pos = byte * 8 + bit;
            for (int j = 0; j < 12; ++j) {
                if ((pos >> j) & 1)
                    p[j] ^= 1;
                else
                    q[j] ^= 1;
            }
        }
    auto pair = [&](int j) { return (u8)(q[j] | (p[j] << 1)); };
    std::array<u8, 3> r = {
        (u8)(pair(3) | pair(4) << 2 | pair(5) << 4 | pair(6) << 6),
        (u8)(pair(7) | pair(8) << 2 | pair(9) << 4 | pair(10) << 6),
        (u8)(pair(11) | pair(0) << 2 | pair(1) << 4 | pair(2) << 6),
    };
    if (invert)
        for (auto& b : r) b = (u8)~b;
    return r;
}

// Formats a message from its constant.
inline std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* fmt, ...) {
    char b[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}
inline std::string Missing(const std::string& name) { return Fmt(BBText::kMissingParameter, name.c_str()); }

inline std::vector<u8> Bytes(const u8* p, size_t n) { return std::vector<u8>(p, p + n); }
inline std::vector<u8> Filled(size_t n, u8 v) { return std::vector<u8>(n, v); }

}  // namespace gbbmtest
