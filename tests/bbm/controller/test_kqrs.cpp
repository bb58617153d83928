// "Skip MPF KQRS": the list and status pages of every socket in logical block
// 0, their CRC-16 and BCH parity, the placement of logical block 0, the
// workspace and page-size checks and the list's capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/BBText.h"
#include "bbm/Crc.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpSettings.h"
#include "bbm/mpf/bch_ecc.h"

namespace {

using bbmtest::QmpPart;
using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;

const u32 kId = 237;

// The partitions and their attributes (all 0).
Settings Layout(const std::vector<QmpPart>& parts) {
    Settings s = bbmtest::QmpSettings(parts);
    for (unsigned n = 1; n <= 16; ++n) s.push_back({bbmtest::QmpName(KqrsText::kSettingAttribute, n), 0});
    return s;
}
Settings OnePartition() { return Layout({{0, 99, 16}}); }

// The CRC as the format states it, bit by bit.
u32 RefCrc(const u8* b, size_t n) {
    u32 r = 0x4F4E;
    for (size_t i = 0; i < n; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const u32 in = ((u32)b[i] >> bit) & 1u, out = (r >> 15) & 1u;
            r = (r << 1) & 0xFFFFu;
            if (in != out) r ^= 0x8005u;
        }
    return r;
}

Bytes PageOf(const bbmtest::PageResult& r, unsigned d) { return Bytes(r.data[d], r.data[d] + 2112); }

TEST(KqrsCrc, CheckValueOfTheForm) {
    const u8 msg[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(kCrc16P8005Preset4F4E.Compute(msg, 9), 0x2771u);
    EXPECT_EQ(RefCrc(msg, 9), 0x2771u);
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = (u8)(i * 37 + 11);
    EXPECT_EQ(kCrc16P8005Preset4F4E.Compute(data.data(), data.size()), RefCrc(data.data(), data.size()));
}

// The list page's first bytes for a socket's bad blocks, and the status
// page's count.
TEST(Kqrs, ListPagePerSocket) {
    struct Case {
        std::vector<u32> bad;
        Bytes head;  // the list page's first bytes, through the first 0xFF behind the CRC
    };
    const std::vector<Case> cases = {
        {{}, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7, 0xFF}},
        {{5, 300}, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x05, 0x01, 0x2C, 0xE7, 0x29, 0xFF}},
        {{7, 0x1234}, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x07, 0x12, 0x34, 0x9F, 0x43, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad.size());
        SchemeFixture f;
        f.Build(kId, OnePartition());
        ASSERT_FALSE(f.Scan({{2, c.bad}}));
        const auto list = f.Page(0, 0);
        ASSERT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        const Bytes page = PageOf(list, 2);
        EXPECT_EQ(Bytes(page.begin(), page.begin() + (long)c.head.size()), c.head);
        for (u32 i = (u32)c.head.size(); i < 2048; ++i) ASSERT_EQ(page[i], 0xFF) << i;
        // Pages 1 and 2 carry the same list page.
        EXPECT_EQ(PageOf(f.Page(0, 1), 2), page);
        EXPECT_EQ(PageOf(f.Page(0, 2), 2), page);
        // The status page.
        const Bytes stat = PageOf(f.Page(0, 3), 2);
        const u8 n = (u8)c.bad.size();
        const Bytes head = {'S', 'T', 'A', 'T', 0x00, n, 0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0xFF};
        EXPECT_EQ(Bytes(stat.begin(), stat.begin() + 17), head);
        for (u32 i = 1266; i < 1270; ++i) EXPECT_EQ(stat[i], 0x00) << i;
        EXPECT_EQ(stat[1265], 0xFF);
        EXPECT_EQ(stat[1270], 0xFF);
        const u32 crc = RefCrc(stat.data(), 2020);
        EXPECT_EQ(stat[2020], (u8)(crc & 0xFF));
        EXPECT_EQ(stat[2021], (u8)(crc >> 8));
        EXPECT_EQ(stat[2022], 0xFF);
        // Every sector's parity at spare 4 + 14 k, the other spare bytes 0xFF.
        for (const Bytes* p : {&page, &stat}) {
            for (u32 k = 0; k < 4; ++k) {
                u8 ecc[13];
                BchT8M13Ecc(p->data() + 512 * k, ecc);
                EXPECT_EQ(Bytes(p->begin() + 2052 + 14 * k, p->begin() + 2065 + 14 * k), Bytes(ecc, ecc + 13)) << k;
            }
            for (u32 i : {2048u, 2049u, 2050u, 2051u, 2065u, 2079u, 2093u, 2107u, 2108u, 2111u})
                EXPECT_EQ((*p)[i], 0xFF) << i;
        }
        // Another socket keeps the empty list.
        EXPECT_EQ(PageOf(list, 0)[5], 0x00);
        EXPECT_EQ(PageOf(list, 0)[6], 0x34);
        // Page 4 on is the image, for every socket at once.
        const auto img = f.Page(0, 4);
        EXPECT_EQ(img.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(img.offset[0], (long long)f.PageOffset(0, 4));
    }
}

// A sector of 0xFF carries the code's check value: the empty list page's
// sectors 1..3.
TEST(Kqrs, BlankSectorParity) {
    SchemeFixture f;
    f.Build(kId, OnePartition());
    ASSERT_FALSE(f.Scan({}));
    const Bytes page = PageOf(f.Page(0, 0), 1);
    const Bytes known = {0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A};
    for (u32 k = 1; k < 4; ++k)
        EXPECT_EQ(Bytes(page.begin() + 2052 + 14 * k, page.begin() + 2065 + 14 * k), known) << k;
}

// Logical block 0 goes to physical block 0 whether a partition holds it or
// not; the partitions' blocks go around each socket's bad blocks; only block
// 0 and the image parts are selected.
TEST(Kqrs, BlockZeroAndPlacement) {
    struct Case {
        std::vector<QmpPart> parts;
        u32 logical;
        u32 onBadSocket;  // physical block on DUT 1 (bad 12, 13)
        u32 elsewhere;
    };
    const std::vector<Case> cases = {
        {{{0, 99, 16}}, 0, 0, 0},
        {{{0, 99, 16}}, 12, 14, 12},
        {{{10, 99, 16}}, 0, 0, 0},
        {{{10, 99, 16}}, 11, 11, 11},
        {{{10, 99, 16}}, 12, 14, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parts[0].start << " " << c.logical);
        SchemeFixture f;
        f.Build(kId, Layout(c.parts));
        ASSERT_FALSE(f.Scan({{1, {12, 13}}}));
        const auto phys = f.Translate(c.logical);
        EXPECT_EQ(phys[1], c.onBadSocket);
        EXPECT_EQ(phys[0], c.elsewhere);
        EXPECT_EQ(phys[3], c.elsewhere);
        EXPECT_TRUE(f.host().Selected(1, 0));
        EXPECT_TRUE(f.host().Selected(1, c.parts[0].start + 15));
        EXPECT_FALSE(f.host().Selected(1, c.parts[0].start + 16));
        EXPECT_FALSE(f.host().Selected(1, 100));
    }
}

TEST(Kqrs, WorkspaceOfEightPages) {
    struct Case {
        u32 bytes;
        bool accepted;
    };
    for (const Case c : {Case{16896, true}, Case{16895, false}, Case{0, false}}) {
        SCOPED_TRACE(c.bytes);
        sim::HostConfig cfg;
        cfg.workspace_bytes = c.bytes;
        SchemeFixture f(cfg);
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, OnePartition()); });
        if (c.accepted) {
            EXPECT_FALSE(err.has_value());
            EXPECT_FALSE(f.Scan({{3, {5}}}));
            EXPECT_EQ(PageOf(f.Page(0, 3), 3)[5], 0x01);
        } else {
            ASSERT_TRUE(err.has_value());
            EXPECT_EQ(err->code, 545u);
            EXPECT_EQ(err->file, bbmtest::UnitFile(kId));
            EXPECT_EQ(err->message, KqrsText::kWorkspaceTooSmall);
        }
    }
}

TEST(Kqrs, RefusedSettingsAndPages) {
    {
        SchemeFixture f;
        Settings s = OnePartition();
        s.pop_back();  // "QMP Partition 16 Attribute"
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, s); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, "Missing parameter: QMP Partition 16 Attribute");
    }
    {
        SchemeFixture f;
        f.params.mainarea_words = 4096;
        f.params.spare_words = 128;
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, OnePartition()); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 552u);
        EXPECT_EQ(err->file, bbmtest::UnitFile(kId));
        char msg[128];
        std::snprintf(msg, sizeof msg, KqrsText::kPageSizeNotSupported, 4224u);
        EXPECT_EQ(err->message, msg);
    }
    {
        SchemeFixture f;
        const auto err = SchemeFixture::Raised([&] { f.Build(kId, Layout({{0, 99, 16}, {8000, 8191, 200}})); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, QmpText::kLengthInvalid);
    }
}

// A list page holds 1020 bad blocks; a socket with more fails and gets no
// table pages, nothing is written past its page.
TEST(Kqrs, ListCapacity) {
    for (const u32 count : {1020u, 1021u}) {
        SCOPED_TRACE(count);
        SchemeFixture f;
        f.params.blk_bad_max = 1100;
        f.Build(kId, OnePartition());
        std::vector<u32> bad;
        for (u32 i = 0; i < count; ++i) bad.push_back(2000 + i);
        EXPECT_FALSE(f.Scan({{0, bad}, {1, {3}}}));
        const auto list = f.Page(0, 0);
        EXPECT_NE(list.data[1], nullptr);
        char line[128];
        std::snprintf(line, sizeof line, KqrsText::kListTooLong, (int)count, 4, 1020);
        const auto& ev = f.Events();
        const bool posted = std::find(ev.begin(), ev.end(), std::string(line)) != ev.end();
        if (count == 1020) {
            ASSERT_NE(list.data[0], nullptr);
            const Bytes page = PageOf(list, 0);
            EXPECT_EQ(page[4], 0x03);
            EXPECT_EQ(page[5], 0xFC);
            EXPECT_EQ(page[2044], (u8)((2000 + 1019) >> 8));
            EXPECT_EQ(page[2045], (u8)((2000 + 1019) & 0xFF));
            const u32 crc = RefCrc(page.data(), 2046);
            EXPECT_EQ(page[2046], (u8)(crc & 0xFF));
            EXPECT_EQ(page[2047], (u8)(crc >> 8));
            EXPECT_FALSE(posted);
            EXPECT_TRUE(f.host().FailReports().empty());
        } else {
            EXPECT_EQ(list.data[0], nullptr);
            EXPECT_EQ(f.Page(0, 3).data[0], nullptr);
            EXPECT_TRUE(posted);
            ASSERT_EQ(f.host().FailReports().size(), 1u);
            EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u);
        }
        f.Destroy();
        EXPECT_NE(f.Debug().find(KqrsText::kDtor), std::string::npos);
        EXPECT_EQ(f.Leaks(), "");
    }
}

}  // namespace
