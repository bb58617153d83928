// "Skip_XJ_BBT_MPF": the XJ two-copy tables (BBMgr_Skip_XJ_BBT.h) with the
// data blocks laid out by the 16 QMP partitions, a skip map each; only the
// image parts of the partitions and the two table blocks are selected.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/controller/BBMgr_Skip_XJ_BBT.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_XJ_BBT_MPF : public BBMgr_XJ_BBT {
public:
    explicit BBMgr_XJ_BBT_MPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_XJ_BBT_MPF() override;

    void Initialize() override;

    const QmpPartitionModel& Partitions() const { return m_parts; }

protected:
    void DataMapsBuild() override;
    u32 DataBlock(u32 d, u32 logical) const override;

private:
    QmpPartitionModel m_parts;
    u32 m_attribute[QmpPartitionModel::kMaxPartitions];  // read, not used further
};

BB_SCHEME_UNIT(BBMgr_XJ_BBT_MPF, 244, "Skip_XJ_BBT_MPF", "..\\BBMgr_Skip_XJ_BBT_MPF")

BBMgr_XJ_BBT_MPF::BBMgr_XJ_BBT_MPF(const BB_SCHEME_ARGS& a)
    : BBMgr_XJ_BBT(a, _BBFileName, XjBbtText::kDtorMpf),
      m_parts(a.api_p, _BBFileName, a.dev_blocks, QmpVariantText::kNotEnoughBlocksDut),
      m_attribute() {}

// The destructor line is the base's, with this unit's text.
BBMgr_XJ_BBT_MPF::~BBMgr_XJ_BBT_MPF() = default;

void BBMgr_XJ_BBT_MPF::Initialize() {
    BadBlockMgr::Initialize();
    m_parts.ReadSettings(*this);
    for (u32 j = 0; j < QmpPartitionModel::kMaxPartitions; ++j) {
        char name[48];
        std::snprintf(name, sizeof name, KqrsText::kSettingAttribute, (unsigned)(j + 1));
        SFValueGetPrivate(name, &m_attribute[j], __LINE__, _BBFileName);
    }
    m_parts.MapsAlloc();
    // Refused layouts change no selection.
    m_parts.ImageRangesCheck();
    m_parts.LayoutCheck(false);
    m_parts.SelectImageOnly();
    TableBlocksSelect();
    m_api_p->BlockSelectionCommit();
    WorkspaceTake();
}

void BBMgr_XJ_BBT_MPF::DataMapsBuild() { m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed); }

u32 BBMgr_XJ_BBT_MPF::DataBlock(u32 d, u32 logical) const {
    const u32* map = m_parts.Map(d);
    return (map && logical < m_dev_blocks) ? map[logical] : BLOCK_UNMAPPED;
}
