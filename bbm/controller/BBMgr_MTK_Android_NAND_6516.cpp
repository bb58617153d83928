// "MTK Android Nand Writer 6516": the plain skip from block 0 plus one
// logical block, the re-mark block B = min(image blocks, N - maximum bad
// blocks), which always goes to the chip's last block. Its pages tell the
// MT6516 software that the re-mark mechanism is on (marker pages 0, 1, P - 4
// and P - 2) and give it the socket's factory bad blocks (page P - 1). Erase
// goes through the scheme's translation.
#include <cstdio>

#include "AlgorithmTypes.h"
#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "ose.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    BBMgr_MTK6516(const BB_SCHEME_ARGS& a);
    ~BBMgr_MTK6516() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override;
    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override;
    // Exchanges the bytes of each pair (i, i + 1), i = 0, 2, ... below len.
    virtual void SwapBuff(u8* buf, u32 len);

    // The marker text with its 0x00.
    static constexpr u32 kMarkBytes = sizeof(Mtk6516Text::kMark);
    static constexpr u32 kMarkPositionAbsent = 0x0FFFFFFF;

private:
    u16 m_table_block;  // B
    u8 m_bSetBBTable;
    u32 m_mark_pos;
    HostArray<u8> m_list[MAX_SOCKET_NUM];  // per DUT, the list page
    HostArray<u8> m_marker;                // the marker page
    HostArray<u8> m_blank;                 // a page of 0xFF
    bool m_failed[MAX_SOCKET_NUM];         // the re-mark block cannot go to the last block
};

BB_SCHEME_UNIT(BBMgr_MTK6516, 238, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516")

BBMgr_MTK6516::BBMgr_MTK6516(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a, _BBFileName), m_table_block(0), m_bSetBBTable(0), m_mark_pos(0), m_failed() {}

BBMgr_MTK6516::~BBMgr_MTK6516() { dbgprintf("%s", Mtk6516Text::kDtor); }

void BBMgr_MTK6516::SwapBuff(u8* buf, u32 len) {
    for (u32 i = 0; i + 1 < len; i += 2) {
        const u8 t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

void BBMgr_MTK6516::Initialize() {
    BadBlockMgr::Initialize();
    u32 pos = kMarkPositionAbsent;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(Mtk6516Text::kSettingMarkPosition, &pos, kMarkPositionAbsent),
    };
    SettingsRead(settings, _BBFileName);
    m_mark_pos = pos == kMarkPositionAbsent ? 24 : pos;
    // The marker byte lies in the page.
    const u32 page = m_page_sz_bytes;
    if ((u64)m_mainarea_sz_bytes + 2 * (u64)m_mark_pos >= page || page < kMarkBytes + 1)
        MgrErrorRaisef(553, __LINE__, _BBFileName, Mtk6516Text::kMarkPositionRange, (unsigned)pos);

    for (auto& l : m_list) {
        if (l) continue;
        l.Take(m_api_p, page, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < page; ++i) l[i] = 0x00;
    }
    if (!m_marker) m_marker.Take(m_api_p, page, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    if (!m_blank) m_blank.Take(m_api_p, page, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    for (u32 i = 0; i < page; ++i) m_marker[i] = 0xFF;
    for (u32 i = 0; i < kMarkBytes; ++i) m_marker[i] = (u8)Mtk6516Text::kMark[i];
    m_marker[m_mainarea_sz_bytes + 2 * m_mark_pos] = 0x00;
    if (m_dev_width_bits == 16) SwapBuff(m_marker.get(), kMarkBytes + 1);
    for (u32 i = 0; i < page; ++i) m_blank[i] = 0xFF;

    m_table_block = (u16)(NumBlocksProgGet() - 1);
    m_api_p->BlockSelectedSet(1, m_table_block, true);
    m_api_p->BlockSelectionCommit();
    dbgprintf("%s", Mtk6516Text::kInit);
}

u32 BBMgr_MTK6516::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

u32 BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_MTK6516::NeedBBMStyleErase() { return true; }

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    if (logical != m_table_block) {
        BBMgr_Skip::BlockNumTranslate(logical, phys, start);
        return;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = m_failed[d] ? BLOCK_UNMAPPED : m_dev_blocks - 1;
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    dbgprintf(Mtk6516Text::kMarkLine, Mtk6516Text::kMark);
    m_bSetBBTable = 1;
    dbgprintf(Mtk6516Text::kSetTableLine, (int)m_bSetBBTable);

    const u32 N = m_dev_blocks;
    const u32 B = m_table_block;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_failed[d] = false;
        // The list page holds this scan's list only.
        if (m_list[d]) {
            u8* p = m_list[d].get();
            for (u32 i = 0; i < m_page_sz_bytes; ++i) p[i] = 0x00;
            const u32 room = m_page_sz_bytes / 4;
            for (u32 i = 0; i < m_bad_blk_listed[d] && i < room; ++i) PutBE32(p + 4 * i, m_bad_blk_list[d][i].blk);
        }
    }
    // The re-mark block overwrites nothing: the last block must be good and
    // hold no image block. Only when the image reaches B.
    if (stop || m_img_blocks <= B) return stop;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        char line[96];
        bool bad = false;
        for (u32 i = 0; i < m_bad_blk_listed[d]; ++i)
            if (m_bad_blk_list[d][i].blk == N - 1) bad = true;
        if (bad) {
            std::snprintf(line, sizeof line, Mtk6516Text::kRemarkBlockBad, (int)(N - 1), (int)SocketNumChange(d + 1));
        } else if (B > 0 && SkipBlockGet(d, B - 1, 0) == N - 1) {
            std::snprintf(line, sizeof line, Mtk6516Text::kRemarkBlockTaken, (int)(N - 1), (int)(B - 1),
                          (int)SocketNumChange(d + 1));
        } else {
            continue;
        }
        m_failed[d] = true;
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
    }
    return stop;
}

void BBMgr_MTK6516::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != m_table_block || !m_marker) return;
    const u32 P = m_pages_per_blk;
    if (page == 0 || page == 1 || page + 4 == P || page + 2 == P) {
        data[0] = m_marker.get();
    } else if (page + 1 == P && m_bSetBBTable) {
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_failed[d] ? nullptr : m_list[d].get();
    } else {
        data[0] = m_blank.get();
    }
}
