// "SKIP OMAP4KQ2600": the plain skip, except that logical block 0 always goes
// to block 0. A bad block 0 fails the socket (the base checks), so every
// passing socket is laid out as by "Skip Bad Blocks".
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_SKIP_OMAP4KQ2600 : public BBMgr_Skip {
public:
    explicit BBMgr_SKIP_OMAP4KQ2600(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
    ~BBMgr_SKIP_OMAP4KQ2600() override;

    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override;
};

BB_SCHEME_UNIT(BBMgr_SKIP_OMAP4KQ2600, 228, "SKIP OMAP4KQ2600", "..\\BBMgr_SKIP_OMAP4KQ2600")

BBMgr_SKIP_OMAP4KQ2600::~BBMgr_SKIP_OMAP4KQ2600() { dbgprintf("%s", FixedSkipText::kDtorOmap4); }

void BBMgr_SKIP_OMAP4KQ2600::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    if (logical == 0) {
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = 0;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}
