// Arbitrary image bytes as the boot control pages and the BADT page of
// "Skip_MX51" (177), run as the engine drives it on a small chip of 4096 +
// 224-byte pages: build (the boot control reader), a power-up with a few bad
// blocks (the patcher), and page 0 of every block below the copies (the BADT
// page) and the four pages of every copy read out in full.
//
// Input: byte 0 gives the bad blocks per socket (bits 1..6, two bits per DUT
// 0..2; DUT 3 has none) and whether the header gets its signature whatever
// the input says (bit 7); bytes 1..12 are the bad blocks (the top of the
// chip more likely); the rest fills the four boot control pages and then
// the page every window holds, zeros after the input's end.
//
// Refusals of the image (host errors) are expected; a crash, an out-of-bounds
// access, undefined behaviour, a map entry beyond the device or a BADT page
// that changes the image's bytes past its parity is a failure.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SchemeFixture.h"

namespace {

const u32 N = 32, M = 8, P = 4;
const u32 kPage = 4320;
const u32 kArea = 4 * kPage;

void Check(bool ok) {
    if (!ok) std::abort();
}

u32 Touch(const u8* p) {
    u32 x = 0;
    for (u32 i = 0; i < kPage; ++i) x += p[i];
    return x;
}

void Run(const u8* in, size_t size) {
    const u8 sel = size > 0 ? in[0] : 0;
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d) {
        const u32 count = (sel >> (1 + 2 * d)) & 3;
        for (u32 i = 0; i < count; ++i) {
            const size_t at = 1 + 4 * d + i;
            const u8 v = at < size ? in[at] : 0;
            bad[d].push_back((v & 0x80) ? N - 1 - (v & 7) : v % N);
        }
    }
    std::vector<u8> bytes(kArea + kPage, 0);
    for (size_t i = 13; i < size && i - 13 < bytes.size(); ++i) bytes[i - 13] = in[i];
    if (sel & 0x80) {
        const u8 sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
        for (u32 i = 0; i < 4; ++i) bytes[i] = sig[i];
    }

    sim::HostConfig cfg;
    cfg.workspace_bytes = 5 * kArea;
    cfg.selection_blocks = N;
    bbmtest::SchemeFixture f(cfg);
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.blk_bad_max = M;
    f.params.pages_per_blk = P;
    f.params.mainarea_words = 4096;
    f.params.spare_words = 224;
    auto& img = f.host().Image();
    img.assign((size_t)N * P * kPage, 0xFF);
    for (u32 i = 0; i < kArea; ++i) img[(size_t)(N - 4) * P * kPage + i] = bytes[i];
    const u8* windowPage = bytes.data() + kArea;

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(177);
        f.SetActive(0xF);
        f.Scan(bad);
        u32 sink = 0;
        for (u32 l = 0; l < N + 2; ++l) {
            const auto phys = f.Translate(l);
            for (u32 d = 0; d < 4; ++d) Check(phys[d] < N || phys[d] == BadBlockMgr::BLOCK_UNMAPPED);
        }
        for (u32 l = N - 4; l < N; ++l)
            for (u32 page = 0; page < 4; ++page) {
                const auto r = f.Page(l, page);
                for (u32 d = 0; d < 4; ++d) {
                    Check(r.data[d] != nullptr);
                    sink += Touch(r.data[d]);
                }
            }
        for (u32 l = 0; l < N - 4; ++l) {
            ImagePageInfo& w = f.Window(l, 1);
            for (u32 i = 0; i < kPage; ++i) w.beg_data_p[i] = windowPage[i];
            const auto r = f.Page(l, 0, w);
            for (u32 d = 0; d < 4; ++d) {
                if (r.data[d] == nullptr) continue;
                sink += Touch(r.data[d]);
                if (r.mode == BadBlockMgr::DATA_MODE_PER_DUT)
                    for (u32 i = 538; i < kPage; ++i) Check(r.data[d][i] == windowPage[i]);
            }
            for (u32 i = 0; i < kPage; ++i) Check(w.beg_data_p[i] == windowPage[i]);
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
