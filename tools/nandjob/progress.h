// What nandjob shows a person: a progress bar per operation (on a terminal)
// and the summary table at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "nandjob/runner.h"

namespace nandjob {

// Draws "label [#####-----] done/total blocks" on one line of `out`,
// redrawn in place, and a closing word per operation.
class TerminalProgress : public ProgressSink {
public:
    explicit TerminalProgress(std::FILE* out) : m_out(out) {}
    void Begin(const std::string& label, uint32_t total) override;
    void Update(uint32_t done) override;
    void End(const OpRecord& r) override;

private:
    void Draw(bool force);
    std::FILE* m_out;
    std::string m_label;
    uint32_t m_total = 0, m_done = 0;
    std::chrono::steady_clock::time_point m_last{};
};

// One line per socket: socket, chip ID, bad blocks, result, failing address.
std::string SummaryTable(const JobResult& r);

// The outcome of an operation in words ("ok", "result 6", "error 33 ...").
std::string Outcome(const OpRecord& r);

}  // namespace nandjob
