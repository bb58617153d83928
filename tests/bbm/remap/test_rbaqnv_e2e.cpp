// "RBAQNV14" and "RBAQNV25" on the simulated programmer: the table pages and
// blank pages in their layouts, the shifted or replaced user blocks, read
// from the chips after a job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "bbm/mpf/bch_ecc.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;

// Pages in a block of the simulated chip; the tests use P - 1 = 63 as the last page.
const u32 P = 64;
const u32 kMain = 2048;
const u32 kPage = 2112;

// Image block 0 all 0xFF; block b >= 1, page p: 0x40 + 2b + p, with 0xFF as
// the first spare byte (no bad-block mark in the image).
u8 ImageByte(u32 block, u32 page, u32 i) {
    if (block == 0 || i == kMain) return 0xFF;
    // The cast drops all but the low byte, so block 500, page 0 gives 1064 = 0x428, stored as
    // 0x28. Neighbouring blocks differ by 2 on the same page, so a block that lands one place off
    // is noticed.
    return (u8)(0x40 + 2 * block + page);
}

// Low byte first: 0x8192A5A6 becomes A6 A5 92 81.
Bytes LE(const std::vector<u32>& v) {
    Bytes b;
    for (u32 x : v)
        for (int i = 0; i < 4; ++i) b.push_back((u8)(x >> (8 * i)));
    return b;
}

// High byte first: 0x8192A5A7 becomes 81 92 A5 A7.
Bytes BE(const std::vector<u32>& v) {
    Bytes b;
    for (u32 x : v)
        for (int i = 3; i >= 0; --i) b.push_back((u8)(x >> (8 * i)));
    return b;
}

// The page is four chunks of 528 bytes: 512 of data, six of 0xFF, then ten for the code. Table
// byte 512 therefore lands at page offset 528. The table may hold at most 2048 bytes; a shorter
// one leaves zeros behind it.
Bytes ChunkPage(const Bytes& t) {
    Bytes p(kPage, 0x00);
    for (size_t i = 0; i < t.size(); ++i) p[(i / 512) * 528 + i % 512] = t[i];
    for (u32 c = 0; c < 4; ++c) {
        // The six bytes are set before the call because Rs10Ecc is handed their address along with
        // the data.
        std::fill(p.begin() + 528 * c + 512, p.begin() + 528 * c + 518, 0xFF);
        Rs10Ecc(p.data() + 528 * c, p.data() + 528 * c + 512, p.data() + 528 * c + 518);
    }
    return p;
}

// Main area first, spare area after it. Each 512-byte sector has 16 spare bytes, with its code
// from the tenth one on.
Bytes PlainPage(const Bytes& head) {
    Bytes p(kPage, 0x00);
    std::copy(head.begin(), head.end(), p.begin());
    std::fill(p.begin() + kMain, p.end(), 0xFF);
    for (u32 s = 0; s < 4; ++s) {
        Bytes m(p.begin() + 512 * s, p.begin() + 512 * s + 512);
        // The code runs over 521 bytes: the sector and nine 0xFF, the same value as the nine spare
        // bytes in front of the code.
        m.insert(m.end(), 9, 0xFF);
        BchT4M14Ecc(m.data(), p.data() + kMain + 16 * s + 9);
    }
    return p;
}

// Returns an empty string on success, otherwise the skip marker or what failed, so callers must
// test for kSkip before they assert on the result.
std::string RunJob(chipjob::ChipJob& job, u32 scheme, u32 imageBlocks, const chipjob::BadMap& bad) {
    if (!job.Load()) return "no load";
    job.Scheme(scheme);
    job.Set("Check BB Marker In DataFile", 0);
    job.Image(imageBlocks, ImageByte);
    job.FactoryBad(bad);
    std::string r = job.Start();
    if (!r.empty()) return r;
    return job.Run({job.Window()});
}

TEST(RbaQnvOnChips, Qnv14TableInBlock0AndShiftedUserData) {
    chipjob::ChipJob job;
    const std::string r = RunJob(job, 277, 960, {{3, {5, 8191}}});  // socket 1
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    const Bytes blank = ChunkPage({});
    EXPECT_EQ(blank[kMain], 0x00);  // the chip's mark byte: data byte 464 of chunk 3
    struct Socket {
        unsigned d;
        Bytes table;
        u32 replaced;  // physical block of image block 4
    } sockets[] = {
        {3, LE({0x8192A5A6, 2, 8189, 5, 8190}), 8190},
        {2, LE({0x8192A5A6, 0, 8191}), 5},
    };
    for (const Socket& s : sockets) {
        SCOPED_TRACE(testing::Message() << "DUT " << s.d);
        const Bytes page0 = job.ChipPage(s.d, 0, 0);
        EXPECT_EQ(page0, ChunkPage(s.table));
        // The table takes page 0 alone; the other 63 pages must be zero data with valid codes.
        for (u32 pg = 1; pg < P; ++pg) ASSERT_EQ(job.ChipPage(s.d, 0, pg), blank) << pg;
        EXPECT_EQ(job.Holds(s.d, 1, 0, ImageByte), "");
        EXPECT_EQ(job.Holds(s.d, s.replaced, 4, ImageByte), "");
        // User data sits one block up, behind the table block: image block 500 in physical block
        // 501. Block 4 is left out because it was checked against its replacement above.
        for (u32 b : {1u, 3u, 5u, 6u, 500u, 958u})
            EXPECT_EQ(job.Holds(s.d, b + 1, b, ImageByte, {0, 1, P - 1}), "") << b;
    }
}

TEST(RbaQnvOnChips, Qnv25TablesInTheGap) {
    chipjob::ChipJob job;
    // 8191 is bad, so replacements start at 8190: 5 goes to 8190, 1976 to 8189, and the table
    // names 8188 as the next. Bad block 1976 also pushes the first table copy to 1977.
    const std::string r = RunJob(job, 275, 1978, {{3, {5, 1976, 8191}}});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    const Bytes blank = PlainPage({});
    struct Socket {
        unsigned d;
        Bytes table;
        u32 b0, b1;
        u32 repl5;
    } sockets[] = {
        {3, BE({0x8192A5A7, 2, 8188, 5, 8190, 1976, 8189, 0, 0}), 1977, 1983, 8190},
        {2, BE({0x8192A5A7, 0, 8191}), 1976, 1983, 5},
    };
    for (const Socket& s : sockets) {
        SCOPED_TRACE(testing::Message() << "DUT " << s.d);
        for (u32 b : {s.b0, s.b1}) {
            EXPECT_EQ(job.ChipPage(s.d, b, 0), PlainPage(s.table)) << b;
            for (u32 pg : {1u, 2u, P - 1}) EXPECT_EQ(job.ChipPage(s.d, b, pg), blank) << b;
        }
        EXPECT_EQ(job.Holds(s.d, s.repl5, 5, ImageByte), "");
        // Unlike the scheme above, user blocks keep their own numbers; 1975 is the last one before
        // the tables.
        for (u32 b : {1u, 4u, 6u, 1975u}) EXPECT_EQ(job.Holds(s.d, b, b, ImageByte, {0, 1, P - 1}), "") << b;
    }
}

}  // namespace
