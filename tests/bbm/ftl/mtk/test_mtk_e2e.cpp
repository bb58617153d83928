// The MediaTek schemes on the simulated programmer: what the chips hold
// after a job of "MTK NAND FDM 4.5" in its reserved-area layout with the
// version-2 spare codes, and of "MTK File Trans format".
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/ftl/mtk/MtkSpare.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "nandjob/image.h"
#include "support/ChipJob.h"

namespace {

using chipjob::Bytes;
using chipjob::ChipJob;

struct Part {
    u32 start, size, code, flag, max;
};

std::string Name(const char* fmt, unsigned n) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

chipjob::Settings Parts(const std::vector<Part>& parts, bool fdm45) {
    chipjob::Settings s;
    for (unsigned j = 0; j < 16; ++j) {
        const Part p = j < parts.size() ? parts[j] : Part{0xFFFFFFFFu, 0, 0, 0, 0};
        s.push_back({Name(MtkText::kSettingStart, j + 1), p.start});
        s.push_back({Name(MtkText::kSettingSize, j + 1), p.size});
        s.push_back({Name(MtkText::kSettingCodeFlag, j + 1), p.code});
        s.push_back({Name(fdm45 ? MtkText::kSettingMRFlag : MtkText::kSettingMFlag, j + 1), p.flag});
        if (fdm45) s.push_back({Name(MtkText::kSettingMaxBlocks, j + 1), p.max});
    }
    return s;
}

class MtkOnChips : public ::testing::Test {
protected:
    // A generated image of `blocks` blocks with the file-system block table
    // (the values 0..n-1) at its last block.
    void Image(u32 scheme, u32 blocks, u32 tableEntries, const chipjob::Settings& s) {
        ASSERT_TRUE(job.Load());
        job.Scheme(scheme);
        job.Set(s);
        image = nandjob::GenerateImage(blocks, 157);
        for (u32 i = 0; i < tableEntries; ++i) PutLE32(&image[(size_t)(blocks - 1) * job.BlockBytes() + 4 * i], i);
        job.host().Image() = image;
    }
    chipjob::PageByte Byte() const {
        const u64 block = job.BlockBytes();
        const u32 page = job.PageBytes();
        return [this, block, page](u32 b, u32 p, u32 i) { return image[(size_t)(b * block + (u64)p * page + i)]; };
    }
    Bytes ImagePage(u32 b, u32 p) const {
        const size_t at = (size_t)b * job.BlockBytes() + (size_t)p * job.PageBytes();
        return Bytes(image.begin() + (long)at, image.begin() + (long)(at + job.PageBytes()));
    }
    // The version-2 codes of a page's chunks (sectors), and of chunk bytes
    // 0..7 on pattern pages, as they must stand.
    static Bytes WithV2(Bytes page, bool pattern) {
        const mtk::PageGeometry g{2048, 2048, 64};
        mtk::SpareV2Write(g, page.data(), page.data() + 2048, pattern);
        return page;
    }
    std::string Run() {
        const std::string up = job.Start();
        if (up != "") return up;
        return job.Run({job.Window()});
    }

    ChipJob job;
    Bytes image;
};

// Partitions 1..4 code (Start 0/4/8/40, Size 4/4/20/4, partition 3 with 30
// reserved blocks), partition 5 the file-system area of two regions at 64
// with 3 file-system blocks; a 70-block image with its block table at 69;
// socket 4 (DUT 0) with bad blocks 9 and 65.
TEST_F(MtkOnChips, Fdm45ReservedAreaLayoutWithVersion2Codes) {
    chipjob::Settings s = Parts({{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {8, 20, 1, 0, 30}, {40, 4, 1, 0, 0},
                                 {64, 512, 0, 0, 3}},
                                true);
    s.insert(s.end(), {{MtkText::kSettingVersion, 2}, {MtkText::kSettingFeatureSet, 0}});
    Image(157, 70, 3, s);
    const chipjob::BadMap bad = {{0, {9, 65}}};
    job.FactoryBad(bad);
    const std::string r = Run();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.host().FailReports().empty());

    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const bool dut0 = d == 0;
        // Partition 4 at phys(8) + 30 whatever partition 3's bad blocks.
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(job.Holds(d, 38 + i, 40 + i, Byte()), "");
        EXPECT_EQ(job.Holds(d, dut0 ? 28 : 27, 27, Byte()), "");
        EXPECT_EQ(job.Holds(d, 7, 7, Byte()), "");
        // File-system blocks after each region's pattern block.
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(job.Holds(d, (dut0 ? 66 : 65) + i, 64 + i, Byte()), "");
        // The used blocks and nothing else (blocks 28..39 have no place).
        std::set<u32> want;
        for (u32 b = 0; b < 8; ++b) want.insert(b);
        for (u32 l = 8; l < 28; ++l) want.insert(dut0 && l > 8 ? l + 1 : l);
        for (u32 b = 38; b < 42; ++b) want.insert(b);
        for (u32 i = 0; i < 3; ++i) want.insert((dut0 ? 66 : 65) + i);
        want.insert(64);
        want.insert(320);
        std::set<u32> written;
        for (u32 b : job.chip(d).NonBlankBlocks())
            if (!dut0 || (b != 9 && b != 65)) written.insert(b);  // factory marks stay
        EXPECT_EQ(written, want);

        // FOTA header page: the text over the image page, the image's spare.
        Bytes fota = ImagePage(4, 0);
        mtk::FotaHeaderWrite(fota.data());
        EXPECT_EQ(job.ChipPage(d, 4, 0), fota);
        // Reserve table with its checksum at 268.
        const Bytes rt = job.ChipPage(d, 4, 1);
        ASSERT_EQ(rt.size(), 2112u);
        const Bytes rtImage = ImagePage(4, 1);
        EXPECT_EQ(Bytes(rt.begin(), rt.begin() + 4), Bytes(rtImage.begin(), rtImage.begin() + 4));
        EXPECT_EQ(GetLE32(&rt[4]), 2u);
        EXPECT_EQ(GetLE32(&rt[8]), 8u);
        EXPECT_EQ(GetLE32(&rt[12]), dut0 ? 28u : 27u);
        EXPECT_EQ(GetLE32(&rt[16]), 37u);
        EXPECT_EQ(GetLE32(&rt[20]), 38u);
        EXPECT_EQ(GetLE32(&rt[24]), 41u);
        EXPECT_EQ(GetLE32(&rt[28]), 41u);
        EXPECT_EQ(GetLE32(&rt[32]), 0u);
        for (u32 i = 128; i < 144; ++i) EXPECT_EQ(rt[i], 0xFF) << i;
        for (u32 i = 192; i < 268; ++i) EXPECT_EQ(rt[i], 0) << i;
        EXPECT_EQ(GetLE32(&rt[268]), mtk::Sum32LE(rt.data(), 67));
        EXPECT_EQ(rt, WithV2(rt, false));
        EXPECT_EQ(Bytes(rt.begin() + 272, rt.begin() + 2048), Bytes(rtImage.begin() + 272, rtImage.begin() + 2048));
        // Partition table of partitions 3..12, count 2.
        const Bytes pt = job.ChipPage(d, 4, 2);
        ASSERT_EQ(pt.size(), 2112u);
        EXPECT_EQ(GetLE32(&pt[8]), 8u);
        EXPECT_EQ(GetLE32(&pt[24]), 38u);
        EXPECT_EQ(GetLE32(&pt[40]), 0u);
        EXPECT_EQ(GetLE32(&pt[160]), 2u);
        const Bytes ptImage = ImagePage(4, 2);
        EXPECT_EQ(Bytes(pt.begin() + 12, pt.begin() + 16), Bytes(ptImage.begin() + 12, ptImage.begin() + 16));
        EXPECT_EQ(pt, WithV2(pt, false));
        EXPECT_EQ(job.ChipPage(d, 4, 3), ImagePage(4, 3));
        // Boot block map: partition 1's blocks 1..3, then 0.
        const Bytes bm = job.ChipPage(d, 0, 0);
        ASSERT_EQ(bm.size(), 2112u);
        for (u32 c = 0; c < 8; ++c)
            for (u32 k = 1; k <= 6; ++k) EXPECT_EQ(GetLE16(&bm[64 * c + 50 + 2 * (k - 1)]), k < 4 ? k : 0u);
        EXPECT_EQ(bm, WithV2(bm, false));
        // Pattern pages in 64 and 320: the region's blocks without data.
        for (const u32 phys : {64u, 320u}) {
            const Bytes pp = job.ChipPage(d, phys, 0);
            ASSERT_EQ(pp.size(), 2112u);
            const u32 value = (phys == 64 && dut0) ? 13u : 12u;
            EXPECT_EQ(GetLE32(&pp[64]), value);
            EXPECT_EQ(GetLE32(&pp[320]), value);
            EXPECT_EQ(pp, WithV2(pp, true));
            EXPECT_EQ(job.ChipPage(d, phys, 1), ImagePage(phys == 64 ? 67 : 68, 1));
        }
        // A page the scheme did not generate keeps its image spare.
        EXPECT_EQ(job.ChipPage(d, 0, 1), ImagePage(0, 1));
    }
}

// "MTK File Trans format": the partition table in partition 2's last page
// and a mapped partition's block table, with the version-1 codes.
TEST_F(MtkOnChips, FileTransFormatTablesAndRegions) {
    Image(99, 70, 3, Parts({{0, 4, 1, 0, 0}, {4, 8, 1, 1, 0}, {64, 512, 0, 3, 0}}, false));
    job.FactoryBad({{1, {6, 66}}});
    const std::string r = Run();
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const bool dut1 = d == 1;
        // Block table of partition 2 (logical 5..12) in its first page.
        const Bytes bt = job.ChipPage(d, 4, 0);
        ASSERT_EQ(bt.size(), 2112u);
        for (u32 e = 0; e < 8; ++e) EXPECT_EQ(GetLE32(&bt[4 * e]), (dut1 && 5 + e >= 6) ? 6 + e : 5 + e) << e;
        Bytes want = ImagePage(4, 0);
        for (u32 e = 0; e < 8; ++e) PutLE32(&want[4 * e], GetLE32(&bt[4 * e]));
        mtk::SpareV1Write({2048, 2048, 64}, want.data(), want.data() + 2048, false, 0);
        EXPECT_EQ(bt, want);
        // Partition table: partition 2's block, "ENFB", count 1 (LE16).
        const Bytes pt = job.ChipPage(d, 4, 63);
        ASSERT_EQ(pt.size(), 2112u);
        EXPECT_EQ(GetLE32(&pt[8]), 4u);
        EXPECT_EQ(Bytes(pt.begin() + 12, pt.begin() + 16), (Bytes{'E', 'N', 'F', 'B'}));
        EXPECT_EQ(GetLE16(&pt[160]), 1u);
        // Pattern page of region 0 with the value at spare 4..7.
        const Bytes pp = job.ChipPage(d, 64, 0);
        ASSERT_EQ(pp.size(), 2112u);
        EXPECT_EQ(GetLE32(&pp[2048 + 4]), dut1 ? 13u : 12u);
        EXPECT_EQ(job.Holds(d, 65, 64, Byte()), "");
        EXPECT_EQ(job.Holds(d, dut1 ? 67 : 66, 65, Byte()), "");
    }
}

}  // namespace
