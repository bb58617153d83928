// "Monahans BBM": the top R blocks of every chip are a reserve that is never
// programmed; each bad block the scan finds gets a replacement counted
// downward from the block below "MON: Next Block of Reserved Area", and the
// socket's {bad block, replacement} pairs go into the relocation table at the
// start of the last page of block 0, in front of the image's own bytes of
// that page. Image blocks are programmed 1:1, a bad block's data to its
// replacement.
#include "bbm/remap/BBMgr_Monahans.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/remap/NrRelocationPage.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_Monahans, 108, "Monahans BBM", "..\\BBMgr_Monahans")

namespace {
// Pages at the end of block 0 the force-fill option leaves erased (the last
// one excepted, which carries the table).
const u32 kTablePagesArea = 24;
const u32 kLargePageSpare = 64;

RemapScheme::RemapLayout MonahansLayout(const char* file) {
    return RemapScheme::RemapLayout{
        file,
        RemapScheme::kByList,
        RemapScheme::kReplInHost,
        0xFF,  // the table page's unused bytes are erased
        MonText::kNoMemory,
        RemapScheme::kPageOfEachRemappedSocket,
    };
}
}  // namespace

BBMgr_Monahans::BBMgr_Monahans(const BB_SCHEME_ARGS& a)
    : BBMgr_Monahans(a, MonahansTexts{_BBFileName, MonText::kDbgInitialize, MonText::kDtor}, 16) {}

BBMgr_Monahans::BBMgr_Monahans(const BB_SCHEME_ARGS& a, const MonahansTexts& texts, u32 rsvBlocks)
    : RemapScheme(a, MonahansLayout(texts.file)),
      m_texts(texts),
      m_rsv_blk_num(rsvBlocks),
      m_rsv_next_blk(a.dev_blocks),
      m_bUpdateEcc(0),
      m_bForceFillFF(0) {}

BBMgr_Monahans::~BBMgr_Monahans() { dbgprintf("%s", m_texts.dtor); }

void BBMgr_Monahans::Initialize() {
    // The class's own text, one of the folder's constants.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    dbgprintf(m_texts.dbg_initialize, (int)m_dev_word_size);
#pragma GCC diagnostic pop
    BadBlockMgr::Initialize();
    SettingsStep();
    const ReserveArea idle = Idle();
    ReserveDeselect(idle.First(), idle.End());
    TablesTake(m_rsv_blk_num);
}

void BBMgr_Monahans::LargePageCheck() {
    if (m_spare_sz_words * m_dev_word_size != kLargePageSpare)
        MgrErrorRaise(553, __LINE__, File(), MonText::kOnlyLargePage);
}

void BBMgr_Monahans::TableSizeCheck() {
    if ((u64)NrRelocationPage::TableBytes(0) + 4 * (u64)m_rsv_blk_num >= m_mainarea_sz_bytes)
        MgrErrorRaise(553, __LINE__, File(), MonText::kNoSpaceForTable);
}

void BBMgr_Monahans::SettingsStep() {
    LargePageCheck();
    m_rsv_blk_num = 16;
    const SchemeSetting reserve[] = {
        SchemeSetting::Required(MonText::kSettingRsvNum, &m_rsv_blk_num, MonText::kMissedRsvNum)
            .Range(0, m_dev_blocks, MonText::kRsvNumOverRange),
    };
    SettingsRead(reserve, File());
    TableSizeCheck();
    dbgprintf(MonText::kDbgRsvNum, (int)m_rsv_blk_num);

    u32 spare = 0, fill = 0;
    const SchemeSetting options[] = {
        SchemeSetting::Optional(m_setting_spare_area_type, &spare, 0),
        SchemeSetting::Optional(MonText::kSettingForceFillFF, &fill, 0),
    };
    SettingsRead(options, File());
    m_bUpdateEcc = 0;
    if (spare != 0) {
        m_bUpdateEcc = 1;
        dbgprintf("%s", MonText::kDbgUpdateEcc);
    }
    if (fill == 1) m_bForceFillFF = 1;

    // Replacements are counted downward from next - 1 over R blocks: the
    // whole range must lie on the chip.
    const SchemeSetting next[] = {
        SchemeSetting::Optional(MonText::kSettingNextRsvBlk, &m_rsv_next_blk, m_rsv_next_blk)
            .Range(m_rsv_blk_num, m_dev_blocks, MonText::kNextRsvBlkOverRange),
    };
    SettingsRead(next, File());
}

u32 BBMgr_Monahans::NumBlocksProgGet() {
    const u32 user = m_dev_blocks - m_rsv_blk_num;
    return m_img_blocks < user ? m_img_blocks : user;
}

void BBMgr_Monahans::BlockNumTranslate(u32 logical, u32* phys, u32) { RemapScheme::BlockNumTranslate(logical, phys); }

ReserveArea BBMgr_Monahans::Reserve() const {
    return ReserveArea(m_rsv_next_blk - m_rsv_blk_num, m_rsv_next_blk, ReserveArea::kDownward);
}

ReserveArea BBMgr_Monahans::Idle() const {
    return ReserveArea(m_dev_blocks - m_rsv_blk_num, m_dev_blocks, ReserveArea::kDownward);
}

void BBMgr_Monahans::SpareFill(u8* table) {
    if (m_bUpdateEcc) NrRelocationPage::SpareEccPut(table, m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_word_size);
}

void BBMgr_Monahans::BootRomEccPut(u8* table, const u8* coded) {
    if (m_page_sz_bytes < NrRelocationPage::kBootRomCodedBytes) return;
    NrRelocationPage::SpareBootRomEccPut(table, m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_word_size, coded);
}

void BBMgr_Monahans::WordSizeRefused() { dbgprintf("%s", MonText::kDbgWordSize); }

bool BBMgr_Monahans::ReplacementsChoose(u32 d, char* line, size_t size) {
    const u32 n = m_bad_blk_listed[d];
    if (n <= m_rsv_blk_num && ReplacementsByRank(d, NumBlocksProgGet(), Idle())) return true;
    std::snprintf(line, size, MonText::kTooManyBadBlocks, (int)n, (int)SocketNumChange(d + 1), (int)m_rsv_blk_num);
    return false;
}

void BBMgr_Monahans::TablePageBuild(u32 d) {
    u8* page = TablePage(d);
    std::memset(page, 0xFF, m_page_sz_bytes);
    const u32 n = m_bad_blk_listed[d];
    u32* bad = m_bad_blk_tmp;  // m_blk_bad_max + 1 words, n at most that
    for (u32 j = 0; j < n; ++j) bad[j] = m_bad_blk_list[d][j].blk;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        WordSizeRefused();
        return;
    }
    NrRelocationPage::Build(page, NrRelocationPage::TableBytes(m_rsv_blk_num), m_dev_word_size, bad, Repl(d), n,
                            m_rsv_next_blk - m_rsv_blk_num);
}

bool BBMgr_Monahans::IsTablePage(u32 block, u32 page) const { return block == 0 && page == m_pages_per_blk - 1; }

void BBMgr_Monahans::TablePagesHand(u32, u32, u8** data) {
    const u32 from = NrRelocationPage::TableBytes(m_rsv_blk_num);
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* table = TablePage(d);
        std::memcpy(table + from, image + from, m_page_sz_bytes - from);
        SpareFill(table);
        data[d] = table;
    }
}

void BBMgr_Monahans::PageCheck(u32 block, u32 page) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, File(), nullptr);
}

void BBMgr_Monahans::OtherPageData(u32 block, u32 page, DATA_MODE_E& mode, u8** data) {
    const u32 area = m_pages_per_blk > kTablePagesArea ? m_pages_per_blk - kTablePagesArea : 0;
    if (block != 0 || page < area || !m_bForceFillFF) return;
    mode = DATA_MODE_COMMON;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = nullptr;
}
