// NAND algorithm: verify and read. The host's verify request compares the
// chips of all sockets with the image page by page, on the standard engine
// (the processor reads and compares every word through the gang port) or the
// sequencer engine (the FPGA compares page p while the processor loads page
// p + 1 into the other half of the page RAM). Bit errors are accepted within
// a page allowance, a per-block budget and a per-sector allowance. The host's
// read request copies the selected socket's chip into the host's window.
#include <cstring>

#include "LM_Phapi.h"
#include "engine/devopts.h"
#include "engine/fpga_regs.h"
#include "engine/stdnand_ops.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "ose.h"
#include "regaccess.h"
#include "stdnand.h"

using namespace StdNandOpText;
using StdNandOps::AddressBlocks;
using StdNandOps::BitsDiffer;
using StdNandOps::DutsOf;
using StdNandOps::RequestEnd;

namespace {

// Host operation codes, matched against CurrentOp. The first makes both engines take the scheme's
// read block count as their limit instead of the program count; the second lets Verify_SM skip
// blocks already compared while programming.
const u32 kOpVerify = 13;
const u32 kOpVerifyAfterProgram = 10;

// Bus words of a page of n that are compared: with the chip's own ECC on,
// all but the last spare_words (none when the page has no more).
u32 ComparedWords(u32 n, bool ecc, u32 spare_words) {
    if (!ecc) return n;
    // The test keeps the unsigned subtraction from wrapping: 1056 words with 32 spare words give
    // 1024, and 32 with 32 give 0.
    return n > spare_words ? n - spare_words : 0;
}

u32 CurrentOp(FlashProgAPI* api) {
    const u32* op = api->CurrentOpGet();
    // A missing operation reads as 0, which matches neither code above, so the program block count
    // applies and no block is skipped.
    return op != nullptr ? *op : 0;
}

}  // namespace

// ------------------------------------------------------------------ request

int StdNand::Verify(ImagePageInfo& info) {
    RequireInitialized(__LINE__);
    SwitchToDie(0);
    // Nothing was programmed since power-up: nothing was compared either.
    if (m_FirstOpFlags & 1) ComparedRangeClear();
    int r;
    // The standard engine runs when an option forces it or the speed-up is not installed. The
    // stride path needs both the support answer and a streamable request; other requests go to the
    // sequencer engine.
    if ((Opt3() & DevOpt::kOpt3ForceStdEngine) || !m_nandapi_p->SpeedUpInstalled())
        r = Verify_Std(info);
    else if (IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr) && info.req_type == IMAGE_REQ_STREAMABLE)
        r = PV_QS(info, AlgorithmTypes::VERIFY);
    else
        r = Verify_SM(info);
    // The OTP area is compared only after the blocks passed, and the closing reset runs only while
    // r is still 0, so neither can replace an earlier error code.
    if (r == 0 && m_pOTPInfo != nullptr) r = VerifyOTP(info);
    if (r == 0 && ResetDevice() != 0) r = 11;
    m_FirstOpFlags = (u8)(m_FirstOpFlags & ~2u);
    return r;
}

// ---------------------------------------------------------------- allowances

void StdNand::VerifyAllowancesSet(u32 b) {
    // Slot 0 of the page allowance is the ceiling and slot 1 the value in force for this block,
    // the smaller of the two: a ceiling of 8 and a scheme answer of 4 give 4. A negative answer
    // turns into a huge unsigned number, so the ceiling applies.
    const u32 scheme = (u32)m_bb_mgr_p->ErrorBitsAllowedPerSector((int)b);
    m_ErrBitsAllowedInPage[1] = scheme < m_ErrBitsAllowedInPage[0] ? scheme : m_ErrBitsAllowedInPage[0];
    const u32 budget = (u32)m_bb_mgr_p->TotallyErrorBitsAllowedInBlock((int)b);
    // Both block routines below call this first, so each block of each die starts with a full
    // budget for every socket.
    for (u32 d = 0; d < 4; ++d) m_DutErrBitsLeft[d] = budget;
}

// Turns the bit errors of one page into a mask of failing sockets and charges them to the block
// budgets. With counts given, mask is ignored and the counts are judged; with counts null, mask is
// the hardware's result and the counts come from the FPGA status. Call it once per page, because a
// second call would charge the same errors again.
u16 StdNand::ProcessVerifyBitFail(u32 b, u32 page, u16 mask, int* counts) {
    const u32 allowance = m_ErrBitsAllowedInPage[1];
    const bool table = m_nandapi_p->HasBitErrRecordTable();
    u8 sectors[16][4];
    std::memset(sectors, 0, sizeof sectors);
    u16 result;
    u32 e[4] = {0, 0, 0, 0};
    u8 examine = 0;
    if (counts != nullptr) {
        result = 0;
        for (u32 d = 0; d < 4; ++d)
            if (counts[d] > 0) {
                examine = (u8)(examine | (1u << d));
                e[d] = (u32)counts[d];
            }
    } else {
        // Starting from the hardware mask keeps a socket failed unless the loop below clears it. A
        // socket whose bit d + 4 is also set is not examined, so its failure stands whatever its
        // count.
        result = mask;
        const u32 r = m_nandapi_p->GetBitErrStatus(sectors, (u16)(m_MainWords * m_DataWidth / 8));
        if (r == 0) return mask;
        for (u32 d = 0; d < 4; ++d)
            if ((mask & (1u << d)) && !(mask & (1u << (d + 4)))) {
                examine = (u8)(examine | (1u << d));
                // The status packs eight bits per socket with a record table and four without:
                // 0x0300 means 3 errors on index 1 with a table, but 3 errors on index 2 without
                // one.
                e[d] = table ? (r >> (8 * d)) & 0xFF : (r >> (4 * d)) & 0xF;
            }
    }
    for (u32 d = 0; d < 4; ++d) {
        if (!(examine & (1u << d))) continue;
        const int skt = (int)BadBlockMgr::SocketNumChange(d + 1);
        // A reference, so that what is deducted here is still gone when the next page of the block
        // is judged.
        u32& budget = m_DutErrBitsLeft[d];
        // A socket the compare failed with no counted bit error had more
        // errors than its counter holds: it never passes.
        const bool wrapped = counts == nullptr && e[d] == 0;
        // A count equal to the allowance or to the remaining budget still passes. With allowance 4
        // and budget 10, pages with 4, 4 and 3 errors leave 6, then 2, and the third page fails
        // although 3 is within the page allowance.
        if (wrapped || allowance < e[d] || budget < e[d]) {
            EvtLogF(kBitFailPage, (int)b, (int)page, skt, (int)e[d], (int)m_ErrBitsAllowedInPage[0]);
            result = (u16)(result | (1u << d));
        } else {
            dbgprintf(kBitPassPage, (int)b, (int)page, skt, (int)e[d]);
            result = (u16)(result & ~(1u << d));
        }
        // The budget is charged even when the page already failed on its own allowance. Once it
        // reaches 0, every later page of the block with a counted error fails on that socket.
        if (budget < e[d]) {
            EvtLogF(kBitFailBlock, (int)b, (int)page, skt, (int)e[d], (int)budget);
            budget = 0;
        } else {
            budget -= e[d];
        }
    }
    const u32 sector_allowance = m_nandapi_p->ErrBitsAllowedPerSector;
    // The sector counts are filled only on the hardware path; with counts given they stay zero and
    // cannot exceed the allowance. This check can only add failures, also for a socket the page
    // check has just passed.
    if (table && sector_allowance != 0) {
        u32 nsec = m_MainWords * m_DataWidth / 8 / 512;
        // Main area in 512-byte sectors, capped at the rows of the array: 1024 words of 16 bits
        // give 4 sectors.
        if (nsec > 16) nsec = 16;
        for (u32 d = 0; d < 4; ++d)
            for (u32 j = 0; j < nsec; ++j)
                if (sectors[j][d] > sector_allowance) {
                    EvtLogF(kBitFailSector, (int)b, (int)page, (int)j, (int)BadBlockMgr::SocketNumChange(d + 1),
                            (int)sectors[j][d], (int)sector_allowance);
                    result = (u16)(result | (1u << d));
                    // One log line per socket is enough, so the scan stops at its first bad
                    // sector.
                    break;
                }
    }
    return result;
}

// ---------------------------------------------------------- standard engine

int StdNand::Verify_Std(ImagePageInfo& info) {
    dbgprintf(kVerifyBlk, (int)info.first_block, (int)(info.first_block + info.num_blocks - 1));
    const u32 limit =
        CurrentOp(m_flashapi_p) == kOpVerify ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const u32 end = RequestEnd(info, limit);
    StdNandOps::DutStateGuard duts(this);
    CeLow();
    int r = 0;
    for (u32 b = info.first_block; r == 0 && b < end; ++b) {
        if (!m_flashapi_p->BlockSelectedGet(1, (u32)(b + m_BlockOffset))) continue;
        if (m_flashapi_p->AbortRequested()) {
            r = 1;
            break;
        }
        u32 phys[4] = {b, b, b, b}, dieblocks[4], dies[4];
        BlockNumTranslate(b, phys, dieblocks, dies);
        // The ECC state is set per block, before any page is read, because VerifyBlock_Std asks
        // the same question to decide whether the spare words are compared.
        SetChipECC(QueryExpOnChipECCState((int)b));
        for (u32 d = 0; d < DieCount() && r == 0; ++d)
            if (CheckDieExist(d, dies) && SwitchToDie(d, dies) && VerifyBlock_Std(info, b, dieblocks) != 0) r = 11;
    }
    // The reset runs after a failure or an abort too. If it fails, its 11 replaces the abort's 1.
    if (ResetDevice() != 0) r = 11;
    return r;
}

// Starts the page read and returns 0 once data can be read. The locked variant, for large-page
// chips only, keeps interrupts out from the first command to the confirm. The lock is released on
// the error path as well, and before the wait, so interrupts are not held off for the whole read
// time.
int StdNand::VerifyReadSetup(u32 b, u32* dieblocks, u32 p, bool int_lock) {
    if (!int_lock || !LargePage()) return ReadPageSetup(b, dieblocks, p);
    const u32 key = IntLock();
    if (BlkAddSet(CMD_READ, false, b, dieblocks, p, m_read_timeout, false) != 0) {
        IntUnlock(key);
        return 1;
    }
    CmdWrite(CMD_READ_CONFIRM);
    IntUnlock(key);
    if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, (int)DeviceAddrCompute(b, p), true) != 0) return 2;
    CmdWrite(CMD_READ);
    if (Opt1() & DevOpt::kOpt1ReadConfirmAgain) CmdWrite(CMD_READ_CONFIRM);
    IdleLoop(10);
    return 0;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& info, u32 b, u32* dieblocks) {
    VerifyAllowancesSet(b);
    // VerifyAllowancesSet gives all four sockets the same budget, so index 0 speaks for all. This
    // engine accepts only budgets of 0x0FFFFFFF and above, which stand for no limit here; a
    // smaller one raises error 552.
    const u32 block_limit = m_DutErrBitsLeft[0];
    if (block_limit < 0x0FFFFFFFu) {
        dbgprintf("%s", kBlockLimitNeedsFPGA);
        Raise(552, __LINE__, kBlockLimitNotSupported);
    }
    const bool ecc = QueryExpOnChipECCState((int)b) != 0;
    const u8 unmapped = UnmappedDutMask(dieblocks);
    u32 ablocks[4];
    AddressBlocks(dieblocks, ablocks);
    const bool lock = (Opt3() & DevOpt::kOpt3VerifySetupIntLocked) != 0;
    int r = 0;
    for (u32 p = 0; p < m_PagesPerBlock && r == 0; ++p) {
        const u32 n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        const u32 words = ComparedWords(n, ecc, m_SpareWords);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        const u8 live = PageLiveMask(info, b, p, unmapped, mode, data);
        if (live == 0) continue;
        // The socket set is narrowed for this page only. Each way out of the page sets 0xFF again,
        // so the next page starts with every socket.
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            continue;
        }
        if (VerifyReadSetup(b, ablocks, p, lock) != 0)
            r = 2;
        else if (mode == BadBlockMgr::DATA_MODE_COMMON)
            r = PageVerifyGang(b, p, data[0], words);
        else if (mode == BadBlockMgr::DATA_MODE_PER_DUT)
            r = PageVerifySet(b, p, data, words);
        if (live != 0xF) SetDutsState(0xFF);
    }
    // The optional die reset also runs after a failed page, but its own error counts only when the
    // block had none.
    if ((Opt2() & DevOpt::kOpt2DieResetAfterVerify) && ResetDie() != 0 && r == 0) r = 11;
    return r;
}

// Compares one page on all sockets at once and counts each socket's differing bits. Counting stops
// for a socket once it passes limit, so a count above limit means "too many", not the page's
// total. pos holds the last word counted, which for such a socket is the word where it went over.
u16 StdNand::PageCompareCount(const u8* data, u32 words, u32 limit, u32 counts[4], u32 pos[4]) {
    for (u32 d = 0; d < 4; ++d) counts[d] = pos[d] = 0;
    u16 over = 0;
    const bool wide = m_DataWidth == 16;
    const u32 bus = wide ? 0xFFFF : 0xFF;
    const u16* data16 = reinterpret_cast<const u16*>(data);
    // Repeated compares up to the next word where a socket differs; only
    // those words are looked at socket by socket.
    for (u32 i = 0; i < words; ++i) {
        u16 m = 0;
        // The repeated compare returns how many words it took, the differing one included.
        // Starting at 10 with a difference at word 14 it returns 5, so i becomes 14 and the loop
        // goes on at 15. The return must be at least 1, or i would not advance.
        i += (wide ? RegWriteReadRep16(CmpValueReg(), GangPort(), data16 + i, words - i, &m, true)
                   : RegWriteReadRep16(CmpValueReg(), GangPort(), data + i, words - i, &m, true)) - 1;
        const u16 v = wide ? data16[i] : data[i];
        if ((m & 0xF) == 0) continue;
        for (u32 d = 0; d < 4; ++d) {
            if (!(m & (1u << d)) || counts[d] > limit) continue;
            // The socket's own register is read before the next gang access, while it still
            // belongs to word i. The bus mask drops the upper byte on 8-bit chips.
            counts[d] += BitsDiffer(RegRead16(m_DutReadReg[d]) & bus, v & bus);
            pos[d] = i;
            if (counts[d] > limit) over = (u16)(over | (1u << d));
        }
    }
    return over;
}

int StdNand::PageVerifyGang(u32 b, u32 p, u8* data, u32 n) {
    CmpMaskSet(m_BusCompMask);
    const u32 a = m_ErrBitsAllowedInPage[1];
    u32 counts[4], pos[4];
    u16 mask;
    if (a > 0) {
        // Every socket's count comes from the compare itself.
        PageCompareCount(data, n, a, counts, pos);
        int c[4];
        // Without the clamp a count above the int range would turn negative, and
        // ProcessVerifyBitFail skips counts that are not positive.
        for (u32 d = 0; d < 4; ++d) c[d] = counts[d] > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)counts[d];
        mask = ProcessVerifyBitFail(b, p, 0, c);
    } else {
        // With no allowance a single wrong bit fails the socket, so the plain buffer compare
        // decides and no bits are counted.
        mask = m_DataWidth == 16 ? m_nandapi_p->DataCompareBuff16(reinterpret_cast<const u16*>(data), n)
                                 : m_nandapi_p->DataCompareBuff8(data, n);
    }
    mask = (u16)(mask & 0xF);
    if (mask == 0) return 0;
    const int go_on = MisCompare(AlgorithmTypes::VERIFY, (u8)mask, DeviceAddrCompute(b, p), CmpValueGet());
    if (a > 0)
        for (u32 d = 0; d < 4; ++d)
            if (mask & (1u << d)) EvtLogF(kDutErrorBitsGang, (int)d, (int)counts[d], (int)pos[d], (int)b, (int)p);
    // MisCompare's answer decides: 0 stops the verify with 11, anything else carries on, so a page
    // that was reported but accepted returns 0.
    return go_on == 0 ? 11 : 0;
}

int StdNand::PageVerifySet(u32 b, u32 p, u8** data, u32 n) {
    CmpMaskSet(m_BusCompMask);
    const u32 a = m_ErrBitsAllowedInPage[1];
    const RegAddr mode_reg = m_flashapi_p->FpgaRegAddrGet(FpgaReg::kNandMode);
    const bool wide = m_DataWidth == 16;
    const u32 bus = wide ? 0xFFFF : 0xFF;
    const u16 filler = (u16)bus;
    u32 c[4] = {0, 0, 0, 0};
    u32 pos[4] = {0, 0, 0, 0};
    // The whole page is compared first; each socket is then judged once,
    // with all its bit errors of the page, and reported at the word where it
    // went over its allowance.
    for (u32 w = 0; w < n; ++w) {
        u16 v[4];
        for (u32 d = 0; d < 4; ++d) {
            if (data[d] == nullptr)
                v[d] = filler;
            else
                v[d] = wide ? reinterpret_cast<const u16*>(data[d])[w] : data[d][w];
            RegWrite16(m_DutDataReg[d], v[d]);
        }
        const u16 saved = RegRead16(mode_reg);
        // The per-socket compare is switched on for this one gang read, which fetches the word
        // from every chip and returns the mismatch mask. The saved mode is put back at once so
        // that other gang accesses work as before.
        RegWrite16(mode_reg, (u16)(saved | FpgaReg::kNandModePerDutCompare));
        const u16 m = GangRead();
        RegWrite16(mode_reg, saved);
        for (u32 d = 0; d < 4; ++d) RegWrite16(m_DutDataReg[d], 0);
        if ((m & 0xF) == 0) continue;
        for (u32 d = 0; d < 4; ++d) {
            // Once a socket is over the allowance its position is frozen. With allowance 0 that is
            // its first wrong word.
            if (!(m & (1u << d)) || c[d] > a) continue;
            c[d] += BitsDiffer(RegRead16(m_DutReadReg[d]) & bus, v[d] & bus);
            pos[d] = w;
        }
    }
    int counts[4];
    for (u32 d = 0; d < 4; ++d) counts[d] = c[d] > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)c[d];
    u16 f = (u16)(ProcessVerifyBitFail(b, p, 0, counts) & 0xF);
    if (f == 0) return 0;
    if (a > 0)
        for (u32 d = 0; d < 4; ++d)
            if (f & (1u << d)) EvtLogF(kDutErrorBitsSet, (int)d, (int)c[d], (int)pos[d], (int)b, (int)p);
    // One report per failing word position, in page order.
    while (f != 0) {
        u32 w = 0xFFFFFFFFu;
        for (u32 d = 0; d < 4; ++d)
            if ((f & (1u << d)) && pos[d] < w) w = pos[d];
        u8 group = 0;
        for (u32 d = 0; d < 4; ++d)
            if ((f & (1u << d)) && pos[d] == w) group = (u8)(group | (1u << d));
        f = (u16)(f & ~group);
        if (MisCompare(AlgorithmTypes::VERIFY, group, DeviceAddrCompute(b, p) + w, 0) == 0) return 11;
    }
    return 0;
}

// --------------------------------------------------------- sequencer engine

void StdNand::GenerateDevAddr(u32* dieblocks, u32 page, u32 addr[5]) {
    // For a style above 7 addr is left as the caller filled it.
    if (m_AleStyle > 7) return;
    for (u32 i = 0; i < 5; ++i) addr[i] = 0;
    // Each entry of addr is one address cycle, with socket d's byte at bits 8 * d. The column
    // cycles, one or two by style, stay 0. With 64 pages per block, page 5 of block 3 is row 197,
    // so index 1 contributes 0xC500 to the first row cycle.
    const u32 first_row = m_AleStyle <= 1 ? 1 : 2;
    for (u32 d = 0; d < 4; ++d) {
        const u32 row = page + dieblocks[d] * m_PagesPerBlock;
        for (u32 k = 0; k < 3; ++k) addr[first_row + k] |= ((row >> (8 * k)) & 0xFF) << (8 * d);
    }
}

int StdNand::Verify_SM(ImagePageInfo& info) {
    // A step of 0 counts as 1, which avoids a division by zero. 128 pages with a step of 4 give
    // 32, and VerifyBlock_SM then compares pages 0 to 31.
    const u32 pages = m_PagesPerBlock / (m_VerifyStep ? m_VerifyStep : 1);
    const u32 op = CurrentOp(m_flashapi_p);
    const u32 limit = op == kOpVerify ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const u32 end = RequestEnd(info, limit);
    dbgprintf(kVerifySMBlk, (int)info.first_block, (int)end - 1);
    if (pages != m_PagesPerBlock) dbgprintf(kVerifySMPages, (int)pages);
    if (info.first_block >= end) return 0;
    // The sequencer compared pages while programming them only where the
    // program pass says so; every other block is verified here.
    const bool after_program = m_bVerifyAfterProg && op == kOpVerifyAfterProgram;
    if (after_program) {
        // If every selected block was already compared, the request ends before the sequencer is
        // touched. One selected block outside the compared range is enough to enter the main loop,
        // which then skips the compared blocks one by one.
        bool all = true;
        for (u32 b = info.first_block; all && b < end; ++b)
            if (m_flashapi_p->BlockSelectedGet(1, (u32)(b + m_BlockOffset)) && !ComparedRangeHas(b)) all = false;
        if (all) {
            dbgprintf(kSkipSeparateVerify, StdNandText::kSetVerifyAfterProg);
            return 0;
        }
    }
    StdNandOps::DutStateGuard duts(this);
    StdNandOps::SequencerGuard seq(m_nandapi_p);
    int r = ResetDevice() != 0 ? 6 : 0;
    if (m_flashapi_p->AbortRequested()) r = 1;
    GangRead();
    CeLow();
    m_nandapi_p->SM_Clear();
    m_nandapi_p->SM_SetSwitchMask(2, 1);
    CmpMaskSet(m_BusCompMask);
    for (u32 b = info.first_block; r == 0 && b < end; ++b) {
        if (!m_flashapi_p->BlockSelectedGet(1, (u32)(b + m_BlockOffset))) continue;
        if (m_flashapi_p->AbortRequested()) {
            r = 1;
            break;
        }
        if (after_program && ComparedRangeHas(b)) continue;
        u32 phys[4] = {b, b, b, b}, dieblocks[4], dies[4];
        BlockNumTranslate(b, phys, dieblocks, dies);
        // The switch mask is lifted while the processor sets the ECC state itself and put back
        // before the sequencer works again. The per-socket compare in VerifyBlock_SM does the
        // same.
        m_nandapi_p->SM_ResetSwitchMask();
        SetChipECC(QueryExpOnChipECCState((int)b));
        m_nandapi_p->SM_SetSwitchMask(2, 1);
        for (u32 d = 0; d < DieCount() && r == 0; ++d)
            if (CheckDieExist(d, dies) && SwitchToDie(d, dies) && VerifyBlock_SM(info, b, dieblocks) != 0) r = 11;
    }
    m_nandapi_p->SM_ResetSwitchMask();
    if (ResetDevice() != 0) r = 11;
    return r;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& info, u32 b, u32* dieblocks) {
    VerifyAllowancesSet(b);
    const u32 pages = m_PagesPerBlock / (m_VerifyStep ? m_VerifyStep : 1);
    const bool ecc = QueryExpOnChipECCState((int)b) != 0;
    const u8 unmapped = UnmappedDutMask(dieblocks);
    u32 ablocks[4];
    AddressBlocks(dieblocks, ablocks);
    // Pages alternate between the two halves of the page RAM. Page 0 is loaded into one half and
    // started; page 1 goes into the other half while page 0 is compared, then page 0 is collected
    // and page 1 started.
    bool half = false;
    bool pending = false;  // a compare the sequencer is running (on every socket)
    u32 pend_page = 0;
    int r = 0;
    for (u32 p = 0; p < pages && r == 0; ++p) {
        const u32 n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        const u32 words = ComparedWords(n, ecc, m_SpareWords);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        const u8 live = PageLiveMask(info, b, p, unmapped, mode, data);
        if (live == 0) continue;
        const bool common = mode == BadBlockMgr::DATA_MODE_COMMON;
        // As in programming: pipelined compares take every socket.
        const bool alone = !common || live != 0xF;
        // The running compare covers every socket, so it must be collected before the socket set
        // changes or the processor drives the chips.
        if (pending && alone) {
            pending = false;
            if ((r = SMVerifyCollect(b, pend_page)) != 0) break;
        }
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            continue;
        }
        u32 addr[5] = {0, 0, 0, 0, 0};
        GenerateDevAddr(ablocks, p, addr);
        m_nandapi_p->SM_SetNandAddr(addr, half);
        if (common) {
            // Loading comes before collecting the previous page, and this overlap is what saves
            // time. The copy takes a length in bytes, the compare below a number of bus words. The
            // previous result must be fetched before the next compare starts.
            m_nandapi_p->CopyData2BRAM(data[0], half, words * m_DataWidth / 8);
            if (pending) {
                pending = false;
                if ((r = SMVerifyCollect(b, pend_page)) != 0) break;
            }
            m_nandapi_p->SM_DataCompareBuff8(words, half, true);
            pending = true;
            pend_page = p;
            // A page on fewer sockets is collected at once, because all sockets are switched back
            // on below.
            if (alone) {
                pending = false;
                r = SMVerifyCollect(b, p);
            }
        } else if (mode == BadBlockMgr::DATA_MODE_PER_DUT) {
            m_nandapi_p->SM_ResetSwitchMask();
            if (ReadPageSetup(b, ablocks, p) != 0)
                r = 2;
            else
                r = PageVerifySet(b, p, data, words);
            m_nandapi_p->SM_SetSwitchMask(2, 1);
        }
        if (live != 0xF) SetDutsState(0xFF);
        half = !half;
    }
    // The last pipelined page is still outstanding when the loop ends; without this its errors
    // would go unreported.
    if (pending) {
        const int s = SMVerifyCollect(b, pend_page);
        if (r == 0) r = s;
    }
    return r;
}

// Fetches the result of the started compare. A nonzero mask is not yet a failure: the allowances
// may accept it, and the page then counts as good while its errors are charged to the budget.
int StdNand::SMVerifyCollect(u32 b, u32 page) {
    const u8 m = m_nandapi_p->SM_VerData_GetResult();
    if (m == 0) return 0;
    const u16 f = ProcessVerifyBitFail(b, page, m, nullptr);
    if (f == 0) return 0;
    dbgprintf(kVerifyFail, (int)b, (int)page);
    return MisCompare(AlgorithmTypes::VERIFY, DutsOf(f), DeviceAddrCompute(b, page), CmpValueGet()) == 0 ? 11 : 0;
}

void StdNand::GetDutsValue(u16 values[4]) {
    // The values are returned as the registers hold them; the compares above mask them to the bus
    // width themselves.
    for (u32 d = 0; d < 4; ++d) values[d] = RegRead16(m_DutReadReg[d]);
}

// ---------------------------------------------------------------------- read

int StdNand::Read(ImagePageInfo& info) {
    RequireInitialized(__LINE__);
    const u32 end = RequestEnd(info, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf(kReadBlk, (int)info.first_block, (int)end - 1);
    m_bReadSincePowerUp = 1;
    SwitchToDie(0);
    CeLow();
    StdNandOps::DutStateGuard duts(this);
    const RegAddr single = SingleSktBaseAddrGet();
    u16 read_dut = 1;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    theLM_Phapi.ActiveReadDUTGet(&read_dut);
    // Socket numbers 1 to 4 become indexes 0 to 3, and the mask keeps any other value inside the
    // four-entry arrays.
    const u32 rd = (u32)(read_dut - 1) & 3;
    const bool wide = m_DataWidth == 16;
    int r = 0;
    for (u32 b = info.first_block; r == 0 && b < end; ++b) {
        if (m_flashapi_p->AbortRequested()) {
            r = 1;
            break;
        }
        u32 phys[4] = {b, b, b, b}, dieblocks[4], dies[4];
        BlockNumTranslate(b, phys, dieblocks, dies);
        // The read socket has no block here: nothing is read for it.
        if (dieblocks[rd] == BadBlockMgr::BLOCK_UNMAPPED) continue;
        u32 ablocks[4];
        AddressBlocks(dieblocks, ablocks);
        for (u32 d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            for (u32 k = 0; k < m_PagesPerBlock && r == 0; ++k) {
                u32 n = m_bb_mgr_p->NumWordsReadPerPageGet(b, k);
                u8* dst = nullptr;
                m_bb_mgr_p->PageDataGetRead(b, k, dst, info);
                if (dst == nullptr) continue;
                // A destination inside the host's window never runs past its
                // end; one outside it is the scheme's own page buffer.
                const uintptr_t at = reinterpret_cast<uintptr_t>(dst);
                const uintptr_t beg = reinterpret_cast<uintptr_t>(info.beg_data_p);
                const uintptr_t last = reinterpret_cast<uintptr_t>(info.end_data_p);
                if (info.beg_data_p != nullptr && at >= beg && at <= last) {
                    // end_data_p is the last byte of the window, hence the + 1. With 1000 bytes
                    // left on a 16-bit bus, a page of 1056 words wants 2112 bytes and is cut to
                    // 500 words. The 64-bit products cannot overflow on a 32-bit build.
                    const u64 room = (u64)(last - at) + 1;
                    const u64 want = (u64)n * m_DataWidth / 8;
                    if (want > room) n = (u32)(room * 8 / m_DataWidth);
                }
                m_flashapi_p->ReadPhaseMark(1);
                const int s = ReadPageSetup(b, ablocks, k);
                // The second mark is sent before the result is looked at, so the marks stay paired
                // when the read fails.
                m_flashapi_p->ReadPhaseMark(2);
                if (s != 0) {
                    r = 12;
                    break;
                }
                if (wide) {
                    u16* out = reinterpret_cast<u16*>(dst);
                    // Each access to the same register fetches the chip's next word, so there must
                    // be exactly one per word, in order.
                    for (u32 i = 0; i < n; ++i) out[i] = RegRead16(single);
                } else {
                    for (u32 i = 0; i < n; ++i) dst[i] = (u8)(RegRead16(single) & 0xFF);
                }
            }
        }
    }
    if (r == 0 && m_pOTPInfo != nullptr) r = ReadOTP(info);
    m_flashapi_p->ReadPhaseMark(1);
    // The reset follows a failure or an abort too, and its own failure becomes 12, the read error
    // code.
    if (ResetDevice() != 0) r = 12;
    m_flashapi_p->ReadPhaseMark(2);
    // The scheme hears of new image data only when the blocks, the OTP area and the reset all
    // succeeded.
    if (r == 0) m_bb_mgr_p->NewImageDataNotify();
    return r;
}

// ------------------------------------------------------- security protection

// The chips have no security protection of their own: checking or reading it
// only selects the first die again and succeeds.
int StdNand::VerifySecProt() {
    SwitchToDie(0);
    return 0;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0);
    return 0;
}
