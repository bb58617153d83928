// "None_IgnoreBB": identity translation, bad blocks dropped per socket,
// block 0 always written, the map's bounds and its host memory.
#include <gtest/gtest.h>

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"

namespace {

using bbmtest::SchemeFixture;
using Phys = std::array<u32, 4>;

// The format takes the block first and then the socket number, which runs opposite to the DUT
// index: DUT 3 is socket 1.
std::string Drop(int block, int socket) {
    char b[64];
    std::snprintf(b, sizeof b, BBText::kDropBlock, block, socket);
    return b;
}

TEST(BBMgr_None_IgnoreBB, BadBlockPagesGoNowhereOnThatSocketOnly) {
    SchemeFixture f;
    f.Build(273);
    // False means the check does not ask to stop. DUT 1 has two bad blocks here, so block 0 and an
    // ordinary block are both covered on one socket.
    EXPECT_FALSE(f.Scan({{3, {7}}, {0, {0}}, {1, {0, 12}}}));
    EXPECT_TRUE(f.host().FailReports().empty());  // not even for block 0

    f.DebugClear();
    auto p0 = f.Page(7, 0);
    EXPECT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    const long long off = (long long)f.PageOffset(7, 0);
    // An offset of -1 tells that this DUT gets no data for the page. The mode has to be per DUT,
    // because one common offset could not leave out DUT 3 alone.
    EXPECT_EQ(p0.offset, (std::array<long long, 4>{off, off, off, -1}));
    auto p5 = f.Page(7, 5);
    EXPECT_EQ(p5.offset[3], -1);
    EXPECT_EQ(p5.offset[0], (long long)f.PageOffset(7, 5));
    // Pages 0 and 5 were both dropped, but the log holds a single line, so a block is logged once
    // and not once per page.
    EXPECT_EQ(f.Debug(), Drop(7, 1));  // page 0 only

    auto b0 = f.Page(0, 0);  // bad on DUT 0 and 1, written everywhere
    EXPECT_EQ(b0.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(b0.offset[0], 0);
    EXPECT_EQ(b0.offset[1], 0);
    auto g = f.Page(8, 0);
    EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_COMMON);

    // A bad block translates to physical 0 on its own socket only, so 0 in the result means
    // "dropped" for any logical block other than 0.
    EXPECT_EQ(f.Translate(7), (Phys{7, 7, 7, 0}));
    EXPECT_EQ(f.Translate(12), (Phys{12, 0, 12, 12}));
    EXPECT_EQ(f.Translate(8), (Phys{8, 8, 8, 8}));

    // The reading form keeps the image page for every socket.
    u8* data = nullptr;
    // The window starts at block 7, so page 0 of that block must be the window's first byte,
    // although block 7 is bad on DUT 3.
    ImagePageInfo& w = f.Window(7, 1);
    f->PageDataGetRead(7, 0, data, w);
    EXPECT_EQ(data, w.beg_data_p);
}

TEST(BBMgr_None_IgnoreBB, MapStartsAsIdentityAndIsRebuiltPerPowerUp) {
    SchemeFixture f;
    f.Build(273);
    for (u32 l : {1u, 7u, 8191u}) EXPECT_EQ(f.Translate(l), (Phys{l, l, l, l}));
    f.Scan({{2, {7}}});
    // The entry of DUT 2 is now 0. The next scan must put back 7, or a mark from the previous
    // devices would drop good data on the new ones.
    EXPECT_EQ(f.Translate(7)[2], 0u);
    f.Scan({{1, {9}}});  // new devices: 7 is good again
    EXPECT_EQ(f.Translate(7), (Phys{7, 7, 7, 7}));
    EXPECT_EQ(f.Translate(9), (Phys{9, 0, 9, 9}));
}

TEST(BBMgr_None_IgnoreBB, BlocksBeyondTheDeviceAreUnmapped) {
    SchemeFixture f;
    f.params.dev_blocks = 64;
    f.params.img_blocks = 80;
    f.Build(273);
    f.Scan({{0, {5, 70}}});  // a reported block beyond the device is ignored
    // The device limit of 64 applies to programming, with no reserve for bad blocks; reading still
    // covers the 80 image blocks.
    EXPECT_EQ(f->NumBlocksProgGet(), 64u);
    EXPECT_EQ(f->NumBlocksReadGet(), 80u);
    EXPECT_EQ(f.Translate(63), (Phys{63, 63, 63, 63}));
    const u32 u = BadBlockMgr::BLOCK_UNMAPPED;
    EXPECT_EQ(f.Translate(64), (Phys{u, u, u, u}));
    EXPECT_EQ(f.Translate(70), (Phys{u, u, u, u}));
    auto p = f.Page(70, 1);
    // Block 70 was reported bad on DUT 0, yet its page is served to all sockets, because the block
    // lies beyond the 64 that the map tracks.
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_COMMON);
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST(BBMgr_None_IgnoreBB, MarkerOffsetOption) {
    SchemeFixture f;
    f.Build(273, {{BBText::kSettingBBMarkerOffset, 1}});
    EXPECT_EQ(f.marker_offset, 48u);
    f.params.mainarea_words = 512;
    // With 512 main-area words the marker option is refused, although this Build passes no
    // settings of its own.
    auto e = f.Raised([&] { f.Build(273); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, bbmtest::UnitFile(273));
    EXPECT_EQ(e->message, BBText::kInvalidBBMarkerOffset);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(BBMgr_None_IgnoreBB, MapsAreHostMemoryGivenBackAtDestruction) {
    SchemeFixture f;
    f.Build(273);
    EXPECT_EQ(f.host().LiveBuffers(), 4u);
    // One map per DUT with a 4-byte entry for each of 8192 blocks: 4 * 4 * 8192 = 131072 bytes.
    EXPECT_EQ(f.host().LiveBufferBytes(), 4u * 4 * 8192);
    // Initialize may run more than once on one object, so it must reuse the maps; taking new ones
    // would raise the count to 8.
    f->Initialize();  // again: the maps are kept
    EXPECT_EQ(f.host().LiveBuffers(), 4u);
    f.Scan({{0, {3}}});
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug(), std::string(BBText::kDtorNoneIgnoreBB) + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
