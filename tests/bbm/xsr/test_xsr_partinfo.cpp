// The partition information of the XSR volumes: the numbered partition
// settings read up to the first one missing, the count of table entries, the
// conversion of byte counts to blocks and the count field of the page.
#include <gtest/gtest.h>

#include <algorithm>

#include "XsrTestUtil.h"
#include "bbm/gbbm/GbbmV2.h"

namespace {

using namespace xsrtest;
using bbmtest::SchemeFixture;
using gbbmtest::Fmt;

size_t Count(const std::vector<std::string>& v, const std::string& s) { return (size_t)std::count(v.begin(), v.end(), s); }

std::vector<Part> Starts(std::vector<u32> starts) {
    std::vector<Part> parts;
    for (u32 i = 0; i < starts.size(); ++i) parts.push_back({i + 1, 0x10 + i, starts[i], 50 + i});
    return parts;
}

struct ReaderCase {
    const char* name;
    std::vector<Part> parts;
    u32 read;    // partitions read whole
    u32 num;     // table entries
    bool lines;  // the count line and the last-partition line
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, ReadsUpToTheFirstMissingSetting) {
    const ReaderCase& c = GetParam();
    for (u32 id : {kIdPiaRfs, kIdGbbm2Xsr}) {
        SCOPED_TRACE(id);
        SchemeFixture f;
        f.Build(id, XsrSettings(gbbmtest::Areas(), c.parts));
        const XsrPartInfo& p = dynamic_cast<GbbmV2Scheme*>(f.scheme())->PartInfoGet();
        EXPECT_EQ(p.ReadCountGet(), c.read);
        EXPECT_EQ(p.PartitionNumGet(), c.num);
        for (u32 i = 0; i < c.read; ++i) {
            EXPECT_EQ(p.m_id[i], c.parts[i].id);
            EXPECT_EQ(p.m_length[i], c.parts[i].length);
        }
        const std::string count = Fmt(GbbmText::kLogPartCount, (int)c.read);
        EXPECT_EQ(Count(f.Events(), count), c.lines ? 1u : 0u);
        if (c.lines) {
            const Part last = c.read ? c.parts[c.read - 1] : Part{0, 0, 0, 0};
            EXPECT_EQ(Count(f.Events(), Fmt(GbbmText::kLogLastPart, (int)c.read, last.id, last.attribute,
                                            last.start, last.length)),
                      1u);
        }
        EXPECT_NE(f.Debug().find(Fmt(GbbmText::kPartNumDebug, (int)c.num)), std::string::npos);
        // Both pages carry the count; the scan builds them.
        ASSERT_FALSE(f.Scan({}));
        const u8* page = dynamic_cast<GbbmV2Scheme*>(f.scheme())->GeneratedPageGet(0, GBBM_KIND_PART_INFO);
        EXPECT_EQ(GetLE32(page + 12), c.num);
    }
}

std::vector<Part> ThirtyOne(u32 firstStart) {
    std::vector<Part> parts;
    for (u32 i = 0; i < 31; ++i) parts.push_back({i + 1, 0, i == 0 ? firstStart : 10 * i, 10});
    return parts;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, Reader,
    ::testing::Values(
        ReaderCase{"Three", kThreeParts, 3, 3, true},
        // Partition 2 lacks only its length: its ID and start are read, not counted.
        ReaderCase{"LengthMissing", {{1, 0, 0, 100}, {2, 7, 100, kAbsent}, {3, 0, 200, 5}}, 1, 1, true},
        ReaderCase{"IdMissing", {{1, 0, 0, 100}, {kAbsent, 0, 100, 100}}, 1, 1, true},
        ReaderCase{"None", {}, 0, 0, true},
        ReaderCase{"TwoZeroStarts", Starts({0, 0, 200}), 3, 2, true},
        // 1 + nonzero starts would name a partition that was not read.
        ReaderCase{"FirstAboveZero", Starts({5, 10}), 2, 2, true},
        ReaderCase{"AllThirtyOne", ThirtyOne(0), 31, 31, false},
        // 1 + 31 nonzero starts: never more entries than the table holds.
        ReaderCase{"ThirtyOneNonzero", ThirtyOne(3), 31, 31, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XsrPartInfo, AHalfReadPartitionStaysOutOfTheTable) {
    SchemeFixture f;
    f.Build(kIdPiaRfs, XsrSettings(gbbmtest::Areas(), {{1, 0, 0, 100}, {2, 7, 100, kAbsent}}));
    auto* s = dynamic_cast<GbbmV2Scheme*>(f.scheme());
    EXPECT_EQ(s->PartInfoGet().m_id[1], 2u);  // read, not counted
    EXPECT_EQ(s->PartInfoGet().m_start[1], 100u);
    ASSERT_FALSE(f.Scan({}));
    const Bytes page(s->GeneratedPageGet(0, GBBM_KIND_PART_INFO), s->GeneratedPageGet(0, GBBM_KIND_PART_INFO) + 2048);
    EXPECT_EQ(page, PartPage(kXsrPartInfoTag, {{1, 0, 0, 100}}, 0xFF, 2048));
}

TEST(XsrPartInfo, ByteCountsBecomeBlocks) {
    // 64 pages of 2048 main bytes: 131072 bytes a block, the remainder dropped.
    for (u32 format : {0u, 1u}) {
        SchemeFixture f;
        f.Build(kIdPiaRfs, XsrSettings(gbbmtest::Areas(), {{9, 3, 262144, 300000}}, format));
        ASSERT_FALSE(f.Scan({}));
        const XsrPartEntry e = dynamic_cast<GbbmV2Scheme*>(f.scheme())->PartitionTableGet()[0];
        EXPECT_EQ(e.id, 9u);
        EXPECT_EQ(e.attribute, 3u);
        EXPECT_EQ(e.start, format ? 2u : 262144u);
        EXPECT_EQ(e.length, format ? 2u : 300000u);
    }
}

TEST(XsrPartInfo, TheFormatSettingIsRequiredWhenThePagesAreBuilt) {
    SchemeFixture f;
    bbmtest::Settings s = gbbmtest::AreaSettings(gbbmtest::Areas());
    AddParts(s, kThreeParts);
    f.Build(kIdPiaRfs, s);
    const auto e = SchemeFixture::Raised([&] { f.Scan({}); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(kIdPiaRfs));
    EXPECT_EQ(e->message, gbbmtest::Missing(GbbmText::kSettingPartFormat));
}

TEST(XsrPartInfo, TheXsrSchemePrintsEveryCompletePartition) {
    SchemeFixture f;
    f.Build(kIdGbbm2Xsr, XsrSettings(gbbmtest::Areas(), {{1, 2, 0, 100}, {5, 6, 100, kAbsent}}));
    const std::string dbg = f.Debug();
    EXPECT_NE(dbg.find(Fmt(GbbmText::kPartDebug, 0, 1u, 2u, 0u, 100u)), std::string::npos);
    EXPECT_EQ(dbg.find("m_Partition = 1,"), std::string::npos);
    // "OK1" before and after the partitions.
    const size_t first = dbg.find("OK1\n"), line = dbg.find("m_Partition = 0,");
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, line);
    EXPECT_NE(dbg.find("OK1\n", line), std::string::npos);
}

}  // namespace
