// "Monahans BBM": the top R blocks of every chip are a reserve that is never
// programmed; each bad block the scan finds gets a replacement counted
// downward from the block below "MON: Next Block of Reserved Area", and the
// socket's {bad block, replacement} pairs go into the relocation table at the
// start of the last page of block 0, in front of the image's own bytes of
// that page. Image blocks are programmed 1:1, a bad block's data to its
// replacement.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/remap/NrRelocationPage.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgr_Monahans : public BadBlockMgr {
public:
    BBMgr_Monahans(const BB_SCHEME_ARGS& a);
    ~BBMgr_Monahans() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    // Start is ignored: there is no skipping.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

private:
    // Replacements of socket d by the rank rule; false (socket to fail) when
    // a user block's replacement would lie outside the reserve.
    bool ReplacementsChoose(u32 d);
    void TablePageBuild(u32 d);
    void BuffersFree();

    u32 m_rsv_blk_num;    // R
    u32 m_rsv_next_blk;   // replacements counted downward from here - 1
    u8 m_bUpdateEcc;      // spare codes on the table page
    u8 m_bForceFillFF;    // pages ppb - 24 .. ppb - 2 of block 0 left erased
    u32* m_rsv_repl[MAX_SOCKET_NUM];
    u8* m_table_page[MAX_SOCKET_NUM];
    // The socket's replacements were computed at the last scan; otherwise
    // its translation is the identity.
    u8 m_repl_valid[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_Monahans, 108, "Monahans BBM", "..\\BBMgr_Monahans")

namespace {
// Pages at the end of block 0 the force-fill option leaves erased (the last
// one excepted, which carries the table).
const u32 kTablePagesArea = 24;
const u32 kLargePageSpare = 64;
}  // namespace

BBMgr_Monahans::BBMgr_Monahans(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a),
      m_rsv_blk_num(16),
      m_rsv_next_blk(a.dev_blocks),
      m_bUpdateEcc(0),
      m_bForceFillFF(0),
      m_rsv_repl{nullptr, nullptr, nullptr, nullptr},
      m_table_page{nullptr, nullptr, nullptr, nullptr},
      m_repl_valid{0, 0, 0, 0} {}

BBMgr_Monahans::~BBMgr_Monahans() {
    BuffersFree();
    dbgprintf("%s", MonText::kDtor);
}

void BBMgr_Monahans::BuffersFree() {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_rsv_repl[d]) m_api_p->BufFree(m_rsv_repl[d]);
        if (m_table_page[d]) m_api_p->BufFree(m_table_page[d]);
        m_rsv_repl[d] = nullptr;
        m_table_page[d] = nullptr;
        m_repl_valid[d] = 0;
    }
}

void BBMgr_Monahans::Initialize() {
    dbgprintf(MonText::kDbgInitialize, (int)m_dev_word_size);
    BadBlockMgr::Initialize();

    if (m_spare_sz_words * m_dev_word_size != kLargePageSpare)
        MgrErrorRaise(553, __LINE__, _BBFileName, MonText::kOnlyLargePage);

    u32 v = 0;
    m_rsv_blk_num = 16;
    if (!m_api_p->SFValueGet(MonText::kSettingRsvNum, &v))
        MgrErrorRaise(553, __LINE__, _BBFileName, MonText::kMissedRsvNum);
    m_rsv_blk_num = v;
    if (m_rsv_blk_num > m_dev_blocks) MgrErrorRaise(553, __LINE__, _BBFileName, MonText::kRsvNumOverRange);
    if ((u64)NrRelocationPage::TableBytes(0) + 4 * (u64)m_rsv_blk_num >= m_mainarea_sz_bytes)
        MgrErrorRaise(553, __LINE__, _BBFileName, MonText::kNoSpaceForTable);
    dbgprintf(MonText::kDbgRsvNum, (int)m_rsv_blk_num);

    m_bUpdateEcc = 0;
    if (m_api_p->SFValueGet(m_setting_spare_area_type, &v) && v != 0) {
        m_bUpdateEcc = 1;
        dbgprintf("%s", MonText::kDbgUpdateEcc);
    }

    if (m_api_p->SFValueGet(MonText::kSettingForceFillFF, &v) && v == 1) m_bForceFillFF = 1;

    if (m_api_p->SFValueGet(MonText::kSettingNextRsvBlk, &v)) {
        // Replacements are counted downward from v - 1 over R blocks: the
        // whole range must lie on the chip.
        if (v < m_rsv_blk_num || v > m_dev_blocks)
            MgrErrorRaise(553, __LINE__, _BBFileName, MonText::kNextRsvBlkOverRange);
        m_rsv_next_blk = v;
    }

    for (u32 b = m_dev_blocks - m_rsv_blk_num; b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();

    BuffersFree();
    const u32 replBytes = 4 * (m_rsv_blk_num ? m_rsv_blk_num : 1);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_rsv_repl[d] = static_cast<u32*>(m_api_p->BufAlloc(replBytes));
        if (m_rsv_repl[d] == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, MonText::kNoMemory);
        m_table_page[d] = static_cast<u8*>(m_api_p->BufAlloc(m_page_sz_bytes));
        if (m_table_page[d] == nullptr) MgrErrorRaise(553, __LINE__, _BBFileName, MonText::kNoMemory);
        std::memset(m_table_page[d], 0xFF, m_page_sz_bytes);
    }
}

u32 BBMgr_Monahans::NumBlocksProgGet() {
    const u32 user = m_dev_blocks - m_rsv_blk_num;
    return m_img_blocks < user ? m_img_blocks : user;
}

u32 BBMgr_Monahans::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Monahans::BlockNumTranslate(u32 logical, u32* phys, u32) {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = logical;
        if (m_repl_valid[d] && m_bad_blk_list[d]) {
            for (u32 j = 0; j < m_bad_blk_listed[d] && j < m_rsv_blk_num; ++j)
                if (m_bad_blk_list[d][j].blk == logical) {
                    phys[d] = m_rsv_repl[d][j];
                    break;
                }
        }
        if (phys[d] >= m_dev_blocks) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }
}

bool BBMgr_Monahans::ReplacementsChoose(u32 d) {
    const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
    const ReserveArea area(m_rsv_next_blk - m_rsv_blk_num, m_rsv_next_blk, ReserveArea::kDownward);
    const u32 user = NumBlocksProgGet();
    for (u32 j = 0; j < bad.size(); ++j) {
        const u32 b = bad[j];
        u32 c = 0;
        // A replacement must lie in the reserve and must not be a block that
        // carries image data of its own (possible when the reserve is placed
        // below the top of the chip).
        if (area.NthFree(bad, bad.CountAtMost(b), &c) && c >= user) {
            m_rsv_repl[d][j] = c;
        } else {
            // The reserve is used up: a block that carries image data has no
            // place; a block that never does keeps no replacement.
            if (b < user) return false;
            m_rsv_repl[d][j] = BLOCK_UNMAPPED;
        }
    }
    return true;
}

void BBMgr_Monahans::TablePageBuild(u32 d) {
    u8* page = m_table_page[d];
    std::memset(page, 0xFF, m_page_sz_bytes);
    const u32 n = m_bad_blk_listed[d];
    u32* bad = m_bad_blk_tmp;  // m_blk_bad_max + 1 words, n at most that
    for (u32 j = 0; j < n; ++j) bad[j] = m_bad_blk_list[d][j].blk;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        dbgprintf("%s", MonText::kDbgWordSize);
        return;
    }
    NrRelocationPage::Build(page, NrRelocationPage::TableBytes(m_rsv_blk_num), m_dev_word_size, bad, m_rsv_repl[d],
                            n, m_rsv_next_blk - m_rsv_blk_num);
}

bool BBMgr_Monahans::BadBlocksReadNotify() {
    bool failedByBase[MAX_SOCKET_NUM];
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_repl_valid[d] = 0;
        failedByBase[d] = m_bad_blk_listed[d] > m_blk_bad_max;  // its list is cut short
    }
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (failedByBase[d]) continue;  // reported by the base; translated 1:1
        const u32 n = m_bad_blk_listed[d];
        if (n > m_rsv_blk_num || !ReplacementsChoose(d)) {
            char line[128];
            std::snprintf(line, sizeof line, MonText::kTooManyBadBlocks, (int)n, (int)SocketNumChange(d + 1),
                          (int)m_rsv_blk_num);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
            continue;
        }
        m_repl_valid[d] = 1;
        TablePageBuild(d);
    }
    return stop;
}

void BBMgr_Monahans::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 area = m_pages_per_blk > kTablePagesArea ? m_pages_per_blk - kTablePagesArea : 0;
    if (block != 0 || page < area) return;
    if (page == m_pages_per_blk - 1) {
        const u32 from = NrRelocationPage::TableBytes(m_rsv_blk_num);
        const u8* image = data[0];
        mode = DATA_MODE_PER_DUT;
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* table = m_table_page[d];
            std::memcpy(table + from, image + from, m_page_sz_bytes - from);
            if (m_bUpdateEcc)
                NrRelocationPage::SpareEccPut(table, m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_word_size);
            data[d] = table;
        }
    } else if (m_bForceFillFF) {
        mode = DATA_MODE_COMMON;
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = nullptr;
    }
}
