// NAND algorithm: the Flux-Stride engine. On a Flux-Stride FPGA the host
// streams the image straight into the FPGA page RAM (the controller's stream
// loader) and the sequencer programs, compares or blank-checks every page of
// common data from there; the processor only writes the address slot, starts
// the page and keeps the stream's books. Pages with per-socket data go
// through the processor as in the other engines, while their share of the
// stream passes by unused.
//
// The stream and the request: page (b, p) of the request is the k-th page of
// the stream, k = (b - first block) x pages per block + p, whether or not
// block b is selected, so every block always meets its own image bytes. The
// loader is kept one page ahead of the sequencer: before page k starts, the
// bytes through page k are loaded, and while it runs the processor asks for
// page k + 1 (within the block). Loads are whole 512-byte units.
//
// Page pipeline: the processor sets up page k + 1 (its address slot in the
// other slot, its data check) while the sequencer works on page k, then
// collects page k's result and, for a program, reads the chips' status with
// the sockets that took the page, and only then starts page k + 1.
//
// A run that starts at another stream position than the last one is a first
// pass: it sets the loader's length registers with every page, and when it
// stops early it still streams the rest of its range through the page RAM,
// so the host's stream is consumed as on a full pass.
#include <cstring>
#include <exception>

#include "LM_Phapi.h"
#include "engine/devopts.h"
#include "engine/stdnand_ops.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_qstext.h"
#include "ose.h"
#include "stdnand.h"

using namespace StdNandQsText;
using StdNandOps::AddressBlocks;
using StdNandOps::DutsOf;
using StdNandOps::RequestEnd;

namespace {

const u32 kOpVerify = 13;
const u32 kUnitBytes = 512;
const u8 kPseudoFill = 0xDE;
const u32 kPseudoRun = 8;  // a run of this many fill bytes marks an unbuilt page

// Stream halves: the host fills the current half before a run; the run's
// counters start there.
const u32 kHalfBytes = 0x2000;

bool FillRun(const u8* p) {
    for (u32 i = 0; i < kPseudoRun; ++i)
        if (p[i] != kPseudoFill) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------- one run

struct StdNand::QsRun {
    QsRun(StdNand& nand, ImagePageInfo& window, DEV_OP_E operation)
        : s(nand), info(window), op(operation), api(nand.m_nandapi_p), host(nand.m_flashapi_p) {}

    int Go();

private:
    // Closes the run's brackets when a host error unwinds it: wrap mode off,
    // 16 units per load, the bus and the page RAM back to the processor and
    // every socket the run switched off on again. Where the host's stream
    // stands is not known then: the next run seeks.
    class EndGuard {
    public:
        explicit EndGuard(QsRun& r) : m_r(r), m_unwinding(std::uncaught_exceptions()) {}
        ~EndGuard() {
            if (std::uncaught_exceptions() <= m_unwinding) return;
            m_r.api->SM_ResetSwitchMask();
            m_r.api->QS_MassStorageSetAddrWrapMode(false);
            m_r.api->SD_MassStorageSetNumPages(16);
            m_r.s.SetDutsState(0xFF);
            m_r.s.m_QSStreamPos = ~(u64)0;
        }
        EndGuard(const EndGuard&) = delete;
        EndGuard& operator=(const EndGuard&) = delete;

    private:
        QsRun& m_r;
        int m_unwinding;
    };

    // Gives the probe's pseudo page back when a host error unwinds the probe.
    class PseudoGuard {
    public:
        PseudoGuard(StdNand& s, ImagePageInfo& p) : m_s(s), m_p(p) {}
        ~PseudoGuard() { m_s.DestroyPseudoImagePageInfo(m_p); }
        PseudoGuard(const PseudoGuard&) = delete;
        PseudoGuard& operator=(const PseudoGuard&) = delete;

    private:
        StdNand& m_s;
        ImagePageInfo& m_p;
    };

    u64 PageIndex(u32 b, u32 p) const { return (u64)(b - info.first_block) * s.m_PagesPerBlock + p; }
    // Pages of the request's stream (none when it has no blocks).
    u64 StreamPages() const { return end > info.first_block ? PageIndex(end, 0) : 0; }
    u32 ReadAddr(u64 k) const { return (u32)((read0 + k * s.m_PageBytes) % NANDHardwareAPI::QS_PAGE_RAM_SIZE); }
    // The bytes through stream page k - 1 are required; loads what is missing.
    void Require(u64 pages, bool drain);
    // After a whole block: the loader holds exactly what the pages needed.
    void FillLevelCheck();
    // Per block.
    int Block(u32 b);
    int BlockPages(u32 b, u32* dieblocks);
    void PassOver(u32 b);
    // Page data as the scheme gives it now; checks that common data is the
    // streamed image and that per-socket pages are the scheme's own.
    void PageData(u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data);
    void Probe(u32 b, u32 p);
    // The sockets that take a page, as a mask of all four DUTs (0xF: all):
    // those with data and a block of their own.
    static u8 Wanted(BadBlockMgr::DATA_MODE_E mode, u8** data, u8 unmapped);
    // The chips' program status with the sockets that took the page; DUT mask
    // of the failing sockets. bus: the sequencer holds the bus now.
    u8 StatusFail(bool bus);
    // Result of the page the sequencer ran; 0 or the failure result.
    int Collect(u32 b, u32 page);
    // Reports failing sockets straight to the host, after the debug line of a
    // failed page (final_page: the page the block ended with); 0 or the
    // failure result.
    int Report(u32 b, u32 page, u8 duts, bool final_page);
    int PerDutPage(u32 b, u32 p, u32* ablocks, u8** data, u32 words);
    void Drain(u64 from);

    StdNand& s;
    ImagePageInfo& info;
    DEV_OP_E op;
    NANDHardwareAPI* api;
    FlashProgAPI* host;
    const char* name = nullptr;
    int fail = 0;
    u32 end = 0;
    u64 start = 0;
    bool first_pass = false;
    u64 loaded = 0, required = 0;  // page-RAM bytes asked of the loader / needed by the pages
    u64 required_pages = 0;        // stream pages covered by `required`
    u32 read0 = 0;                 // page-RAM address of stream page 0
    u64 units = 0;                 // 512-byte units loaded in this run
    u32 skipped_words = 0;         // words not compared at the end of each page
    u64 consumed = 0;              // stream pages the walk has gone past
};

void StdNand::QsRun::Require(u64 pages, bool drain) {
    while (required_pages < pages) {
        required += s.m_PageBytes;
        ++required_pages;
    }
    if (required <= loaded) return;
    const u64 u = (required - loaded + kUnitBytes - 1) / kUnitBytes;
    if (u == 0 || u > 0x7FFFFFFF) s.Raise(32, __LINE__, drain ? kNumPagesDrain : kNumPages);
    api->SD_MassStorageWaitDone();
    api->SD_MassStorageLoad((int)u);
    loaded += kUnitBytes * u;
    units += u;
}

void StdNand::QsRun::FillLevelCheck() {
    if (loaded != required) s.Raise(32, __LINE__, kFillLevel);
}

int StdNand::QsRun::Go() {
    switch (op) {
        case AlgorithmTypes::BLANK_CHECK:
            name = kNameBlank;
            fail = 11;
            break;
        case AlgorithmTypes::PROGRAM:
            name = kNameProgram;
            fail = 6;
            break;
        case AlgorithmTypes::VERIFY:
            name = kNameVerify;
            fail = 11;
            break;
        default:
            s.Raise(32, __LINE__, nullptr);
    }
    const u32* cur = host->CurrentOpGet();
    const u32 limit =
        (cur != nullptr && *cur == kOpVerify) ? s.m_bb_mgr_p->NumBlocksReadGet() : s.m_bb_mgr_p->NumBlocksProgGet();
    end = RequestEnd(info, limit);
    dbgprintf(kRuns, (int)info.first_block, (int)end - 1);

    start = info.stream_offset != ~(u64)0 ? info.stream_offset
                                           : ((u64)info.beg_data_offset_hi << 32 | info.beg_data_offset_lo);
    first_pass = start != s.m_QSStreamPos;
    EndGuard guard(*this);
    int l = 0, q = 0, unused = 0;
    s.QS_Seek(start, l, q, unused, read0);
    loaded = (u64)l;
    required = (u64)q;

    const int reset = s.ResetDevice();
    s.CeLow();
    const bool aborted = host->AbortRequested();
    if (info.first_block < end) {
        dbgprintf(kBlocks, name, (int)info.first_block, (int)end - 1);
        api->SM_Clear();
    }
    // A program here is a plain program: the sequencer does not compare it.
    api->SM_SetInterleavedVerify(false);
    // An abort asked for here is an abort (1), like on the other engines; only
    // a failed reset is a device failure (6).
    int r = reset != 0 ? 6 : (aborted ? 1 : 0);

    for (u32 b = info.first_block; r == 0 && b < end; ++b) {
        if (host->AbortRequested()) {
            r = 1;
            break;
        }
        r = Block(b);
    }

    if (first_pass && consumed < StreamPages()) {
        dbgprintf(kCalcCrc, name, (int)(info.first_block + consumed / s.m_PagesPerBlock), (int)end - 1);
        Drain(consumed);
    }

    api->SD_MassStorageWaitDone();
    api->QS_MassStorageSetAddrWrapMode(false);
    api->SD_MassStorageSetNumPages(16);
    api->SM_ResetSwitchMask();
    s.m_QSStreamPos = start;
    if (units > 0) {
        u64 state = 1, pos = start + kUnitBytes * units, extra = 0;
        host->MassStorageCtrl(2, &state, &pos, &extra);
    }
    if (r == 0) r = s.ProgStatusCheck();
    if (s.ResetDevice() != 0) r = 6;
    return r;
}

int StdNand::QsRun::Block(u32 b) {
    const u64 k0 = PageIndex(b, 0);
    if (!host->BlockSelectedGet(1, (u32)(b + s.m_BlockOffset))) {
        PassOver(b);
        return 0;
    }
    skipped_words = 0;
    if (op == AlgorithmTypes::VERIFY) {
        s.VerifyAllowancesSet(b);
        if (s.m_bb_mgr_p->QueryExpOnChipECCState((int)b) != 0) skipped_words = s.m_SpareWords;
    }
    u32 phys[4] = {b, b, b, b}, dieblocks[4], dies[4];
    s.BlockNumTranslate(b, phys, dieblocks, dies);
    s.SetChipECC(s.QueryExpOnChipECCState((int)b));
    int r = 0;
    for (u32 d = 0; d < s.DieCount() && r == 0; ++d) {
        if (!s.CheckDieExist(d, dies) || !s.SwitchToDie(d, dies)) continue;
        consumed = k0;
        r = BlockPages(b, dieblocks);
    }
    if (consumed < k0 + s.m_PagesPerBlock && r == 0) {
        // No die took the block: its bytes pass by.
        PassOver(b);
    }
    return r;
}

void StdNand::QsRun::PassOver(u32 b) {
    const u64 k0 = PageIndex(b, 0);
    for (u32 p = 0; p < s.m_PagesPerBlock; ++p) Require(k0 + p + 1, false);
    consumed = k0 + s.m_PagesPerBlock;
    FillLevelCheck();
}

int StdNand::QsRun::BlockPages(u32 b, u32* dieblocks) {
    const u64 k0 = PageIndex(b, 0);
    const u32 ppb = s.m_PagesPerBlock;
    s.GangRead();
    api->SM_SetSwitchMask(2, 0);
    s.CmpMaskSet(s.m_BusCompMask);
    Require(k0 + 1, false);
    const u8 unmapped = s.UnmappedDutMask(dieblocks);
    u32 ablocks[4];
    AddressBlocks(dieblocks, ablocks);
    bool half = false;
    bool pending = false;  // a page the sequencer runs
    u32 pend_page = 0;
    u8 cur_live = 0xF;
    int r = 0;
    u32 p = 0;
    for (; p < ppb && r == 0; ++p) {
        const u64 k = k0 + p;
        const u32 n = s.m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        if (n != s.m_PageWords) s.Raise(553, __LINE__, kPartialPage);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        PageData(b, p, mode, data);
        const bool common = mode == BadBlockMgr::DATA_MODE_COMMON;
        const u8 live = Wanted(mode, data, unmapped);
        u32 addr[5] = {0, 0, 0, 0, 0};
        s.GenerateDevAddr(ablocks, p, addr);
        api->SM_SetNandAddr(addr, half);
        if (pending) {
            pending = false;
            r = Collect(b, pend_page);
        }
        bool go = live != 0;
        if (go && live != cur_live) {
            api->SM_ResetSwitchMask();
            cur_live = live;
            if (!s.SetDutsState(live == 0xF ? 0xFF : live)) {
                s.SetDutsState(0xFF);
                cur_live = 0xF;
                go = false;
            }
            s.CmpMaskSet(s.m_BusCompMask);
            api->SM_SetSwitchMask(2, 0);
        }
        api->SD_MassStorageWaitDone();
        if (go && common) {
            api->QS_StartOp(op, n - skipped_words, ReadAddr(k), true, first_pass, half);
            pending = true;
            pend_page = p;
        } else if (go) {
            const int rp = PerDutPage(b, p, ablocks, data, n - skipped_words);
            if (r == 0) r = rp;
        }
        if (p + 1 < ppb) Require(k + 2, false);
        half = !half;
        consumed = k + 1;
    }
    if (pending) {
        // The page the block ended with; its result counts while nothing
        // else ended the block.
        const u8 m = api->SM_VerData_GetResult();
        const u8 st = op == AlgorithmTypes::PROGRAM ? StatusFail(true) : 0;
        if (r == 0) {
            u16 f = (u16)(m | st);
            if (f != 0 && op == AlgorithmTypes::VERIFY) f = s.ProcessVerifyBitFail(b, pend_page, f, nullptr);
            if (f != 0) r = Report(b, pend_page, DutsOf(f), true);
        }
    }
    if (cur_live != 0xF) {
        api->SM_ResetSwitchMask();
        s.SetDutsState(0xFF);
    }
    if (consumed == k0 + ppb) FillLevelCheck();
    api->SM_ResetSwitchMask();
    return r;
}

void StdNand::QsRun::PageData(u32 b, u32 p, BadBlockMgr::DATA_MODE_E& mode, u8** data) {
    s.m_bb_mgr_p->PageDataGet(b, p, mode, data, info);
    if (mode == BadBlockMgr::DATA_MODE_PER_DUT) {
        Probe(b, p);
        // The probe asked the scheme for the page again: what it handed out
        // before is no longer its page. The page is taken once more.
        for (u32 d = 0; d < 4; ++d) data[d] = nullptr;
        mode = BadBlockMgr::DATA_MODE_COMMON;
        s.m_bb_mgr_p->PageDataGet(b, p, mode, data, info);
        if (mode == BadBlockMgr::DATA_MODE_PER_DUT) return;
    }
    if (mode != BadBlockMgr::DATA_MODE_COMMON) s.Raise(553, __LINE__, nullptr);
    // Common data must be the window's own page: the sequencer takes the
    // page from the stream, never from the scheme.
    const u64 win = (u64)info.beg_data_offset_hi << 32 | info.beg_data_offset_lo;
    const u64 img = ((u64)b * s.m_PagesPerBlock + p) * s.m_PageBytes;
    const bool ok = img >= win && reinterpret_cast<uintptr_t>(data[0]) ==
                                      reinterpret_cast<uintptr_t>(info.beg_data_p) + (uintptr_t)(img - win);
    if (!ok) {
        dbgprintf("%s", kSpecialBBM);
        s.Raise(553, __LINE__, kBufMismatch);
    }
}

u8 StdNand::QsRun::Wanted(BadBlockMgr::DATA_MODE_E mode, u8** data, u8 unmapped) {
    u8 m = 0;
    for (u32 d = 0; d < 4; ++d)
        if (data[mode == BadBlockMgr::DATA_MODE_COMMON ? 0 : d] != nullptr) m = (u8)(m | (1u << d));
    return (u8)(m & ~unmapped & 0xF);
}

void StdNand::QsRun::Probe(u32 b, u32 p) {
    ImagePageInfo pseudo;
    s.CreatePseudoImagePageInfo(pseudo, (int)b, (int)p);
    bool incompatible = false;
    {
        PseudoGuard owner(s, pseudo);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_DUT;
        u8* probe[4] = {nullptr, nullptr, nullptr, nullptr};
        s.m_bb_mgr_p->PageDataGet(b, p, mode, probe, pseudo);
        // A page the scheme built itself carries none of the pseudo window's
        // fill at its start or its end.
        for (u32 d = 0; d < 4; ++d)
            if (probe[d] != nullptr && (FillRun(probe[d]) || FillRun(probe[d] + s.m_PageBytes - kPseudoRun)))
                incompatible = true;
    }
    if (incompatible) s.Raise(552, __LINE__, kNotCompatible);
}

u8 StdNand::QsRun::StatusFail(bool bus) {
    if (bus) api->SM_ResetSwitchMask();
    s.CmpValueSet((u16)(s.m_ReadyBit | 0x80));
    s.CmpMaskSet((u16)~(s.m_ReadyBit | 0x81));
    s.CmdWrite(CMD_STATUS);
    const u8 m = (u8)(s.GangRead() & 0xF);
    s.CmpMaskSet(s.m_BusCompMask);
    if (bus) api->SM_SetSwitchMask(2, 0);
    return m;
}

int StdNand::QsRun::Collect(u32 b, u32 page) {
    u16 f = api->SM_VerData_GetResult();
    if (op == AlgorithmTypes::PROGRAM) f = (u16)(f | StatusFail(true));
    if (f == 0) return 0;
    if (op == AlgorithmTypes::VERIFY) f = s.ProcessVerifyBitFail(b, page, f, nullptr);
    if (f == 0) return 0;
    return Report(b, page, DutsOf(f), false);
}

int StdNand::QsRun::Report(u32 b, u32 page, u8 duts, bool final_page) {
    dbgprintf(final_page ? kFinalFail : kFail, (int)b, (int)page);
    return host->SocketFailReport(op, duts, DeviceAddrCompute(b, page), 0) ? 0 : fail;
}

int StdNand::QsRun::PerDutPage(u32 b, u32 p, u32* ablocks, u8** data, u32 words) {
    api->SM_ResetSwitchMask();
    int r = 0;
    if (op == AlgorithmTypes::PROGRAM) {
        const u32 t = s.m_devparms_p->program_timeout;
        if (s.BlkAddSet(CMD_PROGRAM, false, b, ablocks, p, t, false) != 0) {
            r = 2;
        } else {
            s.PageProgramSet(data, words);
            s.CmdWrite(CMD_PROGRAM_CONFIRM);
            IdleLoop(10);
            if (s.BusyWait((int)t, AlgorithmTypes::PROGRAM, (int)DeviceAddrCompute(b, p), true) != 0) {
                r = fail;
            } else {
                const u8 m = StatusFail(false);
                if (m != 0) r = Report(b, p, m, false);
            }
        }
    } else if (op == AlgorithmTypes::VERIFY) {
        if (s.VerifyReadSetup(b, ablocks, p, false) != 0)
            r = 2;
        else
            r = s.PageVerifySet(b, p, data, words);
    }
    s.CmpMaskSet(s.m_BusCompMask);
    api->SM_SetSwitchMask(2, 0);
    return r;
}

void StdNand::QsRun::Drain(u64 from) {
    // The pages land in a page of the engine's own: the host's window is
    // only ever read.
    StdNandOps::HostBuffer page(host, s.m_PageBytes);
    if (page.get() == nullptr) s.Raise(553, __LINE__, StdNandOpText::kNoEnoughMemory);
    api->SM_ResetSwitchMask();
    const u32 ppb = s.m_PagesPerBlock;
    const u64 last = StreamPages();
    for (u64 k = from; k < last; ++k) {
        const u32 p = (u32)(k % ppb);
        Require(k + 1, true);
        if (p + 1 < ppb) Require(k + 2, true);
        api->SD_MassStorageWaitDone();
        api->QS_CopyBRAMBuffer(page.get(), s.m_PageBytes, ReadAddr(k), first_pass);
        if (p + 1 == ppb) FillLevelCheck();
    }
    consumed = last;
}

// ------------------------------------------------------------- entry

int StdNand::PV_QS(ImagePageInfo& info, DEV_OP_E op) {
    QsRun run(*this, info, op);
    return run.Go();
}

int StdNand::QS_Seek(u64 position, int& loaded, int& required, int&, u32& read_address) {
    m_nandapi_p->SD_MassStorageWaitDone();
    u64 state = 0, current = 0, extra = 0;
    m_flashapi_p->MassStorageCtrl(1, &state, &current, &extra);
    if (state != 1) Raise(552, __LINE__, nullptr);
    // The host's position is the one the engine last gave it; after power-up
    // or a run that did not end (remembered position all ones) the stream
    // may stand anywhere, so the run seeks.
    if (current != position || m_QSStreamPos == ~(u64)0) {
        dbgprintf("%s", kSeek);
        state = 1;
        current = position;
        extra = 0;
        if (!m_flashapi_p->MassStorageCtrl(3, &state, &current, &extra)) Raise(689, __LINE__, nullptr);
    }
    const u32 half = m_nandapi_p->QS_MassStorageGetCurrentBRAMBuffer() ? kHalfBytes : 0;
    loaded = (int)(kHalfBytes + half);
    required = (int)half;
    read_address = half;
    m_nandapi_p->SD_MassStorageWaitDone();
    m_nandapi_p->QS_MassStorageSetAddrWrapMode(true);
    m_nandapi_p->QS_MassStorageSetBRAMAddr((u32)loaded);
    return 1;
}

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& pseudo, int block, int page) {
    std::memset(&pseudo, 0, sizeof pseudo);
    const u64 offset = ((u64)(u32)page + (u64)(u32)block * m_PagesPerBlock) * m_PageBytes;
    dbgprintf(kProbe, block, page, (u32)offset);
    u8* buf = static_cast<u8*>(m_flashapi_p->BufAlloc(m_PageBytes));
    if (buf == nullptr) Raise(32, __LINE__, kProbeNoMemory);
    std::memset(buf, kPseudoFill, m_PageBytes);
    pseudo.beg_data_p = buf;
    pseudo.end_data_p = buf + m_PageBytes - 1;
    pseudo.first_block = (u32)block;
    pseudo.beg_data_offset_lo = (u32)offset;
    pseudo.beg_data_offset_hi = (u32)(offset >> 32);
    pseudo.num_blocks = 1;
    pseudo.host_u8a = 0;
    pseudo.host_u8b = 1;
    pseudo.host_u16a = 1;
    pseudo.host_u16b = 1;
    pseudo.host_u8c = 0;
    pseudo.req_type = 1;
    pseudo.stream_offset = offset;
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& pseudo) {
    if (pseudo.beg_data_p != nullptr) m_flashapi_p->BufFree(pseudo.beg_data_p);
    pseudo.beg_data_p = nullptr;
    pseudo.end_data_p = nullptr;
}
