// "FlashFX Pro 4.1 with OMAP": the FlashFX block-map core with spare byte 3
// of the block-map pages cleared; the engine expects the chip's on-chip ECC
// on every socket from a settable logical block on.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/ftl/ffx/BBMgrDatalight_v3.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "ose.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41_OMAP(const BB_SCHEME_ARGS& a);
    ~BBMgrDatalight_v41_OMAP() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    int QueryExpOnChipECCState(int block) override;

private:
    u16 m_ecc_pos;          // where the controller keeps its code; reported only
    u32 m_omap_block_cnt;   // blocks below this one: no on-chip ECC
};

BB_SCHEME_UNIT(BBMgrDatalight_v41_OMAP, 212, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP")

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(const BB_SCHEME_ARGS& a)
    : BBMgrDatalight_v3(a), m_ecc_pos(2), m_omap_block_cnt(4) {
    dbgprintf("%s", FfxText::kCtorOmap);
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() { dbgprintf("%s", FfxText::kDtorOmap); }

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("%s", FfxText::kDbgInitOmap);
    BBMgrDatalight_v3::Initialize();
    m_omap_block_cnt = 4;
    m_ecc_pos = 2;
    u32 from = 0;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(FfxText::kSettingOmapBlockCnt, &m_omap_block_cnt, 4),
    };
    SettingsRead(settings, _BBFileName);

    char text[160];
    int len;
    const long long limit = (long long)m_spare_sz_bytes - 3LL * (m_mainarea_sz_bytes / 512);
    if (m_api_p->SFValueGet(FfxText::kSettingEccFrom, &from)) {
        if ((long long)from < limit) {
            m_ecc_pos = (u16)from;
        } else {
            len = std::snprintf(text, sizeof text, FfxText::kEccFromInvalid, (int)from, (int)(limit - 1));
            MgrLogMsg(text, len);
        }
    }
    len = std::snprintf(text, sizeof text, FfxText::kOmapEccFrom, (int)m_ecc_pos);
    MgrLogMsg(text, len);
}

bool BBMgrDatalight_v41_OMAP::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

void BBMgrDatalight_v41_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (block < UserBlocks() || page != 0 || m_spare_sz_bytes <= 3) return;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        BBMgr_SwapEndian(data[d], m_page_buf_size, nullptr, 0);
        data[d][m_mainarea_sz_bytes + 3] = 0x00;
        BBMgr_SwapEndian(data[d], m_page_buf_size, nullptr, 0);
    }
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
    return block >= 0 && (u32)block >= m_omap_block_cnt ? 0x0F : 0;
}
