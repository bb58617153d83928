// Simulated host firmware: the programming interface the load module calls,
// with the job's settings, image, memory, event log, block selection,
// socket states and socket-fail reports.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FlashProgAPI.h"

namespace sim {

// What the host's error operation carries. Thrown by ErrorRaise and caught at
// the boundary of the host call into the algorithm.
struct HostError {
    u32 code = 0;
    u16 line = 0;
    std::string file;
    std::string message;
    bool has_message = false;
};

struct Setting {
    bool is_string = false;
    u32 number = 0;
    std::string text;
    static Setting Num(u32 v) { return Setting{false, v, {}}; }
    static Setting Str(const std::string& s) { return Setting{true, 0, s}; }
};

struct FailReport {
    u32 op;
    u8 dut_mask;
    u32 address;
    u16 data;
};

struct HostConfig {
    std::map<std::string, Setting> settings;
    std::map<u32, std::string> properties;  // JobPropertyGet
    std::map<u32, bool> options;            // HostOptionGet
    long abort_after_polls = -1;            // AbortRequested true after N polls; -1 never
    bool fail_report_answer = true;         // SocketFailReport's answer
    // As programmer firmware does: a socket named in a socket-fail report
    // is taken out of the rest of the job (switched off; the algorithm
    // cannot switch it on again).
    bool drop_failed_sockets = false;
    u32 job_type = 1;                       // JobTypeGet
    u32 workspace_bytes = 32u << 20;        // WorkspaceGet
    u32 selection_blocks = 8192;            // size of the block selection tables
    u32 api_kind = 2;                       // kind of the interface object handed over
    // The image stream (MassStorageCtrl): a seek (op 3) answers false; the
    // stream ends at this image offset (all ones: with the image), and a load
    // that runs past its end ends with an error.
    bool stream_seek_fails = false;
    u64 stream_end = ~(u64)0;
};

class Host : public FlashProgAPI {
public:
    explicit Host(HostConfig cfg = HostConfig());
    ~Host() override;

    u32 ProgApiKindGet() const override { return m_cfg.api_kind; }

    // ---- the programming interface ----
    void Supply1Set(u16 level, u32 last) override;
    void Supply2Set(u16 level, u32 last) override;
    void Supply3Set(u16 level, u32 last) override;
    void PinLevelSet(u32 pin, u32 level, u32 r1, u32 r2) override;
    bool AbortRequested() override;
    void PinConfigure(u32 pin, u32 driver_mode, u32 idle_level) override;
    void OtpSettleWait(u32 count) override;
    void OtpStepWait(u32 count) override;
    RegAddr AuxBaseAddrGet() override;
    RegAddr GangPortAddrGet() override;
    RegAddr CompareValueRegGet() override;
    RegAddr CompareMaskRegGet() override;
    const char* JobPropertyGet(u32 n) override;
    bool HostOptionGet(u32 n) override;
    RegAddr SinglePortAddrGet() override;
    void PinSetupBegin(u32 n) override;
    bool SocketFailReport(u32 op, u8 dut_mask, u32 address, u16 data) override;
    bool BlockSelectedGet(u32 kind, u32 block) override;
    void BlockSelectedSet(u32 kind, u32 block, bool on) override;
    void AccessTimingSet(u32 value) override;
    void* BufAlloc(u32 bytes) override;
    void BufFree(void* p) override;
    bool SFValueGet(const char* name, u32* value) override;
    bool SFStringGet(const char* name, char** text) override;
    void EvtLogPost(const char* text) override;
    bool PinAvailable(u32 pin) override;
    [[noreturn]] void ErrorRaise(u32 code, u16 line, const char* file, const char* msg) override;
    void SocketStateSet(u32 state, u32 socket) override;
    u32* CurrentOpGet() override;
    u32 SocketStateGet(u16 socket) override;
    u32 WorkspaceGet(u8** area) override;
    u32 ImageBufGet(u32 image_offset, u8** buf, u32 len) override;
    void ReadPhaseMark(u32 phase) override;
    RegAddr FpgaRegAddrGet(u32 index) override;
    void BBScanStateSet(u32 state) override;
    void PowerStateSet(u32 state) override;
    void BlockSelectionCommit() override;
    u32 JobTypeGet() override;
    bool MassStorageCtrl(u32 op, u64* state, u64* position, u64* extra) override;

    // ---- the simulation's side ----
    HostConfig& Config() { return m_cfg; }
    void SetSetting(const std::string& name, u32 v) { m_cfg.settings[name] = Setting::Num(v); }
    void SetSetting(const std::string& name, const std::string& s) { m_cfg.settings[name] = Setting::Str(s); }
    void EraseSetting(const std::string& name) { m_cfg.settings.erase(name); }

    // The whole image as the host holds it.
    std::vector<u8>& Image() { return m_image; }
    // Image offset at which the host's stream ends.
    u64 StreamEnd() const { return m_cfg.stream_end < m_image.size() ? m_cfg.stream_end : (u64)m_image.size(); }
    void SetCurrentOp(u32 op) { m_current_op = op; }

    const std::vector<std::string>& EventLog() const { return m_events; }
    void ClearEventLog() { m_events.clear(); }
    const std::vector<FailReport>& FailReports() const { return m_fail_reports; }
    void ClearFailReports() { m_fail_reports.clear(); }
    // Every host call that is not a plain query, as text ("Supply1Set(330,1)").
    const std::vector<std::string>& CallLog() const { return m_calls; }
    void ClearCallLog() { m_calls.clear(); }

    // Memory faults seen by BufAlloc/BufFree (double free, foreign pointer,
    // overrun past the end of a block) and the blocks still allocated.
    const std::vector<std::string>& MemoryFaults() const { return m_mem_faults; }
    size_t LiveBuffers() const { return m_bufs.size(); }
    u64 LiveBufferBytes() const;
    u64 PeakBufferBytes() const { return m_peak_bytes; }
    // Checks every live block's guard bytes; records overruns.
    void CheckGuards();

    u32 AbortPolls() const { return m_abort_polls; }
    void ResetAbortPolls() { m_abort_polls = 0; }

    // Block selection as committed (what BlockSelectedGet answers).
    bool Selected(u32 kind, u32 block) const;
    // Host-side selection (the job's own choice, committed at once).
    void SelectAll(u32 kind, bool on);
    void Select(u32 kind, u32 block, bool on);
    unsigned Commits() const { return m_commits; }
    unsigned SelectionSets() const { return m_selection_sets; }

    // Socket states as SocketStateSet left them (socket number 1..4).
    u32 SocketState(u32 socket) const { return (socket >= 1 && socket <= 4) ? m_socket_state[4 - socket] : 0; }
    void SetSocketEnabled(u32 socket, bool on);
    // DUTs (bit d) taken out of the job after a socket-fail report.
    u8 DroppedDuts() const { return m_dropped; }
    // Settings the job gives as text that the algorithm asked for as a number.
    const std::set<std::string>& TextReadAsNumber() const { return m_text_read_as_number; }

    u32 PowerState() const { return m_power_state; }
    u32 ScanState() const { return m_scan_state; }
    u16 SupplyLevel(int n) const { return m_supply[n & 3]; }

    // Hooks the programmer installs: supply changes power the chips; socket
    // state changes reach the FPGA's socket control register.
    std::function<void(int supply, u16 level)> on_supply;
    // PinLevelSet of one pin on every socket (the CE pin reaches the FPGA).
    std::function<void(u32 pin, u32 level)> on_pin_level;
    std::function<void(u32 socket, bool enabled)> on_socket_state;
    std::function<bool(u32 op, u64* state, u64* position, u64* extra)> on_mass_storage;
    std::function<RegAddr(u32 index)> on_fpga_reg_addr;
    std::function<RegAddr(int which)> on_port_addr;  // 0 single, 1 gang, 2 cmp value, 3 cmp mask, 4 aux

private:
    struct Buf {
        u32 size;
    };
    HostConfig m_cfg;
    std::vector<u8> m_image;
    std::vector<std::string> m_events;
    std::vector<FailReport> m_fail_reports;
    u8 m_dropped = 0;  // DUTs taken out after a socket-fail report
    std::set<std::string> m_text_read_as_number;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_mem_faults;
    std::map<void*, Buf> m_bufs;
    std::set<void*> m_freed;
    u64 m_peak_bytes = 0;
    u64 m_live_bytes = 0;
    u32 m_abort_polls = 0;
    std::vector<u8> m_sel[2], m_pending[2];
    unsigned m_commits = 0;
    unsigned m_selection_sets = 0;
    u32 m_socket_state[4] = {1, 1, 1, 1};
    u32 m_current_op = 3;
    u32 m_power_state = 0;
    u32 m_scan_state = 1;
    u16 m_supply[4] = {0, 0, 0, 0};
    std::vector<u8> m_workspace;
};

}  // namespace sim
