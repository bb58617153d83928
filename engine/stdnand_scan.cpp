// NAND algorithm: the power-on bad-block scan in its three styles (factory
// marks, pages named by the scheme, the scheme's own table), the mark
// descriptor compare, the check that image data carries no bad-block mark,
// and the small operations around the scan table.
#include <cstdio>
#include <cstring>

#include "ByteIO.h"
#include "LM_Phapi.h"
#include "engine/devopts.h"
#include "engine/stdnand_text.h"
#include "ose.h"
#include "regaccess.h"
#include "stdnand.h"

using namespace StdNandText;

// Cached number of mark pages per block, shared by every StdNand object. -1 means not worked out
// yet; GetBBMarkPages fills it on first use.
int StdNand::s_BBMarkPages = -1;

namespace {

// Ends a descriptor early. Without it the walks stop at the end of the spare words instead.
const u16 kDescriptorEnd = 0x000F;

// Odd codes combine by AND, even codes by OR. The pairs 1/2, 3/4 and 5/6 choose whole word, low
// byte and high byte. A value that is neither a compare code nor the end mark means the word is
// passed over.
bool IsAndCode(u16 c) { return c == 1 || c == 3 || c == 5; }
bool IsOrCode(u16 c) { return c == 2 || c == 4 || c == 6; }
bool IsCompareCode(u16 c) { return IsAndCode(c) || IsOrCode(c); }

// Compare mask register value of a compare code (set bit = not compared).
u16 CodeMask(u16 c) {
    // Set bits are left out of the compare, so 0xFF00 hides the high byte and leaves the low one
    // to be checked.
    if (c == 3 || c == 4) return 0xFF00;  // low byte
    if (c == 5 || c == 6) return 0x00FF;  // high byte
    return 0x0000;                        // whole word
}

// A host buffer owned by the scan: given back however the scan ends.
class ScanBuf {
public:
    // A failed allocation leaves m_p null, so callers test ok() before they use words() or
    // bytes(). The host must outlive this object because the destructor hands the memory back to
    // it.
    ScanBuf(FlashProgAPI* host, u32 bytes) : m_host(host), m_p(host->BufAlloc(bytes)) {}
    ~ScanBuf() {
        if (m_p) m_host->BufFree(m_p);
    }
    // A copy would hold the same pointer and give the buffer back twice.
    ScanBuf(const ScanBuf&) = delete;
    ScanBuf& operator=(const ScanBuf&) = delete;
    u16* words() const { return static_cast<u16*>(m_p); }
    u8* bytes() const { return static_cast<u8*>(m_p); }
    bool ok() const { return m_p != nullptr; }

private:
    FlashProgAPI* m_host;
    void* m_p;
};

}  // namespace

// Forces GetBBMarkPages to read the options again. Without this, a count cached under earlier
// option bits would stay in use.
void StdNand::ScanModuleStateReset() { s_BBMarkPages = -1; }

// ------------------------------------------------------------ small queries

void StdNand::SetChipECC(u8 state) { m_ChipECCState = state; }

// With hardware ECC on, the low four bits are all set, one per socket, whatever the scheme
// answers. Otherwise the scheme's bits pass through unchanged.
u8 StdNand::QueryExpOnChipECCState(int block) {
    const u8 m = m_bHardwareECC ? 0x0F : 0x00;
    return (u8)(m | (u8)m_bb_mgr_p->QueryExpOnChipECCState(block));
}

// Each table entry holds one bit per DUT. An entry of 0x05 means the block is bad on DUTs 0 and 2
// and good on 1 and 3. The range check has to come before the table is indexed.
bool StdNand::IsBlockBad(u32 dut, u32 block) {
    if (block >= m_DevBlocks) Raise(32, __LINE__, kAssertBlockNum);
    return ((m_PrimaryBadBlockInfo_p[block] >> dut) & 1) != 0;
}

// Counts the option bits that name mark pages. With none set the answer is 2, which matches the
// default pages 0 and 1 in GetRealBBMarkPage; the two methods must be changed together.
int StdNand::GetBBMarkPages(int) {
    if (s_BBMarkPages < 0) {
        const u32 o = Opt3();
        int n = 0;
        if (o & DevOpt::kOpt3MarkFirstPage) ++n;
        if (o & DevOpt::kOpt3MarkSecondLastPage) ++n;
        if (o & DevOpt::kOpt3MarkLastPage) ++n;
        s_BBMarkPages = n == 0 ? 2 : n;
    }
    return s_BBMarkPages;
}

// Builds the page list in a fixed order: first, second last, last. With 64 pages per block and the
// first and last bits set, the list is {0, 63}, so i = 1 gives page 63. An index outside the list
// gives its first page.
int StdNand::GetRealBBMarkPage(int, int i) {
    const u32 o = Opt3();
    int pages[3];
    int n = 0;
    if (o & DevOpt::kOpt3MarkFirstPage) pages[n++] = 0;
    if (o & DevOpt::kOpt3MarkSecondLastPage) pages[n++] = (int)m_PagesPerBlock - 2;
    if (o & DevOpt::kOpt3MarkLastPage) pages[n++] = (int)m_PagesPerBlock - 1;
    if (n == 0) {
        pages[n++] = 0;
        pages[n++] = 1;
    }
    return (i >= 0 && i < n) ? pages[i] : pages[0];
}

// Only sets bits, so marks already in the table survive. Sockets outside the active mask and
// sockets with a null list are left out.
void StdNand::AddNewBadBlocksToTable(u8* table) {
    const u16 active = ActiveDUTMaskGet();
    for (u32 d = 0; d < 4; ++d) {
        if (!(active & (1u << d))) continue;
        const u32* list = m_BlocksToMarkList[d];
        const int n = m_BlocksToMarkCount[d];
        for (int k = 0; list != nullptr && k < n; ++k)
            if (list[k] < m_DevBlocks) table[list[k]] |= (u8)(1u << d);  // a block outside the device is no entry
    }
}

// -------------------------------------------------------------- descriptor

u16 StdNand::SpecialBBmarkCompare(u16* desc) {
    // Every return path puts this mask back, because the caller has its own mask in force around
    // the call.
    const u16 saved_mask = CmpMaskGet();
    u32 flag_type = 0;
    // In the normal mode a socket is flagged when its word differs from the compare value set by
    // the caller. In the inverted mode the compare value is the special flag, and a socket is
    // flagged when its word equals it.
    const bool inverted = SettingGet(kSetBBFlagType, &flag_type) && flag_type != 0;
    if (inverted) {
        u32 flag = 0;
        if (!SettingGet(kSetSpecialBBFlag, &flag)) Raise(552, __LINE__, kNoSpecialBBFlag);
        CmpValueSet((u16)flag);
    }
    auto read = [&]() -> u16 {
        // GangRead returns a set bit for each socket that did not match. In the inverted mode a
        // reading of 0xD becomes 0x2: only socket 1 held the flag value.
        u16 m = (u16)(GangRead() & 0xF);
        return inverted ? (u16)(~m & 0xF) : m;
    };
    // One code per spare word: the walk never reads past the spare area,
    // whether or not the descriptor is terminated.
    const u32 limit = m_SpareWords;
    // Each GangRead takes the next word from the chips, so words without a compare code must still
    // be read to keep desc[i] in step with the data.
    u32 i = 0;
    while (i < limit && desc[i] != kDescriptorEnd && !IsCompareCode(desc[i])) {
        GangRead();
        ++i;
    }
    // A descriptor without any compare code flags no socket.
    if (i >= limit || desc[i] == kDescriptorEnd) {
        CmpMaskSet(saved_mask);
        CmpValueSet(0xFFFF);
        return 0;
    }
    // The first compare code seeds the result; its AND or OR kind only decides whether the walk
    // can end right here. Later codes are folded into this value.
    CmpMaskSet(CodeMask(desc[i]));
    u16 result = read();
    const bool first_and = IsAndCode(desc[i]);
    ++i;
    if (first_and && result == 0) {
        CmpMaskSet(saved_mask);
        return 0;
    }
    for (; i < limit && desc[i] != kDescriptorEnd; ++i) {
        const u16 c = desc[i];
        if (IsCompareCode(c)) {
            CmpMaskSet(CodeMask(c));
            const u16 m = read();
            // AND keeps a socket only if this position flags it too, OR adds it. A result of 0x3
            // combined with a reading of 0x1 gives 0x1 under AND and 0x3 under OR.
            result = IsAndCode(c) ? (u16)(result & m) : (u16)(result | m);
        } else {
            GangRead();
        }
        if (inverted) {
            // The complement in read() also sets bits for sockets that matched nothing because
            // they take no part, so only sockets whose state is 1 are kept.
            u16 active = 0;
            for (u32 d = 0; d < 4; ++d)
                if (m_flashapi_p->SocketStateGet((u16)SocketOfDut(d)) == 1) active |= (u16)(1u << d);
            result &= active;
        }
        if (IsAndCode(c) && result == 0) break;
    }
    CmpMaskSet(saved_mask);
    CmpValueSet(0xFFFF);
    return result;
}

// ------------------------------------------------------ image mark check

void StdNand::CheckImageBadBlkmark(u32 words, u8** data, BadBlockMgr::DATA_MODE_E mode, u32 block, u32 page,
                                   u16* desc) {
    // Data no longer than the main area has no spare bytes to look at.
    if (m_bImageMarkCheckDone || words <= m_MainWords) return;
    const u32 bpw = m_DataWidth / 8;  // bytes per bus word
    // On a 16-bit bus with 1024 main words, 1056 words of data leave 32 spare words, which are 64
    // spare bytes.
    const u32 spare_words = words - m_MainWords;
    const u32 spare_bytes = spare_words * bpw;
    const bool per_dut = mode == BadBlockMgr::DATA_MODE_PER_DUT;
    // Common data: data[0] is the page of every socket.
    const int entries = per_dut ? 4 : 1;
    for (int e = 0; e < entries; ++e) {
        const u8* page_p = data[e];
        if (page_p == nullptr) continue;
        const u8* sp = page_p + m_MainWords * bpw;
        if (desc != nullptr) {
            // Mirrors the combining rule of the scan on the image: one erased AND position is
            // enough to pass, while OR positions must all be erased. Anything else is logged and
            // raises error 553.
            bool passed = false, failed = false, has_or = false;
            u32 i = 0;
            for (; i < spare_words && desc[i] != kDescriptorEnd; ++i) {
                const u16 c = desc[i];
                if (!IsCompareCode(c)) continue;
                // The high byte of a 16-bit word comes first in the image. On an 8-bit bus both
                // indexes point to the same byte.
                const u8 hi = sp[i * bpw];
                const u8 lo = sp[i * bpw + bpw - 1];
                bool erased;
                if (c == 1 || c == 2)
                    erased = bpw == 2 ? (hi == 0xFF && lo == 0xFF) : lo == 0xFF;
                else if (c == 3 || c == 4)
                    erased = lo == 0xFF;
                else
                    erased = hi == 0xFF;
                if (IsAndCode(c) && erased) {
                    passed = true;
                    break;
                }
                if (IsOrCode(c)) {
                    has_or = true;
                    if (!erased) {
                        failed = true;
                        break;
                    }
                }
            }
            if (passed || (has_or && !failed)) continue;
            char text[160];
            if (per_dut)
                std::snprintf(text, sizeof text, kImageMarkPerDut, (int)block, (int)page, e, (int)i);
            else
                std::snprintf(text, sizeof text, kImageMarkCommon, (int)block, (int)page, (int)i);
            EvtLog(text);
            Raise(553, __LINE__, text);
        }
        // Without a descriptor: the factory mark position.
        bool bad = false;
        // Stays 0 unless 8-bit marking is used on a 16-bit bus; the detail message prints it
        // either way.
        u32 adjusted = 0;
        if (m_DataWidth == 8) {
            bad = m_BadBlkmarkOffset < spare_bytes && sp[m_BadBlkmarkOffset] != 0xFF;
        } else if (m_bUse8BitBadBlockMarking) {
            // Turns a word offset into a byte offset; host option 8 picks the second byte. Offset
            // 5 gives byte 10 without the option and byte 11 with it. ScanDefault picks the same
            // byte through its mark mask.
            adjusted = 2 * m_BadBlkmarkOffset + (m_flashapi_p->HostOptionGet(8) ? 1 : 0);
            bad = adjusted < spare_bytes && sp[adjusted] != 0xFF;
        } else {
            // The mark word the scan reads: spare word m_BadBlkmarkOffset.
            const u32 pos = 2 * m_BadBlkmarkOffset;
            // Only bits that the scan compares must be ones. With a mask of 0xFF00, keep is
            // 0x00FF, so 0x12FF passes and 0xFF00 is taken as a mark.
            const u16 keep = (u16)~m_BBMarkCompMask;
            bad = pos + 1 < spare_bytes && (GetBE16(sp + pos) & keep) != keep;
        }
        if (!bad) continue;
        char text[160];
        EvtLogF(kImageMarkPlain, (int)block, (int)page);
        std::snprintf(text, sizeof text, kImageMarkDetail, (int)m_DataWidth, (int)m_bUse8BitBadBlockMarking,
                      (int)adjusted, (int)m_BadBlkmarkOffset);
        EvtLog(text);
        Raise(553, __LINE__, text);
    }
}

// ------------------------------------------------------------------- scan

namespace {

// The bracket the host expects closed at every end of the scan: the compare
// mask back to the bus mask and the scan state reported ended.
struct ScanBracket {
    FlashProgAPI* host;
    RegAddr cmp_mask;
    u16 bus_mask;
    // Runs on every return from BadBlockMemUpdate after the bracket is declared, so the early
    // returns there need no cleanup of their own.
    ~ScanBracket() {
        RegWrite16(cmp_mask, bus_mask);
        host->BBScanStateSet(1);
    }
};

}  // namespace

// Fills the table with one entry per block, one bit per DUT, and returns 0 on success or 1 when
// the scan has to stop. The scheme's own scan goes first if the settings ask for it; the default
// scan runs if that was not asked for or gave no answer.
int StdNand::BadBlockMemUpdate(u8* table) {
    FlashProgAPI* host = m_flashapi_p;
    const bool opt8 = host->HostOptionGet(8);
    host->BBScanStateSet(0);
    // Must stand before the first return below, since it closes the scan state opened on the line
    // above.
    ScanBracket bracket{host, CmpMaskReg(), m_BusCompMask};
    IdleLoop(5000);
    if (ResetDevice() != 0) return 1;
    SetChipECC(0);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool run_default = true;
    // Detection 0 or the default style goes straight to ScanDefault.
    if (m_BBDetection != 0 && m_MarkStyle != BBMARK_DEFAULT) {
        CeLow();
        if (m_MarkStyle == BBMARK_TABLE)
            ScanTable(table);
        else
            ScanPageCheck(table);
        if (ActiveDUTMaskGet() == 0) {
            dbgprintf(kNoActiveSockets);
            return 1;
        }
        // The scheme collected its findings during the scan and now writes them to the table. True
        // means the table is complete and the default scan is left out. On false, a detection
        // setting above 1 falls back to the default scan after a reset, and otherwise the active
        // sockets are reported as failed.
        if (m_bb_mgr_p->BB_GetBadBlockInfo(table)) {
            dbgprintf(kSchemeTableTrue);
            run_default = false;
        } else if (m_BBDetection > 1) {
            EvtLog(kFallBackDefault);
            if (ResetDevice() != 0) return 1;
        } else {
            EvtLog(kStyleErrorMet);
            MisCompare(AlgorithmTypes::BB_SCAN, (u8)ActiveDUTMaskGet(), 0, 0);
            return 1;
        }
    }
    if (run_default && ScanDefault(table, opt8) != 0) return 1;
    if (ResetDevice() != 0) return 1;
    return 0;
}

// Reads maker and device ID from all chips, so that a chip that has stopped answering is noticed
// before its data is taken for marks. Returns 1 only if MisCompare returns 0; with another answer
// the scan goes on. It leaves the ID in the compare value, so callers set their own value before
// they compare data.
int StdNand::ScanIDSanity(u32 block) {
    if (m_bSafetyIDCheckOff) return 0;
    const u16 maker = m_devparms_p->maker_id;
    ReadIDStart(maker);
    CmpMaskSet(m_BusCompMask);
    CmpValueSet(maker);
    u16 id = maker;
    u16 m = GangRead();
    // The device ID is read only when every socket matched the maker ID. The variable id keeps the
    // value that was expected, for the report.
    if (m == 0) {
        id = m_devparms_p->device_id;
        CmpValueSet(id);
        m = GangRead();
    }
    if (m == 0) return 0;
    char text[128];
    std::snprintf(text, sizeof text, kScanIDFailed, (int)block);
    SocketListAppend(text, sizeof text, (u8)m);
    EvtLog(text);
    return MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, id) == 0 ? 1 : 0;
}

// Walks each die block by block, reads the mark on every mark page and writes one table entry per
// block. Returns 1 if the ID check, a wait or the zero fill ends the scan.
int StdNand::ScanDefault(u8* table, bool opt8) {
    const bool special = m_bb_mgr_p->HasSpecialBBmark();
    u16* desc = special ? m_bb_mgr_p->GetSpecialBBmark() : nullptr;
    const bool small16 = m_DataWidth == 16 && m_MainWords < 1024;
    if (!special && small16) desc = DefaultBBMarkDescriptor();
    const bool use_desc = special || small16;
    // A special descriptor is walked from the first spare word, so it gets no mark offset. Large
    // pages address the spare area behind the main area: with 2048 main words and mark offset 0,
    // the column is 2048.
    const u32 column = (special ? 0 : m_BadBlkmarkOffset) + (LargePage() ? m_MainWords : 0);
    u16 mark_mask = m_BBMarkCompMask;
    if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) mark_mask = opt8 ? 0xFF00 : 0x00FF;
    const bool zero_is_bad = (Opt3() & DevOpt::kOpt3MarkZeroMeansBad) != 0;
    // If zero means bad, the compare value is 0 and the sockets that match are the bad ones, so
    // the result is turned round after the read. With active 0xF and a mismatch reading of 0xD,
    // the bad mask is 0x2.
    const u16 mark_value = zero_is_bad ? 0x0000 : 0xFFFF;
    const int npages = GetBBMarkPages(0);
    bool mark_seen = false;

    for (u32 die = 0; die < DieCount(); ++die) {
        SwitchToDie(die);
        // The chips are selected for the whole walk (the ID check selects
        // them too, but it may be switched off).
        CeLow();
        const NandDieInfo& info = m_DieInfo_p[die];
        for (u32 b = info.first_block; b <= info.last_block && b < m_DevBlocks; ++b) {
            // With the repeat option the ID check is left out only for the block right after a
            // marked one. The flag is cleared for each block and set again only by a mark.
            const bool skip_id = mark_seen && (Opt3() & DevOpt::kOpt3RepeatCommands);
            mark_seen = false;
            if (!skip_id && ScanIDSanity(b) != 0) return 1;
            const u16 active = ActiveDUTMaskGet();
            u32 db[4];
            BlockNumTranslate(b, nullptr, db, nullptr);
            u8 marked_block = 0;
            for (int i = 0; i < npages; ++i) {
                const u32 page = (u32)GetRealBBMarkPage((int)b, i);
                if (Opt2() & DevOpt::kOpt2ScanResetBeforeRead) {
                    CePulse();
                    CmdWrite(CMD_RESET);
                    if (BusyWait((int)m_second_timeout, AlgorithmTypes::READ, 0, true) != 0) return 1;
                }
                // Large pages need a confirm command after the address; small pages have their own
                // command for the spare area and no confirm. The read command is sent again after
                // the wait, before the first data word is taken.
                if (LargePage()) {
                    CmdWrite(CMD_READ);
                    AddressCycles(db, page, column, false);
                    CmdWrite(CMD_READ_CONFIRM);
                } else {
                    CmdWrite(CMD_READ_SPARE);
                    AddressCycles(db, page, column, false);
                }
                const int addr = (int)(((db[0] << 12) | page) + column);
                // The host's stop ends the whole scan.
                if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, addr, true) != 0) return 1;
                if (LargePage()) {
                    CmdWrite(CMD_READ);
                    if (Opt1() & DevOpt::kOpt1ReadConfirmAgain) CmdWrite(CMD_READ_CONFIRM);
                } else {
                    CmdWrite(CMD_READ_SPARE);
                }
                const u16 saved_mask = CmpMaskGet();
                CmpMaskSet(mark_mask);
                CmpValueSet(mark_value);
                m_nandapi_p->SetDataPins(0xFFFF, true);
                u16 marked = use_desc && desc != nullptr ? SpecialBBmarkCompare(desc) : (u16)(GangRead() & 0xF);
                if (zero_is_bad) marked = (u16)(active & ~marked & 0xF);
                CmpMaskSet(saved_mask);
                // For the debug log only; it does not change the marks. A mark that reads as 0 is
                // not printed.
                for (u32 d = 0; d < 4; ++d) {
                    if (!(marked & (1u << d))) continue;
                    u16 v = RegRead16(m_DutReadReg[d]);
                    if (m_DataWidth == 8) v &= 0xFF;
                    if (v != 0) dbgprintf(kScanReadMark, (unsigned)v, (int)b, (int)page, (int)(d + 1));
                }
                // One marked page is enough. If the first page flags 0x1 and the last 0x4, the
                // block's entry becomes 0x5.
                marked_block |= (u8)marked;
            }
            // Assigned, not merged, so whatever the entry held before the scan is lost.
            table[b] = marked_block;
            if (marked_block != 0) {
                mark_seen = true;
                if (m_bFill00InitialBB && Fill00MarkPages(b, db, marked_block) != 0) return 1;
            }
        }
        SetDutsState(0xFF);
    }
    return 0;
}

// Programs every mark page of the block with zeros, only on the DUTs whose bit is set in duts.
// Returns 1 at the first failure; the buffer is given back by its destructor.
int StdNand::Fill00MarkPages(u32 block, u32* dieblocks, u8 duts) {
    ScanBuf zeros(m_flashapi_p, m_PageBytes);
    if (!zeros.ok()) Raise(553, __LINE__, kNoMemZeroPage);
    std::memset(zeros.bytes(), 0, m_PageBytes);
    // The block's own row on its die, for every socket.
    u32 db[4];
    for (u32 d = 0; d < 4; ++d) db[d] = dieblocks[d];
    for (int i = 0; i < GetBBMarkPages((int)block); ++i) {
        const int page = GetRealBBMarkPage((int)block, i);
        for (int d = 0; d < 4; ++d) {
            if (!(duts & (1u << d))) continue;
            if (PageProgramDut(d, block, db, page, zeros.bytes(), m_PageBytes) != 0) return 1;
        }
    }
    // The caller goes on with its block walk and needs the chips selected again.
    CeLow();
    return 0;
}

// Brings one page to the point where the next GangRead delivers its first word. Large pages take
// the address without confirm, then confirm and wait here; small pages leave all of that to
// BlkAddSet. The caller passes a separate debug text for each path.
int StdNand::ReadSchemePage(u32 block, u32* dieblocks, u32 page, const char* no_confirm_text,
                            const char* confirm_text) {
    if (LargePage()) {
        if (BlkAddSet(CMD_READ, false, block, dieblocks, page, m_read_timeout, false) != 0) {
            dbgprintf("%s", no_confirm_text);
            return 1;
        }
        CmdWrite(CMD_READ_CONFIRM);
        if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, (int)DeviceAddrCompute(block, page), true) != 0) {
            dbgprintf(kScanBusyWait);
            return 1;
        }
        CmdWrite(CMD_READ);
        IdleLoop(10);
        return 0;
    }
    if (BlkAddSet(CMD_READ, true, block, dieblocks, page, m_read_timeout, false) != 0) {
        dbgprintf("%s", confirm_text);
        return 1;
    }
    return 0;
}

// Reads the pages that hold the scheme's own table and hands each to the scheme. It returns 0 even
// when it stops early, because BadBlockMemUpdate judges the outcome by BB_GetBadBlockInfo.
int StdNand::ScanTable(u8*) {
    FlashProgAPI* host = m_flashapi_p;
    const u32 bytes = m_PageWords * 2;
    ScanBuf b0(host, bytes), b1(host, bytes), b2(host, bytes), b3(host, bytes);
    if (!b0.ok() || !b1.ok() || !b2.ok() || !b3.ok()) Raise(553, __LINE__, kNoMemTable);
    u16* bufs[4] = {b0.words(), b1.words(), b2.words(), b3.words()};
    // Widened before the multiply: 65536 blocks of 65536 pages would wrap to 0 in 32 bits. The
    // product caps the number of pages the scheme can ask for.
    const u64 pages = (u64)m_DevBlocks * m_PagesPerBlock;
    for (int i = 0; (u64)i < pages && i < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
        int block = 0, page = 0;
        m_bb_mgr_p->BB_TableQueryPage(i, block, page);
        u32 db[4], dies[4];
        BlockNumTranslate((u32)block, nullptr, db, dies);
        SwitchToDie(dies[0]);
        if (ScanIDSanity((u32)block) != 0) break;
        if (ReadSchemePage((u32)block, db, (u32)page, kTableAddrNoConfirm, kTableAddrConfirm) != 0) break;
        for (u32 w = 0; w < m_PageWords; ++w) {
            m_nandapi_p->SetDataPins(0xFFFF, true);
            GangRead();
            // One GangRead clocks a word out of all chips at once; each socket's word is then
            // fetched from its own register into its own buffer.
            for (u32 d = 0; d < 4; ++d) bufs[d][w] = RegRead16(m_DutReadReg[d]);
        }
        // A result of 0 means the scheme wants no more pages.
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, bufs) == 0) break;
    }
    return 0;
}

// For each block, the scheme names the pages to read and gives the expected data and mask for
// every word. The table parameter is unused here; the scheme keeps the findings until
// BB_GetBadBlockInfo.
int StdNand::ScanPageCheck(u8*) {
    FlashProgAPI* host = m_flashapi_p;
    const u32 bytes = m_PageWords * 2;
    ScanBuf data(host, bytes);
    if (!data.ok()) Raise(553, __LINE__, kNoMemCompData);
    ScanBuf mask(host, bytes);
    if (!mask.ok()) Raise(553, __LINE__, kNoMemCompMask);
    ScanBuf result(host, bytes);
    if (!result.ok()) Raise(553, __LINE__, kNoMemCompResult);
    for (u32 die = 0; die < DieCount(); ++die) {
        SwitchToDie(die);
        const NandDieInfo& info = m_DieInfo_p[die];
        for (u32 b = info.first_block; b <= info.last_block && b < m_DevBlocks; ++b) {
            if (Opt1() & DevOpt::kOpt1CePulseBeforeIdCheck) CePulse();
            if (ScanIDSanity(b) != 0) return 1;
            u32 db[4];
            BlockNumTranslate(b, nullptr, db, nullptr);
            for (int p = 0; (u32)p < m_PagesPerBlock && p < m_bb_mgr_p->BB_MarkGetNumPages((int)b); ++p) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(p, (int)b, page, data.words(), mask.words());
                if (ReadSchemePage(b, db, (u32)page, kPageAddrNoConfirm, kPageAddrConfirm) != 0) return 1;
                for (u32 w = 0; w < m_PageWords; ++w) {
                    // Mask and value change with every word and must be set before the read they
                    // apply to.
                    CmpMaskSet(mask.words()[w]);
                    CmpValueSet(data.words()[w]);
                    m_nandapi_p->SetDataPins(0xFFFF, true);
                    // Holds socket bits, not data: 0x4 at word 10 means that socket 2 differed
                    // from the expected word 10.
                    result.words()[w] = GangRead();
                }
                // The bits from bit 8 up name sockets that are settled. With r = 0x0200 and active
                // 0x3, bit 1 matches and the walk moves on to the next block.
                const int r = m_bb_mgr_p->BB_MarkAnalyzePageResult(p, (int)b, result.words());
                // No further page of this block for an active socket.
                if (((u32)r >> 8) & ActiveDUTMaskGet()) break;
            }
        }
    }
    return 0;
}
