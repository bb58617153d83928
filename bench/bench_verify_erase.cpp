// Device time per verified page of four K9K8G08U0A sockets, on the standard
// engine (standard FPGA) and on the sequencer engine (accelerated FPGA),
// against the chip limit for one page (tR 25 us plus its 2,112 bytes read
// out at 25 ns each), and device time per erased block against tBERS
// (1.5 ms). The sockets work in parallel, so the limits count one socket.
#include <cstdio>

#include "bench_common.h"

namespace {

using bench::kPageBytes;

// Run measures this many blocks from the start of each socket, and the same count sizes the image,
// the block selection and the verify window.
constexpr u32 kBlocks = 16;
constexpr double kByteNs = 25.0;
constexpr double kReadUs = 25.0;
constexpr double kEraseUs = 1500.0;
constexpr const char* kBench = "bench_verify_erase";

// NANDHardwareAPI::Initialize picks the engine from these two values. Version 0x0010 lies in
// 8..0x0FFF and means the standard FPGA; 0xF116 turns the sequencer on at any revision.
struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
};

// Builds a new programmer, so no counter or register state passes from one run to the next.
// Returns 1 on a failure and 0 on success, and also 0 when bench::Program reports a negative
// result.
int Run(const Engine& e, bool erase) {
    sim::Programmer prog(bench::Config(e.fpga_version, e.fpga_revision));
    auto& image = prog.host().Image();
    bench::FillImage(image, kBlocks, 7, 9);
    for (u32 k = 0; k < 2; ++k) bench::SelectFirst(prog, k, kBlocks);
    TWAlgorithm* alg = nullptr;
    StdNand* nand = bench::HandOver(prog, kBench, alg);
    if (nand == nullptr || !bench::PowerUp(prog, alg, kBench, false)) return 1;
    const u32 dev_blocks = prog.chip(0)->Description().blocks;
    if (erase) {
        // The chip counters keep adding up, so the count before the call is taken off the count
        // after it. Socket 0 stands for all four.
        const u64 before = bench::Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::erases);
        auto r = prog.Call("Erase", [&] { return nand->Erase(); });
        if (bench::Failed(r, kBench)) return 1;
        const u64 blocks = bench::Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::erases) - before;
        const double per_block = (double)r.device_time_us / (double)blocks;
        std::printf("%-9s %llu blocks erased per socket, device time %.1f ms, %.1f us per block, chip limit "
                    "%.0f us (tBERS), ratio %.2f, host time %.0f ms\n",
                    "erase", (unsigned long long)blocks, r.device_time_us / 1000.0, per_block, kEraseUs,
                    per_block / kEraseUs, r.host_time_ms);
    } else {
        ImagePageInfo w = bench::Window(image, kBlocks);
        sim::CallResult p;
        // The chips must hold the image before Verify has anything to compare. A positive result
        // is a failure, a negative one ends the run without an error.
        const int done = bench::Program(prog, nand, w, kBench, e.name, e.fpga_version, p);
        if (done != 0) return done > 0 ? 1 : 0;
        const u64 before = bench::Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::reads);
        prog.host().SetCurrentOp(13);
        auto r = prog.Call("Verify", [&] { return nand->Verify(w); });
        if (bench::Failed(r, kBench)) return 1;
        // The difference leaves out the reads that bench::Program caused.
        const u64 pages = bench::Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::reads) - before;
        const double per_page = (double)r.device_time_us / (double)pages;
        // 25 us plus 2,112 x 25 ns (52.8 us) gives 77.8 us per page.
        const double limit = kReadUs + kPageBytes * kByteNs / 1000.0;
        std::printf("%-9s %llu pages verified per socket, device time %.1f ms, %.1f us per page, chip limit "
                    "%.1f us (25 us + 2112 x 25 ns), ratio %.2f, host time %.0f ms\n",
                    e.name, (unsigned long long)pages, r.device_time_us / 1000.0, per_page, limit, per_page / limit,
                    r.host_time_ms);
    }
    bench::Finish(prog, alg);
    return 0;
}

}  // namespace

int main() {
    std::printf("verify of %u blocks and erase on 4 sockets\n", kBlocks);
    int rc = 0;
    // The results are ORed, so a failed run sets the exit code but the later runs still take
    // place.
    rc |= Run(Engine{"standard", 0x0010, 0}, false);
    rc |= Run(Engine{"sequencer", 0xF116, 5}, false);
    rc |= Run(Engine{"standard", 0x0010, 0}, true);
    return rc;
}
