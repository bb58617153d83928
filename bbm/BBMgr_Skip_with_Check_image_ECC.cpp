// "Skip with Check image ECC": the plain skip, except that logical block 0
// always goes to block 0, bad or not. A bad block 0 does not fail the socket;
// it is still stepped over by the other blocks, so block 1 stays unused then.
// The engine erases through the scheme.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_with_Check_image_ECC(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
    ~BBMgr_Skip_with_Check_image_ECC() override;

    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_with_Check_image_ECC, 254, "Skip with Check image ECC",
               "..\\BBMgr_Skip_with_Check_image_ECC")

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
    dbgprintf("%s", FixedSkipText::kDtorCheckImageEcc);
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    if (logical == 0) {
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = 0;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

// The base checks with a bad block 0 let through: too many bad blocks, or a
// bad block other than 0 inside the required-good area, fail the socket.
bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() { return SocketChecks(false); }

bool BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return true; }
