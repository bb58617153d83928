// "MTK File Trans format": a MediaTek phone image whose pages carry their
// spare bytes. Code partitions by plain skip, the file-system area in
// regions placed from the image's block table, and the generated boot block
// map, partition table, block tables and pattern pages with the version-1
// spare codes.
#include "BBSchemeUnit.h"
#include "bbm/ftl/mtk/BBMgr_MTKModel.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "ose.h"

class BBMgr_MTK : public BBMgr_MTKModel {
public:
    explicit BBMgr_MTK(const BB_SCHEME_ARGS& a);
    ~BBMgr_MTK() override;

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
};

BB_SCHEME_UNIT(BBMgr_MTK, 99, "MTK File Trans format", "..\\BBMgr_MTK")

BBMgr_MTK::BBMgr_MTK(const BB_SCHEME_ARGS& a)
    : BBMgr_MTKModel(a, Options{_BBFileName, MtkText::kSettingMFlag, false, true}) {
    dbgprintf("%s", MtkText::kCtor);
}

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("%s", MtkText::kDtor); }

void BBMgr_MTK::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (BootMapPage(block, page, mode, data, false)) return;
    const u32 table = m_Part_Start[1];
    if (table != kUnused && block == table && block < m_FS_Start && page == m_pages_per_blk - 1) {
        static constexpr mtk::PartitionTableLayout kLayout{10, 16, 160, 2, false};
        PartitionTablePage(mode, data, kLayout, 1, m_Codepart_num - 1, false);
        return;
    }
    if (BlockTablePage(block, page, mode, data, false)) return;
    PatternPage(block, page, mode, data, false);
}
