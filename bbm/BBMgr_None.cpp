// "None": no bad-block handling. Logical block n is physical block n on every
// socket, every page is programmed, and no socket is failed for its bad
// blocks.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_None : public BadBlockMgr {
public:
    BBMgr_None(const BB_SCHEME_ARGS& a);
    ~BBMgr_None() override;

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
};

BB_SCHEME_UNIT(BBMgr_None, 0, "None", "..\\BBMgr_None")

BBMgr_None::BBMgr_None(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {
    MarkerOffsetSettingApply(_BBFileName);
}

BBMgr_None::~BBMgr_None() { dbgprintf("%s", BBText::kDtorNone); }

void BBMgr_None::BlockNumTranslate(u32 logical, u32* phys) {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = logical;
}

u32 BBMgr_None::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

u32 BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
