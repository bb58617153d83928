// Device time per programmed page of four K9K8G08U0A sockets, on the
// standard engine (standard FPGA) and on the sequencer engine (accelerated
// FPGA), against the chip limit for one page: its 2,112 bytes moved into the
// page register at 25 ns each plus tPROG (200 us). The sockets work in
// parallel, so the limit counts the pages of one socket.
#include <cstdio>

#include "bench_common.h"

namespace {

using bench::kPageBytes;

constexpr u32 kBlocks = 16;
constexpr double kByteNs = 25.0;
constexpr double kProgUs = 200.0;
constexpr const char* kBench = "bench_program";

struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
};

int Run(const Engine& e) {
    sim::Programmer prog(bench::Config(e.fpga_version, e.fpga_revision));
    bench::FillImage(prog.host().Image(), kBlocks, 13, 11);
    bench::SelectFirst(prog, 1, kBlocks);
    TWAlgorithm* alg = nullptr;
    StdNand* nand = bench::HandOver(prog, kBench, alg);
    if (nand == nullptr || !bench::PowerUp(prog, alg, kBench)) return 1;
    ImagePageInfo w = bench::Window(prog.host().Image(), kBlocks);
    sim::CallResult r;
    const int done = bench::Program(prog, nand, w, kBench, e.name, e.fpga_version, r);
    if (done != 0) return done > 0 ? 1 : 0;
    const u64 pages = bench::Sum(prog.chip(0), kBlocks + 2, &sim::NandChip::BlockCounters::programs);
    const double per_page = (double)r.device_time_us / (double)pages;
    const double limit = kPageBytes * kByteNs / 1000.0 + kProgUs;
    std::printf("%-9s %llu pages per socket, device time %.1f ms, %.1f us per page, chip limit %.1f us "
                "(2112 x 25 ns + 200 us), ratio %.2f, host time %.0f ms\n",
                e.name, (unsigned long long)pages, r.device_time_us / 1000.0, per_page, limit, per_page / limit,
                r.host_time_ms);
    bench::Finish(prog, alg);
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
