// "Skip MPF KQRS" on the simulated programmer: one partition (blocks 0..99,
// 16 image blocks), an image of 16 blank blocks with two marked pages, and
// socket 4 with bad blocks 7 and 0x1234. Block 0 of every socket holds its
// list page in pages 0..2, the "STAT" page in page 3 and the image from page
// 4; socket 4's logical block 7 sits in block 8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpSettings.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

// Blank image with logical 0 page 4 and logical 7 page 0 marked.
u8 ImageByte(u32 block, u32 page, u32 i) {
    const bool marked = (block == 0 && page == 4) || (block == 7 && page == 0);
    return marked && i < 16 ? (u8)(0x40 + i + block) : 0xFF;
}

TEST(KqrsOnChips, TablesInBlockZeroAndImageAroundTheBadBlocks) {
    chipjob::ChipJob job;
    ASSERT_TRUE(job.Load());
    job.Scheme(237);
    job.Set(bbmtest::QmpSettings({{0, 99, 16}}));
    job.Set(bbmtest::QmpName(KqrsText::kSettingAttribute, 1), 0);
    for (unsigned n = 2; n <= 16; ++n) job.Set(bbmtest::QmpName(KqrsText::kSettingAttribute, n), 0xFFFFFFFFu);
    job.Image(16, ImageByte);
    job.FactoryBad({{0, {7, 0x1234}}});
    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_EQ(up, "");
    const std::string r = job.Run({job.Window()});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.Reports().empty());

    const Bytes socket4 = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x07, 0x12, 0x34, 0x9F, 0x43, 0xFF};
    const Bytes socket4Spare = {0x61, 0x1E, 0x9F, 0xB4, 0x75, 0x21, 0xD5, 0xB8, 0x9C, 0xA0, 0x3A, 0xD8, 0x1F};
    const Bytes empty = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7, 0xFF};
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Bytes list = job.ChipPage(d, 0, 0);
        ASSERT_EQ(list.size(), 2112u);
        const Bytes& head = d == 0 ? socket4 : empty;
        EXPECT_EQ(Bytes(list.begin(), list.begin() + (long)head.size()), head);
        if (d == 0) {
            EXPECT_EQ(Bytes(list.begin() + 2052, list.begin() + 2065), socket4Spare);
        }
        EXPECT_EQ(job.ChipPage(d, 0, 1), list);
        EXPECT_EQ(job.ChipPage(d, 0, 2), list);
        const Bytes stat = job.ChipPage(d, 0, 3);
        const Bytes statHead = {'S', 'T', 'A', 'T', 0x00, (u8)(d == 0 ? 2 : 0), 0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(Bytes(stat.begin(), stat.begin() + 16), statHead);
        std::vector<u32> rest;
        for (u32 p = 4; p < 64; ++p) rest.push_back(p);
        EXPECT_EQ(job.Holds(d, 0, 0, ImageByte, rest), "");
        EXPECT_EQ(job.Holds(d, d == 0 ? 8 : 7, 7, ImageByte), "");
    }
    ASSERT_TRUE(job.Destroy());
    EXPECT_EQ(job.Leaks(), "");
}

}  // namespace
