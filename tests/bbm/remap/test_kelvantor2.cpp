// The Kelvantor2 region schemes (51 and 65): the management page, the region
// translation, the per-socket pointer tables and their check words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/BBMgr_Kelvantor2.h"
#include "bbm/remap/RemapText.h"

using bbmtest::SchemeFixture;

namespace {

constexpr char kLang[] = "Kelvantor2 - language cnt";

u32 Slot(const u8* page, u32 s) {
    const u32 at = s < 100 ? 10 + 4 * s : s < 200 ? 128 + 4 * (s % 100) : 256 + 4 * (s % 200);
    return GetBE32(page + at);
}

bool HasEvent(SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e.find(line) != std::string::npos) return true;
    return false;
}

BBMgr_Kelvantor2& K(SchemeFixture& f) { return f.As<BBMgr_Kelvantor2>(); }

// A small chip (2 pages a block, so A = 4096) whose image is all 0xFF but
// for the 32-bit words `words` (image block, byte offset, value).
struct Word {
    u32 block, offset, value;
};
void SmallChip(SchemeFixture& f, u32 blocks, const std::vector<Word>& words) {
    f.params.dev_blocks = blocks;
    f.params.img_blocks = blocks;
    f.params.pages_per_blk = 2;
    u32 last = 0;
    for (const auto& w : words) last = w.block + 2 > last ? w.block + 2 : last;
    auto& img = f.host().Image();
    img.assign((size_t)last * 2 * 2112, 0xFF);
    for (const auto& w : words) PutBE32(img.data() + (size_t)w.block * 2 * 2112 + w.offset, w.value);
}

}  // namespace

TEST(Kelvantor2Ecc, CheckWords) {
    struct Case {
        std::vector<u8> data;
        u32 word;
    } cases[] = {
        {{'a', 'b', 'c', 'd'}, 0x190009u},
        // Line parities combine bytes by exclusive or: a sum would give 0x3F0004.
        {{0x35, 0x22, 0x00, 0x00}, 0x3F0000u},
        {{0x00, 0x00, 0x00, 0x00}, 0x000000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BBMgr_Kelvantor2::tools_calculate_ecc(c.data.data(), (u32)c.data.size()), c.word);
    }
    // Beyond four bytes the index bits 2..6 count too: one set bit at byte 5, bit 0.
    u8 block[128] = {};
    block[5] = 0x01;
    const u32 w = BBMgr_Kelvantor2::tools_calculate_ecc(block, 128);
    // Column: bit 0 -> Q0, Q1, Q2 set (c = A8); lines: index 5 = 0000101b.
    EXPECT_EQ(w >> 16, (u32)ReverseBits8(0xA8));
    EXPECT_NE(w & 0xFFFFu, 0u);
}

TEST(Kelvantor2, NoBadBlocksOn4096) {
    SchemeFixture f;
    f.params.dev_blocks = 4096;
    f.params.img_blocks = 4096;
    f.Build(51);
    EXPECT_FALSE(f.Scan({}));
    const u32 A = 2048 * 64;
    const u8* p = K(f).MgmtPage(0);
    EXPECT_EQ(std::string((const char*)p, 10), "Kelvantor2");
    EXPECT_EQ(Slot(p, 0), 1 * A);
    EXPECT_EQ(Slot(p, 1), 65 * A);
    for (u32 j = 1; j <= 7; ++j) {
        EXPECT_EQ(Slot(p, 2 * j), (65 + 2 * (j - 1)) * A) << j;
        EXPECT_EQ(Slot(p, 2 * j + 1), (67 + 2 * (j - 1)) * A) << j;
    }
    EXPECT_EQ(Slot(p, 16), 79 * A);
    EXPECT_EQ(Slot(p, 17), 82 * A);
    EXPECT_EQ(Slot(p, 18), 82 * A);
    EXPECT_EQ(Slot(p, 19), 193 * A);
    EXPECT_EQ(Slot(p, 24), (4096 - 330) * A);
    EXPECT_EQ(Slot(p, 25), 4096 * A);
    const u32 G0 = 4096 - 1524;
    EXPECT_EQ(Slot(p, 100), G0 * A);
    EXPECT_EQ(Slot(p, 101), (G0 + 2) * A);
    EXPECT_EQ(Slot(p, 104), (G0 + 69) * A);
    EXPECT_EQ(Slot(p, 117), (G0 + 2 * 398 + 398) * A);
    EXPECT_EQ(GetBE32(p + 256), 0xFFFFFFFFu);
    // Check words over bytes 0-127 and 128-255 with their own four bytes FF.
    std::vector<u8> copy(p, p + 256);
    std::memset(copy.data() + 124, 0xFF, 4);
    std::memset(copy.data() + 252, 0xFF, 4);
    EXPECT_EQ(GetBE32(p + 124), BBMgr_Kelvantor2::tools_calculate_ecc(copy.data(), 128));
    EXPECT_EQ(GetBE32(p + 252), BBMgr_Kelvantor2::tools_calculate_ecc(copy.data() + 128, 128));
    for (u32 l = 79; l <= 81; ++l) {
        EXPECT_EQ(f.Translate(l)[0], l);
    }
    // Blocks 0 and 65 hand out the page, per socket.
    for (u32 b : {0u, 65u}) {
        const auto pg = f.Page(b, 0);
        EXPECT_EQ(pg.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(pg.data[2], K(f).MgmtPage(2));
    }
}

TEST(Kelvantor2, TranslationTable) {
    struct Case {
        u32 id;
        std::vector<u32> bad;
        u32 logical;
        u32 phys;
    } cases[] = {
        {51, {}, 0, 0},
        {51, {0 + 3}, 5, 6},
        {51, {66}, 65, 67},
        {51, {66}, 66, 68},
        {51, {66}, 67, 69},
        {51, {66}, 78, 80},
        {51, {66}, 79, 81},
        {51, {}, 100, 192},
        {51, {}, 192, 192},
        {51, {200}, 199, 199},
        {51, {200}, 200, 201},
        {51, {447, 448}, 448, 448},  // overflow to the region's last block
        {51, {449}, 449, 450},
        {51, {}, 8192 - 330, 8192 - 330},
        {51, {6668}, 6668, 6669},    // pair a of group 0 moves
        {51, {6674}, 6672, 6672},    // r = 4 starts after pair b
        {51, {6674}, 6674, 6675},
        {51, {6670}, 6672, 6673},    // pair b moved to 6671-6672
        {51, {6737}, 6736, 6736},    // r = 68 .. skip from G + 68
        {51, {6737}, 6737, 6738},
        {65, {}, 65, 65},
        {65, {}, 66, 66},
        {65, {66}, 65, 65},
        {65, {66}, 66, 67},
        {65, {66}, 67, 68},
        {65, {}, 80, 80},
        {65, {}, 87, 87},
        {65, {}, 100, 128},
        {65, {130}, 130, 131},
        {65, {}, 8192 - 4 * 398, 8192 - 4 * 398},
    };
    for (const auto& c : cases) {
        SchemeFixture f;
        f.Build(c.id, {{kLang, 4}});
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_EQ(f.Translate(c.logical)[1], c.phys) << c.id << " " << c.logical;
        const u32 lo = c.id == 51 ? 82 : 88, end = c.id == 51 ? 192 : 128;
        EXPECT_EQ(f.Translate(c.logical)[0], c.logical < lo || c.logical > end ? c.logical : end)
            << c.id << " " << c.logical;
    }
}

TEST(Kelvantor2, SlotsOfId65) {
    SchemeFixture f;
    f.Build(65, {{kLang, 5}});
    EXPECT_FALSE(f.Scan({{0, {66}}}));
    const u32 A = 2048 * 64;
    const u8* p = K(f).MgmtPage(0);
    EXPECT_EQ(Slot(p, 1), 65 * A);
    EXPECT_EQ(Slot(p, 2), 65 * A);
    EXPECT_EQ(Slot(p, 3), 67 * A);
    EXPECT_EQ(Slot(p, 4), 69 * A);
    EXPECT_EQ(Slot(p, 16), 81 * A);
    EXPECT_EQ(Slot(p, 17), 81 * A);  // quad 1 from 81
    EXPECT_EQ(Slot(p, 18), 85 * A);
    EXPECT_EQ(Slot(p, 19), 85 * A);  // quad 2
    EXPECT_EQ(Slot(p, 20), 89 * A);
    EXPECT_EQ(Slot(p, 21), 89 * A);
    EXPECT_EQ(Slot(p, 22), 129 * A);
    EXPECT_EQ(Slot(p, 26), 449 * A);
    EXPECT_EQ(Slot(p, 100), (8192 - 5 * 398) * A);
    EXPECT_EQ(Slot(p, 200), 66 * A);
    EXPECT_EQ(GetBE32(p + 260), 0xFFFFFFFFu);
}

TEST(Kelvantor2, RelocatesGroupTablesPerSocket) {
    SchemeFixture f;
    const u32 N = 2048, G0 = N - 1524, A = 4096;
    SmallChip(f, N, {{G0, 0, 600 * A + 8},              // table 0: block 600, moves on DUT 0
                     {G0, 4, 10 * A},                   // block 10: stays everywhere
                     {G0, 8, 0xFFFF0000u},              // past the chip: kept as it is
                     {G0 + 68, 0, (G0 + 70) * A}});     // table 4
    f.Build(51);
    EXPECT_FALSE(f.Scan({{0, {593, G0 + 69}}}));
    const auto t0 = f.Page(G0, 0);
    ASSERT_EQ(t0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(GetBE32(t0.data[0]), 601 * A + 8);
    EXPECT_EQ(GetBE32(t0.data[1]), 600 * A + 8);
    EXPECT_EQ(GetBE32(t0.data[0] + 4), 10 * A);
    EXPECT_EQ(GetBE32(t0.data[0] + 8), 0xFFFF0000u);
    const auto c0 = f.Page(G0 + 2, 0);
    u8 moved[4];
    PutBE32(moved, 601 * A + 8);
    EXPECT_EQ(GetBE32(c0.data[0]), BBMgr_Kelvantor2::tools_calculate_ecc(moved, 4));
    EXPECT_EQ(GetBE32(c0.data[1]), 0xFFFFFFFFu);  // the image's check word
    EXPECT_EQ(GetBE32(c0.data[0] + 4), 0xFFFFFFFFu);
    const auto t4 = f.Page(G0 + 68, 0);
    EXPECT_EQ(GetBE32(t4.data[0]), (G0 + 71) * A);
    EXPECT_EQ(GetBE32(t4.data[2]), (G0 + 70) * A);
    const auto c4 = f.Page(G0 + 69, 0);
    PutBE32(moved, (G0 + 71) * A);
    EXPECT_EQ(GetBE32(c4.data[0]), BBMgr_Kelvantor2::tools_calculate_ecc(moved, 4));
}

TEST(Kelvantor2, RelocatesRunTablesOfId65) {
    SchemeFixture f;
    const u32 N = 2048, A = 4096;
    SmallChip(f, N, {{80, 0, 82 * A + 16}, {84, 0, 86 * A}});
    f.Build(65, {{kLang, 4}});
    EXPECT_FALSE(f.Scan({{0, {66}}}));
    const auto t = f.Page(80, 1 - 1);
    EXPECT_EQ(GetBE32(t.data[0]), 83 * A + 16);  // quad 1 = 81..84 on DUT 0
    EXPECT_EQ(GetBE32(t.data[1]), 82 * A + 16);
    const auto c = f.Page(81, 0);
    u8 moved[4];
    PutBE32(moved, 83 * A + 16);
    EXPECT_EQ(GetBE32(c.data[0]), BBMgr_Kelvantor2::tools_calculate_ecc(moved, 4));
    EXPECT_EQ(GetBE32(c.data[1]), 0xFFFFFFFFu);
    EXPECT_EQ(GetBE32(f.Page(84, 0).data[0]), 87 * A);
    EXPECT_EQ(GetBE32(f.Page(84, 0).data[3]), 86 * A);
}

TEST(Kelvantor2, Refusals) {
    {
        SchemeFixture f;
        for (u32 v : {3u, 6u}) {
            const auto e = SchemeFixture::Raised([&] { f.Build(65, {{kLang, v}}); });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(65));
            EXPECT_EQ(e->message, Kelvantor2Text::kLangCntOverRange);
        }
    }
    {
        SchemeFixture f;
        const auto e = SchemeFixture::Raised([&] { f.Build(65); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, std::string("Missing parameter: ") + kLang);
    }
    // 100 blocks (ID 65 with L = 4: 140) of 64 * 2112 bytes; one byte short.
    for (const auto& c : {std::pair<u32, u32>{51, 100}, {65, 140}}) {
        sim::HostConfig cfg;
        cfg.workspace_bytes = c.second * 64 * 2112 - 1;
        {
            SchemeFixture f(cfg);
            const auto e = SchemeFixture::Raised([&] { f.Build(c.first, {{kLang, 4}}); });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 545u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(c.first));
        }
        cfg.workspace_bytes += 1;
        SchemeFixture g(cfg);
        EXPECT_FALSE(SchemeFixture::Raised([&] { g.Build(c.first, {{kLang, 4}}); }));
    }
    {
        SchemeFixture f;
        const u32 N = 2048, G0 = N - 1524;
        SmallChip(f, N, {});
        f.host().Image().assign((size_t)G0 * 2 * 2112 + 10, 0xFF);
        const auto e = SchemeFixture::Raised([&] { f.Build(51); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 552u);
        EXPECT_EQ(e->message, Kelvantor2Text::kImageBufGetFailed);
    }
}

TEST(Kelvantor2, SocketFailures) {
    {
        SchemeFixture f;
        f.Build(51);
        std::vector<u32> bad;
        for (u32 b = 66; b < 192; b += 2) bad.push_back(b);
        EXPECT_FALSE(f.Scan({{2, bad}}));
        char line[128];
        std::snprintf(line, sizeof line, Kelvantor2Text::kRunNotFound, 2u, 192u, 2);
        EXPECT_TRUE(HasEvent(f, line));
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 4u);
        EXPECT_GE(f.Translate(65)[2], 8192u);  // no data for that socket
        EXPECT_EQ(f.Translate(65)[1], 65u);
    }
    {
        SchemeFixture f;
        f.params.blk_bad_max = 300;
        f.Build(51);
        std::vector<u32> bad;
        for (u32 b = 1000; b < 1402; b += 2) bad.push_back(b);
        EXPECT_FALSE(f.Scan({{0, bad}}));
        char line[128];
        std::snprintf(line, sizeof line, Kelvantor2Text::kTooManyListed, 201u, 4);
        EXPECT_TRUE(HasEvent(f, line));
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
    }
}

TEST(Kelvantor2, DestroysCleanly) {
    SchemeFixture f;
    f.Build(65, {{kLang, 4}});
    f.Scan({});
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
    EXPECT_NE(f.Debug().find(Kelvantor2Text::kDtor1), std::string::npos);
}

TEST(Kelvantor2, SharedBlockWithDataFailsTheSocket) {
    SchemeFixture f;
    f.Build(51);
    EXPECT_FALSE(f.Scan({}));
    // The fixture's window holds data everywhere: block 192 keeps its own
    // page, block 100 (mapped onto 192 too) gives none and fails each socket once.
    const auto owner = f.Page(192, 0);
    EXPECT_GE(owner.offset[0], 0);
    const auto shared = f.Page(100, 0);
    EXPECT_EQ(shared.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(shared.offset[d], -1);
    }
    char line[128];
    std::snprintf(line, sizeof line, Kelvantor2Text::kSharedBlockData, 100u, 192u, 3);
    EXPECT_TRUE(HasEvent(f, line));
    EXPECT_EQ(f.host().FailReports().size(), 4u);
    f.Page(101, 0);
    EXPECT_EQ(f.host().FailReports().size(), 4u);
}
