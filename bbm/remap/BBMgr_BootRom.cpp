// "Boot Rom": the Monahans relocation table for a boot ROM that relocates
// through a reserve of "RBA area: Number of blocks" blocks placed by
// "RBA area: Start block", with replacements counted downward from its top
// or, with "Reserved block direction" other than 1, upward from its start.
// The table page always carries the boot ROM's BCH code at spare 32..61.
// The blocks replacements are counted in are out of the data operations.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "bbm/remap/NrRelocationPage.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgr_BootRom : public BBMgr_Monahans {
public:
    explicit BBMgr_BootRom(const BB_SCHEME_ARGS& a);

protected:
    // The spare-size check, R, the direction and the start; the table must
    // fit in front of the main area's end. No "MON: " setting, no "Spare area".
    void SettingsStep() override;
    // Downward: [top - R, top); upward: [start, start + R), cut at the chip's end.
    ReserveArea Reserve() const override;
    // The blocks replacements are counted in.
    ReserveArea Idle() const override;
    // The debug line of the socket's bad blocks, then the Monahans rule.
    bool ReplacementsChoose(u32 d, char* line, size_t size) override;
    void SocketLeftAsIs(u32 d) override;
    // The BCH code of the page as held, always.
    void SpareFill(u8* table) override;
    // Error 553.
    void WordSizeRefused() override;

private:
    // The base's m_rsv_next_blk is the top: one past the replacement area.
    u32 m_rsv_start_blk;  // first block of the replacement area
    u8 m_bBootRomEcc;     // the BCH code on the table page
    u8 m_bRsvDownward;    // 1: counted downward from top - 1, 0: upward from start
};

BB_SCHEME_UNIT(BBMgr_BootRom, 225, "Boot Rom", "..\\BBMgr_BootRom")

namespace {
// The reserve before the setting: 2 % of the chip.
u32 DefaultReserve(u32 blocks) { return 2 * blocks / 100; }
// A start block the job does not set.
const u32 kNoStart = 0xFFFFFFFFu;
}  // namespace

BBMgr_BootRom::BBMgr_BootRom(const BB_SCHEME_ARGS& a)
    : BBMgr_Monahans(a, MonahansTexts{_BBFileName, BootRomText::kDbgInitialize, BootRomText::kDtor},
                     DefaultReserve(a.dev_blocks)),
      m_rsv_start_blk(a.dev_blocks - DefaultReserve(a.dev_blocks)),
      m_bBootRomEcc(1),
      m_bRsvDownward(1) {}

void BBMgr_BootRom::SettingsStep() {
    LargePageCheck();
    const SchemeSetting reserve[] = {
        SchemeSetting::Required(BBText::kSettingRbaSize, &m_rsv_blk_num, BootRomText::kMissedRsvNum)
            .Range(0, m_dev_blocks, BootRomText::kRsvNumOverRange),
    };
    SettingsRead(reserve, File());
    // Without this check a large reserve writes its table past the page.
    TableSizeCheck();
    dbgprintf(MonText::kDbgRsvNum, (int)m_rsv_blk_num);

    u32 direction = 1, start = kNoStart;
    const SchemeSetting placement[] = {
        SchemeSetting::Optional(BootRomText::kSettingRsvDirection, &direction, 1),
        SchemeSetting::Optional(BBText::kSettingRbaStart, &start, kNoStart),
    };
    SettingsRead(placement, File());
    m_bRsvDownward = direction == 1 ? 1 : 0;
    if (start != kNoStart) {
        m_rsv_start_blk = start;
        if ((u64)start + m_rsv_blk_num < m_dev_blocks) m_rsv_next_blk = start + m_rsv_blk_num;
    }
}

ReserveArea BBMgr_BootRom::Reserve() const {
    if (m_bRsvDownward) return BBMgr_Monahans::Reserve();
    const u64 end = (u64)m_rsv_start_blk + m_rsv_blk_num;
    return ReserveArea(m_rsv_start_blk, end < m_dev_blocks ? (u32)end : m_dev_blocks, ReserveArea::kUpward);
}

ReserveArea BBMgr_BootRom::Idle() const { return Reserve(); }

bool BBMgr_BootRom::ReplacementsChoose(u32 d, char* line, size_t size) {
    dbgprintf(BootRomText::kDbgBadBlkFound, (int)m_bad_blk_listed[d]);
    return BBMgr_Monahans::ReplacementsChoose(d, line, size);
}

void BBMgr_BootRom::SocketLeftAsIs(u32 d) {
    dbgprintf(BootRomText::kDbgBadBlkFound, (int)m_bad_blk_listed[d]);
    BBMgr_Monahans::SocketLeftAsIs(d);
}

void BBMgr_BootRom::SpareFill(u8* table) {
    if (m_bBootRomEcc) BootRomEccPut(table, table);
}

void BBMgr_BootRom::WordSizeRefused() { MgrErrorRaise(553, __LINE__, File(), BootRomText::kWordSize); }
