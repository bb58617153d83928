// The Kelvantor2 region scheme with 4 or 5 language groups ending at the
// chip's end ("Kelvantor2 - language cnt"), a single block and two quads
// beside the seven pairs from block 65 on, and two pointer tables outside
// the groups.
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/remap/BBMgr_Kelvantor2.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgr_Kelvantor2_1 : public BBMgr_Kelvantor2 {
public:
    explicit BBMgr_Kelvantor2_1(const BB_SCHEME_ARGS& a);
    ~BBMgr_Kelvantor2_1() override = default;
    void Initialize() override;

private:
    u32 m_lang_cnt;
};

BB_SCHEME_UNIT(BBMgr_Kelvantor2_1, 65, "Kelvantor2", "..\\BBMgr_Kelvantor2_1_27")

namespace {
const BBMgr_Kelvantor2::Run kRuns65[] = {{1, 1}, {2, 2}, {2, 2}, {2, 2}, {2, 2},
                                         {2, 2}, {2, 2}, {2, 2}, {4, 2}, {4, 3}};
}  // namespace

BBMgr_Kelvantor2_1::BBMgr_Kelvantor2_1(const BB_SCHEME_ARGS& a) : BBMgr_Kelvantor2(a, _BBFileName), m_lang_cnt(0) {}

void BBMgr_Kelvantor2_1::Initialize() {
    const SchemeSetting settings[] = {
        SchemeSetting::Required(Kelvantor2Text::kSettingLangCnt, &m_lang_cnt)
            .Range(4, 5, Kelvantor2Text::kLangCntOverRange),
    };
    SettingsRead(settings, _BBFileName);
    const u32 N = m_dev_blocks;
    const u32 L = m_lang_cnt;
    Layout l{};
    l.runs = kRuns65;
    l.run_cnt = 10;
    l.run_end = 128;
    l.fixed[0] = {1, 65};
    l.fixed[1] = {22, 129};
    l.fixed[2] = {24, 385};
    l.fixed[3] = {26, 449};
    l.fixed_cnt = 4;
    l.search[0] = {0, 1};
    l.search[1] = {23, 129};
    l.search[2] = {25, 385};
    l.regions[0] = {1, 64};
    l.regions[1] = {129, 384};
    l.regions[2] = {385, 448};
    l.regions[3] = {449, N - 398 * L - 1};
    l.tables[0] = {80, 0, 2, 8, 2};
    l.tables[1] = {84, 10, 12, 9, 2};
    l.table_cnt = 2;
    l.group_ws = 20;
    l.ws_blocks = 20 + 30 * L;
    l.tail = false;
    l.dtor = Kelvantor2Text::kDtor1;
    LayoutSet(l, L, N - 398 * L);
    BBMgr_Kelvantor2::Initialize();
}
