/*
 * Turns the runner's reports into text for a person: a progress bar redrawn in place and a closing
 * table by socket. Begin, Update and End go through Draw, which rebuilds the line from the stored
 * label and counts, so Begin has to come first. The table stands apart from the bar: it reads a
 * JobResult once the job is over and returns a string instead of printing.
 */
#include "nandjob/progress.h"

#include <algorithm>

namespace nandjob {

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(50);

std::string Fmt(const char* fmt, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

std::string OpWord(uint32_t op) {
    switch (op) {
        case AlgorithmTypes::ID_CHECK: return "ID check";
        case AlgorithmTypes::BLANK_CHECK: return "blank check";
        case AlgorithmTypes::ERASE: return "erase";
        case AlgorithmTypes::PROGRAM: return "program";
        case AlgorithmTypes::VERIFY: return "verify";
        case AlgorithmTypes::READ: return "read";
        case AlgorithmTypes::BB_SCAN: return "bad-block scan";
        default: return "op " + std::to_string(op);
    }
}
}  // namespace

// The order matters: a raised error or a fault is named before the result code is looked at.
std::string Outcome(const OpRecord& r) {
    if (r.raised) {
        std::string s = "error " + std::to_string(r.error.code) + " (" + r.error.file + ")";
        if (r.error.has_message) s += ": " + r.error.message;
        return s;
    }
    if (r.faulted) return "fault: " + r.fault;
    if (r.failed()) return "result " + std::to_string(r.result);
    return "ok";
}

void TerminalProgress::Begin(const std::string& label, uint32_t total) {
    m_label = label;
    m_total = total;
    m_done = 0;
    Draw(true);
}

void TerminalProgress::Update(uint32_t done) {
    m_done = std::min(done, m_total);
    Draw(false);
}

// Skips a redraw within 50 ms of the last one, so a fast walk does not flood the terminal; Begin
// and End force theirs.
void TerminalProgress::Draw(bool force) {
    auto now = std::chrono::steady_clock::now();
    if (!force && now - m_last < kRedrawEvery) return;
    m_last = now;
    std::string line = m_label;
    line.resize(std::max<size_t>(line.size(), 18), ' ');
    if (m_total) {
        // The 64-bit product cannot overflow; 3 of 8 blocks gives 90 / 8 = 11 marks and 19 dashes.
        int fill = (int)((uint64_t)m_done * kBarWidth / m_total);
        line += " [" + std::string((size_t)fill, '#') + std::string((size_t)(kBarWidth - fill), '-') + "] " +
                Fmt("%u/%u blocks", m_done, m_total);
    } else {
        line += " ...";
    }
    // Return to the line's start, then clear what a longer earlier line left behind.
    std::fprintf(m_out, "\r%s\033[K", line.c_str());
    std::fflush(m_out);
}

void TerminalProgress::End(const OpRecord& r) {
    // Progress counts may stop short of the total, so success fills the bar; a failure leaves it
    // where it stood.
    if (r.ok() && !r.failed()) m_done = m_total;
    Draw(true);
    std::fprintf(m_out, "  %s\n", Outcome(r).c_str());
    std::fflush(m_out);
}

std::string SummaryTable(const JobResult& r) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%-7s %-15s %-22s %-7s %s\n", "socket", "chip ID", "bad blocks", "result",
                  "failing address");
    out += line;
    for (const auto& s : r.sockets) {
        std::string bad;
        if (s.present) {
            bad = std::to_string(s.factory_bad.size());
            // At most four blocks are listed, after the full count: six of them read "6
            // (3,9,12,40,...)".
            for (size_t i = 0; i < s.factory_bad.size() && i < 4; ++i)
                bad += (i ? "," : " (") + std::to_string(s.factory_bad[i]);
            if (!s.factory_bad.empty()) bad += s.factory_bad.size() > 4 ? ",...)" : ")";
        } else {
            bad = "-";
        }
        // ERROR marks a socket of the job that did not pass although no failure was reported for
        // it.
        const char* res = !s.in_job ? "-" : s.passed ? "PASS" : s.fails.empty() ? "ERROR" : "FAIL";
        std::string addr;
        if (!s.fails.empty()) {
            const auto& f = s.fails.front();
            addr = OpWord(f.op) + " 0x" + Fmt("%08X", f.address) + Fmt(" (block %u, page %u)", FailBlock(f.address),
                                                                         FailPage(f.address));
            if (s.fails.size() > 1) addr += " +" + std::to_string(s.fails.size() - 1) + " more";
        } else if (s.in_job && !s.passed) {
            addr = "(job stopped)";
        }
        std::snprintf(line, sizeof line, "%-7u %-15s %-22s %-7s %s\n", s.socket,
                      s.present ? s.chip_id.c_str() : "(no chip)", bad.c_str(), res, addr.c_str());
        out += line;
    }
    return out;
}

}  // namespace nandjob
