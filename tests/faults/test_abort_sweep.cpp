// A job that the host aborts at any point: after N abort polls, with N swept
// coarsely over the whole job and over the edges of every operation that
// polls. The operation that sees the abort answers 1 and the job ends there
// (power-down still runs); no socket is reported failing, no host buffer is
// left and the host saw no memory fault; and the next job on the same chips
// passes and leaves every chip exactly as a job that was never aborted.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "faults/fault_rig.h"

namespace {

using namespace faultrig;

const std::array<std::vector<uint32_t>, 4> kBad = {{{4}, {1}, {}, {3, 8190}}};

bool IsDataOp(const std::string& name) {
    return name == "Erase" || name == "BlankCheck" || name == "Program" || name == "Verify";
}

Job BaseJob(const Engine& e, const Scheme& s) {
    Job j;
    j.engine = e;
    j.scheme = s;
    j.bad = kBad;
    return j;
}

// The polls of a fault-free run: where each call's polls begin and end.
struct PollMap {
    std::string trouble;
    struct Span {
        size_t call;  // index in the job's calls
        std::string name;
        uint32_t first, count;
    };
    std::vector<Span> spans;
    uint32_t total = 0;
    std::array<Snapshot, 4> chips;

    // The call during which poll index n (from 0) is made.
    const Span* At(uint32_t n) const {
        for (const Span& s : spans)
            if (n >= s.first && n < s.first + s.count) return &s;
        return nullptr;
    }
    // The abort points: a coarse sweep over the whole job (steps > 0), and
    // the first and last poll of every call that polls (not all: of the
    // program and verify calls only).
    std::vector<uint32_t> Points(uint32_t steps, bool all) const {
        std::set<uint32_t> p;
        for (uint32_t i = 0; steps > 0 && i <= steps; ++i) p.insert(total * i / steps);
        for (const Span& s : spans) {
            if (s.count == 0 || (!all && s.name != "Program" && s.name != "Verify")) continue;
            p.insert(s.first);
            p.insert(s.first + s.count - 1);
        }
        return std::vector<uint32_t>(p.begin(), p.end());
    }
};

PollMap Reference(const Engine& e, const Scheme& s) {
    PollMap m;
    Rig rig(BaseJob(e, s));
    const Outcome o = rig.Run();
    bool ok = o.stopped.empty() && o.reports.empty() && o.live_buffers == 0;
    for (const Call& c : o.calls) {
        ok = ok && c.result.ok();
        m.spans.push_back({m.spans.size(), c.name, m.total, c.polls});
        m.total += c.polls;
    }
    if (!ok) m.trouble = "the job without an abort does not pass: " + o.Describe();
    for (unsigned d = 0; d < 4; ++d) m.chips[d] = rig.Chip(d);
    return m;
}

// One abort point: the aborted job, then the next job on the same chips.
void AbortAt(const Engine& e, const Scheme& scheme, const PollMap& ref, uint32_t n) {
    const PollMap::Span* at = ref.At(n);
    SCOPED_TRACE("abort after " + std::to_string(n) + " polls, in " + (at ? at->name : std::string("no call")));
    Job job = BaseJob(e, scheme);
    job.abort_after_polls = n;
    Rig rig(job);
    const Outcome o = rig.Run();
    SCOPED_TRACE(o.Describe());

    for (const Call& c : o.calls) EXPECT_TRUE(c.result.ok()) << c.name;
    EXPECT_TRUE(o.reports.empty()) << "an abort is no socket failure";
    EXPECT_EQ(o.live_buffers, 0u);
    EXPECT_TRUE(o.memory_faults.empty()) << o.memory_faults.front();
    ASSERT_GE(o.calls.size(), 2u);
    EXPECT_EQ(o.calls.back().name, "PowerDown");
    if (at && IsDataOp(at->name)) {
        // The job ends with the call that saw the abort, answering 1.
        ASSERT_EQ(o.calls.size(), at->call + 2);
        EXPECT_EQ(o.calls[at->call].name, at->name);
        EXPECT_EQ(o.calls[at->call].result.result, 1);
        EXPECT_EQ(o.stopped, at->name + " was aborted");
    } else {
        // Only the power-down saw it, or nothing did: the job ran whole.
        EXPECT_EQ(o.stopped, "");
        for (const Call& c : o.calls) {
            if (IsDataOp(c.name)) {
                EXPECT_EQ(c.result.result, 0) << c.name;
            }
        }
    }

    const Outcome o2 = rig.RunNext(BaseJob(e, scheme));
    SCOPED_TRACE("next job: " + o2.Describe());
    EXPECT_EQ(o2.stopped, "");
    EXPECT_TRUE(o2.reports.empty());
    for (const Call& c : o2.calls) {
        EXPECT_TRUE(c.result.ok()) << c.name;
        EXPECT_EQ(c.result.result, c.name == "IDCheck" ? 1 : 0) << c.name;
    }
    EXPECT_EQ(o2.live_buffers, 0u);
    EXPECT_TRUE(o2.memory_faults.empty()) << o2.memory_faults.front();
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(FirstDifference(ref.chips[d], rig.Chip(d)), "") << "DUT " << d;
}

struct Sweep {
    const Engine* engine;
    Scheme (*scheme)();
    uint32_t coarse;  // steps of the coarse sweep (0: none)
    bool all_edges;   // the edges of every call (else of program and verify only)
};

std::string SweepName(const testing::TestParamInfo<Sweep>& i) {
    return std::string(i.param.engine->name) + "_" + i.param.scheme().name;
}

void PrintTo(const Sweep& s, std::ostream* os) { *os << s.engine->name << "/" << s.scheme().name; }

class AbortSweep : public testing::TestWithParam<Sweep> {};

TEST_P(AbortSweep, AbortedJobEndsCleanAndTheNextJobPasses) {
    const Sweep& w = GetParam();
    const Scheme scheme = w.scheme();
    const PollMap ref = Reference(*w.engine, scheme);
    ASSERT_EQ(ref.trouble, "");
    ASSERT_GT(ref.total, 0u);
    for (uint32_t n : ref.Points(w.coarse, w.all_edges)) AbortAt(*w.engine, scheme, ref, n);
}

// The skip scheme at every edge on every engine (on the sequencer engine
// with a coarse sweep too); each scheme with tables of its own at the edges
// of its program and verify windows, on one engine each (the GBBM job's
// second window is not streamed: the sequencer engine takes it).
INSTANTIATE_TEST_SUITE_P(Faults, AbortSweep,
                         testing::Values(Sweep{&kStandard, SkipScheme, 0, true}, Sweep{&kSequencer, SkipScheme, 3, true},
                                         Sweep{&kFluxStride, SkipScheme, 0, true},
                                         Sweep{&kStandard, QmpScheme, 0, false},
                                         Sweep{&kSequencer, MonahansScheme, 0, false},
                                         Sweep{&kFluxStride, GbbmScheme, 0, false}),
                         SweepName);

}  // namespace
