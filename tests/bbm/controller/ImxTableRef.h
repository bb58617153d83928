// The table pages of "MPF MECC" and "Generic MPF NFC IMX25 BBT" as the chip
// must hold them, written from the layout (2048 + 64-byte page): all 0xFF,
// table byte j at page offset j below 512 and j + 16 above (two bits per
// block, 00 bad), the tag, 01, FF at 512..517, and the code bytes of sectors
// 0 and 1; and a fixture for the two schemes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "bbm/mpf/QmpSettings.h"

namespace bbmtest {

enum class ImxTableCode {
    kHamming,      // ComputeECC_V1 of bytes 0..511 at 519, of 528..1039 at 1047
    kReedSolomon,  // NfcRs9Ecc of bytes 0..518 at 519, of 528..1046 at 1047
};

inline std::vector<u8> ImxTableRefPage(ImxTableCode code, const char* tag, const std::vector<u32>& bad) {
    std::vector<u8> p(2112, 0xFF);
    for (u32 b : bad) {
        const u32 j = b / 4, at = j < 512 ? j : j + 16;
        p[at] = (u8)(p[at] & ~(3u << (2 * (b % 4))));
    }
    std::copy(tag, tag + 4, p.begin() + 512);
    p[516] = 0x01;
    if (code == ImxTableCode::kHamming) {
        ComputeECC_V1(p.data(), p.data() + 519);
        ComputeECC_V1(p.data() + 528, p.data() + 1047);
    } else {
        NfcRs9Ecc(p.data(), p.data() + 519);
        NfcRs9Ecc(p.data() + 528, p.data() + 1047);
    }
    return p;
}

inline bool HasLine(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

class ImxTableTest : public ::testing::Test {
protected:
    static constexpr u32 N = 8192;
    static constexpr u32 kPage = 2112;

    void BuildScheme(u32 id, const std::vector<QmpPart>& parts, const Settings& extra = {}) {
        Settings s = QmpSettings(parts);
        s.insert(s.end(), extra.begin(), extra.end());
        f.Build(id, s);
        f.SetActive(0xF);
    }
    bool Failed(unsigned d) {
        for (const auto& r : f.host().FailReports())
            if (r.dut_mask & (1u << d)) return true;
        return false;
    }
    // The read-back with `page` on every socket in table block N - 4 + at and
    // blank pages in the others.
    bool ReadBack(const std::vector<u8>& page, std::vector<u8>& mask, int at = 3) {
        f->BB_InitialHandleBBMark();
        const std::vector<u8> blank(kPage, 0xFF);
        for (int i = 0; i < 4; ++i) {
            const std::vector<u8>& p = i == at ? page : blank;
            std::vector<u16> w(p.begin(), p.end());
            u16* data[4] = {w.data(), w.data(), w.data(), w.data()};
            EXPECT_EQ(f->BB_TableAnalyzeResult(i, data), 1);
        }
        mask.assign(N, 0);
        return f->BB_GetBadBlockInfo(mask.data());
    }
    SchemeFixture f;
};

}  // namespace bbmtest
