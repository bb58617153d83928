// FPGA NAND interface: construction, the FPGA's identification and the job's
// per-sector settings, the pins and control lines, the FPGA self-tests and
// the hardware defaults. The gang port, the sequencer and the stream loader
// have units of their own (NANDAPI_port.cpp, NANDAPI_sequencer.cpp,
// NANDAPI_stream.cpp).
#include "NANDAPI.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "LM_Phapi.h"
#include "engine/NANDAPI_unit.h"
#include "engine/fpga_regs.h"
#include "ose.h"
#include "regaccess.h"

using namespace NandApiUnit;

namespace {

// Texts the host and the debug channel see.
const char kMsgFpgaVersion[] = "FPGA version (0x%X; revision %d)\n";
const char kMsgStandard[] = "Using standard FPGA (0x%X)\n";
const char kMsgX16Tsop[] = "Using Nandx16 TSOP FPGA (0x%X)\n";
const char kMsgAccelerated[] = "Using Nand accelerated FPGA (0x%X; revision %d)\n";
const char kMsgQs[] = "Using Nand-QS FPGA (0x%X; revision %d)\n";
const char kMsgTooOld[] = "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n";
const char kErrWrongVersion[] = "wrong FPGA version";
const char kErrObsolete[] = "obsolete FPGA revision 0x%X";
// The names under which Initialize asks the host for these two job settings; a changed spelling
// would turn the setting into an absent one.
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
const char kMsgRegTest[] = "FPGARegisterTest\n";
const char kErrRegTest[] = "FPGARegisterTest failed - code %d\n";
const char kMsgBramTest[] = "FPGATest_BRAM\n";
const char kErrBramTest[] = "Reset to solve: BRAM failed - code %d";
const char kErrNoMemory[] = "No Enough Memory!";
const char kErrDefaults[] = "SetFPGADefaults: Register reset fail";

// Register-test patterns; the table keeps counting across calls and objects.
u16 g_reg_test_table[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                            0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

// Repeated every eight words to fill the block RAM test buffer.
const u32 kBramPattern[8] = {0x12345678u, 0x00000000u, 0xFFFFFFFFu, 0x55555555u,
                             0xAAAAAAAAu, 0x55AA55AAu, 0x00FF00FFu, 0xFF00FF00u};

// Used before calls on theLM_Phapi, whose register addresses are 0 until it has been initialized.
void Guard() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

// Sends one text to both the debug channel and the host's event log.
void Log(const char* text) {
    dbgprintf("%s", text);
    Post2EvtLog(text);
}

}  // namespace

#if UINTPTR_MAX == 0xFFFFFFFFu
// The object shares the aligned buffer with the algorithm and scheme objects.
static_assert(sizeof(NANDHardwareAPI) <= 256, "NANDHardwareAPI grew past its share of the aligned buffer");
#endif

// Maps pins 0xA0..0xBF to bits 0..31: 0xA5 gives 0x20 and 0xBC gives 0x10000000. Any other pin
// gives 0, which InitPins treats as unsupported.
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

// Builds the object in the static buffer; null means no room, which AlignedBufGet has already
// reported. The object has no register addresses yet, so Initialize has to come before the other
// calls.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    if (mem == nullptr) return nullptr;
    return new (mem) NANDHardwareAPI();
}

// Replaces delete for objects from CreateObj. AlignedBufFree pops the newest block, so any block
// taken after this object must be given back first.
void NANDHardwareAPI::DeleteObj() {
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

// ---------------------------------------------------------------- Initialize

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacy) {
    // Returns 1 without touching a register when there is no host, otherwise 0. Checks that fail
    // go through ExcErrorMsg and do not come back.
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

    // The host gives addresses for the numbered registers only; the block RAMs and sequencer
    // registers are found from the start of the 64 KB window that holds them.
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
    // The loader's registers are used as they are defined, without adding the window's base.
    m_QS_CTRL_REG = FpgaReg::kLoaderCtrl;
    m_QS_LEN1_REG = FpgaReg::kLoaderLen1;
    m_QS_LEN2_REG = FpgaReg::kLoaderLen2;
    for (u32 k = 0; k < 6; ++k) m_QS_OTHER_REGS[k] = FpgaReg::kLoaderOtherRegs[k];

    // The low half is the version and the top byte the revision: 0x0500F116 reads as version
    // 0xF116, revision 5.
    const u32 ver = RegRead32(api->FpgaRegAddrGet(FpgaReg::kVersion));
    m_fpga_version = (u16)(ver & 0xFFFF);
    m_fpga_revision = (u8)(ver >> 24);
    m_qs_revision = 0;
    m_accelerated = false;

    char text[160];
    std::snprintf(text, sizeof text, kMsgFpgaVersion, m_fpga_version, m_fpga_revision);
    Log(text);

    const u16 v = m_fpga_version;
    // The version decides whether m_accelerated is set, and with it whether the self-tests run and
    // the sequencer registers are used. Versions 8..0x0FFF and 0xF019 leave it false.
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
        // Versions 0xF110 and 0xF111 need revision 3 or higher; 0xF116 is accepted at any
        // revision.
        if (m_fpga_revision < 3 && v != 0xF116) {
            std::snprintf(text, sizeof text, kErrObsolete, m_fpga_revision);
            dbgprintf("%s\n", text);
            // Cleared before the error is raised, so that RestoreDefaults leaves the sequencer of
            // a refused FPGA alone.
            m_accelerated = false;
            ExcErrorMsg(32, __LINE__, kFile, text);
        }
        std::snprintf(text, sizeof text, kMsgAccelerated, v, m_fpga_revision);
        Post2EvtLog(text);
    } else if (v == 0xF112 || v == 0xF117) {
        m_accelerated = true;
        // For these versions the top byte counts as the QS revision. m_fpga_revision goes to 0, so
        // tests on it, such as the one for the second page RAM in FPGATest_BRAM, do not apply.
        m_qs_revision = m_fpga_revision;
        m_fpga_revision = 0;
        if (m_qs_revision < 2 && v != 0xF117) {
            std::snprintf(text, sizeof text, kErrObsolete, m_qs_revision);
            dbgprintf("%s\n", text);
            m_accelerated = false;
            ExcErrorMsg(32, __LINE__, kFile, text);
        }
        // The page RAM lies elsewhere in this FPGA. The addresses must be switched before the
        // self-test below, which writes to the whole RAM.
        m_FPGA_BRAM_p = base + FpgaReg::kFsPageRam;
        m_FPGA_BRAM3_p = base + FpgaReg::kFsPageRamSecondHalf;
        std::snprintf(text, sizeof text, kMsgQs, v, m_qs_revision);
        Post2EvtLog(text);
    }
    // Any other version: nothing printed, no sequencer.

    Guard();
    // Sets the wait states found at start-up, so the self-test runs with the same bus timing as
    // the job.
    theLM_Phapi.SetFPGAAccessWS(-1);

    if (m_accelerated) FPGARegisterTest();

    u32 value = 0;
    // A setting the host does not have counts as 0, which turns the check off.
    ErrBitsAllowedPerSector = api->SFValueGet(kSetErrBits, &value) ? (u8)value : 0;
    if (ErrBitsAllowedPerSector != 0 && !HasBitErrRecordTable()) {
        // Reset before the error is raised, so the object does not keep a setting its FPGA cannot
        // carry out.
        ErrBitsAllowedPerSector = 0;
        ExcErrorMsg(553, __LINE__, kFile, kErrErrBits);
    }
    if (ErrBitsAllowedPerSector != 0)
        dbgprintf(kMsgErrBits, ErrBitsAllowedPerSector);
    else
        dbgprintf("%s", kMsgErrBitsOff);

    value = 0;
    // Read and stored even when the check is off; the log mentions it only when the check is on.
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
    // Needs Initialize first, for the register addresses and m_accelerated.
    m_pin_ce = ce;
    m_pin_we = we;
    m_pin_oe = oe;
    m_pin_ale = ale;
    m_pin_cle = cle;
    // Both words are built up by ORing below, so they and the pin function register start from 0
    // on each call.
    m_pin_func_bits = 0;
    m_pin_flags = 0;
    RegWrite32(m_SM_PINFUNC_REG, 0);
    m_api->PinSetupBegin(16);

    if (m_legacy) {
        // The legacy interface has its lines wired to fixed pins: CLE 0xA4, ALE 0xA5, WE 0xA6 and
        // OE 0xA7. They are bits 4..7 in GetAdxRegValue's numbering, which gives the masks 0x10
        // and 0x20 and the 0xF0 below.
        if (we != 0xA6 || oe != 0xA7 || ale != 0xA5 || cle != 0xA4) ExcErrorMsg(32, __LINE__, kFile, nullptr);
        Guard();
        // This mode lives in the FPGA and outlasts the object unless RestoreDefaults turns it off.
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
        // With oe 9, we 0x0A, ale 0xBC and cle 0xBD on a sequencer FPGA, this branch ends with
        // m_pin_flags 3, m_pin_func_bits 0x30000000 and 0x0E000000 in the pin function register.
        if (oe == 5 || oe == 9) {
            m_pin_flags |= 1;
        } else if (oe == 0xBB) {
            // OE must be routed before WE. This write clears bits 0..11 and sets 0x800; the WE
            // write clears only bits 0..9, so the two together leave 0x900. In the other order the
            // 0x100 for WE would be lost.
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
        // Without the sequencer any pin from 0xA0 to 0xBF will do. The sequencer takes ALE on
        // 0xB2, 0xBC or 0xBE and CLE on 0xB1 or 0xBD; the masks are the same bits GetAdxRegValue
        // would give.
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
    // Leaves ALE and CLE low in both modes, so the next cycle on the port is neither an address
    // nor a command.
    Clr32(m_nand_lines_reg, m_cle_mask | m_ale_mask);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, u32 level) {
    // In legacy mode pin 8 is driven through the line register, one bit per DUT. Level 0 clears
    // the bits of the active DUTs only (mask 0x5 clears bits 0 and 2), while level 1 sets all
    // four, so no DUT stays low after the active mask has changed.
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
    // Raises an error that does not return, so the callers need no test of their own.
    if (!IsDUTSpecificCESupported()) ExcErrorMsg(32, __LINE__, kFile, kErrDutSpecific);
}

// Sets one pin on the chosen DUTs and leaves the others as they are. Pin 0xE2 with dut_mask 0x3
// changes bits 0x30. Pins 8 and 4 share one nibble, so setting one also sets the other.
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
    // Takes the starting levels from the common pin bits in the mode register and copies each to
    // all four DUTs. With bits 2 and 3 set, the register starts as 0xF000F.
    const u16 r5 = RegRead16(m_mode_reg);
    u32 v = 0;
    if (r5 & (1u << 2)) v |= 0xF0000;
    if (r5 & (1u << 3)) v |= 0xF;
    if (r5 & (1u << 4)) v |= 0xF0;
    if (r5 & (1u << 5)) v |= 0xF00;
    if (r5 & (1u << 6)) v |= 0xF000;
    if (r5 & (1u << 15)) v |= 0xF00000;
    RegWrite32(m_ext_pin_reg, v);
    // Comes after the levels are written; the other way round, the pins would briefly show
    // whatever the register held before.
    Set16(m_mode_reg, FpgaReg::kModeDutPinsOn);
}

// ---------------------------------------------------------------- self-tests

void NANDHardwareAPI::FPGARegisterTest() {
    // Writes all seven registers before reading any back, so two registers that answer to the same
    // address show up as a mismatch. The old contents are saved first and put back before an error
    // is raised.
    dbgprintf("%s", kMsgRegTest);
    const RegAddr regs[7] = {m_cmp_value,      m_dut_data_reg[0], m_dut_data_reg[1], m_dut_data_reg[2],
                             m_dut_data_reg[3], m_dut_sel_reg,     m_line_options_reg};
    u16 saved[7];
    for (int r = 0; r < 7; ++r) saved[r] = RegRead16(regs[r]);
    int code = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        for (int k = 0; k < 4; ++k) {
            // The table is shifted by one entry per round, so each register gets four different
            // values in a pass. The highest index used is 3 + 6 = 9.
            for (int r = 0; r < 7; ++r) RegWrite16(regs[r], g_reg_test_table[k + r]);
            for (int r = 0; r < 7; ++r) {
                u16 got = RegRead16(regs[r]);
                u16 want = g_reg_test_table[k + r];
                // Only the low 8 bits of the line options register are compared.
                if (r == 6) {
                    got &= 0xFF;
                    want &= 0xFF;
                }
                // The code is the register's position from 1 to 7; with several mismatches the
                // last one is reported.
                if (got != want) code = r + 1;
            }
        }
        // Adds 1 to each pattern, wrapping at 16 bits. After the 1,000 passes 0x1234 has become
        // 0x161C, and the next call goes on from there.
        for (auto& t : g_reg_test_table) ++t;
    }
    for (int r = 0; r < 7; ++r) RegWrite16(regs[r], saved[r]);
    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, kErrRegTest, code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    }
    // Reached only with working registers, because the error above does not return.
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
    dbgprintf("%s", kMsgBramTest);
    // The Flux-Stride window is 4,608 words: the pattern buffer covers it
    // whole, so every word written and compared comes from filled memory.
    const bool fs = FluxStride();
    const u32 std_words = 2048;
    const u32 fs_words = QS_PAGE_RAM_SIZE / 4;
    // On the other FPGAs the buffer holds 4,096 words: the first 2,048 for the page RAM, the rest
    // for the second page RAM.
    const u32 buf_words = fs ? fs_words : 2 * std_words;
    // The second page RAM is tested from revision 4 on.
    const bool third = !fs && m_fpga_revision >= 4;
    u32* buf = static_cast<u32*>(m_api->BufAlloc(buf_words * 4));
    if (buf == nullptr) ExcErrorMsg(553, __LINE__, kFile, kErrNoMemory);
    for (u32 j = 0; j < buf_words; ++j) buf[j] = kBramPattern[j & 7];

    int code = 0;
    // Each word gets its index times the round number, so swapped or stuck address lines show. In
    // round 5 word 3 holds 15, and its counterpart in the second RAM 3 x 6 = 18, so one RAM cannot
    // pass for the other. The first mismatch ends the test.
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
    // All the RAMs are filled before any is read, so a write that lands in the wrong one is found.
    // Codes 50, 51 and 52 stand for the page RAM, the address slots and the second page RAM; 3 is
    // the Flux-Stride window.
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
        // Adds a random amount to each word, so every pass tests other bit patterns.
        for (u32 j = 0; j < buf_words; ++j) buf[j] += (u32)std::rand();
    }

    const u32 window = fs ? fs_words : std_words;
    // The RAMs are left zeroed even after a failure. This and BufFree must come before the error
    // is raised, since ExcErrorMsg does not return.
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
    // Zeroes the sequencer's setup registers and reads them back after SM_Clear and the pin
    // change, so a value that either of those put back would be caught too.
    const RegAddr regs[6] = {m_SM_COUNT_REG,   m_SM_START_ADDR_REG, m_SM_SWITCH1_REG,
                             m_SM_SWITCH2_REG, m_SM_SWITCH3_REG,    m_SM_PINFUNC_REG};
    for (RegAddr r : regs) RegWrite32(r, 0);
    SM_Clear();
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    for (RegAddr r : regs)
        if (RegRead32(r) != 0) ExcErrorMsg(32, __LINE__, kFile, kErrDefaults);
}

// The checked form, for use while the host can still take an error; the destructor uses the
// unchecked one.
void NANDHardwareAPI::RestoreHWDefaults() { RestoreDefaults(true); }

// Undoes what Initialize and InitPins changed for the whole board: legacy mode, wait states,
// access timing and the legacy pin bits. It needs the register addresses from Initialize.
void NANDHardwareAPI::RestoreDefaults(bool check) {
    Guard();
    theLM_Phapi.SetNandLegacyMode(false);
    theLM_Phapi.SetFPGAAccessWS(-1);
    m_api->AccessTimingSet(0);
    Clr16(m_nand_mode_reg, FpgaReg::kNandModeLegacyPins);
    // The sequencer's registers exist only in the accelerated FPGAs, so the others skip this part.
    if (m_accelerated) {
        SM_ResetSwitchMask();
        if (check)
            SM_Clear();
        else
            SmReset();
    }
}
