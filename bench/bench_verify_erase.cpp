// Device time per verified page of four K9K8G08U0A sockets, on the standard
// engine (standard FPGA) and on the sequencer engine (accelerated FPGA),
// against the chip limit for one page (tR 25 us plus its 2,112 bytes read
// out at 25 ns each), and device time per erased block against tBERS
// (1.5 ms). The sockets work in parallel, so the limits count one socket.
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
constexpr double kReadUs = 25.0;
constexpr double kEraseUs = 1500.0;

struct Engine {
    const char* name;
    u16 fpga_version;
    u8 fpga_revision;
};

u64 Sum(sim::NandChip* c, u32 blocks, u32 sim::NandChip::BlockCounters::*field) {
    u64 n = 0;
    for (u32 b = 0; b < blocks; ++b) n += c->Counters(b).*field;
    return n;
}

int Run(const Engine& e, bool erase) {
    sim::ProgrammerConfig cfg;
    cfg.fpga_version = e.fpga_version;
    cfg.fpga_revision = e.fpga_revision;
    cfg.host.settings["Bad block handling type"] = sim::Setting::Num(1);
    sim::Programmer prog(cfg);
    auto& image = prog.host().Image();
    image.resize((size_t)kBlocks * kPages * kPageBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (u8)(i * 7 + (i >> 9));
    for (size_t p = 0; p < (size_t)kBlocks * kPages; ++p) image[p * kPageBytes + 2048] = 0xFF;
    for (u32 k = 0; k < 2; ++k) {
        prog.host().SelectAll(k, false);
        for (u32 b = 0; b < kBlocks; ++b) prog.host().Select(k, b, true);
    }
    prog.Load();
    TWAlgorithm* alg = prog.HandOver();
    if (alg == nullptr) {
        std::printf("bench_verify_erase: the load module did not answer signal 3\n");
        return 1;
    }
    StdNand* nand = static_cast<StdNand*>(FlashAlg64::FromRoot(alg));
    auto init = prog.Call("Initialize", [&] { return alg->Initialize(); });
    auto up = prog.Call("PowerUp", [&] { return alg->PowerUp(); });
    if (!init.ok() || !up.ok()) {
        std::printf("bench_verify_erase: power-up failed: %s%s\n", (init.ok() ? up : init).error.message.c_str(),
                    (init.ok() ? up : init).fault.c_str());
        return 1;
    }
    const u32 dev_blocks = prog.chip(0)->Description().blocks;
    if (erase) {
        const u64 before = Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::erases);
        auto r = prog.Call("Erase", [&] { return nand->Erase(); });
        if (!r.ok() || r.result != 0) {
            std::printf("bench_verify_erase: Erase failed: %d %s%s\n", r.result, r.error.message.c_str(),
                        r.fault.c_str());
            return 1;
        }
        const u64 blocks = Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::erases) - before;
        const double per_block = (double)r.device_time_us / (double)blocks;
        std::printf("%-9s %llu blocks erased per socket, device time %.1f ms, %.1f us per block, chip limit "
                    "%.0f us (tBERS), ratio %.2f, host time %.0f ms\n",
                    "erase", (unsigned long long)blocks, r.device_time_us / 1000.0, per_block, kEraseUs,
                    per_block / kEraseUs, r.host_time_ms);
    } else {
        ImagePageInfo w;
        std::memset(&w, 0, sizeof w);
        w.beg_data_p = image.data();
        w.end_data_p = w.beg_data_p + image.size() - 1;
        w.num_blocks = kBlocks;
        w.stream_offset = ~(u64)0;
        prog.host().SetCurrentOp(3);
        auto p = prog.Call("Program", [&] { return nand->Program(w); });
        if (!p.ok() && e.fpga_version != 0x0010) {
            std::printf("%-9s sequencer not ready (%s%s)\n", e.name, p.error.message.c_str(), p.fault.c_str());
            prog.Destroy();
            return 0;
        }
        if (!p.ok() || p.result != 0) {
            std::printf("bench_verify_erase: Program failed: %d %s%s\n", p.result, p.error.message.c_str(),
                        p.fault.c_str());
            return 1;
        }
        const u64 before = Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::reads);
        prog.host().SetCurrentOp(13);
        auto r = prog.Call("Verify", [&] { return nand->Verify(w); });
        if (!r.ok() || r.result != 0) {
            std::printf("bench_verify_erase: Verify failed: %d %s%s\n", r.result, r.error.message.c_str(),
                        r.fault.c_str());
            return 1;
        }
        const u64 pages = Sum(prog.chip(0), dev_blocks, &sim::NandChip::BlockCounters::reads) - before;
        const double per_page = (double)r.device_time_us / (double)pages;
        const double limit = kReadUs + kPageBytes * kByteNs / 1000.0;
        std::printf("%-9s %llu pages verified per socket, device time %.1f ms, %.1f us per page, chip limit "
                    "%.1f us (25 us + 2112 x 25 ns), ratio %.2f, host time %.0f ms\n",
                    e.name, (unsigned long long)pages, r.device_time_us / 1000.0, per_page, limit, per_page / limit,
                    r.host_time_ms);
    }
    prog.Call("PowerDown", [&] { return alg->PowerDown(); });
    prog.Destroy();
    return 0;
}

}  // namespace

int main() {
    std::printf("verify of %u blocks and erase on 4 sockets\n", kBlocks);
    int rc = 0;
    rc |= Run(Engine{"standard", 0x0010, 0}, false);
    rc |= Run(Engine{"sequencer", 0xF116, 5}, false);
    rc |= Run(Engine{"standard", 0x0010, 0}, true);
    return rc;
}
