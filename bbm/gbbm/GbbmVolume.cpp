// The GBBM volume (see GbbmVolume.h).
#include "bbm/gbbm/GbbmVolume.h"

#include <cstdarg>
#include <cstdio>

#include "bbm/EccGen.h"
#include "ose.h"

// The block rows are zero until CalculateReplacementBlks places them, and the area fields until
// the Initialize steps have read and checked them.
GbbmVolume::GbbmVolume(const BB_SCHEME_ARGS& a, Generation generation, const char* file)
    : BadBlockMgr(a),
      m_generation(generation),
      m_file(file),
      m_head_count(generation == GBBM_V22 ? 4 : 2),
      m_top_count(generation == GBBM_V22 ? 2 : 1),
      m_bus_width(a.data_width),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_usUBAStartNo(0),
      m_UserBlkCount(0),
      m_UnlockedAreaStartBlk(0),
      m_unlocked_setting(0),
      m_page_bytes(m_page_sz_bytes),
      m_first_LPCB_blk{0, 0, 0, 0},
      m_second_LPCB_blk{0, 0, 0, 0},
      m_blank1_blk{0, 0, 0, 0},
      m_blank2_blk{0, 0, 0, 0},
      m_first_UPCB_blk{0, 0, 0, 0},
      m_second_UPCB_blk{0, 0, 0, 0} {}

GbbmVolume::~GbbmVolume() {}

// ------------------------------------------------------------ special blocks

const u32* GbbmVolume::SpecialRow(u32 s) const {
    // The order of the rows fixes two things at once: the logical number of each special block and
    // the order in which CalculateReplacementBlks places it. Rows below m_head_count are head
    // specials and the rest top specials, so row 4 of v2.2 is the first LPCB.
    if (m_generation == GBBM_V22) {
        const u32* rows[6] = {m_blank1_blk,     m_blank2_blk,     m_first_UPCB_blk,
                              m_second_UPCB_blk, m_first_LPCB_blk, m_second_LPCB_blk};
        return s < 6 ? rows[s] : nullptr;
    }
    const u32* rows[3] = {m_first_UPCB_blk, m_second_UPCB_blk, m_first_LPCB_blk};
    return s < 3 ? rows[s] : nullptr;
}

u32* GbbmVolume::SpecialRow(u32 s) { return const_cast<u32*>(static_cast<const GbbmVolume*>(this)->SpecialRow(s)); }

u32 GbbmVolume::SpecialBlkGet(u32 d, u32 s) const {
    const u32* row = SpecialRow(s);
    if (d >= MAX_SOCKET_NUM || row == nullptr) return BLOCK_UNMAPPED;
    return row[d];
}

bool GbbmVolume::Listed(u32 d, u32 blk) const {
    if (d >= MAX_SOCKET_NUM || m_bad_blk_list[d] == nullptr) return false;
    for (u32 i = 0; i < m_bad_blk_listed[d]; ++i)
        if (m_bad_blk_list[d][i].blk == blk) return true;
    return false;
}

// The first matching entry wins. A replaceable block listed twice is given two replacements by
// CalculateReplacementBlks, and the later one is not used by this lookup.
u32 GbbmVolume::ReplacementGet(u32 d, u32 blk) const {
    if (d >= MAX_SOCKET_NUM || m_bad_blk_list[d] == nullptr) return blk;
    for (u32 i = 0; i < m_bad_blk_listed[d]; ++i)
        if (m_bad_blk_list[d][i].blk == blk) return m_bad_blk_list[d][i].replace_blk;
    return blk;
}

// Blocks below the user area count as locked here too. With the unlocked start at 800 and the RBA
// start at 1000, block 799 is replaced downward, 800 upward, and 1000 keeps itself.
GbbmVolume::ReplaceSide GbbmVolume::ReplaceSideGet(u32 blk) const {
    if (blk < m_UnlockedAreaStartBlk) return REPLACE_DOWN;
    if (blk < m_usRBAStartNo) return REPLACE_UP;
    return REPLACE_SELF;
}

bool GbbmVolume::CalculateReplacementBlks() {
    bool stop = false;
    char line[128];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 n = m_bad_blk_listed[d];
        // A list above the limit leaves this DUT's rows and replacements as they were. A stop
        // request is only noted, so the other DUTs are still placed.
        if (n > m_blk_bad_max) {
            std::snprintf(line, sizeof line, GbbmText::kRbaArrayTooSmall, (int)n, (int)(d + 1));
            if (SocketFail(d, line)) stop = true;
            continue;
        }
        // Signed arithmetic: a front never wraps around block 0.
        auto listed = [&](i64 b) { return b >= 0 && b <= 0xFFFFFFFFll && Listed(d, (u32)b); };

        i64 t = (i64)m_dev_blocks - 1;
        while (listed(t)) --t;
        SpecialRow(m_head_count)[d] = (u32)t;
        for (u32 i = 1; i < m_top_count; ++i) {
            --t;
            while (listed(t)) --t;
            SpecialRow(m_head_count + i)[d] = (u32)t;
        }
        i64 down = t - 1;

        i64 h = m_usRBAStartNo;
        while (listed(h)) ++h;
        SpecialRow(0)[d] = (u32)h;
        for (u32 i = 1; i < m_head_count; ++i) {
            ++h;
            while (listed(h)) ++h;
            SpecialRow(i)[d] = (u32)h;
        }
        i64 up = h + 1;

        for (u32 i = 0; i < n; ++i) {
            BadBlkTable& e = m_bad_blk_list[d][i];
            switch (ReplaceSideGet(e.blk)) {
            case REPLACE_DOWN:
                while (listed(down)) --down;
                e.replace_blk = (u32)down;
                --down;
                break;
            case REPLACE_UP:
                while (listed(up)) ++up;
                e.replace_blk = (u32)up;
                ++up;
                break;
            case REPLACE_SELF:
                e.replace_blk = e.blk;
                break;
            case REPLACE_NONE:
                break;
            }
        }
        // up - 1 is the highest block taken from below and down + 1 the lowest taken from above,
        // specials included. With up 1010 and down 1009 they are neighbours and pass; with up 1011
        // both sides have taken 1010 and 552 is raised.
        if (up - 1 >= down + 1) Raise(552, __LINE__, GbbmText::kRbaOverflow);
        if (m_generation == GBBM_V22)
            dbgprintf(GbbmText::kSpecialsDebug, (int)d, (int)m_first_UPCB_blk[d], (int)d, (int)m_first_LPCB_blk[d]);
    }
    return stop;
}

// ------------------------------------------------------------ interface

void GbbmVolume::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical >= NumBlocksProgGet()) Raise(40, __LINE__, nullptr);
    if (logical >= m_UserBlkCount) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = SpecialBlkGet(d, logical - m_UserBlkCount);
        return;
    }
    // The sum is 64 bits wide so that it cannot wrap past the device check. With the UBA start at
    // 24, logical 5 is physical 29, or its replacement on a DUT that lists 29.
    const u64 p = (u64)logical + m_usUBAStartNo;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (p >= m_dev_blocks) Raise(553, __LINE__, GbbmText::kEffectiveBlockTooLarge);
        phys[d] = ReplacementGet(d, (u32)p);
    }
}

u32 GbbmVolume::NumBlocksProgGet() { return m_UserBlkCount + SpecialCountGet(); }

u32 GbbmVolume::NumBlocksReadGet() { return m_UserBlkCount; }

u32 GbbmVolume::NumWordsProgPerPageGet(u32 block, u32) {
    if (block < m_UserBlkCount && !m_bProgSpare) return m_mainarea_sz_words;
    return m_mainarea_sz_words + m_spare_sz_words;
}

u32 GbbmVolume::NumWordsReadPerPageGet(u32, u32) {
    return m_mainarea_sz_words + (m_bProgSpare ? m_spare_sz_words : 0);
}

bool GbbmVolume::BadBlocksReadNotify() {
    // The pages depend on the bad block lists, so they are built only after the base check; when
    // that returns true, nothing is built and the stop is passed on.
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate();
}

void GbbmVolume::NewImageDataNotify() {}

// ------------------------------------------------------------ Initialize steps

void GbbmVolume::UnlockedStartRead() {
    const SchemeSetting settings[] = {SchemeSetting::Required(GbbmText::kSettingUnlockedStart, &m_unlocked_setting)};
    SettingsRead(settings, m_file);
}

void GbbmVolume::BadBlockLimitSet() {
    u32 size = 0;
    const SchemeSetting settings[] = {SchemeSetting::Required(m_setting_RBA_size, &size)};
    SettingsRead(settings, m_file);
    if (size < SpecialCountGet()) Raise(553, __LINE__, GbbmText::kRbaTooSmall);
    // The base Initialize sizes the lists from this before AreasCheck judges
    // the RBA against the device: a list never holds more than the device's
    // blocks, so an RBA larger than the device is held to that here and
    // refused by AreasCheck in its turn.
    const u32 rba = size < m_dev_blocks ? size : m_dev_blocks;
    // An RBA of 24 blocks with six specials allows 18 bad blocks per DUT. The comparison matters
    // when the device has fewer blocks than the specials: the unsigned difference would wrap, so
    // the limit becomes 0 instead.
    m_blk_bad_max = rba > SpecialCountGet() ? rba - SpecialCountGet() : 0;
}

void GbbmVolume::AreaSettingsRead() {
    const SchemeSetting rba[] = {
        SchemeSetting::Required(m_setting_RBA_start, &m_usRBAStartNo),
        SchemeSetting::Required(m_setting_RBA_size, &m_usRBABlkAmount),
    };
    SettingsRead(rba, m_file);
    Post(GbbmText::kLogRba, (int)m_usRBAStartNo, (int)m_usRBABlkAmount);
    // Read after the RBA line is posted.
    const SchemeSetting uba[] = {SchemeSetting::Required(m_setting_UBA_start, &m_usUBAStartNo)};
    SettingsRead(uba, m_file);
    Post(GbbmText::kLogUba, (int)m_usUBAStartNo);
}

void GbbmVolume::UnlockedStartStore() {
    m_UnlockedAreaStartBlk = m_unlocked_setting;
    Post(GbbmText::kLogUnlocked, (int)m_UnlockedAreaStartBlk);
}

void GbbmVolume::AreasCheck() {
    const u64 rbaEnd = (u64)m_usRBAStartNo + m_usRBABlkAmount;  // no wrap-around
    if (m_img_blocks > m_dev_blocks) Raise(553, __LINE__, GbbmText::kImageExceedsDevice);
    if (m_usUBAStartNo >= m_dev_blocks) Raise(553, __LINE__, GbbmText::kUbaExceedsDevice);
    if (rbaEnd > m_dev_blocks) Raise(553, __LINE__, GbbmText::kRbaExceedsDevice);
    if (rbaEnd != m_dev_blocks) Raise(553, __LINE__, GbbmText::kRbaNotAtEnd);
    // By now the RBA is known to end at the device end and the UBA to start below it, so this
    // amounts to requiring a UBA start below the RBA start.
    if (m_usRBAStartNo <= m_usUBAStartNo && m_usUBAStartNo <= rbaEnd) Raise(553, __LINE__, GbbmText::kUbaInRba);
    if (m_UnlockedAreaStartBlk < m_usUBAStartNo) Raise(553, __LINE__, GbbmText::kUnlockedBelowUba);
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) Raise(553, __LINE__, GbbmText::kUnlockedInRba);
    if ((u64)m_usUBAStartNo + m_usRBABlkAmount > m_img_blocks) Raise(553, __LINE__, GbbmText::kNoUserArea);
    // The check above keeps this unsigned subtraction from wrapping. An image and device of 1024
    // blocks with UBA start 24 and RBA size 24 give 976 user blocks; the last, logical 975, is
    // physical 999, just below the RBA start of 1000.
    m_UserBlkCount = m_img_blocks - m_usUBAStartNo - m_usRBABlkAmount;
}

void GbbmVolume::SpecialBlocksSelect() {
    // Needs the user block count from AreasCheck; with 976 user blocks and six specials it selects
    // 976 to 981.
    const u32 end = NumBlocksProgGet();
    for (u32 b = m_UserBlkCount; b < end; ++b) {
        m_api_p->BlockSelectedSet(1, b, true);
        m_api_p->BlockSelectedSet(0, b, true);
    }
    m_api_p->BlockSelectionCommit();
}

// ------------------------------------------------------------ page helpers

void GbbmVolume::Post(const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    m_api_p->EvtLogPost(line);
}

bool GbbmVolume::SocketFail(u32 d, const char* line) {
    m_api_p->EvtLogPost(line);
    // DUT index 2 is reported as mask 4. The host's answer is inverted, since it returns false
    // when the job must stop and the callers here expect true for that.
    return !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool GbbmVolume::MapTooSmallFail(u32 d) {
    char line[96];
    std::snprintf(line, sizeof line, GbbmText::kMapTooSmall, (int)m_bad_blk_listed[d], (int)(d + 1));
    return SocketFail(d, line);
}

void GbbmVolume::PageByteOrder(u8* page) {
    // Exchanges the whole page in place, spare included, so a second call on the same page would
    // undo the first.
    if (m_dev_width_bits == 16 && !m_api_p->HostOptionGet(8)) SwapPairs(page, m_page_bytes);
}

void GbbmVolume::PageSizeUnsupported(u16 line) {
    if (m_mainarea_sz_words == 256) Raise(552, line, GbbmText::kUnderDevelopment);
    dbgprintf(GbbmText::kPageSizeDebug, (int)m_mainarea_sz_words);
    Raise(552, line, GbbmText::kNoSpareLayout);
}

void GbbmVolume::SetSpareAreaValues(u8* page, u8* spare, u8 special_block) {
    const u32 field = GbbmSpareSmallPageField(special_block, m_usRBAStartNo, m_dev_blocks, m_pages_per_blk);
    GbbmSpareSmallPage(spare, m_spare_sz_bytes, page, special_block, field);
}

u32 GbbmVolume::PageKindCountGet() const { return m_generation == GBBM_V22 ? 7 : 5; }

void GbbmVolume::SetSpareAreaValuesLargeDW(u8*, u8* spare, u8 special_block) {
    // The limit comes from a virtual method, so a scheme with more page kinds has to override
    // PageKindCountGet too.
    if (special_block >= PageKindCountGet()) {
        dbgprintf(GbbmText::kSpecialBlockDebug, (int)special_block);
        Raise(552, __LINE__, GbbmText::kNotSpecialBlock);
    }
    GbbmSpareLargePage(spare, m_spare_sz_bytes);
}

void GbbmVolume::ServeBlank(DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_COMMON;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = Blank();
}

void GbbmVolume::ServeKind(u32 kind, DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = Page(d, kind);
}

void GbbmVolume::ServeDoubled(u32 kind, DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* c = Compose(d);
        const u8* src = Page(d, kind);
        for (u32 i = 0; i < m_page_bytes; ++i) c[i] = src[i];
        // The second condition keeps the copy inside the main area. With 512-byte sectors, a main
        // area of 1024 bytes gets bytes 512 to 1023 filled, while one of 512 bytes gets nothing
        // more and keeps its spare intact.
        for (u32 i = 0; i < kGbbmSectorBytes && kGbbmSectorBytes + i < m_mainarea_sz_bytes; ++i)
            c[kGbbmSectorBytes + i] = src[i];
        data[d] = c;
    }
}
