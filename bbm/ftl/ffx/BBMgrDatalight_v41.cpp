// "Datalight FlashFX Pro 4.1": the FlashFX block-map core, with the spare
// area of the block-map pages carrying a block-status byte 0x0F and two
// copies of the 3-byte Hamming code of every 512-byte sector that fits.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/ftl/ffx/BBMgrDatalight_v3.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "ose.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41(const BB_SCHEME_ARGS& a);
    ~BBMgrDatalight_v41() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    // The status byte and the codes of one socket's block-map page.
    void HeaderStamp(u8* page);

    u32 m_ecc1_pos;    // first spare byte of the first code copy
    u32 m_ecc2_pos;    // first spare byte of the second code copy
    u32 m_status_pos;  // spare byte of the status byte
    u8 m_hw_ecc;       // the chip's own ECC covers the header: no code
    u8 m_header_ecc;   // status byte and codes written at all
};

BB_SCHEME_UNIT(BBMgrDatalight_v41, 210, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41")

BBMgrDatalight_v41::BBMgrDatalight_v41(const BB_SCHEME_ARGS& a)
    : BBMgrDatalight_v3(a), m_ecc1_pos(12), m_ecc2_pos(8), m_status_pos(7), m_hw_ecc(0), m_header_ecc(1) {
    dbgprintf("%s", FfxText::kCtorV41);
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("%s", FfxText::kDtorV41); }

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("%s", FfxText::kDbgInitV41);
    BBMgrDatalight_v3::Initialize();
    const u32 spare = m_spare_sz_bytes;
    m_ecc1_pos = 12;
    m_ecc2_pos = 8;
    u32 ecc1 = m_ecc1_pos, ecc2 = m_ecc2_pos;
    const SchemeSetting positions[] = {
        SchemeSetting::Optional(FfxText::kSettingEcc1From, &ecc1, m_ecc1_pos),
        SchemeSetting::Optional(FfxText::kSettingEcc2From, &ecc2, m_ecc2_pos),
    };
    SettingsRead(positions, _BBFileName);
    // A copy that would not fit the spare area keeps its default.
    if ((u64)ecc1 + 3 <= spare) m_ecc1_pos = ecc1;
    if ((u64)ecc2 + 3 <= spare) m_ecc2_pos = ecc2;
    m_status_pos = m_ecc2_pos - 1;

    u32 hw = 0;
    const SchemeSetting hwSetting[] = {SchemeSetting::Optional(FfxText::kSettingHardwareEcc, &hw, 0)};
    SettingsRead(hwSetting, _BBFileName);
    if (hw == 1) {
        m_hw_ecc = 1;
        m_status_pos = 3;
    }
    u32 status = m_status_pos;
    const SchemeSetting statusSetting[] = {SchemeSetting::Optional(FfxText::kSettingStatusPos, &status, m_status_pos)};
    SettingsRead(statusSetting, _BBFileName);
    m_status_pos = status;

    char text[160];
    int len;
    if (m_hw_ecc)
        len = std::snprintf(text, sizeof text, "%s", FfxText::kHwEccHeader);
    else
        len = std::snprintf(text, sizeof text, FfxText::kTwoEccCopies, (int)m_ecc1_pos, (int)m_ecc2_pos);
    MgrLogMsg(text, len);
    if (m_status_pos < spare) {
        len = std::snprintf(text, sizeof text, FfxText::kStatusAt, (int)m_status_pos);
        MgrLogMsg(text, len);
    }

    u32 headerEcc = 1;
    const SchemeSetting headerSetting[] = {SchemeSetting::Optional(FfxText::kSettingHeaderEcc, &headerEcc, 1)};
    SettingsRead(headerSetting, _BBFileName);
    if (headerEcc == 0) m_header_ecc = 0;
}

bool BBMgrDatalight_v41::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

void BBMgrDatalight_v41::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (block < UserBlocks() || page != 0 || !m_header_ecc) return;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) HeaderStamp(data[d]);
}

void BBMgrDatalight_v41::HeaderStamp(u8* page) {
    const u32 main = m_mainarea_sz_bytes;
    const u32 spare = m_spare_sz_bytes;
    if (m_status_pos < spare) page[main + m_status_pos] = 0x0F;
    if (m_hw_ecc) return;

    BBMgr_SwapEndian(page, m_page_buf_size, nullptr, 0);
    const u32 gap = m_ecc1_pos > m_ecc2_pos ? m_ecc1_pos - m_ecc2_pos : m_ecc2_pos - m_ecc1_pos;
    for (u32 k = 0; k < main / 512 && 3 * k + 3 <= gap; ++k) {
        const u32 c = DclEccGenerate(page + 512 * k, 512);
        const u8 code[3] = {(u8)((c >> 14) & 0xFFu), (u8)((c >> 6) & 0xFFu), (u8)((c * 4 + 3) & 0xFFu)};
        const u32 froms[2] = {m_ecc1_pos, m_ecc2_pos};
        for (u32 from : froms) {
            if ((u64)from + 3 * k + 3 > spare) continue;
            for (u32 i = 0; i < 3; ++i) page[main + from + 3 * k + i] = code[i];
        }
    }
    BBMgr_SwapEndian(page, m_page_buf_size, nullptr, 0);
}
