// "MPF MECC" (234): the generated table pages of the i.MX35 scheme with the
// table bytes at j / j + 16, the software Hamming code ComputeECC_V1 in
// sectors 0 and 1, the socket check for bad blocks whose entries would lie
// under sector 1's code bytes, and the read-back at the same offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxTableRef.h"

namespace {

using bbmtest::HasLine;
using bbmtest::QmpPart;
using bbmtest::Settings;
typedef std::vector<u8> Bytes;

const u32 N = 8192;
const u32 kPage = 2112;

Bytes RefPage(const char* tag, const std::vector<u32>& bad) {
    return bbmtest::ImxTableRefPage(bbmtest::ImxTableCode::kHamming, tag, bad);
}

class Mecc : public bbmtest::ImxTableTest {
protected:
    void Build(const Settings& extra = {}) { BuildScheme(234, {{0, 99, 10}, {8000, N - 1, 2}}, extra); }
};

TEST_F(Mecc, TablePagesCarryTheHammingCodes) {
    Build();
    bool built = false;
    for (const auto& l : f.Events())
        built = built || (l.rfind("BBMgr_MPF_MECC was built on ", 0) == 0 && l.find("    Bbt-P?:0 dbg:1") != std::string::npos);
    EXPECT_TRUE(built);
    struct Case {
        unsigned dut;
        std::vector<u32> bad;
    };
    const Case cases[] = {{0, {}}, {1, {5, 2047, 2048}}, {2, {4123, 4160, 8100}}};
    EXPECT_FALSE(f.Scan({{1, {5, 2047, 2048}}, {2, {4123, 4160, 8100}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    for (u32 blk : {N - 1, N - 2}) {
        const char* tag = blk == N - 1 ? "Bbt0" : "1tbB";
        const auto r = f.Page(blk, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << tag << " DUT " << c.dut);
            const Bytes got(r.data[c.dut], r.data[c.dut] + kPage);
            EXPECT_EQ(got, RefPage(tag, c.bad));
            EXPECT_EQ(Bytes(got.begin() + 523, got.begin() + 528), Bytes(5, 0xFF));
            EXPECT_EQ(Bytes(got.begin() + 1051, got.begin() + 1056), Bytes(5, 0xFF));
        }
    }
    // A bad block 2048 has its entry at 528, the first byte after sector 0's
    // spare; a clean page codes FF FF FF FF.
    const auto r = f.Page(N - 1, 0);
    EXPECT_EQ(r.data[1][528], 0xFC);
    EXPECT_EQ(r.data[1][511], 0x3F);
    EXPECT_EQ(Bytes(r.data[0] + 512, r.data[0] + 527),
              Bytes({'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Only page 0 of the two table blocks is generated.
    EXPECT_EQ(f.Page(N - 1, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(f.Page(N - 3, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Mecc, EntriesUnderSectorOneCodeBytesFailTheSocket) {
    struct Case {
        u32 bad;
        bool fails;
    };
    const Case cases[] = {{4123, false}, {4124, true}, {4140, true}, {4159, true}, {4160, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        Build();
        f.host().ClearFailReports();
        EXPECT_FALSE(f.Scan({{2, {c.bad}}}));
        EXPECT_EQ(Failed(2), c.fails);
        EXPECT_FALSE(Failed(1));
        if (c.fails) {
            char line[160];
            std::snprintf(line, sizeof line, ImxNfcText::kBadUnderCode, (int)c.bad, 2, 1047 + (c.bad / 4 - 1031));
            EXPECT_TRUE(HasLine(f.Events(), line));
            // Its page keeps the code bytes; the entry is not written.
            const auto r = f.Page(N - 1, 0);
            EXPECT_EQ(Bytes(r.data[2], r.data[2] + kPage), RefPage("Bbt0", {}));
        }
    }
}

TEST_F(Mecc, ReadBackAtTheSameOffsetsSkipsTheCodeBytes) {
    Build();
    std::vector<u8> mask;
    // Code bytes with 00 pairs at 1047..1050 and an odd value at 520 never
    // read as bad blocks.
    Bytes page = RefPage("Bbt0", {11, 2048, 8000});
    page[1047] = 0x00;
    page[1050] = 0x00;
    page[520] = 0x00;
    ASSERT_TRUE(ReadBack(page, mask));
    for (u32 b : {11u, 2048u, 8000u}) EXPECT_EQ(mask[b], 0xF) << b;
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), (long)(N - 3));
    // The mirror alone is no table.
    EXPECT_FALSE(ReadBack(RefPage("1tbB", {11}), mask));
}

TEST_F(Mecc, OwnBlockBadSelectsTheMainTableBlockAtAnyDebugLevel) {
    struct Case {
        u32 level;
        bool selected;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{3, true}}) {
        SCOPED_TRACE(c.level);
        Build({{ImxNfcText::kSettingDebug, c.level}});
        f.host().Select(1, N - 1, false);
        std::vector<u8> mask;
        ASSERT_TRUE(ReadBack(RefPage("Bbt0", {N - 1}), mask));
        EXPECT_EQ(mask[N - 1], 0);
        char line[160];
        std::snprintf(line, sizeof line, ImxNfcText::kOwnBadEnable173, 4, (int)(N - 1), 3);
        EXPECT_EQ(HasLine(f.Events(), line), c.level != 0);
        EXPECT_EQ(f.host().Selected(1, N - 1), c.selected);
        EXPECT_EQ(f.host().Selected(0, N - 1), c.selected || c.level == 0);
    }
}

TEST_F(Mecc, BbtEnabledTakesTheImagePagesAndStillReadsTablesBack) {
    Build({{ImxNfcText::kSettingBbtEnabled, 1}});
    EXPECT_FALSE(f.Scan({{0, {8000}}}));
    EXPECT_EQ(f.Translate(8000)[0], 8001u);  // an ordinary skip partition
    const auto r = f.Page(N - 1, 0);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_GE(r.offset[0], 0);
    std::vector<u8> mask;
    ASSERT_TRUE(ReadBack(RefPage("Bbt0", {2048}), mask));
    EXPECT_EQ(mask[2048], 0xF);
}

}  // namespace
