// Arbitrary page bytes through "Generic MPF NFC IMX28 BBT" (281), on a
// small chip with a few bad blocks: as the image's FCB page (block 0 page
// 0), as the image's DBBT page the header pages are built from, as a ChipID
// window with a signature from the input, and as every page the power-up
// reads back from the DBBT blocks of every socket.
//
// Input: byte 0 picks the bad blocks per socket (bits 0..5, two bits per DUT
// 0..2), forces "DBBT" into the page (bit 6) and a small count into the
// page's count fields (bit 7); bytes 1..12 are the bad blocks, bytes 13..44
// the signature (up to its first zero); the rest fills the page (zeros after
// the input's end).
//
// Refusals (host errors) are expected; a crash, an out-of-bounds access,
// undefined behaviour, a read-back mark beyond the device, a generated page
// whose parity is not its bytes' or whose mark byte is not 0xFF is a failure.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Imx28BootPages.h"
#include "bbm/mpf/QmpSettings.h"

namespace {

const u32 N = 32, M = 8, P = 8;
const u32 kPage = 2112;

void Check(bool ok) {
    if (!ok) std::abort();
}

// The parity stored in each chunk is the parity of the chunk's bytes.
void CheckParity(const u8* page) {
    for (u32 c = 0; c < 4; ++c) {
        u8 p[13];
        Check(imx28::BCH_8bits_m13(page, kPage, c, p));
        for (u32 k = 0; k < 13; ++k) Check(page[525 * c + 522 + k] == p[k]);
    }
}

void Run(const u8* in, size_t size) {
    const u8 sel = size > 0 ? in[0] : 0;
    bbmtest::BadBlocks bad;
    for (u32 d = 0; d < 3; ++d) {
        const u32 count = (sel >> (2 * d)) & 3;
        for (u32 i = 0; i < count; ++i) {
            const size_t at = 1 + 4 * d + i;
            bad[d].push_back((at < size ? in[at] : 0) % (N + 8));
        }
    }
    std::string sig;
    for (size_t i = 13; i < 45 && i < size && in[i] != 0; ++i) sig.push_back((char)in[i]);
    std::vector<u8> page(kPage, 0);
    for (size_t i = 45; i < size && i - 45 < kPage; ++i) page[i - 45] = in[i];
    if (sel & 0x40) page[14] = 'D', page[15] = 'B', page[16] = 'B', page[17] = 'T';
    if (sel & 0x80) {
        PutLE32(page.data() + 22, page[22] % 4u);
        if (!(sel & 0x40)) PutLE32(page.data() + 14, page[14] % 4u);
    }

    // The page functions alone.
    imx28::FcbCheck fcb;
    Check(imx28::CheckFcb(page.data(), kPage, fcb));
    std::vector<u8> built(kPage);
    imx28::BuildDbbtHeader(built.data(), page.data(), kPage, page[1]);
    CheckParity(built.data());

    sim::HostConfig cfg;
    cfg.selection_blocks = N;
    bbmtest::SchemeFixture f(cfg);
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.blk_bad_max = M;
    f.params.pages_per_blk = P;
    std::vector<u8>& img = f.host().Image();
    img.assign((size_t)N * P * kPage, 0xFF);
    for (u32 i = 0; i < kPage; ++i) img[(size_t)4 * P * kPage + i] = page[i];
    if (!sig.empty()) f.host().SetSetting(Imx28Text::kSettingSignature, sig);

    auto err = bbmtest::SchemeFixture::Raised([&] {
        bbmtest::Settings s = bbmtest::QmpSettings({{0, 3, 4}, {4, 7, 4}, {8, N - 1, 8}});
        s.push_back({ImxNfcText::kSettingBbtEnabled, (u32)(sel & 1)});
        s.push_back({Imx28Text::kSettingDbbtCreate, 1});
        s.push_back({Imx28Text::kSettingChipIdProg, 1});
        s.push_back({Imx28Text::kSettingChipIdBlock, 20});
        f.Build(281, s);
        f.SetActive(0xF);

        // Read-back: the page, as one bus word per byte, at every index.
        std::vector<u16> words(page.begin(), page.end());
        f->BB_InitialHandleBBMark();
        for (int i = 0; i < f->BB_TableGetNumPages() && i < 30; ++i) {
            int blk = 0, pg = 0;
            if (f->BB_TableQueryPage(i, blk, pg) == 0) break;
            Check(blk >= 0 && (u32)blk < N && pg >= 0 && (u32)pg < P);
            u16* data[4] = {words.data(), words.data(), words.data(), words.data()};
            if (f->BB_TableAnalyzeResult(i, data) == 0) break;
        }
        std::vector<u8> mask(N + 16, 0xA5);
        if (f->BB_GetBadBlockInfo(mask.data()))
            for (u32 b = N; b < N + 16; ++b) Check(mask[b] == 0xA5);

        f.Scan(bad);
        for (u32 pg : {0u, 4u}) {
            const auto r = f.Page(5, pg);
            for (u32 d = 0; d < 4; ++d) {
                if (r.data[d] == nullptr || r.offset[d] != -2) continue;
                CheckParity(r.data[d]);
                Check(r.data[d][2048] == (pg == 0 ? page[2048] : 0xFF));
            }
        }
        ImagePageInfo& w0 = f.Window(0, 1);
        for (u32 i = 0; i < kPage; ++i) w0.beg_data_p[i] = page[i];
        f.Page(0, 0, w0);  // may refuse the FCB's parity

        std::vector<u8> one(page);
        ImagePageInfo w{};
        w.beg_data_p = one.data();
        w.end_data_p = one.data() + kPage - 1;
        w.first_block = 20;
        w.num_blocks = 1;
        const auto r = f.Page(20, 0, w);
        for (u32 d = 0; d < 4; ++d) {
            Check(r.data[d] != nullptr);
            if (r.data[d] != one.data()) {
                u32 sum = 0;
                for (u32 i = 0; i < kPage; ++i) sum += r.data[d][i];
                (void)sum;
            }
        }
        for (u32 i = 0; i < kPage; ++i) Check(one[i] == page[i]);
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
