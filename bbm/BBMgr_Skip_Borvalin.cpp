// "Skip_Borvalin": the plain skip; blocks 0 to 9 must be good, or the socket
// fails during the scan.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SkipRequiredGood.h"
#include "ose.h"

class BBMgr_Skip_Borvalin : public SkipRequiredGood {
public:
    explicit BBMgr_Skip_Borvalin(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_Borvalin() override;

protected:
    void AreaSet() override;

private:
    static constexpr u32 kAreaStart = 0;
    static constexpr u32 kAreaBlocks = 10;
};

BB_SCHEME_UNIT(BBMgr_Skip_Borvalin, 88, "Skip_Borvalin", "..\\BBMgr_Skip_Borvalin")

BBMgr_Skip_Borvalin::BBMgr_Skip_Borvalin(const BB_SCHEME_ARGS& a)
    : SkipRequiredGood(a, _BBFileName, FixedSkipText::kBorvalinBadInArea) {}

BBMgr_Skip_Borvalin::~BBMgr_Skip_Borvalin() { dbgprintf("%s", FixedSkipText::kDtorBorvalin); }

void BBMgr_Skip_Borvalin::AreaSet() {
    m_rgb_start = kAreaStart;
    m_rgb_num = kAreaBlocks;
}
