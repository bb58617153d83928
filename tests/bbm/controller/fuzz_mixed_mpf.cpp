// Arbitrary page words through the table read-back of "Mixed style
// Multiple Partition" (156): a chip of 4096 blocks with one map-style
// partition at its top, every page the power-up reads back taken from the
// input, on every socket.
//
// Input: byte 0 picks the style (bit 0: 2 or 3), the partition's image
// blocks (bits 1..2: 1..4) and the active sockets (bits 4..7, none: all);
// byte 1 whether sector 0 gets a tag whatever the input says; the rest are
// the page's bus words, two bytes each, high byte first (zeros after the
// input's end); socket d reads them rotated by d words.
//
// Refusals (host errors) are expected; a crash, an out-of-bounds access,
// undefined behaviour or a mark beyond the device is a failure.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"

namespace {

const u32 N = 4096;
const u32 kWords = 2112;

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string Name(const char* fmt, int n) {
    char b[48];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

void Run(const u8* in, size_t size) {
    const u8 sel = size > 0 ? in[0] : 0;
    const u32 style = (sel & 1) ? 3 : 2;
    const u32 len = 1 + ((sel >> 1) & 3);
    const u16 active = (sel >> 4) ? (u16)(sel >> 4) : 0xF;
    const bool tag = size > 1 && (in[1] & 1);

    std::vector<u16> words(kWords, 0);
    for (size_t k = 0; k < kWords && 2 + 2 * k + 1 < size; ++k)
        words[k] = (u16)(in[2 + 2 * k] << 8 | in[2 + 2 * k + 1]);
    if (tag) {
        const u8 t[4] = {'1', 't', 'b', 'B'};
        for (u32 i = 0; i < 4; ++i) words[514 + i] = t[i];
    }

    bbmtest::SchemeFixture f;
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(156, {{Name(MixedMpfText::kSettingStart, 1), N - 8},
                      {Name(MixedMpfText::kSettingEnd, 1), N - 1},
                      {Name(MixedMpfText::kSettingLength, 1), len},
                      {Name(MixedMpfText::kSettingAttribute, 1), 0xFFFF0000u | style}});
        f.SetActive(active);
        std::vector<std::vector<u16>> pages(4);
        for (u32 d = 0; d < 4; ++d) {
            pages[d].resize(kWords);
            for (u32 k = 0; k < kWords; ++k) pages[d][k] = words[(k + d) % kWords];
        }
        u16* data[4] = {pages[0].data(), pages[1].data(), pages[2].data(), pages[3].data()};
        Check(f->BB_InitialHandleBBMark() == 1);
        const int n = f->BB_TableGetNumPages();
        for (int i = 0; i < n; ++i) {
            int blk = -1, page = -1;
            Check(f->BB_TableQueryPage(i, blk, page) == 1);
            Check(blk >= 0 && (u32)blk < N && page == 0);
            Check(f->BB_TableAnalyzeResult(i, data) == 1);
        }
        Check(f->BB_TableAnalyzeResult(n, data) == 0);
        std::vector<u8> mask(N + 16, 0xA5);
        if (f->BB_GetBadBlockInfo(mask.data())) {
            for (u32 b = 0; b < N; ++b) Check((mask[b] & ~active) == 0);
            for (u32 b = N; b < N + 16; ++b) Check(mask[b] == 0xA5);
        }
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
