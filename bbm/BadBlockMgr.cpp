// Base behaviour of every bad-block scheme: geometry, per-socket bad-block
// lists, the checks that fail sockets, the bad-block report, the default
// page rule and the utilities schemes call on themselves.
#include "BadBlockMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "ose.h"

namespace {

// Longest text MgrLogMsg puts in one event-log line, without the terminator; its line buffer is
// one character larger.
const u32 kEvtLineMax = 85;

// Appends a formatted piece to text[0..size-1] at its end; never writes past
// size and never reads what it writes.
void Append(char* text, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Append(char* text, size_t size, const char* fmt, ...) {
    // The text must already be terminated, which is why PostBadBlockInfo stores '\0' in msg[0]
    // first. A piece that does not fit is cut by vsnprintf, which still terminates it.
    size_t len = std::strlen(text);
    if (len + 1 >= size) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text + len, size - len, fmt, ap);
    va_end(ap);
}

}  // namespace

const char* const BadBlockMgr::m_setting_RBA_start = BBText::kSettingRbaStart;
const char* const BadBlockMgr::m_setting_RBA_size = BBText::kSettingRbaSize;
const char* const BadBlockMgr::m_setting_UBA_start = BBText::kSettingUbaStart;
const char* const BadBlockMgr::m_setting_BB_type = BBText::kSettingBBType;
const char* const BadBlockMgr::m_setting_spare_area_type = BBText::kSettingSpareAreaType;
const char* const BadBlockMgr::m_setting_needed_good_blk_start = BBText::kSettingNeededGoodBlkStart;
const char* const BadBlockMgr::m_setting_needed_good_blk_size = BBText::kSettingNeededGoodBlkSize;

// Stores the geometry both in device words and in bytes: 1024 + 32 words at 16 bits give a page of
// 2112 bytes. The bad-block lists stay null and the spare area stays out of the page word count
// until Initialize runs.
BadBlockMgr::BadBlockMgr(const BB_SCHEME_ARGS& a)
    : m_dev_blocks(a.dev_blocks),
      m_img_blocks(a.img_blocks),
      m_die_avail_beg(a.die_avail_beg),
      m_die_img_beg(a.die_img_beg),
      m_dev_user_max(a.dev_user_max),
      m_die_avail_end(a.die_avail_end),
      m_die_img_end(a.die_img_end),
      m_pages_per_blk(a.pages_per_blk),
      m_mainarea_sz_words(a.mainarea_words),
      m_mainarea_sz_words_rd(a.mainarea_words),
      m_spare_sz_words(a.spare_words),
      m_page_sz_words(a.mainarea_words + a.spare_words),
      m_mainarea_sz_bytes((a.mainarea_words * a.data_width) / 8),
      m_spare_sz_bytes((a.spare_words * a.data_width) / 8),
      m_page_sz_bytes_rd((a.data_width / 8u) * (a.mainarea_words + a.spare_words)),
      m_page_sz_bytes((a.data_width / 8u) * (a.mainarea_words + a.spare_words)),
      m_dev_word_size(a.data_width / 8u),
      m_dev_width_bits(a.data_width),
      m_bProgSpare(0),
      m_blk_bad_max(a.blk_bad_max),
      m_req_good_blk_start(0),
      m_req_good_blk_num(0),
      m_bInitialized(0),
      m_api_p(a.api_p),
      m_bad_blk_list{nullptr, nullptr, nullptr, nullptr},
      m_bad_blk_tmp(nullptr),
      m_bad_blk_listed{0, 0, 0, 0},
      m_bad_blk_found{0, 0, 0, 0},
      m_bb_marker_offset(a.marker_offset),
      m_post_info_cnt(0) {}

BadBlockMgr::~BadBlockMgr() {
    dbgprintf("%s", BBText::kDtor);
    // Unregisters only itself, so destroying an old manager leaves one that has registered since
    // in place.
    if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

// The raw list pointers are views into the owning stores, so both are cleared together and no view
// outlives its memory. Initialize also calls this before it allocates again.
void BadBlockMgr::ListsFree() {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_bad_blk_store[d].reset();
        m_bad_blk_list[d] = nullptr;
    }
    m_bad_blk_tmp_store.reset();
    m_bad_blk_tmp = nullptr;
}

// ------------------------------------------------------------ memory

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
    void* p = LM_Phapi::AlignedBufGet((u32)size);
    // This operator new may not return null, as the constructor would then run on a null object;
    // throwing stops the new-expression first.
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// The form the language calls when a constructor throws after the matching operator new above.
void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) {
    if (p) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::operator delete(void* p) {
    if (p) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::DeleteObj() {
    // dynamic_cast to void* yields the start of the complete object, which is the address the
    // buffer was handed out with, even if this points to a base part inside it. It needs a live
    // object, so it comes before the destructor call.
    void* whole = dynamic_cast<void*>(this);
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(whole);
}

// ------------------------------------------------------------ errors

void BadBlockMgr::MgrErrorRaise(u32 code, u16 line, const char* file, const char* msg) const {
    // The API object is told first when there is one; ExcErrorMsg follows if that call returns.
    // Callers such as PageDataGet have no return after raising, so they rely on control not coming
    // back to them.
    if (m_api_p) m_api_p->ErrorRaise(code, line, file, msg);
    ExcErrorMsg(code, line, file, msg);
}

void BadBlockMgr::MgrErrorRaisef(u32 code, u16 line, const char* file, const char* fmt, ...) const {
    char msg[512];
    va_list ap;
    va_start(ap, fmt);
    // A message longer than 511 characters is cut here.
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    MgrErrorRaise(code, line, file, msg);
}

// ------------------------------------------------------------ lifecycle

void BadBlockMgr::Initialize() {
    // Both settings are optional. Left out, they give a count of 0, an empty range that matches no
    // block in SocketChecks.
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(m_setting_needed_good_blk_start, &m_req_good_blk_start, 0),
        SchemeSetting::Optional(m_setting_needed_good_blk_size, &m_req_good_blk_num, 0),
    };
    SettingsRead(settings, BBText::kFile);
    // start + count, without letting the sum wrap.
    if (m_req_good_blk_start > m_dev_blocks || m_req_good_blk_num > m_dev_blocks - m_req_good_blk_start)
        MgrErrorRaise(553, __LINE__, BBText::kFile, BBText::kNeededGoodAreaTooLarge);

    // From here on NumWordsProgPerPageGet counts the spare words as part of the page.
    m_bProgSpare = 1;

    u32 v = 0;
    // The value is only logged here; one outside the six names is shown as unknown.
    if (m_api_p->SFValueGet(m_setting_spare_area_type, &v)) {
        const char* name = v < 6 ? BBText::kSpareAreaNames[v] : BBText::kSpareAreaUnknown;
        char line[96];
        std::snprintf(line, sizeof line, "%s%s", BBText::kSpareAreaSettings, name);
        m_api_p->EvtLogPost(line);
        dbgprintf("%s", BBText::kSpareAreaNote);
    }
    dbgprintf("%s", BBText::kParamChecksOn);

    ListsFree();
    // One entry more than the allowed number of bad blocks, so that ReportBadBlock can record the
    // first one over the limit and SocketChecks can tell "at the limit" from "above it".
    const size_t n = (size_t)m_blk_bad_max + 1;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_bad_blk_store[d] = HeapTake<BadBlkTable>(m_api_p, n, __LINE__, BBText::kFile, BBText::kNoEnoughMemory);
        m_bad_blk_list[d] = m_bad_blk_store[d].get();
    }
    m_bad_blk_tmp_store = HeapTake<u32>(m_api_p, n, __LINE__, BBText::kFile, BBText::kNoEnoughMemory);
    m_bad_blk_tmp = m_bad_blk_tmp_store.get();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_bad_blk_listed[d] = 0;
        m_bad_blk_found[d] = 0;
    }

    m_post_info_cnt = 0;
    m_bInitialized = 1;

    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    // Registration is the last step, when the lists exist and the counters are zero; the
    // destructor undoes it.
    LM_Phapi::m_BBMgr_p = this;
}

void BadBlockMgr::NewDevicesNotify() {
    // The lists are null before Initialize, so clearing them must wait for it.
    if (!m_bInitialized) MgrErrorRaise(32, __LINE__, BBText::kFile, BBText::kNotInitialized);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        std::memset(m_bad_blk_list[d], 0, sizeof(BadBlkTable) * ((size_t)m_blk_bad_max + 1));
        m_bad_blk_listed[d] = 0;
        m_bad_blk_found[d] = 0;
    }
}

int BadBlockMgr::ReportBadBlock(u16 dutMask, u32 block) {
    if (!m_bInitialized) MgrErrorRaise(32, __LINE__, BBText::kFile, BBText::kNotInitialized);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(dutMask & (1u << d))) continue;
        // Listing stops at m_blk_bad_max + 1 entries, the size of the table, while the found
        // counter goes on. With a limit of 20 and 25 reports, 21 are listed and 25 found;
        // PostBadBlockInfo uses the difference to say that the list is partial.
        if (m_bad_blk_listed[d] <= m_blk_bad_max) {
            m_bad_blk_list[d][m_bad_blk_listed[d]].blk = block;
            m_bad_blk_listed[d] += 1;
        }
        m_bad_blk_found[d] += 1;
    }
    return 0;
}

int BadBlockMgr::ReportBackBadBlock(u8*) { return 0; }

bool BadBlockMgr::BadBlocksReadNotify() { return SocketChecks(true); }

// Fails each socket with too many bad blocks, a bad block 0 (if block0Fails is set) or a bad block
// in the required area. The result is true when SocketFailReport returned false for at least one
// of them; the loop still visits the remaining sockets.
bool BadBlockMgr::SocketChecks(bool block0Fails) {
    bool stop = false;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 n = m_bad_blk_listed[d];
        // SocketNumChange counts down from a number starting at 1, so index 0 is shown as socket 4
        // and index 3 as socket 1.
        const int s = (int)SocketNumChange((u32)d + 1);
        char msg[96];
        bool fail = false;
        if (n > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, BBText::kTooManyBadBlocks, s, (int)(n + 1));
            // Cuts the list back to the limit, so later readers see at most m_blk_bad_max entries;
            // the found counter keeps the full number.
            m_bad_blk_listed[d] = m_blk_bad_max;
            fail = true;
        } else {
            // Stops at the first offending block, so a socket gets one message and one fail
            // report. The area test below subtracts the start before comparing, which avoids a
            // start + count sum.
            for (u32 i = 0; i < n && !fail; ++i) {
                const u32 b = m_bad_blk_list[d][i].blk;
                if (b == 0) {
                    if (!block0Fails) continue;
                    std::snprintf(msg, sizeof msg, BBText::kBlock0Bad, s);
                    fail = true;
                } else if (b >= m_req_good_blk_start && b - m_req_good_blk_start < m_req_good_blk_num) {
                    std::snprintf(msg, sizeof msg, BBText::kBadInRequiredArea, s);
                    fail = true;
                }
            }
        }
        if (fail) {
            m_api_p->EvtLogPost(msg);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
        }
    }
    return stop;
}

void BadBlockMgr::NewImageDataNotify() {}

u32 BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_marker_offset; }

// ------------------------------------------------------------ report

void BadBlockMgr::PostBadBlockInfo() {
    m_post_info_cnt += 1;
    // One buffer serves all sockets, so it is sized for the longest list: 8 characters per block
    // plus 60 for the heading, for example 220 for 20 blocks.
    u32 most = 0;
    for (u32 n : m_bad_blk_listed)
        if (n > most) most = n;
    const size_t buf_len = 8u * (size_t)most + 60;
    const HeapArray<char> buf = HeapTake<char>(m_api_p, buf_len, __LINE__, BBText::kFile, BBText::kNoEnoughMemory);
    char* msg = buf.get();
    const u16 active = ::ActiveDUTMaskGet();

    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        msg[0] = '\0';
        Append(msg, buf_len, BBText::kReportHead, (int)SocketNumChange((u32)d + 1));
        if (!(active & (1u << d))) {
            Append(msg, buf_len, "%s", BBText::kReportDisabled);
        } else {
            Append(msg, buf_len, BBText::kReportFound, (int)m_bad_blk_found[d]);
            if (m_bad_blk_found[d] > m_bad_blk_listed[d])
                Append(msg, buf_len, BBText::kReportOnlyListed, (int)m_bad_blk_listed[d]);
        }
        for (u32 i = 0; i < m_bad_blk_listed[d]; ++i) {
            // Raises an error rather than let Append silently cut a block number out of the
            // report.
            if (std::strlen(msg) + 6 >= buf_len) ExcErrorMsg(32, __LINE__, BBText::kFile, BBText::kAssertPostBuf);
            Append(msg, buf_len, BBText::kReportBlock, (int)m_bad_blk_list[d][i].blk);
        }
        // The choice goes by the buffer size, not the text length. Up to 3 listed blocks give at
        // most 84, and the text is posted whole; 4 give 92, and MgrLogMsg splits it where needed.
        if (buf_len <= kEvtLineMax)
            m_api_p->EvtLogPost(msg);
        else
            MgrLogMsg(msg, (int)buf_len);
    }
}

// Posts a long text as several event-log lines, cut after commas where possible so that block
// numbers stay whole. A len of 0 or less posts one empty line.
void BadBlockMgr::MgrLogMsg(char* msg, int len) {
    if (msg == nullptr) return;
    // The text is counted only up to len characters, and only that is posted.
    const void* end = len > 0 ? std::memchr(msg, '\0', (size_t)len) : msg;
    // Without a terminator in the first len characters, exactly len characters are taken.
    const size_t n = end ? (size_t)(static_cast<const char*>(end) - msg) : (size_t)len;
    char line[kEvtLineMax + 1];
    auto post = [&](size_t from, size_t count) {
        std::memcpy(line, msg + from, count);
        line[count] = '\0';
        m_api_p->EvtLogPost(line);
    };
    if (n <= kEvtLineMax) {
        post(0, n);
        return;
    }
    // For 200 characters with commas at 80 and 160, the pieces are 0..80, 81..160 and 161..199. A
    // cut at a comma takes at least two characters, so pos moves forward on every pass.
    size_t pos = 0;
    for (;;) {
        if (n - pos <= kEvtLineMax) {
            post(pos, n - pos);
            return;
        }
        // The last comma among the characters pos + 1 .. pos + 84; a window
        // without one is cut after its 85th character.
        size_t count = kEvtLineMax;
        for (size_t c = pos + kEvtLineMax - 1; c > pos; --c)
            if (msg[c] == ',') {
                count = c - pos + 1;
                break;
            }
        post(pos, count);
        pos += count;
    }
}

// ------------------------------------------------------------ page data

u32 BadBlockMgr::NumWordsProgPerPageGet(u32, u32) {
    // The count is in device words, not bytes, and is the same for every block and page.
    return m_mainarea_sz_words + (m_bProgSpare ? m_spare_sz_words : 0);
}

u32 BadBlockMgr::NumWordsReadPerPageGet(u32 block, u32 page) { return NumWordsProgPerPageGet(block, page); }

void BadBlockMgr::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    // Byte offset of the page in the image, in 64 bits so that large images do not wrap. With 64
    // pages of 2112 bytes per block, block 2 page 3 is page 131, at offset 276672.
    const u64 off = ((u64)block * m_pages_per_blk + page) * m_page_sz_bytes;
    const u64 limit = (u64)m_img_blocks * m_pages_per_blk * m_page_sz_bytes;
    if (off >= limit) MgrErrorRaise(40, __LINE__, BBText::kFile, nullptr);
    // A block is refused only when it lies beyond both the program range and the read range, since
    // this rule serves both directions.
    if ((block >= NumBlocksProgGet() && block >= NumBlocksReadGet()) || page >= m_pages_per_blk)
        MgrErrorRaise(40, __LINE__, BBText::kFile, nullptr);
    // The page's distance from the window's start, as the window's offset
    // word counts it; a page below the start gives a distance that no window
    // holds. Compared without wrap-around.
    const u32 rel = (u32)off - info.beg_data_offset_lo;
    // Must precede the subtraction, whose negative result would turn into a huge unsigned window.
    if (info.end_data_p < info.beg_data_p) MgrErrorRaise(40, __LINE__, BBText::kFile, nullptr);
    // end_data_p points at the last byte, not past it. A window of two 2112-byte pages has
    // window_last 4223, and the second page, at rel 2112, ends exactly there.
    const u64 window_last = (u64)(info.end_data_p - info.beg_data_p);
    if ((u64)rel + m_page_sz_bytes - 1 > window_last) MgrErrorRaise(40, __LINE__, BBText::kFile, nullptr);
    u8* p = info.beg_data_p + rel;
    // All sockets share the same image data, which fits the common mode set above.
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = p;
}

void BadBlockMgr::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    DATA_MODE_E mode;
    u8* ptrs[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    // The qualified name selects this class's page rule even where a derived scheme supplies its
    // own. The rule gives every socket the same pointer, so the first one is enough.
    BadBlockMgr::PageDataGet(block, page, mode, ptrs, info);
    data = ptrs[0];
}

// ------------------------------------------------------------ defaults

int BadBlockMgr::GetBlocksToMarkBad(int*, u32**, u8*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, u32**) {}
bool BadBlockMgr::FillBadBlocksWithZeros() { return false; }
bool BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return false; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
u16* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
u32 BadBlockMgr::GetNumBlocksPreProg() { return 0; }
// With GetNumBlocksPreProg at 0 there is no valid index, so any request is answered with -1.
i32 BadBlockMgr::GetPreProgBlock(u32, u32*) { return -1; }
bool BadBlockMgr::BBMDisturbBlankCheck() { return false; }
int BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, u16*, u16*) { return 0; }
int BadBlockMgr::BB_MarkAnalyzePageResult(int, int, u16*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, u16**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
bool BadBlockMgr::BB_GetBadBlockInfo(u8*) { return false; }
u32 BadBlockMgr::GetPIValue(u32*, u32) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }
bool BadBlockMgr::NeedBBMStyleErase() { return false; }
int BadBlockMgr::ErrorBitsAllowedPerSector(int) { return -1; }
int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }

// ------------------------------------------------------------ skip rule

u32 BadBlockMgr::SkipBlockGet(u32 d, u32 logical, u32 start) const {
    // Finds the physical block for a logical one by stepping over the socket's bad blocks from
    // start on. A list that does not exist yet counts as empty.
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    // Lists are filled in ascending block order: one walk steps over every
    // listed block from start up to the result.
    u32 phys = logical;
    bool ascending = true;
    for (u32 i = 0; i < n; ++i) {
        const u32 b = list[i].blk;
        if (i > 0 && b < list[i - 1].blk) {
            ascending = false;
            break;
        }
        // Each listed block at or below the current result pushes it up by one. For logical 5,
        // start 0 and bad blocks 2, 5 and 9, phys goes 5, 6, 7 and stays there, as 9 is above it.
        // The top value is held, not wrapped to 0.
        if (b >= start && b <= phys && phys != 0xFFFFFFFFu) ++phys;
    }
    if (ascending) return phys;
    // A list out of order: count again over each newly covered range until
    // no listed block is left in it.
    phys = logical;
    u32 lo = start;
    for (;;) {
        u32 k = 0;
        for (u32 i = 0; i < n; ++i)
            if (list[i].blk >= lo && list[i].blk <= phys) ++k;
        if (k == 0 || phys == 0xFFFFFFFFu) return phys;
        // Only the newly added range is counted next, so no entry is counted twice. For the list
        // 9, 2, 5 and logical 5, the range 0..5 holds two entries, phys becomes 7, and 6..7 holds
        // none.
        lo = phys + 1;
        phys = k > 0xFFFFFFFFu - phys ? 0xFFFFFFFFu : phys + k;
    }
}

void BadBlockMgr::BlockNumTranslate_Skip(u32 logical, u32* phys, u32 start) {
    // Entries are filled for all sockets, but only an active socket whose result lies past the end
    // of the device raises the error.
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = SkipBlockGet((u32)d, logical, start);
    const u16 active = ::ActiveDUTMaskGet();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d)
        if ((active & (1u << d)) && phys[d] >= m_dev_blocks) MgrErrorRaise(40, __LINE__, BBText::kFile, nullptr);
}

// ------------------------------------------------------------ byte order

void BadBlockMgr::BBMgr_SwapEndian(u8* src, u32 len, u8* dst, u8 width) {
    // The device word size is kept in bytes, while the converter takes bits, hence the factor 8.
    // Its status is turned into a message here.
    ByteOrderStatus st = SwapEndianConvert(src, len, dst, width, m_dev_word_size * 8, m_page_sz_bytes);
    if (st != kByteOrderOk) MgrErrorRaise(553, __LINE__, BBText::kFile, SwapEndianMessage(st));
}

void BadBlockMgr::BBTable_Flexmemcpy(u8* dst, u8* src, u32 count, u8 width) {
    ByteOrderStatus st =
        FlexmemcpyConvert(dst, src, count, width, m_dev_word_size * 8, m_mainarea_sz_words + m_spare_sz_words);
    if (st != kByteOrderOk) MgrErrorRaise(553, __LINE__, BBText::kFile, kMsgBBTableFlexmemcpyError);
}

// ------------------------------------------------------------ utilities

u32 BadBlockMgr::SocketNumChange(u32 n) { return 5 - n; }

void BadBlockMgr::MarkerOffsetSettingApply(const char* file) {
    if (m_api_p == nullptr) return;
    u32 v = 0;
    const SchemeSetting settings[] = {SchemeSetting::Optional(BBText::kSettingBBMarkerOffset, &v, 0)};
    SettingsRead(settings, file);
    // Only the value 1 changes the marker offset. Any other value, or a missing setting, keeps the
    // one given to the constructor.
    if (v != 1) return;
    if (m_mainarea_sz_words != 2048) MgrErrorRaise(553, __LINE__, file, BBText::kInvalidBBMarkerOffset);
    m_bb_marker_offset = 48;
}

void BadBlockMgr::SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file) {
    // For settings that must exist: a missing one is raised with its name, under the caller's line
    // and file.
    if (!m_api_p->SFValueGet(name, value)) MgrErrorRaisef(553, line, file, BBText::kMissingParameter, name);
}

// Reads a table of settings in order and stores each value through its pointer. A missing optional
// setting takes its default without a range check; a present one is checked only if its entry has
// an out_of_range text.
void BadBlockMgr::SettingsRead(const SchemeSetting* settings, size_t count, const char* file) {
    for (size_t i = 0; i < count; ++i) {
        const SchemeSetting& s = settings[i];
        u32 v = 0;
        if (!m_api_p->SFValueGet(s.name, &v)) {
            if (s.required) {
                char msg[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                // The format comes from the settings table, so a custom missing text must take one
                // string, the setting name. The out_of_range text below takes one unsigned number
                // instead.
                std::snprintf(msg, sizeof msg, s.missing ? s.missing : BBText::kMissingParameter, s.name);
#pragma GCC diagnostic pop
                MgrErrorRaise(s.code, __LINE__, file, msg);
            }
            v = s.def;
        } else if (s.out_of_range && (v < s.min || v > s.max)) {
            char msg[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(msg, sizeof msg, s.out_of_range, (unsigned)v);
#pragma GCC diagnostic pop
            MgrErrorRaise(s.code, __LINE__, file, msg);
        }
        *s.value = v;
    }
}

void BadBlockMgr::UserDataSizeCheck(u32 maxBytes) {
    const char* text = m_api_p->JobPropertyGet(0x12);
    // An absent property counts as size 0, which passes both size comparisons.
    const u32 size = text ? (u32)std::strtoul(text, nullptr, 10) : 0;
    // With no device user limit, the scheme's own limit is the only check, and the die ranges are
    // not looked at.
    if (m_dev_user_max == 0) {
        if (size > maxBytes)
            MgrErrorRaisef(41, __LINE__, BBText::kFile, BBText::kUserDataFormat, BBText::kUserDataTooLarge, (int)size,
                           (int)maxBytes);
        return;
    }
    if (size > m_dev_user_max)
        MgrErrorRaisef(41, __LINE__, BBText::kFile, BBText::kUserDataFormat, BBText::kUserDataWholeTooLarge,
                       (int)size, (int)m_dev_user_max);
    const u32 dimg = m_die_img_end - m_die_img_beg;
    const u32 droom = m_die_avail_end - m_die_avail_beg;
    if (dimg > droom)
        MgrErrorRaisef(41, __LINE__, BBText::kFile, BBText::kUserDataFormat, BBText::kUserDataDieTooLarge, (int)dimg,
                       (int)droom);
    // Compares the room on the die, not the image, with the scheme's limit. With room 1000, image
    // 800 and maxBytes 900, the image fits the die, yet this still raises the error.
    if (droom > maxBytes)
        MgrErrorRaisef(41, __LINE__, BBText::kFile, BBText::kUserDataFormat, BBText::kUserDataSchemeTooLarge,
                       (int)droom, (int)maxBytes);
}

u32 BadBlockMgr::GetBadBlockTable(u32 nDUT, u32** table) {
    if (table == nullptr) ExcErrorMsg(32, __LINE__, BBText::kFile, BBText::kAssertTableNull);
    if (nDUT >= MAX_SOCKET_NUM) ExcErrorMsg(32, __LINE__, BBText::kFile, BBText::kAssertDutRange);
    if (!m_bInitialized) MgrErrorRaise(32, __LINE__, BBText::kFile, BBText::kNotInitialized);
    // The one temporary table is shared by all sockets, so the next call overwrites what an
    // earlier caller was given. The caller must not free it, and it lasts until ListsFree. Entries
    // past the returned count are 0, which also reads as block 0, so the count must be respected.
    std::memset(m_bad_blk_tmp, 0, sizeof(u32) * ((size_t)m_blk_bad_max + 1));
    for (u32 i = 0; i < m_bad_blk_listed[nDUT]; ++i) m_bad_blk_tmp[i] = m_bad_blk_list[nDUT][i].blk;
    *table = m_bad_blk_tmp;
    return m_bad_blk_listed[nDUT];
}
