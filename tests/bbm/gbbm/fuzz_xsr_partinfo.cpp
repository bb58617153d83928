// Arbitrary sets of partition settings through the XSR volumes "Samsung
// GBBM2.2 For PIA File" (77) and "Samsung GBBM2 XSR" (262), as the engine
// drives them: Initialize, a power-up with a few bad blocks, and every page
// of the special blocks.
//
// Input: byte 0 picks the scheme (bit 0), the geometry (bits 1-2: 2048x8,
// 1024x16, 512x8, 512x16) and "Partition Table Format start size" (bit 3);
// bytes 1..16 say which of the 124 partition settings are present (one bit
// each, partition by partition: ID, attribute, start, length); then four
// bytes per present setting give its value (little-endian, zeros after the
// input's end); the last byte gives socket 0 up to 7 bad blocks.
//
// Refusals (host errors) are expected; a crash, an out-of-bounds access or
// undefined behaviour is a failure.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/gbbm/GbbmText.h"
#include "bbm/gbbm/GbbmV2.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Geo {
    u32 main, spare;
    u8 width;
};
const Geo kGeos[4] = {{2048, 64, 8}, {1024, 32, 16}, {512, 16, 8}, {512, 16, 16}};

void Run(const u8* in, size_t size) {
    auto at = [&](size_t i) -> u8 { return i < size ? in[i] : 0; };
    const u8 sel = at(0);
    const u32 id = (sel & 1) ? 262 : 77;
    const Geo g = kGeos[(sel >> 1) & 3];

    bbmtest::SchemeFixture f;
    f.params.mainarea_words = g.main;
    f.params.spare_words = g.spare;
    f.params.data_width = g.width;
    f.params.dev_blocks = 256;
    f.params.img_blocks = 256;
    f.params.pages_per_blk = 8;
    bbmtest::Settings s = {{GbbmText::kSettingUnlockedStart, 100},
                           {BadBlockMgr::m_setting_RBA_start, 200},
                           {BadBlockMgr::m_setting_RBA_size, 56},
                           {BadBlockMgr::m_setting_UBA_start, 4},
                           {GbbmText::kSettingPartFormat, (sel >> 3) & 1}};
    const char* const names[4] = {GbbmText::kSettingPartId, GbbmText::kSettingPartAttribute,
                                  GbbmText::kSettingPartStart, GbbmText::kSettingPartLength};
    size_t next = 17;
    for (u32 k = 0; k < 124; ++k) {
        if (!((at(1 + k / 8) >> (k % 8)) & 1)) continue;
        const u32 v = (u32)at(next) | (u32)at(next + 1) << 8 | (u32)at(next + 2) << 16 | (u32)at(next + 3) << 24;
        next += 4;
        char name[48];
        std::snprintf(name, sizeof name, names[k % 4], (unsigned)(k / 4 + 1));
        s.push_back({name, v});
    }
    bbmtest::BadBlocks bad;
    const u8 last = size ? in[size - 1] : 0;
    for (u32 i = 0; i < (last & 7u); ++i) bad[0].push_back((last * 37u + i * 53u) % 256u);

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(id, s);
        f.Scan(bad);
        auto* v = dynamic_cast<GbbmV2Scheme*>(f.scheme());
        Check(v != nullptr);
        Check(v->PartInfoGet().PartitionNumGet() <= v->PartInfoGet().ReadCountGet());
        const u64 pageBytes = f.PageBytes();
        u32 sink = 0;
        for (u32 l = v->UserBlkCountGet(); l < f->NumBlocksProgGet(); ++l)
            for (u32 p = 0; p < f.params.pages_per_blk; ++p) {
                const auto r = f.Page(l, p);
                for (u32 d = 0; d < 4; ++d) {
                    Check(r.data[d] != nullptr);
                    for (u64 i = 0; i < pageBytes; ++i) sink += r.data[d][i];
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
