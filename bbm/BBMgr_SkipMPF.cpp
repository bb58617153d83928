// "Skip with Partition style": the chip divided into up to 28 partitions
// given in pages (SmpPartitionModel). Each partition's image blocks go to the
// socket's good blocks of that partition; spare tails and the blocks outside
// every partition are taken out of the data operations. The power-on scan
// uses the standard special bad-block-mark descriptor.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"
#include "ose.h"

class BBMgr_SkipMPF : public BBMgr_Skip {
public:
    BBMgr_SkipMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_SkipMPF() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    SmpPartitionModel m_parts;
    HostArray<u16> m_special_mark;  // 64 entries
};

BB_SCHEME_UNIT(BBMgr_SkipMPF, 66, "Skip with Partition style", "..\\BBMgr_Skip_Partition")

BBMgr_SkipMPF::BBMgr_SkipMPF(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a),
      m_parts(a.api_p, _BBFileName, a.dev_blocks, a.pages_per_blk, SmpPartitionModel::kMaxPartitions) {}

BBMgr_SkipMPF::~BBMgr_SkipMPF() { dbgprintf("%s", BBText::kDtorSkipMPF); }

void BBMgr_SkipMPF::Initialize() {
    BadBlockMgr::Initialize();
    m_parts.ReadSettings(*this);
    m_parts.DeselectTails();
    m_parts.DeselectOutside();
    m_api_p->BlockSelectionCommit();
    m_parts.MapsAlloc();
    if (!m_special_mark)
        m_special_mark = StandardSpecialBBMarkRead(*this, m_api_p, m_dev_word_size, m_mainarea_sz_words, _BBFileName);
}

void BBMgr_SkipMPF::BlockNumTranslate(u32 logical, u32* phys) { m_parts.Translate(logical, phys); }

u32 BBMgr_SkipMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}

bool BBMgr_SkipMPF::HasSpecialBBmark() { return true; }

u16* BBMgr_SkipMPF::GetSpecialBBmark() { return m_special_mark.get(); }
