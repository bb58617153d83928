// NAND algorithm: writes on bad blocks. Once per power-up, in the first
// program request and before the image is written, the blocks the scheme
// wants marked bad get its mark pattern, the bad blocks found at power-up may
// be filled with zeros, and scheme 88 gets its own mark on every page of a
// bad block. Every write goes to one socket at a time, so a socket on which
// the block is good is never touched.
#include <cstring>

#include "LM_Phapi.h"
#include "engine/stdnand_marktext.h"
#include "engine/stdnand_ops.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "ose.h"
#include "stdnand.h"

using namespace StdNandMarkText;

namespace {

// Scheme-88 mark page: byte 5 of each of the four 16-byte spare segments
// behind 2048 main bytes is 0x00, everything else 0xFF.
constexpr u32 kMark88Bytes[4] = {2053, 2069, 2085, 2101};
constexpr u32 kMark88MainWords = 2048;

// Pages 0 and 1 of a bad block take the zero fill.
constexpr int kFillPages = 2;

}  // namespace

// ------------------------------------------------------------ new bad blocks

void StdNand::WriteNewBadBlocks() {
    dbgprintf("%s", kMarkingNew);
    if (ResetDevice() != 0) Raise(553, __LINE__, StdNandText::kErrResetDie);
    const u16 active = ActiveDUTMaskGet();
    // The scheme's page count never reaches past its block.
    const int pages = m_MarkPage < (i32)m_PagesPerBlock ? m_MarkPage : (int)m_PagesPerBlock;
    for (u32 d = 0; d < 4; ++d) {
        if (!(active & (1u << d))) continue;
        const u32* list = m_BlocksToMarkList != nullptr ? m_BlocksToMarkList[d] : nullptr;
        const int count = m_BlocksToMarkCount != nullptr ? m_BlocksToMarkCount[d] : 0;
        for (int k = 0; list != nullptr && k < count; ++k) {
            const u32 b = list[k];
            if (b >= m_DevBlocks) continue;  // not a block of the device: nothing to mark
            if (m_PowerUpSnapshot_p != nullptr && (m_PowerUpSnapshot_p[b] & (1u << d))) continue;
            dbgprintf(kMarkingItem, (int)d, (int)b);
            u32 dieblocks[4], dies[4];
            BlockNumTranslate(b, nullptr, dieblocks, dies);
            for (u32 die = 0; die < DieCount(); ++die) {
                if (!CheckDieExist(die, dies) || !SwitchToDie(die, dies)) continue;
                for (int p = 0; p < pages; ++p) {
                    CeHigh();
                    bool disabled[4];
                    DisableAllDutsExcept((int)d, disabled);
                    // The other sockets come back on however the page ends.
                    struct Restore {
                        StdNand* self;
                        int dut;
                        bool* disabled;
                        ~Restore() {
                            self->CeHigh();
                            self->EnableDutsExcept(dut, disabled);
                            self->CeLow();
                        }
                    } restore{this, (int)d, disabled};
                    CeLow();
                    if (BlkAddSet(CMD_PROGRAM, false, b, dieblocks, (u32)p, m_devparms_p->program_timeout, false) != 0)
                        continue;
                    PageProgramGang(m_PageBuf_p, m_PageWords);
                    CmdWrite(CMD_PROGRAM_CONFIRM);
                    IdleLoop(10);
                    // A mark that does not take changes nothing: the block is bad.
                    BusyWait((int)m_devparms_p->program_timeout, AlgorithmTypes::PROGRAM,
                             (int)DeviceAddrCompute(b, (u32)p), true);
                }
            }
        }
    }
    dbgprintf("%s", kMarkingEnd);
    if (ResetDevice() != 0) Raise(553, __LINE__, StdNandText::kErrResetDie);
}

// ----------------------------------------------------------------- zero fill

void StdNand::FillBadBlock() {
    StdNandOps::HostBuffer zeros(m_flashapi_p, m_PageBytes);
    if (zeros.get() == nullptr) Raise(553, __LINE__, StdNandOpText::kNoEnoughMemory);
    std::memset(zeros.get(), 0x00, m_PageBytes);
    StdNandOps::DutStateGuard duts(this);
    bool stop = false;
    for (u32 die = 0; die < DieCount() && !stop; ++die) {
        SwitchToDie(die, nullptr);
        const NandDieInfo& info = m_DieInfo_p[die];
        for (u32 b = info.first_block; b <= info.last_block && b < m_DevBlocks && !stop; ++b) {
            const u8 bad = (u8)(m_PrimaryBadBlockInfo_p[b] & 0xF);
            if (bad == 0) continue;
            u32 dieblocks[4];
            BlockNumTranslate(b, nullptr, dieblocks, nullptr);
            if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros()) {
                // Only the sockets on which the block is bad take the erase;
                // it must be over before the fill addresses the chips.
                const u16 before = ActiveDUTMaskGet();
                if (SetDutsState(bad)) {
                    BlkAddSet(CMD_ERASE, false, b, dieblocks, 0, m_read_timeout, true);
                    CmdWrite(CMD_ERASE_CONFIRM);
                    IdleLoop(100);
                    BusyWait((int)m_devparms_p->erase_timeout, AlgorithmTypes::ERASE, (int)DeviceAddrCompute(b, 0),
                             false);
                }
                SetDutsState(before);
            }
            for (u32 i = 0; i < 4 && !stop; ++i) {
                if (!IsBlockBad(i, b)) continue;
                for (int p = 0; p < kFillPages && !stop; ++p) {
                    stop = PageProgramDut((int)i, b, dieblocks, p, zeros.get(), m_PageBytes) == 1;
                    CePulse();
                }
            }
        }
    }
}

// ------------------------------------------------------------ scheme-88 marks

void StdNand::MarkBadBlock() {
    if (m_MainWords != kMark88MainWords) Raise(552, __LINE__, kMarkLargePageOnly);
    StdNandOps::HostBuffer mark(m_flashapi_p, m_PageBytes);
    if (mark.get() == nullptr) Raise(553, __LINE__, StdNandOpText::kNoEnoughMemory);
    std::memset(mark.get(), 0xFF, m_PageBytes);
    for (u32 off : kMark88Bytes)
        if (off < m_PageBytes) mark.get()[off] = 0x00;
    StdNandOps::DutStateGuard duts(this);
    bool stop = false;
    for (u32 die = 0; die < DieCount() && !stop; ++die) {
        SwitchToDie(die, nullptr);
        const NandDieInfo& info = m_DieInfo_p[die];
        for (u32 b = info.first_block; b <= info.last_block && b < m_DevBlocks && !stop; ++b) {
            if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
            u32 dieblocks[4];
            BlockNumTranslate(b, nullptr, dieblocks, nullptr);
            for (u32 i = 0; i < 4 && !stop; ++i) {
                if (!IsBlockBad(i, b)) continue;
                for (u32 p = 0; p < m_PagesPerBlock && !stop; ++p)
                    stop = PageProgramDut((int)i, b, dieblocks, (int)p, mark.get(), m_PageBytes) == 1;
                CeLow();
            }
        }
    }
    mark.Free();
    ResetDevice();  // a failed reset shows in the program pass that follows
    CeLow();
}

// ------------------------------------------------------------ re-marking

int StdNand::SetBadBlockMarks() {
    StdNandOps::HostBuffer page(m_flashapi_p, m_PageBytes);
    if (page.get() == nullptr) Raise(553, __LINE__, StdNandOpText::kNoEnoughMemory);
    std::memset(page.get(), 0x01, m_PageBytes);
    m_bb_mgr_p->NewDevicesNotify();
    // An incomplete scan would let the erase below take factory-bad blocks.
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0) Raise(553, __LINE__, StdNandText::kErrBadBlockMemUpdate);
    for (u32 b = 0; b < m_DevBlocks; ++b) {
        const u8 mask = m_PrimaryBadBlockInfo_p[b];
        if (mask != 0 && m_bb_mgr_p->ReportBadBlock(mask, b) != 0)
            Raise(553, __LINE__, StdNandText::kErrReportBadBlock);
    }
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify()) Raise(553, __LINE__, StdNandText::kErrBadBlocksRead);
    const int r = Erase();
    CeLow();
    // The blocks this operation marks: none in this build, so no page is
    // written with the buffer.
    page.Free();
    if (ResetDevice() != 0) Raise(553, __LINE__, StdNandText::kErrResetDie);
    return r;
}
