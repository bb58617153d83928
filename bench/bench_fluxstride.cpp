// Device time per page of four K9K8G08U0A sockets on a Flux-Stride FPGA
// (0xF117): the Flux-Stride engine (the image streamed into the page RAM)
// against the sequencer engine (the processor copies every page into the
// page RAM), for a program and for the verify after it, in the same run.
// The chip limit of a programmed page is its 2,112 bytes moved into the page
// register at 25 ns each plus tPROG (200 us); the sockets work in parallel,
// so the limit counts the pages of one socket.
#include <cstdio>

#include "bench_common.h"

namespace {

using bench::kPageBytes;

constexpr u32 kBlocks = 16;
constexpr double kByteNs = 25.0;
constexpr double kProgUs = 200.0;
constexpr const char* kBench = "bench_fluxstride";

struct Engine {
    const char* name;
    u32 req_type;
};

struct Times {
    double program_us = 0;  // per page
    double verify_us = 0;
    double host_ms = 0;
};

int Run(const Engine& e, Times& t) {
    sim::Programmer prog(bench::Config(0xF117, 3));
    bench::FillImage(prog.host().Image(), kBlocks, 13, 11);
    bench::SelectFirst(prog, 1, kBlocks);
    TWAlgorithm* alg = nullptr;
    StdNand* nand = bench::HandOver(prog, kBench, alg);
    if (nand == nullptr || !bench::PowerUp(prog, alg, kBench)) return 1;
    ImagePageInfo w = bench::Window(prog.host().Image(), kBlocks, e.req_type);
    prog.host().SetCurrentOp(3);
    auto p = prog.Call("Program", [&] { return nand->Program(w); });
    prog.host().SetCurrentOp(13);
    auto v = prog.Call("Verify", [&] { return nand->Verify(w); });
    for (const auto* r : {&p, &v})
        if (!r->ok() || r->result != 0) {
            std::printf("%s: %s on %s failed: %d %s%s\n", kBench, r->name.c_str(), e.name, r->result,
                        r->error.message.c_str(), r->fault.c_str());
            return 1;
        }
    const u64 pages = bench::Sum(prog.chip(0), kBlocks + 2, &sim::NandChip::BlockCounters::programs);
    if (pages == 0) return 1;
    t.program_us = (double)p.device_time_us / (double)pages;
    t.verify_us = (double)v.device_time_us / (double)pages;
    t.host_ms = p.host_time_ms + v.host_time_ms;
    std::printf("%-11s %llu pages per socket: program %.1f ms (%.1f us per page), verify %.1f ms (%.1f us per "
                "page), host time %.0f ms\n",
                e.name, (unsigned long long)pages, p.device_time_us / 1000.0, t.program_us,
                v.device_time_us / 1000.0, t.verify_us, t.host_ms);
    bench::Finish(prog, alg);
    return 0;
}

}  // namespace

int main() {
    std::printf("program and verify of %u blocks on 4 sockets, FPGA 0xF117\n", kBlocks);
    Times qs, sm;
    int rc = Run(Engine{"Flux-Stride", IMAGE_REQ_STREAMABLE}, qs);
    rc |= Run(Engine{"sequencer", 0}, sm);
    if (rc != 0) return rc;
    const double limit = kPageBytes * kByteNs / 1000.0 + kProgUs;
    std::printf("chip limit %.1f us per programmed page (2112 x 25 ns + 200 us)\n", limit);
    std::printf("program: Flux-Stride %.2f x the chip limit, sequencer %.2f x; Flux-Stride takes %.0f%% of the "
                "sequencer's time\n",
                qs.program_us / limit, sm.program_us / limit, 100.0 * qs.program_us / sm.program_us);
    std::printf("verify:  Flux-Stride takes %.0f%% of the sequencer's time\n", 100.0 * qs.verify_us / sm.verify_us);
    return 0;
}
