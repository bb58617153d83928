// "FlashFX Pro 3.0 with MarvelECC": the FlashFX block-map core with the map
// built top down (the pair first, replacements only from below it) and the
// controller's 6-byte Monahans code of every 512-byte sector in the spare
// area of the block-map pages, at 40 + 6s (pair-exchanged on a 16-bit bus).
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/ftl/ffx/BBMgrDatalight_v3.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "bbm/remap/NrRelocationPage.h"
#include "ose.h"

class BBMgrDatalight_v3MVECC : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v3MVECC(const BB_SCHEME_ARGS& a) : BBMgrDatalight_v3(a) {
        m_dtor_line = FfxText::kDtorMvecc;
    }
    ~BBMgrDatalight_v3MVECC() override = default;  // the core prints kDtorMvecc

    void Initialize() override;
    bool BMPBufferGenerate() override;
};

BB_SCHEME_UNIT(BBMgrDatalight_v3MVECC, 142, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC")

void BBMgrDatalight_v3MVECC::Initialize() {
    // The codes of all sectors must fit the spare area.
    const u32 need = NrRelocationPage::kSpareEccOffset + NrRelocationPage::kEccBytes * (m_mainarea_sz_bytes / 512);
    if (m_spare_sz_bytes < need) MgrErrorRaisef(553, __LINE__, _BBFileName, FfxText::kSpareBelowEcc, m_spare_sz_bytes, need);
    BBMgrDatalight_v3::Initialize();
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    const u32 entries = MapEntries();
    HeapArray<u32> mapOwner = HeapTake<u32>(m_api_p, entries, __LINE__, _BBFileName, FfxText::kMallocFailed);
    u32* map = mapOwner.get();
    bool stop = false;
    m_failed_mask = 0;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 j = 0; j < 2; ++j) std::memset(BmpPage(d, j), 0x50 + 2 * (int)d + (int)j, m_page_buf_size);
        const TopDownResult built = TopDownMapBuild(d, map, entries, TopDownOptions());
        m_first_bmp_blk[d] = built.firstCopy;

        const u32 count = m_bad_blk_listed[d];
        if (count > m_blk_bad_max || count + 2 > m_rba_blk_num) stop |= SocketFail(d, kReserveTooSmall, count);
        if (count + 2 > entries) stop |= SocketFail(d, kMapTooSmall, count);
        // The reserve ran out before every listed block had its replacement.
        if (built.short_ && !(m_failed_mask & (1u << d))) stop |= SocketFail(d, kReserveTooSmall, count);

        for (u32 j = 0; j < 2; ++j) {
            u8* page = BmpPage(d, j);
            BmpPageBuild(page, map, j);
            BBMgr_SwapEndian(page, m_page_buf_size, nullptr, 0);
            NrRelocationPage::SpareEccPut(page, m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_word_size);
        }
    }
    return stop;
}
