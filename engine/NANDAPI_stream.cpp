// FPGA NAND interface, the stream loader of the Flux-Stride FPGAs: the
// controller loads the host's image stream into the Flux-Stride page RAM
// while the sequencer runs pages from it; the processor starts the
// sequencer's pages on the streamed data and reads the page RAM through the
// controller's window.
#include <cstdio>

#include "ByteIO.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "engine/NANDAPI_unit.h"
#include "engine/fpga_regs.h"
#include "regaccess.h"

using namespace NandApiUnit;

namespace {

const char kErrAssertFalse[] = "assert failed: false";
const char kErrQsBusy[] = "QS_StartOp: SM is busy!";
const char kErrCopyBytes[] = "assert failed: (nBytes%4)==0";
const char kErrCopyAddr[] = "assert failed: (byte_addr%4)==0";
const char kErrLoaderBusy[] = "SM_BUSY\n";
const char kErrLoaderBusyAt[] = "SM_BUSY: i=%03d\n";
const char kErrLoaderAddrAt[] = "i=%03d\n";

// Bounded wait of a load (register reads).
const u32 kLoaderPolls = 750001;

// The control register's field of the units a load takes (n - 1).
u32 PagesField(int n) { return ((u32)(n - 1) << FpgaReg::kLoaderPagesShift) & FpgaReg::kLoaderPagesMask; }

}  // namespace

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
