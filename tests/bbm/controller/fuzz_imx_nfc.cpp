// Arbitrary bytes through the i.MX NFC schemes "Generic MPF NFC_IMX_ECC &
// BBT" (173), "Generic MPF NFC BBT ECC" (220) and "Generic MPF IMX27 BBT"
// (270): as the image's table page of 173, and as the pages the power-up
// reads back from the four table blocks of each scheme, on a small chip with
// a few bad blocks.
//
// Input: byte 0 picks the scheme (bit 0; 270 when bits 0 and 7 are both
// set, and byte 13 odd), the bad blocks per socket (bits
// 1..6, two bits per DUT 0..2) and whether the image page gets its signature
// whatever the input says (bit 7); bytes 1..12 are the bad blocks; the rest
// fills the page (zeros after the input's end), which is also read back,
// one bus word per byte, from every table block of every socket. The same
// page and bad blocks then go through "MPF - Davinci" (284) as page 0 of
// image block 1 and of every boot-area block, and through "MPF MECC" (234)
// and "Generic MPF NFC IMX25 BBT" (252) on a whole chip (the bad-block bytes
// taken as blocks near the table's code-byte hole and near the top): their
// generated table pages must read back as exactly each passing socket's bad
// blocks, and the page is read back from their four table blocks.
//
// Refusals (host errors) are expected; a crash, an out-of-bounds access,
// undefined behaviour, a read-back mark beyond the device or a table page
// that is not the image's past the codes is a failure.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/mpf/QmpSettings.h"

namespace {

const u32 N = 32, M = 8, P = 4;
const u32 kPage = 2112;

void Check(bool ok) {
    if (!ok) std::abort();
}

void RunDaVinci(const std::vector<u8>& page, const bbmtest::BadBlocks& bad);
void RunTables(u32 id, const std::vector<u8>& page, const u8* in, size_t size);

void Run(const u8* in, size_t size) {
    const u8 sel = size > 0 ? in[0] : 0;
    u32 id = (sel & 1) ? 220 : 173;
    if ((sel & 0x81) == 0x81 && size > 13 && (in[13] & 1)) id = 270;
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d) {
        const u32 count = (sel >> (1 + 2 * d)) & 3;
        for (u32 i = 0; i < count; ++i) {
            const size_t at = 1 + 4 * d + i;
            bad[d].push_back((at < size ? in[at] : 0) % (N + 8));
        }
    }
    std::vector<u8> page(kPage, 0);
    for (size_t i = 13; i < size && i - 13 < kPage; ++i) page[i - 13] = in[i];
    if (sel & 0x80) {
        const u8 sig[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
        for (u32 i = 0; i < 6; ++i) page[i] = page[512 + i] = sig[i];
    }

    sim::HostConfig cfg;
    cfg.selection_blocks = N;
    bbmtest::SchemeFixture f(cfg);
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.blk_bad_max = M;
    f.params.pages_per_blk = P;

    auto err = bbmtest::SchemeFixture::Raised([&] {
        if (id == 270)
            f.Build(id, bbmtest::QmpSettings({{0, 15, 8}, {16, N - 5, 2}}));
        else
            f.Build(id, bbmtest::QmpSettings({{0, 15, 8}, {16, N - 1, 2}}));
        f.SetActive(0xF);
        f.Scan(bad);
        u32 sink = 0;
        ImagePageInfo& w = f.Window(N - 1, 1);
        for (u32 i = 0; i < kPage; ++i) w.beg_data_p[i] = page[i];
        const auto r = f.Page(N - 1, 0, w);
        for (u32 d = 0; d < 4; ++d) {
            Check(r.data[d] != nullptr);
            for (u32 i = 0; i < kPage; ++i) sink += r.data[d][i];
            if (id == 173 && r.mode == BadBlockMgr::DATA_MODE_PER_DUT)
                for (u32 i = 2048 / 4 + 11; i < kPage; ++i) Check(r.data[d][i] == page[i]);
        }
        for (u32 i = 0; i < kPage; ++i) Check(w.beg_data_p[i] == page[i]);

        std::vector<u16> words(page.begin(), page.end());
        // 270 keeps its found tables over scans: read twice, the second time
        // after new chips.
        for (int pass = 0; pass < (id == 270 ? 2 : 1); ++pass) {
            if (pass == 1) f->NewDevicesNotify();
            f->BB_InitialHandleBBMark();
            for (int i = 0; i < f->BB_TableGetNumPages() && i < 8; ++i) {
                u16* data[4] = {words.data(), words.data(), words.data(), words.data()};
                if (f->BB_TableAnalyzeResult(i, data) == 0) break;
            }
        }
        std::vector<u8> mask(N + 16, 0xA5);
        if (f->BB_GetBadBlockInfo(mask.data()))
            for (u32 b = N; b < N + 16; ++b) Check(mask[b] == 0xA5);
        (void)sink;
    });
    (void)err;
    f.Destroy();
    Check(f.Leaks().empty());
    RunDaVinci(page, bad);
    RunTables(234, page, in, size);
    RunTables(252, page, in, size);
}

void RunDaVinci(const std::vector<u8>& page, const bbmtest::BadBlocks& bad) {
    sim::HostConfig cfg;
    cfg.selection_blocks = N;
    bbmtest::SchemeFixture f(cfg);
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.blk_bad_max = M;
    f.params.pages_per_blk = P;
    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(284, bbmtest::QmpSettings({{0, 3, 2}, {4, 11, 4}, {12, N - 1, 8}}));
        f.SetActive(0xF);
        f.Scan(bad);
        u32 sink = 0;
        for (u32 b = 1; b < 12; ++b) {
            ImagePageInfo& w = f.Window(b, 1);
            for (u32 i = 0; i < kPage; ++i) w.beg_data_p[i] = page[i];
            const auto r = f.Page(b, 0, w);
            for (u32 d = 0; d < 4; ++d)
                if (r.data[d] != nullptr)
                    for (u32 i = 0; i < kPage; ++i) sink += r.data[d][i];
            for (u32 i = 0; i < kPage; ++i) Check(w.beg_data_p[i] == page[i]);
        }
        (void)sink;
    });
    (void)err;
    f.Destroy();
    Check(f.Leaks().empty());
}

void RunTables(u32 id, const std::vector<u8>& page, const u8* in, size_t size) {
    const u32 n = 8192;
    const u8 sel = size > 0 ? in[0] : 0;
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d) {
        const u32 count = (sel >> (1 + 2 * d)) & 3;
        for (u32 i = 0; i < count; ++i) {
            const size_t at = 1 + 4 * d + i;
            const u32 v = at < size ? in[at] : 0;
            const u32 b = (v & 0x80) ? 4096 + (v & 0x7F) : n - 1 - (v & 0x7F);
            bad[d].push_back(b);
        }
        std::sort(bad[d].begin(), bad[d].end());
        bad[d].erase(std::unique(bad[d].begin(), bad[d].end()), bad[d].end());
    }
    bbmtest::SchemeFixture f;
    auto err = bbmtest::SchemeFixture::Raised([&] {
        f.Build(id, bbmtest::QmpSettings({{0, 8179, 8000}, {8180, n - 1, 4}}));
        f.SetActive(0xF);
        f.Scan(bad);
        bool failed[4] = {false, false, false, false};
        for (const auto& r : f.host().FailReports())
            for (u32 d = 0; d < 4; ++d) failed[d] = failed[d] || (r.dut_mask & (1u << d));
        std::vector<u8> tables[4];
        const auto r = f.Page(n - 1, 0);
        for (u32 d = 0; d < 4; ++d) {
            Check(r.data[d] != nullptr);
            tables[d].assign(r.data[d], r.data[d] + kPage);
        }
        // Each socket's own table read back from block N - 1.
        std::vector<u16> words[4];
        u16* data[4];
        for (u32 d = 0; d < 4; ++d) {
            words[d].assign(tables[d].begin(), tables[d].end());
            data[d] = words[d].data();
        }
        f->BB_InitialHandleBBMark();
        std::vector<u16> blank(kPage, 0xFF);
        u16* none[4] = {blank.data(), blank.data(), blank.data(), blank.data()};
        for (int i = 0; i < 4; ++i) Check(f->BB_TableAnalyzeResult(i, i == 3 ? data : none) == 1);
        std::vector<u8> mask(n + 16, 0xA5);
        Check(f->BB_GetBadBlockInfo(mask.data()));
        for (u32 b = n; b < n + 16; ++b) Check(mask[b] == 0xA5);
        for (u32 d = 0; d < 4; ++d) {
            if (failed[d]) continue;
            for (u32 b = 0; b < n; ++b) {
                const bool listed = std::find(bad[d].begin(), bad[d].end(), b) != bad[d].end();
                Check(((mask[b] >> d) & 1u) == (listed && b != n - 1 ? 1u : 0u));
            }
        }
        // Arbitrary pages from the four table blocks.
        std::vector<u16> w(page.begin(), page.end());
        u16* any[4] = {w.data(), w.data(), w.data(), w.data()};
        f->BB_InitialHandleBBMark();
        for (int i = 0; i < 4; ++i) f->BB_TableAnalyzeResult(i, any);
        std::vector<u8> mask2(n + 16, 0xA5);
        if (f->BB_GetBadBlockInfo(mask2.data()))
            for (u32 b = n; b < n + 16; ++b) Check(mask2[b] == 0xA5);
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
