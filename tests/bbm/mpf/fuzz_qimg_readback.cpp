// Arbitrary read-back table pages of four sockets for "BBM QIMG" (75), run
// as the engine drives the scheme: the table passes over the candidates,
// BB_GetBadBlockInfo, the power-up that follows with the marks read (or a
// few factory marks), and every page of every block asked.
//
// Input: byte 0 the active sockets (bits 0..3) and the debug level (bits
// 4..5); byte 1 "QIMG: TotalBlocks" (0..15); byte 2 bit 0 the head
// partition (1 or 2), bits 1..7 a factory bad block; then per pass and
// socket a selector (0 blank, 1 "Bbt0", 2 "1tbB", 3 raw page), the version
// byte, 16 table bytes and, for a raw page, the page; the high bytes of
// the bus words come from the input too.
//
// A crash, an out-of-bounds access, undefined behaviour, a block outside
// the device or a leak is a failure.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/ftl/qimg/QimgText.h"
#include "bbm/mpf/QmpSettings.h"

namespace {

const u32 N = 64, P = 8, M = 8, kPage = 2112;

void Check(bool ok) {
    if (!ok) std::abort();
}

void Run(const u8* in, size_t size) {
    size_t pos = 0;
    auto next = [&]() -> u8 { return pos < size ? in[pos++] : 0; };
    const u8 sel = next();
    const u32 total = next() % 16u;
    const u8 heads = next();

    sim::HostConfig cfg;
    cfg.selection_blocks = N;
    cfg.workspace_bytes = 4096;  // the scheme takes no workspace
    bbmtest::SchemeFixture f(cfg);
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.blk_bad_max = M;
    f.params.pages_per_blk = P;
    bbmtest::Settings s = bbmtest::QmpSettings({{0, 9, 8}, {10, 29, 10}, {30, 59, 20}});
    s.push_back({QimgText::kSettingTotalBlocks, total});
    s.push_back({QimgText::kSettingHeadPartition, 1u + (heads & 1u)});
    s.push_back({ImxNfcText::kSettingDebug, (u32)(sel >> 4) & 3u});

    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(75, s);
        f.SetActive((u16)(sel & 0xF));
        f->BB_InitialHandleBBMark();
        for (int i = 0; i < f->BB_TableGetNumPages() && i < 8; ++i) {
            int block = 0, page = 0;
            f->BB_TableQueryPage(i, block, page);
            Check(block >= 0 && (u32)block < N && page == 0);
            std::vector<u16> words[4];
            u16* data[4];
            for (u32 d = 0; d < 4; ++d) {
                std::vector<u8> pg(kPage, 0xFF);
                const u8 kind = next() % 4u;
                const u8 version = next();
                if (kind == 3) {
                    for (u32 b = 0; b < kPage; ++b) pg[b] = next();
                } else {
                    for (u32 b = 0; b < 16; ++b) pg[b] = next();
                    if (kind != 0) {
                        const char* tag = kind == 1 ? "Bbt0" : "1tbB";
                        for (u32 k = 0; k < 4; ++k) pg[2048 + 8 + k] = (u8)tag[k];
                        pg[2048 + 12] = version & 1u ? 0x01 : version;
                    }
                }
                const u8 high = next();
                for (u32 b = 0; b < kPage; ++b) words[d].push_back((u16)(high << 8 | pg[b]));
                data[d] = words[d].data();
            }
            if (f->BB_TableAnalyzeResult(i, data) == 0) break;
        }
        std::vector<u8> map(N, 0);
        bbmtest::BadBlocks bad;
        if (f->BB_GetBadBlockInfo(map.data())) {
            for (u32 b = 0; b < N; ++b)
                for (u32 d = 0; d < 4; ++d)
                    if (map[b] & (1u << d)) bad[d].push_back(b);
        } else {
            bad[heads % 4u].push_back((u32)(heads >> 1) % N);
        }
        f.Scan(bad);
        u32 sink = 0;
        for (u32 l = 0; l < f->NumBlocksProgGet(); ++l) {
            const auto phys = f.Translate(l);
            for (u32 d = 0; d < 4; ++d) Check(phys[d] < N || phys[d] == BadBlockMgr::BLOCK_UNMAPPED);
            // The pages of the generated blocks (the tables, both head sets)
            // and of a few image blocks.
            const bool generated = l >= N - 2 || (l >= 10 && l < 13) || (l >= 30 && l < 33) || l < 3;
            if (!generated && l % 16 != 5) continue;
            for (u32 pg = 0; pg < P; ++pg) {
                const auto r = f.Page(l, pg);
                for (u32 d = 0; d < 4; ++d) {
                    if (r.data[d] == nullptr) continue;
                    // Both ends of the page: the sanitizers see a short buffer.
                    sink += r.data[d][0] + r.data[d][kPage - 1];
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
