// "VOR No Map Config style": the VOR boot-area replacement with a
// configurable limit on the bad blocks of the managed area; only the bad
// blocks inside the area count for it.
#include "BBSchemeUnit.h"
#include "bbm/remap/BBMgrVOR_No_Map.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgrVOR_No_Map_Config : public BBMgrVOR_No_Map {
public:
    explicit BBMgrVOR_No_Map_Config(const BB_SCHEME_ARGS& a);
    ~BBMgrVOR_No_Map_Config() override = default;

    // The base's, then "# of Allowable Bad Blocks in Boot Area" (R when absent).
    void Initialize() override;

protected:
    u32 BadCounted(u32 d) const override;
    u32 BadAllowed() const override { return m_allowed_bad; }
    bool AreaOnly() const override { return true; }

private:
    u32 m_allowed_bad;
};

BB_SCHEME_UNIT(BBMgrVOR_No_Map_Config, 169, "VOR No Map Config style", "..\\BBMgr_VOR_No_Map_Config")

BBMgrVOR_No_Map_Config::BBMgrVOR_No_Map_Config(const BB_SCHEME_ARGS& a)
    : BBMgrVOR_No_Map(a, _BBFileName), m_allowed_bad(m_reserve_blocks) {
    m_dtor_text = VorText::kDtorConfig;
}

void BBMgrVOR_No_Map_Config::Initialize() {
    BBMgrVOR_No_Map::Initialize();
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(VorText::kSettingAllowedBad, &m_allowed_bad, m_reserve_blocks),
    };
    SettingsRead(settings, _BBFileName);
}

u32 BBMgrVOR_No_Map_Config::BadCounted(u32 d) const {
    u32 n = 0;
    for (u32 j = 0; j < m_bad_blk_listed[d]; ++j)
        if (m_bad_blk_list[d][j].blk < m_area_blocks) ++n;
    return n;
}
