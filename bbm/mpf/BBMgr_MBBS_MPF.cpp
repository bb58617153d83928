// "Multi bad block scheme multi partition style" (243): the MBBS partitions
// in three consecutive groups, in place block by block (partitions 0 up to
// "ALG_MBBS: BBS 0 partition", default 0), in place by pairs (up to
// "ALG_MBBS: BBS 1 partition", default 1) and skipped (the rest). A block
// left out on a socket gets no data on that socket. The QMP gap deselection
// and the QMP special bad-block mark (512-, 2048- or 4096-byte main areas).
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/mpf/MbbsPartitionModel.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_MBBS_MPF : public QmpPartitionScheme {
public:
    explicit BBMgr_MBBS_MPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_MBBS_MPF() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BBMDisturbBlankCheck() override { return true; }

protected:
    void SelectionApply() override {}

private:
    MbbsPartitionModel m_mbbs;
};

BB_SCHEME_UNIT(BBMgr_MBBS_MPF, 243, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF")

BBMgr_MBBS_MPF::BBMgr_MBBS_MPF(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt),
      m_mbbs(a.api_p, _BBFileName, a.dev_blocks) {}

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() { dbgprintf("%s", MbbsText::kDtor); }

void BBMgr_MBBS_MPF::Initialize() {
    BadBlockMgr::Initialize();
    const u32 main = m_mainarea_sz_words * m_dev_word_size;
    if (main != 512 && main != 2048 && main != 4096)
        MgrErrorRaise(553, __LINE__, _BBFileName, QmpText::kPageSizeNotSupported);
    m_mbbs.ReadMbbsSettings(false);

    u32 boundary[2] = {0, 1};
    for (u32 j = 0; j < 2; ++j) {
        char name[64];
        std::snprintf(name, sizeof name, MbbsText::kSettingBoundary, (int)j);
        u32 v = 0;
        if (m_api_p->SFValueGet(name, &v)) boundary[j] = v;
        m_api_p->BlockSelectionCommit();
    }
    if (boundary[0] >= QmpPartitionModel::kMaxPartitions || boundary[1] >= QmpPartitionModel::kMaxPartitions ||
        boundary[1] <= boundary[0])
        MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kBoundaryError);
    for (u32 j = boundary[0] + 1; j <= boundary[1]; ++j)
        if (m_mbbs.Used(j) && m_mbbs.SizeSetting(j) % 2 != 0) MgrErrorRaise(553, __LINE__, _BBFileName, MbbsText::kPairsOdd);
    m_mbbs.PlacementSet(0, boundary[0], MbbsPartitionModel::Placement::kSingle);
    m_mbbs.PlacementSet(boundary[0] + 1, boundary[1], MbbsPartitionModel::Placement::kPairs);

    m_mbbs.DeselectGaps(true, true);
    m_mbbs.MapsAlloc();

    QmpSpecialMarkTake(m_spare_sz_words * m_dev_word_size);
}

void BBMgr_MBBS_MPF::BlockNumTranslate(u32 logical, u32* phys) { m_mbbs.Translate(logical, phys); }

bool BBMgr_MBBS_MPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_mbbs.Rebuild(m_bad_blk_list, m_bad_blk_listed);
    return false;
}

void BBMgr_MBBS_MPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    u32 phys[MAX_SOCKET_NUM];
    m_mbbs.Translate(block, phys);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (phys[d] < m_dev_blocks) continue;
        mode = DATA_MODE_PER_DUT;
        data[d] = nullptr;
    }
}
