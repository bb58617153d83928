// "EMP File System for SDKR2A": the plain skip, on chips whose blocks 0 (the
// MBBS block) and 1 (the IFBS block) must be good: either one bad fails the
// socket. The power-on scan judges a block bad by spare words 0, 1 and 5 (low
// byte of each, all three must carry the mark).
#include <cstdio>
#include <utility>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SpecialMark.h"
#include "ose.h"

class BBMgr_EMP_SDKR2A : public BBMgr_Skip {
public:
    explicit BBMgr_EMP_SDKR2A(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
    ~BBMgr_EMP_SDKR2A() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    static constexpr u32 kDescriptorEntries = 9;
    HostArray<u16> m_special_mark;
};

BB_SCHEME_UNIT(BBMgr_EMP_SDKR2A, 146, "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A")

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() { dbgprintf("%s", EmpText::kDtor); }

void BBMgr_EMP_SDKR2A::Initialize() {
    BadBlockMgr::Initialize();
    if (m_special_mark) return;
    // Held by the scheme only once it is filled: a refused bus leaves no
    // descriptor behind.
    HostArray<u16> mark;
    u16* d = mark.Take(m_api_p, kDescriptorEntries, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    if (m_dev_width_bits != 8 && m_dev_width_bits != 16)
        MgrErrorRaise(553, __LINE__, _BBFileName, EmpText::kBadDataWidth);
    const u16 codes[kDescriptorEntries] = {SpecialBBMarkDescriptor::kLowByteAnd,
                                           SpecialBBMarkDescriptor::kLowByteAnd,
                                           SpecialBBMarkDescriptor::kIgnore,
                                           SpecialBBMarkDescriptor::kIgnore,
                                           SpecialBBMarkDescriptor::kIgnore,
                                           SpecialBBMarkDescriptor::kLowByteAnd,
                                           SpecialBBMarkDescriptor::kEnd,
                                           0,
                                           0};
    for (u32 k = 0; k < kDescriptorEntries; ++k) d[k] = codes[k];
    m_special_mark = std::move(mark);
}

bool BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 i = 0; i < m_bad_blk_listed[d]; ++i) {
            const u32 b = m_bad_blk_list[d][i].blk;
            if (b > 1) continue;
            char line[64];
            if (b == 0)
                std::snprintf(line, sizeof line, EmpText::kMbbsBad, (int)d + 1);
            else
                std::snprintf(line, sizeof line, EmpText::kIfbsBad, (int)d + 1);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 0)) return true;
        }
    }
    return false;
}

bool BBMgr_EMP_SDKR2A::HasSpecialBBmark() { return (bool)m_special_mark; }

u16* BBMgr_EMP_SDKR2A::GetSpecialBBmark() { return m_special_mark.get(); }
