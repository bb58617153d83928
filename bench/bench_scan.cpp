// Device time of the power-on bad-block scan of four full K9K8G08U0A sockets
// (8,192 blocks each, the ID sanity check on), against the chip limit for the
// pages the scan reads: per page read 25 us (tR) plus the bytes moved out of
// the page register at 25 ns each. The sockets work in parallel, so the limit
// counts the pages of one socket.
#include <cstdio>
#include <vector>

#include "bench_common.h"

namespace {

constexpr double kReadUs = 25.0;       // tR
constexpr double kByteNs = 25.0;       // one read cycle
constexpr unsigned kBytesPerRead = 1;  // the scan reads the mark byte of each page
constexpr const char* kBench = "bench_scan";

}  // namespace

int main() {
    sim::Programmer prog(bench::Config());
    TWAlgorithm* alg = nullptr;
    StdNand* nand = bench::HandOver(prog, kBench, alg);
    if (nand == nullptr) return 1;
    const u32 blocks = prog.chip(0)->Description().blocks;
    for (unsigned d = 0; d < 4; ++d) prog.chip(d)->MarkFactoryBad(100 + 7 * d);

    if (!bench::PowerUp(prog, alg, kBench)) return 1;

    std::vector<u32> before(blocks);
    for (u32 b = 0; b < blocks; ++b) before[b] = prog.chip(0)->Counters(b).reads;
    std::vector<u8> table(blocks, 0);
    auto scan = prog.Call("scan", [&] { return nand->BadBlockMemUpdate(table.data()); });
    if (!scan.ok() || scan.result != 0) {
        std::printf("bench_scan: the scan failed: %s%s\n", scan.error.message.c_str(), scan.fault.c_str());
        return 1;
    }
    u64 pages = 0;
    for (u32 b = 0; b < blocks; ++b) pages += prog.chip(0)->Counters(b).reads - before[b];
    unsigned bad = 0;
    for (u32 b = 0; b < blocks; ++b)
        if (table[b]) ++bad;

    const double limit_us = (double)pages * (kReadUs + kBytesPerRead * kByteNs / 1000.0);
    std::printf("bad-block scan of %u blocks on 4 sockets (%u bad blocks found)\n", blocks, bad);
    std::printf("  pages read per socket     %llu\n", (unsigned long long)pages);
    std::printf("  device time               %.1f ms\n", scan.device_time_us / 1000.0);
    std::printf("  chip limit for the pages  %.1f ms (%.0f us + %u B x %.0f ns per page)\n", limit_us / 1000.0, kReadUs,
                kBytesPerRead, kByteNs);
    std::printf("  ratio                     %.2f\n", scan.device_time_us / limit_us);
    std::printf("  host time                 %.1f ms\n", scan.host_time_ms);
    bench::Finish(prog, alg);
    return 0;
}
