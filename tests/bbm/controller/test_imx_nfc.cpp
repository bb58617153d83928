// The i.MX NFC family frame and its first two schemes, "Generic MPF
// NFC_IMX_ECC & BBT" (173, table page from the image) and "Generic MPF NFC
// BBT ECC" (220, generated main and mirror pages): partition checks, the
// table block's walk, the table's capacity, the table pages' bytes and the
// read-back of on-chip tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MtdBbtRef.h"
#include "bbm/mpf/QmpSettings.h"

namespace {

using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::SchemeFixture;
using bbmtest::Settings;
typedef std::vector<u8> Bytes;

// Blocks per device in these tests, so N - 1 = 8191 is the top block, the address at which the
// tests look for the table.
const u32 N = 8192;
// 2048 main bytes plus 64 spare bytes, which is four sectors of 512 + 16 = 528 bytes in the pages
// of 220.
const u32 kPage = 2112;
// Serves two ends: as Start and End it marks a partition as unused, and as a translated block it
// stands for a socket that got no table block.
const u32 U = 0xFFFFFFFFu;

bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// For messages that take exactly two ints; the format must not ask for more. A text longer than
// 159 characters is cut, and would then fail the whole-line match in Has.
std::string F(const char* fmt, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// One scheme at a time on four sockets. A test calls Build, then Scan with the bad blocks per DUT,
// and after that looks at maps, pages, events and fail reports. Build may be repeated within a
// test to change scheme or settings.
class ImxNfc : public ::testing::Test {
protected:
    // The extra settings go behind the partition settings. A setting the scheme refuses is raised
    // out of this call, so tests that expect a refusal wrap it in SchemeFixture::Raised.
    void Build(u32 id, const std::vector<QmpPart>& parts, Settings extra = {}) {
        Settings s = QmpSettings(parts);
        s.insert(s.end(), extra.begin(), extra.end());
        f.Build(id, s);
        f.SetActive(0xF);
    }
    // The table block is addressed as logical N - 1 even when the last partition ends lower: with
    // End 1500 on a clean socket this answers 1500.
    u32 TableBlock(unsigned d) { return f.Translate(N - 1)[d]; }
    // Page 0 of logical N - 1 through a window whose page begins with the
    // image's table signature.
    bbmtest::PageResult ImageTablePage(bool signature = true) {
        // The image carries the signature at byte 0 of the page, while the page built for a socket
        // has it at byte 512, behind the entries. The bytes must be in the window before Page is
        // asked for, since the scheme looks for them there.
        ImagePageInfo& w = f.Window(N - 1, 1);
        const u8 sig[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
        if (signature) std::copy(sig, sig + 6, w.beg_data_p);
        return f.Page(N - 1, 0, w);
    }
    // One socket's read page as the engine hands it: a bus word per byte.
    static std::vector<u16> Words(const Bytes& page) { return std::vector<u16>(page.begin(), page.end()); }
    // The read-back over the four table pages; pages[i][d] empty = blank.
    bool ReadBack(const std::vector<std::vector<Bytes>>& pages, std::vector<u8>& mask) {
        // The order matters: the initial call, then the four pages from 0 to 3, then the question
        // for the result. The return value is false when no socket showed a table.
        f->BB_InitialHandleBBMark();
        for (int i = 0; i < 4; ++i) {
            std::vector<u16> w[4];
            u16* data[4];
            for (unsigned d = 0; d < 4; ++d) {
                // Pages or sockets left out of the argument count as blank, so a test spells out
                // just the pages that hold a table. Both branches are references to lasting
                // objects, so nothing is copied here.
                const Bytes& p = (size_t)i < pages.size() && d < pages[i].size() && !pages[i][d].empty() ? pages[i][d] : Blank();
                w[d] = Words(p);
                // The word buffers live for one round of the loop, so these pointers are good only
                // during the call below.
                data[d] = w[d].data();
            }
            EXPECT_EQ(f->BB_TableAnalyzeResult(i, data), 1);
        }
        // One byte per block with bit d for DUT d. Clearing it first keeps marks of an earlier
        // read-back out of the result.
        mask.assign(N, 0);
        return f->BB_GetBadBlockInfo(mask.data());
    }
    static const Bytes& Blank() {
        static const Bytes b(kPage, 0xFF);
        return b;
    }

    SchemeFixture f;
};

// ---------------------------------------------------------------- checks

struct CheckCase {
    const char* what;
    u32 id;
    std::vector<QmpPart> parts;
    Settings extra;
    u32 code;          // 0: builds
    std::string text;  // the error's message
};

// Traced examples: an unused Start of 0xFFFFFFFF lies above End 200, hence "Start exceeds End";
// {0, 99} and {99, 199} share block 99; {0, 9} is 10 blocks, so Length 11 is refused by 220 but
// taken by 173.
TEST_F(ImxNfc, PartitionAndSettingChecks) {
    const std::vector<CheckCase> cases = {
        {"173 unused with an End", 173, {{0, 99, 10}, {U, 200, 0}}, {}, 553, ImxNfcText::kStartExceedsEnd},
        {"173 used after unused", 173, {{0, 99, 10}, {U, U, 0}, {200, 299, 5}}, {}, 553, ImxNfcText::kOverlap},
        {"220 used after unused", 220, {{0, 99, 10}, {U, U, 0}, {200, 299, 5}}, {}, 553, ImxNfcText::kOverlap},
        {"173 End beyond the device", 173, {{0, N + 1, 10}}, {}, 553, ImxNfcText::kEndExceedsDevice},
        {"220 End below Start", 220, {{50, 40, 1}}, {}, 553, ImxNfcText::kStartExceedsEnd},
        {"173 overlap", 173, {{0, 99, 10}, {99, 199, 10}}, {}, 553, ImxNfcText::kOverlap},
        {"220 Length beyond Size", 220, {{0, 9, 11}}, {}, 553, ImxNfcText::kLengthExceedsSize},
        {"173 takes a Length beyond Size", 173, {{0, 9, 11}, {10, N - 1, 2}}, {}, 0, ""},
        {"220 BBT Enabled absent", 220, {{0, N - 1, 2}}, {}, 0, ""},
        {"220 BBT Enabled 2", 220, {{0, N - 1, 2}}, {{ImxNfcText::kSettingBbtEnabled, 2}}, 553,
         ImxNfcText::kBbtEnabledRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = SchemeFixture::Raised([&] { Build(c.id, c.parts, c.extra); });
        if (c.code == 0) {
            EXPECT_FALSE(e) << e->message;
            if (e) ADD_FAILURE() << e->message;
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->message, c.text);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
    }
}

TEST_F(ImxNfc, PagesOtherThan2048Plus64AreRefused) {
    // The geometry has to be set before Build, which is where the refusal is raised. It comes with
    // code 552, while refused partition settings come with 553.
    f.params.mainarea_words = 512;
    f.params.spare_words = 16;
    for (u32 id : {173u, 220u, 234u, 252u}) {
        const auto e = SchemeFixture::Raised([&] { Build(id, {{0, 99, 10}}); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->code, 552u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(id));
    }
}

TEST_F(ImxNfc, SelectionOf173IsEachPartitionsImagePart) {
    Build(173, {{0, 99, 10}, {100, N - 1, 3}});
    // Start up to Start + Length - 1: blocks 0..9 and 100..102. The table's block N - 1 is not
    // selected, although it belongs to the last partition.
    for (u32 b : {0u, 9u, 100u, 102u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {10u, 99u, 103u, N - 1}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
}

TEST_F(ImxNfc, SelectionOf220TakesTheLastPartitionFromItsEnd) {
    Build(220, {{0, 99, 10}, {8000, N - 1, 2}});
    // The last partition counts back from End: 8191 - 2 + 1 = 8190, so N - 2 and N - 1, the mirror
    // and main blocks, are selected instead of 8000 and 8001.
    for (u32 b : {0u, 9u, N - 2, N - 1}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {10u, 8000u, N - 3}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    // With the setting at 1 the last partition is treated like the others and counts up from its
    // Start.
    Build(220, {{0, 99, 10}, {8000, N - 1, 2}}, {{ImxNfcText::kSettingBbtEnabled, 1}});
    for (u32 b : {8000u, 8001u}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    EXPECT_FALSE(f.host().Selected(1, N - 1));
}

TEST_F(ImxNfc, EveryPartitionUnusedDeselectsEverything) {
    Build(173, {});
    EXPECT_FALSE(f.host().Selected(1, 0));
    EXPECT_FALSE(f.host().Selected(1, N - 1));
    EXPECT_FALSE(f.Scan({}));
    EXPECT_EQ(f.Translate(5)[0], 5u);
}

// ---------------------------------------------------------------- maps

struct WalkCase {
    const char* what;
    u32 id;
    std::vector<QmpPart> parts;
    // The other sockets stay clean, which makes DUT 1 the comparison in each case.
    std::vector<u32> bad;  // DUT 0
    u32 table;             // DUT 0's table block; U: the socket failed
};

// The walk starts at the last partition's End and goes down past bad blocks: 1500 and 1499 bad
// gives 1498, and 1800 above End has no influence. With Length 500 the image part is 1000..1499,
// so a bad 1500 leads onto image block 1499 and the socket fails.
TEST_F(ImxNfc, TableBlockWalk) {
    const std::vector<WalkCase> cases = {
        {"clean", 220, {{0, 99, 10}, {8000, N - 1, 1}}, {}, N - 1},
        {"two top blocks bad", 220, {{0, 99, 10}, {8000, N - 1, 1}}, {N - 2, N - 1}, N - 3},
        {"End bad, a higher bad block above End", 173, {{0, 99, 10}, {1000, 1500, 1}}, {1499, 1500, 1800}, 1498},
        {"173 table block on an image block", 173, {{0, 99, 10}, {1000, 1500, 500}}, {1500}, U},
        {"220 table block on an image block", 220, {{0, 99, 10}, {8000, N - 1, 192}}, {N - 1}, U},
        {"220 End below the top: the table on its End image block", 220, {{0, 99, 10}, {8000, 8100, 1}}, {}, U},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.id, c.parts);
        f.host().ClearFailReports();
        // Scan answers false for the failing cases too; a socket's failure shows in the fail
        // reports and in its translated table block.
        EXPECT_FALSE(f.Scan({{0, c.bad}}));
        EXPECT_EQ(TableBlock(0), c.table);
        bool failed = false;
        for (const auto& r : f.host().FailReports()) failed = failed || (r.dut_mask & 1u);
        // Skipped for failing cases, because in the last one clean sockets fail as well: their End
        // block 8100 is itself the image block.
        if (c.table != U) {
            EXPECT_EQ(TableBlock(1), c.parts.back().end);
        }
        EXPECT_EQ(failed, c.table == U);
        if (c.table != U && c.table != N - 1) {
            // Messages count sockets from the other side: DUT d appears as 4 - d, so DUT 0 is 4
            // here.
            EXPECT_TRUE(Has(f.Events(), F(ImxNfcText::kMappedTable, 4, (int)c.table)));
        }
    }
}

TEST_F(ImxNfc, SkipPartitionsRunOutIntoUnmapped) {
    Build(173, {{0, 9, 8}, {10, N - 1, 2}});
    // Blocks 1, 2 and 3 bad leave 0 and 4..9, seven good blocks for a Length of 8. Logical 0 maps
    // to 0, 1 to 4 and 6 to 9, and logical 7 finds nothing.
    EXPECT_FALSE(f.Scan({{2, {1, 2, 3}}}));
    EXPECT_TRUE(Has(f.Events(), F(ImxNfcText::kNotEnoughBlocks, 0, 2)));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);
    EXPECT_EQ(f.Translate(0)[2], 0u);
    EXPECT_EQ(f.Translate(1)[2], 4u);
    EXPECT_EQ(f.Translate(6)[2], 9u);
    EXPECT_EQ(f.Translate(7)[2], BadBlockMgr::BLOCK_UNMAPPED);
    // Outside the skip partitions every block maps to itself.
    EXPECT_EQ(f.Translate(500)[2], 500u);
}

TEST_F(ImxNfc, LastPartitionWithEndAtStartFails) {
    Build(173, {{0, 99, 10}, {200, 200, 1}});
    EXPECT_FALSE(f.Scan({{1, {200}}}));
    // Every socket fails; DUT 1 with its one bad block.
    std::vector<sim::FailReport> r;
    // Picks the reports of this failure by their data value. Their address carries the socket's
    // number of bad blocks in the partition: 1 for DUT 1, 0 for DUT 0.
    for (const auto& x : f.host().FailReports())
        if (x.data == 0x4444) r.push_back(x);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].dut_mask, 2u);
    EXPECT_EQ(r[1].address, 1u);
    EXPECT_EQ(r[0].address, 0u);
    EXPECT_TRUE(Has(f.Events(), "Too many bad (1) blocks in partition 1 on DUT3"));
}

TEST_F(ImxNfc, BadBlockBeyondTheTableFailsItsSocket) {
    // 173's table holds 2048 entries on this chip, 220's all 8192.
    Build(173, {{0, 99, 10}, {8000, N - 1, 2}});
    // The 512 bytes in front of 173's signature hold four 2-bit entries each, 2048 in all, so
    // block 3000 has no entry.
    EXPECT_FALSE(f.Scan({{1, {3000}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 1);
    char line[160];
    std::snprintf(line, sizeof line, ImxNfcText::kBadBeyondTable, 3000, 3, 2048);
    EXPECT_TRUE(Has(f.Events(), line));
    EXPECT_EQ(TableBlock(1), N - 1);  // the map is still built
    Build(220, {{0, 99, 10}, {8000, N - 1, 2}});
    f.host().ClearFailReports();
    EXPECT_FALSE(f.Scan({{1, {3000}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(ImxNfc, MainTableOf220OnItsMirrorBlockFails) {
    Build(220, {{0, 99, 10}, {8000, N - 1, 2}});
    // On DUT 0 the walk from the bad N - 1 reaches N - 2, the mirror's block; on DUT 3 the
    // mirror's block itself is bad. Both sockets fail, while the clean ones keep N - 1.
    EXPECT_FALSE(f.Scan({{0, {N - 1}}, {3, {N - 2}}}));
    const auto& r = f.host().FailReports();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].dut_mask | r[1].dut_mask, 0x9);
    EXPECT_EQ(TableBlock(1), N - 1);
}

// ---------------------------------------------------------------- pages

TEST_F(ImxNfc, ImageTablePageRebuiltPerSocket) {
    Build(173, {{0, 99, 10}, {8000, N - 1, 2}});
    EXPECT_FALSE(f.Scan({{1, {5}}}));
    const auto r = ImageTablePage();
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const Bytes clean = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x01};
    EXPECT_EQ(Bytes(r.data[0] + 512, r.data[0] + 523), clean);
    // Block 5 has its entry in byte 5 / 4 = 1 at bits 2 and 3; clearing them turns 0xFF into 0xF3.
    EXPECT_EQ(r.data[1][1], 0xF3);
    // Of the codes behind the signature, the changed entry alters byte 520 from 0xFF to 0xFC; the
    // others stay as on the clean socket.
    EXPECT_EQ(Bytes(r.data[1] + 518, r.data[1] + 523), Bytes({0xFF, 0xFF, 0xFC, 0xAA, 0x01}));
    // Bytes 0..511 are entries; past the codes the image page stays.
    EXPECT_EQ(r.data[0][0], 0xFF);
    const u64 base = f.PageOffset(N - 1, 0);
    for (u32 i : {523u, 1000u, 2111u}) EXPECT_EQ(r.data[1][i], SchemeFixture::ImageByte(base + i)) << i;
    // Other pages come from the image.
    EXPECT_EQ(f.Page(N - 1, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(ImxNfc, ImageWithoutTheSignatureIsRefused) {
    // Build and Scan accept the job; the signature is first missed when the table page is asked
    // for.
    Build(173, {{0, 99, 10}, {8000, N - 1, 2}});
    EXPECT_FALSE(f.Scan({}));
    const auto e = SchemeFixture::Raised([&] { ImageTablePage(false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->message, ImxNfcText::kImageSignatureMissing);
    EXPECT_TRUE(Has(f.Events(), "BB-TABLE not found in image.bin - 0"));
}

TEST_F(ImxNfc, GeneratedMainAndMirrorPages) {
    Build(220, {{0, 99, 10}, {8000, N - 1, 2}});
    EXPECT_FALSE(f.Scan({{0, {5, 2048}}}));
    for (u32 blk : {N - 1, N - 2}) {
        const char* tag = blk == N - 1 ? "Bbt0" : "1tbB";
        SCOPED_TRACE(tag);
        const auto r = f.Page(blk, 0);
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(Bytes(r.data[0], r.data[0] + kPage), bbmtest::MtdBbtRefPage(tag, {5, 2048}));
        // Block 2048 is entry byte 2048 / 4 = 512, the first of sector 1. The 16 spare bytes of
        // sector 0 come before it, so it lands at page byte 528, with its lowest two bits cleared.
        EXPECT_EQ(r.data[0][528], 0xFC);
        EXPECT_EQ(Bytes(r.data[1], r.data[1] + kPage), bbmtest::MtdBbtRefPage(tag, {}));
    }
    // DUT 2 is clean, so both tables have the same entries; the nine check bytes at 519..527
    // differ because of the tag.
    const Bytes mainKnown = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
    const Bytes mirrorKnown = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
    EXPECT_EQ(Bytes(f.Page(N - 1, 0).data[2] + 519, f.Page(N - 1, 0).data[2] + 528), mainKnown);
    EXPECT_EQ(Bytes(f.Page(N - 2, 0).data[2] + 519, f.Page(N - 2, 0).data[2] + 528), mirrorKnown);
    EXPECT_EQ(f.Page(N - 1, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(ImxNfc, BbtEnabledTakesTheImagePages) {
    Build(220, {{0, 99, 10}, {8000, N - 1, 2}}, {{ImxNfcText::kSettingBbtEnabled, 1}});
    EXPECT_FALSE(f.Scan({{0, {8000}}}));
    EXPECT_EQ(f.Translate(8000)[0], 8001u);  // an ordinary skip partition
    const auto r = f.Page(N - 1, 0);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
    // A page taken from the image has an offset into it, in contrast to the generated pages above.
    EXPECT_GE(r.offset[0], 0);
}

// ---------------------------------------------------------------- read-back

Bytes Table173(const std::vector<u32>& bad, const std::vector<std::pair<u32, u8>>& raw = {}) {
    Bytes p(kPage, 0xFF);
    const u8 sig[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::copy(sig, sig + 6, p.begin() + 512);
    // Two bits per block, 00 for bad: block 7 clears bits 6 and 7 of byte 1, giving 0x3F. Blocks
    // must be below 2048, otherwise the entry would fall on the signature or behind it.
    for (u32 b : bad) p[b / 4] = (u8)(p[b / 4] & ~(3u << (2 * (b % 4))));
    // Applied last and replaces the whole byte, so it overrides entries set from the bad list.
    for (const auto& r : raw) p[r.first] = r.second;
    return p;
}

TEST_F(ImxNfc, ReadBackOf173) {
    Build(173, {{0, 99, 10}, {8000, N - 1, 2}});
    std::vector<u8> mask;
    // Entries 01 and 10 are good; two tables of one socket are combined; the
    // signature never decodes as blocks.
    const Bytes p0 = Table173({7}, {{3, 0x01 | (0x02 << 2) | (0x03 << 4) | (0x03 << 6)}});
    // Block 2047 is the last entry, in byte 511 next to the signature. If decoding ran on,
    // signature byte 0x42 would mark blocks 2049 and 2050 bad.
    const Bytes p3 = Table173({9, 2047});
    const std::vector<std::vector<Bytes>> pages = {{p0, p0, p0, p0}, {}, {}, {p3, p3, p3, p3}};
    ASSERT_TRUE(ReadBack(pages, mask));
    // Blocks 12 and 13 carry the entries 01 and 10 from raw byte 3 and must come out as 0.
    for (u32 b = 0; b < N; ++b) {
        const bool bad = b == 7 || b == 9 || b == 2047;
        EXPECT_EQ(mask[b], bad ? 0xF : 0) << b;
    }
    EXPECT_EQ(f.As<BadBlockMgr>().BB_TableGetNumPages(), 4);
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(ImxNfc, MixedGangFailsTheFreshSockets) {
    Build(173, {{0, 99, 10}, {8000, N - 1, 2}});
    std::vector<u8> mask;
    const Bytes t = Table173({7});
    // DUT 1 shows no table in any of the four pages while the others do. The read-back still
    // succeeds, and the fresh socket is reported as failed.
    ASSERT_TRUE(ReadBack({{}, {t, {}, t, t}, {}, {}}, mask));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    const auto r = f.host().FailReports()[0];
    EXPECT_EQ(r.op, 6u);
    EXPECT_EQ(r.dut_mask, 1u << 1);
    EXPECT_EQ(r.address, 0x4242u);
    EXPECT_EQ(r.data, 1);
    EXPECT_TRUE(Has(f.Events(), "Fresh and Reprogram devices are mixed 1"));
    // No table anywhere: the engine scans for itself.
    EXPECT_FALSE(ReadBack({}, mask));
}

TEST_F(ImxNfc, ReadBackOf220TakesOnlyTheMainTag) {
    Build(220, {{0, 99, 10}, {8000, N - 1, 2}});
    std::vector<u8> mask;
    const Bytes mirror = bbmtest::MtdBbtRefPage("1tbB", {11});
    // A mirror table on all four sockets counts as no table at all.
    EXPECT_FALSE(ReadBack({{}, {}, {mirror, mirror, mirror, mirror}, {}}, mask));
    const Bytes main = bbmtest::MtdBbtRefPage("Bbt0", {11, 2048, 8000});
    ASSERT_TRUE(ReadBack({{}, {}, {}, {main, main, main, main}}, mask));
    for (u32 b : {11u, 2048u, 8000u}) EXPECT_EQ(mask[b], 0xF) << b;
    EXPECT_EQ(mask[512], 0);  // the spare bytes of sector 0 are no entries
    // Exactly three blocks are marked, so tag and check bytes added none. The entry of block 8000
    // is byte 2000, or sector 3 offset 464, and sits at page byte 3 * 528 + 464 = 2048.
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), (long)(N - 3));
}

TEST_F(ImxNfc, TableMarkingItsOwnBlockBadFollowsTheDebugLevel) {
    for (u32 level : {0u, 1u, 2u}) {
        SCOPED_TRACE(level);
        Build(220, {{0, 99, 10}, {8000, N - 1, 2}}, {{ImxNfcText::kSettingDebug, level}});
        std::vector<u8> mask;
        const Bytes t = bbmtest::MtdBbtRefPage("Bbt0", {N - 1});
        ASSERT_TRUE(ReadBack({{}, {}, {}, {t, t, t, t}}, mask));
        // The table's own block is dropped from the bad blocks at every level; the level decides
        // just about its selection. Length 2 has already selected N - 1 in Build, level 1 takes
        // that back, and 0 and 2 end with it selected.
        EXPECT_EQ(mask[N - 1], 0);
        const bool selected = f.host().Selected(1, N - 1);
        if (level == 1) {
            EXPECT_FALSE(selected);
        }
        if (level == 2) {
            EXPECT_TRUE(selected);
        }
        if (level == 0) {
            EXPECT_TRUE(selected);  // as Initialize left it
        }
    }
}

TEST_F(ImxNfc, NothingLeaks) {
    for (u32 id : {173u, 220u, 234u, 252u}) {
        Build(id, {{0, 99, 10}, {8000, N - 1, 2}});
        EXPECT_FALSE(f.Scan({{0, {5}}}));
        // The scheme has to be gone before the leak check, since what it holds while alive is
        // released by its destruction.
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "") << id;
    }
}

}  // namespace
