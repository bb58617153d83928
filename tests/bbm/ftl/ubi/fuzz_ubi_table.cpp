// Arbitrary partition tables of image block 0 for "VELKO UBI Style" (250)
// and "UBIFS Multiple Partition Style" (282), each run through the scheme as
// the engine drives it: build, a power-up with a few bad blocks, and every
// page of every logical block asked and read in full.
//
// Input: byte 0 picks the scheme (bit 0), the bad blocks per socket (bits
// 1..6, two bits per DUT 0..2) and a short image (bit 7); bytes 1..6 are the
// bad blocks; byte 7 the image's blocks; byte 8 the partition count; bytes
// 9..68 the 60 entry fields (one byte each: a small number, or with bit 7 a
// number near 2^32); bytes 69..83 the flags; the rest fills pages 1 and up
// of image block 0 (the templates) and the data blocks.
//
// Refusals of the table (host errors) are expected; a crash, an
// out-of-bounds access, undefined behaviour or a block outside the device
// is a failure.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbm/SchemeFixture.h"

namespace {

const u32 N = 64, M = 8, P = 8;

void Check(bool ok) {
    if (!ok) std::abort();
}

void PutLe(std::vector<u8>& img, size_t at, u32 v) {
    for (u32 k = 0; k < 4; ++k)
        if (at + k < img.size()) img[at + k] = (u8)(v >> (8 * k));
}

void Run(const u8* in, size_t size) {
    auto at = [&](size_t i) -> u8 { return i < size ? in[i] : 0; };
    const u8 sel = at(0);
    const bool ubifs = sel & 1;
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d) {
        const u32 count = (sel >> (1 + 2 * d)) & 3;
        for (u32 i = 0; i < count; ++i) bad[d].push_back(at(1 + 2 * d + i) % N);
    }

    sim::HostConfig cfg;
    cfg.selection_blocks = N;
    bbmtest::SchemeFixture f(cfg);
    const u32 imgBlocks = 1 + at(7) % 20u;
    f.params.dev_blocks = N;
    f.params.img_blocks = imgBlocks;
    f.params.blk_bad_max = M;
    f.params.pages_per_blk = P;
    const size_t page = (size_t)f.PageBytes();

    std::vector<u8>& img = f.host().Image();
    img.assign(imgBlocks * P * page, 0xFF);
    PutLe(img, 4, at(8) & 0x80 ? 0xFFFFFF00u | at(8) : at(8) % 16u);
    for (u32 k = 0; k < 60; ++k) {
        const u8 v = at(9 + k);
        PutLe(img, 512 + 4 * k, v & 0x80 ? 0xFFFFFF80u | v : v % 72u);
    }
    for (u32 k = 0; k < 15; ++k) img[752 + k] = at(69 + k) % 3u;
    for (size_t i = 84; i < size && page + (i - 84) < img.size(); ++i) img[page + (i - 84)] = in[i];
    if (sel & 0x80) img.resize(page / 2);

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(ubifs ? 282 : 250);
        f.Scan(bad);
        u32 sink = 0;
        const u32 blocks = f->NumBlocksProgGet();
        for (u32 l = 0; l < blocks && l < 32; ++l) {
            const auto phys = f.Translate(l);
            for (u32 d = 0; d < 4; ++d) Check(phys[d] < N || phys[d] == BadBlockMgr::BLOCK_UNMAPPED);
            for (u32 pg = 0; pg < P; ++pg) {
                const auto r = f.Page(l, pg);
                for (u32 d = 0; d < 4; ++d) {
                    if (r.data[d] == nullptr) continue;
                    if (r.mode == BadBlockMgr::DATA_MODE_PER_DUT) Check(phys[d] != BadBlockMgr::BLOCK_UNMAPPED);
                    for (size_t i = 0; i < page; ++i) sink += r.data[d][i];
                }
            }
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
