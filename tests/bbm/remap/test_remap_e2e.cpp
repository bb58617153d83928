// The remap schemes on the simulated programmer: chips of four sockets with
// different factory bad blocks are programmed through the engine; each chip
// must hold its own relocation table with its spare codes (scheme 108), and
// every logical block must sit in its own block or in its replacement from
// the reserve (schemes 108 and 193), with the rest of the reserve left erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/remap/MonahansEcc.h"
#include "bbm/remap/RbaBbtPage.h"
#include "bbm/remap/RemapText.h"
#include "support/ChipJob.h"

namespace {

const u32 P = 64;
const u32 kPage = 2112;
const u32 kMain = 2048;
const u32 kImageBlocks = 12;
const u32 R = 16;

using chipjob::BadMap;
using chipjob::Bytes;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == kMain) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 7 + page * 13 + i * 31 + (i >> 8));
}

class RemapOnChips : public ::testing::Test {
protected:
    void Start(u32 scheme, const chipjob::Settings& settings, const BadMap& bad) {
        ASSERT_TRUE(job.Load());
        job.Scheme(scheme);
        job.Set(settings);
        job.Image(kImageBlocks, ImageByte);
        job.FactoryBad(bad);
    }
    // Initialize, power-up, program, verify, power-down, the image window
    // first, then windows of the image further up the chip (first block,
    // count), each from a buffer of its own: "", chipjob::kSkip, or what
    // failed.
    std::string Run(const std::vector<std::pair<u32, u32>>& extra = {}) {
        std::string r = job.Start();
        if (!r.empty()) return r;
        std::vector<ImagePageInfo> windows = {job.Window()};
        for (const auto& e : extra) windows.push_back(job.OwnWindow(e.first, e.second, ImageByte));
        return job.Run(windows);
    }
    Bytes Read(unsigned d, u32 block, u32 page) { return job.ChipPage(d, block, page); }
    // Every logical block on its own block or its replacement; the given
    // blocks of the reserve that nobody uses stay erased.
    void ExpectBlocks(unsigned d, const std::map<u32, u32>& replacement, const std::vector<u32>& unused,
                      bool skipTablePage, u32 first = 0, u32 count = kImageBlocks,
                      const std::vector<u32>& tableBlocks = {}) {
        for (u32 l = first; l < first + count; ++l) {
            const u32 phys = replacement.count(l) ? replacement.at(l) : l;
            const bool table = std::find(tableBlocks.begin(), tableBlocks.end(), l) != tableBlocks.end();
            for (u32 pg = 0; pg < P; ++pg) {
                if (skipTablePage && l == 0 && pg == P - 1) continue;
                if (table && pg == 0) continue;
                ASSERT_EQ(Read(d, phys, pg), job.ImagePage(ImageByte, l, pg))
                    << "DUT " << d << " logical " << l << " page " << pg;
            }
        }
        for (u32 b : unused)
            for (u32 pg : {0u, P - 1}) EXPECT_EQ(Read(d, b, pg), Bytes(kPage, 0xFF)) << "DUT " << d << " block " << b;
    }

    chipjob::ChipJob job;
};

// The relocation table page a socket must hold.
Bytes MonahansTablePage(const std::vector<std::pair<u32, u32>>& entries) {
    Bytes page(kPage);
    for (u32 i = 0; i < kPage; ++i) page[i] = ImageByte(0, P - 1, i);
    for (u32 i = 0; i < 4 * R + 4; ++i) page[i] = 0xFF;
    page[0] = 0x4E;
    page[1] = 0x52;
    page[2] = (u8)entries.size();
    page[3] = 0;
    for (size_t j = 0; j < entries.size(); ++j) {
        page[4 + 4 * j] = (u8)entries[j].first;
        page[5 + 4 * j] = (u8)(entries[j].first >> 8);
        page[6 + 4 * j] = (u8)entries[j].second;
        page[7 + 4 * j] = (u8)(entries[j].second >> 8);
    }
    for (u32 s = 0; s < 4; ++s) ECC_Monahans_6BYTE(page.data() + 512 * s, page.data() + kMain + 40 + 6 * s, 1);
    return page;
}

TEST_F(RemapOnChips, MonahansTablesAndReplacements) {
    const BadMap bad = {{0, {3}}, {1, {5, 9, 8191}}, {3, {2, 7, 8190}}};
    Start(108, {{MonText::kSettingRsvNum, R}, {BadBlockMgr::m_setting_spare_area_type, 1}}, bad);
    const std::string r = Run();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    struct Socket {
        std::vector<std::pair<u32, u32>> entries;  // as the table lists them
        std::map<u32, u32> replacement;            // logical -> physical
        std::vector<u32> unused;                   // reserve blocks left erased
    } sockets[4] = {
        {{{3, 8191}}, {{3, 8191}}, {8190, 8189, 8176}},
        {{{5, 8190}, {9, 8189}, {8191, 0xFFFF}}, {{5, 8190}, {9, 8189}}, {8188, 8176}},
        {{}, {}, {8191, 8176}},
        {{{2, 8191}, {7, 8189}, {8190, 0xFFFF}}, {{2, 8191}, {7, 8189}}, {8188, 8176}},
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        EXPECT_EQ(Read(d, 0, P - 1), MonahansTablePage(sockets[d].entries));
        ExpectBlocks(d, sockets[d].replacement, sockets[d].unused, true);
    }
}

// The RBA table page a socket must hold.
Bytes RbaTablePage(u32 cnt, u32 idx, const std::vector<std::pair<u32, u32>>& entries, u32 zeroEntries) {
    Bytes page(kPage, 0x00);
    std::vector<u32> words = {0x8192A5A7, cnt, idx};
    for (const auto& e : entries) {
        words.push_back(e.first);
        words.push_back(e.second);
    }
    for (u32 z = 0; z < 2 * zeroEntries; ++z) words.push_back(0);
    for (size_t w = 0; w < words.size(); ++w)
        for (int i = 0; i < 4; ++i) page[4 * w + i] = (u8)(words[w] >> (8 * (3 - i)));
    for (u32 i = kMain; i < kPage; ++i) page[i] = 0xFF;
    for (u32 s = 0; s < 4; ++s) RbaBbtPage::SectorEcc(page.data() + 512 * s, page.data() + kMain + 16 * s + 9);
    return page;
}

TEST_F(RemapOnChips, RbaBlocksGoToTheReservedArea) {
    // Table blocks 7904 and 7935, the RBA 7936..8191. DUT 3's bad block 8000
    // lies in the RBA: listed, without replacement.
    const BadMap bad = {{0, {4}}, {1, {1, 2}}, {2, {6, 8191}}, {3, {8000}}};
    Start(193, {}, bad);
    const std::string r = Run({{7904, 32}});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    const std::map<u32, u32> repl[4] = {{{4, 8191}}, {{1, 8191}, {2, 8190}}, {{6, 8190}}, {}};
    const std::vector<u32> unused[4] = {{8190, 7936}, {8189, 7936}, {8189, 7936}, {8191, 7936}};
    const Bytes table[4] = {
        RbaTablePage(1, 8190, {{4, 8191}}, 0),
        RbaTablePage(2, 8189, {{1, 8191}, {2, 8190}}, 0),
        RbaTablePage(2, 8189, {{6, 8190}}, 1),
        RbaTablePage(0, 8191, {}, 1),
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        ExpectBlocks(d, repl[d], unused[d], false);
        ExpectBlocks(d, {}, {}, false, 7904, 32, {7904, 7935});
        EXPECT_EQ(Read(d, 7904, 0), table[d]);
        EXPECT_EQ(Read(d, 7935, 0), table[d]);
    }
}

}  // namespace
