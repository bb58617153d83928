// The QMP schemes with ECC ("Skip with mixed ECC" 259, "Skip ECC BL" 261)
// and the model copies ("Marvell Multiple Partition style" 283, "Velko
// Multiple Partition style" 154, "BBM_Parwick" 265), and the SmartMedia code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "RecordingApi.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"

namespace {

using bbmtest::Fmt2;
using bbmtest::QmpName;
using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::RecordingApi;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

typedef std::vector<u8> Bytes;
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

// ------------------------------------------------------------ SmartMedia code

// The code bit by bit: line parity k over the bytes whose index has bit k
// set (LP_odd) or clear (LP_even); column parities over the bit numbers.
std::array<u8, 3> SmartMediaReference(const u8* d) {
    // Sixteen line parities and six column parities, held as single bits until the bytes are
    // packed. Each data bit toggles one of lpOdd[k] and lpEven[k] for every k, and likewise one of
    // each column pair.
    u32 lpOdd[8] = {}, lpEven[8] = {}, cpOdd[3] = {}, cpEven[3] = {};
    for (u32 i = 0; i < 256; ++i)
        for (u32 b = 0; b < 8; ++b) {
            const u32 bit = ((u32)d[i] >> b) & 1u;
            for (u32 k = 0; k < 8; ++k) ((i >> k) & 1u ? lpOdd : lpEven)[k] ^= bit;
            for (u32 k = 0; k < 3; ++k) ((b >> k) & 1u ? cpOdd : cpEven)[k] ^= bit;
        }
    // Packing puts the odd parity above its even partner, highest k first: e0 takes k = 7..4, e1
    // takes k = 3..0, and e2 takes the columns in bits 7..2. Bit 0 of byte 0 alone sets every even
    // parity, so e0 = e1 = 0x55 and e2 = 0x54.
    u8 e0 = 0, e1 = 0, e2 = 0;
    for (u32 k = 0; k < 4; ++k) {
        e0 = (u8)(e0 | lpOdd[7 - k] << (7 - 2 * k) | lpEven[7 - k] << (6 - 2 * k));
        e1 = (u8)(e1 | lpOdd[3 - k] << (7 - 2 * k) | lpEven[3 - k] << (6 - 2 * k));
    }
    for (u32 k = 0; k < 3; ++k) e2 = (u8)(e2 | cpOdd[k] << (2 * k + 3) | cpEven[k] << (2 * k + 2));
    // The code is stored inverted and the two unused low bits of the third byte are forced to 1.
    // The example of bit 0 in byte 0 gives 0xAA, 0xAA, 0xAB.
    return {(u8)~e0, (u8)~e1, (u8)(~e2 | 3)};
}

// Returns the bytes in the order e0, e1, e2, the same as SmartMediaReference, so the two arrays
// compare directly. The spare area of a boot page holds them in another order.
std::array<u8, 3> SmartMedia(const u8* d) {
    std::array<u8, 3> e{};
    SmartMediaEcc21(d, &e[0], &e[1], &e[2]);
    return e;
}

// Each parity covers an even number of bits (1024 per line or column parity), so a sector of equal
// bits leaves them all 0 and the inverted code is 0xFF. A code area left erased therefore matches
// an erased sector.
TEST(SmartMediaEcc21, ErasedAndZeroSectorsGiveAllOnes) {
    for (u8 v : {0x00, 0xFF}) {
        const Bytes d(256, v);
        EXPECT_EQ(SmartMedia(d.data()), (std::array<u8, 3>{0xFF, 0xFF, 0xFF})) << int(v);
    }
}

TEST(SmartMediaEcc21, AgreesWithTheBitByBitCodeOverRandomSectorsAndSingleBits) {
    // A fixed seed makes a failing sector come back on the next run with the same n.
    std::mt19937 rng(261);
    Bytes d(256);
    for (int n = 0; n < 200; ++n) {
        for (auto& b : d) b = (u8)rng();
        ASSERT_EQ(SmartMedia(d.data()), SmartMediaReference(d.data())) << n;
    }
    // One set bit: every position gives its own code.
    for (u32 pos : {0u, 7u, 8u, 1234u, 2047u}) {
        // Position 1234 is bit 2 of byte 154 and 2047 is bit 7 of byte 255. The last one sets
        // every odd parity, the mirror image of position 0, and gives 0x55, 0x55, 0x57.
        Bytes one(256, 0);
        one[pos / 8] = (u8)(1u << (pos % 8));
        EXPECT_EQ(SmartMedia(one.data()), SmartMediaReference(one.data())) << pos;
    }
}

// ------------------------------------------------------------ fixture

class QmpEcc : public ::testing::Test {
protected:
    // The recorder has to be in the parameters before a test's first Build, since the tests read
    // from it what the scheme selects.
    void SetUp() override { f.params.api_p = &rec; }
    // Destroys the scheme while rec still exists. Members go in reverse order, so rec would
    // otherwise be gone before f cleans up.
    void TearDown() override { f.Destroy(); }

    // Builds a scheme with exactly the settings in s: names set by the previous Build are erased
    // first, so a setting left out of s is really absent. The new names are noted before f.Build
    // runs, so even a build that throws is cleaned up by the next one.
    BadBlockMgr& Build(u32 id, const Settings& s) {
        for (const std::string& n : m_set) f.host().EraseSetting(n);
        m_set.clear();
        for (const auto& e : s) m_set.push_back(e.first);
        return f.Build(id, s);
    }
    const QmpPartitionModel& Model() { return dynamic_cast<QmpPartitionScheme*>(f.scheme())->Partitions(); }
    // Gives an empty string when the build succeeds, and the scheme then stays in f for further
    // checks. A host error becomes "code file message", the form Err builds for the expected side.
    // Other exceptions pass through and fail the test.
    std::string Raised(u32 id, const Settings& s) {
        try {
            Build(id, s);
        } catch (const sim::HostError& e) {
            return std::to_string(e.code) + " " + e.file + " " + e.message;
        }
        return "";
    }
    static std::string Err(u32 code, u32 id, const std::string& msg) {
        return std::to_string(code) + " " + bbmtest::UnitFile(id) + " " + msg;
    }

    SchemeFixture f;
    // Takes the host from f, so it must stay declared after f.
    RecordingApi rec{f.host()};
    std::vector<std::string> m_set;
};

// ------------------------------------------------------------ 259

TEST_F(QmpEcc, MixedEccExpectsOnChipEccFromPartitionTwoOn) {
    struct Case {
        std::vector<QmpPart> parts;
        std::vector<std::pair<int, int>> answers;  // block, state
    };
    // Blocks 99 and 100 pin the switch to the start of partition 2; block 150 lies in its spare
    // tail, behind image part 100..149, and still answers 15. With one partition, block 100
    // answers 0, so the limit comes from the settings and not from a fixed block.
    const Case cases[] = {
        {{{0, 99, 50}, {100, 199, 50}, {200, 8191, 100}},
         {{0, 0}, {99, 0}, {100, 15}, {150, 15}, {200, 15}, {8191, 15}}},
        {{{0, 99, 50}}, {{0, 0}, {100, 0}, {8191, 0}}},  // partition 2 unused
    };
    for (const Case& c : cases) {
        Build(259, QmpSettings(c.parts));
        for (const auto& a : c.answers) EXPECT_EQ(f->QueryExpOnChipECCState(a.first), a.second) << a.first;
    }
    // The engine's own mark, and no page-size check.
    EXPECT_FALSE(f->HasSpecialBBmark());
    EXPECT_EQ(f->GetSpecialBBmark(), nullptr);
    f.params.mainarea_words = 1024;
    EXPECT_EQ(Raised(259, QmpSettings({{0, 99, 50}})), "");
}

TEST_F(QmpEcc, MixedEccIsTheQmpModel) {
    const std::vector<QmpPart> parts = {{2, 19, 12}, {20, 39, 15}};
    // DUT 2 loses six of partition 2's twenty blocks and keeps 14 for 15 image blocks, so it runs
    // short by one. DUT 0 loses one block of partition 1 and still has 17 for 12.
    const bbmtest::BadBlocks bad = {{0, {5}}, {2, {20, 21, 22, 23, 24, 25}}};
    Build(26, QmpSettings(parts));
    // A copy, because the recorded list is cleared before each of the other schemes is built.
    const auto selection26 = rec.selection;
    ASSERT_FALSE(f.Scan(bad));
    std::vector<std::array<u32, 4>> maps;
    // Logical blocks 0..63 take in both partitions as well as the blocks before and behind them,
    // so the schemes must also agree outside the partitions.
    for (u32 l = 0; l < 64; ++l) maps.push_back(f.Translate(l));
    for (u32 id : {259u, 261u, 154u}) {
        SCOPED_TRACE(id);
        rec.selection.clear();
        f.host().ClearEventLog();
        f.host().ClearFailReports();
        Build(id, QmpSettings(parts));
        EXPECT_EQ(rec.selection, selection26);
        EXPECT_EQ(rec.Commits(), 16u);
        // The scan returns false although DUT 2 is short of a block; the shortage shows up as one
        // event line and one fail report. Both logs are cleared per scheme so these counts can be
        // exact.
        ASSERT_FALSE(f.Scan(bad));
        for (u32 l = 0; l < 64; ++l) ASSERT_EQ(f.Translate(l), maps[l]) << l;
        EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), Fmt2(QmpText::kNotEnoughBlocksSkt, 1, 2)), 1);
        ASSERT_EQ(f.host().FailReports().size(), 1u);
    }
}

// ------------------------------------------------------------ 261

// Socket d's page 0 of logical block 0 as the layout gives it: the image's
// main area with the table in bytes 8..39, the codes in the spare area.
Bytes BootPageReference(const u8* image, const Bytes& table) {
    // The table goes in before the codes are computed, so sector 0's code covers the table and
    // differs between sockets with different tables. Codes sit as e1, e0, e2 in each group of four
    // spare bytes, for sector 3 at 2060..2062. The fourth byte and everything from 2080 on stay
    // 0xFF, so nothing of the image's spare area is kept.
    Bytes p(2112, 0xFF);
    std::copy(image, image + 2048, p.begin());
    std::copy(table.begin(), table.end(), p.begin() + 8);
    for (u32 s = 0; s < 8; ++s) {
        const auto e = SmartMediaReference(p.data() + 256 * s);
        p[2048 + 4 * s] = e[1];
        p[2048 + 4 * s + 1] = e[0];
        p[2048 + 4 * s + 2] = e[2];
    }
    return p;
}

// Lists n block numbers as low bytes and leaves out one bad block, so the end moves up by one:
// Counting(1, 32, 5) is 1..4, 6..33.
Bytes Counting(u32 from, u32 n, u32 skip = 0xFFFFFFFF) {
    Bytes t;
    for (u32 b = from; t.size() < n; ++b)
        if (b != skip) t.push_back((u8)b);
    return t;
}

TEST_F(QmpEcc, BootPageCarriesEachSocketsBlockTableAndItsCodes) {
    struct Case {
        const char* what;
        std::vector<QmpPart> parts;
        bbmtest::BadBlocks bad;
        std::array<Bytes, 4> tables;
    };
    // Partition 1 is blocks 0..9 with 5 image blocks. The table still runs through the spare
    // blocks up to 9, then holds 23 bytes of 0xFF, and does not go on into the partition at block
    // 100.
    Bytes ffTail = Counting(1, 9);
    ffTail.resize(32, 0xFF);
    // 150 bad blocks from block 1 on socket 3: logical block k at 150 + k.
    Bytes high(32);
    for (u32 k = 0; k < 32; ++k) high[k] = (u8)(151 + k);
    std::vector<u32> low;
    for (u32 b = 1; b <= 150; ++b) low.push_back(b);
    const Case cases[] = {
        {"clean", {{0, 999, 500}}, {}, {Counting(1, 32), Counting(1, 32), Counting(1, 32), Counting(1, 32)}},
        {"bad 5", {{0, 999, 500}}, {{1, {5}}}, {Counting(1, 32), Counting(1, 32, 5), Counting(1, 32), Counting(1, 32)}},
        {"many bad", {{0, 999, 500}}, {{2, low}}, {Counting(1, 32), Counting(1, 32), high, Counting(1, 32)}},
        {"outside", {{0, 9, 5}, {100, 199, 50}}, {}, {ffTail, ffTail, ffTail, ffTail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own build, as the partitions differ, and then a scan, because the
        // table is made from the good blocks the scan finds.
        Build(261, QmpSettings(c.parts));
        ASSERT_FALSE(f.Scan(c.bad));
        const auto r = f.Page(0, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        Bytes image(2112);
        for (u32 i = 0; i < 2112; ++i) image[i] = SchemeFixture::ImageByte(i);
        for (unsigned d = 0; d < 4; ++d) {
            ASSERT_NE(r.data[d], nullptr);
            EXPECT_EQ(Bytes(r.data[d], r.data[d] + 2112), BootPageReference(image.data(), c.tables[d])) << d;
        }
    }
}

TEST_F(QmpEcc, BootPageOnlyForPageZeroOfBlockZeroAndTheTableFollowsEachScan) {
    Build(261, QmpSettings({{0, 99, 50}}));
    ASSERT_FALSE(f.Scan({}));
    // Page 1 of block 0 and page 0 of block 1 are the nearest neighbours of the boot page. They
    // come straight from the image, with one common offset and no data per socket.
    for (auto bp : {std::pair<u32, u32>{0, 1}, {1, 0}, {5, 7}}) {
        const auto o = f.Page(bp.first, bp.second);
        EXPECT_EQ(o.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(o.offset[0], (long long)f.PageOffset(bp.first, bp.second));
    }
    // A second scan without a new build: DUT 3's table must now skip block 2 and DUT 0's must stay
    // as it was, so no table from the first scan may be reused.
    ASSERT_FALSE(f.Scan({{3, {2}}}));
    const auto r = f.Page(0, 0);
    EXPECT_EQ(Bytes(r.data[3] + 8, r.data[3] + 40), Counting(1, 32, 2));
    EXPECT_EQ(Bytes(r.data[0] + 8, r.data[0] + 40), Counting(1, 32));
}

TEST_F(QmpEcc, BootPageOnAChipOfFewerThan34Blocks) {
    // The device size must be set before Build. On 20 blocks the table ends at block 19 and its
    // other 13 bytes stay 0xFF.
    f.params.dev_blocks = f.params.img_blocks = 20;
    Build(261, QmpSettings({{0, 19, 10}}));
    ASSERT_FALSE(f.Scan({}));
    Bytes t = Counting(1, 19);
    t.resize(32, 0xFF);
    const auto r = f.Page(0, 0);
    EXPECT_EQ(Bytes(r.data[0] + 8, r.data[0] + 40), t);
}

TEST_F(QmpEcc, BootPageRefusesOtherGeometries) {
    struct Case {
        u32 main, spare, width;
    };
    // The first two cases keep an 8-bit bus and change the page size; the third has a 16-bit bus.
    // The refusal must come before any block is selected or deselected, hence the empty selection.
    for (const Case& c : {Case{512, 16, 8}, Case{4096, 128, 8}, Case{1024, 32, 16}}) {
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        f.params.data_width = c.width;
        EXPECT_EQ(Raised(261, QmpSettings({{0, 99, 50}})), Err(553, 261, QmpEccText::kGeometryNotSupported))
            << c.main << " " << c.width;
        EXPECT_TRUE(rec.selection.empty());
    }
}

// ------------------------------------------------------------ 283

Settings MmpSettings(const std::vector<QmpPart>& parts) {
    Settings s = QmpSettings(parts);
    // Swaps the three-letter prefix, so "QMP Partition 1 Start" becomes "MMP Partition 1 Start".
    // Every name from QmpSettings has to begin with those three letters.
    for (auto& e : s) e.first.replace(0, 3, "MMP");
    return s;
}

TEST_F(QmpEcc, MarvellMpfReadsTheMmpSettingsAndHasAFixedDescriptor) {
    struct Case {
        u32 main, spare, width;
        std::vector<u32> marked;
        u32 end;
    };
    const Case cases[] = {
        {1024, 32, 8, {0, 90}, 224},    // 2048 + 64 bytes
        {4096, 224, 8, {0, 90}, 224},   // 4096 + 224 bytes
        {512, 16, 8, {0, 90}, 224},     // no page-size check
        {1024, 32, 16, {0, 45}, 112},   // 16-bit bus: words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        f.params.data_width = c.width;
        Settings s = MmpSettings({{0, 99, 50}});
        // These two settings are there to be ignored: the expected descriptor is the same as
        // without them.
        s.push_back({SpecialMarkText::kSettingValid, 1});
        s.push_back({BBText::kSettingBBMarkerOffset, 7});
        Build(283, s);
        EXPECT_TRUE(f->HasSpecialBBmark());
        const u16* d = f->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        const u16 code = c.width == 8 ? SpecialBBMarkDescriptor::kLowByteAnd : SpecialBBMarkDescriptor::kWordAnd;
        // Index 224 is the end mark on an 8-bit bus. On a 16-bit bus the positions halve (90 to
        // 45, 224 to 112), and entries 113..224 behind the end mark must be 0.
        for (u32 k = 0; k < 225; ++k) {
            const bool marked = std::find(c.marked.begin(), c.marked.end(), k) != c.marked.end();
            const u16 want = marked ? code : k == c.end ? SpecialBBMarkDescriptor::kEnd : 0;
            ASSERT_EQ(d[k], want) << k;
        }
        EXPECT_EQ(Model().Start(0), 0u);
        EXPECT_EQ(Model().Length(0), 50u);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(QmpEcc, MarvellMpfErrors) {
    // Settings under the QMP names do not stand in for the MMP ones. In the second check the
    // settings are complete, so the bus width is what raises the error.
    EXPECT_EQ(Raised(283, QmpSettings({{0, 99, 50}})),
              Err(553, 283, "Missing parameter: MMP Partition 1 Start"));
    f.params.data_width = 32;
    EXPECT_EQ(Raised(283, MmpSettings({{0, 99, 50}})), Err(553, 283, SpecialMarkText::kBadDataWidth));
}

// ------------------------------------------------------------ 154

TEST_F(QmpEcc, VelkoDescriptorHasOneCodePerSpareByteOnEveryPageSize) {
    struct Case {
        u32 main, spare;
    };
    for (const Case& c : {Case{512, 16}, Case{2048, 64}, Case{4096, 128}, Case{8192, 448}, Case{1024, 32}}) {
        SCOPED_TRACE(c.main);
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        ASSERT_EQ(Raised(154, QmpSettings({{0, 99, 50}})), "");
        const u16* d = f->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        // The end mark takes the last index, spare - 1: with 16 the codes fill 0..14 and index 15
        // ends the list.
        EXPECT_EQ(d[c.spare - 1], SpecialBBMarkDescriptor::kEnd);
        for (u32 k = 0; k + 1 < c.spare; ++k) ASSERT_NE(d[k], SpecialBBMarkDescriptor::kEnd) << k;
        EXPECT_EQ(d[0], SpecialBBMarkDescriptor::kLowByteAnd);
    }
}

// ------------------------------------------------------------ 265

Settings Parwick(const std::vector<QmpPart>& parts, const Settings& extra = {}) {
    // Writes all three settings for each of the 256 partitions, because a missing one is refused.
    // Unused partitions get 0xFFFFFFFF as start and end and length 0. Names count from 1, so
    // parts[0] becomes partition 1.
    Settings s;
    for (unsigned j = 0; j < 256; ++j) {
        const QmpPart p = j < parts.size() ? parts[j] : QmpPart{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        s.push_back({QmpName(QmpText::kSettingStart, j + 1), p.start});
        s.push_back({QmpName(QmpText::kSettingEnd, j + 1), p.end});
        s.push_back({QmpName(QmpText::kSettingLength, j + 1), p.len});
    }
    s.insert(s.end(), extra.begin(), extra.end());
    return s;
}

TEST_F(QmpEcc, ParwickUnmapsBlocksPastTheEndAndFailsOnlyBelowMtd1) {
    struct Case {
        const char* what;
        Settings extra;
        bool fails;
    };
    const Case cases[] = {
        {"absent", {}, true},
        {"above 0", {{QmpCopyText::kSettingMtd1Start, 5}}, true},
        {"0", {{QmpCopyText::kSettingMtd1Start, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.selection.clear();
        f.host().ClearFailReports();
        f.host().ClearEventLog();
        Build(265, Parwick({{0, 9, 9}}, c.extra));
        EXPECT_EQ(rec.Commits(), 256u);
        EXPECT_EQ(Model().Count(), 256u);
        ASSERT_FALSE(f.Scan({{1, {3, 4}}}));
        // DUT 1 has eight good blocks left in 0..9, so logical 0..7 land on 0, 1, 2, 5..9 and
        // logical 8, the last of nine image blocks, gets none. The mapping is the same in all
        // three cases; the "MTD1" setting decides only whether the shortage is logged and
        // reported.
        const u32 want[10] = {0, 1, 2, 5, 6, 7, 8, 9, kUnmapped, kUnmapped};
        for (u32 l = 0; l < 10; ++l) {
            EXPECT_EQ(f.Translate(l)[1], want[l]) << l;
            EXPECT_EQ(f.Translate(l)[0], l) << l;
        }
        const std::string line = Fmt2(QmpText::kNotEnoughBlocksSkt, 0, 3);
        EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), line), c.fails ? 1 : 0);
        EXPECT_EQ(f.host().FailReports().size(), c.fails ? 1u : 0u);
    }
}

TEST_F(QmpEcc, ParwickReadsAll256PartitionsAndDeselectsTheTailAfterTheLast) {
    std::vector<QmpPart> parts;
    // Partition 256 covers 1020..1023 with two image blocks, so 1021 is the last block kept and
    // the tail begins at 1022.
    for (u32 j = 0; j < 256; ++j) parts.push_back({4 * j, 4 * j + 3, 2});
    Build(265, Parwick(parts));
    EXPECT_EQ(Model().Start(255), 1020u);
    EXPECT_EQ(rec.Commits(), 256u);
    // The tail behind partition 256's image part comes first, highest down.
    ASSERT_GE(rec.selection.size(), 2u);
    EXPECT_EQ(rec.selection.front(), RecordingApi::Off(8191));
    EXPECT_EQ(std::count(rec.selection.begin(), rec.selection.end(), RecordingApi::Off(1022)), 1);
    EXPECT_EQ(std::count(rec.selection.begin(), rec.selection.end(), RecordingApi::Off(1021)), 0);
    // A missing setting of partition 256 is refused.
    Settings s = Parwick(parts);
    // This relies on Build erasing the names of the previous build. The length set above would
    // otherwise still be in the host and the missing setting would go unnoticed.
    s.erase(std::remove_if(s.begin(), s.end(), [](const auto& e) { return e.first == "QMP Partition 256 Length"; }),
            s.end());
    EXPECT_EQ(Raised(265, s), Err(553, 265, "Missing parameter: QMP Partition 256 Length"));
}

TEST_F(QmpEcc, ParwickHandsPageDataOnlyToSocketsWithABlock) {
    Build(265, Parwick({{0, 9, 9}}, {{QmpCopyText::kSettingMtd1Start, 0}}));
    ASSERT_FALSE(f.Scan({{2, {3, 4}}}));
    // Logical 8 has no block on DUT 2, which shows as offset -1 there. Logical 3 moved to block 5
    // on that socket, yet its offset is the same for all, since offsets point into the image and
    // not the chip.
    auto r = f.Page(8, 0);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    for (unsigned d = 0; d < 4; ++d)
        EXPECT_EQ(r.offset[d], d == 2 ? -1 : (long long)f.PageOffset(8, 0)) << d;
    r = f.Page(3, 5);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(r.offset[d], (long long)f.PageOffset(3, 5)) << d;
    // Outside the device or the block: error 40, no message.
    for (auto bp : {std::pair<u32, u32>{8192, 0}, {0, 64}}) {
        try {
            f.Page(bp.first, bp.second);
            ADD_FAILURE() << bp.first << " " << bp.second;
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 40u);
            EXPECT_EQ(e.file, bbmtest::UnitFile(265));
        }
    }
}

// ------------------------------------------------------------ registry

TEST_F(QmpEcc, RegistryEntriesAndDestructorLines) {
    struct Case {
        u32 id;
        const char* name;
        const char* file;
        const char* dtor;
        Settings s;
    };
    const Case cases[] = {
        {259, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC", QmpEccText::kDtorMixedEcc, QmpSettings({{0, 9, 5}})},
        {261, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL", QmpEccText::kDtorEccBl, QmpSettings({{0, 9, 5}})},
        {283, "Marvell Multiple Partition style", "..\\MarvellMPF", QmpCopyText::kDtorMarvellMPF,
         MmpSettings({{0, 9, 5}})},
        {154, "Velko Multiple Partition style", "..\\BBMgr_VelkoKVRMPF", QmpCopyText::kDtorVelko,
         QmpSettings({{0, 9, 5}})},
        {265, "BBM_Parwick", "..\\BBMgr_Parwick", QmpCopyText::kDtorParwick, Parwick({{0, 9, 5}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(bbmtest::UnitFile(c.id), c.file);
        Build(c.id, c.s);
        EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), std::string("Bad blocking scheme = ") + c.name), 1);
        // A scan with a bad block comes before Destroy, so the leak check also covers what
        // scanning allocates.
        ASSERT_FALSE(f.Scan({{0, {1}}}));
        // Clearing here makes the destructor's line the first debug output; rfind with position 0
        // then tests that the output starts with it.
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug().rfind(c.dtor, 0), 0u) << f.Debug();
        EXPECT_EQ(f.Leaks(), "");
    }
}

}  // namespace
