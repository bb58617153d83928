// Runs a job on the simulated programmer exactly as the programmer's host
// does: signal 3 (the host interface goes to ProgApiPtrSet), Initialize,
// PowerUp, IDCheck, the job's operations (Program, Verify and Read once per
// image window), PowerDown, signal 4. Then it tells, per socket, what the chip
// holds, what failed and why, and how long it took.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nandjob/blockmap.h"
#include "nandjob/job.h"
#include "sim/programmer.h"

namespace nandjob {

// Host current-operation codes set before each call.
constexpr uint32_t kCurOpProgram = 3;
constexpr uint32_t kCurOpVerifyAfterProgram = 10;
constexpr uint32_t kCurOpVerify = 13;

// Exit statuses of a job.
constexpr int kExitPassed = 0;
constexpr int kExitSocketFailed = 1;
constexpr int kExitNotRun = 2;

// Why a job without a socket in it does not pass.
constexpr char kNoSocketsText[] = "no socket takes part in the job (none both holds a chip and is enabled)";

// The error code with which an operation the algorithm does not have yet
// answers.
constexpr uint32_t kErrorUnsupported = 33;

// One host call into the algorithm.
struct OpRecord {
    std::string name;       // "Initialize", "PowerUp", "Program", ...
    bool windowed = false;  // Program/Verify/Read: first_block, num_blocks are the window
    uint32_t first_block = 0;
    uint32_t num_blocks = 0;
    int result = 0;
    bool raised = false;  // the host's error operation was called
    sim::HostError error;
    bool faulted = false;  // the simulated hardware reported a fault
    std::string fault;
    uint64_t device_time_us = 0;
    sim::Clock::Uses device_use_ns{};  // the device time, by what it was spent on
    double host_time_ms = 0;
    bool ok() const { return !raised && !faulted; }
    // The answer tells of a failure: IDCheck answers 1 for a pass and 0 for
    // a fail, PowerUp the count of the scheme's pre-programmed blocks (no
    // verdict), PowerDown nothing to judge; the other calls 0 for success.
    bool failed() const;
};

struct SocketReport {
    unsigned socket = 0;  // 1..4
    unsigned dut = 0;     // 4 - socket
    bool present = false;
    bool in_job = false;  // the host enabled the socket for the job
    bool passed = false;
    std::string chip_id;                // "EC D3 51 95 58"; empty without a chip
    std::vector<uint32_t> factory_bad;  // marked bad before the job ran
    std::vector<sim::FailReport> fails; // the host's socket-fail reports naming it
    // For each of `fails`, the physical block the chip was last addressed at
    // when the report came (the block the failing operation worked on); -1
    // for a scheme's verdict on the whole socket (see ReportNamesBlock).
    std::vector<int64_t> fail_chip_blocks;
    unsigned protocol_errors = 0;       // sequences the chip refused
    // The blocks the algorithm's power-up scan treated as bad (its event-log
    // report of the socket); scan_reported false when it posted none.
    bool scan_reported = false;
    std::vector<uint32_t> scan_bad;
    bool dropped = false;               // the host took the socket out after a socket-fail report
    uint32_t image_blocks_programmed = 0;  // image blocks the job's Program placed on the socket
};

// How much of the image the job's programming covered.
struct Coverage {
    bool programmed = false;     // a Program ran
    uint32_t image_blocks = 0;   // blocks of the image
    uint32_t selected = 0;       // of them, selected for programming and within the scheme's blocks
    uint32_t left_out() const { return image_blocks - selected; }
};

struct JobResult {
    std::vector<OpRecord> ops;
    std::vector<sim::FailReport> fail_reports;
    std::array<SocketReport, 4> sockets;  // by socket number - 1
    std::vector<std::string> events;
    std::string debug;
    bool handed_over = false;  // signal 3 was answered
    bool raised = false;       // an operation ended by a raised error or a fault
    bool destroyed = false;    // signal 4 was answered
    std::string stopped;       // why the operation sequence ended early; empty: it ran whole
    int exit_status = kExitNotRun;
    uint64_t device_time_us = 0;
    uint64_t peak_buffer_bytes = 0;
    size_t live_buffers_after = 0;  // host buffers not given back by the end of the job
    std::vector<std::string> memory_faults;
    Coverage coverage;
    std::vector<std::string> text_read_as_number;  // text settings the algorithm asked for as numbers
    bool no_sockets = false;  // no socket with a chip takes part in the job
    bool read_back = false;  // a Read ran: read_data holds what it read
    std::vector<uint8_t> read_data;

    // The first operation ended by a raised error (null when none).
    const OpRecord* FirstRaised() const;
    // PowerUp answered error 33: the engine has no operations yet.
    bool EngineNotReady() const;
};

// Told what the job is doing; the runner calls it from the host's thread.
class ProgressSink {
public:
    virtual ~ProgressSink() {}
    // An operation starts; total = blocks it has to do (0: none to count).
    virtual void Begin(const std::string& label, uint32_t total) = 0;
    virtual void Update(uint32_t done) = 0;
    virtual void End(const OpRecord& r) = 0;
};

class HostProxy;

class JobRunner {
public:
    // Loads the image and the dumps to start from (JobError when they cannot
    // be used) and builds the programmer with the job's chips.
    explicit JobRunner(const Job& job);
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Runs the job once.
    const JobResult& Run(ProgressSink* progress = nullptr);

    // For tests of the runner itself: the host's calls go to `alg` (which
    // gets the host interface through ProgApiPtrSet) instead of the module's
    // algorithm; signals 3 and 4 still go to the module. Call before Run.
    void UseAlgorithm(FlashAlg64* alg) { m_alg_override = alg; }
    const JobResult& result() const { return m_result; }

    // The programmer (chips, host) as the job left it.
    sim::Programmer& programmer() { return *m_prog; }
    const Job& job() const { return m_job; }
    const std::vector<uint8_t>& image() const;
    uint32_t image_blocks() const { return m_image_blocks; }

    // The windows of the image the job's Program/Verify/Read calls get.
    std::vector<ImagePageInfo> Windows(uint8_t* base) const;

    // Writes the outputs into dir (created when missing; of what is there,
    // only files of the runner's own names are replaced), the block map
    // blockmap.svg unless blockMap is false.
    void WriteOutputs(const std::string& dir, bool blockMap = true) const;

    // What the block map draws: each socket with a chip that took part in
    // the job.
    std::vector<BlockMapSocket> BlockMapSockets() const;

    // The names of the files WriteOutputs may write.
    static std::vector<std::string> OutputNames();

private:
    void Prepare();
    // The image blocks the scheme will program, per socket, as the host's
    // selection and the scheme's translation stand before the first Program.
    void CoverageTake();
    // The bad blocks each socket's scan report in the event log names.
    void ScanBadTake();
    OpRecord Call(const std::string& name, const std::function<int()>& f, ProgressSink* progress, uint32_t total,
                  const std::string& label);

    Job m_job;
    Geometry m_geo;
    uint32_t m_image_blocks = 0;
    std::unique_ptr<sim::Programmer> m_prog;
    std::unique_ptr<HostProxy> m_proxy;
    JobResult m_result;
    bool m_ran = false;
    FlashAlg64* m_alg_override = nullptr;
};

// JSON texts of the outputs (what WriteOutputs writes).
nlohmann::ordered_json ResultJson(const Job& job, const JobResult& r);
nlohmann::ordered_json SocketJson(const SocketReport& s, const std::vector<uint32_t>& blocks);

// The address of a failure report: block << 12 | page.
inline uint32_t FailBlock(uint32_t address) { return address >> 12; }
inline uint32_t FailPage(uint32_t address) { return address & 0xFFFu; }
// Whether a socket-fail report names a block: the engine's reports of a
// chip operation do (data word 0); a scheme's verdict on a whole socket
// (address 0 with a data word, or a read report at address 0) names none.
inline bool ReportNamesBlock(const sim::FailReport& f) { return f.address != 0 || (f.data == 0 && f.op != 6); }

}  // namespace nandjob
