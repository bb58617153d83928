// The skip with a required-good area at a fixed place: a bad block that the
// power-on scan reports inside the area fails its socket at once, and is not
// listed; every other block is listed and stepped over as by "Skip Bad
// Blocks". Large-page devices only (64 spare bus words). A scheme of the
// family gives the area in AreaSet(), called by Initialize after the base.
#pragma once

#include "bbm/BBMgr_Skip.h"

class SkipRequiredGood : public BBMgr_Skip {
public:
    void Initialize() override;
    int ReportBadBlock(u16 dutMask, u32 block) override;

protected:
    // unitFile: the scheme's source-file name; areaLine: its debug line for a
    // bad block in the area (printf: block, first and last block of the area).
    SkipRequiredGood(const BB_SCHEME_ARGS& a, const char* unitFile, const char* areaLine);

    // Sets m_rgb_start and m_rgb_num.
    virtual void AreaSet() = 0;

    const char* m_unit_file;
    u32 m_rgb_start;
    u32 m_rgb_num;

private:
    const char* m_area_line;
};
