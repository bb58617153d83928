// The base of the reserved-area schemes on two small schemes of this test:
// a list-translated one on the rank rule whose table page is built per
// socket, and a map-translated one on the walk whose pages are built after
// the scan; translation before and after the scan, the failed sockets, the
// stop answer, the tables' memory and the table page's hand-out.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "BBSchemeUnit.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/AllocFailHost.h"
#include "bbm/remap/RemapScheme.h"

namespace {

using bbmtest::SchemeFixture;
using Phys = std::array<u32, 4>;

const u32 U = BadBlockMgr::BLOCK_UNMAPPED;
const char kFile[] = "..\\RemapSchemeTest";
const char kNoMemory[] = "no memory for the test scheme";
const u32 kReserve = 8;  // the top 8 blocks

void Small(SchemeFixture& f) {
    f.params.dev_blocks = 256;
    f.params.img_blocks = 256;
    f.params.blk_bad_max = 20;
}

// Both test schemes: the reserve at the top, table page at (1, 0) holding
// the list's replacements as bytes, the socket's line "fail <d>".
template <RemapScheme::Translation T>
class TestRemap : public RemapScheme {
public:
    static constexpr RemapLayout kLayout = {
        kFile,
        T,
        T == kByList ? kReplInHost : kReplInHeap,
        T == kByList ? u8{0xFF} : u8{0x00},
        kNoMemory,
        T == kByList ? kPageOfEachRemappedSocket : kPagesOfAllAfterScan,
    };
    explicit TestRemap(const BB_SCHEME_ARGS& a) : RemapScheme(a, kLayout) {}

    void Initialize() override {
        BadBlockMgr::Initialize();
        ReserveDeselect(m_dev_blocks - kReserve, m_dev_blocks);
        TablesTake(m_blk_bad_max + 1);
    }
    u32 NumBlocksProgGet() override { return m_dev_blocks - kReserve; }

    std::vector<u32> built;  // sockets whose page was built, in order

protected:
    ReserveArea Reserve() const override {
        return ReserveArea(m_dev_blocks - kReserve, m_dev_blocks, ReserveArea::kDownward);
    }
    bool ReplacementsChoose(u32 d, char* line, size_t size) override {
        bool ok = true;
        if (T == kByList) {
            ok = ReplacementsByRank(d, NumBlocksProgGet());
        } else {
            const ReserveArea area = Reserve();
            ReserveArea::Walk walk(area, List(d));
            const u32 placed = ReplacementsByWalk(d, walk, NumBlocksProgGet() - 1);
            for (u32 j = 0; j < List(d).size(); ++j)
                if (List(d)[j] < NumBlocksProgGet() && j >= placed) ok = false;
            if (ok) {
                OneToOne(d);
                for (u32 j = 0; j < List(d).size(); ++j) BlockMap(d)[List(d)[j]] = Repl(d)[j];
            }
        }
        if (!ok) std::snprintf(line, size, "fail %u", (unsigned)d);
        return ok;
    }
    void TablePageBuild(u32 d) override {
        built.push_back(d);
        for (u32 j = 0; j < List(d).size(); ++j) TablePage(d)[j] = (u8)Repl(d)[j];
    }
    bool IsTablePage(u32 block, u32 page) const override { return block == 1 && page == 0; }
};

using ListScheme = TestRemap<RemapScheme::kByList>;
using MapScheme = TestRemap<RemapScheme::kByBlockMap>;

BadBlockMgr* ConstructList(BadBlockMgr::BB_SCHEME_PARAMS* p) { return BBSchemeNew<ListScheme>(p); }
BadBlockMgr* ConstructMap(BadBlockMgr::BB_SCHEME_PARAMS* p) { return BBSchemeNew<MapScheme>(p); }

TEST(RemapScheme, ByListTranslatesListedBlocksToTheirReplacements) {
    SchemeFixture f;
    Small(f);
    f.BuildFrom(ConstructList);
    for (u32 b = 240; b < 256; ++b) EXPECT_EQ(f.host().Selected(1, b), b < 248) << b;
    EXPECT_EQ(f.Translate(5), (Phys{5, 5, 5, 5}));  // 1:1 before the scan
    EXPECT_FALSE(f.Scan({{0, {5, 9}}, {2, {7, 255}}}));
    EXPECT_EQ(f.Translate(5), (Phys{255, 5, 5, 5}));
    EXPECT_EQ(f.Translate(9), (Phys{254, 9, 9, 9}));
    EXPECT_EQ(f.Translate(7), (Phys{7, 7, 254, 7}));
    EXPECT_EQ(f.As<ListScheme>().built, (std::vector<u32>{0, 1, 2, 3}));
    // A listed reserve block gets a replacement of its own as well.
    EXPECT_EQ(f.Translate(255), (Phys{255, 255, 253, 255}));
    // Beyond the chip: error 40 with the scheme's file.
    const auto e = SchemeFixture::Raised([&] { f.Translate(256); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, kFile);
    // A reserve wholly bad: its blocks keep no replacement and lead nowhere.
    EXPECT_FALSE(f.Scan({{1, {248, 249, 250, 251, 252, 253, 254, 255}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    EXPECT_EQ(f.Translate(5), (Phys{5, 5, 5, 5}));
    const auto none = SchemeFixture::Raised([&] { f.Translate(250); });
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->code, 40u);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(RemapScheme, ByBlockMapHasNoBlockBeforeTheScanAndBeyondTheChip) {
    SchemeFixture f;
    Small(f);
    f.BuildFrom(ConstructMap);
    EXPECT_EQ(f.Translate(5), (Phys{U, U, U, U}));
    EXPECT_FALSE(f.Scan({{1, {5, 255, 9}}}));
    EXPECT_EQ(f.Translate(5), (Phys{5, 254, 5, 5}));  // 255 passed over
    EXPECT_EQ(f.Translate(9), (Phys{9, 253, 9, 9}));
    EXPECT_EQ(f.Translate(256), (Phys{U, U, U, U}));
    // Pages after the scan, of every socket.
    EXPECT_EQ(f.As<MapScheme>().built, (std::vector<u32>{0, 1, 2, 3}));
}

TEST(RemapScheme, SocketThatCannotBeBuiltIsFailedWithItsLineAndTranslatedOneToOne) {
    for (bool byMap : {false, true}) {
        SchemeFixture f;
        Small(f);
        f.BuildFrom(byMap ? ConstructMap : ConstructList);
        std::vector<u32> many;
        for (u32 b = 1; b <= 9; ++b) many.push_back(b);
        EXPECT_FALSE(f.Scan({{2, many}, {0, {4}}}));
        ASSERT_EQ(f.host().FailReports().size(), 1u) << byMap;
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);
        EXPECT_EQ(f.host().FailReports()[0].op, 6u);
        EXPECT_EQ(f.Events().back(), "fail 2");
        EXPECT_EQ(f.Translate(4), (Phys{255, 4, 4, 4})) << byMap;
        for (u32 l : {1u, 9u}) EXPECT_EQ(f.Translate(l)[2], l) << byMap;
        const std::vector<u32> pages = byMap ? std::vector<u32>{0, 1, 2, 3} : std::vector<u32>{0, 1, 3};
        EXPECT_EQ(byMap ? f.As<MapScheme>().built : f.As<ListScheme>().built, pages);
    }
}

TEST(RemapScheme, FrameworkFailuresAndTheStopAnswer) {
    for (bool byMap : {false, true}) {
        sim::HostConfig cfg;
        cfg.fail_report_answer = false;
        SchemeFixture f(cfg);
        Small(f);
        f.params.blk_bad_max = 3;
        f.BuildFrom(byMap ? ConstructMap : ConstructList);
        // Too many for the framework: it stops the power-up; all sockets 1:1.
        EXPECT_TRUE(f.Scan({{1, {3, 4, 5, 6, 7}}, {0, {4}}}));
        EXPECT_EQ(f.Translate(4), (Phys{4, 4, 4, 4})) << byMap;
        // The socket's own failure answered false stops it as well.
        EXPECT_TRUE(f.Scan({{3, {1, 2, 3}}, {2, {250, 251, 252, 253}}}));
    }
    // The framework's failed socket, when the host goes on, stays 1:1 and is
    // reported once.
    for (bool byMap : {false, true}) {
        SchemeFixture f;
        Small(f);
        f.params.blk_bad_max = 3;
        f.BuildFrom(byMap ? ConstructMap : ConstructList);
        EXPECT_FALSE(f.Scan({{1, {3, 4, 5, 6, 7}}, {0, {4}}}));
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.Translate(4), (Phys{255, 4, 4, 4})) << byMap;
    }
}

TEST(RemapScheme, TablePageGoesToEachSocketAtTheTablesPlace) {
    SchemeFixture f;
    Small(f);
    f.BuildFrom(ConstructList);
    f.Scan({{3, {5, 6}}});
    const auto t = f.Page(1, 0);
    EXPECT_EQ(t.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(t.offset[d], -2);
    EXPECT_EQ(t.data[3][0], 255);
    EXPECT_EQ(t.data[3][1], 254);
    EXPECT_EQ(t.data[3][2], 0xFF);  // the layout's fill byte
    EXPECT_EQ(t.data[0][0], 0xFF);
    const auto other = f.Page(1, 1);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(other.offset[2], (long long)f.PageOffset(1, 1));
}

TEST(RemapScheme, RefusedBufferRaisesTheLayoutsTextAndGivesBackWhatItTook) {
    // List: a replacement table and a page per socket in the host; map: a
    // block map and a page per socket (the replacements in the heap).
    for (bool byMap : {false, true}) {
        for (int allowed = 0; allowed < 8; ++allowed) {
            SchemeFixture f;
            Small(f);
            remaptest::AllocFailHost host(allowed);
            f.params.api_p = &host;
            const auto e = SchemeFixture::Raised([&] { f.BuildFrom(byMap ? ConstructMap : ConstructList); });
            ASSERT_TRUE(e.has_value()) << allowed;
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, kFile);
            EXPECT_EQ(e->message, kNoMemory);
            f.Destroy();
            EXPECT_EQ(host.LiveBuffers(), 0u) << allowed;
        }
        SchemeFixture f;
        Small(f);
        remaptest::AllocFailHost host(8);
        f.params.api_p = &host;
        EXPECT_FALSE(SchemeFixture::Raised([&] { f.BuildFrom(byMap ? ConstructMap : ConstructList); }).has_value());
        EXPECT_EQ(host.LiveBuffers(), 8u);
        f.Destroy();
        EXPECT_EQ(host.LiveBuffers(), 0u);
    }
}

}  // namespace
