// The simulated programmer as a whole: OS, host firmware, FPGA, memory
// controller and one chip model per socket. Tests and nandjob build one,
// load the module, hand over the host interface with signal 3 and call the
// algorithm's operations through Call(), the host's call boundary.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "TWAlgorithm.h"
#include "sim/clock.h"
#include "sim/fpga/fpga.h"
#include "sim/host.h"
#include "sim/mpc8xx.h"
#include "sim/nand/nand_chip.h"
#include "sim/os.h"

namespace sim {

struct ProgrammerConfig {
    Board board = Board::Cs3;
    uint16_t fpga_version = 0xF116;
    uint8_t fpga_revision = 5;
    HostConfig host;
    std::array<bool, 4> present = {true, true, true, true};  // by DUT index
    std::array<bool, 4> enabled = {true, true, true, true};  // sockets the job uses, by DUT
    const ChipDescription* chip = nullptr;                  // default K9K8G08U0A
};

// The outcome of one host call into the algorithm.
struct CallResult {
    std::string name;
    int result = 0;
    bool raised = false;     // the host's error operation was called
    HostError error;
    bool faulted = false;    // the simulated hardware reported a fault
    std::string fault;
    uint64_t device_time_us = 0;
    Clock::Uses device_use_ns{};  // the device time, by what it was spent on
    double host_time_ms = 0;
    bool ok() const { return !raised && !faulted; }
};

class Programmer {
public:
    explicit Programmer(const ProgrammerConfig& cfg = ProgrammerConfig());
    ~Programmer();
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    Host& host() { return *m_host; }
    Fpga& fpga() { return *m_fpga; }
    MemController& memctrl() { return *m_mc; }
    NandChip* chip(unsigned dut) { return m_chips[dut].get(); }
    Os& os() { return Os::Get(); }
    const ProgrammerConfig& config() const { return m_cfg; }

    // The loader: module globals to their load state, then the process.
    void Load(std::function<void()> before_start = {});
    void Unload();

    // Signal 3: hands over the host interface (or `api` if given), waits for
    // the reply and returns the algorithm (null when no reply came).
    // What ended the module's process while it took signal 3 (a host error, a
    // fault) is thrown here, on the host's side.
    TWAlgorithm* HandOver(ProgAPI* api = nullptr, unsigned timeout_ms = 2000);
    // Signal 4: waits for the reply; false when none came.
    bool Destroy(unsigned timeout_ms = 2000);

    TWAlgorithm* algorithm() { return m_alg; }
    FlashAlg64* alg64() { return m_alg ? FlashAlg64::FromRoot(m_alg) : nullptr; }

    // Runs one host call into the algorithm and records its outcome.
    template <class F>
    CallResult Call(const std::string& name, F&& f) {
        CallResult r;
        r.name = name;
        uint64_t t0 = DeviceClock().NowNs();
        const Clock::Uses u0 = DeviceClock().Booked();
        auto h0 = std::chrono::steady_clock::now();
        try {
            r.result = (int)f();
        } catch (const HostError& e) {
            r.raised = true;
            r.error = e;
        } catch (const SimFault& e) {
            r.faulted = true;
            r.fault = e.what();
        }
        r.device_time_us = (DeviceClock().NowNs() - t0) / 1000;
        for (size_t i = 0; i < u0.size(); ++i) r.device_use_ns[i] = DeviceClock().Booked()[i] - u0[i];
        r.host_time_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - h0).count();
        return r;
    }

private:
    ProgrammerConfig m_cfg;
    std::unique_ptr<MemController> m_mc;
    std::unique_ptr<Fpga> m_fpga;
    std::unique_ptr<Host> m_host;
    std::array<std::unique_ptr<NandChip>, 4> m_chips;
    TWAlgorithm* m_alg = nullptr;
};

}  // namespace sim
