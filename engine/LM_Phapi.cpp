// Platform layer: host registration, board detection and wait states, socket
// masks, failure records, the static aligned buffer, errors and output.
#include "LM_Phapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ose.h"
#include "regaccess.h"

namespace {

const char kFile[] = "..\\LM_Phapi";

// Initialize compares only the top 12 bits of a chip select's base register with this address, so
// the flag bits lower down do not matter.
const u32 kBoardFpgaAddr = 0xFA400000u;
const u32 kBoardAddrMask = 0xFFF00000u;

// Processor: the special-purpose register holding the internal memory map's
// base, and from that base the memory controller's base and option
// registers of chip selects 0 and 3 (the FPGA sits on one of them; the option
// register holds its wait states in bits 4..7).
const u32 kSprImmr = 638;
const u32 kMcBaseCs0 = 0x100;
const u32 kMcOptionCs0 = 0x104;
const u32 kMcBaseCs3 = 0x118;
const u32 kMcOptionCs3 = 0x11C;

// The FPGA's scope pin register, from the FPGA's base.
const u32 kFpgaScopePin = 0xC;

// FPGA register indices the layer uses.
const u32 kRegSocketCtrl = 6;
const u32 kRegMode = 5;
const u32 kRegNandMode = 26;
const u32 kRegVersion = 12;
const u32 kRegOscCtrl = 8;
const u32 kRegOscFreq = 21;

// Static storage for the engine's objects, handed out as a stack by AlignedBufGet.
alignas(8) u8 PsHeapBuff[LM_ALIGNED_BUF_SIZE];
// Entry i is the start of block i and entry i + 1 its end, which is also where the next block
// starts. pPSCurPtrNum counts the live blocks and indexes the first free address.
uintptr_t pPsElements[LM_ALIGNED_BUF_ENTRIES];
int pPSCurPtrNum = 0;

void (*InitializeCallBacks[10])() = {};
int nNumInitCB = 0;

// One buffer shared by all hx_printf calls; each call overwrites the text of the one before.
char g_print_buf[1000];

// One tracked allocation: the pointer as a key, and a copy of the file name cut to 99 characters,
// so the caller's string need not outlive the call.
struct MallocRecord {
    void* p;
    i32 line;
    char file[100];
};
struct {
    MallocRecord** records;
    u16 count;
} MallocInfo = {nullptr, 0};

// The free functions run this first, since the register addresses in theLM_Phapi are 0 until
// Initialize has filled them. With no host registered Initialize gives up, the flag stays false,
// and the next call tries again.
void Guard() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

u16 Rd16(RegAddr a) { return RegRead16(a); }
void Wr16(RegAddr a, u16 v) { RegWrite16(a, v); }
// Read, change, write back: the other bits of the register keep their values, but the three steps
// are not atomic.
void Set16(RegAddr a, u16 bits, bool on) {
    u16 v = RegRead16(a);
    RegWrite16(a, on ? (u16)(v | bits) : (u16)(v & ~bits));
}

}  // namespace

bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
TWAlgorithm* LM_Phapi::m_TWAlg_p = nullptr;

// The single instance that the free functions and the engine classes work on.
LM_Phapi theLM_Phapi;

LM_Phapi::LM_Phapi()
    : m_saved_ws(8), m_board_type(0), m_socket_ctrl(0), m_mode(0), m_osc_ctrl(0), m_osc_freq(0),
      m_nand_mode(0), m_version(0), m_scope_pin(0), m_single_port(0), m_gang_port(0), m_cmp_value(0),
      m_cmp_mask(0), m_evtlog_debug(0) {
    for (auto& f : m_fail) f = SocketFailRecord{AlgorithmTypes::NO_FAIL, 0, 0};
}

// Puts the module back to its state at load time. The live blocks of the aligned buffer are
// dropped without running any destructor, so their owners must be gone by now.
void LM_Phapi::LoadStateReset() {
    m_initialized = false;
    m_flashapi_p = nullptr;
    m_BBMgr_p = nullptr;
    m_TWAlg_p = nullptr;
    theLM_Phapi = LM_Phapi();
    pPSCurPtrNum = 0;
    for (auto& e : pPsElements) e = 0;
    nNumInitCB = 0;
    RemoveMallocInfo(nullptr);
    // Frees the records and the list, not the allocations the records describe.
    for (u16 i = 0; i < MallocInfo.count; ++i) std::free(MallocInfo.records[i]);
    std::free(MallocInfo.records);
    MallocInfo.records = nullptr;
    MallocInfo.count = 0;
}

// A later call replaces the host pointer, but the register addresses taken from the first host
// remain until LoadStateReset, because Initialize runs once.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
    if (api == nullptr) return;
    m_flashapi_p = api;
    if (!m_initialized) theLM_Phapi.Initialize();
}

// The upper 16 bits of the register are the base of the internal memory map; the lower half is
// masked off.
RegAddr LM_Phapi::MemCtrlBase() { return (RegAddr)(SprRead(kSprImmr) & 0xFFFF0000u); }

void LM_Phapi::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    if (api == nullptr) {
        dbgprintf("LM_Phapi::Initialize: no host interface registered\n");
        return;
    }
    m_socket_ctrl = api->FpgaRegAddrGet(kRegSocketCtrl);
    m_mode = api->FpgaRegAddrGet(kRegMode);
    m_nand_mode = api->FpgaRegAddrGet(kRegNandMode);
    m_version = api->FpgaRegAddrGet(kRegVersion);
    // The FPGA's registers share a 64 KB window, so clearing the low 16 bits of one register's
    // address gives the base.
    m_scope_pin = (m_socket_ctrl & ~(RegAddr)0xFFFF) + kFpgaScopePin;
    m_single_port = api->SinglePortAddrGet();
    m_gang_port = api->GangPortAddrGet();
    m_cmp_value = api->CompareValueRegGet();
    m_cmp_mask = api->CompareMaskRegGet();
    m_osc_ctrl = api->FpgaRegAddrGet(kRegOscCtrl);
    m_osc_freq = api->FpgaRegAddrGet(kRegOscFreq);

    RegAddr immr = MemCtrlBase();
    u32 br0 = RegRead32(immr + kMcBaseCs0);
    u32 or0 = RegRead32(immr + kMcOptionCs0);
    u32 br3 = RegRead32(immr + kMcBaseCs3);
    u32 or3 = RegRead32(immr + kMcOptionCs3);
    // Chip select 3 is tested first and wins if both match. The wait states found here are the
    // ones SetFPGAAccessWS(-1) brings back: an option register with 0x80 in its low byte gives 8.
    if ((br3 & kBoardAddrMask) == kBoardFpgaAddr) {
        m_board_type = 1;
        m_saved_ws = (i32)((or3 >> 4) & 0xF);
    } else if ((br0 & kBoardAddrMask) == kBoardFpgaAddr) {
        m_board_type = 2;
        m_saved_ws = (i32)((or0 >> 4) & 0xF);
    } else {
        m_board_type = 0;
        // If ErrorRaise returns, setup goes on with board type 0, and SetFPGAAccessWS will refuse
        // to work.
        api->ErrorRaise(37, __LINE__, kFile, "unable to determine Controller Board type");
    }

    u32 v = 0;
    if (api->SFValueGet("Debug Messages in Eventlog", &v)) m_evtlog_debug = v != 0;

    SocketFailStatusClear();
    // Must be set before the callbacks run. A callback that reaches Guard would otherwise start
    // Initialize again.
    m_initialized = true;

    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        if (InitializeCallBacks[i]) InitializeCallBacks[i]();
    }
}

// Callbacks run in the order they were added, at the end of Initialize. One added after that is
// not called until another Initialize; an eleventh is dropped with a debug message.
void LM_Phapi::InitCallbackSet(void (*cb)()) {
    if (nNumInitCB < 10)
        InitializeCallBacks[nNumInitCB++] = cb;
    else
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
}

// Returns to the caller if the host's ErrorRaise does, so callers in this layer still have to
// leave by themselves.
void LM_Phapi::ExceptionThrow(u32 code, u16 line, const char* file, const char* msg) {
    if (m_flashapi_p) m_flashapi_p->ErrorRaise(code, line, file, msg);
    if (msg)
        dbgprintf("Error at %s line %d: %s\n", file, line, msg);
    else
        dbgprintf("Error at %s line %d\n", file, line);
}

// Does not return. Callers depend on this and carry on after their checks as if the condition
// held. The final loop stops the current process again should it ever be resumed.
void ExcErrorMsg(u32 code, u16 line, const char* file, const char* msg) {
    Guard();
    if (LM_Phapi::m_flashapi_p) LM_Phapi::m_flashapi_p->ErrorRaise(code, line, file, msg);
    // No host to hand the error to: nothing can go on in this context.
    LM_Phapi::ExceptionThrow(code, line, file, msg);
    for (;;) stop(current_process());
}

// ------------------------------------------------------------ aligned buffer

void* LM_Phapi::AlignedBufGet(u32 size) {
    // The first entry is worked out again whenever the stack is empty, so nothing has to be set up
    // in advance.
    if (pPSCurPtrNum == 0) pPsElements[0] = ((uintptr_t)PsHeapBuff + 3) & ~(uintptr_t)3;
    // One entry is kept back for the end of the last block, so at most LM_ALIGNED_BUF_ENTRIES - 1
    // blocks can be live.
    if (pPSCurPtrNum >= LM_ALIGNED_BUF_ENTRIES - 1) {
        ExceptionThrow(31, __LINE__, kFile, "too many elements allocated");
        return nullptr;
    }
    if (size == 0) size = 1;
    uintptr_t start = pPsElements[pPSCurPtrNum];
    // Rounds the end up to a multiple of 4, which keeps the next start aligned: 5 bytes from
    // offset 0 end at offset 8. A size of 0 counts as 1 and takes 4 bytes. The test for end <
    // start below catches an address that wrapped round.
    uintptr_t end = (start + size + 3) & ~(uintptr_t)3;
    if (end > (uintptr_t)PsHeapBuff + LM_ALIGNED_BUF_SIZE || end < start) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "unable to alloc %d bytes", (int)size);
        ExceptionThrow(31, __LINE__, kFile, msg);
        return nullptr;
    }
    pPsElements[++pPSCurPtrNum] = end;
    return reinterpret_cast<void*>(start);
}

// Pops the newest block whatever pointer it gets, so blocks must be given back in the reverse
// order of AlignedBufGet.
void LM_Phapi::AlignedBufFree(void*) {
    if (pPSCurPtrNum > 0) --pPSCurPtrNum;
}

int LM_Phapi::AlignedBufLiveCount() { return pPSCurPtrNum; }

// The count includes the rounding. Entry 0 may not be filled in while the stack is empty, hence
// the early return.
u32 LM_Phapi::AlignedBufUsed() {
    if (pPSCurPtrNum == 0) return 0;
    return (u32)(pPsElements[pPSCurPtrNum] - (uintptr_t)PsHeapBuff);
}

// ------------------------------------------------------- sockets and modes

u16 LM_Phapi::ActiveDUTMaskGet() { return (u16)((Rd16(m_socket_ctrl) >> 12) & 0xF); }

// Sockets are numbered the other way round from DUTs, so the four bits are mirrored: DUT mask 0x3
// becomes socket mask 0xC.
u16 LM_Phapi::ActiveSocketMaskGet() {
    u16 m = ActiveDUTMaskGet(), r = 0;
    for (int i = 0; i < 4; ++i)
        if (m & (1 << i)) r |= (u16)(1 << (3 - i));
    return r;
}

// Fills in the DUT number 1..4 in either mode; it selects the read source only when the result is
// true, that is in single-socket mode.
bool LM_Phapi::ActiveReadDUTGet(u16* dut) {
    *dut = (u16)(((Rd16(m_socket_ctrl) >> 8) & 3) + 1);
    return (Rd16(m_mode) & 0x0200) != 0;
}

// The mirrored numbering again: DUT 1 is socket 4 and DUT 4 is socket 1.
bool LM_Phapi::ActiveReadSocketGet(u16* socket) {
    u16 d;
    bool r = ActiveReadDUTGet(&d);
    *socket = (u16)(5 - d);
    return r;
}

// Bits 12..15 of the control register select the DUTs, so mask 0x5 is written as 0x5000. The low
// 12 bits, byte swap among them, are kept.
void LM_Phapi::SetGangSktMode(u16 mask) {
    if (mask > 15) ExcErrorMsg(39, __LINE__, kFile, nullptr);
    Set16(m_mode, 0x0200, false);
    Wr16(m_socket_ctrl, (u16)((Rd16(m_socket_ctrl) & 0x0FFF) | (mask << 12)));
}

// Takes DUT 1..4, or 0 to select none. Both the read field (bits 8 and 9) and the select bits are
// replaced: DUT 3 gives 0x0200 | 0x4000 = 0x4200.
void LM_Phapi::SetSingleSktMode(u16 dut) {
    if (dut > 4) ExcErrorMsg(39, __LINE__, kFile, nullptr);
    Set16(m_mode, 0x0200, true);
    u16 v = (u16)(Rd16(m_socket_ctrl) & ~0xF300);
    if (dut >= 1) v = (u16)(v | ((dut - 1) << 8) | (1 << (12 + dut - 1)));
    Wr16(m_socket_ctrl, v);
}

void LM_Phapi::SetNandLegacyMode(bool on) { Set16(m_nand_mode, 0x0010, on); }
void LM_Phapi::EnableHWByteSwap(bool on) { Set16(m_socket_ctrl, 0x0800, on); }

// The sense of bit 0x0002 depends on byte swap: with swap on the bit is set to enable the shift,
// with swap off it is cleared. Call EnableHWByteSwap first, since a later change of swap does not
// update this bit.
void LM_Phapi::EnableAddressShift(bool on) {
    bool swap = (Rd16(m_socket_ctrl) & 0x0800) != 0;
    Set16(m_nand_mode, 0x0002, swap ? on : !on);
}

// Mode 1 sets 0x0400 and mode 0 sets 0x0002; any other value leaves both clear. A single write
// makes the change, so the two bits are not seen set together.
void LM_Phapi::Set32BitAddressShift(int mode) {
    u16 v = (u16)(Rd16(m_nand_mode) & ~0x0402);
    if (mode == 1) v |= 0x0400;
    if (mode == 0) v |= 0x0002;
    Wr16(m_nand_mode, v);
}

void LM_Phapi::SetGNGWSBit(bool on) { Set16(m_mode, 0x0080, on); }
void LM_Phapi::ScopePinSet(bool on) { Set16(m_scope_pin, 0x0080, on); }

// Switching on programs the frequency before the mode bit enables the output; switching off goes
// in the opposite order. The frequency code goes into bits 16..23, so code 0x12 is written as
// 0x00120000.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq) {
    if (on) {
        RegWrite32(m_osc_ctrl, RegRead32(m_osc_ctrl) & ~0x80000000u);
        RegWrite32(m_osc_freq, (RegRead32(m_osc_freq) & ~0x00FF0000u) | (((u32)freq << 16) & 0x00FF0000u));
        Set16(m_mode, 0x1000, true);
    } else {
        Set16(m_mode, 0x1000, false);
        RegWrite32(m_osc_ctrl, RegRead32(m_osc_ctrl) | 0x80000000u);
    }
}

u16 LM_Phapi::FPGAVerGet() { return (u16)(RegRead32(m_version) & 0xFFFF); }

// Accepts 0..15, or -1 for the value found at start-up. The number goes into bits 4..7 of the
// option register of the chip select that holds the FPGA: 8 is written as 0x80.
void LM_Phapi::SetFPGAAccessWS(int ws) {
    if (m_board_type == 0) ExcErrorMsg(37, __LINE__, kFile, "unknown Controller Board type");
    if (ws == -1) ws = m_saved_ws;
    if (ws < 0 || ws > 15) ExcErrorMsg(39, __LINE__, kFile, nullptr);
    RegAddr orr = MemCtrlBase() + (m_board_type == 1 ? kMcOptionCs3 : kMcOptionCs0);
    u32 v = (RegRead32(orr) & ~0xF0u) | ((u32)ws << 4);
    RegWrite32(orr, v);
    if (m_board_type == 1 && (RegRead32(orr) & 0x00008000u)) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        RegWrite32(orr, RegRead32(orr) & ~0x00008000u);
    }
}

// ------------------------------------------------------------ fail records

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 mask, u64 address) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (mask & (1 << i)) {
            m_fail[i].operation = op;
            m_fail[i].address = address;
        }
}

// Either output pointer may be null when the caller does not need that value.
void LM_Phapi::SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E* op, u64* address) {
    if (dut < 0) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nDUT>=0");
    if (dut >= MAX_SOCKET_NUM) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nDUT<MAX_SOCKET_NUM");
    if (op) *op = (AlgorithmTypes::DEV_OP_E)m_fail[dut].operation;
    if (address) *address = m_fail[dut].address;
}

void LM_Phapi::SocketFailStatusClear() {
    for (auto& f : m_fail) {
        f.operation = AlgorithmTypes::NO_FAIL;
        f.address = 0;
    }
}

// get_ticks is cut to 32 bits of microseconds, which wrap after 4,294,967 ms (about 71 minutes).
// Each wrap is seen as a tick value smaller than the last one, so the function must be called at
// least once per wrap period.
u32 LM_Phapi::ClockMS() {
    static u32 last = 0, wrap = 0;
    u32 t = (u32)get_ticks();
    if (t < last) wrap += 4294967u;
    last = t;
    return t / 1000 + wrap;
}

// ------------------------------------------------------- free functions

u16 ActiveDUTMaskGet() {
    Guard();
    return theLM_Phapi.ActiveDUTMaskGet();
}

u16 ActiveSocketMaskGet() {
    Guard();
    return theLM_Phapi.ActiveSocketMaskGet();
}

void ScopePinSet(bool on) {
    Guard();
    theLM_Phapi.ScopePinSet(on);
}

RegAddr SingleSktBaseAddrGet() {
    Guard();
    return theLM_Phapi.SingleSktBaseAddrGet();
}

RegAddr GangSktBaseAddrGet() {
    Guard();
    return theLM_Phapi.GangSktBaseAddrGet();
}

// Gives false when no host is registered, so polling loops run on without one.
bool SysEvtChk() {
    Guard();
    return LM_Phapi::m_flashapi_p && LM_Phapi::m_flashapi_p->AbortRequested();
}

int hx_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // Text past 999 characters is cut, while n is the length the whole text would have had.
    int n = std::vsnprintf(g_print_buf, sizeof g_print_buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    if (LM_Phapi::m_initialized && theLM_Phapi.EvtLogDebugGet()) {
        Post2EvtLog(g_print_buf);
    } else {
        dbgprintf("%s", g_print_buf);
    }
    return n;
}

// Posts the text line by line in chunks of at most 85 characters: a line of 200 goes out as 85, 85
// and 30. Works on a copy, because the line breaks are overwritten with terminators. Runs of
// breaks are skipped together, so empty lines are not posted.
void Post2EvtLog(const char* text) {
    if (text == nullptr) return;
    size_t len = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (copy == nullptr) return;
    std::memcpy(copy, text, len + 1);
    char* piece = copy;
    while (piece) {
        char* end = std::strchr(piece, '\n');
        if (!end) end = std::strchr(piece, '\r');
        char* next = nullptr;
        if (end) {
            char* q = end;
            while (*q == '\n' || *q == '\r') *q++ = '\0';
            next = q;
        }
        if (*piece) {
            Guard();
            size_t n = std::strlen(piece);
            for (size_t off = 0; off < n; off += 85) {
                char chunk[86];
                size_t k = n - off < 85 ? n - off : 85;
                std::memcpy(chunk, piece + off, k);
                chunk[k] = '\0';
                if (LM_Phapi::m_flashapi_p) LM_Phapi::m_flashapi_p->EvtLogPost(chunk);
            }
        }
        piece = next;
    }
    std::free(copy);
}

// ------------------------------------------------ tracked allocation list

void AddMallocInfo(void* p, int line, const char* file) {
    MallocRecord* r = static_cast<MallocRecord*>(std::malloc(sizeof(MallocRecord)));
    if (!r) return;
    r->p = p;
    r->line = line;
    std::snprintf(r->file, sizeof r->file, "%s", file ? file : "");
    MallocRecord** a =
        static_cast<MallocRecord**>(std::realloc(MallocInfo.records, sizeof(MallocRecord*) * (MallocInfo.count + 1u)));
    if (!a) {
        std::free(r);
        return;
    }
    // The list pointer is replaced only after realloc succeeded; on failure the old list is still
    // valid.
    MallocInfo.records = a;
    MallocInfo.records[MallocInfo.count++] = r;
}

// Drops the first record with this pointer and closes the gap, keeping the order. The memory at p
// is not freed here, and null matches nothing.
void RemoveMallocInfo(void* p) {
    for (u16 i = 0; i < MallocInfo.count; ++i) {
        if (MallocInfo.records[i]->p == p && p != nullptr) {
            std::free(MallocInfo.records[i]);
            for (u16 j = i; j + 1 < MallocInfo.count; ++j) MallocInfo.records[j] = MallocInfo.records[j + 1];
            --MallocInfo.count;
            return;
        }
    }
}

void DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (u16 i = 0; i < MallocInfo.count; ++i)
        dbgprintf("MALLOC: p=0x%X, %s line %d\n", (unsigned)(uintptr_t)MallocInfo.records[i]->p,
                  MallocInfo.records[i]->file, (int)MallocInfo.records[i]->line);
}
