// NAND algorithm: addressing and device control. Block translation, die
// selection, command and address cycles in which every socket receives its
// own address, the status busy-wait, resets, socket enabling and disabling,
// the single-socket page program and the socket failure report.
#include <cstring>

#include "LM_Phapi.h"
#include "engine/devopts.h"
#include "engine/stdnand_text.h"
#include "ose.h"
#include "regaccess.h"
#include "stdnand.h"

namespace {

void PlatformGuard() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

}  // namespace

// ------------------------------------------------------------- bus helpers

u16 StdNand::GangRead() { return RegRead16(GangPort()); }
void StdNand::GangWrite(u16 v) { RegWrite16(GangPort(), v); }
void StdNand::CmpValueSet(u16 v) { RegWrite16(CmpValueReg(), v); }
void StdNand::CmpMaskSet(u16 v) { RegWrite16(CmpMaskReg(), v); }
u16 StdNand::CmpMaskGet() { return RegRead16(CmpMaskReg()); }
u16 StdNand::CmpValueGet() { return RegRead16(CmpValueReg()); }

void StdNand::IdleLoop(u32 iterations) {
    for (volatile u32 i = 0; i < iterations; i = i + 1) {
    }
}

bool StdNand::LargePage() const { return DevOpt::LargePage(Opt1()); }

u32 StdNand::AddressCycleCount() const {
    switch (m_AleStyle) {
    case 0: return 3;
    case 1:
    case 2:
    case 4: return 4;
    case 3:
    case 5:
    case 6:
    case 7: return 5;
    default: return 0;
    }
}

void StdNand::CeHigh() { m_nandapi_p->PinSet(m_pinCE, 1); }
void StdNand::CeLow() { m_nandapi_p->PinSet(m_pinCE, 0); }
void StdNand::CePulse() {
    CeHigh();
    CeLow();
}

void StdNand::CmdWrite(u8 cmd) {
    m_nandapi_p->SetCLE(true);
    GangWrite(cmd);
    m_nandapi_p->SetCLE(false);
}

void StdNand::PerDutCycle(const u16 value[4], bool ale) {
    for (u32 d = 0; d < 4; ++d) RegWrite16(m_DutDataReg[d], value[d]);
    const u16 saved = RegRead16(m_DutSelReg);
    RegWrite16(m_DutSelReg, 0xFFFF);
    if (ale) m_nandapi_p->SetALE(true);
    GangWrite(0);
    if (ale) m_nandapi_p->SetALE(false);
    RegWrite16(m_DutSelReg, saved);
    for (u32 d = 0; d < 4; ++d) RegWrite16(m_DutDataReg[d], 0);
}

void StdNand::AddressCycles(const u32* dieblocks, u32 page, u32 column, bool row_only) {
    const u32 ncycles = AddressCycleCount();
    if (ncycles == 0) return;
    // Column cycles of the style, then the row bytes.
    const u32 ncol = (m_AleStyle == 0 || m_AleStyle == 1) ? 1 : 2;
    u8 bytes[4][5];
    for (u32 d = 0; d < 4; ++d) {
        const u32 row = dieblocks[d] * m_PagesPerBlock + (page & 0xFFFF);
        u32 k = 0;
        bytes[d][k++] = (u8)(column & 0xFF);
        if (ncol == 2) bytes[d][k++] = (u8)((column >> 8) & 0xFF);
        for (u32 r = 0; k < ncycles; ++r) bytes[d][k++] = (u8)((row >> (8 * r)) & 0xFF);
    }
    const bool locked = (Opt1() & DevOpt::kOpt1AddrIntLocked) != 0;
    for (u32 c = row_only ? ncol : 0; c < ncycles; ++c) {
        const u16 a[4] = {bytes[0][c], bytes[1][c], bytes[2][c], bytes[3][c]};
        if (locked) {
            const u32 key = IntLock();
            PerDutCycle(a, true);
            IntUnlock(key);
        } else {
            m_nandapi_p->AddrWriteSet(a);
        }
    }
}

// -------------------------------------------------------------- translation

u8 StdNand::UnmappedDutMask(const u32* blocks) const {
    u8 m = 0;
    for (u32 d = 0; d < 4; ++d)
        if (blocks[d] == BadBlockMgr::BLOCK_UNMAPPED || blocks[d] >= m_DevBlocks) m |= (u8)(1u << d);
    return m;
}

int StdNand::BlockNumTranslate(u32 logical, u32* phys, u32* dieblocks, u32* dies) {
    const bool in_range = logical < m_bb_mgr_p->NumBlocksProgGet() || logical < m_bb_mgr_p->NumBlocksReadGet();
    u32 work[4];
    for (u32 d = 0; d < 4; ++d) {
        work[d] = (phys != nullptr && !in_range) ? phys[d] : logical;
        dieblocks[d] = work[d];
        if (dies) dies[d] = 0;
    }
    if (in_range && phys != nullptr) m_bb_mgr_p->BlockNumTranslate(logical, work);
    const u32 ndies = DieCount();
    for (u32 d = 0; d < 4; ++d) {
        if (phys) phys[d] = work[d];
        if (work[d] == BadBlockMgr::BLOCK_UNMAPPED || work[d] >= m_DevBlocks) {
            // No block on this socket: nothing may reach its chip.
            dieblocks[d] = BadBlockMgr::BLOCK_UNMAPPED;
            continue;
        }
        dieblocks[d] = work[d];
        for (u32 i = 0; m_DieInfo_p != nullptr && i < ndies; ++i) {
            const NandDieInfo& die = m_DieInfo_p[i];
            if (work[d] >= die.first_block && work[d] <= die.last_block) {
                if (dies) dies[d] = i;
                if (Opt3() & DevOpt::kOpt3DieBlockFromZero) dieblocks[d] = work[d] - die.first_block;
                break;
            }
        }
    }
    return 1;
}

bool StdNand::CheckDieExist(u32 die, u32* dies) {
    if (DieCount() < 2 || dies == nullptr) return true;
    for (u32 d = 0; d < 4; ++d)
        if (dies[d] == die) return true;
    return false;
}

bool StdNand::SwitchToDie(u32 die, u32* dies) {
    if (DieCount() < 2) return true;
    CeHigh();
    u32 wanted = 0xF;
    if (dies != nullptr) {
        wanted = 0;
        for (u32 d = 0; d < 4; ++d)
            if (dies[d] == die) wanted |= 1u << d;
    }
    if (!SetDutsState(wanted)) return false;
    m_pinCE = m_DieInfo_p[die].ce_pin;
    CeLow();
    m_devparms_p->device_id = (u16)m_DieInfo_p[die].device_id;
    return true;
}

// ---------------------------------------------------------- command cycles

int StdNand::BlkAddSet(u8 cmd, bool confirm, u32 block, u32* dieblocks, u32 page, u32 passes, bool row_only) {
    const int addr = (int)DeviceAddrCompute(block, page);
    if (BusyWait((int)passes, AlgorithmTypes::READ, addr, true) != 0) return 1;
    if ((m_bResetBeforeProg && cmd == CMD_PROGRAM) ||
        (m_bResetBeforeRead && (cmd == CMD_READ || cmd == CMD_READ_CONFIRM))) {
        CePulse();
        CmdWrite(CMD_RESET);
        if (BusyWait((int)m_second_timeout, AlgorithmTypes::READ, 0, true) != 0) return 1;
    }
    CmdWrite(cmd);
    if (Opt1() & DevOpt::kOpt1CePulseAfterCmd) CePulse();
    AddressCycles(dieblocks, page, 0, row_only);
    if (confirm) {
        if (BusyWait((int)passes, AlgorithmTypes::READ, addr, true) != 0) return 1;
        CmdWrite(cmd);
    }
    return 0;
}

int StdNand::BlkAddSet(u8 cmd, bool confirm, u32 block, u32 page, u32 passes, bool row_only) {
    u32 dieblocks[4];
    BlockNumTranslate(block, nullptr, dieblocks, nullptr);
    return BlkAddSet(cmd, confirm, block, dieblocks, page, passes, row_only);
}

int StdNand::ReadPageSetup(u32 block, u32* dieblocks, u32 page, u32 column) {
    const int addr = (int)DeviceAddrCompute(block, page);
    if (LargePage()) {
        if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, addr, true) != 0) return 1;
        if (m_bResetBeforeRead) {
            CePulse();
            CmdWrite(CMD_RESET);
            if (BusyWait((int)m_second_timeout, AlgorithmTypes::READ, 0, true) != 0) return 1;
        }
        CmdWrite(CMD_READ);
        if (Opt1() & DevOpt::kOpt1CePulseAfterCmd) CePulse();
        AddressCycles(dieblocks, page, column, false);
        CmdWrite(CMD_READ_CONFIRM);
        if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, addr, true) != 0) return 2;
        CmdWrite(CMD_READ);
        if (Opt1() & DevOpt::kOpt1ReadConfirmAgain) CmdWrite(CMD_READ_CONFIRM);
        IdleLoop(10);
        return 0;
    }
    return BlkAddSet(CMD_READ, true, block, dieblocks, page, m_read_timeout, false) != 0 ? 1 : 0;
}

int StdNand::BusyWait(int passes, DEV_OP_E op, int address, bool report) {
    CmpValueSet(m_ReadyBit);
    CmpMaskSet((u16)~m_ReadyBit);
    CmdWrite(CMD_STATUS);
    if (passes <= 0) return 0;
    u16 m = 0;
    for (int i = 0; i < passes; ++i) {
        m = GangRead();
        if (m == 0) return 0;
        if (Opt3() & DevOpt::kOpt3RepeatCommands) CmdWrite(CMD_STATUS);
        IdleLoop(10);
    }
    if (report && MisCompare(op, (u8)(m & 0xFF), (u32)address, 0) == 0) return 1;
    return 0;
}

int StdNand::ResetDie() {
    CePulse();
    CmdWrite(CMD_RESET);
    if (BusyWait((int)m_second_timeout, AlgorithmTypes::READ, 0, true) != 0) return 1;
    // A read of block 0, page 0 proves the chips answer after the reset. It
    // uses the device's own read sequence (a large-page chip does not take a
    // status command between the address and the read confirm).
    u32 zero[4] = {0, 0, 0, 0};
    const int r = ReadPageSetup(0, zero, 0) != 0 ? 1 : 0;
    CeHigh();
    return r;
}

int StdNand::ResetDevice() {
    int r = 0;
    for (u32 die = 0; die < DieCount() && r == 0; ++die) {
        SwitchToDie(die);
        r |= ResetDie();
    }
    SwitchToDie(0);
    CeHigh();
    return r;
}

// ------------------------------------------------------------ socket states

bool StdNand::SetDutsState(u32 wanted) {
    if (Opt2() & DevOpt::kOpt2BusIdleBeforeSocketState) GangWrite(0x00FF);
    const u16 active = ActiveDUTMaskGet();
    int count = 0;
    for (u32 d = 0; d < 4; ++d)
        if (active & (1u << d)) ++count;
    for (u32 d = 0; d < 4; ++d) {
        const u32 bit = 1u << d;
        if ((wanted & bit) && !(active & bit) && (m_DisabledDutMask & bit)) {
            m_flashapi_p->SocketStateSet(1, SocketOfDut(d));
            m_DisabledDutMask &= ~bit;
            ++count;
            if (m_bLegacyAdapter) CeLow();
        } else if (!(wanted & bit) && (active & bit)) {
            m_flashapi_p->SocketStateSet(4, SocketOfDut(d));
            m_DisabledDutMask |= bit;
            --count;
            if (m_bLegacyAdapter) CePulse();
        }
    }
    return count > 0;
}

void StdNand::DisableAllDutsExcept(int dut, bool disabled[4]) {
    for (int d = 0; d < 4; ++d) {
        disabled[d] = false;
        if (d != dut && m_flashapi_p->SocketStateGet((u16)SocketOfDut((u32)d)) == 1) {
            m_flashapi_p->SocketStateSet(4, SocketOfDut((u32)d));
            disabled[d] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int dut, bool disabled[4]) {
    for (int d = 0; d < 4; ++d)
        if (d != dut && disabled[d]) m_flashapi_p->SocketStateSet(1, SocketOfDut((u32)d));
}

// ------------------------------------------------------------ page program

void StdNand::PageProgramGang(u8* data, u32 words) {
    if (m_DataWidth == 16) {
        m_nandapi_p->DataWriteBuff16(reinterpret_cast<u16*>(data), words);
    } else if (Opt1() & DevOpt::kOpt1ReadConfirmAgain) {
        const u32 key = IntLock();
        m_nandapi_p->DataWriteBuff8(data, words);
        IntUnlock(key);
    } else {
        m_nandapi_p->DataWriteBuff8(data, words);
    }
}

int StdNand::PageProgramDut(int dut, u32 block, u32* dieblocks, int page, u8* data, u32 bytes) {
    CeHigh();
    bool disabled[4];
    DisableAllDutsExcept(dut, disabled);
    // The other sockets come back on however the page ends.
    struct Restore {
        StdNand* self;
        int dut;
        bool* disabled;
        ~Restore() {
            self->EnableDutsExcept(dut, disabled);
            self->CePulse();
        }
    } restore{this, dut, disabled};
    CePulse();
    if (BlkAddSet(CMD_PROGRAM, false, block, dieblocks, (u32)page, m_devparms_p->program_timeout, false) != 0) return 2;
    if (m_flashapi_p->AbortRequested()) return 1;
    PageProgramGang(data, bytes * 8 / m_DataWidth);
    CmdWrite(CMD_PROGRAM_CONFIRM);
    IdleLoop(10);
    BusyWait((int)m_devparms_p->program_timeout, AlgorithmTypes::PROGRAM, (int)DeviceAddrCompute(block, (u32)page),
             false);
    return 0;
}

// -------------------------------------------------------------- fail report

int StdNand::MisCompare(DEV_OP_E op, u8 dut_mask, u32 address, u16 data) {
    if (dut_mask == 0) return m_DisabledDutMask != 0 ? 1 : 0;
    PlatformGuard();
    theLM_Phapi.SocketFailStatusSet(op, dut_mask, address);
    // The host's answer decides, also while the algorithm has sockets
    // switched off for a page.
    return m_flashapi_p->SocketFailReport(op, dut_mask, address, data) ? 1 : 0;
}

void StdNand::_FLUSH_CACHE(void* address, u32 length) {
    // Data-cache lines are 16 bytes on the processors whose version register
    // (SPR 287) reads 0x50 or 0x20 in its upper half, 32 bytes on the others.
    // Nothing calls this, and the cache itself is not reachable from here:
    // the walk only visits the lines of the range.
    const u32 kSprPvr = 287;
    const u32 pvr_upper = SprRead(kSprPvr) >> 16;
    const uintptr_t line = (pvr_upper == 0x50 || pvr_upper == 0x20) ? 16 : 32;
    const uintptr_t end = reinterpret_cast<uintptr_t>(address) + length;
    volatile u32 lines = 0;
    for (uintptr_t a = reinterpret_cast<uintptr_t>(address) & ~(line - 1); a < end; a += line) lines = lines + 1;
}
