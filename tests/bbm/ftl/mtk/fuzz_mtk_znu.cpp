// Arbitrary settings and image tables through "MTK ZNU/QF7/RJ8 Style" (178)
// and its V306 revision (185) as the engine drives them: build, two
// power-ups with a few bad blocks, every block translated and every page of
// the image's blocks asked.
//
// Input: byte 0 picks the scheme (bit 0), the layout (bits 1..2), the spare
// version (bit 3: version 2) and the FMD version (bit 4: 0x500); bytes
// 1..30 give six partitions (Start, Size, Attribute, Max Blks; Start 0xFF
// unused), bytes 31..34 "Ex-Header Block" (two blocks) and "Ex-Header
// Addr", bytes 35..38 the file-system settings (logical start, physical
// start, regions, map-table block), bytes 39..50 the bad blocks of DUTs 0..2
// (four each, 0xFF none). The rest is copied to the start of the map-table
// block (the FMD 4 map table and the code table) and of every partition
// (FMD 5 region headers and physical-block tables).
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

const u32 N = 512, P = 4, M = 40, kImageBlocks = 64;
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

void Place(std::vector<u8>& img, u32 block, const u8* in, size_t size) {
    if (block >= kImageBlocks) return;
    const size_t at = (size_t)block * P * kPage;
    for (size_t i = 51; i < size && i - 51 < (size_t)P * kPage; ++i) img[at + (i - 51)] = in[i];
}

void Run(const u8* in, size_t size) {
    const u8 sel = At(in, size, 0);
    const u32 id = (sel & 1) ? 185 : 178;
    bbmtest::Settings s = {{MtkText::kZnuFmdVersion, (sel & 16) ? 0x500u : 0u},
                           {MtkText::kZnuEccVersion, (sel & 8) ? 2u : 1u},
                           {MtkText::kSettingFeatureSet, (u32)(sel >> 1) & 3u},
                           {MtkText::kZnuMaxPartitions, 6}};
    std::vector<u32> starts;
    for (u32 k = 0; k < 6; ++k) {
        const size_t b = 1 + 5 * k;
        const u8 st = At(in, size, b);
        const u32 start = st == 0xFF ? 0xFFFFFFFFu : st;
        if (st != 0xFF) starts.push_back(start);
        s.push_back({Name(MtkText::kZnuStart, k), start});
        s.push_back({Name(MtkText::kZnuSize, k), At(in, size, b + 1)});
        s.push_back({Name(MtkText::kZnuAttr, k), At(in, size, b + 2)});
        s.push_back({Name(MtkText::kZnuMaxBlks, k), (u32)At(in, size, b + 3) | (u32)At(in, size, b + 4) << 8});
    }
    s.push_back({MtkText::kZnuExHeaderBlock, (u32)At(in, size, 31) | (u32)At(in, size, 32) << 16});
    s.push_back({MtkText::kZnuExHeaderAddr, (u32)At(in, size, 33) << 5 | (u32)At(in, size, 34) << 13});
    const u8 fsL = At(in, size, 35);
    s.push_back({MtkText::kZnuFsStart, fsL == 0xFF ? 0xFFFFFFFFu : fsL});
    s.push_back({MtkText::kZnuFsStartPhys, 4u * At(in, size, 36)});
    s.push_back({MtkText::kZnuFsPhysBlocks, 256u * (At(in, size, 37) & 3u)});
    const u32 mapBlock = At(in, size, 38) % kImageBlocks;
    s.push_back({MtkText::kZnuMapTableOffset, mapBlock * P * kPage + (At(in, size, 38) >= 128 ? 4u : 0u)});
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d)
        for (u32 i = 0; i < 4; ++i) {
            const u8 v = At(in, size, 39 + 4 * d + i);
            if (v != 0xFF) bad[d].push_back((u32)v * 2 + (v & 1));
        }

    bbmtest::SchemeFixture f;
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.pages_per_blk = P;
    f.params.blk_bad_max = M;
    auto& img = f.host().Image();
    img.assign((size_t)kImageBlocks * P * kPage, 0x5A);
    Place(img, mapBlock, in, size);
    for (u32 st : starts) Place(img, st, in, size);

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(id, s);
        f.Scan(bad);
        f.Scan({});
    });
    if (!err) {
        u32 sink = 0;
        for (u32 l = 0; l < N; ++l) {
            const auto phys = f.Translate(l);
            for (u32 d = 0; d < 4; ++d) Check(phys[d] == BadBlockMgr::BLOCK_UNMAPPED || phys[d] < 0x7FFFFFFFu);
            if (l >= kImageBlocks) continue;
            for (u32 page = 0; page < P; ++page) {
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
