// FPGA NAND interface, the page sequencer: its NAND parameters, the address
// slots and page-RAM halves, program and compare starts and their results,
// reset and clear, the bus switch, and the bit-error records of its compares.
#include "ByteIO.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "engine/NANDAPI_unit.h"
#include "engine/fpga_regs.h"
#include "ose.h"
#include "regaccess.h"

using namespace NandApiUnit;

namespace {

const char kMsgErrBReg[] = "dwErrBRegValue = 0x%X\n";
const char kMsgErrBRecord[] = "ErrBRecord = 0x%X\n";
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

// Bounded waits (register reads).
const u32 kProgPolls = 1000001;
// About a tenth of the program bound; a compare still busy after this many reads is reported as a
// sequencer timeout, result 0xFF.
const u32 kVerPolls = 100001;
// The sequencer reset waits for one timer tick; a timer that does not count
// must not hang the job, so the wait gives up after this many reads.
const u32 kTimerPolls = 100000;

}  // namespace

// ---------------------------------------------------------------- sequencer

RegAddr NANDHardwareAPI::BramHalf(bool second_half) const {
    // The second half has two layouts: from revision 4 on, and on Flux-Stride FPGAs, it has a base
    // address of its own; otherwise it lies at a fixed offset behind the first half.
    if (!second_half) return m_FPGA_BRAM_p;
    if (m_fpga_revision >= 4 || FluxStride()) return m_FPGA_BRAM3_p;
    return m_FPGA_BRAM_p + FpgaReg::kPageRamSecondHalf;
}

// Packs the parameters into the count register and sets the members that the start methods and
// SM_SetSwitchMask use later, so it has to run before them. Example: 5 address cycles, two-byte
// read, 8-bit bus and 2 wait states give 5 | 0x10 | 0x300 | 0x2000 = 0x2315.
void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* p) {
    u32 v = p->NumAddrBytes & 7;
    if (p->TwoByteReadCmd) v |= 0x10;
    if (p->BusWidth == 8) {
        m_data_mask = 0xFF;
        // Goes into the upper 16 bits of the start register when the second half is used; it
        // depends on both bus width and FPGA revision.
        m_sm_second_start = m_fpga_revision >= 4 ? 0x4000 : 0x1000;
        m_second_half_ofs = QS_PAGE_RAM_HALF;
        v |= 0x300;
    } else if (p->BusWidth == 16) {
        m_data_mask = 0xFFFF;
        m_sm_second_start = m_fpga_revision >= 4 ? 0x1000 : 0x800;
        // Half the 8-bit value, because a 16-bit bus word takes two bytes: 0x2400 becomes 0x1200.
        m_second_half_ofs = QS_PAGE_RAM_HALF / 2;
        v |= 0x400;
    } else {
        ExcErrorMsg(32, __LINE__, kFile, kErrDataWidth);
    }
    m_data_width = (u8)p->BusWidth;
    v |= (p->WaitStates << 12) & 0x7000;
    RegWrite32(m_SM_COUNT_REG, v);
    // This write between setting a register and reading it back zeroes the first word of the page
    // RAM, so page data must be loaded after this method, not before.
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
    // Only these FPGAs get the delay, at 48 clocks per microsecond: 10 us is written as 480. On
    // the others a nonzero delay is just logged and has no effect.
    if (m_accelerated && (((ver == 0xF110 || ver == 0xF111) && m_fpga_revision >= 6) || ver == 0xF116)) {
        RegWrite32(m_SM_BUSYWAIT_REG, p->uSdelayBusyPoll * 48);
        dbgprintf(kMsgBusyWait, (int)(p->uSdelayBusyPoll * 48));
    } else if (p->uSdelayBusyPoll != 0) {
        dbgprintf(kMsgBusyWaitNo, (int)p->uSdelayBusyPoll);
    }
}

// Writes five consecutive 32-bit slots whatever NumAddrBytes says, so the caller's array needs
// five valid entries. Each page-RAM half has its own set of slots.
void NANDHardwareAPI::SM_SetNandAddr(const u32 addr[5], bool second_half) {
    const RegAddr slot = m_page_buf2_p + (second_half ? FpgaReg::kAddrSlotSecondHalf : 0);
    for (u32 k = 0; k < 5; ++k) RegWrite32(slot + 4 * k, addr[k]);
}

void NANDHardwareAPI::CopyData2BRAM(const u8* data, bool second_half, u32 bytes) {
    const RegAddr dst = BramHalf(second_half);
    // Rounded up, while whole is rounded down; they differ only if bytes is no multiple of 4. For
    // 10 bytes, words is 3 and whole is 2, and the tail takes 2 data bytes and two of 0xFF.
    const u32 words = (bytes + 3) / 4;
    const u32 whole = bytes / 4;
    RegWriteBlock32(dst, data, whole);
    if (words > whole) {
        // The last word takes the bytes that are left and 0xFF behind them:
        // the source is never read past its end.
        u8 tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (u32 b = 0; b < bytes - 4 * whole; ++b) tail[b] = data[4 * whole + b];
        RegWrite32(dst + 4 * whole, GetBE32(tail));
    }
}

// Only starts the program operation; SM_ProgData_GetResult waits for it and fetches the outcome.
// The start bit is set last because length, half and stream offset must be in place when the
// sequencer begins.
void NANDHardwareAPI::SM_DataWriteBuff8(u32 words, bool second_half) {
    u32 start = words & 0xFFFF;
    if (second_half) start |= FpgaReg::kSmSecondHalf | (m_sm_second_start << 16);
    RegWrite32(m_SM_START_ADDR_REG, start);
    if (FluxStride()) RegWrite32(m_SM_STREAM_OFS_REG, second_half ? m_second_half_ofs : 0);
    Set32(m_SM_CTRL_REG, FpgaReg::kSmStartProgram);
}

// Same set-up as SM_DataWriteBuff8, but with one of two compare starts, chosen by first. The
// return value is always 0 and says nothing about the data; mismatches come from
// SM_VerData_GetResult.
u32 NANDHardwareAPI::SM_DataCompareBuff8(u32 words, bool second_half, bool first) {
    u32 start = words & 0xFFFF;
    if (second_half) start |= FpgaReg::kSmSecondHalf | (m_sm_second_start << 16);
    RegWrite32(m_SM_START_ADDR_REG, start);
    if (FluxStride()) RegWrite32(m_SM_STREAM_OFS_REG, second_half ? m_second_half_ofs : 0);
    Set32(m_SM_CTRL_REG, first ? FpgaReg::kSmStartCompareFirst : FpgaReg::kSmStartCompareNext);
    return 0;
}

// Returns 0 on success, otherwise a mask of failed DUTs repeated in both nibbles: DUTs 0 and 2
// timing out give m = 5 and the result 0x55.
u8 NANDHardwareAPI::SM_ProgData_GetResult() {
    u32 v = 0;
    (void)RegPollWhile32(m_SM_CTRL_REG, 0xFF, kProgPolls, &v);
    if ((v & 0xFF) == 0) return 0;
    u8 result;
    // Tested before the DUT timeouts: a sequencer that never finished fails all sockets, whichever
    // timeout bits are set.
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
    // The reset pulse follows every failure; the result was already taken from v, so it does not
    // depend on what the register holds afterwards.
    Set32(m_SM_CTRL_REG, FpgaReg::kSmReset);
    Clr32(m_SM_CTRL_REG, FpgaReg::kSmReset);
    return result;
}

u8 NANDHardwareAPI::SM_VerData_GetResult() {
    u32 v = 0;
    u32 result = 0;
    (void)RegPollWhile32(m_SM_CTRL_REG, 0xFF, kVerPolls, &v);
    if ((v & 0xFF) != 0) {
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
    // Read after success and failure alike, so compare mismatches are merged with any DUT
    // timeouts.
    result |= RegRead32(m_SM_COMP_Q_REG);
    // The timeout part never exceeds 0xFF, so a larger value can only come from upper bits of the
    // compare register.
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
    // Clears the whole control register, not just the reset bit. The start register is zeroed too,
    // and the next program or compare start writes it anew.
    RegWrite32(m_SM_CTRL_REG, 0);
    RegWrite32(m_SM_START_ADDR_REG, 0);
}

void NANDHardwareAPI::SM_Clear() {
    SmReset();
    // Read once, so both checks below judge the same state; busy comes first to get its own
    // message.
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

// Undoes SM_SetSwitchMask in the FPGA only. The members keep their values, so the switch can be
// set again without another SM_InitNandParameters.
void NANDHardwareAPI::SM_ResetSwitchMask() {
    RegWrite32(m_SM_SWITCH1_REG, 0);
    RegWrite32(m_SM_SWITCH2_REG, 0);
    RegWrite32(m_SM_SWITCH3_REG, 0);
    QS_DataInputSel(0);
    QS_SetBRAM_Mux(0);
}

// Changes a bit of the register that SM_InitNandParameters writes as a whole, so call it after
// that method.
void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    if (on)
        Set32(m_SM_COUNT_REG, FpgaReg::kSmInterleavedVerify);
    else
        Clr32(m_SM_COUNT_REG, FpgaReg::kSmInterleavedVerify);
}

// ---------------------------------------------------------------- bit-error records

u32 NANDHardwareAPI::GetBitErrStatus(u8 counts[][4], u16 main_bytes) {
    const u32 r = RegRead32(m_SM_BITERR_REG);
    // In these cases counts stays untouched and the caller gets just the raw register.
    if (!HasBitErrRecordTable() || r == 0 || ErrBitsAllowedPerSector == 0 || counts == nullptr) return r;
    const u16 act = (u16)(ActiveDUTMaskGet() & 0xF);
    u32 total = 0;
    // The register holds one byte per DUT, and inactive sockets are left out: 0x0302 with DUTs 0
    // and 1 active gives a total of 5.
    for (unsigned d = 0; d < 4; ++d)
        if (act & (1u << d)) total += (r >> (8 * d)) & 0xFF;
    if (total == 0) return r;
    dbgprintf(kMsgErrBReg, r);
    const u32 width_bytes = m_data_width / 8;
    u32 sum = 0;
    // Stops as soon as the records read account for the total, or at the end of the table if they
    // never do.
    for (u32 k = 0; k < BIT_ERR_RECORDS && sum < total; ++k) {
        const u32 rec = RegRead32(m_SM_BITERR_TABLE_p + 4 * k);
        dbgprintf(kMsgErrBRecord, rec);
        // A record has the bus-word position in its upper half and a 4-bit count per DUT below:
        // 0x02100003 means 3 wrong bits on DUT 0 at position 528, which on an 8-bit bus is byte
        // 528, the start of sector 1 when sectors are 528 bytes.
        const u32 pos = rec >> 16;
        const u32 bytes = pos * width_bytes;
        for (unsigned d = 0; d < 4; ++d) {
            if (!(act & (1u << d))) continue;
            const u32 n = (rec >> (4 * d)) & 0xF;
            if (n == 0) continue;
            sum += n;
            u32 sector;
            // Structure 0 keeps each sector's 512 main and 16 spare bytes together; otherwise the
            // main data of all sectors comes first.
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
