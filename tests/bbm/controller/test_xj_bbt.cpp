// "Skip_XJ_BBT" (227) and "Skip_XJ_BBT_MPF" (244): the two-copy bad-block
// tables in the two highest good blocks, with a 16-bit Hamming code per 256
// main bytes, and the data blocks by the plain skip or the QMP partitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/BBMgr_Skip_XJ_BBT.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MpfText.h"
#include "support/ChipJob.h"

namespace {

using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

// Checks the two bad-block table copies of schemes 227 and 244, and how each scheme places its
// data blocks around them. The tests build a scheme, scan a bad list per socket and compare the
// table pages with those from HeaderPage and StatePage. Both helpers take their codes from
// NAND_m_Ecc1Calculate, the function under test, so it is held to fixed answers in a test of its
// own. Partitions supplies the settings that scheme 244 needs before Build, and the last test
// repeats the main checks on chip contents.
const u32 kXj = 227;
const u32 kXjMpf = 244;
const u32 N = 8192;
const u32 kPage = 2112;

Bytes PageOf(const u8* p) { return Bytes(p, p + kPage); }

// The table pages as the format gives them, built here byte by byte.
Bytes HeaderPage(u32 copy, u32 count) {
    // The codes are computed last, since they cover the main bytes set before them. The whole
    // header lies in the first 256-byte chunk, so the copy number and the count change only the
    // code at 2048; the other seven chunks stay all 0xFF. Spare bytes from 2064 on are left 0xFF.
    Bytes p(kPage, 0xFF);
    for (u32 i = 0; i < 31; ++i) p[i] = 0;
    p[0] = 'B', p[1] = 'B', p[2] = 'T';
    p[8] = (u8)copy;
    p[13] = 2;
    PutLE32(&p[16], count);
    for (u32 m = 0; m < 8; ++m) PutLE16(&p[2048 + 2 * m], NAND_m_Ecc1Calculate(&p[256 * m]));
    return p;
}
Bytes StatePage(const std::vector<u32>& bad) {
    Bytes p(kPage, 0xFF);
    // Two bits per block, four blocks per byte, the lowest block in the lowest bits; a bad block
    // has both bits cleared. Block 300 is byte 75, bits 0 and 1, which gives 0xFC. 8192 blocks
    // fill the 2048 main bytes exactly, so a higher block number would run into the spare. A block
    // listed twice changes nothing.
    for (u32 b : bad) p[b / 4] = (u8)(p[b / 4] & ~(3u << (2 * (b % 4))));
    for (u32 m = 0; m < 8; ++m) PutLE16(&p[2048 + 2 * m], NAND_m_Ecc1Calculate(&p[256 * m]));
    return p;
}

Settings Partitions(const std::vector<chipjob::Partition>& parts) {
    Settings s;
    char name[48];
    // All 16 partitions are written, the unused ones with start and end 0xFFFFFFFF and length 0. A
    // list longer than 16 would be cut off here without notice.
    for (unsigned j = 0; j < 16; ++j) {
        const bool used = j < parts.size();
        const char* fields[4] = {"QMP Partition %u Start", "QMP Partition %u End", "QMP Partition %u Length",
                                 "QMP Partition %u Attribute"};
        const u32 values[4] = {used ? parts[j].start : 0xFFFFFFFFu, used ? parts[j].end : 0xFFFFFFFFu,
                               used ? parts[j].len : 0u, 0u};
        for (unsigned k = 0; k < 4; ++k) {
            // Setting names count partitions from 1. The four fields go in the order start, end,
            // length, attribute, and RefusesPartitionSettings relies on that order when it removes
            // one by index.
            std::snprintf(name, sizeof name, fields[k], j + 1);
            s.push_back({name, values[k]});
        }
    }
    return s;
}

TEST(XjHamming, KnownAnswers) {
    struct Case {
        const char* name;
        Bytes chunk;
        u16 code;
    };
    Bytes last3f(256, 0xFF);
    // 0x3F clears bits 6 and 7 of byte 255, which are bit addresses 2046 and 2047. The two differ
    // only in the lowest address bit, so the low eleven bits of the code are 0x001.
    last3f[255] = 0x3F;
    Bytes header(256, 0xFF);
    for (u32 i = 0; i < 31; ++i) header[i] = 0;
    // These are the first 256 bytes of HeaderPage(0, 3), so 0x0078 is also the code expected at
    // offset 2048 of a real header page.
    header[0] = 'B', header[1] = 'B', header[2] = 'T', header[13] = 2, header[16] = 3;
    Bytes oneBit(256, 0x00);
    oneBit[0] = 0x01;  // address 0: only Q0 and Q1
    Bytes high(256, 0x00);
    high[255] = 0x80;  // address 2047: P0..P10, bit 15 from P1..P10
    const Case cases[] = {
        {"all FF", Bytes(256, 0xFF), 0x0000},
        {"all 00", Bytes(256, 0x00), 0x0000},
        {"FF ... 3F", last3f, 0x1001},
        {"header with count 3", header, 0x0078},
        {"bit 0", oneBit, 0xB000},
        {"bit 2047", high, 0x07FF},
    };
    for (const auto& c : cases) EXPECT_EQ(NAND_m_Ecc1Calculate(c.chunk.data()), c.code) << c.name;
}

TEST(XjBbt, TablesInTheTwoHighestGoodBlocks) {
    SchemeFixture f;
    f.Build(kXj);
    EXPECT_EQ(f.marker_offset, 48u);
    EXPECT_EQ(f->NumBlocksProgGet(), N);
    EXPECT_FALSE(f.Scan({{0, {5, 300, 8191}}, {1, {8190}}}));
    auto& s = f.As<BBMgr_XJ_BBT>();
    // Copy 0 takes the highest good block and copy 1 the next good one below. With 8191 bad,
    // socket 0 uses 8190 and 8189; with 8190 bad, socket 1 uses 8191 and 8189.
    const u32 copy0[4] = {8190, 8191, 8191, 8191};
    const u32 copy1[4] = {8189, 8189, 8190, 8190};
    const std::vector<u32> bad[4] = {{5, 300, 8191}, {8190}, {}, {}};
    for (u32 d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        // The top two logical blocks run downwards: N - 1 leads to copy 0 and N - 2 to copy 1.
        EXPECT_EQ(f.Translate(N - 1)[d], copy0[d]);
        EXPECT_EQ(f.Translate(N - 2)[d], copy1[d]);
        EXPECT_EQ(s.TableBlock(d, 0), copy0[d]);
        for (u32 c = 0; c < 2; ++c) {
            // The table pages are numbered 2 * copy + page, so 0 and 1 are the header and state
            // page of copy 0, and 2 and 3 those of copy 1.
            EXPECT_EQ(PageOf(s.TablePage(d, 2 * c)), HeaderPage(c, (u32)bad[d].size()));
            EXPECT_EQ(PageOf(s.TablePage(d, 2 * c + 1)), StatePage(bad[d]));
        }
    }
    // The edge case's bytes, as they stand.
    const u8* h = s.TablePage(0, 0);
    EXPECT_EQ(Bytes(h + 16, h + 20), Bytes({3, 0, 0, 0}));
    EXPECT_EQ(GetLE16(h + 2048), 0x0078);
    const u8* t = s.TablePage(0, 1);
    // Block 5 is byte 1, bits 2 and 3, hence 0xF3. Block 8191 is byte 2047, bits 6 and 7, hence
    // 0x3F.
    EXPECT_EQ(t[1], 0xF3);
    EXPECT_EQ(t[75], 0xFC);
    EXPECT_EQ(t[2047], 0x3F);
    // No bad blocks: all FF, every code 00 00.
    EXPECT_EQ(PageOf(s.TablePage(2, 1)), [] {
        Bytes p(kPage, 0xFF);
        for (u32 i = 2048; i < 2064; ++i) p[i] = 0;
        return p;
    }());
    // Copy 1 differs in header byte 8 and the code of that chunk only.
    const Bytes a = PageOf(s.TablePage(0, 0)), b = PageOf(s.TablePage(0, 2));
    for (u32 i = 0; i < kPage; ++i)
        if (i != 8 && i != 2048 && i != 2049) {
            ASSERT_EQ(a[i], b[i]) << i;
        }
    EXPECT_NE(a[8], b[8]);
    // The data blocks by the plain skip.
    EXPECT_EQ(f.Translate(5)[0], 6u);
    // Block 5 shifts logical 299 to 300, which is bad itself, so it ends on 301.
    EXPECT_EQ(f.Translate(299)[0], 301u);
    EXPECT_EQ(f.Translate(5)[1], 5u);
    f.Destroy();
    EXPECT_NE(f.Debug().find(XjBbtText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(XjBbt, TablePagesPerSocketOtherPagesFromTheImage) {
    SchemeFixture f;
    f.Build(kXj);
    f.Scan({{3, {7}}});
    auto& s = f.As<BBMgr_XJ_BBT>();
    struct Case {
        u32 block, page;
        int wsPage;  // -1: the image page
    };
    // Only pages 0 and 1 of the two table blocks come from the tables. The other pages of those
    // blocks still carry the image, as does block 7, although it is bad on one socket.
    const Case cases[] = {{N - 1, 0, 0}, {N - 1, 1, 1}, {N - 2, 0, 2}, {N - 2, 1, 3},
                          {N - 1, 2, -1}, {N - 2, 63, -1}, {7, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.block) + "/" + std::to_string(c.page));
        const auto r = f.Page(c.block, c.page);
        if (c.wsPage < 0) {
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
            EXPECT_EQ(r.offset[0], (long long)f.PageOffset(c.block, c.page));
            continue;
        }
        ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        // Pointers are compared, not bytes: Page must hand out the table page itself and not a
        // copy of it.
        for (u32 d = 0; d < 4; ++d) EXPECT_EQ(r.data[d], s.TablePage(d, (u32)c.wsPage));
    }
}

TEST(XjBbt, UnusedTopBlocksDeselectedAndUnmapped) {
    SchemeFixture f;  // maximum bad blocks 160
    f.Build(kXj);
    f.Scan({});
    // With 160 blocks kept back, data ends at 8031. Blocks 8032 to 8189 are neither data nor
    // table, so they must be deselected and unmapped, while 8190 and 8191 stay in use.
    for (u32 b : {0u, N - 161}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {N - 160, N - 3}) {
        EXPECT_FALSE(f.host().Selected(1, b)) << b;
        EXPECT_EQ(f.Translate(b)[0], BadBlockMgr::BLOCK_UNMAPPED) << b;
    }
    EXPECT_TRUE(f.host().Selected(1, N - 2));
    EXPECT_TRUE(f.host().Selected(1, N - 1));
}

// A socket whose last data block reaches the lower table block fails, and
// that block is not written.
TEST(XjBbt, DataMeetingTheTablesFailsTheSocket) {
    SchemeFixture f;
    f.params.blk_bad_max = 4;  // data blocks 0..8187
    f.Build(kXj);
    // Both sockets have their tables on 8190 and 8189. Two bad data blocks push logical 8187 to
    // 8189 on socket 1, onto copy 1; with one bad block it lands on 8188 and just fits.
    EXPECT_FALSE(f.Scan({{0, {10, 8191}}, {1, {10, 20, 8191}}}));
    EXPECT_EQ(f.Translate(8187)[0], 8188u);
    EXPECT_EQ(f.Translate(8187)[1], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(8186)[1], 8188u);
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
    EXPECT_EQ(f.host().FailReports()[0].op, 6u);
    // The mask counts from bit 0 and has bit 1 set, while the text says socket 3. Messages of this
    // scheme number the sockets the other way round, here 4 - 1.
    EXPECT_EQ(f.Events().back(), "Data block 8187 on 8189 meets the BB-table blocks on socket 3");
}

struct Refusal {
    const char* name;
    u32 mainWords, width, blocks, workspace;
    u32 code;
    const char* message;
};

TEST(XjBbt, RefusesGeometryAndSmallWorkspace) {
    // Each row changes one value of an accepted setup, so its refusal has a single cause. The
    // tables need 4 sockets * 4 pages * 2112 bytes = 33792 bytes, and the last row is one byte
    // short.
    const Refusal cases[] = {
        {"4096-byte main area", 4096, 8, N, 32u << 20, 553, XjBbtText::kGeometry},
        {"16-bit bus", 2048, 16, N, 32u << 20, 553, XjBbtText::kGeometryBus},
        {"16384 blocks", 2048, 8, 16384, 32u << 20, 553, XjBbtText::kGeometryBlocks},
        {"workspace of 33791 bytes", 2048, 8, N, 33791, 545, KqrsText::kWorkspaceTooSmall},
    };
    for (u32 id : {kXj, kXjMpf}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(id));
            sim::HostConfig cfg;
            cfg.workspace_bytes = c.workspace;
            SchemeFixture f(cfg);
            f.params.mainarea_words = c.mainWords;
            f.params.data_width = c.width;
            f.params.dev_blocks = f.params.img_blocks = c.blocks;
            const auto e = SchemeFixture::Raised([&] { f.Build(id, Partitions({{0, 99, 90}})); });
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, c.code);
            EXPECT_EQ(e->file, bbmtest::UnitFile(id));
            EXPECT_EQ(e->message, c.message);
            // A refused build must still give back whatever it had taken, so the leak check runs
            // on this path too.
            f.Destroy();
            EXPECT_EQ(f.Leaks(), "");
        }
    }
}

TEST(XjBbtMpf, PartitionMapsAndTheSameTables) {
    SchemeFixture f;
    // Each triple is start, end and image length. The first partition spans blocks 0 to 9 but
    // selects only 0 to 3; its other six blocks are spares for bad ones.
    f.Build(kXjMpf, Partitions({{0, 9, 4}, {10, 29, 6}, {100, 8000, 7000}}));
    for (u32 b : {0u, 3u, 10u, 15u, 100u, 7099u, N - 2, N - 1}) EXPECT_TRUE(f.host().Selected(1, b)) << b;
    for (u32 b : {4u, 9u, 16u, 99u, 7100u, N - 3}) EXPECT_FALSE(f.host().Selected(1, b)) << b;
    EXPECT_FALSE(f.Scan({{0, {2, 11, 8191}}, {1, {1, 2, 3, 4, 5, 6}}}));
    EXPECT_EQ(f.Translate(2)[0], 3u);
    // Each partition skips on its own: bad block 2 shifts logical 2 to 3, but the next partition
    // starts again at 10 without a shift.
    EXPECT_EQ(f.Translate(10)[0], 10u);
    EXPECT_EQ(f.Translate(11)[0], 12u);
    EXPECT_EQ(f.Translate(N - 1)[0], 8190u);
    EXPECT_EQ(f.Translate(N - 2)[0], 8189u);
    auto& s = f.As<BBMgr_XJ_BBT>();
    EXPECT_EQ(PageOf(s.TablePage(0, 0)), HeaderPage(0, 3));
    EXPECT_EQ(PageOf(s.TablePage(0, 3)), StatePage({2, 11, 8191}));
    // Partition 0 of DUT 1 holds six bad blocks and six spare blocks: fine;
    // a seventh is one too many.
    EXPECT_TRUE(f.host().FailReports().empty());
    // Partition 0 has ten blocks and needs four. Seven bad blocks leave three, so the socket
    // fails.
    EXPECT_FALSE(f.Scan({{1, {1, 2, 3, 4, 5, 6, 7}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
    EXPECT_EQ(f.Events().back(), "Not enough blocks in partition 0 on DUT3 \n");
    f.Destroy();
    EXPECT_NE(f.Debug().find(XjBbtText::kDtorMpf), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(XjBbtMpf, RefusesPartitionSettings) {
    struct Case {
        const char* name;
        Settings settings;
        std::string message;
    };
    Settings noAttribute = Partitions({{0, 9, 4}});
    // Index 3 is the attribute of partition 1. The case shows that a setting left out raises an
    // error and gets no default.
    noAttribute.erase(noAttribute.begin() + 3);
    const Case cases[] = {
        {"end past the device", Partitions({{0, 8192, 4}}), "Partition End Address exceeds device size."},
        {"start past the device", Partitions({{8193, 0xFFFFFFFFu, 4}}), "Partition Start Address is invalid value."},
        {"length past the device", Partitions({{8000, 8191, 300}}), "Partition Length is invalid value."},
        {"attribute missing", noAttribute, "Missing parameter: QMP Partition 1 Attribute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture f;
        const auto e = SchemeFixture::Raised([&] { f.Build(kXjMpf, c.settings); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(kXjMpf));
        if (!c.message.empty()) {
            EXPECT_EQ(e->message, c.message);
        }
    }
}

// ---- on the chips: the marks at spare byte 48

// A page of a factory-bad block whose mark sits at spare byte 48.
chipjob::ChipPages MarksAt48(unsigned d, const std::vector<u32>& blocks) {
    chipjob::ChipPages pages;
    Bytes p(kPage, 0xFF);
    // The mark goes into the first two pages of the block; everything else on them is 0xFF, so
    // only this byte can give the block away as bad.
    p[2048 + 48] = 0x00;
    for (u32 b : blocks)
        for (u32 pg : {0u, 1u}) pages[d][{b, pg}] = p;
    return pages;
}

// The spare stays 0xFF, so programming image data never puts a mark at spare byte 48. The main
// bytes mix block, page and offset: block 2, page 3, byte 5 gives 14 + 9 + 5 = 28.
u8 ImageByte(u32 block, u32 page, u32 i) { return i >= 2048 ? 0xFF : (u8)(block * 7 + page * 3 + i); }

// Both schemes: 244 with one partition of blocks 0..99 holding 10 image
// blocks, which places these blocks as the plain skip does.
TEST(XjBbtOnChips, TablesAndDataAroundTheMarksAt48) {
    for (u32 id : {kXj, kXjMpf}) {
        SCOPED_TRACE(id);
        chipjob::ChipJob job;
        ASSERT_TRUE(job.Load());
        job.Scheme(id);
        if (id == kXjMpf) job.Set(Partitions({{0, 99, 10}}));
        job.Image(4, ImageByte);
        job.LoadPages(MarksAt48(3, {2, 8191}));
        const std::string s = job.Start();
        if (s == chipjob::kSkip) GTEST_SKIP();
        ASSERT_EQ(s, "");
        // The image has only 4 blocks, so the two table blocks at N - 2 and N - 1 are programmed
        // through a window of their own.
        const std::string r = job.Run({job.Window(), job.OwnWindow(N - 2, 2, ImageByte)});
        if (r == chipjob::kSkip) GTEST_SKIP();
        ASSERT_EQ(r, "");
        EXPECT_TRUE(job.host().FailReports().empty());
        // DUT 3 (socket 1): logical 2 on 3, tables on 8190 and 8189.
        EXPECT_EQ(job.Holds(3, 3, 2, ImageByte), "");
        EXPECT_EQ(job.Holds(3, 1, 1, ImageByte), "");
        EXPECT_EQ(job.ChipPage(3, 8190, 0), HeaderPage(0, 2));
        EXPECT_EQ(job.ChipPage(3, 8190, 1), StatePage({2, 8191}));
        EXPECT_EQ(job.ChipPage(3, 8189, 0), HeaderPage(1, 2));
        EXPECT_EQ(job.ChipPage(3, 8189, 1), StatePage({2, 8191}));
        // Beyond the header and state page, a table block holds the bytes of logical block N - 1,
        // checked here on its third and last page.
        EXPECT_EQ(job.Holds(3, 8190, N - 1, ImageByte, {2, 63}), "");
        // The others: the image in place, the tables on 8191 and 8190.
        for (unsigned d = 0; d < 3; ++d) {
            SCOPED_TRACE(d);
            EXPECT_EQ(job.Holds(d, 2, 2, ImageByte), "");
            EXPECT_EQ(job.ChipPage(d, 8191, 0), HeaderPage(0, 0));
            EXPECT_EQ(job.ChipPage(d, 8190, 1), StatePage({}));
        }
    }
}

}  // namespace
