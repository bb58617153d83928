// "Multiple Parition Skip for MLC": the QMP partition scheme for MLC chips.
// A page whose image bytes are all 0xFF is not programmed (the blank-page
// rule of the MLC skips, bbm/MlcPageFilter.h), so its cells stay erased;
// verify still compares it. The descriptor always has 64 entries, whatever the page size.
#include "BBSchemeUnit.h"
#include "bbm/MlcPageFilter.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_SkipMPF_MLC : public QmpPartitionScheme {
public:
    explicit BBMgr_SkipMPF_MLC(const BB_SCHEME_ARGS& a);
    ~BBMgr_SkipMPF_MLC() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

protected:
    // The layout check, then the gap deselection with 16 commits.
    void SelectionApply() override;
    // The 64-entry QMP descriptor once.
    void SpecialMarkPrepare() override;

private:
    MlcPageFilter m_blank_pages;  // the all-0xFF rule, with its page of 0xFF
};

BB_SCHEME_UNIT(BBMgr_SkipMPF_MLC, 153, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC")

BBMgr_SkipMPF_MLC::BBMgr_SkipMPF_MLC(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpVariantText::kNotEnoughBlocksDut),
      m_blank_pages(MlcPageFilter::BlankPages(a.api_p, m_page_sz_bytes, __LINE__, _BBFileName)) {}

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() { dbgprintf("%s", QmpVariantText::kDtorSkipMpfMlc); }

void BBMgr_SkipMPF_MLC::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_SkipMPF_MLC::SpecialMarkPrepare() { QmpSpecialMarkTake(SpecialBBMarkDescriptor::kEntries); }

void BBMgr_SkipMPF_MLC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    m_blank_pages.Apply(m_api_p, block, page, data);
}
