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
bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() {
    bool stop = false;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 n = m_bad_blk_listed[d];
        const int s = (int)SocketNumChange((u32)d + 1);
        char msg[96];
        bool fail = false;
        if (n > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, BBText::kTooManyBadBlocks, s, (int)(n + 1));
            m_bad_blk_listed[d] = m_blk_bad_max;
            fail = true;
        } else {
            for (u32 i = 0; i < n && !fail; ++i) {
                const u32 b = m_bad_blk_list[d][i].blk;
                if (b != 0 && b >= m_req_good_blk_start && b - m_req_good_blk_start < m_req_good_blk_num) {
                    std::snprintf(msg, sizeof msg, BBText::kBadInRequiredArea, s);
                    fail = true;
                }
            }
        }
        if (fail) {
            m_api_p->EvtLogPost(msg);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
        }
    }
    return stop;
}

bool BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return true; }
