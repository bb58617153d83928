/*
 * Passes signals between a host thread and one module thread. A signal is one heap block with a
 * private header: Alloc creates it, Send queues the same pointer in the receiver's mailbox,
 * Receive takes it out and FreeBuf destroys it. One mutex guards the mailboxes, the set of live
 * headers and the state flags, and one condition variable wakes the waiters. Unloading ends the
 * module's thread by an exception thrown from Receive, while another exception that ends it is
 * kept for the host. The C functions at the end forward to the single instance and the device
 * clock.
 */
#include "sim/os.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "sim/clock.h"

namespace sim {

namespace {

// Every signal buffer carries this header in front of the user's bytes.
struct SigHeader {
    uint32_t magic;
    OSBUFSIZE size;
    PROCESS sender;
    PROCESS owner;
};
constexpr uint32_t kSigMagic = 0x5167A11Cu;
// Rounded up to 16 so the user's bytes keep the alignment of the block: a header of 20 bytes would
// take 32.
constexpr size_t kHeaderBytes = (sizeof(SigHeader) + 15) & ~size_t(15);

SigHeader* HeaderOf(union SIGNAL* s) {
    return reinterpret_cast<SigHeader*>(reinterpret_cast<char*>(s) - kHeaderBytes);
}

// A thread counts as the host unless it sets this itself, as the module's thread does first thing
// in LoadModule.
thread_local PROCESS t_current = Os::kHostPid;

}  // namespace

Os& Os::Get() {
    static Os os;
    return os;
}

// Call with m_mu held. Growing the vector can move the mailboxes, so Receive fetches its queue
// again after each wait.
Os::Mailbox& Os::BoxOf(PROCESS pid) {
    if (pid >= m_boxes.size()) m_boxes.resize(pid + 1);
    return m_boxes[pid];
}

union SIGNAL* Os::Alloc(OSBUFSIZE size, SIGSELECT signo) {
    // The signal number fills the first bytes of the user's part, so a smaller request is raised
    // to fit it and SigSize reports the raised size.
    if (size < sizeof(SIGSELECT)) size = sizeof(SIGSELECT);
    char* raw = static_cast<char*>(std::calloc(1, kHeaderBytes + size));
    if (!raw) std::abort();
    auto* h = reinterpret_cast<SigHeader*>(raw);
    h->magic = kSigMagic;
    h->size = size;
    h->sender = CurrentProcess();
    h->owner = CurrentProcess();
    std::memcpy(raw + kHeaderBytes, &signo, sizeof(signo));
    {
        std::lock_guard<std::mutex> lk(m_mu);
        ++m_live;
        m_all.insert(h);
    }
    return reinterpret_cast<union SIGNAL*>(raw + kHeaderBytes);
}

void Os::Send(union SIGNAL** sig, PROCESS to) {
    if (!sig || !*sig) return;
    SigHeader* h = HeaderOf(*sig);
    if (h->magic != kSigMagic) std::abort();
    h->sender = CurrentProcess();
    {
        std::lock_guard<std::mutex> lk(m_mu);
        // The owner changes under the same lock as the queue, because UnloadModule decides by
        // owner which signals go with the process.
        h->owner = to;
        BoxOf(to).queue.push_back(*sig);
    }
    *sig = nullptr;
    // Host and module wait on the same condition variable, so waking just one waiter could pick
    // the wrong one.
    m_cv.notify_all();
}

// Returns the oldest queued signal that matches and leaves the others in their order. sel[0]
// counts the numbers after it: {1, 7} takes only signal 7, while a null sel or a count of 0 takes
// the first signal queued.
union SIGNAL* Os::Receive(const SIGSELECT* sel, bool timed, unsigned timeout_ms) {
    PROCESS me = CurrentProcess();
    std::unique_lock<std::mutex> lk(m_mu);
    // Fixed once before the loop, so wakeups for signals that do not match do not lengthen the
    // wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Tested before the queue, so an unload wins over signals still waiting.
        if (m_killing && me == m_module_pid) throw ProcessKilled{};
        auto& q = BoxOf(me).queue;
        for (auto it = q.begin(); it != q.end(); ++it) {
            SIGSELECT no;
            std::memcpy(&no, *it, sizeof(no));
            bool match = (sel == nullptr || sel[0] == 0);
            for (SIGSELECT k = 1; !match && k <= sel[0]; ++k) match = (sel[k] == no);
            if (match) {
                union SIGNAL* s = *it;
                q.erase(it);
                return s;
            }
        }
        // Tested after the queue, so a reply sent before the process ended is still delivered.
        if (m_module_ended && me != m_module_pid) return nullptr;  // nobody left to answer
        if (timed) {
            if (m_cv.wait_until(lk, deadline) == std::cv_status::timeout) {
                // one last look happens on the next loop only if not timed out
                auto& q2 = BoxOf(me).queue;
                // A signal can be queued between the timeout and the mutex being taken again; this
                // scan still returns it.
                for (auto it = q2.begin(); it != q2.end(); ++it) {
                    SIGSELECT no;
                    std::memcpy(&no, *it, sizeof(no));
                    bool match = (sel == nullptr || sel[0] == 0);
                    for (SIGSELECT k = 1; !match && k <= sel[0]; ++k) match = (sel[k] == no);
                    if (match) {
                        union SIGNAL* s = *it;
                        q2.erase(it);
                        return s;
                    }
                }
                return nullptr;
            }
        } else {
            m_cv.wait(lk);
        }
    }
}

PROCESS Os::Sender(union SIGNAL** sig) { return HeaderOf(*sig)->sender; }

OSBUFSIZE Os::SigSize(union SIGNAL** sig) { return HeaderOf(*sig)->size; }

void Os::FreeBuf(union SIGNAL** sig) {
    if (!sig || !*sig) return;
    SigHeader* h = HeaderOf(*sig);
    if (h->magic != kSigMagic) std::abort();
    h->magic = 0;
    {
        std::lock_guard<std::mutex> lk(m_mu);
        --m_live;
        // UnloadModule reads through the headers in this set, so an entry has to leave it before
        // its block is freed.
        m_all.erase(h);
    }
    std::free(reinterpret_cast<char*>(h));
    *sig = nullptr;
}

size_t Os::LiveSignals() {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_live;
}

PROCESS Os::CurrentProcess() { return t_current; }

void Os::Stop(PROCESS pid) {
    // Acts only when the module's process stops itself; other calls return without effect. The
    // thread's handler takes ProcessKilled as a normal end and records no error.
    if (pid == m_module_pid && CurrentProcess() == m_module_pid) throw ProcessKilled{};
}

void Os::LoadModule(std::function<void()> before_start) {
    UnloadModule();
    {
        std::lock_guard<std::mutex> lk(m_mu);
        m_killing = false;
        m_module_ended = false;
        m_module_error = nullptr;
        // Empties the host's mailbox too, so a late reply from the previous load cannot be taken
        // for one from the new process.
        for (auto& b : m_boxes) {
            for (auto* s : b.queue) {
                HeaderOf(s)->magic = 0;
                m_all.erase(HeaderOf(s));
                std::free(reinterpret_cast<char*>(HeaderOf(s)));
                --m_live;
            }
            b.queue.clear();
        }
    }
    lm_module_load();
    // Runs on the caller's thread after the load hook and before the process exists, so it can
    // change module state without a race.
    if (before_start) before_start();
    PROCESS pid = m_module_pid;
    m_proc = std::thread([pid] {
        t_current = pid;
        try {
            lm_static_process.entry();
        } catch (const ProcessKilled&) {
        } catch (...) {
            // The host's error operation raised on the module's own process
            // (no host call boundary catches it there): the process ends and
            // the host is told, as the firmware's process supervision does.
            Os& os = Os::Get();
            {
                // Set under the mutex that Receive holds while it tests the flag, so a waiting
                // host cannot miss the end of the process.
                std::lock_guard<std::mutex> lk(os.m_mu);
                os.m_module_error = std::current_exception();
                os.m_module_ended = true;
            }
            os.m_cv.notify_all();
        }
    });
}

void Os::UnloadModule() {
    // A process that ended by itself stays joinable, so its cleanup also happens here.
    if (!m_proc.joinable()) return;
    {
        std::lock_guard<std::mutex> lk(m_mu);
        m_killing = true;
    }
    m_cv.notify_all();
    // Returns once the process has left its entry function, which for a running process takes a
    // call to Receive that sees m_killing.
    m_proc.join();
    // Called before m_mu is taken: the mutex is not recursive, and a free_buf inside the hook
    // needs it.
    if (m_module_ended) lm_module_unload();  // what the ended process still held
    std::lock_guard<std::mutex> lk(m_mu);
    m_killing = false;
    if (m_module_ended) {
        // The signals the ended process held are given back with it.
        for (auto it = m_all.begin(); it != m_all.end();) {
            SigHeader* h = static_cast<SigHeader*>(*it);
            if (h->owner != m_module_pid) {
                ++it;
                continue;
            }
            bool queued = false;
            // Signals still in the mailbox are left to the loop below; freeing them here as well
            // would free them twice.
            for (auto* s : BoxOf(m_module_pid).queue) queued = queued || HeaderOf(s) == h;
            if (queued) {
                ++it;
                continue;
            }
            it = m_all.erase(it);
            h->magic = 0;
            std::free(reinterpret_cast<char*>(h));
            --m_live;
        }
    }
    // Runs however the process ended. After a plain kill, signals the process held outside its
    // mailbox and did not free stay counted in LiveSignals.
    auto& q = BoxOf(m_module_pid).queue;
    for (auto* s : q) {
        HeaderOf(s)->magic = 0;
        m_all.erase(HeaderOf(s));
                std::free(reinterpret_cast<char*>(HeaderOf(s)));
        --m_live;
    }
    q.clear();
}

std::exception_ptr Os::TakeModuleError() {
    std::lock_guard<std::mutex> lk(m_mu);
    std::exception_ptr e = m_module_error;
    m_module_error = nullptr;
    return e;
}

union SIGNAL* Os::HostReceive(const SIGSELECT* sel, unsigned timeout_ms) {
    return Receive(sel, true, timeout_ms);
}

std::string Os::DebugText() {
    // The debug text has its own mutex, so printing does not wait for signal traffic.
    std::lock_guard<std::mutex> lk(m_dbg_mu);
    return m_debug;
}

void Os::DebugClear() {
    std::lock_guard<std::mutex> lk(m_dbg_mu);
    m_debug.clear();
}

void Os::DebugAppend(const std::string& s) {
    std::lock_guard<std::mutex> lk(m_dbg_mu);
    m_debug += s;
    if (m_echo) std::cerr << s;
}

}  // namespace sim

// ---- the OS entry points the module links against ----

union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo) { return sim::Os::Get().Alloc(size, signo); }
void send(union SIGNAL** sig, PROCESS to) { sim::Os::Get().Send(sig, to); }
union SIGNAL* receive(const SIGSELECT* sigsel) { return sim::Os::Get().Receive(sigsel, false, 0); }
PROCESS sender(union SIGNAL** sig) { return sim::Os::Get().Sender(sig); }
OSBUFSIZE sigsize(union SIGNAL** sig) { return sim::Os::Get().SigSize(sig); }
void free_buf(union SIGNAL** sig) { sim::Os::Get().FreeBuf(sig); }
PROCESS current_process(void) { return sim::Os::Get().CurrentProcess(); }
void stop(PROCESS pid) { sim::Os::Get().Stop(pid); }
// Books the time on the device clock. The product is formed in 64 bits: 5000 ms is 5,000,000,000
// ns, more than 32 bits hold.
void delay(OSTIME ms) { sim::DeviceClock().AdvanceNs(uint64_t(ms) * 1000000u, sim::TimeUse::Delay); }
OSTICK get_ticks(void) { return sim::DeviceClock().NowUs(); }

int dbgprintf(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    // vsnprintf returns the full length even when it cuts the text: for 3000 characters, 2047 are
    // appended and 3000 is returned.
    size_t len = (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1;
    sim::Os::Get().DebugAppend(std::string(buf, len));
    return n;
}
