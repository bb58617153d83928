// Host time to move one 2,112-byte page through the gang port into four chip
// models (command, address cycles, data, confirm), against a plain copy of the
// same bytes into four page stores, in the same run. The floor makes its
// page stores as it copies, as the chip models must (and, for reference,
// also copies into stores made before the timing).
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "LM_Phapi.h"
#include "bench_common.h"
#include "engine/NANDAPI.h"
#include "sim/programmer.h"

namespace {

constexpr unsigned kPage = 2112;
constexpr unsigned kPages = 2048;  // 32 blocks

using bench::Clock;
using bench::Seconds;

}  // namespace

int main() {
    std::vector<unsigned char> page(kPage);
    for (unsigned i = 0; i < kPage; ++i) page[i] = (unsigned char)(i * 7 + 3);

    sim::Programmer prog;
    LM_Phapi::LoadStateReset();
    NANDHardwareAPI* api = nullptr;
    double gang_s = 0;
    auto r = prog.Call("bench", [&] {
        LM_Phapi::LMRegisterAPI(&prog.host());
        api = NANDHardwareAPI::CreateObj();
        api->Initialize(&prog.host(), false);
        api->InitPins(8, 0x0A, 9, 0xBC, 0xBD);
        prog.host().Supply1Set(330, 1);
        api->PinSet(8, 0);
        auto cmd = [&](u8 c) {
            api->SetCLE(true);
            api->DataWriteBuff8(&c, 1);
            api->SetCLE(false);
        };
        auto t0 = Clock::now();
        for (unsigned row = 0; row < kPages; ++row) {
            cmd(0x80);
            for (unsigned b : {0u, 0u, row & 0xFF, (row >> 8) & 0xFF, (row >> 16) & 0xFF}) {
                const u16 a[4] = {(u16)b, (u16)b, (u16)b, (u16)b};
                api->AddrWriteSet(a);
            }
            api->DataWriteBuff8(page.data(), kPage);
            cmd(0x10);
            for (unsigned d = 0; d < 4; ++d) sim::DeviceClock().AdvanceTo(prog.chip(d)->BusyUntilNs());
        }
        gang_s = Seconds(t0, Clock::now());
        api->DeleteObj();
        return 0;
    });
    if (bench::Raised(r)) return 1;
    // The bytes really are in the chips.
    std::vector<unsigned char> got(kPage);
    for (unsigned d = 0; d < 4; ++d) {
        prog.chip(d)->ReadPageRaw((kPages - 1) / 64, (kPages - 1) % 64, got.data());
        if (got != page) {
            std::printf("chip %u does not hold the page\n", d);
            return 1;
        }
    }

    // The floor, twice: into page stores made as the copy needs them (a chip
    // model stores a page the first time it is written, as bench_job's floor
    // does), and into stores made and touched before the timing.
    std::vector<std::unique_ptr<unsigned char[]>> fresh[4];
    for (auto& s : fresh) s.resize(kPages);
    auto t0 = Clock::now();
    for (unsigned row = 0; row < kPages; ++row)
        for (auto& s : fresh) {
            s[row].reset(new unsigned char[kPage]);
            std::memcpy(s[row].get(), page.data(), kPage);
        }
    const double fresh_s = Seconds(t0, Clock::now());
    std::vector<std::vector<unsigned char>> stores(4, std::vector<unsigned char>((size_t)kPages * kPage));
    t0 = Clock::now();
    for (unsigned row = 0; row < kPages; ++row)
        for (auto& s : stores) std::memcpy(s.data() + (size_t)row * kPage, page.data(), kPage);
    const double copy_s = Seconds(t0, Clock::now());
    unsigned check = 0;
    for (auto& s : stores) check += s[(size_t)(kPages / 2) * kPage + 5];
    for (auto& s : fresh) check += s[kPages / 2][5];

    const double gang_us = gang_s * 1e6 / kPages, copy_us = copy_s * 1e6 / kPages, fresh_us = fresh_s * 1e6 / kPages;
    std::printf("pages: %u of %u bytes, 4 sockets (check %u)\n", kPages, kPage, check);
    std::printf("gang port into four chip models: %.2f us per page\n", gang_us);
    std::printf("plain copy into four new page stores: %.3f us per page\n", fresh_us);
    std::printf("ratio: %.1f (target <= 8)%s\n", fresh_us > 0 ? gang_us / fresh_us : 0.0,
                fresh_us > 0 && gang_us / fresh_us <= 8 ? "" : "  OVER");
    std::printf("plain copy into four page stores touched before: %.3f us per page, ratio %.1f\n", copy_us,
                copy_us > 0 ? gang_us / copy_us : 0.0);
    return 0;
}
