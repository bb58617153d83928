// "FlashFX Pro 3.3 with BCM5892": the FlashFX Pro 3.3 header scheme whose
// header pages carry in their spare area the signature 42 64 D9 12 with the
// status byte 0F, the sector codes from the ECC position on and, right after
// them, a code of the signature bytes.
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/ftl/ffx/BBMgrDatalight_v33.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "ose.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    explicit BBMgrDatalight_v33_BCM5892(const BB_SCHEME_ARGS& a);
    ~BBMgrDatalight_v33_BCM5892() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

private:
    // The signature, codes and signature code of a header page.
    void HeaderStamp(u8* page);

    u16 m_ecc_pos;  // first spare byte of the sector codes
};

BB_SCHEME_UNIT(BBMgrDatalight_v33_BCM5892, 208, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892")

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(const BB_SCHEME_ARGS& a) : BBMgrDatalight_v33(a), m_ecc_pos(32) {
    dbgprintf("%s", FfxText::kCtorBcm);
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() { dbgprintf("%s", FfxText::kDtorBcm); }

void BBMgrDatalight_v33_BCM5892::Initialize() {
    dbgprintf("%s", FfxText::kDbgInitBcm);
    BBMgrDatalight_v33::Initialize();
    m_ecc_pos = m_mainarea_sz_bytes == 512 ? 8 : 32;
    // The codes and the two bytes of the signature code must fit the spare
    // area: the last position allowed is L - 2.
    const long long L = (long long)m_spare_sz_bytes - 3LL * (m_mainarea_sz_bytes / 512);
    u32 from = 0;
    if (m_api_p->SFValueGet(FfxText::kSettingEccFrom, &from)) {
        if ((long long)from + 1 < L)
            m_ecc_pos = (u16)from;
        else
            Post(FfxText::kEccFromInvalid, (int)from, (int)(L - 2));
    }
    Post(FfxText::kEccResultFrom, (int)m_ecc_pos);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BBMgrDatalight_v33::PageDataGet(block, page, mode, data, info);
    if (!IsHeaderPage(block, page)) return;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) HeaderStamp(data[d]);
}

void BBMgrDatalight_v33_BCM5892::HeaderStamp(u8* page) {
    const u32 main = m_mainarea_sz_bytes;
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    u8* spare = page + main;
    if (!SpareSignaturePut(spare, main)) MgrErrorRaise(553, __LINE__, _BBFileName, FfxText::kPageSizeNotSupported);
    const u32 signed_bytes = main == 512 ? 8 : 32;
    SectorCodesPut(page, m_ecc_pos);

    u8 buf[512];
    std::memset(buf, 0xFF, sizeof buf);
    std::memcpy(buf, spare, signed_bytes);
    const u32 c = NANDCalcSwEcc(buf, sizeof buf);
    const u32 at = m_ecc_pos + 3 * (main / 512);
    spare[at] = (u8)(~c & 0xFFu);
    spare[at + 1] = (u8)(~(c >> 12) & 0xFFu);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}
