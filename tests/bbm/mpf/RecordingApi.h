// A host interface that forwards every call to the simulated host and
// records the block-selection calls in order ("-b" deselect, "+b" select,
// "C" commit; kind 1 only, other kinds as "k<kind>:..."). It can also make
// BufAlloc fail from a given call on.
//
//   bbmtest::SchemeFixture f;
//   bbmtest::RecordingApi rec(f.host());
//   f.params.api_p = &rec;   // before Build
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "FlashProgAPI.h"

namespace bbmtest {

class RecordingApi : public FlashProgAPI {
public:
    explicit RecordingApi(FlashProgAPI& inner) : m_in(inner) {}

    std::vector<std::string> selection;  // the calls in order
    long fail_alloc_from = -1;           // BufAlloc answers null from this call (0-based); -1 never
    long allocs = 0;

    unsigned Commits() const {
        unsigned n = 0;
        for (const auto& s : selection) n += s == "C";
        return n;
    }
    static std::string Off(u32 b) { return "-" + std::to_string(b); }
    static std::string On(u32 b) { return "+" + std::to_string(b); }

    u32 ProgApiKindGet() const override { return m_in.ProgApiKindGet(); }
    void Supply1Set(u16 level, u32 last) override { m_in.Supply1Set(level, last); }
    void Supply2Set(u16 level, u32 last) override { m_in.Supply2Set(level, last); }
    void Supply3Set(u16 level, u32 last) override { m_in.Supply3Set(level, last); }
    void PinLevelSet(u32 pin, u32 level, u32 r1, u32 r2) override { m_in.PinLevelSet(pin, level, r1, r2); }
    bool AbortRequested() override { return m_in.AbortRequested(); }
    void PinConfigure(u32 pin, u32 mode, u32 idle) override { m_in.PinConfigure(pin, mode, idle); }
    void OtpSettleWait(u32 count) override { m_in.OtpSettleWait(count); }
    void OtpStepWait(u32 count) override { m_in.OtpStepWait(count); }
    RegAddr AuxBaseAddrGet() override { return m_in.AuxBaseAddrGet(); }
    RegAddr GangPortAddrGet() override { return m_in.GangPortAddrGet(); }
    RegAddr CompareValueRegGet() override { return m_in.CompareValueRegGet(); }
    RegAddr CompareMaskRegGet() override { return m_in.CompareMaskRegGet(); }
    const char* JobPropertyGet(u32 n) override { return m_in.JobPropertyGet(n); }
    bool HostOptionGet(u32 n) override { return m_in.HostOptionGet(n); }
    RegAddr SinglePortAddrGet() override { return m_in.SinglePortAddrGet(); }
    void PinSetupBegin(u32 n) override { m_in.PinSetupBegin(n); }
    bool SocketFailReport(u32 op, u8 mask, u32 address, u16 data) override {
        return m_in.SocketFailReport(op, mask, address, data);
    }
    bool BlockSelectedGet(u32 kind, u32 block) override { return m_in.BlockSelectedGet(kind, block); }
    void BlockSelectedSet(u32 kind, u32 block, bool on) override {
        std::string s = (on ? "+" : "-") + std::to_string(block);
        if (kind != 1) s = "k" + std::to_string(kind) + ":" + s;
        selection.push_back(s);
        m_in.BlockSelectedSet(kind, block, on);
    }
    void AccessTimingSet(u32 value) override { m_in.AccessTimingSet(value); }
    void* BufAlloc(u32 bytes) override {
        const long n = allocs++;
        if (fail_alloc_from >= 0 && n >= fail_alloc_from) return nullptr;
        return m_in.BufAlloc(bytes);
    }
    void BufFree(void* p) override { m_in.BufFree(p); }
    bool SFValueGet(const char* name, u32* value) override { return m_in.SFValueGet(name, value); }
    bool SFStringGet(const char* name, char** text) override { return m_in.SFStringGet(name, text); }
    void EvtLogPost(const char* text) override { m_in.EvtLogPost(text); }
    bool PinAvailable(u32 pin) override { return m_in.PinAvailable(pin); }
    [[noreturn]] void ErrorRaise(u32 code, u16 line, const char* file, const char* msg) override {
        m_in.ErrorRaise(code, line, file, msg);
        std::abort();  // the host's error operation does not return
    }
    void SocketStateSet(u32 state, u32 socket) override { m_in.SocketStateSet(state, socket); }
    u32* CurrentOpGet() override { return m_in.CurrentOpGet(); }
    u32 SocketStateGet(u16 socket) override { return m_in.SocketStateGet(socket); }
    u32 WorkspaceGet(u8** area) override { return m_in.WorkspaceGet(area); }
    u32 ImageBufGet(u32 offset, u8** buf, u32 len) override { return m_in.ImageBufGet(offset, buf, len); }
    void ReadPhaseMark(u32 phase) override { m_in.ReadPhaseMark(phase); }
    RegAddr FpgaRegAddrGet(u32 index) override { return m_in.FpgaRegAddrGet(index); }
    void BBScanStateSet(u32 state) override { m_in.BBScanStateSet(state); }
    void PowerStateSet(u32 state) override { m_in.PowerStateSet(state); }
    void BlockSelectionCommit() override {
        selection.push_back("C");
        m_in.BlockSelectionCommit();
    }
    u32 JobTypeGet() override { return m_in.JobTypeGet(); }
    bool MassStorageCtrl(u32 op, u64* state, u64* position, u64* extra) override {
        return m_in.MassStorageCtrl(op, state, position, extra);
    }

private:
    FlashProgAPI& m_in;
};

}  // namespace bbmtest
