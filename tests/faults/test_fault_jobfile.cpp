// The silent faults in nandjob's job file: each kind with its keys, the
// errors that name the wrong key, and a whole job whose faulty socket fails
// at the right page while the others pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nandjob/job.h"
#include "nandjob/runner.h"

namespace {

using nandjob::FaultKind;
using nandjob::ChipFault;
using nandjob::JobError;
using nlohmann::json;

// Wraps one fault in the smallest job that parses, a one-block generated image and socket "2", and
// returns it as the parser filled it in. Keys the fault leaves out therefore come back with their
// defaults. The parsed sockets count from 0, so socket 2 is sockets[1].
ChipFault Parsed(const json& fault) {
    const json job = {{"image", {{"generate", {{"blocks", 1}}}}}, {"sockets", {{"2", {{"faults", {fault}}}}}}};
    const nandjob::Job j = nandjob::ParseJob(job, "");
    EXPECT_EQ(j.sockets[1].faults.size(), 1u);
    // The size check above does not stop the test, so at() is used: it throws on an empty list,
    // where [0] would be undefined.
    return j.sockets[1].faults.at(0);
}

// The key and message of the error a fault raises ("" when it parses).
std::string ErrorOf(const json& fault) {
    try {
        // Only the throw matters here, and the parsed fault is dropped. An exception that is not a
        // JobError passes through and fails the test.
        Parsed(fault);
    } catch (const JobError& e) {
        return e.what();
    }
    return "";
}

TEST(FaultJobFile, EveryNewKindWithItsKeys) {
    // Only the required keys are given first, which pins the defaults: page -1 when no page is
    // named, and kept_bytes 0.
    ChipFault f = Parsed({{"kind", "program_no_stick"}, {"block", 9}});
    EXPECT_EQ(f.kind, FaultKind::ProgramNoStick);
    EXPECT_EQ(f.block, 9u);
    EXPECT_EQ(f.page, -1);
    EXPECT_EQ(f.kept_bytes, 0u);
    // 2111 is the largest kept_bytes accepted, one less than a 2112-byte page; the error test
    // below tries 2112.
    f = Parsed({{"kind", "program_no_stick"}, {"block", 9}, {"page", 3}, {"kept_bytes", 2111}});
    EXPECT_EQ(f.page, 3);
    EXPECT_EQ(f.kept_bytes, 2111u);

    // 8191 is the last block and 63 the last page of a block, so both upper limits are shown to be
    // inclusive.
    f = Parsed({{"kind", "erase_leaves_bits"}, {"block", 8191}});
    EXPECT_EQ(f.kind, FaultKind::EraseLeavesBits);
    EXPECT_EQ(f.block, 8191u);
    EXPECT_EQ(f.page, -1);
    EXPECT_EQ(Parsed({{"kind", "erase_leaves_bits"}, {"block", 1}, {"page", 63}}).page, 63);

    f = Parsed({{"kind", "wear_out"}, {"block", 5}, {"erases", 3}});
    EXPECT_EQ(f.kind, FaultKind::WearOut);
    EXPECT_EQ(f.erases, 3u);

    f = Parsed({{"kind", "unstable_read"}, {"block", 5}, {"page", 7}});
    EXPECT_EQ(f.kind, FaultKind::UnstableRead);
    EXPECT_EQ(f.page, 7);
    // bits was left out, so this is its default; 64 on the next line is its upper limit.
    EXPECT_EQ(f.bits, 1u);
    EXPECT_EQ(Parsed({{"kind", "unstable_read"}, {"block", 5}, {"page", 7}, {"bits", 64}}).bits, 64u);

    f = Parsed({{"kind", "stuck_busy_at"}, {"block", 6}, {"page", 32}});
    EXPECT_EQ(f.kind, FaultKind::StuckBusyAt);
    EXPECT_EQ(f.block, 6u);
    EXPECT_EQ(f.page, 32);

}

TEST(FaultJobFile, ErrorsNameTheKey) {
    // The path uses the socket's key as written in the job, but counts the faults from 0.
    const std::string at = "sockets.2.faults[0].";
    struct Case {
        json fault;
        std::string error;
    };
    // Whole messages are compared, so the order in which known keys and fault kinds are listed is
    // part of what is tested. Out-of-range rows use the first value past a limit, such as page 64
    // or bits 65.
    const std::vector<Case> cases = {
        {{{"kind", "program_no_stick"}}, at + "block: missing (needed by a program_no_stick fault)"},
        {{{"kind", "program_no_stick"}, {"block", 1}, {"kept_bytes", 2112}},
         at + "kept_bytes: 2112 is too large (at most 2111)"},
        {{{"kind", "erase_leaves_bits"}, {"block", 8192}},
         at + "block: block 8192 is outside the chip (0..8191)"},
        {{{"kind", "erase_leaves_bits"}, {"block", 1}, {"page", 64}}, at + "page: 64 is too large (at most 63)"},
        {{{"kind", "wear_out"}, {"block", 1}}, at + "erases: missing (needed by a wear_out fault)"},
        {{{"kind", "wear_out"}, {"block", 1}, {"erases", -1}}, at + "erases: must not be negative"},
        {{{"kind", "unstable_read"}, {"block", 1}}, at + "page: missing (needed by a unstable_read fault)"},
        {{{"kind", "unstable_read"}, {"block", 1}, {"page", 1}, {"bits", 0}}, at + "bits: must be at least 1"},
        {{{"kind", "unstable_read"}, {"block", 1}, {"page", 1}, {"bits", 65}},
         at + "bits: 65 is too large (at most 64)"},
        {{{"kind", "stuck_busy_at"}, {"block", 1}, {"page", 1}, {"from_power_on", true}},
         at + "from_power_on: unknown key (known here: kind, block, page)"},
        {{{"kind", "wear"}},
         at + "kind: \"wear\" is not a fault kind (program_fail, erase_fail, bitflip, wrong_id, stuck_busy, "
              "program_no_stick, erase_leaves_bits, wear_out, unstable_read, stuck_busy_at)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.fault), c.error) << c.fault.dump();
}

// A whole job through the runner: socket 2's program of logical block 1,
// page 9 passes but does not stick; only the verify can see it.
TEST(FaultJobFile, SilentProgramFailsOnlyItsSocketAtVerify) {
    // Socket 1 gets a factory bad block and no fault, so a good socket with its own block layout
    // runs beside the faulty one.
    const json job = {{"settings", {{"Bad block handling type", 1}}},
                      {"image", {{"generate", {{"blocks", 3}, {"seed", 7}}}}},
                      {"operations", {"program", "verify"}},
                      {"sockets",
                       {{"1", {{"bad_blocks", {2}}}},
                        {"2", {{"faults", {{{"kind", "program_no_stick"}, {"block", 1}, {"page", 9}}}}}}}}};
    nandjob::JobRunner r(nandjob::ParseJob(job, ""));
    const nandjob::JobResult& res = r.Run();
    EXPECT_EQ(res.exit_status, nandjob::kExitSocketFailed) << res.stopped;
    // Collected only for the failure message, so that a wrong number of reports shows what they
    // were.
    std::string reports;
    for (const sim::FailReport& f : res.fail_reports)
        reports += " op " + std::to_string(f.op) + " mask " + std::to_string(f.dut_mask) + " address " +
                   std::to_string(f.address) + ";";
    // An ASSERT, because the lines below index the first report.
    ASSERT_EQ(res.fail_reports.size(), 1u) << reports;
    EXPECT_EQ(res.fail_reports[0].op, 5u);
    EXPECT_EQ(res.fail_reports[0].dut_mask, 1u << 2);  // socket 2 is DUT 2
    // Shifts bind tighter than |, so this is (1 << 12) | 9 = 4105: the logical block above bit 12,
    // the page below it.
    EXPECT_EQ(res.fail_reports[0].address, 1u << 12 | 9u);
    for (const nandjob::SocketReport& s : res.sockets) EXPECT_EQ(s.passed, s.socket != 2) << s.socket;
    EXPECT_EQ(res.live_buffers_after, 0u);
    EXPECT_TRUE(res.memory_faults.empty());
    // The chip took the program (its counter says so) but holds nothing there.
    sim::NandChip& chip = *r.programmer().chip(2);
    // All 64 pages of the block were counted, page 9 among them. Page 10 holding data shows that
    // the loss stays within the one page.
    EXPECT_EQ(chip.Counters(1).programs, 64u);
    EXPECT_TRUE(chip.PageErased(1, 9));
    EXPECT_FALSE(chip.PageErased(1, 10));
}

}  // namespace
