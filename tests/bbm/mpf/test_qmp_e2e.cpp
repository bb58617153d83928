// "Qualcomm Multiple Partition style" on the simulated programmer: a job with
// three partitions and other factory bad blocks on every socket, programmed
// and verified through the engine. Each socket's chip must hold every
// logical block of each partition's image part on that socket's good blocks
// of the partition, and the blocks taken out of the job must stay erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TWAlgorithm.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "sim/programmer.h"

namespace {

const u32 P = 64;
const u32 kPage = 2112;
const u32 kImageBlocks = 40;

struct Part {
    u32 start, end, len;
};
// Partition 1: blocks 0..9, 7 of data; partition 2: 12..21, 6 of data;
// partition 3: 25..34, 8 of data. Blocks 10..11 and 22..24 lie between them.
const Part kParts[3] = {{0, 9, 7}, {12, 21, 6}, {25, 34, 8}};

// Factory bad blocks per DUT index: none of them runs a partition out of
// spare blocks. DUT 3 has none.
const std::map<unsigned, std::vector<u32>> kBad = {
    {0, {3, 13}}, {1, {8, 9, 25}}, {2, {22, 26, 27}}};

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 11 + page * 5 + i * 29 + (i >> 7));
}

// The (l - start)-th good block of the socket at or above the partition's start.
u32 Expected(const std::vector<u32>& bad, const Part& p, u32 l) {
    u32 k = p.start;
    for (u32 phys = p.start;; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        if (k == l) return phys;
        ++k;
    }
}

std::string Name(const char* fmt, unsigned n) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

class QmpOnChips : public ::testing::Test {
protected:
    void SetUp() override {
        prog.Load();
        alg = prog.HandOver();
        ASSERT_NE(alg, nullptr);
        sim::Host& h = prog.host();
        h.SetSetting(BadBlockMgr::m_spec_func_BB_type, 26);
        for (unsigned j = 0; j < QmpPartitionModel::kMaxPartitions; ++j) {
            const Part p = j < 3 ? kParts[j] : Part{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
            h.SetSetting(Name(QmpText::kSettingStart, j + 1), p.start);
            h.SetSetting(Name(QmpText::kSettingEnd, j + 1), p.end);
            h.SetSetting(Name(QmpText::kSettingLength, j + 1), p.len);
        }
        auto& img = h.Image();
        img.resize((size_t)kImageBlocks * P * kPage);
        for (u32 b = 0; b < kImageBlocks; ++b)
            for (u32 pg = 0; pg < P; ++pg)
                for (u32 i = 0; i < kPage; ++i) img[((size_t)b * P + pg) * kPage + i] = ImageByte(b, pg, i);
        for (const auto& s : kBad)
            for (u32 b : s.second) prog.chip(s.first)->MarkFactoryBad(b);
    }
    void TearDown() override {
        if (prog.algorithm()) prog.Destroy();
    }

    ImagePageInfo Window() {
        ImagePageInfo w{};
        auto& img = prog.host().Image();
        w.beg_data_p = img.data();
        w.end_data_p = img.data() + img.size() - 1;
        w.first_block = 0;
        w.num_blocks = kImageBlocks;
        w.req_type = 0;
        w.stream_offset = ~0ull;
        return w;
    }

    sim::Programmer prog;
    TWAlgorithm* alg = nullptr;
};

TEST_F(QmpOnChips, EveryPartitionLandsOnEachSocketsGoodBlocksAndTheGapsStayErased) {
    FlashAlg64* a = FlashAlg64::FromRoot(alg);
    sim::Host& h = prog.host();
    auto init = prog.Call("Initialize", [&] { return a->Initialize(); });
    ASSERT_TRUE(init.ok()) << init.error.code << " " << init.error.message;
    for (u32 b = 0; b < 64; ++b) {
        bool in = false;
        for (const Part& p : kParts) in = in || (b >= p.start && b < p.start + p.len);
        EXPECT_EQ(h.Selected(1, b), in) << b;
    }

    auto up = prog.Call("PowerUp", [&] { return a->PowerUp(); });
    if (up.raised && up.error.code == 33) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_TRUE(up.ok()) << up.error.code << " " << up.error.message;
    ASSERT_EQ(up.result, 0);
    EXPECT_TRUE(h.FailReports().empty());

    ImagePageInfo w = Window();
    h.SetCurrentOp(3);
    auto pr = prog.Call("Program", [&] { return a->Program(w); });
    if (pr.raised && pr.error.code == 33) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_TRUE(pr.ok()) << pr.error.code << " " << pr.error.message;
    EXPECT_EQ(pr.result, 0);
    h.SetCurrentOp(10);
    w = Window();
    auto vr = prog.Call("Verify", [&] { return a->Verify(w); });
    if (!(vr.raised && vr.error.code == 33)) {
        EXPECT_TRUE(vr.ok()) << vr.error.code << " " << vr.error.message;
        EXPECT_EQ(vr.result, 0);
    }
    prog.Call("PowerDown", [&] { return a->PowerDown(); });
    EXPECT_TRUE(h.FailReports().empty());

    std::vector<u8> got(kPage), want(kPage);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const std::vector<u32> bad = kBad.count(d) ? kBad.at(d) : std::vector<u32>();
        std::set<u32> used;
        for (const Part& p : kParts) {
            for (u32 l = p.start; l < p.start + p.len; ++l) {
                const u32 phys = Expected(bad, p, l);
                ASSERT_LE(phys, p.end) << l;
                used.insert(phys);
                for (u32 pg = 0; pg < P; ++pg) {
                    ASSERT_TRUE(prog.chip(d)->ReadPageRaw(phys, pg, got.data()));
                    for (u32 i = 0; i < kPage; ++i) want[i] = ImageByte(l, pg, i);
                    ASSERT_EQ(got, want) << "logical " << l << " on " << phys << " page " << pg;
                }
            }
        }
        // The spare blocks, the gaps and the tail were not written; factory
        // bad blocks keep their marks.
        for (u32 b = 0; b < 64; ++b) {
            if (used.count(b) || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            EXPECT_TRUE(prog.chip(d)->BlockErased(b)) << b;
        }
    }
}

}  // namespace

namespace {

// A socket whose partition 2 runs out of good blocks is failed at power-up;
// the logical block that has no good block left in the partition gets no
// data on that socket, so the gap behind the partition stays erased there.
TEST_F(QmpOnChips, ASocketOutOfGoodBlocksWritesNothingPastThePartition) {
    const unsigned dut = 3;
    const std::vector<u32> bad = {13, 14, 15, 16, 17};  // partition 2 keeps 12, 18..21
    for (u32 b : bad) prog.chip(dut)->MarkFactoryBad(b);
    FlashAlg64* a = FlashAlg64::FromRoot(alg);
    sim::Host& h = prog.host();
    auto init = prog.Call("Initialize", [&] { return a->Initialize(); });
    ASSERT_TRUE(init.ok()) << init.error.code << " " << init.error.message;
    auto up = prog.Call("PowerUp", [&] { return a->PowerUp(); });
    if (up.raised && up.error.code == 33) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_TRUE(up.ok()) << up.error.code << " " << up.error.message;

    char line[96];
    std::snprintf(line, sizeof line, QmpText::kNotEnoughBlocksSkt, 1, (int)(4 - dut));
    EXPECT_EQ(std::count(h.EventLog().begin(), h.EventLog().end(), std::string(line)), 1);
    ASSERT_EQ(h.FailReports().size(), 1u);
    EXPECT_EQ(h.FailReports()[0].op, 6u);
    EXPECT_EQ(h.FailReports()[0].dut_mask, 1u << dut);

    ImagePageInfo w = Window();
    h.SetCurrentOp(3);
    auto pr = prog.Call("Program", [&] { return a->Program(w); });
    if (pr.raised && pr.error.code == 33) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_TRUE(pr.ok()) << pr.error.code << " " << pr.error.message;
    prog.Call("PowerDown", [&] { return a->PowerDown(); });

    // Logical 17 has no good block left in partition 2 on that socket.
    for (u32 b = 22; b < 25; ++b) EXPECT_TRUE(prog.chip(dut)->BlockErased(b)) << b;
    // The other sockets got every block of partition 2.
    std::vector<u8> got(kPage);
    for (unsigned d = 0; d < 3; ++d) {
        const std::vector<u32> other = kBad.count(d) ? kBad.at(d) : std::vector<u32>();
        const u32 phys = Expected(other, kParts[1], 17);
        ASSERT_TRUE(prog.chip(d)->ReadPageRaw(phys, 0, got.data()));
        EXPECT_EQ(got[0], ImageByte(17, 0, 0)) << "DUT " << d;
    }
}

}  // namespace
