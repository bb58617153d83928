// "Skip Bad Blocks within PrivateArea": the plain skip over the first
// "Blocks of Private Area" logical blocks only; the area's physical end moves
// up by the bad blocks inside it. Large-page devices only.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_Skip_PRA : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_PRA(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_PRA() override;

    void Initialize() override;
    // min(image blocks, blocks of the private area).
    u32 NumBlocksProgGet() override;

private:
    static constexpr u32 kDefaultBlocks = 33;

    u32 m_pra_blocks;
};

BB_SCHEME_UNIT(BBMgr_Skip_PRA, 107, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PRA")

BBMgr_Skip_PRA::BBMgr_Skip_PRA(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a, _BBFileName), m_pra_blocks(kDefaultBlocks) {}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("%s", FixedSkipText::kDtorPra); }

void BBMgr_Skip_PRA::Initialize() {
    dbgprintf("%s", FixedSkipText::kPraInitialize);
    BBMgr_Skip::Initialize();
    if (m_spare_sz_words != 64) MgrErrorRaise(553, __LINE__, _BBFileName, FixedSkipText::kLargePageOnly);
    m_pra_blocks = kDefaultBlocks;
    const u32 room = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
    const SchemeSetting settings[] = {
        SchemeSetting::Required(FixedSkipText::kSettingPra, &m_pra_blocks, FixedSkipText::kMissedPra)
            .Range(0, room, FixedSkipText::kPraOverRange),
    };
    SettingsRead(settings, _BBFileName);
    dbgprintf(FixedSkipText::kPraBlocks, (int)m_pra_blocks);
}

u32 BBMgr_Skip_PRA::NumBlocksProgGet() { return m_img_blocks < m_pra_blocks ? m_img_blocks : m_pra_blocks; }
