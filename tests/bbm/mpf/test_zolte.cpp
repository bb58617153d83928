// "Skip Zolte" (scheme 267): the partition head of each socket, its page
// with the spare tag and BCH-8 parity, the deselection, the contiguity
// check and the refused geometries; the BCH call's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteIO.h"
#include "QmpSettings.h"
#include "RecordingApi.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/mpf/BBMgr_Skip_Zolte.h"
#include "bbm/mpf/PageGeometry.h"
#include "bbm/mpf/bch_ecc.h"

namespace {

using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::RecordingApi;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

typedef std::vector<u8> Bytes;
const u32 kPage = 2112;
const u32 BS = 0x20000;  // 64 pages of 2048 main bytes

// Partitions 1..9 of ten blocks each from block 0, five of them data.
std::vector<QmpPart> NineParts() {
    std::vector<QmpPart> p;
    for (u32 j = 0; j < 9; ++j) p.push_back({10 * j, 10 * j + 9, 5});
    return p;
}

// Only the settings given (the others absent).
Settings Only(const std::vector<QmpPart>& parts) {
    Settings s;
    for (unsigned j = 0; j < parts.size(); ++j) {
        s.push_back({bbmtest::QmpName(QmpText::kSettingStart, j + 1), parts[j].start});
        s.push_back({bbmtest::QmpName(QmpText::kSettingEnd, j + 1), parts[j].end});
        s.push_back({bbmtest::QmpName(QmpText::kSettingLength, j + 1), parts[j].len});
    }
    return s;
}

class Zolte : public ::testing::Test {
protected:
    void SetUp() override { f.params.api_p = &rec; }
    void TearDown() override { f.Destroy(); }
    BBMgr_Skip_Zolte& Build(const std::vector<QmpPart>& parts = NineParts()) {
        f.Build(267, Only(parts));
        return f.As<BBMgr_Skip_Zolte>();
    }
    // Entry j of socket d's head: offset, length, size.
    std::vector<u32> Entry(u32 d, u32 j) {
        const u8* e = f.As<BBMgr_Skip_Zolte>().Head(d) + 8 + 28 * j;
        return {GetLE32(e), GetLE32(e + 4), GetLE32(e + 8)};
    }

    SchemeFixture f;
    RecordingApi rec{f.host()};
};

TEST_F(Zolte, HeadOfContiguousPartitionsWithoutBadBlocks) {
    BBMgr_Skip_Zolte& z = Build();
    EXPECT_EQ(z.BlockSize(), BS);
    EXPECT_FALSE(f.Scan({}));
    const u8* h = z.Head(0);
    EXPECT_EQ(Bytes(h, h + 8), (Bytes{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
    for (u32 j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(Entry(0, j), (std::vector<u32>{10 * j * BS, 5 * BS, 10 * BS}));
        Bytes name(16, 0);
        for (size_t k = 0; ZolteText::kNames[j][k]; ++k) name[k] = (u8)ZolteText::kNames[j][k];
        EXPECT_EQ(Bytes(h + 20 + 28 * j, h + 36 + 28 * j), name);
    }
    EXPECT_EQ(Bytes(h + 260, h + 428), Bytes(168, 0));
    EXPECT_EQ(Entry(0, 1)[0], Entry(0, 0)[2]);
    // Little-endian, byte by byte: entry 1's offset 10 * 0x20000 = 0x00140000.
    EXPECT_EQ(Bytes(h + 36, h + 40), (Bytes{0x00, 0x00, 0x14, 0x00}));
}

TEST_F(Zolte, BadBlockInPartitionTwoShiftsOnlyThatSocketsLaterOffsets) {
    BBMgr_Skip_Zolte& z = Build();
    EXPECT_FALSE(f.Scan({{1, {15}}}));
    EXPECT_EQ(Entry(1, 0), (std::vector<u32>{0, 5 * BS, 10 * BS}));
    EXPECT_EQ(Entry(1, 1), (std::vector<u32>{10 * BS, 5 * BS, 11 * BS}));
    for (u32 j = 2; j < 9; ++j) EXPECT_EQ(Entry(1, j)[0], (10 * j + 1) * BS) << j;
    for (u32 d : {0u, 2u, 3u})
        for (u32 j = 0; j < 9; ++j) EXPECT_EQ(Entry(d, j)[0], 10 * j * BS) << d << " " << j;
    (void)z;
}

TEST_F(Zolte, HeadPageCarriesTheSpareTagAndParityOfEachQuarter) {
    Build();
    EXPECT_FALSE(f.Scan({{2, {33}}}));
    const auto r = f.Page(0, 0);
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    // 512 bytes of 0xFF give this BCH-8 parity.
    const Bytes ffParity = {0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A};
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const Bytes p(r.data[d], r.data[d] + kPage);
        const u8* h = f.As<BBMgr_Skip_Zolte>().Head(d);
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 428), Bytes(h, h + 428));
        EXPECT_EQ(Bytes(p.begin() + 428, p.begin() + 2048), Bytes(1620, 0xFF));
        EXPECT_EQ(p[2048], 0xFF);
        EXPECT_EQ(p[2049], 0x85);
        EXPECT_EQ(p[2050], 0x19);
        u8 sector0[13];
        BchT8M13Ecc(p.data(), sector0);
        EXPECT_EQ(Bytes(p.begin() + 2051, p.begin() + 2064), Bytes(sector0, sector0 + 13));
        for (u32 j = 1; j < 4; ++j) {
            EXPECT_EQ(Bytes(p.begin() + 2048 + 16 * j, p.begin() + 2051 + 16 * j), Bytes(3, 0xFF));
            EXPECT_EQ(Bytes(p.begin() + 2051 + 16 * j, p.begin() + 2064 + 16 * j), ffParity);
        }
    }
    EXPECT_NE(Bytes(r.data[2], r.data[2] + 428), Bytes(r.data[0], r.data[0] + 428));
    // Every other page is the image.
    for (auto bp : {std::pair<u32, u32>{0, 1}, {1, 0}, {5, 7}}) {
        const auto o = f.Page(bp.first, bp.second);
        EXPECT_EQ(o.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(o.offset[0], (long long)f.PageOffset(bp.first, bp.second));
    }
}

TEST_F(Zolte, DeselectsOutsideTheImagePartsWithACommitPerPartitionThenSelectsBlockZero) {
    Build();
    EXPECT_EQ(rec.Commits(), 17u);
    EXPECT_EQ(rec.selection.back(), "C");
    EXPECT_EQ(rec.selection[rec.selection.size() - 2], RecordingApi::On(0));
    for (u32 b = 0; b < 200; ++b) EXPECT_EQ(f.host().Selected(1, b), b < 90 && b % 10 < 5) << b;
    EXPECT_FALSE(f.host().Selected(1, 8191));
}

TEST_F(Zolte, PartitionsThatDoNotFollowOneAnotherAreRefused) {
    std::vector<QmpPart> parts = NineParts();
    parts[2].start = parts[1].end;  // overlaps partition 2 by one block
    auto e = f.Raised([&] { Build(parts); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(267));
    EXPECT_EQ(e->message, ZolteText::kCheckFailed);
    ASSERT_GE(f.Events().size(), 2u);
    EXPECT_EQ(f.Events()[f.Events().size() - 2], ZolteText::kCheckFailed);
    char line[160];
    std::snprintf(line, sizeof line, ZolteText::kNotContiguous, 2, (int)parts[2].start, 1, (int)parts[1].end);
    EXPECT_EQ(f.Events().back(), line);
    EXPECT_TRUE(rec.selection.empty());
}

TEST_F(Zolte, ImagePartPastItsPartitionIsRefused) {
    std::vector<QmpPart> parts = NineParts();
    parts[0].len = 12;  // reaches into partition 2's image part
    auto e = f.Raised([&] { Build(parts); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, "QMP Partition 2 starts inside the image part of QMP Partition 1.");
    EXPECT_TRUE(rec.selection.empty());
}

TEST_F(Zolte, PartitionWithoutAnEndOnTheDeviceFailsTheHead) {
    Build({{0, 9, 5}, {10, 19, 5}});  // partitions 3..9 absent
    auto e = f.Raised([&] { f.Scan({}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(267));
    char msg[200];
    std::snprintf(msg, sizeof msg, ZolteText::kHeadPastDevice, 3u, ZolteText::kHeadEnd, 0xFFFFFFFFu, 4u);
    EXPECT_EQ(e->message, msg);
}

TEST_F(Zolte, NoPartitionsAtAllFailsTheHeadWithAMessage) {
    Build({});
    auto e = f.Raised([&] { f.Scan({}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    char msg[200];
    std::snprintf(msg, sizeof msg, ZolteText::kHeadPastDevice, 1u, ZolteText::kHeadStart, 0xFFFFFFFFu, 4u);
    EXPECT_EQ(e->message, msg);
}

TEST_F(Zolte, OtherGeometriesAreRefused) {
    f.params.mainarea_words = 512;
    f.params.spare_words = 16;
    auto e = f.Raised([&] { Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(267));
    EXPECT_EQ(e->message, MpfPageText::kOnly2048Plus64);
}

TEST_F(Zolte, NoHostMemoryIsRefused) {
    for (long from : {0L, 4L}) {  // the head, the last page buffer
        SCOPED_TRACE(from);
        rec.allocs = 0;
        rec.fail_alloc_from = from;
        auto e = f.Raised([&] { Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(Zolte, RegistryEntryDestructorLinesAndNothingLeft) {
    BBSchemeQueryFn fp = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(267, &fp));
    void* a = nullptr;
    ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "Skip Zolte");
    ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "..\\BBMgr_Skip_Zolte");
    Build();
    EXPECT_NE(f.Debug().find("m_blocksize = 0x20000\n"), std::string::npos);
    EXPECT_FALSE(f.Scan({}));
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug().rfind(std::string(BBText::kDtorSkip) + BBText::kDtorSkip, 0), 0u) << f.Debug();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(ZolteBch, CallsOutsideTheCodeAreRefusedAndLeaveTheOutputAlone) {
    const Bytes data(600, 0x5A);
    // t outside 4, 8 and 12 with a length that fits the count; then lengths
    // that do not fit.
    struct {
        int length, count, t;
    } cases[] = {{516, 13, 5}, {525, 13, 0}, {512, 26, 16}, {511, 13, 8}, {512, 12, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.count << " " << c.t);
        Bytes out(32, 0xEE);
        EXPECT_EQ(bch_ecc(data.data(), c.length, out.data(), c.count, c.t), -1);
        EXPECT_EQ(out, Bytes(32, 0xEE));
    }
    Bytes out(13, 0);
    EXPECT_EQ(bch_ecc(data.data(), 512, out.data(), 13, 8), 0);
}

}  // namespace
