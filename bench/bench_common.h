// What the benches share: the host clock, the job set-up on a simulated
// programmer of four K9K8G08U0A sockets (image, block selection, hand-over,
// power-up, image window) and the lines they print when a step fails.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/stdnand.h"
#include "sim/programmer.h"

namespace bench {

constexpr u32 kPages = 64;        // per block
constexpr u32 kPageBytes = 2112;  // main and spare area

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The programmer with bad-block handling type 1, on its default FPGA or on
// the given one.
inline sim::ProgrammerConfig Config() {
    sim::ProgrammerConfig cfg;
    cfg.host.settings["Bad block handling type"] = sim::Setting::Num(1);
    return cfg;
}

inline sim::ProgrammerConfig Config(u16 fpga_version, u8 fpga_revision) {
    sim::ProgrammerConfig cfg = Config();
    cfg.fpga_version = fpga_version;
    cfg.fpga_revision = fpga_revision;
    return cfg;
}

// An image of `blocks` blocks of the bytes i * mul + (i >> shift), every
// page without a bad-block mark (0xFF at byte 2048).
inline void FillImage(std::vector<u8>& image, u32 blocks, u32 mul, u32 shift) {
    image.resize((size_t)blocks * kPages * kPageBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (u8)(i * mul + (i >> shift));
    for (size_t p = 0; p < (size_t)blocks * kPages; ++p) image[p * kPageBytes + 2048] = 0xFF;
}

// Only blocks 0 .. blocks - 1 selected in the host's block list `list`.
inline void SelectFirst(sim::Programmer& prog, u32 list, u32 blocks) {
    prog.host().SelectAll(list, false);
    for (u32 b = 0; b < blocks; ++b) prog.host().Select(list, b, true);
}

// Loads the module and takes its root (alg) and its engine; null, with a
// line naming the bench, when signal 3 finds no answer.
inline StdNand* HandOver(sim::Programmer& prog, const char* bench, TWAlgorithm*& alg) {
    prog.Load();
    alg = prog.HandOver();
    if (alg == nullptr) {
        std::printf("%s: the load module did not answer signal 3\n", bench);
        return nullptr;
    }
    return static_cast<StdNand*>(FlashAlg64::FromRoot(alg));
}

// Initialize, then PowerUp; false, with a line, when either fails. The line
// names the failing step, or says "power-up" when name_step is false.
inline bool PowerUp(sim::Programmer& prog, TWAlgorithm* alg, const char* bench, bool name_step = true) {
    auto init = prog.Call("Initialize", [&] { return alg->Initialize(); });
    auto up = prog.Call("PowerUp", [&] { return alg->PowerUp(); });
    if (init.ok() && up.ok()) return true;
    const sim::CallResult& bad = init.ok() ? up : init;
    std::printf("%s: %s failed: %s%s\n", bench, !name_step ? "power-up" : init.ok() ? "PowerUp" : "Initialize",
                bad.error.message.c_str(), bad.fault.c_str());
    return false;
}

// A window over the whole image, `blocks` blocks from block 0.
inline ImagePageInfo Window(std::vector<u8>& image, u32 blocks, u32 req_type = 0) {
    ImagePageInfo w;
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = image.data();
    w.end_data_p = w.beg_data_p + image.size() - 1;
    w.first_block = 0;
    w.num_blocks = blocks;
    w.req_type = req_type;
    w.stream_offset = ~(u64)0;
    return w;
}

// Whether a device operation failed (not ok, or a non-zero answer); a line
// naming the bench and the operation when it did.
inline bool Failed(const sim::CallResult& r, const char* bench) {
    if (r.ok() && r.result == 0) return false;
    std::printf("%s: %s failed: %d %s%s\n", bench, r.name.c_str(), r.result, r.error.message.c_str(),
                r.fault.c_str());
    return true;
}

// The line of an engine whose FPGA sequencer did not take the job.
inline void NotReady(const char* engine, const sim::CallResult& r) {
    std::printf("%-9s sequencer not ready (%s%s)\n", engine, r.error.message.c_str(), r.fault.c_str());
}

// A counter of the chip summed over blocks 0 .. blocks - 1.
inline u64 Sum(sim::NandChip* c, u32 blocks, u32 sim::NandChip::BlockCounters::*field) {
    u64 n = 0;
    for (u32 b = 0; b < blocks; ++b) n += c->Counters(b).*field;
    return n;
}

// Whether a host call did not come back clean; a line when it did not.
inline bool Raised(const sim::CallResult& r) {
    if (r.ok()) return false;
    std::printf("bench failed: %s%s\n", r.error.message.c_str(), r.fault.c_str());
    return true;
}

// Program of the window (host operation 3) into r: 0 done, 1 failed (with a
// line naming the bench), -1 the sequencer of an accelerated FPGA (any but
// 0x0010) did not take it (with the engine's not-ready line; the module has
// ended).
inline int Program(sim::Programmer& prog, StdNand* nand, ImagePageInfo& w, const char* bench, const char* engine,
                   u16 fpga_version, sim::CallResult& r) {
    prog.host().SetCurrentOp(3);
    r = prog.Call("Program", [&] { return nand->Program(w); });
    if (!r.ok() && fpga_version != 0x0010) {
        NotReady(engine, r);
        prog.Destroy();
        return -1;
    }
    return Failed(r, bench) ? 1 : 0;
}

// PowerDown, then the module's end.
inline void Finish(sim::Programmer& prog, TWAlgorithm* alg) {
    prog.Call("PowerDown", [&] { return alg->PowerDown(); });
    prog.Destroy();
}

}  // namespace bench
