// The per-socket partition maps under the partition models: what a block past
// a partition's end gets, a placement of a model's own, and maps too large
// for the host's sizes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"

namespace {

using bbmtest::SchemeFixture;

const char kFile[] = "..\\PartitionMapsTest";
const char kLine[] = "short %d on %d";
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

// The core with a table set by the test.
class TestMaps : public PartitionMaps {
public:
    TestMaps(FlashProgAPI* api, u32 devBlocks, PastEnd pastEnd)
        : PartitionMaps(api, kFile, devBlocks, kLine, pastEnd) {}
    void Part(u32 j, u32 start, u32 end, u32 len) {
        m_part_start[j] = start;
        m_part_end[j] = end;
        m_part_len[j] = len;
        if (m_part_count <= j) m_part_count = j + 1;
    }
    void Unuse(u32 j) { m_part_start[j] = kUnused; }
    // DUT 0's bad blocks (ascending); the other DUTs have none.
    void Build(const std::vector<u32>& bad) {
        std::vector<BadBlockMgr::BadBlkTable> list;
        for (u32 b : bad) list.push_back({b, 0});
        BadBlockMgr::BadBlkTable* lists[MAX_SOCKET_NUM] = {list.data(), nullptr, nullptr, nullptr};
        const u32 listed[MAX_SOCKET_NUM] = {(u32)list.size(), 0, 0, 0};
        MapBlocks(lists, listed);
    }
    std::array<u32, 4> At(u32 logical) const {
        std::array<u32, 4> phys{};
        Translate(logical, phys.data());
        return phys;
    }
};

// Partition 0 is blocks 10..14 with 3 of data, partition 1 blocks 15..19.
// DUT 0 has three bad blocks in partition 0: its last two logical blocks have
// no good block left there.
TEST(PartitionMaps, BlockPastThePartitionEndRunsOnOrStaysUnmapped) {
    struct Case {
        PartitionMaps::PastEnd past;
        std::array<u32, 5> dut0;  // logical 10..14 on DUT 0
    };
    const Case cases[] = {
        {PartitionMaps::PastEnd::kRunOn, {10, 13, 15, 16, 17}},
        {PartitionMaps::PastEnd::kUnmapped, {10, 13, kUnmapped, kUnmapped, kUnmapped}},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        TestMaps m(&f.host(), 64, c.past);
        m.Part(0, 10, 14, 3);
        m.Part(1, 15, 19, 5);
        m.MapsAlloc();
        m.Build({11, 12, 14});
        for (u32 l = 10; l <= 14; ++l) {
            EXPECT_EQ(m.At(l)[0], c.dut0[l - 10]) << l;
            EXPECT_EQ(m.At(l)[1], l) << l;
        }
        EXPECT_EQ(m.Bad(0, 0), 3u);
        EXPECT_EQ(m.Bad(0, 1), 0u);
        EXPECT_EQ(m.At(9)[0], kUnmapped);
        EXPECT_EQ(m.At(64)[0], kUnmapped);
        EXPECT_EQ(f.Events(), std::vector<std::string>{"short 0 on 4"});
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
        m.MapsFree();
        EXPECT_EQ(f.Leaks(), "");
    }
}

// A model with a placement of its own: each partition filled from its top
// down, reusing the skip placement for its last block only; unused
// partitions are passed.
class TopDownMaps : public TestMaps {
public:
    using TestMaps::TestMaps;
    std::vector<u32> placed;

protected:
    void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override {
        placed.push_back(d * 100 + j);
        SkipPlace(d, End(j), End(j), list, listed);
    }
};

TEST(PartitionMaps, PlacementHookReplacesTheSkipPlacement) {
    SchemeFixture f;
    TopDownMaps m(&f.host(), 64, PartitionMaps::PastEnd::kUnmapped);
    m.Part(0, 0, 4, 2);
    m.Part(2, 20, 29, 5);
    m.Unuse(1);
    m.MapsAlloc();
    m.Build({});
    EXPECT_EQ(m.placed, (std::vector<u32>{0, 2, 100, 102, 200, 202, 300, 302}));
    EXPECT_EQ(m.At(4)[0], 4u);
    EXPECT_EQ(m.At(0)[0], kUnmapped);
    EXPECT_EQ(m.At(29)[3], 29u);
    m.MapsFree();
}

// A map whose byte count does not fit the host's 32-bit size is refused
// before anything is taken.
TEST(PartitionMaps, MapLargerThanTheHostCanAddressIsRefused) {
    SchemeFixture f;
    TestMaps m(&f.host(), 0x40000001u, PartitionMaps::PastEnd::kRunOn);
    auto err = SchemeFixture::Raised([&] { m.MapsAlloc(); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(err->file, kFile);
    EXPECT_EQ(err->message, BBText::kNoEnoughMemory);
    EXPECT_EQ(f.host().LiveBuffers(), 0u);
    EXPECT_EQ(m.Map(0), nullptr);
}

}  // namespace
