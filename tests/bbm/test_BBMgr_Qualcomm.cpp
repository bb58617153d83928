// "Qualcomm MSM6100 style": the skip scheme under another ID.
#include <gtest/gtest.h>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"

namespace {

using bbmtest::SchemeFixture;

TEST(BBMgr_Qualcomm, BehavesAsSkipBadBlocks) {
    // The lists mix block 0, a run of adjacent blocks and one block near the end of the device.
    const bbmtest::BadBlocks bad = {{0, {0, 9}}, {1, {3, 4, 5}}, {2, {8100}}};
    struct Run {
        std::vector<std::array<u32, 4>> phys;
        std::vector<u8> fails;
        u32 prog, read;
    };
    // Both IDs go through the same steps in a fresh fixture, so a difference can only come from
    // the scheme.
    auto run = [&](u32 id) {
        SchemeFixture f;
        f.Build(id);
        f.Scan(bad);
        Run r;
        for (u32 l : {0u, 3u, 9u, 5000u, 8031u}) r.phys.push_back(f.Translate(l));
        for (const auto& x : f.host().FailReports()) r.fails.push_back(x.dut_mask);
        r.prog = f->NumBlocksProgGet();
        r.read = f->NumBlocksReadGet();
        return r;
    };
    Run skip = run(1), qc = run(6);
    EXPECT_EQ(qc.phys, skip.phys);
    EXPECT_EQ(qc.fails, skip.fails);
    // Only DUT 0 has a bad block 0. The literal mask keeps the comparison above from passing on
    // two empty lists.
    EXPECT_EQ(qc.fails, std::vector<u8>{0x1});
    EXPECT_EQ(qc.prog, skip.prog);
    EXPECT_EQ(qc.read, skip.read);
}

TEST(BBMgr_Qualcomm, DestructorChain) {
    SchemeFixture f;
    f.Build(6);
    // The object really is a BBMgr_Skip, which is why three destructor lines follow, from the most
    // derived class down to the base.
    EXPECT_NE(dynamic_cast<BBMgr_Skip*>(f.scheme()), nullptr);
    f.DebugClear();
    f.Destroy();
    EXPECT_EQ(f.Debug(), std::string(BBText::kDtorQualcomm) + BBText::kDtorSkip + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
