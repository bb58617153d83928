// "Skip bad blocks MLC3": the plain skip; while the host programs, a page
// whose main and spare bytes are all 0xFF gets no data and stays erased.
// Verify and read see the image page.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/MlcPageFilter.h"
#include "ose.h"

class BBMgr_Skip_MLC3 : public BBMgr_SkipMlc {
public:
    explicit BBMgr_Skip_MLC3(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_MLC3() override;
};

BB_SCHEME_UNIT(BBMgr_Skip_MLC3, 139, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3")

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(const BB_SCHEME_ARGS& a) : BBMgr_SkipMlc(a, MlcPageFilter()) {
    m_filter = MlcPageFilter::BlankPages(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() { dbgprintf("%s", MlcText::kDtorMlc3); }
