// Arbitrary image bytes as boot-control header pages for the header patchers
// of "Skip with QRV" (84) and "Skip_MX31" (134), each run through the scheme
// as the engine drives it: build, a power-up with a few bad blocks, and the
// pages of the boot-control blocks read out in full.
//
// Input: byte 0 picks the scheme (bit 0), the bad blocks per socket (bits
// 1..6, two bits per DUT 0..2; DUT 3 has none) and whether the header gets
// its signature whatever the input says (bit 7); bytes 1..12 are the bad
// blocks (the top half of the chip more likely); the rest fills the header
// pages (page 0 for 84, eight pages for 134), zeros after the input's end.
//
// Refusals of the image (host errors) are expected; a crash, an out-of-bounds
// access or undefined behaviour is a failure.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "SchemeFixture.h"
#include "bbm/NfcSectorLayout.h"
#include "bbm/QRVBootHeader.h"

namespace {

const u32 N = 32, M = 8, P = 8;
const u32 kPage = NfcSectorLayout::kPageBytes;
const u32 kArea = 8 * kPage;

void Check(bool ok) {
    if (!ok) std::abort();
}

// Every byte of the page, so that a page outside its buffer is caught.
u32 Touch(const u8* p) {
    u32 x = 0;
    for (u32 i = 0; i < kPage; ++i) x += p[i];
    return x;
}

void Run(const u8* in, size_t size) {
    const u8 sel = size > 0 ? in[0] : 0;
    const bool mx31 = sel & 1;
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d) {
        const u32 count = (sel >> (1 + 2 * d)) & 3;
        for (u32 i = 0; i < count; ++i) {
            const size_t at = 1 + 4 * d + i;
            const u8 v = at < size ? in[at] : 0;
            bad[d].push_back((v & 0x80) ? N - 1 - (v & 7) : v % N);
        }
    }
    std::vector<u8> pages(kArea, 0);
    for (size_t i = 13; i < size && i - 13 < kArea; ++i) pages[i - 13] = in[i];
    if (sel & 0x80) QRVBootHeader::FieldSet(pages.data(), QRVBootHeader::kOffSignature, QRVBootHeader::kSignature);

    sim::HostConfig cfg;
    cfg.workspace_bytes = 5 * kArea;
    cfg.selection_blocks = N;
    bbmtest::SchemeFixture f(cfg);
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.blk_bad_max = M;
    f.params.pages_per_blk = P;

    if (mx31) {
        const u64 at = (u64)(N - 4) * P * kPage;
        auto& img = f.host().Image();
        img.assign((size_t)(N * P * kPage), 0xFF);
        for (u32 i = 0; i < kArea; ++i) img[(size_t)(at + i)] = pages[i];
    }

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(mx31 ? 134 : 84);
        f.Scan(bad);
        u32 sink = 0;
        if (mx31) {
            for (u32 l = N - 4; l < N; ++l) {
                for (u32 page = 0; page < P; ++page) {
                    const auto r = f.Page(l, page);
                    for (u32 d = 0; d < 4; ++d) {
                        Check(r.data[d] != nullptr);
                        sink += Touch(r.data[d]);
                    }
                }
                const auto phys = f.Translate(l);
                for (u32 d = 0; d < 4; ++d) Check(phys[d] < N || phys[d] == BadBlockMgr::BLOCK_UNMAPPED);
            }
            // Unused entries keep the image's block number.
            const u8* area = f.Page(N - 4, 0).data[0];
            for (u32 j = 0; j < QRVBootHeader::kEntries; ++j)
                if (QRVBootHeader::Field(pages.data(), QRVBootHeader::EntryKindOffset(j)) == QRVBootHeader::kKindUnused)
                    Check(QRVBootHeader::Field(area, QRVBootHeader::EntryBlockOffset(j)) ==
                          QRVBootHeader::Field(pages.data(), QRVBootHeader::EntryBlockOffset(j)));
        } else {
            const u32 base = f->NumBlocksProgGet() - 4;
            for (u32 l = base; l < base + 4; ++l) {
                ImagePageInfo& w = f.Window(l, 1);
                for (u32 i = 0; i < kPage; ++i) w.beg_data_p[i] = pages[i];
                const auto r = f.Page(l, 0, w);
                for (u32 d = 0; d < 4; ++d) {
                    Check(r.data[d] != nullptr);
                    sink += Touch(r.data[d]);
                    const u32 listed = bad.count(d) ? (u32)std::set<u32>(bad[d].begin(), bad[d].end()).size() : 0;
                    if (listed <= M) Check(QRVBootHeader::Field(r.data[d], QRVBootHeader::kOffBadCount) == listed);
                }
                // The image page itself is left as it was.
                for (u32 i = 0; i < kPage; ++i) Check(w.beg_data_p[i] == pages[i]);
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
