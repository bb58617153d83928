#include "faults/fault_rig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "BadBlockMgr.h"
#include "TWAlgorithm.h"
#include "bbm/gbbm/GbbmTestUtil.h"
#include "bbm/mpf/QmpSettings.h"
#include "bbm/remap/RemapText.h"
#include "engine/stdnand_text.h"
#include "sim/clock.h"

namespace faultrig {

using nandjob::Op;

const Engine kStandard = {"Standard", 0x0010, 0, false};
const Engine kSequencer = {"Sequencer", 0xF116, 5, false};
const Engine kFluxStride = {"FluxStride", 0xF117, 3, true};

namespace {

// Host current-operation values before each call.
constexpr uint32_t kCurOpErase = 2;
constexpr uint32_t kCurOpBlankCheck = 1;
constexpr uint32_t kCurOpProgram = 3;
constexpr uint32_t kCurOpVerifyAfterProgram = 10;
constexpr uint32_t kCurOpVerify = 13;

// Blocks the host selects for erase: the low end, where every scheme of the
// matrix puts its image, and the top, where the reserves lie.
constexpr uint32_t kEraseLow = 20;
constexpr uint32_t kEraseHigh = 8168;

std::map<std::string, sim::Setting> ToSettings(const bbmtest::Settings& s) {
    std::map<std::string, sim::Setting> out;
    for (const auto& e : s) out[e.first] = sim::Setting::Num(e.second);
    return out;
}

// The call's answer tells of a failure (IDCheck answers 1 for a pass;
// PowerUp and PowerDown give no verdict).
bool Failed(const std::string& name, int result) {
    if (name == "IDCheck") return result == 0;
    if (name == "PowerUp" || name == "PowerDown") return false;
    return result != 0;
}

bool IsDataOp(const std::string& name) {
    return name == "Erase" || name == "BlankCheck" || name == "Program" || name == "Verify";
}

}  // namespace

// ------------------------------------------------------------------ schemes

Scheme SkipScheme() {
    // At most 8 bad blocks a chip: the skip scheme's range ends at block
    // 8184, and the full-device erase takes the 8 blocks above it.
    return Scheme{"Skip", 1, {{StdNandText::kSetBBMaxAllowed, sim::Setting::Num(8)}}, 6, {}};
}

Scheme QmpScheme() {
    // Partition 1: blocks 0..9 with 4 blocks of data, partition 2: 10..17
    // with 2 (logical 10 and 11); logical 4..9 carry no data.
    Scheme s{"Qmp", 26, ToSettings(bbmtest::QmpSettings({{0, 9, 4}, {10, 17, 2}})), 12, {}};
    return s;
}

Scheme MonahansScheme() {
    return Scheme{"Monahans",
                  108,
                  {{MonText::kSettingRsvNum, sim::Setting::Num(16)},
                   {BadBlockMgr::m_setting_spare_area_type, sim::Setting::Num(1)}},
                  6,
                  {}};
}

Scheme GbbmScheme() {
    gbbmtest::Areas a;
    a.uba = 2;
    a.unlocked = 4;
    a.rba_start = 8168;
    a.rba_size = kDeviceBlocks - a.rba_start;
    Scheme s{"Gbbm", gbbmtest::kIdKrl, ToSettings(gbbmtest::V22Settings(a)), 6, {}};
    s.settings[GbbmText::kSettingEpiaInf1] = sim::Setting::Str(gbbmtest::kEpiaInf1);
    s.settings[GbbmText::kSettingEpiaInf2] = sim::Setting::Str(gbbmtest::kEpiaInf2);
    // The special blocks (two blank, two UPCB, two LPCB) follow the user
    // blocks as logical blocks of their own.
    const uint32_t user = kDeviceBlocks - a.uba - a.rba_size;
    s.extra.push_back(ExtraWindow{user, 6});
    return s;
}

uint8_t ImageByte(uint32_t l, uint32_t p, uint32_t i) {
    if (i == kMainBytes) return 0xFF;
    uint32_t x = l * 0x9E3779B1u ^ p * 0x85EBCA77u ^ i * 0xC2B2AE3Du;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return (uint8_t)x;
}

// ------------------------------------------------------------------ outcome

const Call* Outcome::Find(const std::string& name) const {
    for (const auto& c : calls)
        if (c.name == name) return &c;
    return nullptr;
}

std::string Outcome::Describe() const {
    std::string s;
    char b[256];
    for (const auto& c : calls) {
        std::snprintf(b, sizeof b, "%s=%d%s", c.name.c_str(), c.result.result, c.result.raised ? "(raised" : "");
        s += b;
        if (c.result.raised) {
            std::snprintf(b, sizeof b, " %u %s: %s)", (unsigned)c.result.error.code, c.result.error.file.c_str(),
                          c.result.error.message.c_str());
            s += b;
        }
        if (c.result.faulted) s += "(fault " + c.result.fault + ")";
        s += " ";
    }
    s += "| reports:";
    size_t n = 0;
    for (const auto& r : reports) {
        if (++n > 8) {
            std::snprintf(b, sizeof b, " ... (%zu)", reports.size());
            s += b;
            break;
        }
        std::snprintf(b, sizeof b, " op %u mask 0x%X addr 0x%X;", (unsigned)r.op, (unsigned)r.dut_mask,
                      (unsigned)r.address);
        s += b;
    }
    if (!stopped.empty()) s += " | stopped: " + stopped;
    return s;
}

// ------------------------------------------------------------------ rig

Rig::Rig(const Job& job) : m_job(job) {
    sim::ProgrammerConfig cfg;
    cfg.fpga_version = job.engine.fpga_version;
    cfg.fpga_revision = job.engine.fpga_revision;
    m_prog = std::make_unique<sim::Programmer>(cfg);
    for (unsigned d = 0; d < 4; ++d) {
        sim::NandChip& c = chip(d);
        for (const Preload& pl : job.preload) {
            if (pl.dut != d) continue;
            std::vector<uint8_t> page(kPageBytes, pl.fill);
            page[kMainBytes] = 0xFF;
            for (uint32_t p = 0; p < kPages; ++p) c.LoadPageRaw(pl.block, p, page.data());
        }
        for (uint32_t b : job.bad[d]) c.MarkFactoryBad(b);
        for (const nandjob::ChipFault& f : job.faults[d]) nandjob::InjectFault(c, f);
    }
}

Rig::~Rig() {
    m_prog.reset();
}

void Rig::Select() {
    sim::Host& h = m_prog->host();
    h.SelectAll(1, false);
    for (uint32_t b = 0; b < m_job.scheme.image_blocks; ++b) h.Select(1, b, true);
    for (const ExtraWindow& w : m_job.scheme.extra)
        for (uint32_t b = w.first; b < w.first + w.count; ++b) h.Select(1, b, true);
    h.SelectAll(0, false);
    for (uint32_t b = 0; b < kEraseLow; ++b) h.Select(0, b, true);
    for (uint32_t b = kEraseHigh; b < kDeviceBlocks; ++b) h.Select(0, b, true);
}

Outcome Rig::Run() { return RunJob(); }

Outcome Rig::RunNext(const Job& next) {
    m_job.scheme = next.scheme;
    m_job.ops = next.ops;
    m_job.abort_after_polls = next.abort_after_polls;
    m_job.fail_report_answer = next.fail_report_answer;
    return RunJob();
}

Outcome Rig::RunJob() {
    sim::Host& h = m_prog->host();
    // The host of this job: its settings, image and selection; every socket
    // with a chip takes part.
    h.Config().settings = m_job.scheme.settings;
    h.SetSetting(BadBlockMgr::m_setting_BB_type, m_job.scheme.id);
    h.Config().abort_after_polls = m_job.abort_after_polls;
    h.Config().fail_report_answer = m_job.fail_report_answer;
    h.ResetAbortPolls();
    h.ClearFailReports();
    h.ClearEventLog();
    h.ClearCallLog();
    for (unsigned s = 1; s <= 4; ++s) h.SetSocketEnabled(s, true);
    std::vector<uint8_t>& img = h.Image();
    img.resize((size_t)(m_job.scheme.image_blocks * kBlockBytes));
    for (uint32_t l = 0; l < m_job.scheme.image_blocks; ++l)
        for (uint32_t p = 0; p < kPages; ++p) {
            uint8_t* at = img.data() + l * kBlockBytes + (size_t)p * kPageBytes;
            for (uint32_t i = 0; i < kPageBytes; ++i) at[i] = ImageByte(l, p, i);
        }
    h.Config().properties[0x12] = std::to_string(img.size());
    Select();

    Outcome out;
    sim::Os::Get().DebugClear();
    m_prog->Load();
    TWAlgorithm* root = m_prog->HandOver();
    out.handed_over = root != nullptr;
    if (!root) {
        out.stopped = "signal 3 was not answered";
        return out;
    }
    FlashAlg64* a = FlashAlg64::FromRoot(root);
    bool go = true;
    auto call = [&](const std::string& name, const std::function<int()>& f) {
        Call c;
        c.name = name;
        c.first_report = h.FailReports().size();
        const uint32_t polls = h.AbortPolls();
        c.result = m_prog->Call(name, f);
        c.polls = h.AbortPolls() - polls;
        c.report_count = h.FailReports().size() - c.first_report;
        // The host goes on without the sockets that failed.
        for (size_t i = c.first_report; i < h.FailReports().size(); ++i)
            for (unsigned d = 0; d < 4; ++d)
                if (h.FailReports()[i].dut_mask & (1u << d)) h.SetSocketEnabled(4 - d, false);
        if (!c.result.ok()) {
            go = false;
            out.stopped = name + (c.result.raised ? " raised error " + std::to_string(c.result.error.code)
                                                  : ": " + c.result.fault);
        } else if (IsDataOp(name) && c.result.result == 1) {
            go = false;
            out.stopped = name + " was aborted";
        } else if (!m_job.fail_report_answer && Failed(name, c.result.result)) {
            go = false;
            out.stopped = name + " answered " + std::to_string(c.result.result);
        }
        bool any = false;
        for (unsigned s = 1; s <= 4; ++s) any = any || h.SocketStateGet((u16)s) == 1;
        if (go && !any) {
            go = false;
            out.stopped = "every socket failed";
        }
        out.calls.push_back(c);
    };
    auto window = [&](uint8_t* data, uint32_t first, uint32_t count, bool streamable) {
        ImagePageInfo w{};
        const uint64_t off = first * kBlockBytes;
        w.beg_data_p = data;
        w.end_data_p = data + count * kBlockBytes - 1;
        w.beg_data_offset_lo = (uint32_t)off;
        w.beg_data_offset_hi = (uint32_t)(off >> 32);
        w.first_block = first;
        w.num_blocks = count;
        w.req_type = streamable ? IMAGE_REQ_STREAMABLE : 0;
        w.stream_offset = ~(u64)0;
        return w;
    };
    auto windowed = [&](Op op) {
        std::vector<ImagePageInfo> ws;
        ws.push_back(window(img.data(), 0, m_job.scheme.image_blocks, m_job.engine.streamable));
        m_extra_data.clear();
        for (const ExtraWindow& e : m_job.scheme.extra) {
            m_extra_data.emplace_back((size_t)(e.count * kBlockBytes), 0xFF);
            ws.push_back(window(m_extra_data.back().data(), e.first, e.count, false));
        }
        for (ImagePageInfo& w : ws) {
            if (!go) break;
            if (op == Op::Program)
                call("Program", [&] { return a->Program(w); });
            else
                call("Verify", [&] { return a->Verify(w); });
        }
    };

    call("Initialize", [&] { return a->Initialize(); });
    if (go) call("PowerUp", [&] { return a->PowerUp(); });
    if (go) call("IDCheck", [&] { return a->IDCheck(); });
    bool programmed = false;
    for (Op op : m_job.ops) {
        if (!go) break;
        switch (op) {
            case Op::Erase:
                h.SetCurrentOp(kCurOpErase);
                call("Erase", [&] { return a->Erase(); });
                break;
            case Op::BlankCheck:
                h.SetCurrentOp(kCurOpBlankCheck);
                call("BlankCheck", [&] { return a->BlankCheck(); });
                break;
            case Op::Program:
                h.SetCurrentOp(kCurOpProgram);
                windowed(op);
                programmed = true;
                break;
            case Op::Verify:
                h.SetCurrentOp(programmed ? kCurOpVerifyAfterProgram : kCurOpVerify);
                windowed(op);
                break;
            case Op::Read:
                break;
        }
    }
    const bool was_going = go;
    go = true;
    call("PowerDown", [&] { return a->PowerDown(); });
    if (!was_going && out.stopped.empty()) out.stopped = "stopped";
    out.destroyed = m_prog->Destroy();
    h.CheckGuards();
    out.reports = h.FailReports();
    out.live_buffers = h.LiveBuffers();
    out.memory_faults = h.MemoryFaults();
    out.abort_polls = h.AbortPolls();
    out.debug = sim::Os::Get().DebugText();
    return out;
}

Snapshot Rig::Chip(unsigned dut) {
    Snapshot s;
    sim::NandChip& c = chip(dut);
    std::vector<uint8_t> page(kPageBytes);
    for (uint32_t b : c.NonBlankBlocks())
        for (uint32_t p = 0; p < kPages; ++p)
            if (!c.PageErased(b, p)) {
                c.ReadPageRaw(b, p, page.data());
                s[{b, p}] = page;
            }
    return s;
}

Touches Rig::Touched(unsigned dut) {
    Touches t;
    sim::NandChip& c = chip(dut);
    for (uint32_t b = 0; b < kDeviceBlocks; ++b) {
        const sim::NandChip::BlockCounters n = c.Counters(b);
        if (n.programs || n.erases) t[b] = {n.programs, n.erases};
    }
    return t;
}

std::vector<std::string> Rig::ReprogrammedPages(unsigned dut) {
    std::vector<std::string> out;
    sim::NandChip& c = chip(dut);
    for (uint32_t b = 0; b < kDeviceBlocks; ++b) {
        if (c.Counters(b).programs == 0) continue;
        for (uint32_t p = 0; p < kPages; ++p)
            if (c.PartialPrograms(b, p) > 1)
                out.push_back(std::to_string(b) + "/" + std::to_string(p) + " x" +
                              std::to_string(c.PartialPrograms(b, p)));
    }
    return out;
}

std::string FirstDifference(const Snapshot& want, const Snapshot& got) {
    char b[96];
    for (const auto& e : want) {
        auto it = got.find(e.first);
        if (it == got.end() || it->second != e.second) {
            size_t at = 0;
            if (it != got.end())
                while (at < e.second.size() && e.second[at] == it->second[at]) ++at;
            std::snprintf(b, sizeof b, "block %u page %u%s byte %zu", (unsigned)e.first.first,
                          (unsigned)e.first.second, it == got.end() ? " (blank here)" : "", at);
            return b;
        }
    }
    for (const auto& e : got)
        if (!want.count(e.first)) {
            std::snprintf(b, sizeof b, "block %u page %u (should be blank)", (unsigned)e.first.first,
                          (unsigned)e.first.second);
            return b;
        }
    return "";
}

uint32_t PhysicalOf(const Snapshot& s, uint32_t l, uint32_t p) {
    std::vector<uint8_t> want(kMainBytes);
    for (uint32_t i = 0; i < kMainBytes; ++i) want[i] = ImageByte(l, p, i);
    for (const auto& e : s)
        if (e.first.second == p && std::equal(want.begin(), want.end(), e.second.begin())) return e.first.first;
    return UINT32_MAX;
}

}  // namespace faultrig
