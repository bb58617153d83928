#include "sim/programmer.h"

#include <cstring>

#include "ByteIO.h"
#include "lm_image.h"
#include "lm_signals.h"

namespace sim {

Programmer::Programmer(const ProgrammerConfig& cfg) : m_cfg(cfg) {
    DeviceClock().Reset();
    Os::Get().DebugClear();
    m_mc = std::make_unique<MemController>(cfg.board);
    m_fpga = std::make_unique<Fpga>(cfg.fpga_version, cfg.fpga_revision);
    // The FPGA's accesses take the time its chip select is set up for.
    m_mc->OnFpgaAccessTime([f = m_fpga.get()](uint64_t ns) { f->SetAccessNs(ns); });
    m_host = std::make_unique<Host>(cfg.host);
    const ChipDescription& desc = cfg.chip ? *cfg.chip : K9K8G08U0A();
    for (unsigned d = 0; d < 4; ++d) {
        if (cfg.present[d]) {
            m_chips[d] = std::make_unique<NandChip>(desc, DeviceClock());
            m_chips[d]->SetPower(false);  // supply 1 is off until the algorithm switches it on
            m_fpga->AttachChip(d, m_chips[d].get());
        }
        m_fpga->SetSocketActive(d, cfg.enabled[d]);
        m_host->SetSocketEnabled(4 - d, cfg.enabled[d]);
    }
    m_host->on_supply = [this](int, uint16_t) {
        // Chips are powered while the main supply (supply 1) is on.
        bool on = m_host->SupplyLevel(1) != 0;
        for (auto& c : m_chips)
            if (c) c->SetPower(on);
    };
    // The host's image stream feeds the controller's stream loader.
    m_fpga->controller().SetImage(&m_host->Image());
    m_fpga->controller().SetStreamEnd([this] { return m_host->StreamEnd(); });
    m_host->on_mass_storage = [this](u32 op, u64* state, u64* position, u64* extra) {
        return m_fpga->controller().MassStorage(op, state, position, extra);
    };
    m_host->on_pin_level = [this](uint32_t pin, uint32_t level) {
        if (pin == 8) m_fpga->SetCePinLevel(level);  // CE of every socket
    };
    m_host->on_socket_state = [this](uint32_t socket, bool on) { m_fpga->SetSocketActive(4 - socket, on); };
    m_host->on_fpga_reg_addr = [](uint32_t index) { return Fpga::RegAddrOf(index); };
    m_host->on_port_addr = [](int which) { return Fpga::PortAddr(which); };
}

Programmer::~Programmer() {
    Unload();
    m_mc->OnFpgaAccessTime({});
    m_fpga.reset();
    m_mc.reset();
}

void Programmer::Load(std::function<void()> before_start) {
    Os::Get().LoadModule(std::move(before_start));
    // The loader relocates the configuration block's own address.
    PutBE32(lm_configuration() + 20, (uint32_t)(uintptr_t)lm_configuration());
}

void Programmer::Unload() {
    Os::Get().UnloadModule();
    m_alg = nullptr;
}

TWAlgorithm* Programmer::HandOver(ProgAPI* api, unsigned timeout_ms) {
    union SIGNAL* s = alloc(sizeof(LmProgApiSignal), LM_SIG_PROG_API);
    reinterpret_cast<LmProgApiSignal*>(s)->api_p = api ? api : m_host.get();
    send(&s, Os::Get().ModulePid());
    static const SIGSELECT sel[] = {1, LM_SIG_PROG_API};
    union SIGNAL* r = Os::Get().HostReceive(sel, timeout_ms);
    if (!r) {
        // What ended the module's process while it took the signal reaches
        // the host here, at the call boundary of the hand-over.
        if (std::exception_ptr e = Os::Get().TakeModuleError()) std::rethrow_exception(e);
        return nullptr;
    }
    m_alg = reinterpret_cast<LmAlgorithmSignal*>(r)->alg_p;
    free_buf(&r);
    return m_alg;
}

bool Programmer::Destroy(unsigned timeout_ms) {
    union SIGNAL* s = alloc(sizeof(LmDestructSignal), LM_SIG_DESTRUCT);
    send(&s, Os::Get().ModulePid());
    static const SIGSELECT sel[] = {1, LM_SIG_DESTRUCT};
    union SIGNAL* r = Os::Get().HostReceive(sel, timeout_ms);
    if (!r) return false;
    free_buf(&r);
    m_alg = nullptr;
    return true;
}

}  // namespace sim
