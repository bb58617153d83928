// The job file of nandjob: what a production job asks of the simulated
// programmer, read from JSON. Every error names the key that is wrong.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/host.h"
#include "sim/mpc8xx.h"
#include "sim/nand/nand_chip.h"

namespace nandjob {

// A job file that cannot be used: key is the path of the offending key
// ("sockets.2.faults[0].block"), what() is "key: what is wrong".
class JobError : public std::runtime_error {
public:
    JobError(const std::string& key, const std::string& what)
        : std::runtime_error(key.empty() ? what : key + ": " + what), m_key(key) {}
    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

enum class Op { Erase, BlankCheck, Program, Verify, Read };
const char* OpKey(Op op);   // "erase", "blank_check", ...
const char* OpName(Op op);  // the algorithm's operation: "Erase", "BlankCheck", ...

enum class FaultKind {
    ProgramFail,
    EraseFail,
    BitFlip,
    WrongId,
    StuckBusy,
    // The silent ones: the chip's status tells of a pass.
    ProgramNoStick,
    EraseLeavesBits,
    WearOut,
    UnstableRead,
    StuckBusyAt,
};
const char* FaultKey(FaultKind k);

struct ChipFault {
    FaultKind kind = FaultKind::ProgramFail;
    uint32_t block = 0;
    int page = -1;          // program_fail, program_no_stick, erase_leaves_bits: -1 = every page
    uint32_t byte = 0;      // bitflip: byte of the page; wrong_id: index of the ID byte
    uint32_t bit = 0;       // bitflip
    uint32_t value = 0;     // wrong_id: the byte read instead
    bool value_given = false;  // wrong_id: false: the chip's ID byte with its bits inverted
    bool from_power_on = false;  // stuck_busy
    uint32_t kept_bytes = 0;     // program_no_stick: leading bytes of the page that do take the data
    uint32_t erases = 0;         // wear_out: erases the block still survives
    uint32_t bits = 1;           // unstable_read: bits inverted on each read
};

// Puts the fault into the chip (wrong_id: the chip's ID byte).
void InjectFault(sim::NandChip& chip, const ChipFault& f);

struct SocketSetup {
    bool present = true;   // a chip sits in the socket
    bool enabled = true;   // the job uses the socket (default: present)
    std::vector<uint32_t> bad_blocks;  // factory-marked before the job
    std::string load;      // earlier dump to start from (resolved path), empty: blank chip
    std::vector<ChipFault> faults;
};

struct ImageSource {
    std::string path;          // resolved path of the image file; empty when generated
    bool generate = false;
    uint32_t gen_blocks = 0;
    uint32_t gen_seed = 0;
};

struct Job {
    std::string file;      // the job file (for messages)
    std::string base_dir;  // paths are relative to this
    std::map<std::string, sim::Setting> settings;
    ImageSource image;
    uint32_t window_blocks = 0;  // 0: one window over the whole image
    std::vector<Op> operations = {Op::Erase, Op::Program, Op::Verify};
    uint16_t fpga_version = 0xF116;
    uint8_t fpga_revision = 5;
    sim::Board board = sim::Board::Cs3;
    std::array<SocketSetup, 4> sockets;  // by socket number - 1
    long abort_after_polls = -1;
    uint32_t workspace_bytes = 32u << 20;  // the host's workspace (WorkspaceGet)
    bool fail_report_answer = true;
    bool keep_failed_sockets = false;  // host.keep_failed_sockets: a failed socket stays in the job
    bool option_8 = false;
    std::map<uint32_t, std::string> properties;
    std::vector<uint32_t> dump_blocks;
};

// Chip geometry the job is checked against.
struct Geometry {
    uint32_t blocks = 8192;
    uint32_t pages_per_block = 64;
    uint32_t main_bytes = 2048;
    uint32_t spare_bytes = 64;
    uint32_t id_len = 5;
    uint32_t PageBytes() const { return main_bytes + spare_bytes; }
    uint64_t BlockBytes() const { return (uint64_t)PageBytes() * pages_per_block; }
};
Geometry DefaultGeometry();

// Reads a job from JSON; relative paths are taken from base_dir.
Job ParseJob(const nlohmann::json& j, const std::string& base_dir, const Geometry& g = DefaultGeometry());
// Reads and parses a job file.
Job LoadJobFile(const std::string& path, const Geometry& g = DefaultGeometry());

// Path joining as the job file means it: absolute paths stay, others are
// taken from base.
std::string ResolvePath(const std::string& base, const std::string& p);

}  // namespace nandjob
