// FPGA NAND interface: the only code that touches the programmer's NAND FPGA.
// It drives the NAND control lines of all four sockets at once, moves page
// data through the gang data port, compares read data against expected
// values in hardware, counts bit errors per socket, self-tests the FPGA's
// registers and page RAMs, and drives the page sequencer and (on Flux-Stride
// FPGAs) the controller's stream loader.
//
// One class, one unit per hardware block: NANDAPI.cpp (construction, the
// FPGA's identification, pins, self-tests and defaults), NANDAPI_port.cpp
// (bus cycles, data and compares through the gang port),
// NANDAPI_sequencer.cpp (the page sequencer and its bit-error records) and
// NANDAPI_stream.cpp (the stream loader).
//
// StdNand owns exactly one object, placed in the platform layer's aligned
// buffer by CreateObj and released by DeleteObj.
#pragma once

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "types.h"

// Sequencer parameters (filled by StdNand::InitAPIParams).
struct NAND_API_PARMS {
    u32 PageSize;         // main + spare bus words of a page
    u32 NumAddrBytes;     // address cycles
    u32 BusWidth;         // 8 or 16
    u32 WaitStates;       // sequencer option
    u8 TwoByteReadCmd;    // read set-up confirmed with 0x30
    u32 uSdelayBusyPoll;  // delay before the first busy poll, microseconds
};

// 1 << (pin - 0xA0) for the control-line pins 0xA0..0xBF, else 0.
u32 GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
public:
    // Page RAM of the Flux-Stride FPGAs (bytes) and the half of it.
    static const u32 QS_PAGE_RAM_SIZE = 0x4800;
    static const u32 QS_PAGE_RAM_HALF = 0x2400;
    // Entries of the bit-error record table (versions 0xF116, 0xF117).
    static const u32 BIT_ERR_RECORDS = 255;

    // ---- construction ----
    static NANDHardwareAPI* CreateObj();
    void DeleteObj();
    virtual ~NANDHardwareAPI();

    // 0, or 1 when api is null.
    int Initialize(FlashProgAPI* api, bool legacy);

    bool SpeedUpInstalled() const { return m_accelerated; }
    bool IsDUTSpecificCESupported() const { return m_accelerated && m_fpga_revision >= 5; }
    bool IsQSSupported() const { return m_qs_revision > 1 || m_fpga_version == 0xF117; }
    // The FPGA has the bit-error record table (versions 0xF116 and 0xF117).
    bool HasBitErrRecordTable() const { return m_fpga_version == 0xF116 || m_fpga_version == 0xF117; }

    u16 FPGAVersionGet() const { return m_fpga_version; }
    u8 FPGARevisionGet() const { return m_fpga_revision; }
    u8 QSRevisionGet() const { return m_qs_revision; }
    u8 DataWidthGet() const { return m_data_width; }
    u8 SectorStructureGet() const { return m_sector_structure; }

    // ---- pins (NANDAPI.cpp) and control-line cycles (SetDataPins, AddrWriteSet,
    // SetCLE, SetALE: NANDAPI_port.cpp) ----
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, u32 level);
    void ExtPinSet(PIN_NAME_E pin, u32 level, u8 dut_mask);
    void ExtPinEnable(bool on);
    void SetDataPins(u16 value, bool drive);
    // One address cycle in which DUT i receives addr[i] (low byte).
    void AddrWriteSet(const u16 addr[4]);
    void SetCLE(bool on);
    void SetALE(bool on);

    // ---- data transfer and compare through the gang port (NANDAPI_port.cpp) ----
    void DataWriteBuff8(const u8* data, u32 n);
    void DataWriteBuff16(const u16* data, u32 n);
    // OR of the mismatch masks of all positions.
    u16 DataCompareBuff8(const u8* data, u32 n);
    u16 DataCompareBuff16(const u16* data, u32 n);
    // DUT mask of the sockets whose bit errors exceed limit; out[d] (if given)
    // = position | count << 24 where DUT d went over the limit.
    u16 DataCompareBuff8(const u8* data, u32 n, int limit, u32 out[4]);
    u16 DataCompareBuff16(const u16* data, u32 n, int limit, u32 out[4]);
    // The bit-error records of the sequencer's compares (NANDAPI_sequencer.cpp);
    // counts: 16 sectors x 4 DUTs, added to. Returns the bit-error count register.
    u32 GetBitErrStatus(u8 counts[][4], u16 main_bytes);

    // ---- self-tests and defaults ----
    void FPGARegisterTest();
    void FPGATest_BRAM();
    void SetFPGADefaults();
    void RestoreHWDefaults();

    // ---- page sequencer (NANDAPI_sequencer.cpp) ----
    void SM_InitNandParameters(NAND_API_PARMS* p);
    void SM_SetNandAddr(const u32 addr[5], bool second_half);
    void CopyData2BRAM(const u8* data, bool second_half, u32 bytes);
    void SM_DataWriteBuff8(u32 words, bool second_half);
    u32 SM_DataCompareBuff8(u32 words, bool second_half, bool first);
    u8 SM_ProgData_GetResult();
    u8 SM_VerData_GetResult();
    void SM_Clear();
    void SM_SetSwitchMask(int mux, int input);
    void SM_ResetSwitchMask();
    void SM_SetInterleavedVerify(bool on);

    // ---- stream loader (Flux-Stride; NANDAPI_stream.cpp) ----
    void QS_StartOp(AlgorithmTypes::DEV_OP_E op, u32 words, u32 bram_addr, bool first, bool set_lengths,
                    bool second_half);
    void QS_CopyBRAMBuffer(u8* dst, u32 bytes, u32 bram_addr, bool set_lengths);
    void SD_MassStorageWaitDone();
    void QS_MassStorageSetBRAMAddr(u32 addr);
    void SD_MassStorageLoad(bool half);
    void SD_MassStorageLoad(int units);
    void SD_MassStorageSetNumPages(int n);
    void QS_SetBRAM_Mux(int mux);
    void QS_MassStorageSetAddrWrapMode(bool on);
    u32 QS_MassStorageGetCurrentBRAMBuffer();
    void QS_DataInputSel(int sel);
    void QS_Reset();

    // Setting "Error bits allowed per sector" (0 = no per-sector check).
    u8 ErrBitsAllowedPerSector;

    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
    static void operator delete(void*) {}

private:
    NANDHardwareAPI();
    NANDHardwareAPI(const NANDHardwareAPI&) = delete;
    NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

    bool FluxStride() const { return m_fpga_version == 0xF112 || m_fpga_version == 0xF117; }
    // Start of the chosen half of the page RAM.
    RegAddr BramHalf(bool second_half) const;
    // Counts the differing bits of the sockets that mismatched at position i.
    void CountBitErrors(u32 i, u16 m, u16 bits_mask, int limit, int c[4], u32 out[4]);
    // The compares with a bit-error limit, for 8- and 16-bit data.
    template <typename T>
    u16 CompareCounting(const T* data, u32 n, int limit, u32 out[4], u16 bits_mask);
    void ExtPinsRequire();
    // Reset pulse of the sequencer and the wait for the timer to advance.
    void SmReset();
    void RestoreDefaults(bool check);

    RegAddr m_single_port;
    RegAddr m_gang_port;
    RegAddr m_cmp_value;
    // FPGA registers by index (engine/fpga_regs.h says what each one does).
    RegAddr m_nand_lines_reg;
    RegAddr m_dut_data_reg[4];
    RegAddr m_dut_readback_reg[4];
    RegAddr m_dut_sel_reg, m_nand_mode_reg, m_strobe_routing_reg, m_line_drivers_reg, m_line_options_reg,
        m_mode_reg;
    RegAddr m_ext_pin_reg;
    RegAddr m_FPGA_BRAM_p;
    RegAddr m_page_buf2_p;
    RegAddr m_FPGA_BRAM3_p;
    // sequencer
    RegAddr m_SM_CTRL_REG;
    RegAddr m_SM_COUNT_REG;
    RegAddr m_SM_START_ADDR_REG;
    RegAddr m_SM_SWITCH1_REG, m_SM_SWITCH2_REG, m_SM_SWITCH3_REG;
    RegAddr m_SM_PINFUNC_REG;
    RegAddr m_SM_COMP_Q_REG;
    RegAddr m_SM_BITERR_REG;
    RegAddr m_SM_BITERR_TABLE_p;
    RegAddr m_SM_BUSYWAIT_REG;
    // stream loader (controller) and stream page-RAM address
    RegAddr m_QS_CTRL_REG;
    RegAddr m_QS_LEN1_REG, m_QS_LEN2_REG;
    RegAddr m_QS_OTHER_REGS[6];  // the loader's registers this code does not drive
    RegAddr m_QS_BRAM_ADDR_REG;
    RegAddr m_SM_STREAM_OFS_REG;

    u32 m_second_half_ofs;
    u32 m_data_mask;
    u32 m_pin_func_bits;
    u32 m_pin_flags;
    u32 m_ale_mask;
    u32 m_cle_mask;
    u32 m_sm_second_start;
    FlashProgAPI* m_api;
    PIN_NAME_E m_pin_ce, m_pin_we, m_pin_oe, m_pin_ale, m_pin_cle;
    u16 m_fpga_version;
    u8 m_fpga_revision;
    u8 m_qs_revision;
    u8 m_data_width;
    bool m_legacy;
    bool m_accelerated;
    u8 m_sector_structure;
};
