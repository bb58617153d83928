// Device time per programmed page of four K9K8G08U0A sockets, on the
// standard engine (standard FPGA) and on the sequencer engine (accelerated
// FPGA), against the chip limit for one page: its 2,112 bytes moved into the
// page register at 25 ns each plus tPROG (200 us). The sockets work in
// parallel, so the limit counts the pages of one socket.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/stdnand.h"
#include "sim/programmer.h"

namespace {

constexpr u32 kBlocks = 16;
constexpr u32 kPages = 64;
constexpr u32 kPageBytes = 2112;
constexpr double kByteNs = 25.0;
constexpr double kProgUs = 200.0;

struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
};

void FillImage(std::vector<u8>& image) {
    image.resize((size_t)kBlocks * kPages * kPageBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (u8)(i * 13 + (i >> 11));
    for (size_t p = 0; p < (size_t)kBlocks * kPages; ++p) image[p * kPageBytes + 2048] = 0xFF;  // no mark
}

int Run(const Engine& e) {
    sim::ProgrammerConfig cfg;
    cfg.fpga_version = e.fpga_version;
    cfg.fpga_revision = e.fpga_revision;
    cfg.host.settings["Bad block handling type"] = sim::Setting::Num(1);
    sim::Programmer prog(cfg);
    FillImage(prog.host().Image());
    prog.host().SelectAll(1, false);
    for (u32 b = 0; b < kBlocks; ++b) prog.host().Select(1, b, true);
    prog.Load();
    TWAlgorithm* alg = prog.HandOver();
    if (alg == nullptr) {
        std::printf("bench_program: the load module did not answer signal 3\n");
        return 1;
    }
    StdNand* nand = static_cast<StdNand*>(FlashAlg64::FromRoot(alg));
    auto init = prog.Call("Initialize", [&] { return alg->Initialize(); });
    auto up = prog.Call("PowerUp", [&] { return alg->PowerUp(); });
    if (!init.ok() || !up.ok()) {
        std::printf("bench_program: %s failed: %s%s\n", init.ok() ? "PowerUp" : "Initialize",
                    (init.ok() ? up : init).error.message.c_str(), (init.ok() ? up : init).fault.c_str());
        return 1;
    }
    ImagePageInfo w;
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = prog.host().Image().data();
    w.end_data_p = w.beg_data_p + prog.host().Image().size() - 1;
    w.first_block = 0;
    w.num_blocks = kBlocks;
    w.stream_offset = ~(u64)0;
    prog.host().SetCurrentOp(3);
    auto r = prog.Call("Program", [&] { return nand->Program(w); });
    if (!r.ok() && e.fpga_version != 0x0010) {
        std::printf("%-9s sequencer not ready (%s%s)\n", e.name, r.error.message.c_str(), r.fault.c_str());
        prog.Destroy();
        return 0;
    }
    if (!r.ok() || r.result != 0) {
        std::printf("bench_program: Program failed: %d %s%s\n", r.result, r.error.message.c_str(), r.fault.c_str());
        return 1;
    }
    u64 pages = 0;
    for (u32 b = 0; b < kBlocks + 2; ++b) pages += prog.chip(0)->Counters(b).programs;
    const double per_page = (double)r.device_time_us / (double)pages;
    const double limit = kPageBytes * kByteNs / 1000.0 + kProgUs;
    std::printf("%-9s %llu pages per socket, device time %.1f ms, %.1f us per page, chip limit %.1f us "
                "(2112 x 25 ns + 200 us), ratio %.2f, host time %.0f ms\n",
                e.name, (unsigned long long)pages, r.device_time_us / 1000.0, per_page, limit, per_page / limit,
                r.host_time_ms);
    prog.Call("PowerDown", [&] { return alg->PowerDown(); });
    prog.Destroy();
    return 0;
}

}  // namespace

int main() {
    std::printf("program of %u blocks on 4 sockets\n", kBlocks);
    int rc = 0;
    rc |= Run(Engine{"standard", 0x0010, 0});
    rc |= Run(Engine{"sequencer", 0xF116, 5});
    return rc;
}
