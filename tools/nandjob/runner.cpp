/*
 * Runs one job on the simulated programmer and turns what happened into a verdict per socket, an
 * exit status and output files. The constructor loads the image and dumps, builds the programmer
 * and prepares its chips. Run then hands the algorithm a HostProxy, which forwards calls to the
 * host and derives the progress from them, and takes it through the job's operations. Results
 * gather in m_result, which WriteOutputs and the block map read together with the chips' contents,
 * so both belong after Run and within the runner's lifetime.
 */
#include "nandjob/runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "nandjob/dump.h"
#include "nandjob/host_proxy.h"
#include "nandjob/image.h"
#include "sim/clock.h"
#include "sim/os.h"
#include "BadBlockMgr.h"
#include "LM_Phapi.h"

namespace nandjob {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Host current-operation values for the calls that are neither program nor
// verify: the operation codes of the failure reports, so that no scheme
// takes them for a program pass.
constexpr uint32_t kCurOpErase = AlgorithmTypes::ERASE;
constexpr uint32_t kCurOpBlankCheck = AlgorithmTypes::BLANK_CHECK;
constexpr uint32_t kCurOpRead = AlgorithmTypes::READ;

// Job property the host answers with the image size (decimal).
constexpr uint32_t kPropUserDataSize = 0x12;
// Host option: 16-bit image words high byte first.
constexpr uint32_t kOptionHighByteFirst = 8;

// WriteOutputs deletes these names before it writes. An output added there belongs in this list
// too, or a file from an earlier job could pass for a new one.
const char* const kOwnFiles[] = {"socket1.bin", "socket1.json", "socket2.bin", "socket2.json", "socket3.bin",
                                 "socket3.json", "socket4.bin", "socket4.json", "events.log",  "debug.log",
                                 "result.json",  "read.bin",     "blockmap.svg"};

Geometry GeometryOf(const sim::ChipDescription& d) {
    Geometry g;
    g.blocks = d.blocks;
    g.pages_per_block = d.pages_per_block;
    g.main_bytes = d.main_bytes;
    g.spare_bytes = d.spare_bytes;
    g.id_len = d.id_len;
    return g;
}

// The digit count is a minimum: shorter values get leading zeros, longer ones are not cut.
std::string Hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// Blocks whose factory mark (a byte other than 0xFF at the mark column of a
// mark page) is set.
std::vector<uint32_t> MarkedBlocks(const sim::NandChip& chip) {
    const auto& d = chip.Description();
    std::vector<uint32_t> out;
    std::vector<uint8_t> page(d.PageBytes());
    const unsigned n = std::min<unsigned>(d.bad_mark_page_count, 4);
    // A mark is a byte other than 0xFF, so blank blocks cannot carry one and are not read.
    for (uint32_t b : chip.NonBlankBlocks()) {
        bool bad = false;
        for (unsigned i = 0; i < n && !bad; ++i) {
            chip.ReadPageRaw(b, d.bad_mark_pages[i], page.data());
            // The column is checked against the page size before it is used as an index. One
            // marked page is enough, and the loop then ends.
            bad = d.bad_mark_column < page.size() && page[d.bad_mark_column] != 0xFF;
        }
        if (bad) out.push_back(b);
    }
    return out;
}

// Binary mode keeps "\n" a single byte on each platform. A stream that failed to open also ends up
// in the throw below.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// ---------------------------------------------------------------- HostProxy

void HostProxy::Track(ProgressSink* sink, uint32_t first, uint32_t total, uint32_t kind) {
    // Each tracked call starts from zero: leftover polls or a selection seen in the previous
    // window would otherwise distort the new count.
    m_sink = sink;
    m_first = first;
    m_total = total;
    m_kind = kind;
    m_done = 0;
    m_polls = 0;
    m_selection_seen = false;
}

// Progress only moves forward and stops at the total, so a block asked about twice, or a walk
// running past the window, cannot push the bar back or beyond its end.
void HostProxy::Advance(uint32_t done) {
    if (!m_sink) return;
    if (done > m_total) done = m_total;
    if (done > m_done) {
        m_done = done;
        m_sink->Update(m_done);
    }
}

bool HostProxy::AbortRequested() {
    ++m_polls;
    // Walks that ask no block selection (read) poll once per block.
    if (!m_selection_seen && m_polls > 1) Advance(m_polls - 1);
    return m_h.AbortRequested();
}

bool HostProxy::BlockSelectedGet(u32 kind, u32 block) {
    if (m_sink && kind == m_kind && block >= m_first) {
        m_selection_seen = true;
        // With a window starting at block 8, a question about block 10 gives 3. The block being
        // asked about is thus already counted. Other kinds and blocks below the window do not move
        // the bar, but are still forwarded.
        Advance(block - m_first + 1);
    }
    return m_h.BlockSelectedGet(kind, block);
}

// ---------------------------------------------------------------- JobResult

bool OpRecord::failed() const {
    // IDCheck counts the other way round: 0 is its failure, while for the other judged calls 0 is
    // success. Results of PowerUp and PowerDown are not judged, so only a raised error or a fault
    // counts against them.
    if (name == "IDCheck") return result == 0;
    if (name == "PowerUp" || name == "PowerDown") return false;
    return result != 0;
}

// Operations are recorded in calling order, so the first match is the earliest. A fault that
// raised no error is passed over. The pointer leads into ops and holds only while that vector is
// unchanged.
const OpRecord* JobResult::FirstRaised() const {
    for (const auto& o : ops)
        if (o.raised) return &o;
    return nullptr;
}

// The first PowerUp record decides. A job that stopped before PowerUp answers false, as does one
// whose PowerUp raised a different error.
bool JobResult::EngineNotReady() const {
    for (const auto& o : ops)
        if (o.name == "PowerUp") return o.raised && o.error.code == kErrorUnsupported;
    return false;
}

// ---------------------------------------------------------------- JobRunner

namespace {
// The simulated OS, clock and debug channel exist once per process, so only
// one job can hold a programmer at a time.
int g_live_runners = 0;
}  // namespace

// The count goes up before Prepare builds the programmer. When Prepare throws, the destructor does
// not run, so the handler has to release the programmer and take the count back itself; without
// that, no later job in the process could start.
JobRunner::JobRunner(const Job& job) : m_job(job) {
    if (g_live_runners > 0) throw std::logic_error("nandjob: only one job can run at a time in a process");
    ++g_live_runners;
    try {
        Prepare();
    } catch (...) {
        m_prog.reset();
        --g_live_runners;
        throw;
    }
}

// The programmer goes first, while the proxy handed to its algorithm still exists. The count drops
// last, so a new runner is not admitted while this one still holds the process-wide parts.
JobRunner::~JobRunner() {
    m_prog.reset();
    m_proxy.reset();
    --g_live_runners;
}

// The reference is to the host's own copy, so it lives no longer than the runner.
const std::vector<uint8_t>& JobRunner::image() const { return m_prog->host().Image(); }

std::vector<std::string> JobRunner::OutputNames() { return std::vector<std::string>(std::begin(kOwnFiles), std::end(kOwnFiles)); }

// Image and dumps are read before the programmer is built, so unusable input ends the job early.
// The chips are filled after that, and the proxy comes last because it needs the host and the
// chips.
void JobRunner::Prepare() {
    const sim::ChipDescription& desc = sim::K9K8G08U0A();
    m_geo = GeometryOf(desc);

    uint64_t data_bytes = 0;
    std::vector<uint8_t> img = LoadImage(m_job, m_geo, &data_bytes);
    // A block is (2048 + 64) * 64 = 135168 bytes, spare bytes included, so an image of 1351680
    // bytes makes 10 blocks.
    m_image_blocks = (uint32_t)(img.size() / m_geo.BlockBytes());

    std::array<Dump, 4> dumps;
    for (unsigned s = 0; s < 4; ++s) {
        const SocketSetup& ss = m_job.sockets[s];
        if (ss.load.empty()) continue;
        try {
            dumps[s] = ReadDump(ss.load, m_geo);
        } catch (const DumpError& e) {
            // The dump reader does not know the job file, so its error is raised again under the
            // key of the socket concerned, numbered from 1.
            throw JobError("sockets." + std::to_string(s + 1) + ".load", e.what());
        }
    }

    sim::ProgrammerConfig cfg;
    cfg.board = m_job.board;
    cfg.fpga_version = m_job.fpga_version;
    cfg.fpga_revision = m_job.fpga_revision;
    cfg.chip = &desc;
    cfg.host.settings = m_job.settings;
    // Set before the job's own properties are copied, so a job that gives this number itself
    // replaces the computed size.
    cfg.host.properties[kPropUserDataSize] = std::to_string(data_bytes);
    for (const auto& p : m_job.properties) cfg.host.properties[p.first] = p.second;
    cfg.host.options[kOptionHighByteFirst] = m_job.option_8;
    cfg.host.abort_after_polls = m_job.abort_after_polls;
    cfg.host.workspace_bytes = m_job.workspace_bytes;
    cfg.host.fail_report_answer = m_job.fail_report_answer;
    cfg.host.drop_failed_sockets = !m_job.keep_failed_sockets;
    for (unsigned s = 0; s < 4; ++s) {
        // Sockets and DUTs count in opposite directions: socket 1 is DUT 3 and socket 4 is DUT 0.
        // Chips, masks and the programmer's configuration go by DUT, the job and the reports by
        // socket.
        const unsigned dut = 3 - s;  // socket number s + 1 = 4 - DUT
        cfg.present[dut] = m_job.sockets[s].present;
        cfg.enabled[dut] = m_job.sockets[s].enabled;
    }

    m_prog = std::make_unique<sim::Programmer>(cfg);
    sim::Host& host = m_prog->host();
    host.Image() = std::move(img);

    // The data operations cover the image's blocks; erase may touch any block.
    host.SelectAll(1, false);
    // The selection was cleared first, so blocks behind the end of the image stay out of the data
    // operations.
    for (uint32_t b = 0; b < m_image_blocks; ++b) host.Select(1, b, true);
    host.SelectAll(0, true);

    for (unsigned s = 0; s < 4; ++s) {
        const SocketSetup& ss = m_job.sockets[s];
        const unsigned dut = 3 - s;
        SocketReport& rep = m_result.sockets[s];
        rep.socket = s + 1;
        rep.dut = dut;
        rep.present = ss.present;
        rep.in_job = ss.enabled;
        sim::NandChip* chip = m_prog->chip(dut);
        if (!chip) continue;
        // The dump goes in first, so that the job's bad-block marks and faults are applied on top
        // of its contents.
        if (!ss.load.empty()) LoadDump(dumps[s], *chip);
        for (uint32_t b : ss.bad_blocks) chip->MarkFactoryBad(b);
        // Follows the ID the chip will answer with, so that the report shows a wrong_id fault
        // instead of the description's bytes.
        uint8_t id[8];
        for (unsigned i = 0; i < 8; ++i) id[i] = desc.id[i];
        // Taken by value, because a missing ID value is filled in here and the job itself has to
        // stay as read. An ID byte 0xEC without a given value becomes 0x13; the cast drops the
        // upper bits that ~ sets after promotion to int.
        for (ChipFault f : ss.faults) {
            // A wrong ID byte without a value reads with its bits inverted.
            if (f.kind == FaultKind::WrongId && !f.value_given) f.value = (uint8_t)~desc.id[f.byte];
            InjectFault(*chip, f);
            if (f.kind == FaultKind::WrongId) id[f.byte] = (uint8_t)f.value;
        }
        for (unsigned i = 0; i < desc.id_len && i < 8; ++i) rep.chip_id += (i ? " " : "") + Hex(id[i], 2);
        // Read back from the chip rather than copied from the job, so marks that came with a
        // loaded dump are listed too. Any other data at the mark column counts the same way.
        rep.factory_bad = MarkedBlocks(*chip);
    }
    // Indexed by DUT, with null where no chip sits.
    std::array<const sim::NandChip*, 4> chips{};
    for (unsigned d = 0; d < 4; ++d) chips[d] = m_prog->chip(d);
    m_proxy = std::make_unique<HostProxy>(host, chips);
}

// Works out, before the first Program, how many image blocks are selected and how many of them
// each socket can take. It asks the bad-block manager for the mapping and does not watch the
// programming itself, so the numbers are a forecast that a later failure does not reduce.
void JobRunner::CoverageTake() {
    Coverage& c = m_result.coverage;
    sim::Host& host = m_prog->host();
    c.programmed = true;
    c.image_blocks = m_image_blocks;
    c.selected = 0;
    BadBlockMgr* mgr = LM_Phapi::m_BBMgr_p;
    // Without the module's own bad-block manager there is no mapping to ask; the selected count
    // then stays 0 while image_blocks is already set.
    if (m_alg_override != nullptr || mgr == nullptr) return;
    try {
        const uint32_t end = std::min<uint32_t>(m_image_blocks, mgr->NumBlocksProgGet());
        for (uint32_t b = 0; b < end; ++b) {
            if (!host.Selected(1, b)) continue;
            ++c.selected;
            // One entry per DUT, starting as the logical block, so an entry the manager leaves
            // alone counts as mapped to itself.
            u32 phys[4] = {b, b, b, b};
            mgr->BlockNumTranslate(b, phys);
            for (unsigned s = 0; s < 4; ++s) {
                SocketReport& rep = m_result.sockets[s];
                const u32 p = phys[rep.dut];
                const bool out = (host.DroppedDuts() & (1u << rep.dut)) != 0 || !rep.in_job || !rep.present;
                // A block without a replacement, or mapped outside the chip, does not count for
                // that socket, so sockets of one job can end with different numbers.
                if (!out && p != BadBlockMgr::BLOCK_UNMAPPED && p < m_geo.blocks) ++rep.image_blocks_programmed;
            }
        }
    } catch (const sim::HostError&) {
        // A translation the scheme refuses: the count stops there.
    }
}

// Recovers the bad blocks the algorithm's scan found from the event log's text, so a change in
// that wording changes what is found here. Run has to store the events first.
void JobRunner::ScanBadTake() {
    // "Skt<n> bad blocks= [<disabled> ]<count>[ found(only <k> listed)] b1, b2, ..."
    const std::string head = "Skt";
    for (const std::string& line : m_result.events) {
        if (line.compare(0, head.size(), head) != 0) continue;
        const size_t at = line.find(" bad blocks= ");
        if (at == std::string::npos) continue;
        const unsigned socket = (unsigned)std::strtoul(line.c_str() + head.size(), nullptr, 10);
        if (socket < 1 || socket > 4) continue;
        SocketReport& rep = m_result.sockets[socket - 1];
        // Set even if no block follows: an empty list then means a scan that found nothing, which
        // the reports keep apart from no scan line at all. A later line for the same socket
        // replaces the earlier list.
        rep.scan_reported = true;
        rep.scan_bad.clear();
        size_t pos = line.find('>', at);  // after the count
        if (pos == std::string::npos) continue;
        // A shortened list states how many blocks it names. Skipping past "listed)", 7 characters,
        // keeps that number from being taken for a block.
        const size_t listed = line.find("listed)", pos);
        if (listed != std::string::npos) pos = listed + 7;
        // Picks out the numbers and steps over whatever separates them: " 17, 5, 17" gives 17, 5,
        // 17, which sorting and removing duplicates turns into 5, 17.
        for (size_t i = pos + 1; i < line.size();) {
            char* end = nullptr;
            const unsigned long b = std::strtoul(line.c_str() + i, &end, 10);
            const size_t next = (size_t)(end - line.c_str());
            // strtoul leaves end at the start when it finds no number; moving on by one character
            // keeps the loop from standing still.
            if (next == i) {
                ++i;
                continue;
            }
            if (b < m_geo.blocks) rep.scan_bad.push_back((uint32_t)b);
            i = next;
        }
        std::sort(rep.scan_bad.begin(), rep.scan_bad.end());
        rep.scan_bad.erase(std::unique(rep.scan_bad.begin(), rep.scan_bad.end()), rep.scan_bad.end());
    }
}

// Cuts the image into the pieces that Program, Verify and Read are called with. The base may be
// the host's image or the read-back buffer, which have the same size and layout. An empty image
// gives no windows, so those operations then make no call.
std::vector<ImagePageInfo> JobRunner::Windows(uint8_t* base) const {
    std::vector<ImagePageInfo> out;
    const uint32_t wb = m_job.window_blocks ? m_job.window_blocks : std::max<uint32_t>(m_image_blocks, 1);
    const uint64_t bb = m_geo.BlockBytes();
    const bool streamable = m_job.fpga_version == 0xF112 || m_job.fpga_version == 0xF117;
    for (uint32_t first = 0; first < m_image_blocks; first += wb) {
        // The last window takes what is left: 10 blocks in windows of 4 give 0..3, 4..7 and 8..9.
        const uint32_t n = std::min(wb, m_image_blocks - first);
        const uint64_t off = bb * first;
        ImagePageInfo w{};
        w.beg_data_p = base + off;
        // The end pointer is inclusive: it names the window's last byte, not the one after it.
        w.end_data_p = base + off + bb * n - 1;
        // The byte offset into the image is handed over as two 32-bit halves.
        w.beg_data_offset_lo = (uint32_t)(off & 0xFFFFFFFFu);
        w.beg_data_offset_hi = (uint32_t)(off >> 32);
        w.first_block = first;
        w.num_blocks = n;
        w.req_type = streamable ? IMAGE_REQ_STREAMABLE : 0;
        w.stream_offset = ~(u64)0;
        out.push_back(w);
    }
    return out;
}

// Runs one call into the module and copies its outcome into a record, whether it returned, raised
// an error or faulted. Tracking ends right after the call, so later host traffic does not move the
// bar. Closing the bar is left to the caller, which first completes and stores the record.
OpRecord JobRunner::Call(const std::string& name, const std::function<int()>& f, ProgressSink* progress,
                         uint32_t total, const std::string& label) {
    if (progress) progress->Begin(label, total);
    sim::CallResult c = m_prog->Call(name, f);
    m_proxy->Untrack();
    OpRecord r;
    r.name = name;
    r.result = c.result;
    r.raised = c.raised;
    r.error = c.error;
    r.faulted = c.faulted;
    r.fault = c.fault;
    r.device_time_us = c.device_time_us;
    r.device_use_ns = c.device_use_ns;
    r.host_time_ms = c.host_time_ms;
    return r;
}

const JobResult& JobRunner::Run(ProgressSink* progress) {
    // A job runs once; a further call returns the stored result without touching the chips again.
    if (m_ran) return m_result;
    m_ran = true;
    JobResult& res = m_result;
    sim::Host& host = m_prog->host();

    m_prog->Load();
    TWAlgorithm* alg = nullptr;
    {
        // What ends the module while it takes signal 3 ends the job as a
        // raised error does.
        OpRecord r = Call("signal 3", [&] {
            alg = m_prog->HandOver(m_proxy.get());
            return 0;
        }, nullptr, 0, "signal 3");
        // Recorded only when it went wrong, so in a normal run Initialize is the first entry in
        // ops. The PowerDown decision below relies on that.
        if (!r.ok()) {
            res.ops.push_back(r);
            res.raised = true;
            res.stopped = r.raised ? "signal 3 raised error " + std::to_string(r.error.code) : "signal 3: " + r.fault;
        }
    }
    res.handed_over = alg != nullptr;
    if (!alg) {
        if (res.stopped.empty()) res.stopped = "the load module did not answer signal 3";
    } else {
        FlashAlg64* a = FlashAlg64::FromRoot(alg);
        if (m_alg_override) {
            a = m_alg_override;
            // An override did not receive the proxy through HandOver, so it is given here; its
            // host calls then also pass through the progress count.
            a->ProgApiPtrSet(m_proxy.get());
        }
        bool go = true;
        bool programmed = false;
        // Stores the record and decides whether the job goes on. The raised flag covers faults as
        // well as errors, whereas a bad result only stops the sequence. The first cause is kept in
        // stopped, so a later trouble in PowerDown does not hide it.
        auto record = [&](OpRecord r) {
            res.ops.push_back(r);
            if (!r.ok()) {
                res.raised = true;
                go = false;
                if (res.stopped.empty())
                    res.stopped = r.raised ? r.name + " raised error " + std::to_string(r.error.code)
                                           : r.name + ": " + r.fault;
            } else if (r.failed()) {
                go = false;
                if (res.stopped.empty()) res.stopped = r.name + " answered " + std::to_string(r.result);
            }
        };
        // For calls made once over a whole range. The kind has to match the block selection the
        // algorithm asks for, 0 for erase and 1 for data, or the selections do not move the bar. A
        // total of 0 shows the label without a bar.
        auto simple = [&](const char* name, const std::function<int()>& f, uint32_t first, uint32_t total,
                          uint32_t kind) {
            m_proxy->Track(progress, first, total, kind);
            record(Call(name, f, progress, total, name));
            if (progress) progress->End(res.ops.back());
        };
        auto windowed = [&](Op op, uint8_t* base) {
            for (ImagePageInfo w : Windows(base)) {
                // Checked before each window, so a failure in one keeps the following ones from
                // being called.
                if (!go) break;
                std::string label = std::string(OpName(op)) + " " + std::to_string(w.first_block) + ".." +
                                    std::to_string(w.first_block + w.num_blocks - 1);
                m_proxy->Track(progress, w.first_block, w.num_blocks, 1);
                OpRecord r = Call(
                    OpName(op),
                    [&]() -> int {
                        if (op == Op::Program) return a->Program(w);
                        if (op == Op::Verify) return a->Verify(w);
                        return a->Read(w);
                    },
                    progress, w.num_blocks, label);
                // Filled in before record copies the entry into the results.
                r.windowed = true;
                r.first_block = w.first_block;
                r.num_blocks = w.num_blocks;
                record(r);
                if (progress) progress->End(res.ops.back());
            }
        };

        simple("Initialize", [&] { return a->Initialize(); }, 0, 0, 1);
        if (go) simple("PowerUp", [&] { return a->PowerUp(); }, 0, 0, 1);
        if (go) simple("IDCheck", [&] { return a->IDCheck(); }, 0, 0, 1);
        for (Op op : m_job.operations) {
            if (!go) break;
            switch (op) {
                case Op::Erase:
                    // Set before the call, as for the operations below, so the algorithm finds the
                    // right operation when it asks the host.
                    host.SetCurrentOp(kCurOpErase);
                    // Erase may reach any block, so its bar runs over the whole chip; the blank
                    // check below counts only the image's blocks.
                    simple("Erase", [&] { return a->Erase(); }, 0, m_geo.blocks, 0);
                    break;
                case Op::BlankCheck:
                    host.SetCurrentOp(kCurOpBlankCheck);
                    simple("BlankCheck", [&] { return a->BlankCheck(); }, 0, m_image_blocks, 1);
                    break;
                case Op::Program:
                    host.SetCurrentOp(kCurOpProgram);
                    // The socket counts are added to and not reset, so taking them again for a
                    // second Program would double them.
                    if (!programmed) CoverageTake();
                    windowed(op, host.Image().data());
                    programmed = true;
                    break;
                case Op::Verify:
                    // The host tells a verify that follows programming in the same job from one of
                    // a chip programmed earlier.
                    host.SetCurrentOp(programmed ? kCurOpVerifyAfterProgram : kCurOpVerify);
                    windowed(op, host.Image().data());
                    break;
                case Op::Read:
                    host.SetCurrentOp(kCurOpRead);
                    // Bytes that no read fills look erased. A second Read in the job writes over
                    // the first one's data instead of starting from a fresh buffer.
                    if (!res.read_back) res.read_data.assign(host.Image().size(), 0xFF);
                    res.read_back = true;
                    windowed(op, res.read_data.data());
                    break;
            }
        }
        // The host powers the sockets down whatever happened before, unless
        // the module never took the job (Initialize ended by an error).
        const bool initialized = !res.ops.empty() && res.ops.front().name == "Initialize" && res.ops.front().ok();
        if (initialized) simple("PowerDown", [&] { return a->PowerDown(); }, 0, 0, 1);
    }
    // The module is ended before the logs and buffer counts are taken, so what it writes or gives
    // back on its way out is included.
    res.destroyed = m_prog->Destroy();

    res.device_time_us = sim::DeviceClock().NowUs();
    res.events = host.EventLog();
    res.debug = sim::Os::Get().DebugText();
    res.fail_reports = host.FailReports();
    res.text_read_as_number.assign(host.TextReadAsNumber().begin(), host.TextReadAsNumber().end());
    // The guards are checked before the memory faults are copied, so that what the check finds can
    // be among them.
    host.CheckGuards();
    res.memory_faults = host.MemoryFaults();
    res.live_buffers_after = host.LiveBuffers();
    res.peak_buffer_bytes = host.PeakBufferBytes();

    // Needs the events stored above.
    ScanBadTake();
    bool any_failed = false;
    unsigned in_job = 0;
    for (unsigned s = 0; s < 4; ++s) {
        SocketReport& rep = res.sockets[s];
        rep.fails.clear();
        rep.fail_chip_blocks.clear();
        const auto& at = m_proxy->ReportChipBlocks();
        for (size_t i = 0; i < res.fail_reports.size(); ++i) {
            const auto& f = res.fail_reports[i];
            // One report can name several DUTs: mask 0x9 goes to DUT 0 and DUT 3, so to sockets 4
            // and 1.
            if (!(f.dut_mask & (1u << rep.dut))) continue;
            rep.fails.push_back(f);
            // The reports reach the host through the proxy, in the same order.
            const bool known = at.size() == res.fail_reports.size() && ReportNamesBlock(f);
            // One entry per failure, so both lists share an index; -1 stands for an unknown chip
            // block. If the proxy saw a different number of reports than the host kept, pairing by
            // position would be wrong and none is used.
            rep.fail_chip_blocks.push_back(known ? at[i][rep.dut] : -1);
        }
        rep.dropped = (host.DroppedDuts() & (1u << rep.dut)) != 0;
        // A socket passes only a job that ran whole: not one the host
        // stopped, nor one a raised error ended.
        rep.passed = rep.in_job && rep.present && rep.fails.empty() && !res.raised && res.handed_over &&
                     res.stopped.empty();
        if (sim::NandChip* chip = m_prog->chip(rep.dut)) rep.protocol_errors = chip->ProtocolErrors();
        if (rep.in_job && rep.present) ++in_job;
        // A socket that is enabled but empty counts as failed too, since passing requires a chip.
        if (rep.in_job && !rep.passed) any_failed = true;
    }
    res.no_sockets = in_job == 0;
    // Set after the sockets were judged, and only if nothing else had already stopped the job.
    if (res.no_sockets && res.stopped.empty()) res.stopped = kNoSocketsText;
    bool bad_result = false;
    for (const auto& o : res.ops) bad_result = bad_result || o.failed();
    // The order gives the worst outcome precedence: a raised error means "not run" even if sockets
    // had reported failures before it. A bad result fails the job even when no socket was named.
    if (!res.handed_over || res.raised || res.no_sockets)
        res.exit_status = kExitNotRun;
    else if (any_failed || bad_result)
        res.exit_status = kExitSocketFailed;
    else
        res.exit_status = kExitPassed;
    return res;
}

// ---------------------------------------------------------------- outputs

ordered_json SocketJson(const SocketReport& s, const std::vector<uint32_t>& blocks) {
    // blocks has to be the list the dump beside this file was written from, as it tells which chip
    // blocks that dump holds.
    ordered_json j;
    j["socket"] = s.socket;
    j["dut"] = s.dut;
    j["blocks"] = blocks;
    j["factory_bad"] = s.factory_bad;
    j["passed"] = s.passed;
    ordered_json fails = ordered_json::array();
    ordered_json at = ordered_json::array();
    for (size_t i = 0; i < s.fails.size(); ++i) {
        const auto& f = s.fails[i];
        fails.push_back(
            {{"op", f.op}, {"address", f.address}, {"block", FailBlock(f.address)}, {"page", FailPage(f.address)}});
        const int64_t b = i < s.fail_chip_blocks.size() ? s.fail_chip_blocks[i] : -1;
        // Stays parallel to "fail": an unknown chip block becomes null instead of being left out,
        // which would shift the later entries.
        at.push_back(b >= 0 ? ordered_json(b) : ordered_json(nullptr));
    }
    j["fail"] = fails;
    j["fail_chip_blocks"] = at;
    j["in_job"] = s.in_job;
    j["chip_id"] = s.chip_id;
    // null means that no scan was reported, an empty array that the scan found nothing.
    j["scan_bad"] = s.scan_reported ? ordered_json(s.scan_bad) : ordered_json(nullptr);
    j["dropped"] = s.dropped;
    j["image_blocks_programmed"] = s.image_blocks_programmed;
    return j;
}

ordered_json ResultJson(const Job& job, const JobResult& r) {
    ordered_json j;
    j["job"] = job.file;
    j["exit_status"] = r.exit_status;
    j["passed"] = r.exit_status == kExitPassed;
    j["stopped"] = r.stopped.empty() ? ordered_json(nullptr) : ordered_json(r.stopped);
    j["signal_3_answered"] = r.handed_over;
    j["signal_4_answered"] = r.destroyed;
    ordered_json ops = ordered_json::array();
    for (const auto& o : r.ops) {
        ordered_json e;
        e["name"] = o.name;
        // Only windowed calls carry a block range; for the others the keys are left out.
        if (o.windowed) {
            e["first_block"] = o.first_block;
            e["num_blocks"] = o.num_blocks;
        }
        e["result"] = o.result;
        e["failed"] = o.failed();
        if (o.raised)
            e["error"] = {{"code", o.error.code},
                          {"line", o.error.line},
                          {"file", o.error.file},
                          {"message", o.error.has_message ? ordered_json(o.error.message) : ordered_json(nullptr)}};
        else
            e["error"] = nullptr;
        if (o.faulted) e["fault"] = o.fault;
        e["device_time_us"] = o.device_time_us;
        e["host_time_ms"] = o.host_time_ms;
        ops.push_back(e);
    }
    j["operations"] = ops;
    ordered_json reps = ordered_json::array();
    for (const auto& f : r.fail_reports) {
        ordered_json sockets = ordered_json::array();
        // Runs from DUT 3 down to 0, so the socket numbers come out ascending: mask 0xA holds DUTs
        // 3 and 1 and gives [1, 3].
        for (unsigned d = 4; d-- > 0;)
            if (f.dut_mask & (1u << d)) sockets.push_back(4 - d);
        reps.push_back({{"op", f.op},
                        {"dut_mask", f.dut_mask},
                        {"sockets", sockets},
                        {"address", f.address},
                        {"block", FailBlock(f.address)},
                        {"page", FailPage(f.address)},
                        {"data", f.data}});
    }
    j["socket_fail_reports"] = reps;
    ordered_json socks = ordered_json::array();
    for (const auto& s : r.sockets)
        socks.push_back({{"socket", s.socket},
                         {"dut", s.dut},
                         {"present", s.present},
                         {"in_job", s.in_job},
                         {"passed", s.passed},
                         {"chip_id", s.chip_id},
                         {"factory_bad", s.factory_bad},
                         {"scan_bad", s.scan_reported ? ordered_json(s.scan_bad) : ordered_json(nullptr)},
                         {"dropped", s.dropped},
                         {"image_blocks_programmed", s.image_blocks_programmed},
                         {"protocol_errors", s.protocol_errors}});
    j["sockets"] = socks;
    j["settings_read_as_number"] = r.text_read_as_number;
    // null when the job never reached a Program operation.
    if (r.coverage.programmed)
        j["coverage"] = {{"image_blocks", r.coverage.image_blocks},
                         {"programmed", r.coverage.selected},
                         {"left_out", r.coverage.left_out()}};
    else
        j["coverage"] = nullptr;
    j["device_time_us"] = r.device_time_us;
    j["host"] = {{"peak_buffer_bytes", r.peak_buffer_bytes},
                 {"buffers_not_given_back", r.live_buffers_after},
                 {"memory_faults", r.memory_faults}};
    return j;
}

// The entries point at chips the programmer owns, so they must not outlive the runner. Empty
// sockets and those outside the job get no map.
std::vector<BlockMapSocket> JobRunner::BlockMapSockets() const {
    std::vector<BlockMapSocket> out;
    for (const auto& s : m_result.sockets) {
        const sim::NandChip* chip = m_prog->chip(s.dut);
        if (!chip || !s.present || !s.in_job) continue;
        BlockMapSocket m;
        m.socket = s.socket;
        m.chip_id = s.chip_id;
        m.result = s.passed ? "PASS" : s.fails.empty() ? "ERROR" : "FAIL";
        m.chip = chip;
        m.marked_before = s.factory_bad;
        if (s.scan_reported) m.scan_bad = s.scan_bad;
        for (int64_t at : s.fail_chip_blocks)
            if (at >= 0) m.failed_blocks.push_back((uint32_t)at);
        out.push_back(std::move(m));
    }
    return out;
}

void JobRunner::WriteOutputs(const std::string& dir, bool blockMap) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An error here is not judged by its code: the directory may exist already, and the check
    // below settles whether it can be used.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) throw std::runtime_error("cannot create the output directory " + dir);
    // Removed up front because read.bin, the block map and the files of empty sockets are not
    // written for each job. A name that does not exist is no error.
    for (const char* n : kOwnFiles) fs::remove(fs::path(dir) / n, ec);

    for (const auto& s : m_result.sockets) {
        const sim::NandChip* chip = m_prog->chip(s.dut);
        // Only an empty socket is skipped; a chip outside the job is dumped as well.
        if (!chip) continue;
        const std::string stem = (fs::path(dir) / ("socket" + std::to_string(s.socket))).string();
        // The same list goes to the dump and its JSON, so the two describe the same blocks.
        std::vector<uint32_t> blocks = DumpBlocks(*chip, m_job.dump_blocks);
        WriteDumpBin(stem + ".bin", *chip, blocks);
        // Bytes that are not valid UTF-8 are replaced; the default handler would throw and leave
        // the outputs incomplete.
        WriteText(stem + ".json", SocketJson(s, blocks).dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n");
    }
    std::string ev;
    for (const auto& l : m_result.events) {
        std::string line = l;
        // Ends each event with one line break, whether or not it brought its own.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        ev += line + "\n";
    }
    WriteText((fs::path(dir) / "events.log").string(), ev);
    WriteText((fs::path(dir) / "debug.log").string(), m_result.debug);
    WriteText((fs::path(dir) / "result.json").string(), ResultJson(m_job, m_result).dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n");
    // Written only if a Read operation was started; after a stop partway, the part not read is
    // still 0xFF.
    if (m_result.read_back) {
        std::ofstream out((fs::path(dir) / "read.bin").string(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_result.read_data.data()), (std::streamsize)m_result.read_data.size());
        if (!out) throw std::runtime_error("cannot write " + (fs::path(dir) / "read.bin").string());
    }
    if (blockMap) WriteText((fs::path(dir) / "blockmap.svg").string(), BlockMapSvg(BlockMapSockets()));
}

}  // namespace nandjob
