// The host interface nandjob hands over with signal 3: every call goes to the
// simulated host unchanged; on the way the proxy follows the running
// operation's block walk (the abort polls and block-selection questions the
// algorithm asks once per block) to drive the progress display.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FlashProgAPI.h"
#include "sim/host.h"
#include "sim/nand/nand_chip.h"

namespace nandjob {

class ProgressSink;

class HostProxy : public FlashProgAPI {
public:
    // chips: the chip of each DUT (null: none), asked where it was addressed
    // when a socket-fail report comes.
    HostProxy(sim::Host& h, const std::array<const sim::NandChip*, 4>& chips) : m_h(h), m_chips(chips) {}

    // For each socket-fail report in the order they came, the block each
    // DUT's chip was last addressed at (-1: no chip, or none).
    const std::vector<std::array<int64_t, 4>>& ReportChipBlocks() const { return m_report_blocks; }

    // Follows an operation over blocks [first, first + total); kind is the
    // selection kind its block walk asks (1 data, 0 erase).
    void Track(ProgressSink* sink, uint32_t first, uint32_t total, uint32_t kind);
    void Untrack() { m_sink = nullptr; }

    u32 ProgApiKindGet() const override { return m_h.ProgApiKindGet(); }
    void Supply1Set(u16 level, u32 last) override { m_h.Supply1Set(level, last); }
    void Supply2Set(u16 level, u32 last) override { m_h.Supply2Set(level, last); }
    void Supply3Set(u16 level, u32 last) override { m_h.Supply3Set(level, last); }
    void PinLevelSet(u32 pin, u32 level, u32 r1, u32 r2) override { m_h.PinLevelSet(pin, level, r1, r2); }
    bool AbortRequested() override;
    void PinConfigure(u32 pin, u32 mode, u32 idle) override { m_h.PinConfigure(pin, mode, idle); }
    void OtpSettleWait(u32 count) override { m_h.OtpSettleWait(count); }
    void OtpStepWait(u32 count) override { m_h.OtpStepWait(count); }
    RegAddr AuxBaseAddrGet() override { return m_h.AuxBaseAddrGet(); }
    RegAddr GangPortAddrGet() override { return m_h.GangPortAddrGet(); }
    RegAddr CompareValueRegGet() override { return m_h.CompareValueRegGet(); }
    RegAddr CompareMaskRegGet() override { return m_h.CompareMaskRegGet(); }
    const char* JobPropertyGet(u32 n) override { return m_h.JobPropertyGet(n); }
    bool HostOptionGet(u32 n) override { return m_h.HostOptionGet(n); }
    RegAddr SinglePortAddrGet() override { return m_h.SinglePortAddrGet(); }
    void PinSetupBegin(u32 n) override { m_h.PinSetupBegin(n); }
    bool SocketFailReport(u32 op, u8 mask, u32 address, u16 data) override {
        std::array<int64_t, 4> at{};
        for (unsigned d = 0; d < 4; ++d) at[d] = m_chips[d] ? m_chips[d]->LastAddressedBlock() : -1;
        m_report_blocks.push_back(at);
        return m_h.SocketFailReport(op, mask, address, data);
    }
    bool BlockSelectedGet(u32 kind, u32 block) override;
    void BlockSelectedSet(u32 kind, u32 block, bool on) override { m_h.BlockSelectedSet(kind, block, on); }
    void AccessTimingSet(u32 value) override { m_h.AccessTimingSet(value); }
    void* BufAlloc(u32 bytes) override { return m_h.BufAlloc(bytes); }
    void BufFree(void* p) override { m_h.BufFree(p); }
    bool SFValueGet(const char* name, u32* value) override { return m_h.SFValueGet(name, value); }
    bool SFStringGet(const char* name, char** text) override { return m_h.SFStringGet(name, text); }
    void EvtLogPost(const char* text) override { m_h.EvtLogPost(text); }
    bool PinAvailable(u32 pin) override { return m_h.PinAvailable(pin); }
    [[noreturn]] void ErrorRaise(u32 code, u16 line, const char* file, const char* msg) override {
        m_h.sim::Host::ErrorRaise(code, line, file, msg);
    }
    void SocketStateSet(u32 state, u32 socket) override { m_h.SocketStateSet(state, socket); }
    u32* CurrentOpGet() override { return m_h.CurrentOpGet(); }
    u32 SocketStateGet(u16 socket) override { return m_h.SocketStateGet(socket); }
    u32 WorkspaceGet(u8** area) override { return m_h.WorkspaceGet(area); }
    u32 ImageBufGet(u32 off, u8** buf, u32 len) override { return m_h.ImageBufGet(off, buf, len); }
    void ReadPhaseMark(u32 phase) override { m_h.ReadPhaseMark(phase); }
    RegAddr FpgaRegAddrGet(u32 index) override { return m_h.FpgaRegAddrGet(index); }
    void BBScanStateSet(u32 state) override { m_h.BBScanStateSet(state); }
    void PowerStateSet(u32 state) override { m_h.PowerStateSet(state); }
    void BlockSelectionCommit() override { m_h.BlockSelectionCommit(); }
    u32 JobTypeGet() override { return m_h.JobTypeGet(); }
    bool MassStorageCtrl(u32 op, u64* state, u64* position, u64* extra) override {
        return m_h.MassStorageCtrl(op, state, position, extra);
    }

private:
    void Advance(uint32_t done);

    sim::Host& m_h;
    std::array<const sim::NandChip*, 4> m_chips;
    std::vector<std::array<int64_t, 4>> m_report_blocks;
    ProgressSink* m_sink = nullptr;
    uint32_t m_first = 0, m_total = 0, m_kind = 1;
    uint32_t m_done = 0, m_polls = 0;
    bool m_selection_seen = false;
};

}  // namespace nandjob
