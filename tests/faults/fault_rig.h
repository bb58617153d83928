// A production job on the simulated programmer, as the fault tests need it:
// the host side of a gang programmer that goes on with the sockets that still
// pass. Signal 3, Initialize, PowerUp, IDCheck, the job's operations
// (Program and Verify once per window), PowerDown, signal 4; after every call
// the host switches off the sockets that the call reported failing, and the
// job goes on with the others. A job can be run again on the same chips
// (the module is loaded anew, the host forgets the last job).
//
// Images are small and generated; the host selects for erase only the low
// blocks where the schemes put the image and the top blocks where their
// reserves lie (the engine erases the blocks above the scheme's range in any
// case), so that a job takes a fraction of a second.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nandjob/job.h"
#include "sim/programmer.h"

namespace faultrig {

constexpr uint32_t kPages = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr uint64_t kBlockBytes = (uint64_t)kPages * kPageBytes;
constexpr uint32_t kDeviceBlocks = 8192;

// The three ways the engine drives the chips, chosen by the FPGA.
struct Engine {
    const char* name;
    uint16_t fpga_version;
    uint8_t fpga_revision;
    bool streamable;  // the job's user windows are offered to Flux-Stride
};
extern const Engine kStandard;   // an FPGA without sequencer (0x0010)
extern const Engine kSequencer;  // 0xF116 revision 5
extern const Engine kFluxStride; // 0xF117

// A window of the job beside the image's own: logical blocks that the scheme
// fills itself (the data the host hands over are 0xFF).
struct ExtraWindow {
    uint32_t first;
    uint32_t count;
};

struct Scheme {
    const char* name;
    uint32_t id;
    std::map<std::string, sim::Setting> settings;
    uint32_t image_blocks;            // the image the host holds (logical 0 ..)
    std::vector<ExtraWindow> extra;   // further windows, programmed and verified after the image
};
Scheme SkipScheme();      // 1
Scheme QmpScheme();       // 26, two partitions
Scheme MonahansScheme();  // 108, 16 reserved blocks
Scheme GbbmScheme();      // 95 (GBBM v2.2, KRL image format), a small reserved area

// Bytes of logical block l, page p, byte i of the generated image: no page is
// blank, and the first spare byte (where the maker's bad-block mark sits) is
// 0xFF.
uint8_t ImageByte(uint32_t l, uint32_t p, uint32_t i);

// Old contents that a chip holds before the job.
struct Preload {
    unsigned dut;
    uint32_t block;
    uint8_t fill;  // every byte but the bad-block mark column
};

struct Job {
    Engine engine = kSequencer;
    Scheme scheme = SkipScheme();
    std::array<std::vector<uint32_t>, 4> bad;            // factory-marked blocks by DUT
    std::array<std::vector<nandjob::ChipFault>, 4> faults;  // by DUT
    std::vector<Preload> preload;
    std::vector<nandjob::Op> ops = {nandjob::Op::Erase, nandjob::Op::Program, nandjob::Op::Verify};
    long abort_after_polls = -1;
    // The host's answer to a socket-fail report: false asks the operation
    // to stop, and the host then ends the job at the first call that
    // answers a failure (as nandjob does).
    bool fail_report_answer = true;
};

// One host call into the algorithm.
struct Call {
    std::string name;
    sim::CallResult result;
    size_t first_report = 0;  // its socket-fail reports: reports[first_report .. + count)
    size_t report_count = 0;
    uint32_t polls = 0;       // abort polls during the call
};

struct Outcome {
    std::vector<Call> calls;
    std::vector<sim::FailReport> reports;
    bool handed_over = false;
    bool destroyed = false;
    std::string stopped;  // why the sequence ended early (empty: it ran whole)
    size_t live_buffers = 0;
    std::vector<std::string> memory_faults;
    uint32_t abort_polls = 0;
    std::string debug;  // the module's debug channel during the job

    const Call* Find(const std::string& name) const;  // the first call of that name
    std::string Describe() const;                     // calls, results and reports, for messages
};

// What a chip holds: every non-blank page.
using Snapshot = std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>>;
// Programs and erases per block (blocks never touched are left out).
using Touches = std::map<uint32_t, std::pair<uint32_t, uint32_t>>;

class Rig {
public:
    explicit Rig(const Job& job);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Runs the job on the chips as they are now.
    Outcome Run();
    // Runs another job on the same chips (same sockets and programmer; its
    // faults, bad blocks and preloads are not applied).
    Outcome RunNext(const Job& next);

    sim::Programmer& programmer() { return *m_prog; }
    sim::NandChip& chip(unsigned dut) { return *m_prog->chip(dut); }
    Snapshot Chip(unsigned dut);
    Touches Touched(unsigned dut);
    // Pages of the chip programmed more than once since their last erase:
    // "block/page xN" texts.
    std::vector<std::string> ReprogrammedPages(unsigned dut);

private:
    void Select();
    Outcome RunJob();

    Job m_job;
    std::unique_ptr<sim::Programmer> m_prog;
    std::vector<std::vector<uint8_t>> m_extra_data;
};

// The first page of a snapshot where two differ ("" when equal).
std::string FirstDifference(const Snapshot& want, const Snapshot& got);

// The physical block of the snapshot whose page holds logical block l's page
// p (main bytes compared); UINT32_MAX when none does.
uint32_t PhysicalOf(const Snapshot& s, uint32_t l, uint32_t p);

}  // namespace faultrig
