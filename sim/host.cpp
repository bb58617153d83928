/*
 * Plays the host side of the programming interface. Queries are answered from the job
 * configuration, while supply, pin, socket-state and power calls are written to a text log, and
 * some of them also reach hooks that may be left empty. Block selection is held in two tables: the
 * algorithm's changes wait in a pending one until a commit copies them to the one that queries
 * read. Sockets are numbered 1 to 4, but states and the dropped mask are indexed by DUT, which is
 * 4 minus the socket number. Buffers carry guard bytes and are tracked until freed, so misuse is
 * recorded as text.
 */
#include "sim/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
// This many pattern bytes follow every buffer, and an overrun shows up as a changed pattern byte.
// A write that lands beyond them is not noticed.
constexpr u32 kGuardBytes = 32;
constexpr u8 kGuardByte = 0xA5;

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
    // vsnprintf cuts longer texts to 255 characters plus the terminator.
    char b[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}
}  // namespace

Host::Host(HostConfig cfg) : m_cfg(std::move(cfg)) {
    for (int k = 0; k < 2; ++k) {
        // Both kinds start with every block selected and pending equal to committed, so a commit
        // without earlier changes alters nothing.
        m_sel[k].assign(m_cfg.selection_blocks, 1);
        m_pending[k] = m_sel[k];
    }
    m_workspace.assign(m_cfg.workspace_bytes, 0);
}

Host::~Host() {
    // Only blocks still live are in m_bufs, because BufFree erases its entry, so nothing is freed
    // twice here.
    for (auto& b : m_bufs) std::free(b.first);
}

void Host::Supply1Set(u16 level, u32 last) {
    m_supply[1] = level;
    m_calls.push_back(Fmt("Supply1Set(%u,%u)", level, last));
    if (on_supply) on_supply(1, level);
}
void Host::Supply2Set(u16 level, u32 last) {
    m_supply[2] = level;
    m_calls.push_back(Fmt("Supply2Set(%u,%u)", level, last));
    if (on_supply) on_supply(2, level);
}
void Host::Supply3Set(u16 level, u32 last) {
    m_supply[3] = level;
    m_calls.push_back(Fmt("Supply3Set(%u,%u)", level, last));
    if (on_supply) on_supply(3, level);
}
void Host::PinLevelSet(u32 pin, u32 level, u32 r1, u32 r2) {
    m_calls.push_back(Fmt("PinLevelSet(0x%X,%u,%u,%u)", pin, level, r1, r2));
    if (on_pin_level) on_pin_level(pin, level);
}
bool Host::AbortRequested() {
    ++m_abort_polls;
    // The poll is counted before the comparison: with a limit of 2, polls 1 and 2 answer false and
    // the third answers true. A limit of 0 aborts at the first poll.
    return m_cfg.abort_after_polls >= 0 && (long)m_abort_polls > m_cfg.abort_after_polls;
}
void Host::PinConfigure(u32 pin, u32 mode, u32 idle) {
    m_calls.push_back(Fmt("PinConfigure(0x%X,%u,%u)", pin, mode, idle));
}
void Host::OtpSettleWait(u32 count) { m_calls.push_back(Fmt("OtpSettleWait(%u)", count)); }
void Host::OtpStepWait(u32 count) { m_calls.push_back(Fmt("OtpStepWait(%u)", count)); }
RegAddr Host::AuxBaseAddrGet() { return on_port_addr ? on_port_addr(4) : 0; }
RegAddr Host::GangPortAddrGet() { return on_port_addr ? on_port_addr(1) : 0; }
RegAddr Host::CompareValueRegGet() { return on_port_addr ? on_port_addr(2) : 0; }
RegAddr Host::CompareMaskRegGet() { return on_port_addr ? on_port_addr(3) : 0; }
RegAddr Host::SinglePortAddrGet() { return on_port_addr ? on_port_addr(0) : 0; }
RegAddr Host::FpgaRegAddrGet(u32 index) { return on_fpga_reg_addr ? on_fpga_reg_addr(index) : 0; }

const char* Host::JobPropertyGet(u32 n) {
    auto it = m_cfg.properties.find(n);
    // The pointer refers to the string inside the configuration and is valid only until that
    // property is changed or removed.
    return it == m_cfg.properties.end() ? nullptr : it->second.c_str();
}
bool Host::HostOptionGet(u32 n) {
    auto it = m_cfg.options.find(n);
    return it != m_cfg.options.end() && it->second;
}
void Host::PinSetupBegin(u32 n) { m_calls.push_back(Fmt("PinSetupBegin(%u)", n)); }

bool Host::SocketFailReport(u32 op, u8 dut_mask, u32 address, u16 data) {
    m_fail_reports.push_back({op, dut_mask, address, data});
    if (m_cfg.drop_failed_sockets) {
        for (u32 d = 0; d < 4; ++d) {
            // A DUT that is already out is skipped, so the hook hears of each drop once, even
            // though every report is recorded.
            if (!(dut_mask & (1u << d)) || (m_dropped & (1u << d))) continue;
            m_dropped = (u8)(m_dropped | (1u << d));
            m_socket_state[d] = 4;
            // Mask 0x5 names DUTs 0 and 2, which are sockets 4 and 2.
            if (on_socket_state) on_socket_state(4 - d, false);
        }
    }
    return m_cfg.fail_report_answer;
}

bool Host::Selected(u32 kind, u32 block) const {
    const auto& s = m_sel[kind ? 1 : 0];
    // A block beyond the table counts as not selected.
    return block < s.size() && s[block];
}
bool Host::BlockSelectedGet(u32 kind, u32 block) { return Selected(kind, block); }
void Host::BlockSelectedSet(u32 kind, u32 block, bool on) {
    ++m_selection_sets;
    // Only the pending table changes, so BlockSelectedGet gives the old answer until
    // BlockSelectionCommit. Any kind other than 0 uses table 1.
    auto& p = m_pending[kind ? 1 : 0];
    if (block < p.size()) p[block] = on ? 1 : 0;
}
void Host::BlockSelectionCommit() {
    ++m_commits;
    m_sel[0] = m_pending[0];
    m_sel[1] = m_pending[1];
}
void Host::SelectAll(u32 kind, bool on) {
    auto& s = m_sel[kind ? 1 : 0];
    std::fill(s.begin(), s.end(), on ? 1 : 0);
    m_pending[kind ? 1 : 0] = s;
}
void Host::Select(u32 kind, u32 block, bool on) {
    auto& s = m_sel[kind ? 1 : 0];
    if (block < s.size()) s[block] = on ? 1 : 0;
    // Copying the whole committed table also discards the algorithm's uncommitted changes of this
    // kind.
    m_pending[kind ? 1 : 0] = s;
}

void Host::AccessTimingSet(u32 value) { m_calls.push_back(Fmt("AccessTimingSet(%u)", value)); }

void* Host::BufAlloc(u32 bytes) {
    u8* p = static_cast<u8*>(std::malloc((size_t)bytes + kGuardBytes));
    if (!p) return nullptr;
    std::memset(p, 0xCD, bytes);  // host memory is not cleared
    std::memset(p + bytes, kGuardByte, kGuardBytes);
    m_bufs[p] = Buf{bytes};
    // malloc can hand out an address again, so its earlier free is forgotten while the block is
    // live.
    m_freed.erase(p);
    m_live_bytes += bytes;
    if (m_live_bytes > m_peak_bytes) m_peak_bytes = m_live_bytes;
    return p;
}

void Host::BufFree(void* p) {
    if (!p) return;
    auto it = m_bufs.find(p);
    // An unknown pointer is recorded but not passed to free, which would be undefined behaviour.
    if (it == m_bufs.end()) {
        if (m_freed.count(p))
            m_mem_faults.push_back(Fmt("BufFree: double free of %p", p));
        else
            m_mem_faults.push_back(Fmt("BufFree: pointer %p was not allocated by BufAlloc", p));
        return;
    }
    // The guard has to be read before the block is released. One fault is recorded per block,
    // however many bytes changed.
    const u8* g = static_cast<u8*>(p) + it->second.size;
    for (u32 i = 0; i < kGuardBytes; ++i)
        if (g[i] != kGuardByte) {
            m_mem_faults.push_back(Fmt("BufFree: write past the end of a %u-byte block", it->second.size));
            break;
        }
    m_live_bytes -= it->second.size;
    m_bufs.erase(it);
    m_freed.insert(p);
    std::free(p);
}

void Host::CheckGuards() {
    // Nothing is repaired, so a damaged block is recorded again by each call and once more by
    // BufFree.
    for (auto& b : m_bufs) {
        const u8* g = static_cast<u8*>(b.first) + b.second.size;
        for (u32 i = 0; i < kGuardBytes; ++i)
            if (g[i] != kGuardByte) {
                m_mem_faults.push_back(Fmt("write past the end of a live %u-byte block", b.second.size));
                break;
            }
    }
}

u64 Host::LiveBufferBytes() const { return m_live_bytes; }

bool Host::SFValueGet(const char* name, u32* value) {
    if (!name) return false;
    auto it = m_cfg.settings.find(name);
    if (it == m_cfg.settings.end()) return false;
    if (it->second.is_string) {
        // The caller sees the same false as for a missing setting and *value stays untouched; the
        // name is kept so the mismatch can be found later.
        m_text_read_as_number.insert(it->first);
        return false;
    }
    if (value) *value = it->second.number;
    return true;
}

bool Host::SFStringGet(const char* name, char** text) {
    if (!name) return false;
    auto it = m_cfg.settings.find(name);
    if (it == m_cfg.settings.end() || !it->second.is_string) return false;
    // The text still belongs to the configuration; changing or erasing the setting ends its
    // validity.
    if (text) *text = const_cast<char*>(it->second.text.c_str());
    return true;
}

void Host::EvtLogPost(const char* text) { m_events.push_back(text ? text : ""); }

bool Host::PinAvailable(u32) { return true; }

void Host::ErrorRaise(u32 code, u16 line, const char* file, const char* msg) {
    HostError e;
    e.code = code;
    e.line = line;
    e.file = file ? file : "";
    // Keeps a null message distinct from an empty one, since both store an empty string.
    e.has_message = msg != nullptr;
    e.message = msg ? msg : "";
    throw e;
}

void Host::SocketStateSet(u32 state, u32 socket) {
    m_calls.push_back(Fmt("SocketStateSet(%u,%u)", state, socket));
    if (socket < 1 || socket > 4) return;
    if (m_dropped & (1u << (4 - socket))) return;  // out of the job for good
    m_socket_state[4 - socket] = state;
    if (on_socket_state) on_socket_state(socket, state == 1);
}

void Host::SetSocketEnabled(u32 socket, bool on) {
    if (socket < 1 || socket > 4) return;
    // Unlike SocketStateSet, this neither consults the dropped mask nor writes to the call log.
    m_socket_state[4 - socket] = on ? 1 : 4;
    if (on_socket_state) on_socket_state(socket, on);
}

// The caller gets the live variable, so a write through the pointer changes the current operation.
u32* Host::CurrentOpGet() { return &m_current_op; }

u32 Host::SocketStateGet(u16 socket) {
    if (socket < 1 || socket > 4) return 0;
    // Only state 1 reads as enabled; state 4, set for a dropped socket, reads as 0.
    return m_socket_state[4 - socket] == 1 ? 1 : 0;
}

u32 Host::WorkspaceGet(u8** area) {
    if (area) *area = m_workspace.data();
    return (u32)m_workspace.size();
}

u32 Host::ImageBufGet(u32 off, u8** buf, u32 len) {
    if (!buf || !*buf) return 0;
    if (off >= m_image.size()) return 0;
    // The sum below is made in 64 bits so that a large offset cannot wrap. With a 100-byte image,
    // offset 90 and length 20 give 10 bytes.
    u64 n = len;
    if (off + n > m_image.size()) n = m_image.size() - off;
    std::memcpy(*buf, m_image.data() + off, (size_t)n);
    return (u32)n;
}

void Host::ReadPhaseMark(u32 phase) { m_calls.push_back(Fmt("ReadPhaseMark(%u)", phase)); }
void Host::BBScanStateSet(u32 state) {
    m_scan_state = state;
    m_calls.push_back(Fmt("BBScanStateSet(%u)", state));
}
void Host::PowerStateSet(u32 state) {
    m_power_state = state;
    m_calls.push_back(Fmt("PowerStateSet(%u)", state));
}
u32 Host::JobTypeGet() { return m_cfg.job_type; }

bool Host::MassStorageCtrl(u32 op, u64* state, u64* position, u64* extra) {
    // The configured seek failure is decided before the hook, which never sees that request.
    if (op == 3 && m_cfg.stream_seek_fails) return false;
    if (on_mass_storage) return on_mass_storage(op, state, position, extra);
    return false;
}

}  // namespace sim
