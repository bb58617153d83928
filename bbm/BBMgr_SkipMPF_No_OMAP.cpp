// "Skip with Partition style", 16 partitions: the SMP partition model without
// a boot partition and without a special bad-block-mark descriptor. Each
// partition's spare tail is taken out of the data operations; the blocks
// outside every partition keep the host's selection and are not mapped.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SmpPartitionModel.h"
#include "ose.h"

class BBMgr_SkipMPF_No_OMAP : public BBMgr_Skip {
public:
    static constexpr u32 kPartitions = 16;

    BBMgr_SkipMPF_No_OMAP(const BB_SCHEME_ARGS& a);
    ~BBMgr_SkipMPF_No_OMAP() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

private:
    SmpPartitionModel m_parts;
};

BB_SCHEME_UNIT(BBMgr_SkipMPF_No_OMAP, 149, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot")

BBMgr_SkipMPF_No_OMAP::BBMgr_SkipMPF_No_OMAP(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a), m_parts(a.api_p, _BBFileName, a.dev_blocks, a.pages_per_blk, kPartitions) {}

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() { dbgprintf("%s", SmpVariantText::kDtorNoOmap); }

void BBMgr_SkipMPF_No_OMAP::Initialize() {
    BadBlockMgr::Initialize();
    m_parts.ReadSettings(*this);
    m_parts.DeselectTails(0);
    m_api_p->BlockSelectionCommit();
    m_parts.MapsAlloc();
}

void BBMgr_SkipMPF_No_OMAP::BlockNumTranslate(u32 logical, u32* phys) { m_parts.Translate(logical, phys); }

u32 BBMgr_SkipMPF_No_OMAP::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF_No_OMAP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}
