// A full-size job on the simulated programmer: four K9K8G08U0A (8,192 blocks
// each, a few factory bad blocks), the skip scheme, an image of the whole
// user area (every block the scheme programs: 8,032 blocks, 1.06 GB), erase,
// program and verify in windows of 64 blocks that the host fills as it goes
// (it never holds the whole image). Prints, per call, the host time and the
// device time, then the host's peak buffer memory, the process's peak
// resident set (VmHWM) and what the chips hold (their non-blank pages): the
// resident set must stay within what the chips hold plus a small constant.
// Last it draws the job's block map as nandjob does after a job and prints
// how long that took against the job's host time, and the map's size.
//
//   bench_fullsize [--engine standard|sequencer] [--blocks N]
//
// --blocks cuts the image (for a quick look); the default is the whole user
// area. Exit status 1 when the job does not pass or memory is not bounded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "TWAlgorithm.h"
#include "nandjob/blockmap.h"
#include "sim/clock.h"
#include "sim/programmer.h"

namespace {

constexpr uint32_t kPages = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr uint64_t kBlockBytes = (uint64_t)kPages * kPageBytes;
constexpr uint32_t kUserBlocks = 8192 - 160;  // the skip scheme's range (at most 160 bad blocks)
constexpr uint32_t kWindowBlocks = 64;
// What the process holds besides the chips' pages: code, the host's
// workspace and buffers, the window, the chip models' tables.
constexpr uint64_t kFixedAllowance = 96ull << 20;

const std::vector<uint32_t> kBad[4] = {{3, 700}, {1, 2, 4000}, {}, {8000}};

// Peak resident set of the process so far, in bytes (0 when unknown).
uint64_t PeakRssBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return (uint64_t)std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

uint8_t ImageByte(uint32_t l, uint32_t p, uint32_t i) {
    if (i == kMainBytes) return 0xFF;  // no bad-block mark in the image
    uint32_t x = l * 0x9E3779B1u ^ p * 0x85EBCA77u ^ i * 0xC2B2AE3Du;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return (uint8_t)x;
}

double Mib(uint64_t b) { return (double)b / (1 << 20); }

}  // namespace

int main(int argc, char** argv) {
    uint16_t version = 0xF116;
    uint8_t revision = 5;
    const char* engine = "sequencer";
    uint32_t blocks = kUserBlocks;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--engine" && i + 1 < argc) {
            engine = argv[++i];
            if (std::string(engine) == "standard") {
                version = 0x0010;
                revision = 0;
            } else if (std::string(engine) != "sequencer") {
                std::fprintf(stderr, "unknown engine %s (standard, sequencer)\n", engine);
                return 2;
            }
        } else if (a == "--blocks" && i + 1 < argc) {
            blocks = (uint32_t)std::strtoul(argv[++i], nullptr, 0);
            if (blocks == 0 || blocks > kUserBlocks) {
                std::fprintf(stderr, "--blocks: 1 .. %u\n", kUserBlocks);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--engine standard|sequencer] [--blocks N]\n", argv[0]);
            return 2;
        }
    }

    const uint64_t image_bytes = blocks * kBlockBytes;
    std::printf("full-size job: 4 sockets, %u-block image (%.1f MiB), %s engine, windows of %u blocks\n", blocks,
                Mib(image_bytes), engine, kWindowBlocks);

    sim::ProgrammerConfig cfg;
    cfg.fpga_version = version;
    cfg.fpga_revision = revision;
    cfg.host.settings[BadBlockMgr::m_setting_BB_type] = sim::Setting::Num(1);
    cfg.host.properties[0x12] = std::to_string(image_bytes);
    sim::Programmer prog(cfg);
    sim::Host& host = prog.host();
    host.SelectAll(1, false);
    for (uint32_t b = 0; b < blocks; ++b) host.Select(1, b, true);
    host.SelectAll(0, true);
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t b : kBad[d]) prog.chip(d)->MarkFactoryBad(b);

    prog.Load();
    TWAlgorithm* root = prog.HandOver();
    if (!root) {
        std::printf("signal 3 was not answered\n");
        return 1;
    }
    FlashAlg64* a = FlashAlg64::FromRoot(root);
    bool ok = true;
    double host_total_s = 0;
    auto report = [&](const char* label, const sim::CallResult& c, int pass) {
        host_total_s += c.host_time_ms / 1000;
        std::printf("%-12s host %8.2f s   device %8.2f s   answer %d%s\n", label, c.host_time_ms / 1000,
                    (double)c.device_time_us / 1e6, c.result,
                    c.raised ? (" raised " + std::to_string(c.error.code) + " " + c.error.message).c_str()
                             : (c.result == pass ? "" : "  FAIL"));
        if (!c.ok() || c.result != pass) ok = false;
    };
    // The host fills one window buffer as the job goes on.
    std::vector<uint8_t> window((size_t)(kWindowBlocks * kBlockBytes));
    auto windows = [&](const char* name, uint32_t cur_op) {
        sim::CallResult sum;
        sum.name = name;
        host.SetCurrentOp(cur_op);
        for (uint32_t first = 0; first < blocks && sum.ok() && sum.result == 0; first += kWindowBlocks) {
            const uint32_t n = std::min(kWindowBlocks, blocks - first);
            for (uint32_t l = 0; l < n; ++l)
                for (uint32_t p = 0; p < kPages; ++p) {
                    uint8_t* at = window.data() + l * kBlockBytes + (size_t)p * kPageBytes;
                    for (uint32_t i = 0; i < kPageBytes; ++i) at[i] = ImageByte(first + l, p, i);
                }
            ImagePageInfo w{};
            const uint64_t off = first * kBlockBytes;
            w.beg_data_p = window.data();
            w.end_data_p = window.data() + n * kBlockBytes - 1;
            w.beg_data_offset_lo = (uint32_t)off;
            w.beg_data_offset_hi = (uint32_t)(off >> 32);
            w.first_block = first;
            w.num_blocks = n;
            w.req_type = 0;
            w.stream_offset = ~(u64)0;
            const bool program = std::string(name) == "Program";
            sim::CallResult c =
                prog.Call(name, [&] { return program ? a->Program(w) : a->Verify(w); });
            sum.result = c.result;
            sum.raised = c.raised;
            sum.error = c.error;
            sum.faulted = c.faulted;
            sum.fault = c.fault;
            sum.host_time_ms += c.host_time_ms;
            sum.device_time_us += c.device_time_us;
        }
        return sum;
    };

    report("Initialize", prog.Call("Initialize", [&] { return a->Initialize(); }), 0);
    report("PowerUp", prog.Call("PowerUp", [&] { return a->PowerUp(); }), 0);
    report("IDCheck", prog.Call("IDCheck", [&] { return a->IDCheck(); }), 1);
    host.SetCurrentOp(2);
    if (ok) report("Erase", prog.Call("Erase", [&] { return a->Erase(); }), 0);
    if (ok) report("Program", windows("Program", 3), 0);
    if (ok) report("Verify", windows("Verify", 10), 0);
    report("PowerDown", prog.Call("PowerDown", [&] { return a->PowerDown(); }), 0);
    prog.Destroy();

    if (!host.FailReports().empty()) {
        std::printf("%zu socket-fail reports (the first: op %u address 0x%X)\n", host.FailReports().size(),
                    (unsigned)host.FailReports()[0].op, (unsigned)host.FailReports()[0].address);
        ok = false;
    }
    host.CheckGuards();
    if (host.LiveBuffers() != 0 || !host.MemoryFaults().empty()) {
        std::printf("host memory: %zu buffers not given back, %zu faults\n", host.LiveBuffers(),
                    host.MemoryFaults().size());
        ok = false;
    }

    // The block map nandjob writes after the job.
    {
        std::vector<nandjob::BlockMapSocket> sockets;
        for (unsigned d = 0; d < 4; ++d) {
            nandjob::BlockMapSocket m;
            m.socket = 4 - d;
            m.chip_id = "EC D3 51 95 58";
            m.result = "PASS";
            m.chip = prog.chip(d);
            m.marked_before = kBad[d];
            m.scan_bad = kBad[d];
            sockets.push_back(m);
        }
        const auto t0 = std::chrono::steady_clock::now();
        const std::string svg = nandjob::BlockMapSvg(sockets);
        const double map_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("block map: %.3f s (%.2f %% of the job's host time), %.1f KiB\n", map_s,
                    host_total_s > 0 ? 100.0 * map_s / host_total_s : 0.0, (double)svg.size() / 1024);
    }

    uint64_t pages = 0;
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t b : prog.chip(d)->NonBlankBlocks())
            for (uint32_t p = 0; p < kPages; ++p) pages += prog.chip(d)->PageErased(b, p) ? 0 : 1;
    const uint64_t held = pages * kPageBytes;
    const uint64_t rss = PeakRssBytes();
    std::printf("host time %.1f s, device time %.1f s\n", host_total_s, (double)sim::DeviceClock().NowUs() / 1e6);
    std::printf("host buffers: peak %.1f KiB\n", (double)host.PeakBufferBytes() / 1024);
    std::printf("chips hold %llu pages (%.1f MiB); process peak RSS %.1f MiB (%.3f of it)\n",
                (unsigned long long)pages, Mib(held), Mib(rss), held ? (double)rss / (double)held : 0.0);
    const bool bounded = rss <= held + held / 16 + kFixedAllowance;
    std::printf("memory %s: peak RSS %s chips' pages + 1/16 + %.0f MiB\n", bounded ? "bounded" : "NOT BOUNDED",
                bounded ? "<=" : ">", Mib(kFixedAllowance));
    std::printf("%s\n", ok && bounded ? "PASS" : "FAIL");
    return ok && bounded ? 0 : 1;
}
