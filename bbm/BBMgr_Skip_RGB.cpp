// "Skip with Required Good Blocks": the plain skip; the area given by the
// required settings "Required good block area: Start block" and "Required
// good block area: Number of blocks" must be free of bad blocks, or the
// socket fails during the scan.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SkipRequiredGood.h"
#include "ose.h"

class BBMgr_Skip_RGB : public SkipRequiredGood {
public:
    explicit BBMgr_Skip_RGB(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_RGB() override;

protected:
    void AreaSet() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_RGB, 94, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB")

BBMgr_Skip_RGB::BBMgr_Skip_RGB(const BB_SCHEME_ARGS& a)
    : SkipRequiredGood(a, _BBFileName, FixedSkipText::kRgbBadInArea) {}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("%s", FixedSkipText::kDtorRgb); }

void BBMgr_Skip_RGB::AreaSet() {
    const SchemeSetting settings[] = {
        SchemeSetting::Required(BBText::kSettingNeededGoodBlkStart, &m_rgb_start, FixedSkipText::kMissedRgbStart),
        SchemeSetting::Required(BBText::kSettingNeededGoodBlkSize, &m_rgb_num, FixedSkipText::kMissedRgbNum),
    };
    SettingsRead(settings, _BBFileName);
    dbgprintf(FixedSkipText::kRgbArea, (int)m_rgb_start, (int)m_rgb_num);
}
