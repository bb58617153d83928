// "Block 0 Only": the plain skip (its translation and counts), with only
// block 0 selected for the data operations. Blocks 1 .. N - 2 are deselected; the last block keeps the
// host's selection.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    explicit BBMgr_Block0OnlyType(const BB_SCHEME_ARGS& a);
    ~BBMgr_Block0OnlyType() override;

    void Initialize() override;
};

BB_SCHEME_UNIT(BBMgr_Block0OnlyType, 209, "Block 0 Only", "..\\BBMgr_Block0Only")

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {
    dbgprintf("%s", Block0OnlyText::kConstruct);
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("%s", Block0OnlyText::kDtor); }

void BBMgr_Block0OnlyType::Initialize() {
    dbgprintf(Block0OnlyText::kBuiltAt, __TIME__);
    BadBlockMgr::Initialize();
    m_api_p->BlockSelectedSet(1, 0, true);
    for (u32 b = 1; b + 1 < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
}
