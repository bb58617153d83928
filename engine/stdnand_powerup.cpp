// NAND algorithm: power-up (supplies, pins, reset, the repeated ID check, the
// power-on bad-block scan and its hand-over to the scheme), the host's ID
// check, power-down with its re-scan, and the sequencer parameters.
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "engine/devopts.h"
#include "engine/stdnand_text.h"
#include "ose.h"
#include "stdnand.h"

using namespace StdNandText;

namespace {

// Pins driven at power-up beside the parameter set's.
const u32 kPinWP = 0x0C;       // write protect (0 = protected)
const u32 kPinAdapter = 0xB3;  // adapter control pin
// The two adapters whose control pin 0xB3 is not driven.
const u32 kAdaptersWithoutB3[2] = {405, 406};

bool DrivesB3(u32 adapter) { return adapter != kAdaptersWithoutB3[0] && adapter != kAdaptersWithoutB3[1]; }

}  // namespace

// ------------------------------------------------------------ parameters

void StdNand::InitAPIParams(NAND_API_PARMS* parms) {
    *parms = NAND_API_PARMS{};
    const u32 cycles = AddressCycleCount();
    if (cycles == 0) Raise(552, __LINE__, kAleStyleInvalid);
    parms->PageSize = m_PageWords;
    parms->NumAddrBytes = cycles;
    parms->BusWidth = m_DataWidth;
    parms->WaitStates = m_SeqOption;
    parms->TwoByteReadCmd = LargePage() ? 1 : 0;
    parms->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

void StdNand::SequencerPinsInit() {
    if (m_nandapi_p->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_nandapi_p->SetFPGADefaults();
        m_nandapi_p->SM_InitNandParameters(&parms);
    }
    m_nandapi_p->InitPins(m_pinCE, m_pinWE, m_pinRE, m_pinALE, m_pinCLE);
}

void StdNand::SocketListAppend(char* text, size_t cap, u8 mask) const {
    size_t len = std::strlen(text);
    for (int d = 3; d >= 0; --d)
        if ((mask & (1u << d)) && len < cap)
            len += (size_t)std::snprintf(text + len, cap - len, kSocketItem, (int)SocketOfDut((u32)d));
}

void StdNand::RequireInitialized(u16 line) const {
    if (!m_bSchemeReady || m_nandapi_p == nullptr) Raise(32, line, kNotInitialized);
}

// ----------------------------------------------------------------- power-up

int StdNand::PowerUp() {
    dbgprintf(kPowerUp);
    RequireInitialized(__LINE__);
    SetUpPrePowerUp();
    FlashProgAPI* host = m_flashapi_p;
    const DEVPARMS& p = *m_devparms_p;
    if (Opt3() & DevOpt::kOpt3Supply3First) {
        host->Supply3Set(p.supply3, 0);
        host->Supply1Set(p.supply1, 0);
    } else {
        host->Supply1Set(p.supply1, 0);
        host->Supply3Set(p.supply3, 0);
    }
    host->Supply2Set(p.supply2, 1);
    const int r = SetUpPostPowerUp();
    m_QSStreamPos = ~(u64)0;
    return r;
}

int StdNand::SetUpPrePowerUp() {
    dbgprintf(kSetUpPrePowerUp);
    FlashProgAPI* host = m_flashapi_p;
    m_DisabledDutMask = 0;
    m_FirstOpFlags = 0xFF;
    m_ChipECCState = 0xF0;
    for (auto& a : m_DutErrBitsLeft) a = 0xFFFFFFFFu;
    m_bPowerUpScanDone = 0;
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    SequencerPinsInit();
    if (host->PinAvailable(m_pinSE)) host->PinLevelSet(m_pinSE, 0, 0, 0);
    host->PinLevelSet(kPinWP, 0, 0, 0);
    if (DrivesB3(m_devparms_p->adapter)) host->PinLevelSet(kPinAdapter, 0, 0, 0);
    CeHigh();
    return 0;
}

namespace {

// What a power-up that does not complete must not leave behind: the
// snapshot it took (the next power-up would take it for a leak) and sockets
// the algorithm itself switched off.
struct PowerUpRollback {
    StdNand* nand;
    u8** snapshot;
    bool taken = false;
    bool done = false;
    ~PowerUpRollback() {
        if (done) return;
        if (taken) {
            delete[] * snapshot;
            *snapshot = nullptr;
        }
        nand->SetDutsState(0xFF);
    }
};

}  // namespace

int StdNand::SetUpPostPowerUp() {
    dbgprintf(kSetUpPostPowerUp);
    FlashProgAPI* host = m_flashapi_p;
    IdleLoop(10000);
    SwitchToDie(0);
    host->PinLevelSet(kPinWP, 1, 0, 0);
    if (DrivesB3(m_devparms_p->adapter)) host->PinLevelSet(kPinAdapter, 0, 0, 0);
    CeHigh();
    host->PowerStateSet(1);
    delay(10);

    PowerUpRollback rollback{this, &m_PowerUpSnapshot_p};
    if (ResetDevice() != 0) Raise(553, __LINE__, kErrResetDie);
    if (!m_bSafetyIDCheckOff) IDCheckLoop(256);  // failing sockets have been reported
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0) Raise(553, __LINE__, kErrBadBlockMemUpdate);
    m_bPowerUpScanDone = 1;
    if (m_SchemeMarkBlocks_p != nullptr) std::memset(m_SchemeMarkBlocks_p, 0, m_DevBlocks);

    const int r = m_bb_mgr_p->GetBlocksToMarkBad(m_BlocksToMarkCount, m_BlocksToMarkList, m_PageBuf_p, &m_MarkPage);
    m_BlocksToMarkResult = r;
    if (r != 2) {
        if (m_PowerUpSnapshot_p != nullptr) Raise(553, __LINE__, kErrMemoryLeak);
        u8* snap = new (std::nothrow) u8[m_DevBlocks];
        if (snap == nullptr) Raise(553, __LINE__, kNoMemSnapshot);
        std::memcpy(snap, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        m_PowerUpSnapshot_p = snap;
        rollback.taken = true;
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }

    m_bb_mgr_p->NewDevicesNotify();
    for (u32 b = 0; b < m_DevBlocks; ++b) {
        const u8 mask = m_PrimaryBadBlockInfo_p[b];
        if (mask != 0 && m_bb_mgr_p->ReportBadBlock(mask, b) != 0) Raise(553, __LINE__, kErrReportBadBlock);
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify()) Raise(553, __LINE__, kErrBadBlocksRead);
    if (ResetDevice() != 0) Raise(553, __LINE__, kErrResetDie);
    rollback.done = true;
    return PreProgVeriBlocksFlagRestore();
}

// ----------------------------------------------------------------- ID check

void StdNand::ReadIDStart(u16 maker) {
    const u16 zero[4] = {0, 0, 0, 0};
    CeLow();
    if (Opt3() & DevOpt::kOpt3RepeatCommands) {
        CmdWrite(CMD_READ_ID);
        m_nandapi_p->AddrWriteSet(zero);
        CmpValueSet(maker);
    }
    CmdWrite(CMD_READ_ID);
    m_nandapi_p->AddrWriteSet(zero);
}

int StdNand::IDCheck() {
    dbgprintf(kIDCheck);
    RequireInitialized(__LINE__);
    SwitchToDie(0);
    bool pass = true;
    for (u32 die = 0; die < DieCount() && pass; ++die) {
        SwitchToDie(die);
        const u16 maker = m_devparms_p->maker_id;
        ReadIDStart(maker);
        CmpValueSet(maker);
        CmpMaskSet(m_BusCompMask);
        u16 m = GangRead();
        if (m != 0 && MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, maker) == 0) pass = false;
        if (pass) {
            const u16 dev = m_devparms_p->device_id;
            CmpValueSet(dev);
            m = GangRead();
            if (m != 0 && MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, dev) == 0) return 0;
        }
        for (u32 k = 0; pass && k < m_ExtraIDCount; ++k) {
            CmpValueSet(m_ExtraIDs[k]);
            m = GangRead();
            if (m != 0 && MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0xED00 + k, m_ExtraIDs[k]) == 0) return 0;
        }
    }
    if (ResetDevice() != 0) return 0;
    return pass ? 1 : 0;
}

int StdNand::IDCheckLoop(int count) {
    EvtLogF(kIDCheckLoopCount, count);
    const u16 zero[4] = {0, 0, 0, 0};
    SwitchToDie(0);
    CmpMaskSet(m_BusCompMask);
    bool pass = true;
    for (u32 die = 0; die < DieCount() && pass; ++die) {
        SwitchToDie(die);
        for (int rep = 0; rep < count && pass; ++rep) {
            CeLow();
            if (Opt3() & DevOpt::kOpt3RepeatCommands) {
                CmdWrite(CMD_READ_ID);
                m_nandapi_p->AddrWriteSet(zero);
            }
            CmdWrite(CMD_READ_ID);
            m_nandapi_p->AddrWriteSet(zero);
            m_nandapi_p->SetDataPins((rep % 2 == 0) ? 0xFFFF : 0x0000, true);
            // Set for every repetition: a die reset in between leaves the
            // busy-wait's mask (ready bit only) in the register.
            CmpMaskSet(m_BusCompMask);
            u16 id = m_devparms_p->maker_id;
            CmpValueSet(id);
            u16 m = GangRead();
            if (m == 0) {
                id = m_devparms_p->device_id;
                CmpValueSet(id);
                m = GangRead();
            }
            if (m != 0) {
                char text[128];
                std::snprintf(text, sizeof text, "%s", kIDCheckLoopFailed);
                SocketListAppend(text, sizeof text, (u8)m);
                EvtLog(text);
                if (MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, id) == 0) pass = false;
            }
            if ((Opt2() & DevOpt::kOpt2DieResetAfterIdCheck) && ResetDie() != 0) pass = false;
            CeHigh();
        }
    }
    CeHigh();
    if (ResetDevice() != 0) pass = false;
    return pass ? 1 : 0;
}

// --------------------------------------------------------------- power-down

namespace {

// The job's scan state is dropped however power-down ends, so that the
// next power-up starts clean.
struct PowerDownCleanup {
    u8* primary;
    u8* secondary;
    u32 blocks;
    u8** snapshot;
    u8** scheme_marks;
    u8* page;
    u32 page_bytes;
    ~PowerDownCleanup() {
        if (primary) std::memset(primary, 0, blocks);
        if (secondary) std::memset(secondary, 0, blocks);
        delete[] * snapshot;
        *snapshot = nullptr;
        delete[] * scheme_marks;
        *scheme_marks = nullptr;
        if (page) std::memset(page, 0xFF, page_bytes);
    }
};

}  // namespace

int StdNand::PowerDown() {
    dbgprintf(kPowerDown);
    RequireInitialized(__LINE__);
    FlashProgAPI* host = m_flashapi_p;
    {
        PowerDownCleanup cleanup{m_PrimaryBadBlockInfo_p,
                                 m_SecondaryBadBlockInfo_p,
                                 m_DevBlocks,
                                 &m_PowerUpSnapshot_p,
                                 &m_SchemeMarkBlocks_p,
                                 m_PageBuf_p,
                                 m_PageBytes};
        SwitchToDie(0);
        ResetDevice();
        // Without a finished power-up scan there is nothing to compare with:
        // an all-zero table would fail every healthy socket with a bad block.
        const bool scanned = m_bPowerUpScanDone != 0;
        m_bPowerUpScanDone = 0;
        if (scanned && m_bCheckBBMarkInData && !host->AbortRequested() &&
            BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
            if (m_BlocksToMarkResult == 1 || (m_BlocksToMarkResult != 2 && m_bReadSincePowerUp))
                AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
            m_bReadSincePowerUp = 0;
            const u16 active = ActiveDUTMaskGet();
            u8 collected = 0;
            for (u32 b = 0; b < m_DevBlocks; ++b) {
                const u8 was = m_PrimaryBadBlockInfo_p[b];
                const u8 now = m_SecondaryBadBlockInfo_p[b];
                // A mark a scheme's own page wrote is no new bad block.
                const u8 own = m_SchemeMarkBlocks_p != nullptr ? m_SchemeMarkBlocks_p[b] : 0;
                const u8 diff = (u8)((was ^ now) & active & ~own);
                if (diff == 0) continue;
                EvtLogF(kInconsistentBB, (int)b, (unsigned)was, (unsigned)now);
                collected |= diff;
            }
            if (collected != 0) MisCompare(AlgorithmTypes::READ, collected, 0, 0);
        }
    }
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_BlocksToMarkCount, m_BlocksToMarkList);
    CeHigh();
    host->PinLevelSet(kPinWP, 0, 0, 0);
    IdleLoop(1000);
    host->PowerStateSet(0);
    host->Supply1Set(0, 0);
    host->Supply2Set(0, 0);
    host->Supply3Set(0, 1);
    if (m_nandapi_p->SpeedUpInstalled()) m_nandapi_p->QS_Reset();
    return 0;
}
