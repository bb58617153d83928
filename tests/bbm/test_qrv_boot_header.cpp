// Boot-control header fields and the top placement of the boot-control blocks.
#include <gtest/gtest.h>

#include <vector>

#include "BootHeaderRef.h"
#include "bbm/QRVBootHeader.h"

namespace {

using Bytes = std::vector<u8>;
using List = std::vector<BadBlockMgr::BadBlkTable>;

List Bad(std::initializer_list<u32> blocks) {
    List l;
    for (u32 b : blocks) l.push_back({b, 0});
    return l;
}

TEST(QRVBootHeader, FieldsAreLittleEndianInTheSectorLayout) {
    Bytes page(2112, 0xEE);
    QRVBootHeader::FieldSet(page.data(), QRVBootHeader::kOffSignature, QRVBootHeader::kSignature);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), (Bytes{0xB1, 0xB1, 0x0D, 0x40}));
    EXPECT_TRUE(QRVBootHeader::HasSignature(page.data()));
    page[3] = 0x41;
    EXPECT_FALSE(QRVBootHeader::HasSignature(page.data()));

    QRVBootHeader::FieldSet(page.data(), QRVBootHeader::EntryBlockOffset(15), 0x01020304u);
    EXPECT_EQ(Bytes(page.begin() + 840, page.begin() + 844), (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(QRVBootHeader::Field(page.data(), QRVBootHeader::EntryBlockOffset(15)), 0x01020304u);
    // Entry 8 still lies in sector 0, entry 9 in sector 1.
    EXPECT_EQ(bootref::At(QRVBootHeader::EntryBlockOffset(8)), 96u + 48 * 8 + 8);
    EXPECT_EQ(bootref::At(QRVBootHeader::EntryKindOffset(9)), 96u + 48 * 9 + 4 + 16);
    EXPECT_EQ(QRVBootHeader::kOffBlock, 52u);
    EXPECT_EQ(QRVBootHeader::kOffBadCount, 68u);
}

TEST(TopGoodBlock, CountsGoodBlocksDownFromTheTop) {
    const List bad = Bad({5, 1021, 1023});
    EXPECT_EQ(TopGoodBlock(bad.data(), (u32)bad.size(), 1024, 1), 1022u);
    EXPECT_EQ(TopGoodBlock(bad.data(), (u32)bad.size(), 1024, 2), 1020u);
    EXPECT_EQ(TopGoodBlock(bad.data(), (u32)bad.size(), 1024, 3), 1019u);
    EXPECT_EQ(TopGoodBlock(bad.data(), (u32)bad.size(), 1024, 4), 1018u);
    EXPECT_EQ(TopGoodBlock(nullptr, 0, 1024, 4), 1020u);
    EXPECT_EQ(TopGoodBlock(bad.data(), (u32)bad.size(), 1024, 0), BadBlockMgr::BLOCK_UNMAPPED);
    // Fewer good blocks than asked for.
    const List all = Bad({0, 1, 2});
    EXPECT_EQ(TopGoodBlock(all.data(), 3, 4, 1), 3u);
    EXPECT_EQ(TopGoodBlock(all.data(), 3, 4, 2), BadBlockMgr::BLOCK_UNMAPPED);
}

}  // namespace
