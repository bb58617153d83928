// Job benchmarks, printed as ratios measured in one run:
//  - device time of the erase, program and verify operations against the
//    chip's own limit over the same pages (per page program: 2,112 bus cycles
//    of 25 ns + 200 us; per page read: 25 us + 2,112 x 25 ns; per block
//    erase: 1.5 ms), target within 1.02; past it, what the time went on;
//  - host time of a 4-socket program + verify job over at least 64 MiB of
//    image against a floor that copies the same bytes into four page stores
//    and compares them back, target within 2x;
//  - peak host memory of the job (host buffers and process RSS).
// While the algorithm has no operations (PowerUp answers error 33) it prints
// "engine not ready" and ends.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nandjob/runner.h"

namespace {

constexpr double kBusCycleUs = 0.025;
constexpr double kPageBytes = 2112;
constexpr double kProgUs = 200;
constexpr double kReadUs = 25;
constexpr double kEraseUs = 1500;

// Peak resident set of the process so far, in KiB (0 when unknown).
long PeakRssKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

nlohmann::json Job(uint32_t blocks, const std::vector<const char*>& ops) {
    nlohmann::json o = nlohmann::json::array();
    for (const char* op : ops) o.push_back(op);
    return {{"settings", {{"Bad block handling type", 1}}},
            {"image", {{"generate", {{"blocks", blocks}, {"seed", 1}}}}},
            {"operations", o}};
}

uint64_t DeviceUs(const nandjob::JobResult& r, const std::string& name) {
    uint64_t t = 0;
    for (const auto& o : r.ops)
        if (o.name == name) t += o.device_time_us;
    return t;
}

double HostMs(const nandjob::JobResult& r, const std::string& name) {
    double t = 0;
    for (const auto& o : r.ops)
        if (o.name == name) t += o.host_time_ms;
    return t;
}

bool Usable(const nandjob::JobResult& r) {
    if (r.EngineNotReady()) {
        std::printf("engine not ready: PowerUp answers error %u; no figures yet\n", nandjob::kErrorUnsupported);
        return false;
    }
    if (r.exit_status != nandjob::kExitPassed) {
        std::printf("the benchmark job did not pass (exit %d: %s); no figures\n", r.exit_status, r.stopped.c_str());
        return false;
    }
    return true;
}

sim::Clock::Uses DeviceUses(const nandjob::JobResult& r, const std::string& name) {
    sim::Clock::Uses u{};
    for (const auto& o : r.ops)
        if (o.name == name)
            for (size_t i = 0; i < u.size(); ++i) u[i] += o.device_use_ns[i];
    return u;
}

// Prints the ratio; past its target, also what the device time was spent on.
void Ratio(const char* what, double measured_us, double limit_us, double target, const sim::Clock::Uses& uses) {
    double ratio = limit_us > 0 ? measured_us / limit_us : 0;
    std::printf("%-8s device time %10.1f ms, chip limit %10.1f ms, ratio %.4f (target <= %.2f)%s\n", what,
                measured_us / 1000, limit_us / 1000, ratio, target, ratio <= target ? "" : "  OVER");
    if (ratio <= target) return;
    uint64_t total = 0;
    for (uint64_t ns : uses) total += ns;
    for (size_t i = 0; i < uses.size(); ++i)
        if (uses[i])
            std::printf("           %10.1f ms (%5.1f %%) %s\n", (double)uses[i] / 1e6,
                        total ? 100.0 * (double)uses[i] / (double)total : 0.0, sim::TimeUseName((sim::TimeUse)i));
}

}  // namespace

int main() {
    // ---- device time against the chip's limit
    const uint32_t kDeviceBlocks = 16;
    {
        nandjob::JobRunner run(nandjob::ParseJob(Job(kDeviceBlocks, {"erase", "program", "verify"}), ""));
        const nandjob::JobResult& r = run.Run();
        if (!Usable(r)) return 0;
        // Same pages: what the chip of socket 4 did in the job.
        uint64_t programs = 0, erases = 0;
        const sim::NandChip* chip = run.programmer().chip(0);
        for (uint32_t b = 0; b < chip->Description().blocks; ++b) {
            programs += chip->Counters(b).programs;
            erases += chip->Counters(b).erases;
        }
        const double pages = (double)kDeviceBlocks * chip->Description().pages_per_block;
        std::printf("device time, %u-block image, 4 sockets:\n", kDeviceBlocks);
        Ratio("erase", (double)DeviceUs(r, "Erase"), (double)erases * kEraseUs, 1.02, DeviceUses(r, "Erase"));
        Ratio("program", (double)DeviceUs(r, "Program"), (double)programs * (kPageBytes * kBusCycleUs + kProgUs),
              1.02, DeviceUses(r, "Program"));
        Ratio("verify", (double)DeviceUs(r, "Verify"), pages * (kReadUs + kPageBytes * kBusCycleUs), 1.02,
              DeviceUses(r, "Verify"));
    }

    // ---- host time against a copy-and-compare floor
    const uint64_t kMinBytes = 64ull << 20;
    const uint32_t block_bytes = 64 * 2112;
    const uint32_t blocks = (uint32_t)((kMinBytes + block_bytes - 1) / block_bytes);
    double job_ms = 0;
    uint64_t peak_buffers = 0;
    long rss_before = PeakRssKiB(), rss_job = 0;
    std::vector<uint8_t> image;
    {
        nandjob::JobRunner run(nandjob::ParseJob(Job(blocks, {"program", "verify"}), ""));
        const nandjob::JobResult& r = run.Run();
        if (!Usable(r)) return 0;
        job_ms = HostMs(r, "Program") + HostMs(r, "Verify");
        peak_buffers = r.peak_buffer_bytes;
        rss_job = PeakRssKiB();
        image = run.image();
    }
    // The floor: every page into four page stores, then compared back.
    auto t0 = std::chrono::steady_clock::now();
    const size_t pages = image.size() / 2112;
    std::vector<std::unique_ptr<uint8_t[]>> stores[4];
    for (auto& s : stores) s.resize(pages);
    for (size_t p = 0; p < pages; ++p)
        for (auto& s : stores) {
            s[p].reset(new uint8_t[2112]);
            std::memcpy(s[p].get(), image.data() + p * 2112, 2112);
        }
    size_t mismatches = 0;
    for (size_t p = 0; p < pages; ++p)
        for (auto& s : stores) mismatches += std::memcmp(s[p].get(), image.data() + p * 2112, 2112) != 0;
    double floor_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (mismatches) std::printf("floor: %zu pages differ (cannot happen)\n", mismatches);
    double ratio = floor_ms > 0 ? job_ms / floor_ms : 0;
    std::printf("host time, program + verify, %u blocks (%.1f MiB) x 4 sockets: job %.1f ms, floor %.1f ms, "
                "ratio %.2f (target <= 2)%s\n",
                blocks, (double)image.size() / (1 << 20), job_ms, floor_ms, ratio, ratio <= 2 ? "" : "  OVER");
    std::printf("memory: peak host buffers %.1f KiB; process peak RSS %.1f MiB (%.1f MiB before the job; image %.1f "
                "MiB, chips hold 4 copies)\n",
                (double)peak_buffers / 1024, (double)rss_job / 1024, (double)rss_before / 1024,
                (double)image.size() / (1 << 20));
    return 0;
}
