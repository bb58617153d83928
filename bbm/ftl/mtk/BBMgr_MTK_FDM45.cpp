// "MTK NAND FDM 4.5": the MediaTek file-system-region scheme with a reserve
// per partition ("Max blocks"), the version-1 or version-2 spare codes
// ("Version" 2) and, unless "Feature set" bit 0 is set, the reserved-area
// layout: code partitions anchored after the reserve of the one before, and
// the FOTA header, reserve table and partition table in the first pages of
// partition 2's first block.
#include "BBSchemeUnit.h"
#include "bbm/ftl/mtk/BBMgr_MTKModel.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "ose.h"

class BBMgr_MTK_FDM45 : public BBMgr_MTKModel {
public:
    explicit BBMgr_MTK_FDM45(const BB_SCHEME_ARGS& a);
    ~BBMgr_MTK_FDM45() override;

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

protected:
    void SchemeSettingsRead() override;
    bool ReservedLayout() const override { return (m_FeatureSet & 1u) == 0; }

private:
    u32 m_Version;
    u32 m_FeatureSet;
};

BB_SCHEME_UNIT(BBMgr_MTK_FDM45, 157, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45")

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(const BB_SCHEME_ARGS& a)
    : BBMgr_MTKModel(a, Options{_BBFileName, MtkText::kSettingMRFlag, true, false}), m_Version(0), m_FeatureSet(0) {
    dbgprintf("%s", MtkText::kCtorFdm45);
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("%s", MtkText::kDtorFdm45); }

void BBMgr_MTK_FDM45::SchemeSettingsRead() {
    const SchemeSetting settings[] = {
        SchemeSetting::Required(MtkText::kSettingVersion, &m_Version),
        SchemeSetting::Required(MtkText::kSettingFeatureSet, &m_FeatureSet),
    };
    SettingsRead(settings, _BBFileName);
}

void BBMgr_MTK_FDM45::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const bool v2 = m_Version == 2;
    if (BootMapPage(block, page, mode, data, v2)) return;
    static constexpr mtk::PartitionTableLayout kPlain{10, 16, 160, 4, true};
    static constexpr mtk::PartitionTableLayout kReserved{10, 16, 160, 4, true};
    const u32 table = m_Part_Start[1];
    const bool tableBlock = table != kUnused && block == table && block < m_FS_Start;
    if (tableBlock && !ReservedLayout() && page == m_pages_per_blk - 1) {
        PartitionTablePage(mode, data, kPlain, 1, m_Codepart_num - 1, v2);
        return;
    }
    if (tableBlock && ReservedLayout() && page <= 2) {
        if (page == 0)
            FotaHeaderPage(mode, data);
        else if (page == 1)
            ReserveTablePage(mode, data, v2);
        else
            PartitionTablePage(mode, data, kReserved, 2, m_Codepart_num - 2, v2);
        return;
    }
    if (BlockTablePage(block, page, mode, data, v2)) return;
    PatternPage(block, page, mode, data, v2);
}
