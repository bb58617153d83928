// Page slots of a chip's store: slots given back are handed out again.
#include "sim/nand/page_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using sim::PageStore;

TEST(PageStore, SlotsGivenBackAreUsedBeforeANewChunk) {
    PageStore store(2112);
    const size_t n = 2 * store.SlotsPerChunk() + 1;
    std::vector<PageStore::Page> pages;
    for (size_t i = 0; i < n; ++i) {
        pages.push_back(store.Allocate());
        std::memset(pages.back().get(), (int)(i & 0xFF), 2112);
    }
    EXPECT_EQ(store.Chunks(), 3u);
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(pages[i][0] == (uint8_t)i && pages[i][2111] == (uint8_t)i) << "slot " << i << " overlaps another";

    // Erase and write again, several times over: the store does not grow.
    for (int round = 0; round < 3; ++round) {
        pages.clear();
        for (size_t i = 0; i < n; ++i) pages.push_back(store.Allocate());
        EXPECT_EQ(store.Chunks(), 3u) << "round " << round;
    }
}

}  // namespace
