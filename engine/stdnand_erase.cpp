// NAND algorithm: erase and blank check. Erase walks the whole device die by
// die (bad blocks found at power-up sit out with their sockets switched off)
// or, where the scheme asks for it, the scheme's logical blocks. Blank check
// proves that the selected blocks read all ones, on the standard engine or
// the sequencer engine (which compares each page against a page RAM filled
// once with 0xFF).
#include <cstring>

#include "LM_Phapi.h"
#include "engine/devopts.h"
#include "engine/stdnand_ops.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "ose.h"
#include "stdnand.h"

using namespace StdNandOpText;
using StdNandOps::AddressBlocks;
using StdNandOps::DutsOf;

namespace {

// Sockets switched off around one block, switched on again when the block
// is done (also when a host error unwinds the erase).
class SocketsOff {
public:
    explicit SocketsOff(FlashProgAPI* api) : m_api(api) {}
    ~SocketsOff() { On(); }
    SocketsOff(const SocketsOff&) = delete;
    SocketsOff& operator=(const SocketsOff&) = delete;
    void Off(u32 dut) {
        m_api->SocketStateSet(4, StdNand::SocketOfDut(dut));
        m_mask = (u8)(m_mask | (1u << dut));
    }
    void On() {
        for (u32 d = 0; d < 4; ++d)
            if (m_mask & (1u << d)) m_api->SocketStateSet(1, StdNand::SocketOfDut(d));
        m_mask = 0;
    }
    u8 Mask() const { return m_mask; }

private:
    FlashProgAPI* m_api;
    u8 m_mask = 0;
};

// The image window a scheme that chooses the blank-checked sockets from its
// page data is asked with: two pages of 0xFF (only page 0 is asked), ending
// where the buffer ends.
class DisturbWindow {
public:
    DisturbWindow(FlashProgAPI* api, bool wanted, u32 page_bytes, u32 pages_per_block)
        : m_buf(api, wanted ? 2 * page_bytes : 0), m_page_bytes(page_bytes), m_ppb(pages_per_block) {
        std::memset(&m_info, 0, sizeof m_info);
        m_wanted = wanted;
        if (m_buf.get() == nullptr) return;
        std::memset(m_buf.get(), 0xFF, 2 * page_bytes);
        m_info.beg_data_p = m_buf.get();
        m_info.end_data_p = m_buf.get() + 2 * page_bytes - 1;
        m_info.num_blocks = 1;
        m_info.req_type = 0;
        m_info.stream_offset = ~(u64)0;
    }
    bool Wanted() const { return m_wanted; }
    bool Missing() const { return m_wanted && m_buf.get() == nullptr; }
    ImagePageInfo& For(u32 block) {
        const u64 first = (u64)block * m_ppb * m_page_bytes;
        m_info.first_block = block;
        m_info.beg_data_offset_lo = (u32)first;
        m_info.beg_data_offset_hi = (u32)(first >> 32);
        return m_info;
    }
    void Release() { m_buf.Free(); }

private:
    StdNandOps::HostBuffer m_buf;
    u32 m_page_bytes;
    u32 m_ppb;
    bool m_wanted = false;
    ImagePageInfo m_info;
};

}  // namespace

// --------------------------------------------------------------------- erase

int StdNand::Erase() {
    RequireInitialized(__LINE__);
    SwitchToDie(0);
    // Erased blocks no longer hold what a program pass compared.
    ComparedRangeClear();
    if ((Opt3() & DevOpt::kOpt3EraseUsingScheme) || m_bb_mgr_p->NeedBBMStyleErase()) return EraseUsingBBM();
    return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
    dbgprintf("%s", kEraseFullDevice);
    const u32 k = m_bb_mgr_p->NumBlocksProgGet();
    CeHigh();
    int r = 0;
    for (u32 die = 0; die < DieCount() && r == 0; ++die) {
        SwitchToDie(die, nullptr);
        const NandDieInfo& info = m_DieInfo_p[die];
        for (u32 b = info.first_block; b <= info.last_block && r == 0; ++b) {
            if (b < k && !m_flashapi_p->BlockSelectedGet(0, (u32)(b + m_BlockOffset))) continue;
            if (m_flashapi_p->AbortRequested()) {
                r = 1;
                break;
            }
            SocketsOff off(m_flashapi_p);
            if (m_BBHandlingType != 0) {
                for (u32 d = 0; d < 4; ++d)
                    if (IsBlockBad(d, b) && m_flashapi_p->SocketStateGet((u16)SocketOfDut(d)) == 1) off.Off(d);
            }
            u32 dieblocks[4], phys[4] = {b, b, b, b};
            BlockNumTranslate(b, nullptr, dieblocks, nullptr);
            // A failing erase is a failure whenever the host stops, also when
            // a bad block's socket sat this block out.
            if (EraseBlock(b, dieblocks, phys) != 0) r = 10;
            off.On();
        }
    }
    if ((Opt2() & DevOpt::kOpt2ResetAfterErase) && ResetDevice() != 0 && r == 0) r = 10;
    SwitchToDie(0);
    return r;
}

int StdNand::EraseUsingBBM() {
    dbgprintf("%s", kEraseUsingBBM);
    StdNandOps::DutStateGuard duts(this);
    CeLow();
    const u32 k = m_bb_mgr_p->NumBlocksProgGet();
    int r = 0;
    for (u32 b = 0; b < k && r == 0; ++b) {
        if (!m_flashapi_p->BlockSelectedGet(0, (u32)(b + m_BlockOffset))) continue;
        if (m_flashapi_p->AbortRequested()) {
            r = 1;
            break;
        }
        u32 phys[4] = {b, b, b, b}, dieblocks[4], dies[4];
        BlockNumTranslate(b, phys, dieblocks, dies);
        const u8 unmapped = UnmappedDutMask(dieblocks);
        u32 ablocks[4];
        AddressBlocks(dieblocks, ablocks);
        for (u32 d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            // Sockets without a block for b sit it out.
            const u8 active = (u8)(ActiveDUTMaskGet() & 0xF);
            const bool off = (active & unmapped) != 0;
            if (off && !SetDutsState(active & ~unmapped)) {
                SetDutsState(0xFF);
                continue;
            }
            if (EraseBlock(b, ablocks, phys) != 0) r = 10;
            if (off) SetDutsState(0xFF);
        }
    }
    if ((Opt2() & DevOpt::kOpt2ResetAfterErase) && ResetDevice() != 0 && r == 0) r = 10;
    return r;
}

int StdNand::EraseBlock(u32 b, u32* dieblocks, u32*) {
    // At least one status read: a poll count of 0 never passes a block
    // unlooked, nor counts down from 0.
    u32 polls = m_devparms_p->erase_timeout;
    if (polls == 0) polls = 1;
    CeHigh();
    CeLow();
    if (BlkAddSet(CMD_ERASE, false, b, dieblocks, 0, m_read_timeout, true) != 0) return 10;
    CmdWrite(CMD_ERASE_CONFIRM);
    IdleLoop(10);
    CmdWrite(CMD_STATUS);
    CmpValueSet((u16)(m_ReadyBit | 0x80));
    CmpMaskSet((u16)~(m_ReadyBit | 0x81));
    u16 m = 0;
    for (u32 i = 0; i < polls; ++i) {
        m = (u16)(GangRead() & 0xF);
        if (m == 0) break;
        IdleLoop(100);
    }
    if (m != 0) {
        dbgprintf(kEraseFail, (int)b, (int)dieblocks[0], (int)dieblocks[1], (int)dieblocks[2], (int)dieblocks[3]);
        if (MisCompare(AlgorithmTypes::ERASE, (u8)m, DeviceAddrCompute(b, 0), (u16)(m_ReadyBit | 0x80)) == 0)
            return 10;
    }
    if (!(Opt2() & DevOpt::kOpt2ResetAfterErase) && ResetDie() != 0) return 10;
    return 0;
}

// --------------------------------------------------------------- blank check

int StdNand::BlankCheck() {
    RequireInitialized(__LINE__);
    SwitchToDie(0);
    int r = ((Opt3() & DevOpt::kOpt3ForceStdEngine) || !m_nandapi_p->SpeedUpInstalled()) ? BlankCheck_Std()
                                                                                          : BlankCheck_SM();
    if (r != 0) return r;
    if (m_pOTPInfo != nullptr && (r = BlankCheckOTP()) != 0) return r;
    if (ResetDevice() != 0) return 3;
    return 0;
}

int StdNand::BlankBlockSetup(u32 b, ImagePageInfo* window, u8* live, u32* ablocks, u32* dies) {
    if (!m_flashapi_p->BlockSelectedGet(1, (u32)(b + m_BlockOffset))) return -1;
    if (m_flashapi_p->AbortRequested()) return 1;
    *live = 0xF;
    if (window != nullptr) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, 0, mode, data, *window);
        *live = (u8)(CheckDutlife(mode, data) & 0xF);
        if (*live == 0) return -1;
    }
    u32 phys[4] = {b, b, b, b}, dieblocks[4];
    BlockNumTranslate(b, phys, dieblocks, dies);
    *live = LiveWithoutUnmapped(*live, UnmappedDutMask(dieblocks));
    if (*live == 0) return -1;
    if (*live != 0xF && !SetDutsState(*live)) {
        SetDutsState(0xFF);
        return -1;
    }
    AddressBlocks(dieblocks, ablocks);
    return 0;
}

int StdNand::BlankCheck_Std() {
    dbgprintf("%s", kBlankCheckStd);
    DisturbWindow window(m_flashapi_p, m_bb_mgr_p->BBMDisturbBlankCheck(), m_PageBytes, m_PagesPerBlock);
    if (window.Missing()) Raise(553, __LINE__, kNoEnoughMemory);
    StdNandOps::DutStateGuard duts(this);
    const u32 k = m_bb_mgr_p->NumBlocksProgGet();
    SwitchToDie(0);
    CeLow();
    const u32 words = m_MainWords + m_SpareWords;
    int r = 0;
    for (u32 b = 0; b < k && r == 0; ++b) {
        u8 live = 0xF;
        u32 ablocks[4], dies[4];
        const int go = BlankBlockSetup(b, window.Wanted() ? &window.For(b) : nullptr, &live, ablocks, dies);
        if (go < 0) continue;
        if (go > 0) {
            r = 1;
            break;
        }
        for (u32 d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            for (u32 p = 0; p < m_PagesPerBlock && r == 0; ++p) {
                if (ReadPageSetup(b, ablocks, p) != 0) {
                    r = 3;
                    break;
                }
                CmpMaskSet(m_BusCompMask);
                CmpValueSet(0xFFFF);
                // Every word is compared; a socket is reported once per page,
                // at the first word that is not blank.
                u8 reported = 0;
                for (u32 w = 0; w < words; ++w) {
                    const u8 m = (u8)(GangRead() & 0xF & ~reported);
                    if (m == 0) continue;
                    reported = (u8)(reported | m);
                    if (MisCompare(AlgorithmTypes::BLANK_CHECK, m, DeviceAddrCompute(b, p) + w, 0xFFFF) == 0) {
                        r = 3;
                        break;
                    }
                }
            }
        }
        if (live != 0xF) SetDutsState(0xFF);
    }
    const int reset = ResetDevice();
    window.Release();
    return reset != 0 ? 12 : r;
}

int StdNand::BlankCheck_SM() {
    dbgprintf("%s", kBlankCheckSM);
    const u32 k = m_bb_mgr_p->NumBlocksProgGet();
    DisturbWindow window(m_flashapi_p, m_bb_mgr_p->BBMDisturbBlankCheck(), m_PageBytes, m_PagesPerBlock);
    if (window.Missing()) Raise(553, __LINE__, kNoEnoughMemory);
    const u32 pages = m_PagesPerBlock / (m_VerifyStep ? m_VerifyStep : 1);
    if (pages != m_PagesPerBlock) dbgprintf(kBlankCheckSMPages, (int)pages);
    int r = ResetDevice() != 0 ? 3 : 0;
    if (m_flashapi_p->AbortRequested()) r = 1;
    if (r != 0) {
        window.Release();
        return r;
    }
    StdNandOps::DutStateGuard duts(this);
    StdNandOps::SequencerGuard seq(m_nandapi_p);
    for (int pass = 0; pass < 2; ++pass) {
        GangRead();
        CeLow();
        m_nandapi_p->SM_Clear();
        m_nandapi_p->SM_SetSwitchMask(2, 1);
        CmpMaskSet(m_BusCompMask);
        if (pass == 0) {
            StdNandOps::HostBuffer ones(m_flashapi_p, m_PageBytes + 10);
            if (ones.get() == nullptr) {
                m_nandapi_p->SM_ResetSwitchMask();
                window.Release();
                Raise(553, __LINE__, kNoEnoughMemory);
            }
            std::memset(ones.get(), 0xFF, m_PageBytes + 10);
            m_nandapi_p->CopyData2BRAM(ones.get(), false, m_PageBytes);
            // The processor reads the port again in the second set-up.
            m_nandapi_p->SM_ResetSwitchMask();
        }
    }
    const u32 words = m_MainWords + m_SpareWords;
    for (u32 b = 0; b < k && r == 0; ++b) {
        u8 live = 0xF;
        u32 ablocks[4], dies[4];
        const int go = BlankBlockSetup(b, window.Wanted() ? &window.For(b) : nullptr, &live, ablocks, dies);
        if (go < 0) continue;
        if (go > 0) {
            r = 1;
            break;
        }
        for (u32 d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            for (u32 p = 0; p < pages; ++p) {
                u32 addr[5] = {0, 0, 0, 0, 0};
                GenerateDevAddr(ablocks, p, addr);
                m_nandapi_p->SM_SetNandAddr(addr, false);
                m_nandapi_p->SM_DataCompareBuff8(words, false, true);
                const u8 m = m_nandapi_p->SM_VerData_GetResult();
                if (m == 0) continue;
                dbgprintf(kBlankCheckFail, (int)b, (int)p);
                if (MisCompare(AlgorithmTypes::BLANK_CHECK, DutsOf(m), DeviceAddrCompute(b, p), 0xFFFF) == 0) {
                    r = 3;
                    break;
                }
            }
        }
        if (live != 0xF) SetDutsState(0xFF);
    }
    m_nandapi_p->SM_ResetSwitchMask();
    const int reset = ResetDevice();
    window.Release();
    return reset != 0 ? 3 : r;
}
