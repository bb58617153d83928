// NAND algorithm: programming. The host's program request for a run of
// logical blocks, the first-request work after each power-up, the standard
// engine (the processor drives every NAND cycle) and the sequencer engine
// (the FPGA sequencer writes page p from one half of its page RAM while the
// processor prepares page p + 1 in the other), the program status checks, the
// free-page analysis and the pre-programmed blocks.
//
// Status pipelining: the status of a page that every socket took is read
// when the next page is about to be addressed, under the page's own address.
// A page still unread when its block ends stays pending across blocks of the
// same die; it is read before the die changes and at the end of the pass
// (ProgStatusCheck). A page that some sockets sit out (no data for them, or
// no block for them) is read at once, with its own sockets, before they are
// all switched on again; so every socket's choice of the next page is made
// against all of the job's sockets.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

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
using StdNandOps::RequestEnd;

namespace {

inline bool MapBit(const u8* map, u64 bit) { return (map[bit / 8] >> (bit % 8)) & 1; }
inline void MapSet(u8* map, u64 bit) { map[bit / 8] = (u8)(map[bit / 8] | (1u << (bit % 8))); }
inline void MapClear(u8* map, u64 bit) { map[bit / 8] = (u8)(map[bit / 8] & ~(1u << (bit % 8))); }

bool AllErased(const u8* p, u32 bytes) {
    for (u32 i = 0; i < bytes; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------------ request

int StdNand::Program(ImagePageInfo& info) {
    RequireInitialized(__LINE__);
    SwitchToDie(0);
    const bool first = (m_FirstOpFlags & 1) != 0;
    if (first) ComparedRangeClear();
    if (first && m_BlocksToMarkResult == 0) WriteNewBadBlocks();
    if (ResetDevice() != 0) return 6;
    CeLow();
    if (first) {
        u32 fill = 0;
        SettingGet(kSetFillBadBlockZero, &fill);
        if (m_bb_mgr_p->FillBadBlocksWithZeros()) fill = 1;
        if (fill == 1) FillBadBlock();
        u32 type = 0;
        if (SettingGet(StdNandText::kSetBBHandlingType, &type) && type == 88) MarkBadBlock();
        const int r = PreProgVeriBlocks();
        if (r != 0) return r;
    }
    int r;
    if ((Opt3() & DevOpt::kOpt3ForceStdEngine) || !m_nandapi_p->SpeedUpInstalled())
        r = Program_Std(info);
    else if (IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr) && info.req_type == IMAGE_REQ_STREAMABLE)
        r = PV_QS(info, AlgorithmTypes::PROGRAM);
    else
        r = Program_SM(info);
    if (r == 0 && m_pOTPInfo != nullptr) r = ProgramOTP(info);
    if (r == 0 && ResetDevice() != 0) r = 6;
    m_FirstOpFlags = (u8)(m_FirstOpFlags & ~1u);
    return r;
}

// ---------------------------------------------------------- standard engine

int StdNand::Program_Std(ImagePageInfo& info) {
    dbgprintf(kProgramBlk, (int)info.first_block, (int)(info.first_block + info.num_blocks - 1));
    const u32 end = RequestEnd(info, m_bb_mgr_p->NumBlocksProgGet());
    StdNandOps::DutStateGuard duts(this);
    m_ProgPending = 0;
    m_ProgBySequencer = 0;
    int r = ResetDevice() != 0 ? 6 : 0;
    CeLow();
    m_bImageMarkCheckDone = 0;
    for (u32 b = info.first_block; r == 0 && b < end; ++b) {
        if (m_flashapi_p->AbortRequested()) {
            r = 1;
            break;
        }
        if (!m_flashapi_p->BlockSelectedGet(1, (u32)(b + m_BlockOffset))) continue;
        u32 phys[4] = {b, b, b, b}, dieblocks[4], dies[4];
        BlockNumTranslate(b, phys, dieblocks, dies);
        for (u32 d = 0; d < 4; ++d) m_ProgPhys[d] = phys[d];
        SetChipECC(QueryExpOnChipECCState((int)b));
        ComparedRangeUpdate(b, false);
        for (u32 d = 0; d < DieCount(); ++d) {
            if (!CheckDieExist(d, dies)) continue;
            // A page of another die still unread is read on its own die.
            if (DieCount() > 1 && m_ProgPending && (r = ProgStatusCheck()) != 0) break;
            if (SwitchToDie(d, dies) && ProgramBlock_Std(info, b, dieblocks) != 0) {
                r = 6;
                break;
            }
        }
    }
    // The last page written is read in every case; a failure of it counts
    // only when nothing else ended the pass.
    const int s = ProgStatusCheck();
    if (r == 0) r = s;
    if (ResetDevice() != 0) r = 6;
    if (r == 0) m_bImageMarkCheckDone = 1;
    return r;
}

void StdNand::ImageMarkPageCheck(const ImagePageInfo& info, u32 b, u32 p, u32 n, u8** data,
                                 BadBlockMgr::DATA_MODE_E mode, u8 live) {
    bool mark_page = false;
    for (int j = 0; j < GetBBMarkPages((int)b) && !mark_page; ++j) mark_page = (u32)GetRealBBMarkPage((int)b, j) == p;
    if (!mark_page) return;

    // A page of the data file lies in the window; any other page is one the
    // scheme built (its tables and headers), whose bytes the data file's
    // mark rules do not apply to.
    const std::less<const u8*> before;
    auto from_image = [&](const u8* q) {
        return q != nullptr && !before(q, info.beg_data_p) && !before(info.end_data_p, q);
    };
    const bool per_dut = mode == BadBlockMgr::DATA_MODE_PER_DUT;
    u8* image[4] = {nullptr, nullptr, nullptr, nullptr};
    const u8 sockets = (u8)((live == 0xF ? ActiveDUTMaskGet() : live) & 0xF);
    for (u32 d = 0; d < 4; ++d) {
        u8* q = per_dut ? data[d] : data[0];
        if (from_image(q)) {
            image[d] = q;
            continue;
        }
        if (q == nullptr || !(sockets & (1u << d)) || m_ProgPhys[d] >= m_DevBlocks) continue;
        if (m_SchemeMarkBlocks_p == nullptr) {
            m_SchemeMarkBlocks_p = new (std::nothrow) u8[m_DevBlocks];
            if (m_SchemeMarkBlocks_p == nullptr) continue;
            std::memset(m_SchemeMarkBlocks_p, 0, m_DevBlocks);
        }
        m_SchemeMarkBlocks_p[m_ProgPhys[d]] |= (u8)(1u << d);
    }
    if (m_bImageMarkCheckDone) return;
    u16* desc = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark())
        desc = m_bb_mgr_p->GetSpecialBBmark();
    else if (m_DataWidth == 16 && n < 1024)
        desc = DefaultBBMarkDescriptor();
    CheckImageBadBlkmark(n, image, mode, b, p, desc);
}

int StdNand::ProgramBlock_Std(ImagePageInfo& info, u32 b, u32* dieblocks) {
    CheckBlockFreePages(info, b);
    const u8 unmapped = UnmappedDutMask(dieblocks);
    u32 ablocks[4];
    AddressBlocks(dieblocks, ablocks);
    int r = 0;
    for (u32 p = 0; p < m_PagesPerBlock && r == 0; ++p) {
        if (SkipPageAsFree(b, p)) continue;
        const u32 n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        const u8 live = PageLiveMask(info, b, p, unmapped, mode, data);
        if (live == 0) continue;
        if (m_bCheckBBMarkInData) ImageMarkPageCheck(info, b, p, n, data, mode, live);
        // The page written before: its status (it took every socket).
        if ((r = ProgStatusCheck()) != 0) break;
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            continue;
        }
        if (BlkAddSet(CMD_PROGRAM, false, b, ablocks, p, m_devparms_p->program_timeout, false) != 0) {
            if (live != 0xF) SetDutsState(0xFF);
            return 2;
        }
        if (mode == BadBlockMgr::DATA_MODE_COMMON)
            PageProgramGang(data[0], n);
        else
            PageProgramSet(data, n);
        CmdWrite(CMD_PROGRAM_CONFIRM);
        IdleLoop(10);
        m_ProgPending = 1;
        m_ProgPendingLive = live;
        m_ProgPendingBlk = b;
        m_ProgPendingPage = p;
        for (u32 d = 0; d < 4; ++d) m_ProgPendingDieBlocks[d] = dieblocks[d];
        // A page that some sockets sat out is read at once, with its own
        // sockets, which are then all switched on again.
        if (live != 0xF || (Opt1() & DevOpt::kOpt1ProgStatusAtOnce)) r = ProgStatusCheck();
    }
    return r;
}

void StdNand::PageProgramSet(u8** data, u32 words) {
    // A socket without data sits the page out (it is switched off); its data
    // register carries the erased value, never a read through a null pointer.
    const u16 filler = m_DataWidth == 16 ? 0xFFFF : 0x00FF;
    for (u32 w = 0; w < words; ++w) {
        u16 v[4];
        for (u32 d = 0; d < 4; ++d) {
            if (data[d] == nullptr)
                v[d] = filler;
            else if (m_DataWidth == 16)
                v[d] = reinterpret_cast<const u16*>(data[d])[w];
            else
                v[d] = data[d][w];
        }
        PerDutCycle(v, false);
    }
}

// --------------------------------------------------------- sequencer engine

int StdNand::Program_SM(ImagePageInfo& info) {
    const u32 end = RequestEnd(info, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf(kProgramSMBlk, (int)info.first_block, (int)end - 1);
    if (info.first_block >= end) return 0;
    StdNandOps::DutStateGuard duts(this);
    StdNandOps::SequencerGuard seq(m_nandapi_p);
    m_ProgPending = 0;
    const int r0 = ResetDevice();
    CeLow();
    const bool aborted = m_flashapi_p->AbortRequested();
    GangRead();
    m_nandapi_p->SM_Clear();
    m_nandapi_p->SM_SetInterleavedVerify(m_bVerifyAfterProg != 0);
    CmpMaskSet(m_BusCompMask);
    int r = aborted ? 1 : (r0 != 0 ? 6 : 0);
    for (u32 b = info.first_block; r == 0 && b < end; ++b) {
        if (m_flashapi_p->AbortRequested()) {
            r = 1;
            break;
        }
        if (!m_flashapi_p->BlockSelectedGet(1, (u32)(b + m_BlockOffset))) continue;
        u32 phys[4] = {b, b, b, b}, dieblocks[4], dies[4];
        BlockNumTranslate(b, phys, dieblocks, dies);
        for (u32 d = 0; d < 4; ++d) m_ProgPhys[d] = phys[d];
        m_nandapi_p->SM_ResetSwitchMask();
        SetChipECC(QueryExpOnChipECCState((int)b));
        bool compared = true;
        for (u32 d = 0; d < DieCount(); ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            m_SMBlockCompared = 0;
            if (ProgramBlock_SM(info, b, dieblocks) != 0) {
                r = 6;
                compared = false;
                break;
            }
            if (!m_SMBlockCompared) compared = false;
        }
        ComparedRangeUpdate(b, compared);
    }
    m_nandapi_p->SM_ResetSwitchMask();
    const int s = ProgStatusCheck();
    if (r == 0) r = s;
    if (ResetDevice() != 0) r = 6;
    return r;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, u32 b, u32* dieblocks) {
    CheckBlockFreePages(info, b);
    const bool interleaved = m_bVerifyAfterProg != 0;
    if (interleaved) VerifyAllowancesSet(b);
    m_nandapi_p->SM_SetSwitchMask(2, 1);
    const u8 unmapped = UnmappedDutMask(dieblocks);
    u32 ablocks[4];
    AddressBlocks(dieblocks, ablocks);
    bool half = false;
    bool pending = false;  // a page the sequencer is writing (on every socket)
    u32 pend_page = 0;
    bool compared = interleaved;
    int r = 0;
    for (u32 p = 0; p < m_PagesPerBlock && r == 0; ++p) {
        if (SkipPageAsFree(b, p)) {
            compared = false;
            continue;
        }
        const u32 n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        const u8 live = PageLiveMask(info, b, p, unmapped, mode, data);
        if (live == 0) {
            compared = false;
            continue;
        }
        if (m_bCheckBBMarkInData) ImageMarkPageCheck(info, b, p, n, data, mode, live);
        const bool common = mode == BadBlockMgr::DATA_MODE_COMMON;
        // Pipelined pages take every socket. A page that some sockets sit
        // out, or that the processor writes, first lets the running page
        // finish, and is finished itself before the sockets come back.
        const bool alone = !common || live != 0xF;
        if (pending && alone) {
            pending = false;
            if ((r = SMProgCollect(b, dieblocks, pend_page)) != 0) break;
        }
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            compared = false;
            continue;
        }
        u32 addr[5] = {0, 0, 0, 0, 0};
        GenerateDevAddr(ablocks, p, addr);
        m_nandapi_p->SM_SetNandAddr(addr, half);
        if (common) {
            m_nandapi_p->CopyData2BRAM(data[0], half, n * m_DataWidth / 8);
            if (pending) {
                pending = false;
                if ((r = SMProgCollect(b, dieblocks, pend_page)) != 0) break;
            }
            m_nandapi_p->SM_DataWriteBuff8(n, half);
            pending = true;
            pend_page = p;
            if (alone) {
                pending = false;
                r = SMProgCollect(b, dieblocks, p);
            }
        } else {
            // Per-socket data: the processor writes the page and reads its
            // status itself; the sequencer does not compare it.
            compared = false;
            m_nandapi_p->SM_ResetSwitchMask();
            if (BlkAddSet(CMD_PROGRAM, false, b, ablocks, p, m_devparms_p->program_timeout, false) != 0) {
                r = 2;
            } else {
                PageProgramSet(data, n);
                CmdWrite(CMD_PROGRAM_CONFIRM);
                IdleLoop(10);
                if (BusyWait((int)m_devparms_p->program_timeout, AlgorithmTypes::PROGRAM,
                             (int)DeviceAddrCompute(b, p), true) != 0) {
                    r = 6;
                } else {
                    m_ProgBySequencer = 0;
                    r = GetProgResult(b, dieblocks, p);
                }
            }
            CmpMaskSet(m_BusCompMask);
            m_nandapi_p->SM_SetSwitchMask(2, 1);
        }
        if (live != 0xF) SetDutsState(0xFF);
        half = !half;
    }
    if (pending) {
        const int s = SMProgCollect(b, dieblocks, pend_page);
        if (r == 0) r = s;
    }
    m_nandapi_p->SM_ResetSwitchMask();
    m_SMBlockCompared = (r == 0 && compared) ? 1 : 0;
    return r;
}

int StdNand::SMProgCollect(u32 b, u32* dieblocks, u32 page) {
    m_ProgBySequencer = 1;
    int r = GetProgResult(b, dieblocks, page);
    m_ProgBySequencer = 0;
    if (r == 0 && m_bVerifyAfterProg) {
        // Interleaved verify: the sequencer compared the page it wrote.
        const u8 m = m_nandapi_p->SM_VerData_GetResult();
        if (m != 0) {
            const u16 f = ProcessVerifyBitFail(b, page, m, nullptr);
            if (f != 0) {
                dbgprintf(kVerifyFail, (int)b, (int)page);
                if (MisCompare(AlgorithmTypes::VERIFY, DutsOf(f), DeviceAddrCompute(b, page), CmpValueGet()) == 0)
                    r = 11;
            }
        }
    }
    return r;
}

// ------------------------------------------------------------ status checks

int StdNand::GetProgResult(u32 b, u32*, u32 page) {
    const u16 value = (u16)(m_ReadyBit | 0x80);
    const u16 mask = (u16)~(m_ReadyBit | 0x81);
    u16 m = 0;
    if (m_ProgBySequencer) {
        // The sequencer reports sockets that did not get ready; whether the
        // page programmed is in the chips' status, which the processor reads
        // once the sequencer is idle (the next page's data and address are
        // already in place, so the overlap is kept).
        m = DutsOf(m_nandapi_p->SM_ProgData_GetResult());
        m_nandapi_p->SM_ResetSwitchMask();
        CmpValueSet(value);
        CmpMaskSet(mask);
        CmdWrite(CMD_STATUS);
        m = (u16)(m | (GangRead() & 0xF));
        // The sequencer's own compares use the bus compare mask.
        CmpMaskSet(m_BusCompMask);
        m_nandapi_p->SM_SetSwitchMask(2, 1);
        if (m == 0) return 0;
    } else {
        CmpValueSet(value);
        CmpMaskSet(mask);
        IdleLoop(10 * m_uSdelayBusyPoll);
        CmdWrite(CMD_STATUS);
        // The status is read at least once: a time-out of 0 never reports
        // a page as programmed without looking.
        u32 passes = m_devparms_p->program_timeout;
        if (passes == 0) passes = 1;
        for (u32 i = 0; i < passes; ++i) {
            m = GangRead();
            if (m == 0) return 0;
            if (Opt3() & DevOpt::kOpt3RepeatCommands) CmdWrite(CMD_STATUS);
            IdleLoop(10);
        }
        m = (u16)(m & 0xF);
    }
    dbgprintf(kProgramFail, (int)b, (int)page);
    return MisCompare(AlgorithmTypes::PROGRAM, (u8)m, DeviceAddrCompute(b, page), value) == 0 ? 6 : 0;
}

int StdNand::ProgStatusCheck() {
    if (!m_ProgPending) return 0;
    m_ProgPending = 0;
    const u8 was = m_ProgBySequencer;
    m_ProgBySequencer = 0;
    const int r = GetProgResult(m_ProgPendingBlk, m_ProgPendingDieBlocks, m_ProgPendingPage);
    m_ProgBySequencer = was;
    if (m_ProgPendingLive != 0xF) SetDutsState(0xFF);
    return r;
}

// ------------------------------------------------------------ socket choice

u8 StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, u8** data) {
    if (mode == BadBlockMgr::DATA_MODE_COMMON) return data[0] != nullptr ? 0xFF : 0;
    u8 nulls = 0;
    for (u32 d = 0; d < 4; ++d)
        if (data[d] == nullptr) nulls = (u8)(nulls | (1u << d));
    if (nulls == 0) return 0xFF;
    if (nulls == 0xF) return 0;
    const u8 active = (u8)(ActiveDUTMaskGet() & 0xF);
    const u8 m = (u8)(active & ~nulls);
    return m == active ? 0xFF : m;
}

u8 StdNand::PageLiveMask(ImagePageInfo& info, u32 b, u32 p, u8 unmapped, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
    m_bb_mgr_p->PageDataGet(b, p, mode, data, info);
    return LiveWithoutUnmapped((u8)(CheckDutlife(mode, data) & 0xF), unmapped);
}

u8 StdNand::LiveWithoutUnmapped(u8 live, u8 unmapped) {
    if (live == 0 || (unmapped & 0xF) == 0) return live;
    const u8 active = (u8)(ActiveDUTMaskGet() & 0xF);
    const u8 m = (u8)((live == 0xF ? active : live) & active & ~unmapped);
    if (m == 0) return 0;
    return m == active ? 0xF : m;
}

// ---------------------------------------------------------- free-page skips

int StdNand::CheckBlockFreePages(ImagePageInfo& info, u32 b) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (m_pPageFreeStatus == nullptr || m_pBlockLastFreeSpaceBgnPage == nullptr || b >= m_ImgBlocks) return 1;
    // Every program of a block analyses its pages afresh: nothing from an
    // earlier power-up, device or image decides what is skipped now.
    const u64 base = (u64)b * m_PagesPerBlock;
    m_pBlockLastFreeSpaceBgnPage[b] = 0xFFFF;
    for (u32 p = 0; p < m_PagesPerBlock; ++p) {
        MapClear(m_pPageFreeStatus, base + p);
        const u32 n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, p, mode, data, info);
        if (mode == BadBlockMgr::DATA_MODE_COMMON && data[0] != nullptr && AllErased(data[0], n * m_DataWidth / 8))
            MapSet(m_pPageFreeStatus, base + p);
    }
    if (m_bSkipLastFreeSpace) {
        for (u32 p = m_PagesPerBlock; p > 0 && MapBit(m_pPageFreeStatus, base + p - 1); --p)
            m_pBlockLastFreeSpaceBgnPage[b] = (u16)(p - 1);
    }
    return 1;
}

bool StdNand::SkipPageAsFree(u32 b, u32 p) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return false;
    if (m_pPageFreeStatus == nullptr || m_pBlockLastFreeSpaceBgnPage == nullptr || b >= m_ImgBlocks ||
        p >= m_PagesPerBlock)
        return false;
    if (m_bSkipFreePages) return MapBit(m_pPageFreeStatus, (u64)b * m_PagesPerBlock + p);
    return p >= m_pBlockLastFreeSpaceBgnPage[b];
}

int StdNand::CheckPageFree(u8* data, u32 b, u32 p, u16 words) {
    if ((m_bSkipFreePages || m_bSkipLastFreeSpace) && m_pPageFreeStatus != nullptr && b < m_ImgBlocks &&
        p < m_PagesPerBlock && data != nullptr && AllErased(data, (u32)words * m_DataWidth / 8))
        MapSet(m_pPageFreeStatus, (u64)b * m_PagesPerBlock + p);
    return 1;
}

// ------------------------------------------------- interleaved-compare range

void StdNand::ComparedRangeClear() { m_ComparedBeg = m_ComparedEnd = 0; }

void StdNand::ComparedRangeUpdate(u32 b, bool compared) {
    const bool in = b >= m_ComparedBeg && b < m_ComparedEnd;
    if (compared) {
        if (in) return;
        if (b == m_ComparedEnd && m_ComparedEnd > m_ComparedBeg) {
            ++m_ComparedEnd;
        } else {
            m_ComparedBeg = b;
            m_ComparedEnd = b + 1;
        }
        return;
    }
    if (!in) return;
    if (b == m_ComparedBeg)
        ++m_ComparedBeg;
    else
        m_ComparedEnd = b;  // the blocks above b are verified again
}

bool StdNand::ComparedRangeHas(u32 b) const { return b >= m_ComparedBeg && b < m_ComparedEnd; }

// ---------------------------------------------------- pre-programmed blocks

bool StdNand::SectorPosGet(u32 s, u64* pos, u32* size) {
    *pos = 0;
    *size = 0;
    if (m_devsectors_p != nullptr) {
        if (s >= GetNumSectors()) return false;
        const DEVSECTORS& r = m_devsectors_p[s];
        *pos = r.first_byte;
        *size = r.last_byte - r.first_byte + 1;
        return true;
    }
    const DEVSECTORGROUPS* g = m_sector_groups_p;
    u64 before = 0;
    for (; g != nullptr && g->sector_count != 0 && g->sector_size != 0; ++g) {
        if (s < before + g->sector_count) {
            *pos = g->start + (u64)(s - before) * g->sector_size;
            *size = g->sector_size;
            return true;
        }
        before += g->sector_count;
    }
    return false;
}

int StdNand::PreProgVeriBlocks() {
    const u32 k = m_bb_mgr_p->GetNumBlocksPreProg();
    if ((i32)k <= 0) return 0;
    dbgprintf("%s", kPreProg);
    SwitchToDie(0);
    const char* prop = m_flashapi_p->JobPropertyGet(0x12);
    const u64 image_size = prop != nullptr ? std::strtoull(prop, nullptr, 10) : 0;
    const u32 block_bytes = m_PageBytes * m_PagesPerBlock;
    StdNandOps::HostBuffer win(m_flashapi_p, block_bytes);
    if (win.get() == nullptr) Raise(553, __LINE__, kNoEnoughMemory);
    ImagePageInfo w;
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = win.get();
    w.end_data_p = win.get() + block_bytes - 1;
    w.num_blocks = 1;
    w.req_type = 0;
    w.stream_offset = ~(u64)0;
    int r = 0;
    bool deselected = false;
    for (u32 i = 0; r == 0 && i < k && i < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
        u32 phys[4] = {0, 0, 0, 0};
        const i32 l = m_bb_mgr_p->GetPreProgBlock(i, phys);
        EvtLogF(kPreProgBlock, (int)l, (u32)image_size);
        if (l < 0) continue;
        u64 pos = 0;
        u32 size = 0;
        SectorPosGet((u32)l, &pos, &size);
        if (pos + size <= image_size) {
            if (!m_flashapi_p->BlockSelectedGet(1, (u32)((u64)l + m_BlockOffset))) continue;
            u64 offset;
            if (m_DataWidth % 8 != 0) {
                dbgprintf("%s", kPreProgWidth);
                offset = (u64)m_DataWidth * (pos / 8);
            } else {
                offset = pos * m_DataWidth / 8;
            }
            u8* dst = win.get();
            if (offset > 0xFFFFFFFFu || m_flashapi_p->ImageBufGet((u32)offset, &dst, block_bytes) < block_bytes) {
                win.Free();
                Raise(552, __LINE__, kImageBufGetFailed);
            }
            m_flashapi_p->BlockSelectedSet(1, (u32)((u64)l + m_BlockOffset), false);
            deselected = true;
            if (m_PreProgBlocks_p != nullptr) m_PreProgBlocks_p[i] = 1;
        } else {
            std::memset(win.get(), 0xFF, block_bytes);
        }
        if (m_flashapi_p->AbortRequested()) {
            r = 1;
            break;
        }
        const u64 first = (u64)(u32)l * block_bytes;
        w.first_block = (u32)l;
        w.beg_data_offset_lo = (u32)first;
        w.beg_data_offset_hi = (u32)(first >> 32);
        u32 dieblocks[4], dies[4];
        BlockNumTranslate(0xFFFFFFFFu, phys, dieblocks, dies);
        // The block's own marks are noted on the blocks it goes to.
        for (u32 d = 0; d < 4; ++d) m_ProgPhys[d] = phys[d];
        SetChipECC(QueryExpOnChipECCState(l));
        ComparedRangeUpdate((u32)l, false);
        m_ProgBySequencer = 0;
        for (u32 d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (ProgramBlock_Std(w, (u32)l, dieblocks) != 0 || ProgStatusCheck() != 0)
                r = 6;
            else if (VerifyBlock_Std(w, (u32)l, dieblocks) != 0)
                r = 11;
        }
    }
    if (deselected) m_flashapi_p->BlockSelectionCommit();
    win.Free();
    if (r != 0) return r;
    if ((r = ProgStatusCheck()) != 0) return r;
    SwitchToDie(0);
    if (ResetDevice() != 0) return 6;
    CeLow();
    return 0;
}

int StdNand::PreProgVeriBlocksFlagRestore() {
    if (m_bb_mgr_p == nullptr) return 0;
    u32 n = 0;
    bool changed = false;
    for (u32 i = 0; i < (n = m_bb_mgr_p->GetNumBlocksPreProg()); ++i) {
        u32 phys[4] = {0, 0, 0, 0};
        const i32 l = m_bb_mgr_p->GetPreProgBlock(i, phys);
        if (l >= 0 && (u32)l < m_ImgBlocks && m_PreProgBlocks_p != nullptr && m_PreProgBlocks_p[i] == 1) {
            m_flashapi_p->BlockSelectedSet(1, (u32)((u64)l + m_BlockOffset), true);
            m_PreProgBlocks_p[i] = 0;
            changed = true;
        }
    }
    if (changed) m_flashapi_p->BlockSelectionCommit();
    return (int)n;
}
