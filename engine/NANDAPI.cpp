// FPGA NAND interface: control lines, gang-port transfers and compares,
// bit-error records, FPGA self-tests, the page sequencer and the stream loader.
#include "NANDAPI.h"

#include <cstdio>
#include <cstdlib>

#include "ByteIO.h"
#include "LM_Phapi.h"
#include "engine/fpga_regs.h"
#include "ose.h"
#include "regaccess.h"

namespace {

const char kFile[] = "..\\NANDAPI";

// Texts the host and the debug channel see.
const char kMsgFpgaVersion[] = "FPGA version (0x%X; revision %d)\n";
const char kMsgStandard[] = "Using standard FPGA (0x%X)\n";
const char kMsgX16Tsop[] = "Using Nandx16 TSOP FPGA (0x%X)\n";
const char kMsgAccelerated[] = "Using Nand accelerated FPGA (0x%X; revision %d)\n";
const char kMsgQs[] = "Using Nand-QS FPGA (0x%X; revision %d)\n";
const char kMsgTooOld[] = "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n";
const char kErrWrongVersion[] = "wrong FPGA version";
const char kErrObsolete[] = "obsolete FPGA revision 0x%X";
const char kSetErrBits[] = "Error bits allowed per sector";
const char kSetSectorStructure[] = "sector structure for error bits";
const char kErrErrBits[] =
    "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n";
const char kMsgErrBits[] = "ErrBitsAllowedPerSector = #%d \n";
const char kMsgErrBitsOff[] = "Error Bits Checking for Sector Disabled\n";
const char kMsgStructure0[] = "Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n";
const char kMsgStructure1[] = "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n";
const char kErrOePin[] = "unsupported setting for OE pin";
const char kErrWePin[] = "unsupported setting for WE pin";
const char kErrAlePin[] = "unsupported setting for ALE pin";
const char kErrClePin[] = "unsupported setting for CLE pin";
const char kErrDutSpecific[] = "assert failed: IsDUTSpecificCESupported()==true";
const char kMsgErrBReg[] = "dwErrBRegValue = 0x%X\n";
const char kMsgErrBRecord[] = "ErrBRecord = 0x%X\n";
const char kMsgRegTest[] = "FPGARegisterTest\n";
const char kErrRegTest[] = "FPGARegisterTest failed - code %d\n";
const char kMsgBramTest[] = "FPGATest_BRAM\n";
const char kErrBramTest[] = "Reset to solve: BRAM failed - code %d";
const char kErrNoMemory[] = "No Enough Memory!";
const char kErrDefaults[] = "SetFPGADefaults: Register reset fail";
const char kErrDataWidth[] = "unsupported data width";
const char kErrCountVerify[] = "SM_COUNT_REG verify fail";
const char kErrStartVerify[] = "m_SM_START_ADDR_REG verify fail";
const char kMsgNandParams[] = "NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n";
const char kMsgBusyWait[] = "*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n";
const char kMsgBusyWaitNo[] =
    "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n";
const char kMsgProgSmTimeout[] = "ProgData_GetResult: SM timeout\n";
const char kMsgProgDutTimeout[] = "ProgData_GetResult: DUT timeout, mask 0x%X\n";
const char kMsgProgUnexpected[] = "ProgData_GetResult: unexpected failure \n";
const char kMsgVerSmTimeout[] = "VerData_GetResult: SM timeout\n";
const char kMsgVerDutTimeout[] = "VerData_GetResult: DUT timeout, mask 0x%X\n";
const char kMsgVerUnexpected[] = "VerData_GetResult: unexpected failure \n";
const char kMsgCompQ[] = "VerData_GetResult: SM_COMP_Q_REG return 0x%X\n";
const char kErrCompQ[] = "VerData_GetResult: invalid SM_COMP_Q_REG";
const char kErrClearBusy[] = "Clear: SM busy fail";
const char kErrClearReset[] = "Clear: SM reset failed";
const char kErrClearCompare[] = "Clear: Compare result reset failed";
const char kErrClearBitError[] = "Clear: BitError result reset failed";
const char kErrAssertFalse[] = "assert failed: false";
const char kErrQsBusy[] = "QS_StartOp: SM is busy!";
const char kErrCopyBytes[] = "assert failed: (nBytes%4)==0";
const char kErrCopyAddr[] = "assert failed: (byte_addr%4)==0";
const char kErrLoaderBusy[] = "SM_BUSY\n";
const char kErrLoaderBusyAt[] = "SM_BUSY: i=%03d\n";
const char kErrLoaderAddrAt[] = "i=%03d\n";

// Bounded waits (register reads).
const u32 kProgPolls = 1000001;
const u32 kVerPolls = 100001;
const u32 kLoaderPolls = 750001;
// The sequencer reset waits for one timer tick; a timer that does not count
// must not hang the job, so the wait gives up after this many reads.
const u32 kTimerPolls = 100000;

// Register-test patterns; the table keeps counting across calls and objects.
u16 g_reg_test_table[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                            0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

const u32 kBramPattern[8] = {0x12345678u, 0x00000000u, 0xFFFFFFFFu, 0x55555555u,
                             0xAAAAAAAAu, 0x55AA55AAu, 0x00FF00FFu, 0xFF00FF00u};

void Guard() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

void Set32(RegAddr a, u32 bits) { RegWrite32(a, RegRead32(a) | bits); }
void Clr32(RegAddr a, u32 bits) { RegWrite32(a, RegRead32(a) & ~bits); }
void Set16(RegAddr a, u16 bits) { RegWrite16(a, (u16)(RegRead16(a) | bits)); }
void Clr16(RegAddr a, u16 bits) { RegWrite16(a, (u16)(RegRead16(a) & ~bits)); }

unsigned BitCount(u32 v) {
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// The control register's field of the units a load takes (n - 1).
u32 PagesField(int n) { return ((u32)(n - 1) << FpgaReg::kLoaderPagesShift) & FpgaReg::kLoaderPagesMask; }

void Log(const char* text) {
    dbgprintf("%s", text);
    Post2EvtLog(text);
}

}  // namespace

#if UINTPTR_MAX == 0xFFFFFFFFu
// The object shares the aligned buffer with the algorithm and scheme objects.
static_assert(sizeof(NANDHardwareAPI) <= 256, "NANDHardwareAPI grew past its share of the aligned buffer");
#endif

u32 GetAdxRegValue(PIN_NAME_E pin) { return (pin >= 0xA0 && pin <= 0xBF) ? 1u << (pin - 0xA0) : 0u; }

// ---------------------------------------------------------------- construction

NANDHardwareAPI::NANDHardwareAPI()
    : ErrBitsAllowedPerSector(0), m_single_port(0), m_gang_port(0), m_cmp_value(0), m_nand_lines_reg(0),
      m_dut_data_reg(), m_dut_readback_reg(), m_dut_sel_reg(0), m_nand_mode_reg(0), m_strobe_routing_reg(0),
      m_line_drivers_reg(0), m_line_options_reg(0), m_mode_reg(0), m_ext_pin_reg(0), m_FPGA_BRAM_p(0),
      m_page_buf2_p(0), m_FPGA_BRAM3_p(0), m_SM_CTRL_REG(0), m_SM_COUNT_REG(0), m_SM_START_ADDR_REG(0),
      m_SM_SWITCH1_REG(0), m_SM_SWITCH2_REG(0), m_SM_SWITCH3_REG(0), m_SM_PINFUNC_REG(0), m_SM_COMP_Q_REG(0),
      m_SM_BITERR_REG(0), m_SM_BITERR_TABLE_p(0), m_SM_BUSYWAIT_REG(0), m_QS_CTRL_REG(0), m_QS_LEN1_REG(0),
      m_QS_LEN2_REG(0), m_QS_OTHER_REGS(), m_QS_BRAM_ADDR_REG(0), m_SM_STREAM_OFS_REG(0), m_second_half_ofs(0),
      m_data_mask(0), m_pin_func_bits(0), m_pin_flags(0), m_ale_mask(0), m_cle_mask(0), m_sm_second_start(0),
      m_api(nullptr), m_pin_ce(0), m_pin_we(0), m_pin_oe(0), m_pin_ale(0), m_pin_cle(0), m_fpga_version(12),
      m_fpga_revision(0), m_qs_revision(0), m_data_width(8), m_legacy(false), m_accelerated(false),
      m_sector_structure(0) {}

NANDHardwareAPI::~NANDHardwareAPI() {
    // An object that never reached its registers has nothing to restore. The
    // destructor runs while the owner is being torn down, where an error
    // cannot be handed to the host any more: the restore does not check.
    if (m_api != nullptr && m_nand_lines_reg != 0) RestoreDefaults(false);
}

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    if (mem == nullptr) return nullptr;
    return new (mem) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj() {
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

// ---------------------------------------------------------------- Initialize

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacy) {
    m_legacy = legacy;
    m_api = api;
    if (api == nullptr) return 1;

    m_single_port = api->SinglePortAddrGet();
    m_gang_port = api->GangPortAddrGet();
    m_cmp_value = api->CompareValueRegGet();
    m_nand_lines_reg = api->FpgaRegAddrGet(FpgaReg::kNandLines);
    for (u32 d = 0; d < 4; ++d) m_dut_data_reg[d] = api->FpgaRegAddrGet(FpgaReg::kDutData0 + d);
    for (u32 d = 0; d < 4; ++d) m_dut_readback_reg[d] = api->FpgaRegAddrGet(FpgaReg::kDutReadBack0 + d);
    m_dut_sel_reg = api->FpgaRegAddrGet(FpgaReg::kDutDataSelect);
    m_nand_mode_reg = api->FpgaRegAddrGet(FpgaReg::kNandMode);
    m_strobe_routing_reg = api->FpgaRegAddrGet(FpgaReg::kStrobeRouting);
    m_line_drivers_reg = api->FpgaRegAddrGet(FpgaReg::kLineDrivers);
    m_line_options_reg = api->FpgaRegAddrGet(FpgaReg::kLineOptions);
    m_mode_reg = api->FpgaRegAddrGet(FpgaReg::kMode);

    const RegAddr base = m_nand_lines_reg & ~(RegAddr)0xFFFF;
    m_ext_pin_reg = base + FpgaReg::kExtPinLevels;
    m_FPGA_BRAM_p = base + FpgaReg::kPageRam;
    m_page_buf2_p = base + FpgaReg::kAddrSlots;
    m_FPGA_BRAM3_p = base + FpgaReg::kPageRam2;
    m_SM_CTRL_REG = base + FpgaReg::kSmCtrl;
    m_SM_COUNT_REG = base + FpgaReg::kSmCount;
    m_SM_START_ADDR_REG = base + FpgaReg::kSmStartAddr;
    m_SM_COMP_Q_REG = base + FpgaReg::kSmCompareResult;
    m_SM_SWITCH1_REG = base + FpgaReg::kSmSwitch1;
    m_SM_SWITCH2_REG = base + FpgaReg::kSmSwitch2;
    m_SM_SWITCH3_REG = base + FpgaReg::kSmSwitch3;
    m_SM_PINFUNC_REG = base + FpgaReg::kSmPinFunc;
    m_SM_BITERR_REG = base + FpgaReg::kSmBitErrCount;
    m_SM_BITERR_TABLE_p = base + FpgaReg::kBitErrTable;
    m_SM_BUSYWAIT_REG = base + FpgaReg::kSmBusyWait;
    m_SM_STREAM_OFS_REG = base + FpgaReg::kSmStreamOfs;
    m_QS_BRAM_ADDR_REG = base + FpgaReg::kStreamBramAddr;
    m_QS_CTRL_REG = FpgaReg::kLoaderCtrl;
    m_QS_LEN1_REG = FpgaReg::kLoaderLen1;
    m_QS_LEN2_REG = FpgaReg::kLoaderLen2;
    for (u32 k = 0; k < 6; ++k) m_QS_OTHER_REGS[k] = FpgaReg::kLoaderOtherRegs[k];

    const u32 ver = RegRead32(api->FpgaRegAddrGet(FpgaReg::kVersion));
    m_fpga_version = (u16)(ver & 0xFFFF);
    m_fpga_revision = (u8)(ver >> 24);
    m_qs_revision = 0;
    m_accelerated = false;

    char text[160];
    std::snprintf(text, sizeof text, kMsgFpgaVersion, m_fpga_version, m_fpga_revision);
    Log(text);

    const u16 v = m_fpga_version;
    if (v < 8) {
        std::snprintf(text, sizeof text, kMsgTooOld, v);
        Post2EvtLog(text);
        ExcErrorMsg(553, __LINE__, kFile, kErrWrongVersion);
    } else if (v <= 0x0FFF) {
        std::snprintf(text, sizeof text, kMsgStandard, v);
        Post2EvtLog(text);
    } else if (v == 0xF019) {
        std::snprintf(text, sizeof text, kMsgX16Tsop, v);
        Post2EvtLog(text);
    } else if (v == 0xF110 || v == 0xF111 || v == 0xF116) {
        m_accelerated = true;
        if (m_fpga_revision < 3 && v != 0xF116) {
            std::snprintf(text, sizeof text, kErrObsolete, m_fpga_revision);
            dbgprintf("%s\n", text);
            m_accelerated = false;
            ExcErrorMsg(32, __LINE__, kFile, text);
        }
        std::snprintf(text, sizeof text, kMsgAccelerated, v, m_fpga_revision);
        Post2EvtLog(text);
    } else if (v == 0xF112 || v == 0xF117) {
        m_accelerated = true;
        m_qs_revision = m_fpga_revision;
        m_fpga_revision = 0;
        if (m_qs_revision < 2 && v != 0xF117) {
            std::snprintf(text, sizeof text, kErrObsolete, m_qs_revision);
            dbgprintf("%s\n", text);
            m_accelerated = false;
            ExcErrorMsg(32, __LINE__, kFile, text);
        }
        m_FPGA_BRAM_p = base + FpgaReg::kFsPageRam;
        m_FPGA_BRAM3_p = base + FpgaReg::kFsPageRamSecondHalf;
        std::snprintf(text, sizeof text, kMsgQs, v, m_qs_revision);
        Post2EvtLog(text);
    }
    // Any other version: nothing printed, no sequencer.

    Guard();
    theLM_Phapi.SetFPGAAccessWS(-1);

    if (m_accelerated) FPGARegisterTest();

    u32 value = 0;
    ErrBitsAllowedPerSector = api->SFValueGet(kSetErrBits, &value) ? (u8)value : 0;
    if (ErrBitsAllowedPerSector != 0 && !HasBitErrRecordTable()) {
        ErrBitsAllowedPerSector = 0;
        ExcErrorMsg(553, __LINE__, kFile, kErrErrBits);
    }
    if (ErrBitsAllowedPerSector != 0)
        dbgprintf(kMsgErrBits, ErrBitsAllowedPerSector);
    else
        dbgprintf("%s", kMsgErrBitsOff);

    value = 0;
    m_sector_structure = api->SFValueGet(kSetSectorStructure, &value) ? (u8)value : 0;
    if (ErrBitsAllowedPerSector != 0) {
        if (m_sector_structure == 0)
            dbgprintf("%s", kMsgStructure0);
        else if (m_sector_structure == 1)
            dbgprintf("%s", kMsgStructure1);
    }
    return 0;
}

// ---------------------------------------------------------------- pins

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
    m_pin_ce = ce;
    m_pin_we = we;
    m_pin_oe = oe;
    m_pin_ale = ale;
    m_pin_cle = cle;
    m_pin_func_bits = 0;
    m_pin_flags = 0;
    RegWrite32(m_SM_PINFUNC_REG, 0);
    m_api->PinSetupBegin(16);

    if (m_legacy) {
        if (we != 0xA6 || oe != 0xA7 || ale != 0xA5 || cle != 0xA4) ExcErrorMsg(32, __LINE__, kFile, nullptr);
        Guard();
        theLM_Phapi.SetNandLegacyMode(true);
        Set32(m_line_drivers_reg, 0x0F);
        Set32(m_line_drivers_reg, 0x30);
        Clr32(m_line_drivers_reg, 0xC0);
        Clr16(m_line_options_reg, 0x3);
        m_ale_mask = 0x20;
        m_cle_mask = 0x10;
        Set16(m_nand_mode_reg, FpgaReg::kNandModeLegacyPins);
        m_pin_func_bits = 0xF0;
        m_pin_flags = 0;
    } else {
        if (oe == 5 || oe == 9) {
            m_pin_flags |= 1;
        } else if (oe == 0xBB) {
            RegWrite16(m_strobe_routing_reg, (u16)((RegRead16(m_strobe_routing_reg) & 0xF000) | 0x800));
            m_pin_func_bits |= 0x08000000;
            Set32(m_SM_PINFUNC_REG, 0x400000);
        } else {
            ExcErrorMsg(33, __LINE__, kFile, kErrOePin);
        }
        if (we == 6 || we == 0x0A) {
            m_pin_flags |= 2;
        } else if (we == 0xBA) {
            RegWrite16(m_strobe_routing_reg, (u16)((RegRead16(m_strobe_routing_reg) & 0xFC00) | 0x100));
            m_pin_func_bits |= 0x04000000;
        } else {
            ExcErrorMsg(33, __LINE__, kFile, kErrWePin);
        }
        if (!m_accelerated) {
            m_ale_mask = GetAdxRegValue(ale);
            if (m_ale_mask == 0) ExcErrorMsg(33, __LINE__, kFile, kErrAlePin);
            m_cle_mask = GetAdxRegValue(cle);
            if (m_cle_mask == 0) ExcErrorMsg(33, __LINE__, kFile, kErrClePin);
        } else {
            if (ale == 0xB2) {
                m_ale_mask = 0x40000;
            } else if (ale == 0xBC) {
                m_ale_mask = 0x10000000;
                Set32(m_SM_PINFUNC_REG, 0x02000000);
            } else if (ale == 0xBE) {
                m_ale_mask = 0x40000000;
                Set32(m_SM_PINFUNC_REG, 0x20000000);
            } else {
                ExcErrorMsg(33, __LINE__, kFile, kErrAlePin);
            }
            m_pin_func_bits |= m_ale_mask;
            if (cle == 0xB1) {
                m_cle_mask = 0x20000;
            } else if (cle == 0xBD) {
                m_cle_mask = 0x20000000;
                Set32(m_SM_PINFUNC_REG, 0x0C000000);
            } else {
                ExcErrorMsg(33, __LINE__, kFile, kErrClePin);
            }
            m_pin_func_bits |= m_cle_mask;
        }
        m_api->PinConfigure(ale, 1, 0);
        m_api->PinConfigure(cle, 1, 0);
        m_api->PinConfigure(ce, 1, 1);
        m_api->PinConfigure(we, 4, 1);
        m_api->PinConfigure(oe, 4, 1);
    }
    Clr32(m_nand_lines_reg, m_cle_mask | m_ale_mask);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, u32 level) {
    if (m_legacy && pin == 8) {
        if (level == 0)
            Clr32(m_nand_lines_reg, (u32)(ActiveDUTMaskGet() & 0xF));
        else if (level == 1)
            Set32(m_nand_lines_reg, 0x0F);
        else
            ExcErrorMsg(553, __LINE__, kFile, nullptr);
        return;
    }
    m_api->PinLevelSet(pin, level, 0, 0);
}

void NANDHardwareAPI::ExtPinsRequire() {
    if (!IsDUTSpecificCESupported()) ExcErrorMsg(32, __LINE__, kFile, kErrDutSpecific);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, u32 level, u8 dut_mask) {
    ExtPinsRequire();
    unsigned shift;
    switch (pin) {
    case 0xE1: shift = 0; break;
    case 0xE2: shift = 4; break;
    case 0xE3: shift = 8; break;
    case 0xE4: shift = 12; break;
    case 8:
    case 4: shift = 16; break;
    case 26: shift = 20; break;
    default: ExcErrorMsg(39, __LINE__, kFile, nullptr);
    }
    // One 4-bit DUT mask per pin: the mask never reaches another pin's nibble.
    const u32 bits = (u32)(dut_mask & 0xF) << shift;
    if (level == 0)
        Clr32(m_ext_pin_reg, bits);
    else if (level == 1)
        Set32(m_ext_pin_reg, bits);
    else
        ExcErrorMsg(39, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
    ExtPinsRequire();
    if (!on) {
        Clr16(m_mode_reg, FpgaReg::kModeDutPinsOn);
        return;
    }
    const u16 r5 = RegRead16(m_mode_reg);
    u32 v = 0;
    if (r5 & (1u << 2)) v |= 0xF0000;
    if (r5 & (1u << 3)) v |= 0xF;
    if (r5 & (1u << 4)) v |= 0xF0;
    if (r5 & (1u << 5)) v |= 0xF00;
    if (r5 & (1u << 6)) v |= 0xF000;
    if (r5 & (1u << 15)) v |= 0xF00000;
    RegWrite32(m_ext_pin_reg, v);
    Set16(m_mode_reg, FpgaReg::kModeDutPinsOn);
}

void NANDHardwareAPI::SetDataPins(u16 value, bool drive) {
    if (!m_legacy) return;
    Set32(m_nand_lines_reg, 0x40);
    Set32(m_line_drivers_reg, 0x40);
    if (drive)
        RegWrite16(m_gang_port, value);
    else
        (void)RegRead16(m_gang_port);
    Clr32(m_line_drivers_reg, 0x40);
}

void NANDHardwareAPI::AddrWriteSet(const u16 addr[4]) {
    for (u32 d = 0; d < 4; ++d) RegWrite16(m_dut_data_reg[d], addr[d]);
    const u16 saved = RegRead16(m_dut_sel_reg);
    RegWrite16(m_dut_sel_reg, 0xFFFF);
    SetALE(true);
    RegWrite16(m_gang_port, 0);
    SetALE(false);
    RegWrite16(m_dut_sel_reg, saved);
    for (u32 d = 0; d < 4; ++d) RegWrite16(m_dut_data_reg[d], 0);
}

void NANDHardwareAPI::SetCLE(bool on) {
    if (on)
        Set32(m_nand_lines_reg, m_cle_mask);
    else
        Clr32(m_nand_lines_reg, m_cle_mask);
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on)
        Set32(m_nand_lines_reg, m_ale_mask);
    else
        Clr32(m_nand_lines_reg, m_ale_mask);
}

// ---------------------------------------------------------------- data transfer

void NANDHardwareAPI::DataWriteBuff8(const u8* data, u32 n) {
    const RegAddr port = m_gang_port;
    if (((uintptr_t)data & 3) == 0 && (n & 3) == 0) {
        for (u32 k = 0; k < n / 4; ++k, data += 4) {
            const u32 w = GetBE32(data);  // one 32-bit load on the controller
            RegWrite16(port, (u16)(w >> 24));
            RegWrite16(port, (u16)((w >> 16) & 0xFF));
            RegWrite16(port, (u16)((w >> 8) & 0xFF));
            RegWrite16(port, (u16)(w & 0xFF));
        }
        return;
    }
    for (u32 i = 0; i < n; ++i) RegWrite16(port, data[i]);
}

void NANDHardwareAPI::DataWriteBuff16(const u16* data, u32 n) {
    const RegAddr port = m_gang_port;
    if (((uintptr_t)data & 3) == 0 && (n & 3) == 0) {
        for (u32 k = 0; k < n / 4; ++k, data += 4) {
            RegWrite16(port, data[0]);
            RegWrite16(port, data[1]);
            RegWrite16(port, data[2]);
            RegWrite16(port, data[3]);
        }
        return;
    }
    for (u32 i = 0; i < n; ++i) RegWrite16(port, data[i]);
}

u16 NANDHardwareAPI::DataCompareBuff8(const u8* data, u32 n) {
    const RegAddr port = m_gang_port, cmp = m_cmp_value;
    u16 res = 0;
    if (((uintptr_t)data & 3) == 0 && (n & 3) == 0) {
        for (u32 k = 0; k < n / 4; ++k, data += 4) {
            const u32 w = GetBE32(data);
            RegWrite16(cmp, (u16)(w >> 24));
            res |= RegRead16(port);
            RegWrite16(cmp, (u16)((w >> 16) & 0xFF));
            res |= RegRead16(port);
            RegWrite16(cmp, (u16)((w >> 8) & 0xFF));
            res |= RegRead16(port);
            RegWrite16(cmp, (u16)(w & 0xFF));
            res |= RegRead16(port);
        }
        return res;
    }
    for (u32 i = 0; i < n; ++i) {
        RegWrite16(cmp, data[i]);
        res |= RegRead16(port);
    }
    return res;
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* data, u32 n) {
    const RegAddr port = m_gang_port, cmp = m_cmp_value;
    u16 res = 0;
    for (u32 i = 0; i < n; ++i) {
        RegWrite16(cmp, data[i]);
        res |= RegRead16(port);
    }
    return res;
}

void NANDHardwareAPI::CountBitErrors(u32 i, u16 m, u16 bits_mask, int limit, int c[4], u32 out[4]) {
    for (unsigned d = 0; d < 4; ++d) {
        if (!(m & (1u << d)) || c[d] > limit) continue;
        const u16 diff = (u16)((RegRead16(m_cmp_value) ^ RegRead16(m_dut_readback_reg[d])) & bits_mask);
        c[d] += (int)BitCount(diff);
        if (c[d] > limit && out != nullptr) out[d] = i | (u32)c[d] << 24;
    }
}

u16 NANDHardwareAPI::DataCompareBuff8(const u8* data, u32 n, int limit, u32 out[4]) {
    const RegAddr port = m_gang_port, cmp = m_cmp_value;
    int c[4] = {0, 0, 0, 0};
    // Positions of sockets that stay within the limit read as 0, never as
    // whatever the caller's array held.
    if (out != nullptr) out[0] = out[1] = out[2] = out[3] = 0;
    if (((uintptr_t)data & 3) == 0 && (n & 3) == 0) {
        for (u32 k = 0; k < n / 4; ++k) {
            const u32 w = GetBE32(data + 4 * k);
            for (unsigned j = 0; j < 4; ++j) {
                RegWrite16(cmp, (u16)((w >> (24 - 8 * j)) & 0xFF));
                const u16 m = RegRead16(port);
                if (m) CountBitErrors(4 * k + j, m, 0xFF, limit, c, out);
            }
        }
    } else {
        for (u32 i = 0; i < n; ++i) {
            RegWrite16(cmp, data[i]);
            const u16 m = RegRead16(port);
            if (m) CountBitErrors(i, m, 0xFF, limit, c, out);
        }
    }
    u16 res = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (c[d] > limit) res |= (u16)(1u << d);
    return res;
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* data, u32 n, int limit, u32 out[4]) {
    const RegAddr port = m_gang_port, cmp = m_cmp_value;
    int c[4] = {0, 0, 0, 0};
    if (out != nullptr) out[0] = out[1] = out[2] = out[3] = 0;
    for (u32 i = 0; i < n; ++i) {
        RegWrite16(cmp, data[i]);
        const u16 m = RegRead16(port);
        if (m) CountBitErrors(i, m, 0xFFFF, limit, c, out);
    }
    u16 res = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (c[d] > limit) res |= (u16)(1u << d);
    return res;
}

u32 NANDHardwareAPI::GetBitErrStatus(u8 counts[][4], u16 main_bytes) {
    const u32 r = RegRead32(m_SM_BITERR_REG);
    if (!HasBitErrRecordTable() || r == 0 || ErrBitsAllowedPerSector == 0 || counts == nullptr) return r;
    const u16 act = (u16)(ActiveDUTMaskGet() & 0xF);
    u32 total = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (act & (1u << d)) total += (r >> (8 * d)) & 0xFF;
    if (total == 0) return r;
    dbgprintf(kMsgErrBReg, r);
    const u32 width_bytes = m_data_width / 8;
    u32 sum = 0;
    for (u32 k = 0; k < BIT_ERR_RECORDS && sum < total; ++k) {
        const u32 rec = RegRead32(m_SM_BITERR_TABLE_p + 4 * k);
        dbgprintf(kMsgErrBRecord, rec);
        const u32 pos = rec >> 16;
        const u32 bytes = pos * width_bytes;
        for (unsigned d = 0; d < 4; ++d) {
            if (!(act & (1u << d))) continue;
            const u32 n = (rec >> (4 * d)) & 0xF;
            if (n == 0) continue;
            sum += n;
            u32 sector;
            if (m_sector_structure == 0)
                sector = bytes / 528;
            else if (bytes < main_bytes)
                sector = bytes / 512;
            else
                sector = ((pos - main_bytes) * width_bytes) / 16;
            // The caller's table has 16 sectors; a record outside the page
            // is counted in the total but lands in no sector.
            if (sector < 16) counts[sector][d] = (u8)(counts[sector][d] + n);
        }
    }
    return r;
}

// ---------------------------------------------------------------- self-tests

void NANDHardwareAPI::FPGARegisterTest() {
    dbgprintf("%s", kMsgRegTest);
    const RegAddr regs[7] = {m_cmp_value,      m_dut_data_reg[0], m_dut_data_reg[1], m_dut_data_reg[2],
                             m_dut_data_reg[3], m_dut_sel_reg,     m_line_options_reg};
    u16 saved[7];
    for (int r = 0; r < 7; ++r) saved[r] = RegRead16(regs[r]);
    int code = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        for (int k = 0; k < 4; ++k) {
            for (int r = 0; r < 7; ++r) RegWrite16(regs[r], g_reg_test_table[k + r]);
            for (int r = 0; r < 7; ++r) {
                u16 got = RegRead16(regs[r]);
                u16 want = g_reg_test_table[k + r];
                if (r == 6) {
                    got &= 0xFF;
                    want &= 0xFF;
                }
                if (got != want) code = r + 1;
            }
        }
        for (auto& t : g_reg_test_table) ++t;
    }
    for (int r = 0; r < 7; ++r) RegWrite16(regs[r], saved[r]);
    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, kErrRegTest, code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    }
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
    dbgprintf("%s", kMsgBramTest);
    // The Flux-Stride window is 4,608 words: the pattern buffer covers it
    // whole, so every word written and compared comes from filled memory.
    const bool fs = FluxStride();
    const u32 std_words = 2048;
    const u32 fs_words = QS_PAGE_RAM_SIZE / 4;
    const u32 buf_words = fs ? fs_words : 2 * std_words;
    const bool third = !fs && m_fpga_revision >= 4;
    u32* buf = static_cast<u32*>(m_api->BufAlloc(buf_words * 4));
    if (buf == nullptr) ExcErrorMsg(553, __LINE__, kFile, kErrNoMemory);
    for (u32 j = 0; j < buf_words; ++j) buf[j] = kBramPattern[j & 7];

    int code = 0;
    for (u32 i = 0; i < 1000 && code == 0; ++i) {
        if (!fs) {
            for (u32 j = 0; j < std_words; ++j) RegWrite32(m_FPGA_BRAM_p + 4 * j, j * i);
            for (u32 j = 0; j < std_words && code == 0; ++j)
                if (RegRead32(m_FPGA_BRAM_p + 4 * j) != j * i) code = 1;
            if (third && code == 0) {
                for (u32 j = 0; j < std_words; ++j) RegWrite32(m_FPGA_BRAM3_p + 4 * j, j * (i + 1));
                for (u32 j = 0; j < std_words && code == 0; ++j)
                    if (RegRead32(m_FPGA_BRAM3_p + 4 * j) != j * (i + 1)) code = 2;
            }
        } else {
            for (u32 j = 0; j < fs_words; ++j) RegWrite32(m_FPGA_BRAM_p + 4 * j, j * i);
            for (u32 j = 0; j < fs_words && code == 0; ++j)
                if (RegRead32(m_FPGA_BRAM_p + 4 * j) != j * i) code = 2;
        }
    }
    for (int pass = 0; pass < 100 && code == 0; ++pass) {
        if (!fs) {
            for (u32 j = 0; j < std_words; ++j) RegWrite32(m_FPGA_BRAM_p + 4 * j, buf[j]);
            for (u32 j = 0; j < 16; ++j) RegWrite32(m_page_buf2_p + 4 * j, buf[j]);
            if (third)
                for (u32 j = 0; j < std_words; ++j) RegWrite32(m_FPGA_BRAM3_p + 4 * j, buf[std_words + j]);
            for (u32 j = 0; j < std_words && code == 0; ++j)
                if (RegRead32(m_FPGA_BRAM_p + 4 * j) != buf[j]) code = 50;
            for (u32 j = 0; j < 16 && code == 0; ++j)
                if (RegRead32(m_page_buf2_p + 4 * j) != buf[j]) code = 51;
            if (third)
                for (u32 j = 0; j < std_words && code == 0; ++j)
                    if (RegRead32(m_FPGA_BRAM3_p + 4 * j) != buf[std_words + j]) code = 52;
        } else {
            for (u32 j = 0; j < fs_words; ++j) RegWrite32(m_FPGA_BRAM_p + 4 * j, buf[j]);
            for (u32 j = 0; j < fs_words && code == 0; ++j)
                if (RegRead32(m_FPGA_BRAM_p + 4 * j) != buf[j]) code = 3;
        }
        for (u32 j = 0; j < buf_words; ++j) buf[j] += (u32)std::rand();
    }

    const u32 window = fs ? fs_words : std_words;
    for (u32 j = 0; j < window; ++j) RegWrite32(m_FPGA_BRAM_p + 4 * j, 0);
    for (u32 j = 0; j < 16; ++j) RegWrite32(m_page_buf2_p + 4 * j, 0);
    if (third)
        for (u32 j = 0; j < std_words; ++j) RegWrite32(m_FPGA_BRAM3_p + 4 * j, 0);
    m_api->BufFree(buf);
    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, kErrBramTest, code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    }
}

// ---------------------------------------------------------------- defaults

void NANDHardwareAPI::SetFPGADefaults() {
    const RegAddr regs[6] = {m_SM_COUNT_REG,   m_SM_START_ADDR_REG, m_SM_SWITCH1_REG,
                             m_SM_SWITCH2_REG, m_SM_SWITCH3_REG,    m_SM_PINFUNC_REG};
    for (RegAddr r : regs) RegWrite32(r, 0);
    SM_Clear();
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    for (RegAddr r : regs)
        if (RegRead32(r) != 0) ExcErrorMsg(32, __LINE__, kFile, kErrDefaults);
}

void NANDHardwareAPI::RestoreHWDefaults() { RestoreDefaults(true); }

void NANDHardwareAPI::RestoreDefaults(bool check) {
    Guard();
    theLM_Phapi.SetNandLegacyMode(false);
    theLM_Phapi.SetFPGAAccessWS(-1);
    m_api->AccessTimingSet(0);
    Clr16(m_nand_mode_reg, FpgaReg::kNandModeLegacyPins);
    if (m_accelerated) {
        SM_ResetSwitchMask();
        if (check)
            SM_Clear();
        else
            SmReset();
    }
}

// ---------------------------------------------------------------- sequencer

RegAddr NANDHardwareAPI::BramHalf(bool second_half) const {
    if (!second_half) return m_FPGA_BRAM_p;
    if (m_fpga_revision >= 4 || FluxStride()) return m_FPGA_BRAM3_p;
    return m_FPGA_BRAM_p + FpgaReg::kPageRamSecondHalf;
}

void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* p) {
    u32 v = p->NumAddrBytes & 7;
    if (p->TwoByteReadCmd) v |= 0x10;
    if (p->BusWidth == 8) {
        m_data_mask = 0xFF;
        m_sm_second_start = m_fpga_revision >= 4 ? 0x4000 : 0x1000;
        m_second_half_ofs = QS_PAGE_RAM_HALF;
        v |= 0x300;
    } else if (p->BusWidth == 16) {
        m_data_mask = 0xFFFF;
        m_sm_second_start = m_fpga_revision >= 4 ? 0x1000 : 0x800;
        m_second_half_ofs = QS_PAGE_RAM_HALF / 2;
        v |= 0x400;
    } else {
        ExcErrorMsg(32, __LINE__, kFile, kErrDataWidth);
    }
    m_data_width = (u8)p->BusWidth;
    v |= (p->WaitStates << 12) & 0x7000;
    RegWrite32(m_SM_COUNT_REG, v);
    RegWrite32(m_FPGA_BRAM_p, 0);
    const u32 count = RegRead32(m_SM_COUNT_REG);
    if (count != v) ExcErrorMsg(32, __LINE__, kFile, kErrCountVerify);

    const u32 start = p->PageSize & 0xFFFF;
    RegWrite32(m_SM_START_ADDR_REG, start);
    RegWrite32(m_FPGA_BRAM_p, 0);
    const u32 start_rb = RegRead32(m_SM_START_ADDR_REG);
    if (start_rb != start) ExcErrorMsg(32, __LINE__, kFile, kErrStartVerify);

    dbgprintf(kMsgNandParams, (int)(start_rb & 0xFFFF), (int)(count & 7), (int)((count >> 4) & 1),
              (int)((count >> 12) & 7));

    const u16 ver = m_fpga_version;
    if (m_accelerated && (((ver == 0xF110 || ver == 0xF111) && m_fpga_revision >= 6) || ver == 0xF116)) {
        RegWrite32(m_SM_BUSYWAIT_REG, p->uSdelayBusyPoll * 48);
        dbgprintf(kMsgBusyWait, (int)(p->uSdelayBusyPoll * 48));
    } else if (p->uSdelayBusyPoll != 0) {
        dbgprintf(kMsgBusyWaitNo, (int)p->uSdelayBusyPoll);
    }
}

void NANDHardwareAPI::SM_SetNandAddr(const u32 addr[5], bool second_half) {
    const RegAddr slot = m_page_buf2_p + (second_half ? FpgaReg::kAddrSlotSecondHalf : 0);
    for (u32 k = 0; k < 5; ++k) RegWrite32(slot + 4 * k, addr[k]);
}

void NANDHardwareAPI::CopyData2BRAM(const u8* data, bool second_half, u32 bytes) {
    const RegAddr dst = BramHalf(second_half);
    const u32 words = (bytes + 3) / 4;
    const u32 whole = bytes / 4;
    u32 k = 0;
    for (; k + 1 < whole; k += 2) {
        RegWrite32(dst + 4 * k, GetBE32(data + 4 * k));
        RegWrite32(dst + 4 * (k + 1), GetBE32(data + 4 * (k + 1)));
    }
    for (; k < whole; ++k) RegWrite32(dst + 4 * k, GetBE32(data + 4 * k));
    if (words > whole) {
        // The last word takes the bytes that are left and 0xFF behind them:
        // the source is never read past its end.
        u8 tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (u32 b = 0; b < bytes - 4 * whole; ++b) tail[b] = data[4 * whole + b];
        RegWrite32(dst + 4 * whole, GetBE32(tail));
    }
}

void NANDHardwareAPI::SM_DataWriteBuff8(u32 words, bool second_half) {
    u32 start = words & 0xFFFF;
    if (second_half) start |= FpgaReg::kSmSecondHalf | (m_sm_second_start << 16);
    RegWrite32(m_SM_START_ADDR_REG, start);
    if (FluxStride()) RegWrite32(m_SM_STREAM_OFS_REG, second_half ? m_second_half_ofs : 0);
    Set32(m_SM_CTRL_REG, FpgaReg::kSmStartProgram);
}

u32 NANDHardwareAPI::SM_DataCompareBuff8(u32 words, bool second_half, bool first) {
    u32 start = words & 0xFFFF;
    if (second_half) start |= FpgaReg::kSmSecondHalf | (m_sm_second_start << 16);
    RegWrite32(m_SM_START_ADDR_REG, start);
    if (FluxStride()) RegWrite32(m_SM_STREAM_OFS_REG, second_half ? m_second_half_ofs : 0);
    Set32(m_SM_CTRL_REG, first ? FpgaReg::kSmStartCompareFirst : FpgaReg::kSmStartCompareNext);
    return 0;
}

u8 NANDHardwareAPI::SM_ProgData_GetResult() {
    u32 v = 0;
    for (u32 i = 0; i < kProgPolls; ++i) {
        v = RegRead32(m_SM_CTRL_REG);
        if ((v & 0xFF) == 0) return 0;
    }
    u8 result;
    if (v & FpgaReg::kSmBusy) {
        dbgprintf("%s", kMsgProgSmTimeout);
        result = 0xFF;
    } else if (v & FpgaReg::kSmDutTimeouts) {
        const u32 m = (v & FpgaReg::kSmDutTimeouts) >> 4;
        dbgprintf(kMsgProgDutTimeout, m);
        result = (u8)(m | m << 4);
    } else {
        dbgprintf("%s", kMsgProgUnexpected);
        result = 0xFF;
    }
    Set32(m_SM_CTRL_REG, FpgaReg::kSmReset);
    Clr32(m_SM_CTRL_REG, FpgaReg::kSmReset);
    return result;
}

u8 NANDHardwareAPI::SM_VerData_GetResult() {
    u32 v = 0;
    u32 result = 0;
    bool idle = false;
    for (u32 i = 0; i < kVerPolls; ++i) {
        v = RegRead32(m_SM_CTRL_REG);
        if ((v & 0xFF) == 0) {
            idle = true;
            break;
        }
    }
    if (!idle) {
        bool timeout = true;
        if (v & FpgaReg::kSmBusy) {
            dbgprintf("%s", kMsgVerSmTimeout);
            result = 0xFF;
        } else if (v & FpgaReg::kSmDutTimeouts) {
            const u32 m = (v & FpgaReg::kSmDutTimeouts) >> 4;
            dbgprintf(kMsgVerDutTimeout, m);
            result = m | m << 4;
        } else {
            dbgprintf("%s", kMsgVerUnexpected);
            result = 0xFF;
            timeout = false;
        }
        if (timeout) {
            Set32(m_SM_CTRL_REG, FpgaReg::kSmReset);
            Clr32(m_SM_CTRL_REG, FpgaReg::kSmReset);
        }
    }
    result |= RegRead32(m_SM_COMP_Q_REG);
    if (result > 0xFF) {
        dbgprintf(kMsgCompQ, result);
        ExcErrorMsg(32, __LINE__, kFile, kErrCompQ);
    }
    return (u8)result;
}

void NANDHardwareAPI::SmReset() {
    Set32(m_SM_CTRL_REG, FpgaReg::kSmReset);
    const u16 t0 = RegRead16(FpgaReg::kTimer);
    for (u32 i = 0; i < kTimerPolls; ++i)
        if (RegRead16(FpgaReg::kTimer) != t0) break;  // advanced, or wrapped below its start
    RegWrite32(m_SM_CTRL_REG, 0);
    RegWrite32(m_SM_START_ADDR_REG, 0);
}

void NANDHardwareAPI::SM_Clear() {
    SmReset();
    const u32 ctrl = RegRead32(m_SM_CTRL_REG);
    if (ctrl & FpgaReg::kSmBusy) ExcErrorMsg(32, __LINE__, kFile, kErrClearBusy);
    if (ctrl != 0) ExcErrorMsg(32, __LINE__, kFile, kErrClearReset);
    if (RegRead32(m_SM_COMP_Q_REG) != 0) ExcErrorMsg(32, __LINE__, kFile, kErrClearCompare);
    if (RegRead32(m_SM_BITERR_REG) != 0) ExcErrorMsg(32, __LINE__, kFile, kErrClearBitError);
}

void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input) {
    RegWrite32(m_SM_SWITCH1_REG, m_data_mask);
    RegWrite32(m_SM_SWITCH2_REG, m_pin_func_bits);
    RegWrite32(m_SM_SWITCH3_REG, m_pin_flags);
    QS_DataInputSel(input);
    QS_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    RegWrite32(m_SM_SWITCH1_REG, 0);
    RegWrite32(m_SM_SWITCH2_REG, 0);
    RegWrite32(m_SM_SWITCH3_REG, 0);
    QS_DataInputSel(0);
    QS_SetBRAM_Mux(0);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    if (on)
        Set32(m_SM_COUNT_REG, FpgaReg::kSmInterleavedVerify);
    else
        Clr32(m_SM_COUNT_REG, FpgaReg::kSmInterleavedVerify);
}

// ---------------------------------------------------------------- stream loader

void NANDHardwareAPI::QS_StartOp(AlgorithmTypes::DEV_OP_E op, u32 words, u32 bram_addr, bool first,
                                 bool set_lengths, bool second_half) {
    if (RegRead32(m_SM_CTRL_REG) & FpgaReg::kSmBusy) ExcErrorMsg(32, __LINE__, kFile, kErrQsBusy);
    if (set_lengths) {
        const u32 len = m_data_width == 16 ? words * 2 : words;
        RegWrite32(m_QS_LEN1_REG, len);
        RegWrite32(m_QS_LEN2_REG, len);
    }
    RegWrite32(m_SM_START_ADDR_REG, (words & 0xFFFF) | (second_half ? FpgaReg::kSmSecondHalf : 0));
    u32 ofs = bram_addr % QS_PAGE_RAM_SIZE;
    if (m_data_width == 16) ofs /= 2;
    RegWrite32(m_SM_STREAM_OFS_REG, ofs);
    if (op == AlgorithmTypes::PROGRAM)
        Set32(m_SM_CTRL_REG, FpgaReg::kSmStartProgram);
    else if (op == AlgorithmTypes::BLANK_CHECK || op == AlgorithmTypes::VERIFY)
        Set32(m_SM_CTRL_REG, first ? FpgaReg::kSmStartCompareFirst : FpgaReg::kSmStartCompareNext);
}

void NANDHardwareAPI::QS_CopyBRAMBuffer(u8* dst, u32 bytes, u32 bram_addr, bool set_lengths) {
    if (bytes % 4 != 0) ExcErrorMsg(32, __LINE__, kFile, kErrCopyBytes);
    if (bram_addr % 4 != 0) ExcErrorMsg(32, __LINE__, kFile, kErrCopyAddr);
    if (set_lengths) {
        RegWrite32(m_QS_LEN1_REG, bytes);
        RegWrite32(m_QS_LEN2_REG, bytes);
    }
    for (u32 k = 0; k < bytes / 4; ++k) {
        bram_addr %= QS_PAGE_RAM_SIZE;
        PutBE32(dst + 4 * k, RegRead32(FpgaReg::kLoaderWindow + bram_addr));
        bram_addr += 4;
    }
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
    u32 v = 0;
    bool idle = false;
    for (u32 i = 0; i < kLoaderPolls; ++i) {
        v = RegRead32(m_QS_CTRL_REG);
        if (!(v & FpgaReg::kLoaderBusy)) {
            idle = true;
            break;
        }
    }
    if (!idle) ExcErrorMsg(553, __LINE__, kFile, nullptr);
    for (u32 e : FpgaReg::kLoaderErrors)
        if (v & e) ExcErrorMsg(553, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::QS_MassStorageSetBRAMAddr(u32 addr) {
    if (RegRead32(m_QS_CTRL_REG) & FpgaReg::kLoaderBusy) ExcErrorMsg(553, __LINE__, kFile, kErrLoaderBusy);
    const u32 v = 2 * addr;
    RegWrite32(m_QS_BRAM_ADDR_REG, v);
    char text[32];
    for (int i = 0; i < 10; ++i) {
        if (RegRead32(m_QS_CTRL_REG) & FpgaReg::kLoaderBusy) {
            std::snprintf(text, sizeof text, kErrLoaderBusyAt, i);
            ExcErrorMsg(553, __LINE__, kFile, text);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        if ((RegRead32(m_QS_BRAM_ADDR_REG) & ~7u) != v) {
            std::snprintf(text, sizeof text, kErrLoaderAddrAt, i);
            ExcErrorMsg(553, __LINE__, kFile, text);
        }
    }
}

void NANDHardwareAPI::SD_MassStorageLoad(bool half) {
    u32 v = RegRead32(m_QS_CTRL_REG);
    v = half ? (v | FpgaReg::kLoaderHalf) : (v & ~FpgaReg::kLoaderHalf);
    RegWrite32(m_QS_CTRL_REG, v | FpgaReg::kLoaderStart);
}

void NANDHardwareAPI::SD_MassStorageLoad(int units) {
    const u32 v = RegRead32(m_QS_CTRL_REG);
    if (v & FpgaReg::kLoaderBusy) ExcErrorMsg(553, __LINE__, kFile, nullptr);
    RegWrite32(m_QS_CTRL_REG, (v & ~FpgaReg::kLoaderPagesMask) | PagesField(units) | FpgaReg::kLoaderStart);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int n) {
    const u32 v = RegRead32(m_QS_CTRL_REG);
    RegWrite32(m_QS_CTRL_REG, (v & ~FpgaReg::kLoaderPagesMask) | PagesField(n));
}

void NANDHardwareAPI::QS_SetBRAM_Mux(int mux) {
    u32 v = RegRead32(m_QS_CTRL_REG) & ~FpgaReg::kLoaderMuxMask;
    if (mux == 2)
        v |= FpgaReg::kLoaderMuxSequencer;
    else if (mux != 0)
        ExcErrorMsg(32, __LINE__, kFile, kErrAssertFalse);
    RegWrite32(m_QS_CTRL_REG, v);
}

void NANDHardwareAPI::QS_MassStorageSetAddrWrapMode(bool on) {
    if (on)
        Set32(m_QS_CTRL_REG, FpgaReg::kLoaderWrap);
    else
        Clr32(m_QS_CTRL_REG, FpgaReg::kLoaderWrap);
}

u32 NANDHardwareAPI::QS_MassStorageGetCurrentBRAMBuffer() {
    return (RegRead32(m_QS_CTRL_REG) & FpgaReg::kLoaderHalf) ? 1 : 0;
}

void NANDHardwareAPI::QS_DataInputSel(int sel) {
    if (sel == 0)
        Clr32(m_SM_CTRL_REG, FpgaReg::kSmDataInput);
    else if (sel == 1)
        Set32(m_SM_CTRL_REG, FpgaReg::kSmDataInput);
    else
        ExcErrorMsg(32, __LINE__, kFile, kErrAssertFalse);
}

void NANDHardwareAPI::QS_Reset() {
    QS_MassStorageSetAddrWrapMode(false);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}
