// "Qualcomm V2.1 FlashFXPro 4" (279): the job's blocks split between the QMP
// v2.1 child (115) in front and the FlashFX Pro 4.1 child (210) from the last
// partition's Start F, the bad-block reports' routing, the signed header
// pages, the header blocks' selection and the refused layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QmpSettings.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpFxSplit.h"

using bbmtest::QmpPart;
using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

namespace {

const u32 kBlockWords = 2112 * 64;
const Bytes kSignature = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

Settings V21(const std::vector<QmpPart>& parts, u32 offsetBlocks = 0) {
    return bbmtest::QmpV21Settings(parts, offsetBlocks);
}

// Partition 2 from F = 1000 on 8192 blocks: scheme 210 sees 7192 blocks, its
// reserve 7192 * 24 / 1024 = 168, its header blocks 7024 and 7025 (job
// blocks 8024 and 8025).
const Settings kThree = V21({{0, 499, 100}, {500, 999, 100}, {1000, 8191, 7000}});

std::vector<std::string> SchemeLines(SchemeFixture& f) {
    std::vector<std::string> r;
    for (const auto& e : f.Events())
        if (e.rfind(BBText::kSchemeChosen, 0) == 0) r.push_back(e);
    return r;
}

}  // namespace

TEST(QmpFx4, NumberingSplit) {
    SchemeFixture f;
    f.Build(279, kThree);
    EXPECT_EQ(SchemeLines(f), (std::vector<std::string>{"Bad blocking scheme = Qualcomm V2.1 FlashFXPro 4",
                                                         "Bad blocking scheme = Qualcomm Multiple Partition v2.1",
                                                         "Bad blocking scheme = Datalight FlashFX Pro 4.1"}));
    EXPECT_EQ(f->NumBlocksProgGet(), 8026u);
    EXPECT_EQ(f->NumBlocksReadGet(), 8026u);
    // DUT 1 bad 500 (partition 1) and 1500 (210's block 500).
    ASSERT_FALSE(f.Scan({{1, {500, 1500}}}));

    struct Row {
        u32 job;
        QmpFxOwner owner;
        u32 ownerBlock;
        u32 physDut0, physDut1;
    } rows[] = {
        {0, QmpFxOwner::Qmp, 0, 0, 0},
        {499, QmpFxOwner::Qmp, 499, 499, 499},
        {500, QmpFxOwner::Qmp, 500, 500, 501},
        {599, QmpFxOwner::Qmp, 599, 599, 600},
        {1000, QmpFxOwner::Fx, 0, 1000, 1000},
        {1500, QmpFxOwner::Fx, 500, 1500, 8189},  // replaced from 210's reserve, top down
        {8023, QmpFxOwner::Fx, 7023, 8023, 8023},
        {8024, QmpFxOwner::Fx, 7024, 8190, 8190},  // header copy 0: the top good pair
        {8025, QmpFxOwner::Fx, 7025, 8191, 8191},
    };
    for (const Row& r : rows) {
        const QmpFxBlock o = QmpFxSplit(r.job, 1000, 8192);
        EXPECT_EQ(o.owner, r.owner) << r.job;
        EXPECT_EQ(o.block, r.ownerBlock) << r.job;
        const auto phys = f.Translate(r.job);
        EXPECT_EQ(phys[0], r.physDut0) << r.job;
        EXPECT_EQ(phys[1], r.physDut1) << r.job;
    }
    EXPECT_EQ(QmpFxSplit(8192, 1000, 8192).owner, QmpFxOwner::None);
    auto e = f.Raised([&] { f.Translate(8192); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, ChildText::kTranslateOverRange);
    EXPECT_EQ(e->file, bbmtest::UnitFile(279));

    for (int b : {0, 999, 1000, 8025, 8191}) EXPECT_EQ(f->QueryExpOnChipECCState(b), 0) << b;
    // The debug translations after the scan: 1792 and 2048 through scheme 210.
    EXPECT_NE(f.Debug().find(bbmtest::Fmt2(QmpFxText::kDbgTranslated, 1792, 1792)), std::string::npos);
    EXPECT_NE(f.Debug().find(bbmtest::Fmt2(QmpFxText::kDbgTranslated, 2048, 2048)), std::string::npos);

    f.Destroy();
    EXPECT_NE(f.Debug().find(QmpFxText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

// A bad block below F reaches scheme 115 only, one from F on scheme 210 only
// (as block - F); the composite's own report lists both.
TEST(QmpFx4, BadBlockReportsRouted) {
    SchemeFixture f;
    f.Build(279, kThree);
    ASSERT_FALSE(f.Scan({{1, {500}}, {2, {1500}}}));
    EXPECT_EQ(f.Translate(500)[1], 501u);
    EXPECT_EQ(f.Translate(500)[2], 500u);
    EXPECT_EQ(f.Translate(1500)[1], 1500u) << "210 got block 500 of DUT 1";
    EXPECT_EQ(f.Translate(1500)[2], 8189u);
    bool dut1 = false, dut2 = false;
    for (const auto& e : f.Events()) {
        if (e.find("Skt3 bad blocks= ") == 0 && e.find("500") != std::string::npos) dut1 = true;
        if (e.find("Skt2 bad blocks= ") == 0 && e.find("1500") != std::string::npos) dut2 = true;
    }
    EXPECT_TRUE(dut1);
    EXPECT_TRUE(dut2);
}

// F itself is block 0 of scheme 210's chip: a bad F fails that socket.
TEST(QmpFx4, BadFxStartFailsTheSocket) {
    SchemeFixture f;
    f.Build(279, kThree);
    f.Scan({{0, {1000}}});
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
}

// The layout: F = 20, 230 image blocks; scheme 210 sees 8172 blocks
// with 210 image blocks, its reserve 191, its header blocks 19 and 20.
TEST(QmpFx4, HeaderBlocksSelectedWhereTheyAre) {
    SchemeFixture f;
    f.params.img_blocks = 230;
    f.Build(279, V21({{0, 19, 10}, {20, 8191, 300}}));
    EXPECT_EQ(f->NumBlocksProgGet(), 41u);
    // 210's own numbers 19 and 20 keep what scheme 115 left them.
    EXPECT_FALSE(f.host().Selected(1, 19));
    EXPECT_FALSE(f.host().Selected(1, 10));
    EXPECT_TRUE(f.host().Selected(1, 20));
    EXPECT_TRUE(f.host().Selected(1, 9));
    EXPECT_TRUE(f.host().Selected(1, 39));
    EXPECT_TRUE(f.host().Selected(1, 40));

    ASSERT_FALSE(f.Scan({{2, {25}}}));
    for (u32 b : {39u, 40u}) {
        auto p0 = f.Page(b, 0);
        EXPECT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (u32 d = 0; d < 4; ++d) {
            ASSERT_NE(p0.data[d], nullptr);
            EXPECT_EQ(p0.offset[d], -2) << "not the image's page";
            EXPECT_EQ(Bytes(p0.data[d] + 2048, p0.data[d] + 2056), kSignature) << b << " DUT " << d;
            EXPECT_EQ(Bytes(p0.data[d] + 8, p0.data[d] + 12), Bytes({0x2D, 0x1F, 0x00, 0x00}));
        }
        // Pages 1 and up: the image's page of that job block.
        EXPECT_EQ(f.Page(b, 1).offset[0], (long long)f.PageOffset(b, 1));
        EXPECT_EQ(f.Page(b, 63).offset[3], (long long)f.PageOffset(b, 63));
    }
    EXPECT_EQ(f.Page(38, 0).offset[2], (long long)f.PageOffset(38, 0));
    for (u32 block : {41u, 8191u}) {
        auto e = f.Raised([&] { f.Page(block, 0); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
    }
    auto e = f.Raised([&] { f.Page(0, 64); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
}

TEST(QmpFx4, SmallChipPrintsOneDebugTranslation) {
    SchemeFixture f;
    f.params.dev_blocks = 2048;
    f.params.img_blocks = 2048;
    f.Build(279, V21({{0, 499, 100}, {500, 999, 100}, {1000, 2047, 500}}));
    ASSERT_FALSE(f.Scan({}));
    EXPECT_NE(f.Debug().find(bbmtest::Fmt2(QmpFxText::kDbgTranslated, 1792, 1792)), std::string::npos);
    EXPECT_EQ(f.Debug().find("blk 2048,"), std::string::npos);
}

TEST(QmpFx4, LayoutsRefused) {
    const Settings good = V21({{0, 19, 10}, {20, 8191, 300}});
    auto without = [&](const std::string& name) {
        Settings s;
        for (const auto& v : good)
            if (v.first != name) s.push_back(v);
        return s;
    };
    auto with = [&](const std::string& name, u32 value) {
        Settings s = good;
        for (auto& v : s)
            if (v.first == name) v.second = value;
        return s;
    };
    struct Case {
        Settings settings;
        u32 main;
        std::string message;
    } cases[] = {
        {with(Qmp21Text::kSettingMaxPartitions, 0), 2048, "Missing parameter: QMP Partition -1 Start"},
        {without(Qmp21Text::kSettingDataOffset), 2048, "Missing parameter: QMP Data Offset"},
        {without(Qmp21Text::kSettingMaxPartitions), 2048, "Missing parameter: QMP Max Partitions"},
        {with(Qmp21Text::kSettingDataOffset, kBlockWords), 2048,
         "QMP Data Offset of 1 blocks: the FlashFX partition takes no data offset (set 0)."},
        {with("QMP Partition 1 Start", 8192), 2048, "QMP Partition 1 Start 8192 leaves no block of the 8192 for FlashFX."},
        {good, 512, ChildText::kOnly2048},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.img_blocks = 230;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.main / 32;
        auto e = f.Raised([&] { f.Build(279, c.settings); });
        ASSERT_TRUE(e.has_value()) << c.message;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(279));
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "") << c.message;
    }
}
