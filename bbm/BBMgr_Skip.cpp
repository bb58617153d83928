// "Skip Bad Blocks" (see BBMgr_Skip.h).
#include "bbm/BBMgr_Skip.h"

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_Skip, 1, "Skip Bad Blocks", "..\\BBMgr_Skip")

BBMgr_Skip::BBMgr_Skip(const BB_SCHEME_ARGS& a) : BadBlockMgr(a), m_skip_file(nullptr) {}

BBMgr_Skip::BBMgr_Skip(const BB_SCHEME_ARGS& a, const char* unitFile) : BadBlockMgr(a), m_skip_file(unitFile) {}

BBMgr_Skip::~BBMgr_Skip() {
    if (m_skip_file == nullptr) dbgprintf("%s", BBText::kDtorSkip);
}

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

u32 BBMgr_Skip::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = SkipBlockGet((u32)d, logical, start);
        if (phys[d] >= m_dev_blocks) MgrErrorRaise(40, __LINE__, m_skip_file ? m_skip_file : _BBFileName, nullptr);
    }
}
