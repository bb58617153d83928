// The host firmware's programming interface as the load module calls it.
// The host hands the object over with signal 3; every call runs in the
// host's context. Operations are listed in the host's dispatch order.
#pragma once

#include "AlgorithmTypes.h"
#include "types.h"

class ProgAPI {
public:
    virtual ~ProgAPI() {}
    // The interface kind; 2 is the flash programming interface below.
    virtual u32 ProgApiKindGet() const = 0;
};

class FlashProgAPI : public ProgAPI {
public:
    u32 ProgApiKindGet() const override { return PROG_API_FLASH; }

    // Supply levels in 10 mV (0 = off); last = 1 on the last supply set.
    virtual void Supply1Set(u16 level, u32 last) = 0;
    virtual void Supply2Set(u16 level, u32 last) = 0;
    virtual void Supply3Set(u16 level, u32 last) = 0;
    // One pin of every socket.
    virtual void PinLevelSet(u32 pin, u32 level, u32 r1, u32 r2) = 0;
    // True ends the running operation (result 1).
    virtual bool AbortRequested() = 0;
    virtual void PinConfigure(u32 pin, u32 driver_mode, u32 idle_level) = 0;
    virtual void OtpSettleWait(u32 count) = 0;
    virtual void OtpStepWait(u32 count) = 0;
    virtual RegAddr AuxBaseAddrGet() = 0;
    virtual RegAddr GangPortAddrGet() = 0;
    virtual RegAddr CompareValueRegGet() = 0;
    virtual RegAddr CompareMaskRegGet() = 0;
    // Job property n as text (0x12: user-data size, decimal); null if none.
    virtual const char* JobPropertyGet(u32 n) = 0;
    // Host option n (8: 16-bit image words are stored high byte first).
    virtual bool HostOptionGet(u32 n) = 0;
    virtual RegAddr SinglePortAddrGet() = 0;
    virtual void PinSetupBegin(u32 n) = 0;
    // Reports failing sockets; false asks the algorithm to stop the job.
    virtual bool SocketFailReport(u32 op, u8 dut_mask, u32 address, u16 data) = 0;
    // kind 1: data operations (program, verify, blank check, read); 0: erase.
    virtual bool BlockSelectedGet(u32 kind, u32 block) = 0;
    virtual void BlockSelectedSet(u32 kind, u32 block, bool on) = 0;
    virtual void AccessTimingSet(u32 value) = 0;
    virtual void* BufAlloc(u32 bytes) = 0;
    virtual void BufFree(void* p) = 0;
    // Settings by display name; false: absent, *value untouched.
    virtual bool SFValueGet(const char* name, u32* value) = 0;
    // The host owns the returned text.
    virtual bool SFStringGet(const char* name, char** text) = 0;
    virtual void EvtLogPost(const char* text) = 0;
    virtual bool PinAvailable(u32 pin) = 0;
    // Never returns: the host aborts the running operation.
    [[noreturn]] virtual void ErrorRaise(u32 code, u16 line, const char* file, const char* msg) = 0;
    // state 4 disabled, 1 enabled; socket number 1..4 (4 - DUT index).
    virtual void SocketStateSet(u32 state, u32 socket) = 0;
    // 3 program, 10 verify after programming, 13 verify.
    virtual u32* CurrentOpGet() = 0;
    // 1 = active.
    virtual u32 SocketStateGet(u16 socket) = 0;
    virtual u32 WorkspaceGet(u8** area) = 0;
    // Copies len image bytes from the image offset into *buf; returns the
    // count copied (fewer = failure).
    virtual u32 ImageBufGet(u32 image_offset, u8** buf, u32 len) = 0;
    // 1 before, 2 after a read's device access.
    virtual void ReadPhaseMark(u32 phase) = 0;
    virtual RegAddr FpgaRegAddrGet(u32 index) = 0;
    // 0 scan starts, 1 scan ends.
    virtual void BBScanStateSet(u32 state) = 0;
    // 1 powered, 0 powering down.
    virtual void PowerStateSet(u32 state) = 0;
    virtual void BlockSelectionCommit() = 0;
    // 1 = program job.
    virtual u32 JobTypeGet() = 0;
    virtual bool MassStorageCtrl(u32 op, u64* state, u64* position, u64* extra) = 0;
};
