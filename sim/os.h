// Simulated real-time OS: signal buffers and mailboxes, the module's static
// process on a thread of its own, the tick clock and the debug channel.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ose.h"

namespace sim {

// Thrown inside the module's process when the simulated module is unloaded;
// it unwinds the process, which otherwise never returns.
struct ProcessKilled {};

class Os {
public:
    static Os& Get();

    // Process ids: the host side of the simulation is a process of its own,
    // so that it can send signals and receive replies.
    static constexpr PROCESS kHostPid = 1;

    // Runs the loader: module-load hook, then the static process.
    void LoadModule(std::function<void()> before_start = {});
    // Stops the module's process and waits for it to end.
    void UnloadModule();
    bool ModuleLoaded() const { return m_proc.joinable(); }
    // An exception (a host error, a simulated fault) that ended the module's
    // process: taken once, null when none. The process is gone; the host's
    // timed receives answer at once instead of waiting for it.
    std::exception_ptr TakeModuleError();
    PROCESS ModulePid() const { return m_module_pid; }

    // Host-side helpers.
    union SIGNAL* HostReceive(const SIGSELECT* sel, unsigned timeout_ms);

    // The debug channel (everything the module printed with dbgprintf).
    std::string DebugText();
    void DebugClear();
    void DebugAppend(const std::string& s);
    // Echo debug output to stderr as well (for interactive use).
    void SetDebugEcho(bool on) { m_echo = on; }

    // OS services (the C entry points in ose.h call these).
    union SIGNAL* Alloc(OSBUFSIZE size, SIGSELECT signo);
    void Send(union SIGNAL** sig, PROCESS to);
    union SIGNAL* Receive(const SIGSELECT* sel, bool timed, unsigned timeout_ms);
    PROCESS Sender(union SIGNAL** sig);
    OSBUFSIZE SigSize(union SIGNAL** sig);
    void FreeBuf(union SIGNAL** sig);
    PROCESS CurrentProcess();
    void Stop(PROCESS pid);
    // Live signal buffers (for leak checks in tests).
    size_t LiveSignals();

private:
    struct Mailbox {
        std::deque<union SIGNAL*> queue;
    };
    Mailbox& BoxOf(PROCESS pid);

    std::mutex m_mu;
    std::condition_variable m_cv;
    std::vector<Mailbox> m_boxes{3};
    std::thread m_proc;
    PROCESS m_module_pid = 2;
    bool m_killing = false;
    bool m_module_ended = false;  // the module's process ended by an exception
    std::exception_ptr m_module_error;
    std::set<void*> m_all;  // headers of every live signal
    std::mutex m_dbg_mu;
    std::string m_debug;
    bool m_echo = false;
    size_t m_live = 0;
};

}  // namespace sim
