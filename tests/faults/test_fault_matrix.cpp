// The fault matrix: every chip fault, on every engine and with every scheme
// of the table, fails only its own socket and loses nothing.
//
// One socket (DUT 1, socket 3) holds a chip with one fault under page 37 of
// logical block 2 (or under that block). The job is erase, program, verify on
// four chips with a few factory bad blocks each; the host goes on with the
// sockets that still pass. For each case:
//   - the failing socket is reported, and only it: by the call that must see
//     the fault, with its operation code and address (block << 12 | page);
//   - every call answers what a pass answers (the host asked to go on);
//   - every other socket's chip holds exactly what a fault-free run of the
//     same job left on it, with the same programs and erases per block;
//   - no host buffer is left and the host saw no memory fault;
//   - no page of any chip was programmed twice.
// A second table asks the host to stop at the first report: the call that
// saw the fault must then answer a failure (or end in a raised error).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/stdnand_optext.h"
#include "engine/stdnand_qstext.h"
#include "faults/fault_rig.h"

namespace {

using namespace faultrig;
using nandjob::FaultKind;
using nandjob::ChipFault;

constexpr unsigned kFaultDut = 1;   // socket 3
constexpr uint32_t kLogical = 2;    // the image block above the fault
constexpr uint32_t kFaultPage = 37; // a page in the middle of the block
const std::array<std::vector<uint32_t>, 4> kBad = {{{4}, {1}, {}, {3, 8190}}};

// What the failure report's address names.
enum class Where {
    Page,   // logical block << 12 | page
    Block,  // physical block << 12 (a full-device erase walks physical blocks)
    Zero,   // no address (power-up)
};

struct Kind {
    const char* name;
    ChipFault fault;       // .block is set to the physical block of kLogical on the faulty chip
    bool preload;          // that block holds old data before the job
    const char* fails_in;  // the call that reports the socket first
    uint32_t op;           // with this operation code
    Where where;
    int stop_answer;       // that call's answer when the host asks to stop; -1: a raised error ends it
};

ChipFault Fault(FaultKind k, int page = (int)kFaultPage) {
    ChipFault f;
    f.kind = k;
    f.page = page;
    return f;
}

std::vector<Kind> Kinds() {
    std::vector<Kind> v;
    v.push_back({"program_fail", Fault(FaultKind::ProgramFail), false, "Program", 3, Where::Page, 6});
    v.push_back({"program_no_stick", Fault(FaultKind::ProgramNoStick), false, "Verify", 5, Where::Page, 11});
    {
        ChipFault f = Fault(FaultKind::ProgramNoStick);
        f.kept_bytes = 1500;
        v.push_back({"program_no_stick_partly", f, false, "Verify", 5, Where::Page, 11});
    }
    v.push_back({"erase_fail", Fault(FaultKind::EraseFail, -1), true, "Erase", 2, Where::Block, 10});
    v.push_back({"erase_leaves_bits", Fault(FaultKind::EraseLeavesBits), true, "Verify", 5, Where::Page, 11});
    v.push_back({"wear_out", Fault(FaultKind::WearOut, -1), false, "Erase", 2, Where::Block, 10});
    v.push_back({"unstable_read", Fault(FaultKind::UnstableRead), false, "Verify", 5, Where::Page, 11});
    {
        ChipFault f = Fault(FaultKind::BitFlip);
        f.byte = 100;
        f.bit = 3;
        v.push_back({"bitflip", f, false, "Verify", 5, Where::Page, 11});
    }
    v.push_back({"stuck_busy_at", Fault(FaultKind::StuckBusyAt), false, "Program", 3, Where::Page, 6});
    {
        ChipFault f = Fault(FaultKind::WrongId, -1);
        f.byte = 1;
        f.value = 0xDA;
        v.push_back({"wrong_id", f, false, "PowerUp", 0, Where::Zero, -1});
    }
    {
        ChipFault f = Fault(FaultKind::StuckBusy, -1);
        f.from_power_on = true;
        v.push_back({"stuck_busy", f, false, "PowerUp", 6, Where::Zero, -1});
    }
    return v;
}

const Engine* const kEngines[] = {&kStandard, &kSequencer, &kFluxStride};
Scheme (*const kSchemes[])() = {SkipScheme, QmpScheme, MonahansScheme, GbbmScheme};

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
    char b[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}

// The debug line with which the engine's program pass over the image starts.
std::string ProgramLine(const Engine& e, const Scheme& s) {
    const int last = (int)s.image_blocks - 1;
    if (&e == &kStandard) return Fmt(StdNandOpText::kProgramBlk, 0, last);
    if (&e == &kSequencer) return Fmt(StdNandOpText::kProgramSMBlk, 0, last);
    return Fmt(StdNandQsText::kRuns, 0, last);
}

Job BaseJob(const Engine& e, const Scheme& s) {
    Job j;
    j.engine = e;
    j.scheme = s;
    j.bad = kBad;
    return j;
}

// A fault-free run of the job, once per engine and scheme.
struct Reference {
    std::string trouble;  // why it is no reference ("" when it passed)
    std::array<Snapshot, 4> chips;
    std::array<Touches, 4> touched;
    uint32_t fault_block = UINT32_MAX;  // physical block of kLogical on the faulty chip
};

const Reference& ReferenceOf(const Engine& e, const Scheme& s) {
    static std::map<std::string, Reference> cache;
    const std::string key = std::string(e.name) + "/" + s.name;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Reference& ref = cache[key];
    Rig rig(BaseJob(e, s));
    const Outcome o = rig.Run();
    bool ok = o.stopped.empty() && o.reports.empty() && o.live_buffers == 0 && o.memory_faults.empty();
    for (const Call& c : o.calls) ok = ok && c.result.ok() && c.result.result == (c.name == "IDCheck" ? 1 : 0);
    if (!ok) ref.trouble = "the fault-free job does not pass: " + o.Describe();
    if (o.debug.find(ProgramLine(e, s)) == std::string::npos)
        ref.trouble += "the engine did not run: no \"" + ProgramLine(e, s) + "\" in the debug output";
    for (unsigned d = 0; d < 4; ++d) {
        ref.chips[d] = rig.Chip(d);
        ref.touched[d] = rig.Touched(d);
    }
    ref.fault_block = PhysicalOf(ref.chips[kFaultDut], kLogical, kFaultPage);
    if (ref.fault_block == UINT32_MAX) ref.trouble += "logical block 2 is on no block of the faulty chip";
    return ref;
}

uint32_t ExpectedAddress(const Kind& k, uint32_t phys) {
    switch (k.where) {
        case Where::Page: return kLogical << 12 | (uint32_t)k.fault.page;
        case Where::Block: return phys << 12;
        case Where::Zero: return 0;
    }
    return 0;
}

struct Case {
    Kind kind;
    const Engine* engine;
    Scheme (*scheme)();
};

std::vector<Case> AllCases() {
    std::vector<Case> v;
    for (const Kind& k : Kinds())
        for (const Engine* e : kEngines)
            for (auto s : kSchemes) v.push_back({k, e, s});
    return v;
}

std::vector<Case> StopCases() {
    std::vector<Case> v;
    for (const Kind& k : Kinds())
        for (const Engine* e : kEngines) v.push_back({k, e, SkipScheme});
    return v;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.kind.name << "/" << c.engine->name << "/" << c.scheme().name; }

std::string CaseName(const testing::TestParamInfo<Case>& i) {
    return std::string(i.param.kind.name) + "_" + i.param.engine->name + "_" + i.param.scheme().name;
}

Job FaultJob(const Case& c, const Reference& ref) {
    Job j = BaseJob(*c.engine, c.scheme());
    ChipFault f = c.kind.fault;
    f.block = ref.fault_block;
    j.faults[kFaultDut].push_back(f);
    if (c.kind.preload) j.preload.push_back(Preload{kFaultDut, ref.fault_block, 0x5A});
    return j;
}

// The checks both tables share: the failing socket's first report, every
// report naming it alone, the host's memory, no page programmed twice.
void ExpectOwnReports(const Case& c, const Reference& ref, const Outcome& o, Rig& rig) {
    ASSERT_FALSE(o.reports.empty()) << "the faulty socket was never reported";
    for (const sim::FailReport& r : o.reports)
        EXPECT_EQ(r.dut_mask, 1u << kFaultDut) << "op " << r.op << " address 0x" << std::hex << r.address;
    const Call* first = nullptr;
    for (const Call& call : o.calls)
        if (!first && call.report_count > 0) first = &call;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, c.kind.fails_in);
    EXPECT_EQ(o.reports[0].op, c.kind.op);
    EXPECT_EQ(o.reports[0].address, ExpectedAddress(c.kind, ref.fault_block)) << std::hex << o.reports[0].address;
    EXPECT_EQ(o.live_buffers, 0u);
    EXPECT_TRUE(o.memory_faults.empty()) << o.memory_faults.front();
    for (unsigned d = 0; d < 4; ++d) {
        const std::vector<std::string> twice = rig.ReprogrammedPages(d);
        EXPECT_TRUE(twice.empty()) << "DUT " << d << " page programmed twice: " << twice.front();
    }
}

class FaultMatrix : public testing::TestWithParam<Case> {};

TEST_P(FaultMatrix, FailsOnlyItsSocketAndLosesNothing) {
    const Case& c = GetParam();
    const Scheme scheme = c.scheme();
    const Reference& ref = ReferenceOf(*c.engine, scheme);
    ASSERT_EQ(ref.trouble, "");
    Rig rig(FaultJob(c, ref));
    const Outcome o = rig.Run();
    SCOPED_TRACE(o.Describe());

    EXPECT_EQ(o.stopped, "");
    for (const Call& call : o.calls) {
        EXPECT_TRUE(call.result.ok()) << call.name;
        EXPECT_EQ(call.result.result, call.name == "IDCheck" ? 1 : 0) << call.name;
    }
    ExpectOwnReports(c, ref, o, rig);
    for (unsigned d = 0; d < 4; ++d) {
        if (d == kFaultDut) continue;
        EXPECT_EQ(FirstDifference(ref.chips[d], rig.Chip(d)), "") << "DUT " << d;
        EXPECT_TRUE(rig.Touched(d) == ref.touched[d]) << "DUT " << d << ": other programs or erases per block";
    }
    // A socket that failed before the program pass is left alone from then on.
    if (std::string(c.kind.fails_in) != "Program" && std::string(c.kind.fails_in) != "Verify") {
        for (const auto& t : rig.Touched(kFaultDut))
            EXPECT_EQ(t.second.first, 0u) << "the failed socket's block " << t.first << " was programmed";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::ValuesIn(AllCases()), CaseName);

class FaultStop : public testing::TestWithParam<Case> {};

TEST_P(FaultStop, TheCallThatSawTheFaultAnswersAFailure) {
    const Case& c = GetParam();
    // With the skip scheme, logical block l is the l-th good block.
    Reference ref;
    ref.fault_block = 0;
    for (uint32_t l = 0;; ++ref.fault_block) {
        const auto& bad = kBad[kFaultDut];
        if (std::find(bad.begin(), bad.end(), ref.fault_block) != bad.end()) continue;
        if (l++ == kLogical) break;
    }
    Job job = FaultJob(c, ref);
    job.fail_report_answer = false;
    Rig rig(job);
    const Outcome o = rig.Run();
    SCOPED_TRACE(o.Describe());

    ExpectOwnReports(c, ref, o, rig);
    // The job ends with the call that saw the fault; power-down follows.
    ASSERT_GE(o.calls.size(), 2u);
    const Call& last = o.calls[o.calls.size() - 2];
    EXPECT_EQ(last.name, c.kind.fails_in);
    EXPECT_EQ(o.calls.back().name, "PowerDown");
    if (c.kind.stop_answer >= 0) {
        EXPECT_TRUE(last.result.ok());
        EXPECT_EQ(last.result.result, c.kind.stop_answer);
    } else {
        EXPECT_TRUE(last.result.raised) << "a power-up that the host stopped must not pass";
    }
    for (size_t i = 0; i + 2 < o.calls.size(); ++i)
        EXPECT_EQ(o.calls[i].result.result, o.calls[i].name == "IDCheck" ? 1 : 0) << o.calls[i].name;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultStop, testing::ValuesIn(StopCases()), CaseName);

// A block that survives one erase: the first job passes, the next job on the
// same chips fails the socket at that block's erase.
TEST(FaultJobs, WearOutShowsInTheJobAfterItsLastErase) {
    const Reference& ref = ReferenceOf(kSequencer, SkipScheme());
    ASSERT_EQ(ref.trouble, "");
    Job job = BaseJob(kSequencer, SkipScheme());
    ChipFault f = Fault(FaultKind::WearOut, -1);
    f.block = ref.fault_block;
    f.erases = 1;
    job.faults[kFaultDut].push_back(f);
    Rig rig(job);
    const Outcome first = rig.Run();
    EXPECT_EQ(first.stopped, "") << first.Describe();
    EXPECT_TRUE(first.reports.empty()) << first.Describe();
    EXPECT_EQ(FirstDifference(ref.chips[kFaultDut], rig.Chip(kFaultDut)), "");

    const Outcome next = rig.RunNext(BaseJob(kSequencer, SkipScheme()));
    SCOPED_TRACE(next.Describe());
    ASSERT_FALSE(next.reports.empty());
    EXPECT_EQ(next.reports[0].op, 2u);
    EXPECT_EQ(next.reports[0].address, ref.fault_block << 12);
    for (const sim::FailReport& r : next.reports) EXPECT_EQ(r.dut_mask, 1u << kFaultDut);
    for (unsigned d = 0; d < 4; ++d) {
        if (d == kFaultDut) continue;
        EXPECT_EQ(FirstDifference(ref.chips[d], rig.Chip(d)), "") << "DUT " << d;
    }
    EXPECT_EQ(rig.chip(kFaultDut).Counters(ref.fault_block).erases, 2u);
    EXPECT_EQ(next.live_buffers, 0u);
}

// Three faulty sockets in one job, two of them failing at the same page:
// each is reported with its own address, the fourth chip is exact.
TEST(FaultJobs, SeveralFaultySocketsEachFailAlone) {
    for (const Engine* e : kEngines) {
        SCOPED_TRACE(e->name);
        const Reference& ref = ReferenceOf(*e, MonahansScheme());
        ASSERT_EQ(ref.trouble, "");
        Job job = BaseJob(*e, MonahansScheme());
        ChipFault pf = Fault(FaultKind::ProgramFail, 5);
        pf.block = PhysicalOf(ref.chips[0], 3, 5);
        job.faults[0].push_back(pf);
        for (unsigned d : {1u, 2u}) {
            ChipFault ns = Fault(FaultKind::ProgramNoStick);
            ns.block = PhysicalOf(ref.chips[d], kLogical, kFaultPage);
            job.faults[d].push_back(ns);
        }
        Rig rig(job);
        const Outcome o = rig.Run();
        SCOPED_TRACE(o.Describe());
        ASSERT_EQ(o.reports.size(), 2u);
        EXPECT_EQ(o.reports[0].op, 3u);
        EXPECT_EQ(o.reports[0].dut_mask, 0x1u);
        EXPECT_EQ(o.reports[0].address, 3u << 12 | 5u);
        EXPECT_EQ(o.reports[1].op, 5u);
        EXPECT_EQ(o.reports[1].dut_mask, 0x6u);
        EXPECT_EQ(o.reports[1].address, kLogical << 12 | kFaultPage);
        EXPECT_EQ(FirstDifference(ref.chips[3], rig.Chip(3)), "");
        EXPECT_EQ(o.live_buffers, 0u);
    }
}

}  // namespace
