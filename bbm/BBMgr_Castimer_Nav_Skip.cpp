// "Castimer Navigation large blocks": the plain skip, on an 8-bit bus only,
// with a fixed special bad-block mark: the power-on scan compares the low
// byte of spare byte 5 alone. The descriptor has 64 entries; entry 63 ends it.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SpecialMark.h"
#include "ose.h"

class BBMgr_Castimer_Nav_Skip : public BBMgr_Skip {
public:
    explicit BBMgr_Castimer_Nav_Skip(const BB_SCHEME_ARGS& a);
    ~BBMgr_Castimer_Nav_Skip() override;

    void Initialize() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    static constexpr u32 kEntries = 64;
    static constexpr u32 kMarkWord = 5;

    HostArray<u16> m_special_mark;  // kEntries codes, one per spare bus word
};

BB_SCHEME_UNIT(BBMgr_Castimer_Nav_Skip, 150, "Castimer Navigation large blocks", "..\\BBMgr_Castimer_Nav_Skip")

BBMgr_Castimer_Nav_Skip::BBMgr_Castimer_Nav_Skip(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a, _BBFileName) {}

BBMgr_Castimer_Nav_Skip::~BBMgr_Castimer_Nav_Skip() { dbgprintf("%s", FixedSkipText::kDtorCastimer); }

void BBMgr_Castimer_Nav_Skip::Initialize() {
    if (!m_special_mark) m_special_mark.Take(m_api_p, kEntries, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    u16* desc = m_special_mark.get();
    for (u32 k = 0; k + 1 < kEntries; ++k) desc[k] = SpecialBBMarkDescriptor::kIgnore;
    desc[kEntries - 1] = SpecialBBMarkDescriptor::kEnd;
    if (m_dev_word_size != 1) MgrErrorRaise(553, __LINE__, _BBFileName, SpecialMarkText::kBadDataWidth);
    desc[kMarkWord] = SpecialBBMarkDescriptor::kLowByteAnd;
    BBMgr_Skip::Initialize();
}

bool BBMgr_Castimer_Nav_Skip::HasSpecialBBmark() { return true; }

u16* BBMgr_Castimer_Nav_Skip::GetSpecialBBmark() { return m_special_mark.get(); }
