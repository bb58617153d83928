// "Monahans_FX41_MIX": one chip shared by two registered schemes, built by ID.
// The Monahans relocation scheme (108) sees the whole chip: it maps the M
// front blocks, keeps the R top blocks as its reserve and lists every bad
// block of the socket in its table in block 0. The FlashFX Pro 4.1 scheme
// (210) maps the blocks between them as a chip of its own, numbered from 0,
// and gives page 0 of its two header blocks, which get a fixed spare-area
// signature here.
//
//   [0, M)          scheme 108, the chip's numbers
//   [M, N - R)      scheme 210, block - M
//   [N - R, N)      scheme 108's reserve
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/SchemeChild.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
public:
    explicit BBMgr_Monahans_FX41_MIX(const BB_SCHEME_ARGS& a)
        : BadBlockMgr(a), m_params(a), m_mon_p(nullptr), m_fx_p(nullptr), m_mon_blocks(6), m_rsv_blk_num(5) {}
    ~BBMgr_Monahans_FX41_MIX() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int ReportBadBlock(u16 dutMask, u32 block) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    int QueryExpOnChipECCState(int block) override;

private:
    // P: the FlashFX child's blocks, its two header blocks the last.
    u32 FxBlocks() { return m_fx_p->NumBlocksProgGet(); }

    BB_SCHEME_PARAMS m_params;  // the record the composite was built from
    BadBlockMgr* m_mon_p;
    BadBlockMgr* m_fx_p;
    u32 m_mon_blocks;   // M
    u32 m_rsv_blk_num;  // R
};

BB_SCHEME_UNIT(BBMgr_Monahans_FX41_MIX, 236, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX")

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
    dbgprintf("%s", MonFxText::kDtor);
    SchemeChildRelease(m_mon_p);
    SchemeChildRelease(m_fx_p);
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
    dbgprintf(MonFxText::kDbgInitialize, (int)m_dev_word_size);
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != 2048) MgrErrorRaise(553, __LINE__, _BBFileName, MonFxText::kOnly2048);

    const u32 N = m_dev_blocks;
    const SchemeSetting front[] = {SchemeSetting::Optional(MonFxText::kSettingMonBlocks, &m_mon_blocks, 6)};
    SettingsRead(front, _BBFileName);
    const SchemeSetting rsv[] = {SchemeSetting::Optional(MonFxText::kSettingRsvNum, &m_rsv_blk_num, m_mon_blocks - 1)};
    SettingsRead(rsv, _BBFileName);
    const u32 M = m_mon_blocks;
    const u32 R = m_rsv_blk_num;
    // Both children need their area: a front area, and room between it and
    // the reserve.
    if (M == 0 || (u64)M + R >= N)
        MgrErrorRaisef(553, __LINE__, _BBFileName, MonFxText::kAreasOverRange, (unsigned)M, (unsigned)R, (unsigned)N);

    char line[200];
    std::snprintf(line, sizeof line, MonFxText::kEvtAreas, (int)M, (int)R);
    m_api_p->EvtLogPost(line);

    if (m_mon_p == nullptr) m_mon_p = SchemeChildConstruct(&m_params, 108, _BBFileName);
    if (m_fx_p == nullptr) {
        BB_SCHEME_PARAMS fx = m_params;
        fx.dev_blocks = m_params.dev_blocks - (R + M);
        fx.img_blocks = m_params.img_blocks - (R + M);
        m_fx_p = SchemeChildConstruct(&fx, 210, _BBFileName);
    }
    SchemeChildStart(m_mon_p, m_api_p, _BBFileName, MonFxText::kMonNotConstructed);
    SchemeChildStart(m_fx_p, m_api_p, _BBFileName, MonFxText::kFxNotConstructed);

    // The two header blocks always carry data.
    const u32 P = FxBlocks();
    m_api_p->BlockSelectedSet(1, P + M - 2, true);
    m_api_p->BlockSelectedSet(1, P + M - 1, true);
    m_api_p->BlockSelectionCommit();
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
    u32 n = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    const u64 fx = (u64)FxBlocks() + m_mon_blocks;
    return fx < n ? (u32)fx : n;
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 M = m_mon_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = logical;
    if (logical < M) {
        m_mon_p->BlockNumTranslate(logical, phys);
        return;
    }
    if (logical >= m_dev_blocks - m_rsv_blk_num) MgrErrorRaise(553, __LINE__, _BBFileName, MonFxText::kTranslateOverRange);
    m_fx_p->BlockNumTranslate(logical - M, phys);
    // An unmapped block stays unmapped.
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if (phys[d] != BLOCK_UNMAPPED) phys[d] += M;
    if ((u64)logical + 2 >= (u64)FxBlocks() + M) dbgprintf(MonFxText::kDbgTranslate, (int)logical, (int)phys[0]);
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 M = m_mon_blocks;
    if ((u64)block + 2 < (u64)FxBlocks() + M || page != 0) {
        m_mon_p->PageDataGet(block, page, mode, data, info);
        return;
    }
    if (block >= m_dev_blocks - m_rsv_blk_num) MgrErrorRaise(553, __LINE__, _BBFileName, MonFxText::kPageOverRange);
    m_fx_p->PageDataGet(block - M, 0, mode, data, info);
    FxHeaderSignatureStamp(data, m_mainarea_sz_bytes);
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(u16 dutMask, u32 block) {
    int r = BadBlockMgr::ReportBadBlock(dutMask, block);
    if (r != 0) return r;
    r = m_mon_p->ReportBadBlock(dutMask, block);
    if (block >= m_mon_blocks && block < m_dev_blocks - m_rsv_blk_num) r = m_fx_p->ReportBadBlock(dutMask, block - m_mon_blocks);
    return r;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_mon_p->NewDevicesNotify();
    m_fx_p->NewDevicesNotify();
}

bool BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_mon_p->BadBlocksReadNotify()) return true;
    return m_fx_p->BadBlocksReadNotify();
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block) { return (u32)block < m_mon_blocks ? 0 : 15; }
