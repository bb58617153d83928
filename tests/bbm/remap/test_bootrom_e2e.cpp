// The boot-ROM scheme and the Atmel-code Monahans variant on the simulated
// programmer: an 8-block image on four chips with different factory bad
// blocks; each chip must hold its own relocation table in the last page of
// block 0 with the scheme's spare code, and a bad block's data in its
// replacement.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "bbm/BCH.h"
#include "bbm/remap/MonahansEcc.h"
#include "bbm/remap/RemapText.h"
#include "support/ChipJob.h"

namespace {

const u32 P = 64;
const u32 kPage = 2112;
const u32 kMain = 2048;
const u32 kImageBlocks = 8;
const u32 R = 16;

using chipjob::Bytes;

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == kMain) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 11 + page * 5 + i * 29 + (i >> 7));
}

// Socket 1 (DUT 3) bad {5, 8191}, socket 2 (DUT 2) none, sockets 3 and 4
// (DUTs 1 and 0) bad {700}.
const chipjob::BadMap kBad = {{3, {5, 8191}}, {1, {700}}, {0, {700}}};

// The table bytes each DUT must hold in front of 0xFF up to byte 4R + 3.
const Bytes kTables[4] = {
    {0x4E, 0x52, 0x01, 0x00, 0xBC, 0x02, 0xFF, 0x1F},
    {0x4E, 0x52, 0x01, 0x00, 0xBC, 0x02, 0xFF, 0x1F},
    {0x4E, 0x52, 0x00, 0x00},
    {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0xFE, 0x1F, 0xFF, 0x1F, 0xFF, 0xFF},
};

class BootRomOnChips : public ::testing::Test {
protected:
    std::string RunJob(u32 scheme, const chipjob::Settings& settings) {
        if (!job.Load()) return "no load";
        job.Scheme(scheme);
        job.Set(settings);
        job.Image(kImageBlocks, ImageByte);
        job.FactoryBad(kBad);
        const std::string r = job.Start();
        if (!r.empty()) return r;
        return job.Run({job.Window()});
    }

    // The table page DUT d must hold, its spare codes left to the caller.
    Bytes TableInFrontOfImage(unsigned d) {
        Bytes page = job.ImagePage(ImageByte, 0, P - 1);
        for (u32 i = 0; i < 4 * R + 4; ++i) page[i] = i < kTables[d].size() ? kTables[d][i] : 0xFF;
        return page;
    }

    // Every image block on its own block, block 5 of DUT 3 on 8190 (the
    // table page passed over); DUT 3's block 5 keeps only its factory mark and
    // the unused reserve stays erased.
    void ExpectBlocks() {
        for (unsigned d = 0; d < 4; ++d) {
            for (u32 l = 0; l < kImageBlocks; ++l) {
                const u32 phys = (d == 3 && l == 5) ? 8190 : l;
                for (u32 pg = 0; pg < P; ++pg) {
                    if (l == 0 && pg == P - 1) continue;
                    ASSERT_EQ(job.ChipPage(d, phys, pg), job.ImagePage(ImageByte, l, pg))
                        << "DUT " << d << " logical " << l << " page " << pg;
                }
            }
            for (u32 b : {8176u, 8189u, 8191u}) {
                if (d == 3 && b == 8191) continue;  // factory-bad
                for (u32 pg : {0u, 2u, P - 1}) EXPECT_EQ(job.ChipPage(d, b, pg), Bytes(kPage, 0xFF)) << d << " " << b;
            }
        }
        for (u32 pg = 0; pg < P; ++pg) {
            Bytes mark(kPage, 0xFF);
            if (pg < 2) mark[kMain] = 0x00;
            EXPECT_EQ(job.ChipPage(3, 5, pg), mark) << pg;
        }
    }

    chipjob::ChipJob job;
};

TEST_F(BootRomOnChips, TablesWithTheBootRomCodeAndReplacements) {
    const std::string r = RunJob(225, {{BBText::kSettingRbaSize, R}});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        Bytes want = TableInFrontOfImage(d);
        u8 e[30];
        CalBootRomEcc(want.data(), e);
        for (u32 k = 0; k < 30; ++k) want[kMain + 32 + k] = e[29 - k];
        EXPECT_EQ(job.ChipPage(d, 0, P - 1), want);
    }
    ExpectBlocks();
}

TEST_F(BootRomOnChips, AtmelCodesInsteadWithTheMonahansVariant) {
    const std::string r =
        RunJob(201, {{MonText::kSettingRsvNum, R}, {BadBlockMgr::m_setting_spare_area_type, 1}});
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no power-up or program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        Bytes want = TableInFrontOfImage(d);
        for (u32 s = 0; s < 4; ++s) ECC_Monahans_2_3BByte(want.data() + 512 * s, want.data() + kMain + 40 + 6 * s);
        EXPECT_EQ(job.ChipPage(d, 0, P - 1), want);
    }
    ExpectBlocks();
}

}  // namespace
