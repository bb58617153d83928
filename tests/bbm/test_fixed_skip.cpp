// The fixed-rule skip schemes: the 1000-block zones (21, 54), the
// required-good areas (88, 94), the private area (107), the special marks
// (60, 150), block 0 on its own (254, 228) and the plain-skip registrations
// (23, 181, 192, 251, 278), each against the settings and bad blocks that
// show its rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SpecialMark.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Phys = std::array<u32, 4>;

std::vector<u32> Range(u32 first, u32 count) {
    std::vector<u32> v;
    for (u32 i = 0; i < count; ++i) v.push_back(first + i);
    return v;
}

std::string Format(const char* fmt, int a, int b, int c) {
    char line[160];
    std::snprintf(line, sizeof line, fmt, a, b, c);
    return line;
}

// The socket-fail reports as "op/mask/address/data".
std::vector<std::string> Reports(SchemeFixture& f) {
    std::vector<std::string> r;
    for (const auto& x : f.host().FailReports()) {
        char b[64];
        std::snprintf(b, sizeof b, "%u/0x%X/0x%X/%u", (unsigned)x.op, (unsigned)x.dut_mask, (unsigned)x.address,
                      (unsigned)x.data);
        r.push_back(b);
    }
    return r;
}

// A host whose BufAlloc answers null after `allowed` blocks.
class AllocFailHost : public sim::Host {
public:
    explicit AllocFailHost(int allowed) : m_allowed(allowed) {}
    void* BufAlloc(u32 bytes) override {
        if (m_allowed <= 0) return nullptr;
        --m_allowed;
        return sim::Host::BufAlloc(bytes);
    }

private:
    int m_allowed;
};

// ------------------------------------------------------------ zones (21, 54)

TEST(ZoneSkip, CountsAndPlacesOnCleanChips) {
    struct Case {
        u32 id, img, prog;
        std::vector<std::pair<u32, u32>> map;  // logical -> physical
    } cases[] = {
        {21, 8192, 8001, {{0, 0}, {999, 999}, {1000, 1000}, {1001, 1024}, {2000, 2023}, {2001, 2048}, {8000, 8167}}},
        {21, 500, 500, {{499, 499}}},
        {54, 8192, 8000, {{0, 0}, {999, 999}, {1000, 1024}, {1999, 2023}, {2000, 2048}, {7999, 8167}}},
        {54, 1002, 1002, {{1001, 1025}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeFixture f;
        f.params.img_blocks = c.img;
        f.Build(c.id);
        ASSERT_FALSE(f.Scan({}));
        EXPECT_EQ(f->NumBlocksProgGet(), c.prog);
        EXPECT_EQ(f->NumBlocksReadGet(), c.prog);
        for (const auto& m : c.map) EXPECT_EQ(f.Translate(m.first), (Phys{m.second, m.second, m.second, m.second}));
    }
}

TEST(ZoneSkip, EachZoneStepsOverItsOwnBadBlocksOnly) {
    // DUT 0: 5 in zone 0, 1024 and 1030 in zone 1. DUT 2: 999 and 1030.
    const BadBlocks bad = {{0, {5, 1024, 1030}}, {2, {999, 1030}}};
    struct Case {
        u32 id, logical;
        Phys phys;
    } cases[] = {
        {21, 5, {6, 5, 5, 5}},          {21, 1000, {1001, 1000, 1001, 1000}},
        {21, 1001, {1025, 1024, 1024, 1024}}, {21, 1007, {1032, 1030, 1031, 1030}},
        {54, 999, {1000, 999, 1000, 999}},    {54, 1000, {1025, 1024, 1024, 1024}},
        {54, 1006, {1032, 1030, 1031, 1030}},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.Build(c.id);
        ASSERT_FALSE(f.Scan(bad));
        EXPECT_EQ(f.Translate(c.logical), c.phys) << c.id << " logical " << c.logical;
    }
}

TEST(ZoneSkip, TooManyBadBlocksInAZoneFailTheSocket) {
    struct Case {
        u32 id, img;
        BadBlocks bad;
        std::vector<std::string> lines;    // event-log lines of the zone check
        std::vector<std::string> reports;  // socket-fail reports
    } cases[] = {
        // 21: 22 bad blocks in zone 3 pass, 23 fail; the line names DUT index + 1.
        {21, 8192, {{0, Range(3072, 22)}}, {}, {}},
        {21, 8192, {{1, Range(3072, 23)}}, {"Too many bad blocks in DUT2 (Zone 3: 23 blks)"}, {"6/0x2/0x0/1"}},
        // Only the first zone over the limit is named.
        {21, 8192, {{3, [] {
                           std::vector<u32> v = Range(100, 23);
                           for (u32 b : Range(2048, 23)) v.push_back(b);
                           return v;
                       }()}},
         {"Too many bad blocks in DUT4 (Zone 0: 23 blks)"},
         {"6/0x8/0x0/1"}},
        // 54: a zone of 1000 image blocks holds 24 bad blocks, not 25.
        {54, 1000, {{0, Range(100, 24)}}, {}, {}},
        {54, 1000, {{1, Range(100, 25)}}, {"Too many bad blocks in DUT2 (Zone 0: 25 blks)"}, {"6/0x2/0x0/1"}},
        // Fewer image blocks in the zone leave room for more bad blocks.
        {54, 500, {{1, Range(100, 25)}}, {}, {}},
        {54, 1002, {{2, Range(1030, 24)}}, {}, {}},
        {54, 8192, {{2, Range(7168, 25)}}, {"Too many bad blocks in DUT3 (Zone 7: 25 blks)"}, {"6/0x4/0x0/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " image " + std::to_string(c.img));
        SchemeFixture f;
        f.params.img_blocks = c.img;
        f.Build(c.id);
        EXPECT_FALSE(f.Scan(c.bad));
        std::vector<std::string> lines;
        for (const auto& e : f.Events())
            if (e.rfind("Too many bad blocks in DUT", 0) == 0) lines.push_back(e);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(Reports(f), c.reports);
        // A passing socket keeps every programmed block inside its zone.
        if (c.reports.empty()) {
            const u32 n = f->NumBlocksProgGet();
            for (u32 l = 0; l < n; ++l) {
                const Phys p = f.Translate(l);
                const u32 z = c.id == 21 ? (l == 0 ? 0 : (l - 1) / 1000) : l / 1000;
                for (u32 d = 0; d < 4; ++d) ASSERT_EQ(p[d] / 1024, z) << "logical " << l << " DUT " << d;
            }
        }
    }
}

TEST(ZoneSkip, AFalseAnswerStopsThePowerUp) {
    for (u32 id : {21u, 54u}) {
        sim::HostConfig cfg;
        cfg.fail_report_answer = false;
        SchemeFixture f(cfg);
        f.params.img_blocks = 1000;
        f.Build(id);
        EXPECT_TRUE(f.Scan({{0, Range(10, 25)}})) << id;
    }
}

TEST(ZoneSkip, BuildErrors) {
    struct Case {
        u32 id, dev_blocks, main_words;
        Settings settings;
        const char* message;  // null: no error
        u32 marker_offset;
    } cases[] = {
        {21, 1023, 2048, {}, FixedSkipText::kZonesTooFew, 0},
        {54, 1023, 2048, {}, FixedSkipText::kZonesTooFew, 0},
        {21, 1024, 2048, {}, nullptr, 0},
        {21, 8192, 2048, {{"Bad Block Marker Offset", 1}}, nullptr, 53},
        {21, 8192, 2048, {{"Bad Block Marker Offset", 2}}, nullptr, 0},
        {21, 8192, 512, {{"Bad Block Marker Offset", 1}}, BBText::kInvalidBBMarkerOffset, 0},
        {54, 8192, 2048, {{"Bad Block Marker Offset", 1}}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " dev " + std::to_string(c.dev_blocks));
        SchemeFixture f;
        f.params.dev_blocks = c.dev_blocks;
        f.params.img_blocks = c.dev_blocks;
        f.params.blk_bad_max = 20;
        f.params.mainarea_words = c.main_words;
        f.params.spare_words = c.main_words / 32;
        const auto e = SchemeFixture::Raised([&] { f.Build(c.id, c.settings); });
        if (c.message == nullptr) {
            ASSERT_FALSE(e) << e->message;
            EXPECT_EQ(f.marker_offset, c.marker_offset);
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        EXPECT_EQ(e->message, c.message);
    }
}

TEST(ZoneSkip, TranslationPastTheDeviceIsError40OfTheUnit) {
    for (u32 id : {21u, 54u}) {
        SchemeFixture f;
        f.Build(id);
        f.Scan({{3, Range(7168, 25)}});  // the socket fails; its last block has no place
        const auto e = SchemeFixture::Raised([&] { f.Translate(id == 21 ? 8000 : 7999); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(id));
        EXPECT_FALSE(e->has_message);
    }
}

// ----------------------------------------------- required-good areas (88, 94)

const Settings kRgb0To3 = {{"Required good block area: Start block", 0},
                           {"Required good block area: Number of blocks", 4}};

TEST(RequiredGood, ABadBlockInTheAreaFailsTheSocketAndIsNotListed) {
    struct Case {
        u32 id;
        Settings settings;
        BadBlocks bad;
        std::vector<std::string> reports;
        std::vector<std::pair<u32, Phys>> map;  // logical -> physical
    } cases[] = {
        // Block 3 is in the area 0..3: DUT 1 fails at once, 3 is not stepped
        // over; block 4 is outside: stepped over on DUT 2.
        {94, kRgb0To3, {{1, {3}}, {2, {4}}}, {"6/0x2/0x3800/0"}, {{3, {3, 3, 3, 3}}, {4, {4, 4, 5, 4}}}},
        {94,
         {{"Required good block area: Start block", 8190}, {"Required good block area: Number of blocks", 2}},
         {{0, {8189, 8191}}},
         {"6/0x1/0x1FFF800/0"},
         {{8188, {8188, 8188, 8188, 8188}}, {8189, {8190, 8189, 8189, 8189}}}},
        // Blocks 0 to 9 for 88; one report per socket named in the mask.
        {88, {}, {{0, {9, 10}}, {3, {9}}}, {"6/0x1/0x9800/0", "6/0x8/0x9800/0"}, {{9, {9, 9, 9, 9}}, {10, {11, 10, 10, 10}}}},
        {88, {}, {{2, {0}}}, {"6/0x4/0x800/0"}, {{0, {0, 0, 0, 0}}}},
        {88, {}, {{2, {10, 11}}}, {}, {{10, {10, 10, 12, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeFixture f;
        f.Build(c.id, c.settings);
        EXPECT_FALSE(f.Scan(c.bad));
        EXPECT_EQ(Reports(f), c.reports);
        for (const auto& m : c.map) EXPECT_EQ(f.Translate(m.first), m.second) << "logical " << m.first;
    }
}

TEST(RequiredGood, TheLinesAndTheFoundCount) {
    {
        SchemeFixture f;
        f.Build(94, kRgb0To3);
        EXPECT_NE(f.Debug().find("RequiredGood Block start=#0, Number of Required good block=#4\n"),
                  std::string::npos);
        f.DebugClear();
        f.Scan({{1, {3}}});
        EXPECT_NE(f.Debug().find(Format(FixedSkipText::kRgbBadInArea, 3, 0, 3)), std::string::npos) << f.Debug();
    }
    SchemeFixture f;
    f.Build(88);
    f.Scan({{0, {9, 10}}});
    EXPECT_NE(f.Debug().find(Format(FixedSkipText::kBorvalinBadInArea, 9, 0, 9)), std::string::npos) << f.Debug();
    // The socket's report counts the block it found in the area too.
    bool seen = false;
    for (const auto& e : f.Events())
        if (e.rfind("Skt4 bad blocks= ", 0) == 0) {
            seen = true;
            EXPECT_NE(e.find("< 2> found(only  1 listed)"), std::string::npos) << e;
        }
    EXPECT_TRUE(seen);
}

TEST(RequiredGood, AFalseAnswerStopsThePowerUp) {
    sim::HostConfig cfg;
    cfg.fail_report_answer = false;
    SchemeFixture f(cfg);
    f.Build(88);
    f->NewDevicesNotify();
    EXPECT_EQ(f->ReportBadBlock(0x3, 4), 1);
    EXPECT_EQ(f->ReportBadBlock(0x3, 12), 0);
}

TEST(RequiredGood, BuildErrors) {
    struct Case {
        u32 id;
        Settings settings;
        u32 spare_words;
        const char* message;
    } cases[] = {
        {94, {{"Required good block area: Number of blocks", 4}}, 64, FixedSkipText::kMissedRgbStart},
        {94, {{"Required good block area: Start block", 0}}, 64, FixedSkipText::kMissedRgbNum},
        {94, kRgb0To3, 16, FixedSkipText::kLargePageOnly},
        {88, {}, 16, FixedSkipText::kLargePageOnly},
        {107, {{"Blocks of Private Area", 10}}, 16, FixedSkipText::kLargePageOnly},
        {107, {}, 64, FixedSkipText::kMissedPra},
        // 8192 blocks less at most 160 bad ones.
        {107, {{"Blocks of Private Area", 8033}}, 64, FixedSkipText::kPraOverRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + ": " + c.message);
        SchemeFixture f;
        f.params.spare_words = c.spare_words;
        const auto e = SchemeFixture::Raised([&] { f.Build(c.id, c.settings); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        EXPECT_EQ(e->message, c.message);
    }
}

// ---------------------------------------------------------- private area (107)

TEST(PrivateArea, OnlyTheAreasLogicalBlocksAreProgrammed) {
    struct Case {
        u32 pra, img, prog;
    } cases[] = {{100, 500, 100}, {100, 60, 60}, {8032, 8192, 8032}, {0, 500, 0}};
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.img_blocks = c.img;
        f.Build(107, {{"Blocks of Private Area", c.pra}});
        EXPECT_EQ(f->NumBlocksProgGet(), c.prog) << c.pra;
        EXPECT_EQ(f->NumBlocksReadGet(), c.prog) << c.pra;
        EXPECT_NE(f.Debug().find("Blocks of Private Area=#" + std::to_string(c.pra) + "\n"), std::string::npos);
    }
    // The area's physical end moves up past its bad blocks.
    SchemeFixture f;
    f.params.img_blocks = 500;
    f.Build(107, {{"Blocks of Private Area", 100}});
    f.Scan({{0, {10, 50}}});
    EXPECT_EQ(f.Translate(99), (Phys{101, 99, 99, 99}));
}

// ------------------------------------------------------ special marks (60, 150)

TEST(SpecialMark, Descriptors) {
    struct Case {
        u32 id, width;
        Settings settings;
        std::map<u32, u16> codes;  // entry -> code; every other entry 0
        u32 entries;
    } cases[] = {
        {60, 8, {{"Bad Block Marker Offset", 7}}, {{0, 3}, {5, 3}, {7, 3}, {31, 0x000F}}, 32},
        {60, 8, {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}}, {{0, 3}, {5, 3}, {7, 3}, {31, 0x000F}}, 32},
        {60, 16, {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}}, {{0, 5}, {5, 5}, {7, 5}, {31, 0x000F}}, 32},
        {60, 16, {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 1}}, {{0, 3}, {5, 3}, {7, 3}, {31, 0x000F}}, 32},
        {60, 16, {{"Bad Block Marker Offset", 7}}, {{0, 1}, {5, 1}, {7, 1}, {31, 0x000F}}, 32},
        // Offsets 1 to 4 compare nothing of their own; 30 is the last one.
        {60, 8, {{"Bad Block Marker Offset", 2}}, {{0, 3}, {5, 3}, {31, 0x000F}}, 32},
        {60, 8, {{"Bad Block Marker Offset", 0}}, {{0, 3}, {5, 3}, {31, 0x000F}}, 32},
        {60, 8, {{"Bad Block Marker Offset", 30}}, {{0, 3}, {5, 3}, {30, 3}, {31, 0x000F}}, 32},
        {150, 8, {}, {{5, 3}, {63, 0x000F}}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " width " + std::to_string(c.width));
        SchemeFixture f;
        f.params.data_width = (u8)c.width;
        f.params.mainarea_words = 2048 * 8 / c.width;
        f.params.spare_words = 64 * 8 / c.width;
        f.Build(c.id, c.settings);
        ASSERT_TRUE(f->HasSpecialBBmark());
        const u16* desc = f->GetSpecialBBmark();
        ASSERT_NE(desc, nullptr);
        for (u32 k = 0; k < c.entries; ++k) {
            const auto it = c.codes.find(k);
            EXPECT_EQ(desc[k], it == c.codes.end() ? 0 : it->second) << "entry " << k;
        }
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(SpecialMark, BuildErrors) {
    struct Case {
        u32 id, width;
        Settings settings;
        std::string message;
    } cases[] = {
        {60, 8, {}, "Missing parameter: Bad Block Marker Offset"},
        {60, 8, {{"Bad Block Marker Offset", 31}}, Format(FixedSkipText::kMarkOffsetPastEnd, 31, 0, 0)},
        {60, 8, {{"Bad Block Marker Offset", 1000}}, Format(FixedSkipText::kMarkOffsetPastEnd, 1000, 0, 0)},
        {60, 16, {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 3}},
         Format(FixedSkipText::kMarkMasksInvalid, 3, 0, 0)},
        {60, 32, {{"Bad Block Marker Offset", 7}}, SpecialMarkText::kBadDataWidth},
        {150, 16, {}, SpecialMarkText::kBadDataWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SchemeFixture f;
        f.params.data_width = (u8)c.width;
        f.params.mainarea_words = 2048 * 8 / c.width;
        f.params.spare_words = 64 * 8 / c.width;
        const auto e = SchemeFixture::Raised([&] { f.Build(c.id, c.settings); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        EXPECT_EQ(e->message, c.message);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(SpecialMark, NoHostMemoryForTheDescriptor) {
    for (u32 id : {60u, 150u}) {
        SchemeFixture f;
        AllocFailHost host(0);
        host.SetSetting(BadBlockMgr::m_setting_BB_type, id);
        host.SetSetting("Bad Block Marker Offset", 7);
        f.params.api_p = &host;
        const auto e = SchemeFixture::Raised([&] { f.Build(id); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(id));
        EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
        f.Destroy();
        EXPECT_EQ(host.LiveBuffers(), 0u);
    }
}

// ---------------------------------------------------- block 0 on its own (254, 228)

TEST(BlockZero, LogicalZeroAlwaysOnBlockZero) {
    struct Case {
        u32 id;
        Settings settings;
        BadBlocks bad;
        std::vector<std::string> lines;  // fail lines of the scan
        std::vector<std::pair<u32, Phys>> map;
    } cases[] = {
        // 254: a bad block 0 passes; block 1 is stepped over with it.
        {254, {}, {{0, {0}}, {1, {3}}}, {}, {{0, {0, 0, 0, 0}}, {1, {2, 1, 1, 1}}, {3, {4, 4, 3, 3}}}},
        // ... also inside the required-good area, unlike a bad block 2 there.
        {254, kRgb0To3, {{0, {0}}, {3, {2}}}, {"Bad block in Required good block area on Skt1"}, {{0, {0, 0, 0, 0}}}},
        {254, {}, {{2, Range(100, 161)}}, {"To many bad blocks on Skt2, need:162 blocks"}, {}},
        // 228: a bad block 0 fails the socket, as in the base.
        {228, {}, {{0, {0}}, {1, {3}}}, {"Block 0 is bad on Skt4"}, {{0, {0, 0, 0, 0}}, {3, {4, 4, 3, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeFixture f;
        f.Build(c.id, c.settings);
        EXPECT_FALSE(f.Scan(c.bad));
        std::vector<std::string> lines;
        for (const auto& e : f.Events())
            if (e.find("on Skt") != std::string::npos) lines.push_back(e);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(f.host().FailReports().size(), c.lines.size());
        for (const auto& m : c.map) EXPECT_EQ(f.Translate(m.first), m.second) << "logical " << m.first;
    }
}

TEST(BlockZero, EraseByTheSchemeFor254Only) {
    SchemeFixture f;
    f.Build(254);
    EXPECT_TRUE(f->NeedBBMStyleErase());
    f.Build(228);
    EXPECT_FALSE(f->NeedBBMStyleErase());
}

// ------------------------------------------- plain-skip registrations

TEST(PlainSkipRegistrations, LayOutAsSkipBadBlocks) {
    struct Case {
        u32 id;
        std::string dtor;        // the destructor lines before the framework's
        std::string error_file;  // the file of error 40
    } cases[] = {
        {23, FixedSkipText::kDtorMerrow, "..\\BBMgr_Merrow_Nav_Skip"},
        {181, BBText::kDtorSkip, "..\\BBMgr_Skip"},
        {192, FixedSkipText::kDtorMonahansEcc, "..\\BBMgr_Skip_Monahans_ECC"},
        {251, std::string(FixedSkipText::kDtorBch24) + BBText::kDtorSkip, "..\\BBMgr_Skip"},
        {278, BBText::kDtorSkip, "..\\BBMgr_Skip"},
    };
    std::mt19937 rng(2106);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        for (int round = 0; round < 3; ++round) {
            BadBlocks bad;
            for (unsigned d = 0; d < 4; ++d) {
                const u32 n = rng() % 40;
                for (u32 i = 0; i < n; ++i) bad[d].push_back(1 + rng() % 8191);
                std::sort(bad[d].begin(), bad[d].end());
                bad[d].erase(std::unique(bad[d].begin(), bad[d].end()), bad[d].end());
            }
            // What "Skip Bad Blocks" answers, then the registration.
            struct Answers {
                bool stop = false;
                std::vector<std::string> reports;
                u32 prog = 0, read = 0;
                std::vector<Phys> phys;
            };
            auto answers = [&bad](u32 id) {
                SchemeFixture f;
                f.Build(id);
                Answers a;
                a.stop = f.Scan(bad);
                a.reports = Reports(f);
                a.prog = f->NumBlocksProgGet();
                a.read = f->NumBlocksReadGet();
                for (u32 l = 0; l < a.prog; ++l) a.phys.push_back(f.Translate(l));
                return a;
            };
            const Answers ref = answers(1);
            const Answers got = answers(c.id);
            EXPECT_EQ(got.stop, ref.stop);
            EXPECT_EQ(got.reports, ref.reports);
            EXPECT_EQ(got.prog, ref.prog);
            EXPECT_EQ(got.read, ref.read);
            EXPECT_TRUE(got.phys == ref.phys) << "round " << round;
        }
        SchemeFixture f;
        f.params.blk_bad_max = 2;
        f.Build(c.id);
        f.Scan({{1, {9, 8100}}});
        const auto e = SchemeFixture::Raised([&] { f.Translate(8190); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->file, c.error_file);
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug(), c.dtor + BBText::kDtor);
        EXPECT_EQ(f.Leaks(), "");
    }
}

// Every scheme of the family prints its own line once, then the framework's.
TEST(FixedSkipSchemes, DestructorLines) {
    const std::pair<u32, const char*> cases[] = {
        {60, FixedSkipText::kDtorBBMark},     {21, FixedSkipText::kDtor1000},   {54, FixedSkipText::kDtor1000v2},
        {88, FixedSkipText::kDtorBorvalin},   {94, FixedSkipText::kDtorRgb},    {107, FixedSkipText::kDtorPra},
        {150, FixedSkipText::kDtorCastimer},
    };
    for (const auto& c : cases) {
        SchemeFixture f;
        Settings s = kRgb0To3;
        s.push_back({"Bad Block Marker Offset", 7});
        s.push_back({"Blocks of Private Area", 10});
        f.Build(c.first, s);
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug(), std::string(c.second) + BBText::kDtor) << c.first;
        EXPECT_EQ(f.Leaks(), "");
    }
    const std::pair<u32, const char*> derived[] = {{254, FixedSkipText::kDtorCheckImageEcc},
                                                   {228, FixedSkipText::kDtorOmap4}};
    for (const auto& c : derived) {
        SchemeFixture f;
        f.Build(c.first);
        f.DebugClear();
        f.Destroy();
        EXPECT_EQ(f.Debug(), std::string(c.second) + BBText::kDtorSkip + BBText::kDtor) << c.first;
    }
}

}  // namespace
