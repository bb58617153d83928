// Arbitrary partition settings and file-system block-table bytes through the
// MediaTek schemes "MTK File Trans format" (99) and "MTK NAND FDM 4.5"
// (157) as the engine drives them: build, a power-up with a few bad blocks,
// every block translated and the first and last page of every block up to
// the block table asked.
//
// Input: byte 0 picks the scheme (bit 0), the layout (bit 1: reserved-area)
// and the spare version (bit 2: version 2); bytes 1..25 give five
// partitions (Start, Size, CodeFlag, flag, Max blocks; Start 0xFF unused),
// bytes 26..37 the bad blocks of DUTs 0..2 (four each, 0xFF none); the rest
// is the block table, zeros after the input's end.
//
// Refusals (host errors) are expected; a crash, an out-of-bounds access or
// undefined behaviour is a failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/ftl/mtk/MtkText.h"

namespace {

const u32 N = 512, P = 2, M = 40;
const u32 kPage = 2112;

void Check(bool ok) {
    if (!ok) std::abort();
}

u8 At(const u8* in, size_t size, size_t i) { return i < size ? in[i] : 0; }

std::string Name(const char* fmt, unsigned n) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

u32 Touch(const u8* p) {
    u32 x = 0;
    for (u32 i = 0; i < kPage; ++i) x += p[i];
    return x;
}

void Run(const u8* in, size_t size) {
    const u8 sel = At(in, size, 0);
    const bool fdm45 = sel & 1;
    bbmtest::Settings s;
    u32 fsStart = 0xFFFFFFFFu, fsL = 0, fsR = 0;
    bool fsFound = false;
    for (u32 j = 0; j < 16; ++j) {
        const size_t b = 1 + 5 * j;
        const bool given = j < 5;
        const u8 st = given ? At(in, size, b) : 0xFF;
        const u32 start = st == 0xFF ? 0xFFFFFFFFu : 4u * st;
        const u32 psize = given ? 4u * At(in, size, b + 1) : 0;
        const u32 code = given ? At(in, size, b + 2) & 3u : 0;
        const u32 flag = given ? At(in, size, b + 3) : 0;
        const u32 max = given ? At(in, size, b + 4) : 0;
        s.push_back({Name(MtkText::kSettingStart, j + 1), start});
        s.push_back({Name(MtkText::kSettingSize, j + 1), psize});
        s.push_back({Name(MtkText::kSettingCodeFlag, j + 1), code});
        s.push_back({Name(fdm45 ? MtkText::kSettingMRFlag : MtkText::kSettingMFlag, j + 1), flag});
        if (fdm45) s.push_back({Name(MtkText::kSettingMaxBlocks, j + 1), max});
        if (!fsFound && code == 0) {
            fsFound = true;
            fsStart = start;
            fsL = fdm45 ? max : flag;
            fsR = psize >> 8;
        }
    }
    if (fdm45) {
        s.push_back({MtkText::kSettingVersion, (sel & 4) ? 2u : 1u});
        s.push_back({MtkText::kSettingFeatureSet, (sel & 2) ? 0u : 1u});
    }
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d)
        for (u32 i = 0; i < 4; ++i) {
            const u8 v = At(in, size, 26 + 4 * d + i);
            if (v != 0xFF) bad[d].push_back((u32)v * 4 + (v & 3));
        }

    bbmtest::SchemeFixture f;
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.pages_per_blk = P;
    f.params.blk_bad_max = M;
    // The image up to the block table, which holds the rest of the input.
    const u64 table = fsStart == 0xFFFFFFFFu ? 0 : (u64)fsStart + fsL + fsR;
    if (table < N) {
        auto& img = f.host().Image();
        img.assign((size_t)((table + 1) * P * kPage), 0x5A);
        for (size_t i = 38; i < size && i - 38 < (size_t)P * kPage; ++i)
            img[(size_t)(table * P * kPage + (i - 38))] = in[i];
    }

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(fdm45 ? 157 : 99, s);
        f.Scan(bad);
    });
    if (!err) {
        u32 sink = 0;
        for (u32 l = 0; l < N; ++l) {
            const auto phys = f.Translate(l);
            for (u32 d = 0; d < 4; ++d) Check(phys[d] == BadBlockMgr::BLOCK_UNMAPPED || phys[d] < 0x7FFFFFFFu);
            if (l > table + 1) continue;  // past the block table every page is the image's
            for (u32 page : {0u, P - 1}) {
                bbmtest::PageResult r;
                if (bbmtest::SchemeFixture::Raised([&] { r = f.Page(l, page); })) continue;
                for (u32 d = 0; d < 4; ++d)
                    if (r.data[d]) sink += Touch(r.data[d]);
            }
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
