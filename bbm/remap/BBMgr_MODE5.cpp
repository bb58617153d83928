// "Marlowick Mode5 style": Mode4's layout with the "NAND002GMODE5" page (a
// two-byte count), and the table block selected for data and erase. The
// table block follows the image blocks as in Mode4, so no image block is
// given up for it.
#include "BBSchemeUnit.h"
#include "bbm/remap/BBMgr_MODE4.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgr_MODE5 : public BBMgr_MODE4 {
public:
    explicit BBMgr_MODE5(const BB_SCHEME_ARGS& a);
    ~BBMgr_MODE5() override = default;

    // Mode4's, then the last logical block selected for data and erase.
    void Initialize() override;
};

BB_SCHEME_UNIT(BBMgr_MODE5, 72, "Marlowick Mode5 style", "..\\BBMgr_MODE5")

BBMgr_MODE5::BBMgr_MODE5(const BB_SCHEME_ARGS& a)
    : BBMgr_MODE4(a, _BBFileName, Format{ModeText::kSignatureMode5, 20, true}, ModeText::kDtorMode5) {}

void BBMgr_MODE5::Initialize() {
    BBMgr_MODE4::Initialize();
    const u32 n = NumBlocksProgGet();
    if (n == 0) return;
    m_api_p->BlockSelectedSet(1, n - 1, true);
    m_api_p->BlockSelectedSet(0, n - 1, true);
    m_api_p->BlockSelectionCommit();
}
