// The generic multiple-partition family: "Generic Multiple Partition" (116),
// "X-Loader Skip" (114), "NFC MPF" (129) and "Marvell File System" (105):
// their selections, special marks, maps, failures and registry entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "RecordingApi.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"

namespace {

using bbmtest::Fmt2;
using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::RecordingApi;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

class GenericMpf : public ::testing::Test {
protected:
    void SetUp() override { f.params.api_p = &rec; }
    void TearDown() override { f.Destroy(); }

    BadBlockMgr& Build(u32 id, const std::vector<QmpPart>& parts) { return f.Build(id, QmpSettings(parts)); }
    void Blocks(u32 n) {
        f.params.dev_blocks = n;
        f.params.img_blocks = n;
    }

    SchemeFixture f;
    RecordingApi rec{f.host()};
};

TEST_F(GenericMpf, SelectsExactlyTheImagePartsWithOneCommit) {
    for (u32 id : {116u, 114u, 129u}) {
        SCOPED_TRACE(id);
        Blocks(256);
        f.host().SelectAll(1, true);
        rec.selection.clear();
        Build(id, {{10, 19, 5}});
        std::vector<std::string> want;
        for (u32 b = 0; b < 256; ++b) want.push_back(RecordingApi::Off(b));
        for (u32 b = 10; b < 15; ++b) want.push_back(RecordingApi::On(b));
        want.push_back("C");
        EXPECT_EQ(rec.selection, want);
        for (u32 b = 0; b < 256; ++b) {
            EXPECT_EQ(f.host().Selected(1, b), b >= 10 && b < 15) << b;
            EXPECT_TRUE(f.host().Selected(0, b)) << "erase selection, block " << b;
        }
        f.Destroy();
    }
}

TEST_F(GenericMpf, MarvellDeselectsTheGapsAndKeepsTheImagePartsAsTheHostHadThem) {
    Blocks(256);
    f.host().Select(1, 12, false);  // the host's own choice inside the image part
    Build(105, {{10, 19, 5}});
    std::vector<std::string> want;
    for (u32 b = 256; b-- > 15;) want.push_back(RecordingApi::Off(b));  // partition 2 unused: the tail
    for (u32 b = 10; b-- > 0;) want.push_back(RecordingApi::Off(b));    // partition 1: the head
    want.push_back("C");
    EXPECT_EQ(rec.selection, want);
    for (u32 b = 0; b < 256; ++b) EXPECT_EQ(f.host().Selected(1, b), b >= 10 && b < 15 && b != 12) << b;
}

TEST_F(GenericMpf, MarvellKeepsTheTailBehindPartitionSixteen) {
    std::vector<QmpPart> parts;
    for (u32 j = 0; j < 16; ++j) parts.push_back({j * 10, j * 10 + 9, 5});
    Build(105, parts);
    EXPECT_EQ(rec.Commits(), 1u);
    for (u32 b = 0; b < 400; ++b) EXPECT_EQ(f.host().Selected(1, b), b % 10 < 5 || b >= 155) << b;
}

TEST_F(GenericMpf, EndOnePastTheDeviceIsRefusedInInitialize) {
    struct {
        u32 id;
        std::string file;
    } cases[] = {{116, GenericMpfText::kHeaderFile}, {114, GenericMpfText::kHeaderFile},
                 {129, GenericMpfText::kHeaderFile}, {105, bbmtest::UnitFile(105)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Blocks(1024);
        auto e = f.Raised([&] { Build(c.id, {{0, 1024, 90}}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, c.file);
        EXPECT_EQ(e->message, SmpText::kEndExceedsDevice);
        f.Destroy();
        ASSERT_FALSE(f.Raised([&] { Build(c.id, {{0, 1023, 90}}); }));
        EXPECT_FALSE(f.Raised([&] { f.Scan({}); }));
        f.Destroy();
    }
}

TEST_F(GenericMpf, StartAndLengthBeyondTheDeviceAreRefused) {
    Blocks(1024);
    // A Start beyond the device with an End of all ones; a Length whose end
    // passes the device (End at the device's last block, Length one more than
    // its size).
    struct {
        QmpPart part;
        const char* message;
    } cases[] = {{{2000, 0xFFFFFFFFu, 5}, QmpText::kStartInvalid}, {{1000, 1023, 25}, QmpText::kLengthInvalid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto e = f.Raised([&] { Build(116, {c.part}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, GenericMpfText::kHeaderFile);
        EXPECT_EQ(e->message, c.message);
        f.Destroy();
    }
}

TEST_F(GenericMpf, OverlappingPartitionsAreRefusedAndHolesAreNot) {
    auto e = f.Raised([&] { Build(116, {{0, 99, 50}, {50, 199, 50}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, GenericMpfText::kHeaderFile);
    EXPECT_TRUE(rec.selection.empty());
    f.Destroy();
    // Partition 2 unused between two used ones: the image parts are selected.
    ASSERT_FALSE(f.Raised([&] { Build(116, {{0, 99, 50}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {200, 299, 50}}); }));
    EXPECT_TRUE(f.host().Selected(1, 249));
    EXPECT_FALSE(f.host().Selected(1, 250));
    // The gap deselection of Marvell needs the used partitions in a run.
    f.Destroy();
    e = f.Raised([&] { Build(105, {{0, 99, 50}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {200, 299, 50}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->file, bbmtest::UnitFile(105));
    EXPECT_EQ(e->message, "QMP Partition 3 is used but QMP Partition 2 is not.");
}

TEST_F(GenericMpf, PartitionOutOfGoodBlocksFailsOnlyItsSocket) {
    for (u32 id : {116u, 105u}) {
        SCOPED_TRACE(id);
        f.host().ClearFailReports();
        f.host().ClearEventLog();
        Build(id, {{10, 19, 9}, {20, 29, 9}});
        EXPECT_FALSE(f.Scan({{1, {12, 13}}, {2, {25}}}));
        EXPECT_EQ(f.Events().back(), Fmt2(SmpText::kNotEnoughBlocks, 0, 3));
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].op, 6u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
        EXPECT_EQ(f.host().FailReports()[0].address, 0u);
        EXPECT_EQ(f.host().FailReports()[0].data, 1u);
        EXPECT_EQ(f.Translate(12), (std::array<u32, 4>{12, 14, 12, 12}));
        EXPECT_EQ(f.Translate(17)[1], 19u);
        EXPECT_EQ(f.Translate(18)[1], kUnmapped);  // no block of partition 2 for it
        EXPECT_EQ(f.Translate(25), (std::array<u32, 4>{25, 25, 26, 25}));
        EXPECT_EQ(f.Translate(5), (std::array<u32, 4>{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
        f.Destroy();
    }
}

struct MarkCase {
    u32 id;
    u32 main;
    bool has;
};

TEST_F(GenericMpf, SpecialMarkIsHandedOutPerScheme) {
    const MarkCase cases[] = {{116, 2048, false}, {114, 2048, false}, {105, 2048, true}, {129, 2048, true},
                              {116, 512, true},   {114, 512, true},   {105, 512, true},  {129, 512, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " main " << c.main);
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.main / 32;
        Build(c.id, {{0, 99, 90}});
        EXPECT_EQ(f->HasSpecialBBmark(), c.has);
        EXPECT_EQ(f->FillBadBlocksWithZeros(), c.id == 129);
        EXPECT_EQ(f->NumBlocksProgGet(), 8192u);
        f.Destroy();
    }
}

TEST_F(GenericMpf, SevenCodeAndNfcDescriptors) {
    const std::vector<u16> seven8 = {3, 0, 0, 0, 0, 3, 15}, seven16 = {1, 0, 0, 0, 0, 1, 15};
    std::vector<u16> nfc8(64, 0), nfc16(64, 0);
    nfc8[0] = 3, nfc8[53] = 3, nfc8[54] = 15;
    nfc16[0] = 1, nfc16[5] = 1, nfc16[6] = 15;
    struct {
        u32 id;
        u8 width;
        const std::vector<u16>* want;
    } cases[] = {{116, 8, &seven8}, {116, 16, &seven16}, {105, 8, &seven8},
                 {105, 16, &seven16}, {129, 8, &nfc8},    {129, 16, &nfc16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " x" << (int)c.width);
        f.params.data_width = c.width;
        f.params.mainarea_words = c.width == 8 ? 2048 : 1024;
        f.params.spare_words = c.width == 8 ? 64 : 32;
        Build(c.id, {{0, 99, 90}});
        const u16* d = f->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::vector<u16>(d, d + c.want->size()), *c.want);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(GenericMpf, BusWidthOtherThan8Or16IsRefused) {
    struct {
        u32 id;
        std::string file;
    } cases[] = {{116, bbmtest::UnitFile(116)}, {105, bbmtest::UnitFile(105)}, {129, bbmtest::UnitFile(129)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        f.params.data_width = 32;
        f.params.mainarea_words = 512;
        auto e = f.Raised([&] { Build(c.id, {{0, 99, 90}}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, c.file);
        EXPECT_EQ(e->message, SpecialMarkText::kBadDataWidth);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(GenericMpf, NoHostMemoryIsRefused) {
    for (u32 id : {116u, 105u, 129u}) {
        for (long from : {0L, 4L}) {  // the first map, the descriptor
            SCOPED_TRACE(testing::Message() << id << " from " << from);
            rec.allocs = 0;
            rec.fail_alloc_from = from;
            auto e = f.Raised([&] { Build(id, {{0, 99, 90}}); });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
            f.Destroy();
            EXPECT_EQ(f.Leaks(), "");
        }
    }
}

TEST_F(GenericMpf, RegistryEntriesAndDestructorLines) {
    struct {
        u32 id;
        const char* name;
        const char* file;
        const char* dtor;
    } cases[] = {
        {26, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF", "BBMgr_QualcommMPF: dtor\n"},
        {116, "Generic Multiple Partition", "..\\BBMgr_GenericMPF", "BBMgr_GenericMPF: dtor\n"},
        {114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip", "BBMgr_GenericMPF: dtor\n"},
        {129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition", "BBMgr_GenericMPF: dtor\n"},
        {105, "Marvell File System", "..\\BBMgr_Marvell", "BBMgr_Marvell: dtor\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        BBSchemeQueryFn fp = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack((int)c.id, &fp));
        void* a = nullptr;
        ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), c.name);
        ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_FILE_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), c.file);
        Build(c.id, {{0, 99, 90}});
        f.DebugClear();
        f.Destroy();
        const std::string dbg = f.Debug();
        EXPECT_EQ(dbg.rfind(std::string(c.dtor) + BBText::kDtorQualcomm, 0), 0u) << dbg;
        EXPECT_EQ(f.Leaks(), "");
    }
}

}  // namespace
