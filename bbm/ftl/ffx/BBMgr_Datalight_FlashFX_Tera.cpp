// "Datalight FlashFX Tera": the FlashFX 3.3 header core with a reserve of
// N * 20 / 1024 blocks and the header in the image's last block, written to
// the socket's highest good block; the header pages carry the signature
// 42 64 D9 12, the status byte 0F, the check bytes C2 C2 and the sector codes
// from the required "ECC store from" on.
#include "BBSchemeUnit.h"
#include "bbm/ftl/ffx/FlashFXHeaderScheme.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "ose.h"

class BBMgr_Datalight_FlashFX_Tera : public FlashFXHeaderScheme {
public:
    explicit BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_ARGS& a);
    ~BBMgr_Datalight_FlashFX_Tera() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

private:
    void HeaderStamp(u8* page);

    u32 m_ECCStoreFrom_Byte;
};

BB_SCHEME_UNIT(BBMgr_Datalight_FlashFX_Tera, 263, "Datalight FlashFX Tera", "..\\BBMgr_Datalight_FlashFX_Tera")

BBMgr_Datalight_FlashFX_Tera::BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_ARGS& a)
    : FlashFXHeaderScheme(a, Layout{20, 1, true, _BBFileName}), m_ECCStoreFrom_Byte(32) {}

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() { dbgprintf("%s", FfxText::kDtorTera); }

void BBMgr_Datalight_FlashFX_Tera::Initialize() {
    FlashFXHeaderScheme::Initialize();
    m_ECCStoreFrom_Byte = m_mainarea_sz_bytes == 2048 ? 32 : 8;
    const SchemeSetting from[] = {
        SchemeSetting::Required(FfxText::kSettingEccFrom, &m_ECCStoreFrom_Byte, FfxText::kEccFromMissed).Code(545)};
    SettingsRead(from, _BBFileName);
    const u32 codes = 3 * (m_mainarea_sz_bytes / 512);
    if ((u64)m_ECCStoreFrom_Byte + codes > m_spare_sz_bytes)
        MgrErrorRaisef(553, __LINE__, _BBFileName, FfxText::kEccFromNoRoom, m_ECCStoreFrom_Byte, codes / 3,
                       m_spare_sz_bytes);
    dbgprintf(FfxText::kDbgEccStoreFrom, m_ECCStoreFrom_Byte);
    dbgprintf(FfxText::kDbgSerial, m_serial);
}

void BBMgr_Datalight_FlashFX_Tera::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                               ImagePageInfo& info) {
    FlashFXHeaderScheme::PageDataGet(block, page, mode, data, info);
    if (!IsHeaderPage(block, page)) return;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) HeaderStamp(data[d]);
}

void BBMgr_Datalight_FlashFX_Tera::HeaderStamp(u8* page) {
    const u32 main = m_mainarea_sz_bytes;
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    u8* spare = page + main;
    if (!SpareSignaturePut(spare, main)) MgrErrorRaise(545, __LINE__, _BBFileName, "");
    // The fixed check bytes, and the byte beside the status byte erased.
    const u32 check = main == 512 ? 11 : 44;
    spare[main == 512 ? 5 : 0] = 0xFF;
    spare[check] = 0xC2;
    spare[check + 1] = 0xC2;
    SectorCodesPut(page, m_ECCStoreFrom_Byte);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}
