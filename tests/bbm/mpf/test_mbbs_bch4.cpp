// "Multi bad block scheme multi partition style" (249): the BCH-protected
// two-bit table pages on the simulated chips, their read-back by a second
// job, the must-be-good blocks and the code itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/bch_ecc.h"
#include "support/ChipJob.h"

namespace {

using chipjob::ChipJob;

// The code by a plain bit-by-bit division: data * x^52 mod g, g of degree
// 52, parity highest degree first, then 12 zero bits.
std::vector<u8> ReferenceParity(const u8* data, size_t len) {
    const u64 g = 0x1381A10BDA2D8Full;  // x^52 term included
    u64 r = 0;
    for (size_t i = 0; i < len; ++i)
        for (int b = 7; b >= 0; --b) {
            const u64 in = ((u64)data[i] >> b) & 1u;
            const u64 top = (r >> 51) & 1u;
            r = (r << 1) & ((1ull << 52) - 1);
            if (top ^ in) r ^= g & ((1ull << 52) - 1);
        }
    const u64 packed = r << 12;
    std::vector<u8> out(8);
    for (int k = 0; k < 8; ++k) out[(size_t)k] = (u8)(packed >> (56 - 8 * k));
    return out;
}

TEST(MbbsBch4Code, CheckValueAndReferenceDivision) {
    std::vector<u8> ff(512, 0xFF);
    u8 out[8];
    BCH_4bits_m13(ff.data(), out, 512, 8);
    EXPECT_EQ(std::vector<u8>(out, out + 8), (std::vector<u8>{0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}));
    EXPECT_EQ(std::vector<u8>(out, out + 8), ReferenceParity(ff.data(), 512));

    std::mt19937 rng(249);
    for (int n = 0; n < 4; ++n) {
        std::vector<u8> data(512);
        for (u8& b : data) b = (u8)rng();
        if (n == 0) data.assign(512, 0);
        BCH_4bits_m13(data.data(), out, 512, 8);
        EXPECT_EQ(std::vector<u8>(out, out + 8), ReferenceParity(data.data(), 512)) << n;
    }
}

void SetPart(ChipJob& job, int j, u32 start, u32 length, u32 size) {
    char name[64];
    std::snprintf(name, sizeof name, MbbsText::kSettingStart, j);
    job.Set(name, start);
    std::snprintf(name, sizeof name, MbbsText::kSettingLength, j);
    job.Set(name, length);
    std::snprintf(name, sizeof name, MbbsText::kSettingSize, j);
    job.Set(name, size);
}

const auto kImage = chipjob::Pattern(249);
const u32 N = 8192;

// The logical view of a table page read from the chip.
std::vector<u8> Logical(const std::vector<u8>& phys) {
    std::vector<u8> l(2112, 0xFF);
    for (u32 k = 0; k < 4; ++k) {
        for (u32 i = 0; i < 512; ++i) l[512 * k + i] = phys[520 * k + i];
        for (u32 i = 0; i < 8; ++i) l[2048 + 8 * k + i] = phys[520 * k + 512 + i];
    }
    for (u32 i = 2080; i < 2112; ++i) l[i] = phys[i];
    return l;
}

class Mbbs249 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(job.Load());
        Settings();
    }
    void Settings() {
        job.Scheme(249);
        SetPart(job, 0, 0, 6, 6);
        SetPart(job, 1, 6, 100, 200);
    }
    // Programs the head and the tail of the image.
    std::string Job() {
        const std::string up = job.Start();
        if (!up.empty()) return up;
        return job.Run({job.OwnWindow(0, 8, kImage), job.OwnWindow(N - 8, 8, kImage)});
    }
    // "" when DUT d's block `phys` page 0 holds a table copy with `tag`,
    // `version`, table byte 2047 `last` and matching parities.
    std::string TableOn(unsigned d, u32 phys, const char* tag, u8 version, u8 last) {
        const std::vector<u8> raw = job.ChipPage(d, phys, 0);
        if (raw.size() < 2112) return "no page";
        const std::vector<u8> l = Logical(raw);
        if (std::string(l.begin() + 2104, l.begin() + 2108) != tag) return "tag on " + std::to_string(phys);
        if (l[2108] != version) return "version " + std::to_string(l[2108]);
        if (l[2047] != last) return "byte 2047 " + std::to_string(l[2047]);
        for (u32 i = 2048 / 4; i < 2047; ++i)
            if (l[i] != 0xFF) return "table byte " + std::to_string(i);
        for (u32 k = 0; k < 4; ++k) {
            const std::vector<u8> p = ReferenceParity(l.data() + 512 * k, 512);
            if (!std::equal(p.begin(), p.end(), l.begin() + 2048 + 8 * k)) return "parity " + std::to_string(k);
        }
        for (u32 i = 2080; i < 2104; ++i)
            if (l[i] != 0xFF) return "spare " + std::to_string(i);
        for (u32 pg = 1; pg < 64; ++pg)
            if (!job.chip(d).PageErased(phys, pg)) return "page " + std::to_string(pg) + " written";
        return "";
    }
    ChipJob job;
};

TEST_F(Mbbs249, TablesOnABlankChipThenReadBackByASecondJob) {
    job.FactoryBad({{2, {N - 1}}});
    const std::string r = Job();
    if (r == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        const u32 main = d == 2 ? N - 2 : N - 1;
        EXPECT_EQ(TableOn(d, main, "Bbt0", 0xFF, d == 2 ? 0x3F : 0xFF), "") << d;
        EXPECT_EQ(TableOn(d, main - 1, "1tbB", 0xFF, d == 2 ? 0x3F : 0xFF), "") << d;
        for (u32 b = 0; b < 8; ++b) EXPECT_EQ(job.Holds(d, b, b, kImage), "");
        // The rest of the search area and the tail stay erased.
        for (u32 b = N - 8; b < main - 1; ++b) EXPECT_TRUE(job.chip(d).BlockErased(b)) << d << " " << b;
    }

    // The second job reads the tables back and keeps them, version 0x00.
    ASSERT_TRUE(job.Destroy());
    ASSERT_TRUE(job.Load());
    Settings();
    job.Set("bad block detection", 2);
    const std::string again = Job();
    ASSERT_EQ(again, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        const u32 main = d == 2 ? N - 2 : N - 1;
        EXPECT_EQ(TableOn(d, main, "Bbt0", 0x00, d == 2 ? 0x3F : 0xFF), "") << d;
        EXPECT_EQ(TableOn(d, main - 1, "1tbB", 0x00, d == 2 ? 0x3F : 0xFF), "") << d;
    }
    job.Destroy();
    EXPECT_EQ(job.Leaks(), "");
}

// "bad block detection" 1 with no table on the chips fails the scan.
TEST_F(Mbbs249, ReadBackOnABlankChipFailsWithoutFallback) {
    job.Set("bad block detection", 1);
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP();
    EXPECT_TRUE(job.EventHas("BB mark style As error met\n"));
}

// A damaged main copy is not trusted: the mirror gives the table.
TEST_F(Mbbs249, AMainCopyWithABitErrorIsPassedForTheMirror) {
    job.FactoryBad({{1, {300}}});
    ASSERT_EQ(Job(), "");
    // Block 300 on socket 1 reads as good from a damaged main copy (its two
    // bits set again); the mirror still lists it.
    std::vector<u8> raw = job.ChipPage(1, N - 1, 0);
    ASSERT_EQ(raw.size(), 2112u);
    raw[300 / 4 + 0] = 0xFF;  // sector 0, byte 75
    job.chip(1).LoadPageRaw(N - 1, 0, raw.data());
    ASSERT_TRUE(job.Destroy());
    ASSERT_TRUE(job.Load());
    Settings();
    job.Set("bad block detection", 2);
    ASSERT_EQ(Job(), "");
    EXPECT_EQ(TableOn(1, N - 2, "1tbB", 0x00, 0xFF), "");
    const std::vector<u8> l = Logical(job.ChipPage(1, N - 1, 0));
    EXPECT_EQ(l[300 / 4], 0xFF & ~(3u << 0));
}

TEST_F(Mbbs249, AMustBeGoodBlockBadFailsThatSocket) {
    job.Set("Good Block 0 number", 100);
    job.FactoryBad({{2, {100}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP();
    ASSERT_EQ(up, "");
    EXPECT_TRUE(job.EventHas("Dut 2 found bad block at 100"));
    ASSERT_FALSE(job.host().FailReports().empty());
    const auto& f = job.host().FailReports()[0];
    EXPECT_EQ(f.op, 6u);
    EXPECT_EQ(f.dut_mask, 0x4u);
    EXPECT_EQ(f.address, 0u);
    EXPECT_EQ(f.data, 255u);
}

struct Refused {
    const char* name;
    std::vector<std::pair<std::string, u32>> settings;
    const char* message;
};
class Mbbs249Refused : public Mbbs249, public ::testing::WithParamInterface<Refused> {};

TEST_P(Mbbs249Refused, Raises553) {
    for (const auto& s : GetParam().settings) job.Set(s.first, s.second);
    EXPECT_EQ(job.Start(), std::string("Initialize: error 553 ") + bbmtest::UnitFile(249) + " " + GetParam().message);
    job.Destroy();
    EXPECT_EQ(job.Leaks(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mbbs249Refused,
    ::testing::Values(Refused{"GroupZero", {{MbbsText::kSettingGroup, 0}}, MbbsText::kGroupZero},
                      Refused{"LengthNotAMultipleOfG", {{MbbsText::kSettingGroup, 4}}, MbbsText::kGroupNotMultiple},
                      Refused{"BoundaryAbove15", {{"ALG_MBBS: BBS 0 partition", 16}}, MbbsText::kBoundaryError},
                      Refused{"LocationPastDevice", {{MbbsText::kSettingLocation, N}}, MbbsText::kLocationError},
                      Refused{"ReserveBelow2", {{MbbsText::kSettingReserve, 1}}, MbbsText::kLocationError},
                      Refused{"ReserveBelowBlock0", {{MbbsText::kSettingLocation, 2}, {MbbsText::kSettingReserve, 4}},
                              MbbsText::kLocationError}),
    [](const ::testing::TestParamInfo<Refused>& i) { return std::string(i.param.name); });

}  // namespace
