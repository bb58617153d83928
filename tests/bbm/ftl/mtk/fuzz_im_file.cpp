// Arbitrary IM-file image bytes through "MTK ZNU/QF7/RJ8 Style V310" as the
// engine drives it: Initialize, the re-mark page check with results taken
// from the input, a power-up with a few bad blocks, every block translated
// and pages of every image block asked.
//
// Input: byte 0 gives the bad blocks (bits 0..5: a block of DUT 0, 6..7 how
// many of DUTs 1..3 have one), byte 1 the indicator results; the rest is laid
// over a valid image of the same layout: first block 0 page 0's main area
// (header, tables, control list), then the start of the file-system block
// (region record and map), then the CBR image's first page.
//
// Refusals (host errors) are expected; a crash, an out-of-bounds access or
// undefined behaviour is a failure.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/ftl/mtk/ImFileRef.h"

namespace {

const u32 N = 64, M = 8;

void Check(bool ok) {
    if (!ok) std::abort();
}

u8 At(const u8* in, size_t size, size_t i) { return i < size ? in[i] : 0; }

imfile::ImFile Base() {
    imfile::ImFile f = imfile::JobLayout();
    f.blocks = 14;
    f.images[1].flags = 0x61;
    f.images.push_back({10, 3, 0x04, 0});
    imfile::RegionRec r{1, 2, 1, 2, 4096, {20u << 8 | 1, 21u << 8, 22u << 8, 23u << 8 | 1, 24u << 8 | 1, 25u << 8}};
    f.records.push_back({10, r});
    f.ctrl.resize(20);
    return f;
}

void Run(const u8* in, size_t size) {
    bbmtest::SchemeFixture f;
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.blk_bad_max = M;
    std::vector<u8>& img = f.host().Image();
    img = Base().Build();
    const size_t areas[3][2] = {{0, 2048}, {(size_t)(10 * imfile::kBlock), 2048}, {(size_t)(3 * imfile::kBlock), 64}};
    size_t i = 2;
    for (const auto& a : areas)
        for (size_t k = 0; k < a[1] && i < size; ++k, ++i) img[a[0] + k] = in[i];

    const u8 sel = At(in, size, 0), marks = At(in, size, 1);
    bbmtest::BadBlocks bad;
    bad[0].push_back(sel & 0x3Fu);
    for (u32 d = 1; d <= (u32)(sel >> 6); ++d) bad[d].push_back((sel & 0x3Fu) ^ (7u * d));

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(232);
        std::vector<u16> data(1056, 0), mask(1056, 0xFFFF), result(1056, 0);
        for (u32 b = 0; b < N; ++b)
            for (int p = 0; p < f->BB_MarkGetNumPages((int)b); ++p) {
                int page = 0;
                f->BB_MarkQueryPage(p, (int)b, page, data.data(), mask.data());
                const u16 v = (u16)((marks >> (p * 4)) & 0xFu);
                result[512] = result[513] = (b % 3 == 0) ? v : (u16)0;
                f->BB_MarkAnalyzePageResult(p, (int)b, result.data());
            }
        std::vector<u8> map(N, 0);
        f->BB_GetBadBlockInfo(map.data());
        f.Scan(bad);
    });
    if (!err) {
        for (u32 l = 0; l < N; ++l) {
            const auto phys = f.Translate(l);
            for (u32 d = 0; d < 4; ++d) Check(phys[d] == BadBlockMgr::BLOCK_UNMAPPED || phys[d] < N);
        }
        ImagePageInfo w{};
        w.beg_data_p = img.data();
        w.end_data_p = img.data() + img.size() - 1;
        w.num_blocks = (u32)(img.size() / imfile::kBlock);
        w.req_type = 1;
        w.stream_offset = ~0ull;
        u32 sink = 0;
        for (u32 b = 0; b < w.num_blocks; ++b)
            for (u32 page : {0u, 1u, 2u, 3u, 63u}) {
                bbmtest::PageResult r;
                if (bbmtest::SchemeFixture::Raised([&] { r = f.Page(b, page, w); })) continue;
                for (u32 d = 0; d < 4; ++d)
                    if (r.data[d])
                        for (u32 k = 0; k < imfile::kPage; ++k) sink += r.data[d][k];
            }
        (void)sink;
    }
    f.Destroy();
    Check(f.Leaks().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
