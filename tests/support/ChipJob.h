// A whole job on the simulated programmer, for the tests that check what the
// chips hold: the programmer with its four chips, the module loaded and
// handed the host interface (signal 3), the algorithm's calls through the
// host's call boundary, windows of the image, and the chips' pages.
//
//   chipjob::ChipJob job;                        // K9K8G08U0A in every socket
//   job.Scheme(26);                              // "Bad block handling type"
//   job.Set(settings);                           // further settings
//   job.Image(40, ImageByte);                    // the host's image
//   job.FactoryBad({{0, {3, 13}}});              // DUT index -> bad blocks
//   ASSERT_TRUE(job.Load());
//   ASSERT_EQ(job.Start(), "");                  // Initialize, PowerUp
//   const std::string r = job.Run({job.Window()});   // Program, Verify, PowerDown
//   if (r == chipjob::kSkip) GTEST_SKIP();
//   EXPECT_EQ(job.Holds(0, 3, 3, ImageByte), "");
//
// The steps can be taken one at a time too (Initialize, PowerUp, Program,
// ...); Verdict() says what a call's outcome means for a test. Plain C++
// without the test framework: a fixture holds one, or a test several.
#pragma once

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "TWAlgorithm.h"
#include "nandjob/runner.h"
#include "sim/programmer.h"

namespace chipjob {

using Bytes = std::vector<u8>;
using Settings = std::vector<std::pair<std::string, u32>>;
using BadMap = std::map<unsigned, std::vector<u32>>;  // DUT index -> factory-bad blocks
// The chips' programmed pages: DUT index -> (block, page) -> raw page.
using ChipPages = std::map<unsigned, std::map<std::pair<u32, u32>, Bytes>>;
// Byte i (main and spare area) of page `page` of image block `block`.
using PageByte = std::function<u8(u32 block, u32 page, u32 i)>;

// The answer of a call or a sequence whose operation the algorithm does not
// have yet (error 33): the test is skipped.
inline constexpr char kSkip[] = "skip";

// A partition of a job in blocks: start..end, of which the first len carry
// image data.
struct Partition {
    u32 start, end, len;
};

// The bad blocks of DUT d (none when the map does not name it).
inline std::vector<u32> BadOf(const BadMap& bad, unsigned d) {
    const auto it = bad.find(d);
    return it == bad.end() ? std::vector<u32>() : it->second;
}

// The n-th (from 0) block at or above `start` that is not in `bad`: where the
// skip rule puts logical block start + n.
inline u32 NthGoodBlock(const std::vector<u32>& bad, u32 start, u32 n) {
    for (u32 phys = start, k = 0;; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        if (k == n) return phys;
        ++k;
    }
}

// The image pattern of the data-operation tests: differs per block, page and
// byte; the spare area's first byte (the bad-block mark) stays 0xFF.
inline PageByte Pattern(u8 seed = 0) {
    return [seed](u32 b, u32 p, u32 i) -> u8 {
        return i == 2048 ? 0xFF : (u8)(seed + b * 31 + p * 7 + i * 13 + (i >> 8));
    };
}

// What a call's outcome means for a test: "" it passed (and answered 0 when
// answerZero), kSkip the algorithm does not have the operation yet, else
// what went wrong.
inline std::string Verdict(const sim::CallResult& r, bool answerZero = true) {
    if (r.raised && r.error.code == nandjob::kErrorUnsupported) return kSkip;
    if (r.raised)
        return r.name + ": error " + std::to_string(r.error.code) + " " + r.error.file + " " + r.error.message;
    if (r.faulted) return r.name + ": fault " + r.fault;
    if (answerZero && r.result != 0) return r.name + " answered " + std::to_string(r.result);
    return "";
}

// What a job or a scheme left behind on the host: host buffers still live,
// host memory faults, blocks still in the aligned buffer. Empty: clean.
inline std::string HostLeaks(sim::Host& host) {
    std::string r;
    host.CheckGuards();
    if (host.LiveBuffers()) r += std::to_string(host.LiveBuffers()) + " host buffers live; ";
    for (const auto& f : host.MemoryFaults()) r += f + "; ";
    if (LM_Phapi::AlignedBufLiveCount())
        r += std::to_string(LM_Phapi::AlignedBufLiveCount()) + " aligned-buffer blocks live; ";
    return r;
}

class ChipJob {
public:
    explicit ChipJob(const sim::ProgrammerConfig& cfg = sim::ProgrammerConfig())
        : m_prog(cfg), m_geo(cfg.chip ? *cfg.chip : sim::K9K8G08U0A()) {}
    ~ChipJob() {
        if (m_prog.algorithm()) m_prog.Destroy();
    }
    ChipJob(const ChipJob&) = delete;
    ChipJob& operator=(const ChipJob&) = delete;

    sim::Programmer& prog() { return m_prog; }
    sim::Host& host() { return m_prog.host(); }
    sim::NandChip& chip(unsigned dut) { return *m_prog.chip(dut); }
    FlashAlg64* alg() { return m_prog.alg64(); }

    // The chip geometry.
    u32 Blocks() const { return m_geo.blocks; }
    u32 Pages() const { return m_geo.pages_per_block; }
    u32 PageBytes() const { return m_geo.PageBytes(); }
    u64 BlockBytes() const { return (u64)Pages() * PageBytes(); }

    // ---- the job (before Initialize)

    void Scheme(u32 id) { Set(BadBlockMgr::m_setting_BB_type, id); }
    void Set(const std::string& name, u32 value) { host().SetSetting(name, value); }
    void Set(const Settings& settings) {
        for (const auto& s : settings) Set(s.first, s.second);
    }
    // The host's image: `blocks` blocks as `byte` gives them.
    void Image(u32 blocks, const PageByte& byte) {
        Bytes& img = host().Image();
        img.resize((size_t)blocks * BlockBytes());
        Fill(img.data(), 0, blocks, byte);
    }
    u32 ImageBlocks() { return (u32)(host().Image().size() / BlockBytes()); }
    void FactoryBad(const BadMap& bad) {
        for (const auto& s : bad)
            for (u32 b : s.second) chip(s.first).MarkFactoryBad(b);
    }
    // Only the listed blocks selected (kind 1: data operations, 0: erase).
    void SelectOnly(u32 kind, const std::vector<u32>& blocks) {
        host().SelectAll(kind, false);
        for (u32 b : blocks) host().Select(kind, b, true);
    }
    // The chips start with these pages (what Pages() of an earlier job gave).
    void LoadPages(const ChipPages& pages) {
        for (const auto& dut : pages)
            for (const auto& pg : dut.second)
                chip(dut.first).LoadPageRaw(pg.first.first, pg.first.second, pg.second.data());
    }

    // The loader and signal 3 (the host interface, or `api`); false when the
    // module did not answer.
    bool Load(ProgAPI* api = nullptr) {
        m_prog.Load();
        return m_prog.HandOver(api) != nullptr;
    }
    // Signal 4; false when the module did not answer.
    bool Destroy() { return m_prog.Destroy(); }

    // ---- host calls

    sim::CallResult Initialize() {
        return m_prog.Call("Initialize", [&] { return alg()->Initialize(); });
    }
    sim::CallResult PowerUp() {
        return m_prog.Call("PowerUp", [&] { return alg()->PowerUp(); });
    }
    sim::CallResult PowerDown() {
        return m_prog.Call("PowerDown", [&] { return alg()->PowerDown(); });
    }
    sim::CallResult Erase() {
        return m_prog.Call("Erase", [&] { return alg()->Erase(); });
    }
    sim::CallResult BlankCheck() {
        return m_prog.Call("BlankCheck", [&] { return alg()->BlankCheck(); });
    }
    // Each call gets a copy of the window (the algorithm may move it on).
    sim::CallResult Program(ImagePageInfo w, u32 op = nandjob::kCurOpProgram) {
        host().SetCurrentOp(op);
        return m_prog.Call("Program", [&] { return alg()->Program(w); });
    }
    sim::CallResult Verify(ImagePageInfo w, u32 op = nandjob::kCurOpVerifyAfterProgram) {
        host().SetCurrentOp(op);
        return m_prog.Call("Verify", [&] { return alg()->Verify(w); });
    }
    sim::CallResult Read(ImagePageInfo w) {
        return m_prog.Call("Read", [&] { return alg()->Read(w); });
    }

    // Initialize and PowerUp (with afterInit, when given, called between
    // them): "" when both passed and answered 0, kSkip, or the first failure
    // (Verdict).
    std::string Start(const std::function<void()>& afterInit = {}) {
        std::string v = Verdict(Initialize());
        if (!v.empty()) return v;
        if (afterInit) afterInit();
        return Verdict(PowerUp());
    }

    // For each window in turn Program (when asked) and Verify (when asked),
    // then PowerDown. "" when every call passed and answered 0; kSkip when a
    // Program, or a Verify of a job that programs nothing, answers error 33
    // (a Verify after Program that does is passed over); else the first
    // failure, and the sequence stops there.
    std::string Run(const std::vector<ImagePageInfo>& windows, bool program = true, bool verify = true) {
        for (const ImagePageInfo& w : windows) {
            if (program) {
                const std::string v = Verdict(Program(w));
                if (!v.empty()) return v;
            }
            if (verify) {
                const std::string v = Verdict(Verify(w));
                if (v == kSkip && program) continue;
                if (!v.empty()) return v;
            }
        }
        PowerDown();
        return "";
    }

    // ---- windows

    // The whole host image.
    ImagePageInfo Window(u32 reqType = 0) { return Window(0, ImageBlocks(), reqType); }
    // Image blocks first..first + num - 1 of the host image.
    ImagePageInfo Window(u32 first, u32 num, u32 reqType = 0) {
        u8* beg = host().Image().data() + (size_t)(first * BlockBytes());
        return Info(beg, (size_t)(num * BlockBytes()), first, num, reqType);
    }
    // Image blocks first..first + num - 1 in a buffer of their own, as `byte`
    // gives them (kept as long as the job).
    ImagePageInfo OwnWindow(u32 first, u32 num, const PageByte& byte, u32 reqType = 0) {
        m_buffers.emplace_back((size_t)(num * BlockBytes()));
        Bytes& buf = m_buffers.back();
        Fill(buf.data(), first, num, byte);
        return Info(buf.data(), buf.size(), first, num, reqType);
    }
    // A window for Read over blocks first..first + num - 1: `out` becomes
    // the window followed by `guard` bytes of 0x5A.
    ImagePageInfo ReadWindow(u32 first, u32 num, Bytes& out, u32 guard = 0) {
        const size_t n = (size_t)(num * BlockBytes());
        out.assign(n + guard, 0x5A);
        return Info(out.data(), n, first, num, 0);
    }

    // ---- what the job left

    // A raw page of DUT d's chip; empty when the chip cannot read it.
    Bytes ChipPage(unsigned d, u32 block, u32 page) {
        Bytes b(PageBytes());
        if (!chip(d).ReadPageRaw(block, page, b.data())) b.clear();
        return b;
    }
    // Page `page` of image block `block` as `byte` gives it.
    Bytes ImagePage(const PageByte& byte, u32 block, u32 page) const {
        Bytes b(PageBytes());
        for (u32 i = 0; i < PageBytes(); ++i) b[i] = byte(block, page, i);
        return b;
    }
    // Whether physical block `phys` of DUT d holds image block `logical` at
    // the given pages (every page when none are given): "" or the first page
    // that does not.
    std::string Holds(unsigned d, u32 phys, u32 logical, const PageByte& byte, const std::vector<u32>& pages = {}) {
        std::vector<u32> all = pages;
        if (all.empty())
            for (u32 pg = 0; pg < Pages(); ++pg) all.push_back(pg);
        for (u32 pg : all)
            if (ChipPage(d, phys, pg) != ImagePage(byte, logical, pg))
                return "DUT " + std::to_string(d) + ": logical " + std::to_string(logical) + " not on " +
                       std::to_string(phys) + " page " + std::to_string(pg);
        return "";
    }
    // Whether, of the blocks below upTo, exactly the image parts of `parts`
    // are selected for the data operations: "" or the first block that is not.
    std::string SelectsImageParts(const std::vector<Partition>& parts, u32 upTo) {
        for (u32 b = 0; b < upTo; ++b) {
            bool in = false;
            for (const Partition& p : parts) in = in || (b >= p.start && b < p.start + p.len);
            if (host().Selected(1, b) != in) return "block " + std::to_string(b) + (in ? " not selected" : " selected");
        }
        return "";
    }
    // DUT d after a job over `parts` by the skip rule: each image block of a
    // partition on the socket's good block of that partition (never past its
    // end), every page; every other block below `upTo` erased, unless it is
    // one of `bad` (its factory mark stays). "" or the first thing wrong.
    std::string HoldsSkipPartitions(unsigned d, const std::vector<Partition>& parts, const std::vector<u32>& bad,
                                    const PageByte& byte, u32 upTo) {
        std::set<u32> used;
        for (const Partition& p : parts) {
            for (u32 l = p.start; l < p.start + p.len; ++l) {
                const u32 phys = NthGoodBlock(bad, p.start, l - p.start);
                if (phys > p.end)
                    return "DUT " + std::to_string(d) + ": logical " + std::to_string(l) + " past the partition's end";
                used.insert(phys);
                const std::string v = Holds(d, phys, l, byte);
                if (!v.empty()) return v;
            }
        }
        for (u32 b = 0; b < upTo; ++b) {
            if (used.count(b) || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            if (!chip(d).BlockErased(b))
                return "DUT " + std::to_string(d) + ": block " + std::to_string(b) + " written";
        }
        return "";
    }
    // Every page the chips hold that is not erased.
    ChipPages ProgrammedPages() {
        ChipPages s;
        for (unsigned d = 0; d < 4; ++d) {
            if (!m_prog.chip(d)) continue;
            for (u32 b : chip(d).NonBlankBlocks())
                for (u32 pg = 0; pg < Pages(); ++pg)
                    if (!chip(d).PageErased(b, pg)) s[d][{b, pg}] = ChipPage(d, b, pg);
        }
        return s;
    }

    size_t EventCount(const std::string& line) {
        const auto& log = host().EventLog();
        return (size_t)std::count(log.begin(), log.end(), line);
    }
    bool EventHas(const std::string& line) { return EventCount(line) > 0; }
    // The host's socket-fail reports as "op/0xMASK/0xADDRESS".
    std::vector<std::string> Reports() {
        std::vector<std::string> r;
        for (const auto& f : host().FailReports()) {
            char b[64];
            std::snprintf(b, sizeof b, "%u/0x%X/0x%X", (unsigned)f.op, (unsigned)f.dut_mask, (unsigned)f.address);
            r.push_back(b);
        }
        return r;
    }
    // The module's debug output so far.
    std::string Debug() const { return sim::Os::Get().DebugText(); }
    // Command sequences the chips refused.
    unsigned ProtocolErrors() {
        unsigned n = 0;
        for (unsigned d = 0; d < 4; ++d)
            if (m_prog.chip(d)) n += m_prog.chip(d)->ProtocolErrors();
        return n;
    }
    // What the job left behind (HostLeaks).
    std::string Leaks() { return HostLeaks(host()); }

private:
    void Fill(u8* out, u32 first, u32 num, const PageByte& byte) const {
        for (u32 b = 0; b < num; ++b)
            for (u32 pg = 0; pg < Pages(); ++pg)
                for (u32 i = 0; i < PageBytes(); ++i) *out++ = byte(first + b, pg, i);
    }
    ImagePageInfo Info(u8* beg, size_t bytes, u32 first, u32 num, u32 reqType) const {
        ImagePageInfo w{};
        const u64 off = first * BlockBytes();
        w.beg_data_p = beg;
        w.end_data_p = beg + bytes - 1;
        w.beg_data_offset_lo = (u32)off;
        w.beg_data_offset_hi = (u32)(off >> 32);
        w.first_block = first;
        w.num_blocks = num;
        w.req_type = reqType;
        w.stream_offset = ~0ull;
        return w;
    }

    sim::Programmer m_prog;
    const sim::ChipDescription& m_geo;
    std::deque<Bytes> m_buffers;
};

}  // namespace chipjob
