// "Skip with Partition style" on the simulated programmer: a job with two
// partitions given in pages, factory bad blocks on the chips, programmed and
// verified through the engine; the chips must hold each partition's image
// blocks on that partition's good blocks, nothing elsewhere, and the socket
// whose partition runs out of good blocks must be failed with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TWAlgorithm.h"
#include "bbm/SmpPartitionModel.h"
#include "sim/programmer.h"

namespace {

const u32 P = 64;
const u32 kPage = 2112;
const u32 kImageBlocks = 30;
// Partition 1: blocks 0..9, 8 blocks of data. Partition 2: blocks 20..29,
// 9 blocks of data. Blocks 10..19 and 30.. lie outside both.
struct Part {
    u32 start, end, len;
};
const Part kParts[2] = {{0, 9, 8}, {20, 29, 9}};

// Factory bad blocks per DUT index. DUT 1 has two bad blocks in partition 2,
// which has one spare block: that socket fails.
const std::map<unsigned, std::vector<u32>> kBad = {{0, {3}}, {1, {21, 22}}, {3, {9, 25}}};
const unsigned kFailingDut = 1;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 7 + page * 13 + i * 31 + (i >> 8));
}

// The physical block of logical block l on a socket: the (l - start)-th good
// block of the socket at or above the partition's start.
u32 Expected(const std::vector<u32>& bad, const Part& p, u32 l) {
    u32 phys = p.start;
    for (u32 k = p.start;; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        if (k == l) return phys;
        ++k;
    }
}

class SkipMPFOnChips : public ::testing::Test {
protected:
    void SetUp() override {
        prog.Load();
        alg = prog.HandOver();
        ASSERT_NE(alg, nullptr);
        sim::Host& h = prog.host();
        h.SetSetting(BadBlockMgr::m_spec_func_BB_type, 66);
        h.SetSetting(SmpText::kSettingNumber, 2);
        char name[48];
        for (unsigned j = 0; j < 2; ++j) {
            std::snprintf(name, sizeof name, SmpText::kSettingStart, j + 1);
            h.SetSetting(name, kParts[j].start * P + 5);  // inside the first block: rounds down
            std::snprintf(name, sizeof name, SmpText::kSettingEnd, j + 1);
            h.SetSetting(name, kParts[j].end * P + P - 1);
            std::snprintf(name, sizeof name, SmpText::kSettingLength, j + 1);
            h.SetSetting(name, (kParts[j].len - 1) * P + 1);  // one page into the last block: rounds up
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

TEST_F(SkipMPFOnChips, PartitionsLandOnTheirGoodBlocks) {
    FlashAlg64* a = FlashAlg64::FromRoot(alg);
    sim::Host& h = prog.host();
    auto init = prog.Call("Initialize", [&] { return a->Initialize(); });
    ASSERT_TRUE(init.ok()) << init.error.code << " " << init.error.message;
    // Blocks outside the partitions and the spare tails are out of the job.
    for (u32 b = 0; b < 40; ++b) {
        bool in = false;
        for (const Part& p : kParts) in = in || (b >= p.start && b < p.start + p.len);
        EXPECT_EQ(h.Selected(1, b), in) << b;
    }

    auto up = prog.Call("PowerUp", [&] { return a->PowerUp(); });
    if (up.raised && up.error.code == 33) GTEST_SKIP() << "the engine has no power-up yet";
    ASSERT_TRUE(up.ok()) << up.error.code << " " << up.error.message;
    ASSERT_EQ(up.result, 0);

    // The failing socket is reported at power-up with the partition's line.
    char line[96];
    std::snprintf(line, sizeof line, SmpText::kNotEnoughBlocks, 1, (int)(4 - kFailingDut));
    EXPECT_NE(std::find(h.EventLog().begin(), h.EventLog().end(), std::string(line)), h.EventLog().end());
    ASSERT_FALSE(h.FailReports().empty());
    EXPECT_EQ(h.FailReports()[0].op, 6u);
    EXPECT_EQ(h.FailReports()[0].dut_mask, 1u << kFailingDut);

    ImagePageInfo w = Window();
    h.SetCurrentOp(3);
    auto pr = prog.Call("Program", [&] { return a->Program(w); });
    if (pr.raised && pr.error.code == 33) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_TRUE(pr.ok()) << pr.error.code << " " << pr.error.message;
    h.SetCurrentOp(10);
    w = Window();
    auto vr = prog.Call("Verify", [&] { return a->Verify(w); });
    if (!(vr.raised && vr.error.code == 33)) {
        EXPECT_TRUE(vr.ok()) << vr.error.code << " " << vr.error.message;
    }
    prog.Call("PowerDown", [&] { return a->PowerDown(); });

    std::vector<u8> got(kPage), want(kPage);
    for (unsigned d = 0; d < 4; ++d) {
        if (d == kFailingDut) continue;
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
        // Nothing else was written; factory bad blocks keep their marks.
        for (u32 b = 0; b < 64; ++b) {
            if (used.count(b) || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            EXPECT_TRUE(prog.chip(d)->BlockErased(b)) << b;
        }
    }
}

}  // namespace
