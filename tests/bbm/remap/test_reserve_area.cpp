// The replacement search of the reserved-area schemes: the rank rule and the
// walk, in both directions, and what they answer once the reserve is used up.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/remap/ReserveArea.h"

namespace {

// The view is built from a pointer into t, so a List has to stay alive, and t unchanged, while a
// view or a Walk made from it is in use.
struct List {
    explicit List(std::vector<u32> blocks) {
        for (u32 b : blocks) t.push_back({b, 0});
    }
    BadListView View() const { return BadListView(t.data(), (u32)t.size()); }
    std::vector<BadBlockMgr::BadBlkTable> t;
};

// The end of the range is exclusive and k counts from 1. In 1008..1023 with 1020 and 1023 listed,
// the third free block downward is 1019, as 1020 is passed over. The listed 5 and 9 lie outside
// and shift nothing.
TEST(ReserveArea, RankRuleCountsPastListedBlocks) {
    const List bad({5, 9, 1020, 1023});
    const ReserveArea down(1008, 1024, ReserveArea::kDownward);
    struct Case {
        u32 k, want;
    } cases[] = {{1, 1022}, {2, 1021}, {3, 1019}, {4, 1018}, {14, 1008}};
    for (const auto& c : cases) {
        u32 got = 0;
        ASSERT_TRUE(down.NthFree(bad.View(), c.k, &got)) << c.k;
        EXPECT_EQ(got, c.want) << c.k;
    }
    // The odd start value shows that a refused search leaves the output alone.
    u32 got = 77;
    EXPECT_FALSE(down.NthFree(bad.View(), 15, &got));  // 16 blocks, two of them listed
    EXPECT_FALSE(down.NthFree(bad.View(), 0, &got));
    EXPECT_EQ(got, 77u);

    // Ten blocks with two listed leave eight, so k = 8 reaches the last block, 109, and k = 9
    // fails.
    const ReserveArea up(100, 110, ReserveArea::kUpward);
    const List upBad({100, 102});
    EXPECT_TRUE(up.NthFree(upBad.View(), 1, &got));
    EXPECT_EQ(got, 101u);
    EXPECT_TRUE(up.NthFree(upBad.View(), 2, &got));
    EXPECT_EQ(got, 103u);
    EXPECT_TRUE(up.NthFree(upBad.View(), 8, &got));
    EXPECT_EQ(got, 109u);
    EXPECT_FALSE(up.NthFree(upBad.View(), 9, &got));
}

// Consumed counts passed-over blocks as well as taken ones. Here 1023 and 1021 are skipped, 1022
// and 1020 taken: four consumed, two taken, and Next stands one below the reserve at 1019.
TEST(ReserveArea, WalkCountsConsumedBlocksAndStopsAtTheEdge) {
    const List bad({5, 1021, 1023});
    const ReserveArea area(1020, 1024, ReserveArea::kDownward);
    ReserveArea::Walk w(area, bad.View());
    u32 b = 0;
    ASSERT_TRUE(w.Take(&b));
    EXPECT_EQ(b, 1022u);
    EXPECT_EQ(w.Consumed(), 2u);  // 1023 passed over
    ASSERT_TRUE(w.Take(&b));
    EXPECT_EQ(b, 1020u);
    EXPECT_EQ(w.Consumed(), 4u);
    EXPECT_EQ(w.Next(), 1019u);
    EXPECT_EQ(w.Taken(), 2u);
    EXPECT_TRUE(w.Exhausted());
    b = 77;
    EXPECT_FALSE(w.Take(&b));  // never below the reserve
    EXPECT_EQ(b, 77u);

    // Upward, the used-up walk stands on the exclusive end, 3.
    const ReserveArea up(0, 3, ReserveArea::kUpward);
    const List upBad({1});
    ReserveArea::Walk u(up, upBad.View());
    ASSERT_TRUE(u.Take(&b));
    EXPECT_EQ(b, 0u);
    ASSERT_TRUE(u.Take(&b));
    EXPECT_EQ(b, 2u);
    EXPECT_FALSE(u.Take(&b));
    EXPECT_EQ(u.Next(), 3u);
    EXPECT_EQ(u.Consumed(), 3u);

    // With begin equal to end, the very first Take is refused.
    const ReserveArea empty(10, 10, ReserveArea::kDownward);
    ReserveArea::Walk e(empty, upBad.View());
    EXPECT_FALSE(e.Take(&b));
}

}  // namespace
