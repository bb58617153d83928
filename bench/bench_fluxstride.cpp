// Device time per page of four K9K8G08U0A sockets on a Flux-Stride FPGA
// (0xF117): the Flux-Stride engine (the image streamed into the page RAM)
// against the sequencer engine (the processor copies every page into the
// page RAM), for a program and for the verify after it, in the same run.
// The chip limit of a programmed page is its 2,112 bytes moved into the page
// register at 25 ns each plus tPROG (200 us); the sockets work in parallel,
// so the limit counts the pages of one socket.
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
    u32 req_type;
};

struct Times {
    double program_us = 0;  // per page
    double verify_us = 0;
    double host_ms = 0;
};

void FillImage(std::vector<u8>& image) {
    image.resize((size_t)kBlocks * kPages * kPageBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (u8)(i * 13 + (i >> 11));
    for (size_t p = 0; p < (size_t)kBlocks * kPages; ++p) image[p * kPageBytes + 2048] = 0xFF;  // no mark
}

int Run(const Engine& e, Times& t) {
    sim::ProgrammerConfig cfg;
    cfg.fpga_version = 0xF117;
    cfg.fpga_revision = 3;
    cfg.host.settings["Bad block handling type"] = sim::Setting::Num(1);
    sim::Programmer prog(cfg);
    FillImage(prog.host().Image());
    prog.host().SelectAll(1, false);
    for (u32 b = 0; b < kBlocks; ++b) prog.host().Select(1, b, true);
    prog.Load();
    TWAlgorithm* alg = prog.HandOver();
    if (alg == nullptr) {
        std::printf("bench_fluxstride: the load module did not answer signal 3\n");
        return 1;
    }
    StdNand* nand = static_cast<StdNand*>(FlashAlg64::FromRoot(alg));
    auto init = prog.Call("Initialize", [&] { return alg->Initialize(); });
    auto up = prog.Call("PowerUp", [&] { return alg->PowerUp(); });
    if (!init.ok() || !up.ok()) {
        std::printf("bench_fluxstride: %s failed: %s%s\n", init.ok() ? "PowerUp" : "Initialize",
                    (init.ok() ? up : init).error.message.c_str(), (init.ok() ? up : init).fault.c_str());
        return 1;
    }
    ImagePageInfo w;
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = prog.host().Image().data();
    w.end_data_p = w.beg_data_p + prog.host().Image().size() - 1;
    w.first_block = 0;
    w.num_blocks = kBlocks;
    w.req_type = e.req_type;
    w.stream_offset = ~(u64)0;
    prog.host().SetCurrentOp(3);
    auto p = prog.Call("Program", [&] { return nand->Program(w); });
    prog.host().SetCurrentOp(13);
    auto v = prog.Call("Verify", [&] { return nand->Verify(w); });
    for (const auto* r : {&p, &v})
        if (!r->ok() || r->result != 0) {
            std::printf("bench_fluxstride: %s on %s failed: %d %s%s\n", r->name.c_str(), e.name, r->result,
                        r->error.message.c_str(), r->fault.c_str());
            return 1;
        }
    u64 pages = 0;
    for (u32 b = 0; b < kBlocks + 2; ++b) pages += prog.chip(0)->Counters(b).programs;
    if (pages == 0) return 1;
    t.program_us = (double)p.device_time_us / (double)pages;
    t.verify_us = (double)v.device_time_us / (double)pages;
    t.host_ms = p.host_time_ms + v.host_time_ms;
    std::printf("%-11s %llu pages per socket: program %.1f ms (%.1f us per page), verify %.1f ms (%.1f us per "
                "page), host time %.0f ms\n",
                e.name, (unsigned long long)pages, p.device_time_us / 1000.0, t.program_us,
                v.device_time_us / 1000.0, t.verify_us, t.host_ms);
    prog.Call("PowerDown", [&] { return alg->PowerDown(); });
    prog.Destroy();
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
