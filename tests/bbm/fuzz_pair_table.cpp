// Arbitrary image pages and bad-block lists through the table-page patcher
// of "Skip in Partitions with Table" (183), driven as the engine drives it:
// build with the partition settings the input gives, a power-up with the
// input's bad blocks, and table pages of the eight table blocks read out in
// full.
//
// Input: byte 0 selects which settings are given (bit 0 table start, bit 1
// table length, bit 2 data start, bit 3 free blocks) and the pages per block
// (bits 4-5: 128, 64, 16, 2); bytes 1..8 are the four settings, two bytes
// each; byte 9 gives the bad-block count of each DUT (two bits per DUT,
// times 4); bytes 10..73 the bad blocks, two bytes each; the rest fills the
// image pages, zeros after the input's end.
//
// Refusals of the settings (host errors) are expected; a crash, an
// out-of-bounds access or undefined behaviour is a failure.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ByteIO.h"
#include "SchemeFixture.h"

namespace {

const u32 N = 4096;
const u32 kPage = 4096 + 128;

void Check(bool ok) {
    if (!ok) std::abort();
}

u32 Touch(const u8* p) {
    u32 x = 0;
    for (u32 i = 0; i < kPage; ++i) x += p[i];
    return x;
}

u8 At(const u8* in, size_t size, size_t i) { return i < size ? in[i] : 0; }

void Run(const u8* in, size_t size) {
    const u8 sel = At(in, size, 0);
    static const u32 kPages[4] = {128, 64, 16, 2};
    const u32 P = kPages[(sel >> 4) & 3];
    bbmtest::Settings settings;
    static const char* const kNames[4] = {"SPWT:Table Partition Start Block", "SPWT:Table Partition Block Number",
                                          "SPWT:Data Partition Start Block", "SPWT:Free Block Numer"};
    for (u32 k = 0; k < 4; ++k)
        if (sel & (1u << k)) settings.push_back({kNames[k], (u32)(At(in, size, 1 + 2 * k) | At(in, size, 2 + 2 * k) << 8)});

    bbmtest::BadBlocks bad;
    const u8 counts = At(in, size, 9);
    size_t next = 10;
    for (u32 d = 0; d < 4; ++d) {
        const u32 n = 4 * ((counts >> (2 * d)) & 3);
        for (u32 i = 0; i < n && next < 74; ++i, next += 2) {
            const u32 v = (u32)(At(in, size, next) | At(in, size, next + 1) << 8);
            bad[d].push_back(v % N);
        }
        std::sort(bad[d].begin(), bad[d].end());
    }
    std::vector<u8> image(kPage, 0);
    for (size_t i = 74; i < size && i - 74 < kPage; ++i) image[i - 74] = in[i];

    sim::HostConfig cfg;
    cfg.workspace_bytes = 4096;  // the scheme takes none
    cfg.selection_blocks = N;
    bbmtest::SchemeFixture f(cfg);
    f.params.dev_blocks = f.params.img_blocks = N;
    f.params.pages_per_blk = P;
    f.params.mainarea_words = 4096;
    f.params.spare_words = 128;
    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(183, settings);
        f.Scan(bad);
        const u32 n = f->NumBlocksProgGet();
        Check(n <= N);
        for (u32 l = 0; l < N; ++l) {
            const auto phys = f.Translate(l);
            for (u32 d = 0; d < 4; ++d) Check(phys[d] < N || phys[d] == BadBlockMgr::BLOCK_UNMAPPED);
        }
        u32 T = 64;
        for (const auto& s : settings)
            if (s.first == kNames[0]) T = s.second;
        // The first and last page pairs of each table block, the page pair
        // of the last slot and one pair the input names.
        const u32 pick = 2 * (At(in, size, 9) % (P / 2));
        const u32 pages[8] = {0, 1, P - 2, P - 1, 86 % P, 87 % P, pick, pick + 1};
        u32 sink = 0;
        for (u32 b = T; b < T + 8 && b < N; ++b) {
            ImagePageInfo& w = f.Window(b, 1);
            for (u32 page : pages)
                for (u32 i = 0; i < kPage; ++i) w.beg_data_p[(size_t)page * kPage + i] = (u8)(image[i] ^ page);
            for (u32 page : pages) {
                const auto r = f.Page(b, page, w);
                for (u32 d = 0; d < 4; ++d) {
                    Check(r.data[d] != nullptr);
                    sink += Touch(r.data[d]);
                }
                // Counts never name more than the device.
                if (r.mode == BadBlockMgr::DATA_MODE_PER_DUT && page % 2 == 0)
                    for (u32 d = 0; d < 4; ++d) Check(GetLE32(r.data[d] + 3284) + GetLE32(r.data[d] + 3288) <= N);
            }
            // The image's pages are left as they were.
            for (u32 page : pages)
                for (u32 i = 0; i < kPage; ++i) Check(w.beg_data_p[(size_t)page * kPage + i] == (u8)(image[i] ^ page));
        }
        (void)sink;
    });
    (void)err;
    f.Destroy();
    Check(f.Leaks().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
