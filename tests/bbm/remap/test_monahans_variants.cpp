// The Monahans variants and the boot-ROM scheme on the scheme fixture: the
// table page's spare area, the expected on-chip ECC state, the replacements
// counted both ways, the blocks taken out of the data operations, and the
// refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/BCH.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/MonahansEcc.h"
#include "bbm/remap/RemapText.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

const u32 P = 64;
const u32 kMain = 2048;
const char* const kSpare = BadBlockMgr::m_setting_spare_area_type;

void Small(SchemeFixture& g) {
    g.params.dev_blocks = 1024;
    g.params.img_blocks = 1024;
    g.params.blk_bad_max = 40;
}

// The reserve setting each scheme needs.
Settings WithReserve(u32 id, u32 r, Settings s = {}) {
    s.insert(s.begin(), {id == 225 ? BBText::kSettingRbaSize : MonText::kSettingRsvNum, r});
    return s;
}

Bytes TablePage(SchemeFixture& f, unsigned d) {
    const auto r = f.Page(0, P - 1);
    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    return Bytes(r.data[d], r.data[d] + f.PageBytes());
}

u8 ImageByte(const SchemeFixture& f, u32 i) { return SchemeFixture::ImageByte(f.PageOffset(0, P - 1) + i); }

// What the spare area of a table page must hold.
enum SpareKind {
    kImage,        // the image's bytes
    kErasedEcc,    // 16s + 8 .. 16s + 15 erased, the rest the image's
    kSixByte,      // ECC_Monahans_6BYTE at 40 + 6s
    kTwoThree,     // ECC_Monahans_2_3BByte at 40 + 6s
    kBootRomBch,   // the BCH code reversed at 32..61
};

Bytes ExpectedSpare(const Bytes& page, const Bytes& image, SpareKind kind) {
    Bytes spare(image.begin() + kMain, image.end());
    for (u32 s = 0; s < 4; ++s) {
        u8 e[6];
        switch (kind) {
        case kErasedEcc:
            for (u32 i = 8; i < 16; ++i) spare[16 * s + i] = 0xFF;
            break;
        case kSixByte:
            ECC_Monahans_6BYTE(page.data() + 512 * s, e, 1);
            for (u32 i = 0; i < 6; ++i) spare[40 + 6 * s + i] = e[i];
            break;
        case kTwoThree:
            ECC_Monahans_2_3BByte(page.data() + 512 * s, e);
            for (u32 i = 0; i < 6; ++i) spare[40 + 6 * s + i] = e[i];
            break;
        default:
            break;
        }
    }
    if (kind == kBootRomBch) {
        u8 e[30];
        CalBootRomEcc(page.data(), e);
        for (u32 k = 0; k < 30; ++k) spare[32 + k] = e[29 - k];
    }
    return spare;
}

TEST(MonahansVariants, TablePageSpareAreaAndOnChipEccState) {
    struct Case {
        u32 id;
        Settings settings;
        SpareKind spare;
        std::vector<std::pair<int, int>> ecc_state;  // block, answer
    } cases[] = {
        {108, {{kSpare, 1}}, kSixByte, {{0, 0}, {5, 0}}},
        {230, {{kSpare, 1}}, kErasedEcc, {{0, 15}, {1023, 15}}},
        {230, {}, kImage, {{0, 15}}},
        {233, {{kSpare, 1}, {MonText::kSettingOmapEccBlkCnt, 3}}, kSixByte, {{0, 0}, {2, 0}, {3, 15}, {900, 15}}},
        {233, {{kSpare, 1}}, kSixByte, {{0, 0}, {1, 15}}},  // the count is 1 when absent
        {233, {{kSpare, 1}, {MonText::kSettingOmapEccBlkCnt, 0}}, kErasedEcc, {{0, 15}, {1, 15}}},
        {233, {{kSpare, 1}, {MonText::kSettingOmapEccBlkCnt, 0xFFFFFFFEu}}, kErasedEcc, {{0, 15}, {1, 15}}},
        {233, {{MonText::kSettingOmapEccBlkCnt, 3}}, kImage, {{0, 0}}},
        {201, {{kSpare, 1}}, kTwoThree, {{0, 0}}},
        {201, {{kSpare, 1}, {MonText::kSettingEccByteSwap, 1}}, kTwoThree, {{0, 0}}},  // x8: in order
        {201, {}, kImage, {{0, 0}}},
        {248, {{kSpare, 1}}, kBootRomBch, {{0, 0}}},
        {248, {}, kImage, {{0, 0}}},
        {225, {}, kBootRomBch, {{0, 0}}},
        {225, {{kSpare, 0}}, kBootRomBch, {{0, 0}}},  // reads no "Spare area"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.id << " case " << (&c - cases));
        SchemeFixture f;
        Small(f);
        f.Build(c.id, WithReserve(c.id, 16, c.settings));
        EXPECT_FALSE(f.Scan({{0, {5, 300}}, {2, {7}}}));
        for (unsigned d : {0u, 1u, 2u}) {
            const Bytes t = TablePage(f, d);
            Bytes image(f.PageBytes());
            for (u32 i = 0; i < image.size(); ++i) image[i] = ImageByte(f, i);
            EXPECT_EQ(t[0], 0x4E);
            EXPECT_EQ(t[1], 0x52);
            for (u32 i = 68; i < kMain; ++i) ASSERT_EQ(t[i], image[i]) << i;
            EXPECT_EQ(Bytes(t.begin() + kMain, t.end()), ExpectedSpare(t, image, c.spare)) << "DUT " << d;
        }
        for (const auto& q : c.ecc_state) EXPECT_EQ(f->QueryExpOnChipECCState(q.first), q.second) << q.first;
    }
}

TEST(MonahansVariants, WideBusCodeOrders) {
    struct Case {
        u32 id;
        Settings settings;
    } cases[] = {
        {201, {{kSpare, 1}}},
        {201, {{kSpare, 1}, {MonText::kSettingEccByteSwap, 1}}},
        {248, {{kSpare, 1}}},
        {225, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.id << " case " << (&c - cases));
        SchemeFixture f;
        Small(f);
        f.params.data_width = 16;
        f.params.mainarea_words = 1024;
        f.params.spare_words = 32;
        f.Build(c.id, WithReserve(c.id, 16, c.settings));
        f.Scan({{0, {5}}});
        const Bytes t = TablePage(f, 0);
        EXPECT_EQ(Bytes(t.begin(), t.begin() + 4), (Bytes{0x52, 0x4E, 0x00, 0x01}));
        // The chip's byte sequence: every pair of the buffer exchanged.
        Bytes chip = t;
        for (size_t i = 0; i < chip.size(); i += 2) std::swap(chip[i], chip[i + 1]);
        const u8* spare = t.data() + kMain;
        if (c.id == 201) {
            const bool inOrder = c.settings.size() == 2;
            for (u32 s = 0; s < 4; ++s) {
                u8 e[6];
                ECC_Monahans_2_3BByte(t.data() + 512 * s, e);
                const Bytes want = inOrder ? Bytes(e, e + 6) : Bytes{e[1], e[0], e[3], e[2], e[5], e[4]};
                EXPECT_EQ(Bytes(spare + 40 + 6 * s, spare + 46 + 6 * s), want) << s;
            }
        } else {
            // 248 codes the chip's byte sequence, 225 the buffer as held; on
            // the chip both read the code reversed from spare byte 32.
            u8 e[30];
            CalBootRomEcc(c.id == 248 ? chip.data() : t.data(), e);
            for (u32 k = 0; k < 30; ++k) EXPECT_EQ(chip[kMain + 32 + k], e[29 - k]) << k;
            EXPECT_EQ(spare[62], ImageByte(f, kMain + 62));
            EXPECT_EQ(spare[63], ImageByte(f, kMain + 63));
        }
    }
}

TEST(BootRom, ReplacementsCountedBothWaysAndTheirBlocksDeselected) {
    struct Case {
        const char* what;
        u32 blocks;
        Settings settings;  // beside "RBA area: Number of blocks" 16
        std::vector<u32> bad;
        std::vector<u32> repl;   // per listed block
        Bytes table;             // bytes 4.. of the table
        std::pair<u32, u32> idle;  // deselected [first, end)
    } cases[] = {
        // The constructor's R (20 of 1000) does not place the area.
        {"downward, no start", 1000, {}, {5, 9, 999}, {998, 997, 996},
         {0x05, 0x00, 0xE6, 0x03, 0x09, 0x00, 0xE5, 0x03, 0xE7, 0x03, 0xFF, 0xFF}, {984, 1000}},
        {"downward, first bad gets the top", 1000, {}, {5}, {999}, {0x05, 0x00, 0xE7, 0x03}, {984, 1000}},
        {"upward from 900", 1024, {{BootRomText::kSettingRsvDirection, 0}, {BBText::kSettingRbaStart, 900}},
         {5, 901}, {900, 902}, {0x05, 0x00, 0x84, 0x03, 0x85, 0x03, 0xFF, 0xFF}, {900, 916}},
        {"downward below a start", 1024, {{BootRomText::kSettingRsvDirection, 1}, {BBText::kSettingRbaStart, 900}},
         {5, 915}, {914, 913}, {0x05, 0x00, 0x92, 0x03, 0x93, 0x03, 0xFF, 0xFF}, {900, 916}},
        {"upward without start", 1000, {{BootRomText::kSettingRsvDirection, 2}}, {5, 981}, {980, 982},
         {0x05, 0x00, 0xD4, 0x03, 0xD5, 0x03, 0xD6, 0x03}, {980, 996}},
        {"start too high for the top", 1024, {{BBText::kSettingRbaStart, 1010}}, {5}, {1023},
         {0x05, 0x00, 0xFF, 0x03}, {1008, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture f;
        f.params.dev_blocks = c.blocks;
        f.params.img_blocks = c.blocks;
        f.params.blk_bad_max = 40;
        f.Build(225, WithReserve(225, 16, c.settings));
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        EXPECT_TRUE(f.host().FailReports().empty());
        for (size_t j = 0; j < c.bad.size(); ++j) {
            if (c.bad[j] >= f->NumBlocksProgGet()) continue;
            EXPECT_EQ(f.Translate(c.bad[j])[1], c.repl[j]) << c.bad[j];
        }
        const Bytes t = TablePage(f, 1);
        EXPECT_EQ(Bytes(t.begin(), t.begin() + 4), (Bytes{0x4E, 0x52, (u8)c.bad.size(), 0x00}));
        EXPECT_EQ(Bytes(t.begin() + 4, t.begin() + 4 + c.table.size()), c.table);
        for (u32 b = 0; b < c.blocks; ++b)
            ASSERT_EQ(f.host().Selected(1, b), b < c.idle.first || b >= c.idle.second) << b;
    }
}

TEST(BootRom, ReplacementBeyondItsAreaFailsTheSocket) {
    // Upward from 1020 the area is cut at the chip's end: four blocks.
    for (bool answer : {true, false}) {
        SchemeFixture f;
        Small(f);
        f.host().Config().fail_report_answer = answer;
        f.Build(225, WithReserve(225, 16, {{BootRomText::kSettingRsvDirection, 0}, {BBText::kSettingRbaStart, 1020}}));
        EXPECT_EQ(f.Scan({{0, {1, 2, 3, 4, 5}}, {3, {6, 7, 8, 9}}}), !answer);
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
        char line[128];
        std::snprintf(line, sizeof line, MonText::kTooManyBadBlocks, 5, 4, 16);
        EXPECT_EQ(f.Events().back(), line);
        EXPECT_EQ(f.Translate(5), (std::array<u32, 4>{5, 5, 5, 5}));
        EXPECT_EQ(f.Translate(9), (std::array<u32, 4>{9, 9, 9, 1023}));
    }
}

TEST(BootRom, NoForceFillAndNoMonahansSettings) {
    for (u32 id : {230u, 225u}) {
        SchemeFixture f;
        Small(f);
        f.params.img_blocks = 400;  // the Monahans replacements below 500 carry no image data
        // "MON: " settings the boot-ROM scheme never reads.
        f.Build(id, WithReserve(id, 16, {{MonText::kSettingForceFillFF, 1}, {MonText::kSettingNextRsvBlk, 500}}));
        f.Scan({{0, {5}}});
        const bool filled = id != 225;
        for (u32 pg : {40u, 62u})
            EXPECT_EQ(f.Page(0, pg).offset[0], filled ? -1 : (long long)f.PageOffset(0, pg)) << id << " " << pg;
        EXPECT_EQ(f.Translate(5)[0], id == 225 ? 1023u : 499u) << id;
    }
}

TEST(MonahansVariants, Refused) {
    struct Case {
        const char* what;
        u32 id;
        Settings settings;
        u32 spare_words;
        const char* message;
    } cases[] = {
        {"225 without R", 225, {}, 64, BootRomText::kMissedRsvNum},
        {"225 with the MON reserve only", 225, {{MonText::kSettingRsvNum, 16}}, 64, BootRomText::kMissedRsvNum},
        {"225 R over chip", 225, {{BBText::kSettingRbaSize, 1025}}, 64, BootRomText::kRsvNumOverRange},
        {"225 table fills main area", 225, {{BBText::kSettingRbaSize, 511}}, 64, MonText::kNoSpaceForTable},
        {"225 small page", 225, {{BBText::kSettingRbaSize, 16}}, 16, MonText::kOnlyLargePage},
        {"230 without R", 230, {}, 64, MonText::kMissedRsvNum},
        {"233 table fills main area", 233, {{MonText::kSettingRsvNum, 511}}, 64, MonText::kNoSpaceForTable},
        {"201 small page", 201, {{MonText::kSettingRsvNum, 16}}, 16, MonText::kOnlyLargePage},
        {"248 next below R", 248, {{MonText::kSettingRsvNum, 16}, {MonText::kSettingNextRsvBlk, 15}}, 64,
         MonText::kNextRsvBlkOverRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeFixture g;
        Small(g);
        g.params.spare_words = c.spare_words;
        const auto e = SchemeFixture::Raised([&] { g.Build(c.id, c.settings); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        EXPECT_EQ(e->message, c.message);
        g.Destroy();
        EXPECT_EQ(g.Leaks(), "");
    }
    // 510 entries still fit a 2048-byte main area.
    SchemeFixture g;
    EXPECT_FALSE(SchemeFixture::Raised([&] { g.Build(225, {{BBText::kSettingRbaSize, 510}}); }).has_value());
}

TEST(MonahansVariants, UnsupportedWidthRaisesOnlyForTheBootRomScheme) {
    for (u32 id : {230u, 225u}) {
        SchemeFixture f;
        Small(f);
        f.params.data_width = 32;
        f.params.mainarea_words = 512;
        f.params.spare_words = 16;
        f.Build(id, WithReserve(id, 16));
        f.DebugClear();
        const auto e = SchemeFixture::Raised([&] { f.Scan({}); });
        if (id == 225) {
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(id));
            EXPECT_EQ(e->message, BootRomText::kWordSize);
        } else {
            EXPECT_FALSE(e.has_value());
            EXPECT_NE(f.Debug().find(MonText::kDbgWordSize), std::string::npos);
        }
    }
}

TEST(MonahansVariants, DebugLinesNameTheClass) {
    struct Case {
        u32 id;
        const char* init;
        const char* dtor;
    } cases[] = {
        {230, MonText::kDbgInitializeInternalEcc, MonText::kDtorInternalEcc},
        {233, MonText::kDbgInitializeInternalEccV2, MonText::kDtorInternalEccV2},
        {201, MonText::kDbgInitializeAtmelEcc, MonText::kDtorAtmelEcc},
        {248, MonText::kDbgInitialize, MonText::kDtor},
        {225, BootRomText::kDbgInitialize, BootRomText::kDtor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeFixture f;
        Small(f);
        f.Build(c.id, WithReserve(c.id, 16));
        char init[128];
        std::snprintf(init, sizeof init, c.init, 1);
        EXPECT_NE(f.Debug().find(init), std::string::npos) << f.Debug();
        f.Scan({{2, {3}}});
        if (c.id == 225) {
            char found[64];
            std::snprintf(found, sizeof found, BootRomText::kDbgBadBlkFound, 1);
            EXPECT_NE(f.Debug().find(found), std::string::npos);
        }
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug(), std::string(c.dtor) + BBText::kDtor);
        EXPECT_EQ(f.Leaks(), "");
    }
}

}  // namespace
