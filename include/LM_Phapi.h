// Platform layer: the load module's thin layer over the programmer hardware
// and the host. One platform object, reached through static members and a
// few free functions.
#pragma once

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "types.h"

class BadBlockMgr;
class TWAlgorithm;

#define MAX_SOCKET_NUM 4

// Bytes of the static aligned buffer. The product (32-bit pointers) holds the
// algorithm object, the FPGA interface object and the largest scheme object in
// 14,336 bytes; a build with wider pointers needs room for the same objects.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define LM_ALIGNED_BUF_SIZE 14336u
#else
#define LM_ALIGNED_BUF_SIZE (14336u + 8192u)
#endif
#define LM_ALIGNED_BUF_ENTRIES 14
// Bytes of the aligned buffer a scheme object may take beside the algorithm
// object and the FPGA interface object (the largest scheme takes all of it).
// On the 32-bit product a scheme class larger than this does not compile.
#define LM_SCHEME_OBJ_CAPACITY 13508u

class LM_Phapi {
public:
    struct SocketFailRecord {
        u32 operation;  // AlgorithmTypes::DEV_OP_E
        u32 unused;
        u64 address;
    };

    static bool m_initialized;
    static FlashProgAPI* m_flashapi_p;
    static BadBlockMgr* m_BBMgr_p;
    static TWAlgorithm* m_TWAlg_p;

    LM_Phapi();

    static void LMRegisterAPI(FlashProgAPI* api);
    void Initialize();
    static void InitCallbackSet(void (*cb)());

    // Hands the error to the host, which does not return. Without a host the
    // error goes to the debug channel and the call returns.
    static void ExceptionThrow(u32 code, u16 line, const char* file, const char* msg);

    static void* AlignedBufGet(u32 size);
    static void AlignedBufFree(void* p);
    // Blocks live in the aligned buffer (for tests and diagnostics).
    static int AlignedBufLiveCount();
    static u32 AlignedBufUsed();

    u16 ActiveDUTMaskGet();
    u16 ActiveSocketMaskGet();
    bool ActiveReadDUTGet(u16* dut);
    bool ActiveReadSocketGet(u16* socket);
    void SetGangSktMode(u16 dut_mask);
    void SetSingleSktMode(u16 dut);
    void SetNandLegacyMode(bool on);
    void EnableHWByteSwap(bool on);
    void EnableAddressShift(bool on);
    void Set32BitAddressShift(int mode);
    void SetGNGWSBit(bool on);
    void ScopePinSet(bool on);
    void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq);
    u16 FPGAVerGet();
    RegAddr SingleSktBaseAddrGet() const { return m_single_port; }
    RegAddr GangSktBaseAddrGet() const { return m_gang_port; }
    void SetFPGAAccessWS(int ws);

    void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 dut_mask, u64 address);
    void SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E* op, u64* address);
    void SocketFailStatusClear();

    static u32 ClockMS();

    // Board type: 0 none, 1 FPGA on chip select 3, 2 FPGA on chip select 0.
    i32 BoardTypeGet() const { return m_board_type; }
    i32 SavedWaitStatesGet() const { return m_saved_ws; }
    bool EvtLogDebugGet() const { return m_evtlog_debug != 0; }

    // Brings the layer's globals back to their load state (module load).
    static void LoadStateReset();

private:
    i32 m_saved_ws;
    i32 m_board_type;
    RegAddr m_socket_ctrl;   // register 6
    RegAddr m_mode;          // register 5
    RegAddr m_osc_ctrl;      // register 8
    RegAddr m_osc_freq;      // register 21
    RegAddr m_nand_mode;     // register 26
    RegAddr m_version;       // register 12
    RegAddr m_scope_pin;
    RegAddr m_single_port;
    RegAddr m_gang_port;
    RegAddr m_cmp_value;
    RegAddr m_cmp_mask;
    u8 m_evtlog_debug;
    SocketFailRecord m_fail[MAX_SOCKET_NUM];

    RegAddr MemCtrlBase();
};

extern LM_Phapi theLM_Phapi;

// Error entry of the engine and the schemes: guard, then the host's error
// operation. Does not return.
[[noreturn]] void ExcErrorMsg(u32 code, u16 line, const char* file, const char* msg);

// Guard, then the platform object's operation.
u16 ActiveDUTMaskGet();
u16 ActiveSocketMaskGet();
void ScopePinSet(bool on);
RegAddr SingleSktBaseAddrGet();
RegAddr GangSktBaseAddrGet();
bool SysEvtChk();

int hx_printf(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void Post2EvtLog(const char* text);

void AddMallocInfo(void* p, int line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();
