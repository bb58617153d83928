// "BBM_ReadBack": reads a window of a master chip into the image. The window
// is chip blocks from .. from + total - 1; moved, they go to image blocks
// 0 .. total - 1, otherwise to the same places of the image. Bad blocks of
// the chip are left out of the image (unless "BBM RB: Read Bad Blocks" asks
// for them): their pages get no destination, and their reads go to block 0.
// An optional special bad-block mark names one spare word with one code.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SpecialMark.h"
#include "ose.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    explicit BBMgr_ReadBack(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {}
    ~BBMgr_ReadBack() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    // The chip block that image block `logical` is read from.
    // (No chip has a block whose number wraps: such a block is unmapped.)
    u32 ChipBlock(u32 logical) const {
        if (!m_rb_move) return logical;
        return logical > 0xFFFFFFFFu - m_rb_from ? BLOCK_UNMAPPED : logical + m_rb_from;
    }
    // Whether DUT index d's bad-block list holds `block`.
    bool BadOn(u32 d, u32 block) const;
    void Post(const char* text) { m_api_p->EvtLogPost(text); }

    u8 m_rb_read_bad = 0;
    u8 m_rb_move = 0;
    u32 m_rb_from = 0;
    u32 m_rb_total = 0;
    u8 m_rb_default_mark = 1;
    HostArray<u16> m_special_mark;
};

BB_SCHEME_UNIT(BBMgr_ReadBack, 140, "BBM_ReadBack", "..\\BBMgr_ReadBack")

BBMgr_ReadBack::~BBMgr_ReadBack() { dbgprintf("%s", ReadBackText::kDtor); }

void BBMgr_ReadBack::Initialize() {
    using namespace ReadBackText;
    Post(kInitialize);
    Post(kBangsOpen);
    Post(kOnlyLoadMaster);
    Post(kIfDead);
    Post(kWether);
    Post(kPartialDownload);
    Post(kBangsClose);

    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    m_rb_read_bad = 0;
    m_rb_move = 0;
    m_rb_from = 0;
    m_rb_total = m_img_blocks < N ? m_img_blocks : N;
    m_rb_default_mark = 1;
    m_special_mark.Reset();

    u32 v = 0;
    if (m_api_p->SFValueGet(kSettingReadBad, &v)) m_rb_read_bad = v != 0;
    if (m_api_p->SFValueGet(kSettingMove, &v)) m_rb_move = v != 0;
    if (m_api_p->SFValueGet(kSettingFrom, &v)) m_rb_from = (m_rb_move ? v < N : v < m_rb_total) ? v : 0;

    // The window's length: a given value that fits, else all that is left
    // behind the start. An absent value is taken as one that does not fit,
    // so that the window never reaches past the chip (or, not moved, past
    // the default length).
    const bool given = m_api_p->SFValueGet(kSettingTotal, &v) != 0;
    if (m_rb_move) {
        const bool fits = given && v != 0 && v <= m_img_blocks && (u64)v + m_rb_from <= N;
        m_rb_total = fits ? v : N - m_rb_from;
        if (m_rb_total > m_img_blocks) m_rb_total = m_img_blocks;
    } else {
        const bool fits = given && v != 0 && (u64)v + m_rb_from <= m_rb_total;
        m_rb_total = fits ? v : m_rb_total - m_rb_from;
    }

    if (m_api_p->SFValueGet(kSettingMarkStyle, &v)) {
        m_rb_default_mark = v == 0;
        if (v != 0) {
            u32 loc = 0;
            if (!m_api_p->SFValueGet(kSettingMarkLocation, &loc))
                MgrErrorRaise(553, __LINE__, _BBFileName, kLocationMissed);
            const u32 S = m_spare_sz_words;
            if (loc >= S) MgrErrorRaise(553, __LINE__, _BBFileName, kLocationBad);
            // 2S + 20 bytes: entries 0 .. S + 9, of which 0 .. S are used.
            u16* d = m_special_mark.Take(m_api_p, (size_t)S + 10, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
            for (u32 k = 0; k < S + 10; ++k) d[k] = 0;
            for (u32 k = loc + 1; k <= S; ++k) d[k] = SpecialBBMarkDescriptor::kEnd;
            d[loc] = (u16)v;
            char line[128];
            std::snprintf(line, sizeof line, kMarkLocated, (int)loc, (unsigned)v);
            Post(line);
        }
    }

    Post(kAccording);
    Post(kWorkAsBelow);
    if (m_rb_read_bad) {
        Post(kReadBadEnabled);
        Post(kReadBadFirst);
        Post(kReadBadSecond);
    }
    const int from = (int)m_rb_from;
    const int last = (int)(m_rb_from + m_rb_total) - 1;
    char line[160];
    std::snprintf(line, sizeof line, kOnlyBlocks, from, last);
    Post(line);
    if (m_rb_move)
        std::snprintf(line, sizeof line, kMovedTo, from, last, (int)m_rb_total - 1);
    else
        std::snprintf(line, sizeof line, kSamePlace, from, last);
    Post(line);
    Post(kMayAdjust);
}

bool BBMgr_ReadBack::BadOn(u32 d, u32 block) const {
    const BadBlkTable* list = m_bad_blk_list[d];
    if (list == nullptr) return false;
    for (u32 i = 0; i < m_bad_blk_listed[d]; ++i)
        if (list[i].blk == block) return true;
    return false;
}

void BBMgr_ReadBack::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 chip = ChipBlock(logical);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = chip;
        if (!m_rb_read_bad && BadOn(d, chip)) {
            phys[d] = 0;
            dbgprintf(ReadBackText::kTranslateBad, (int)d, (int)chip);
        }
    }
}

u32 BBMgr_ReadBack::NumBlocksProgGet() {
    if (m_rb_move) return m_rb_total;
    return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

u32 BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_ReadBack::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    u8* p = nullptr;
    PageDataGetRead(block, page, p, info);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = p;
}

void BBMgr_ReadBack::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    // The page's place in the window, both bounds checked without wrap.
    const u64 off = ((u64)block * m_pages_per_blk + page) * m_page_sz_bytes;
    const u64 win = ((u64)info.beg_data_offset_hi << 32) | info.beg_data_offset_lo;
    if (info.beg_data_p == nullptr || info.end_data_p < info.beg_data_p || off < win)
        MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    const u64 rel = off - win;
    const u64 window_last = (u64)(info.end_data_p - info.beg_data_p);
    if (m_page_sz_bytes == 0 || rel + m_page_sz_bytes - 1 > window_last)
        MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    data = info.beg_data_p + rel;

    if (!m_rb_move) {
        if (block < m_rb_from || (u64)block >= (u64)m_rb_from + m_rb_total) {
            data = nullptr;
            if (page == 0) dbgprintf(ReadBackText::kOverRangeA, (int)block);
        }
    } else if (block >= m_rb_total) {
        data = nullptr;
        if (page == 0) dbgprintf(ReadBackText::kOverRangeB, (int)block);
    }
    if (m_rb_read_bad || data == nullptr) return;
    const u32 chip = ChipBlock(block);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!BadOn(d, chip)) continue;
        data = nullptr;
        if (page == 0) dbgprintf(ReadBackText::kReadBad, (int)d, (int)chip);
        break;
    }
}

bool BBMgr_ReadBack::BadBlocksReadNotify() { return false; }

bool BBMgr_ReadBack::HasSpecialBBmark() { return !m_rb_default_mark && m_special_mark; }

u16* BBMgr_ReadBack::GetSpecialBBmark() { return m_special_mark.get(); }
