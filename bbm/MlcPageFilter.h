// Pages a scheme leaves unprogrammed on multi-level-cell chips. A page the
// engine gets no data for is not programmed (and not compared), so it stays
// erased on the chip. Two rules:
//   - fixed pages of logical block 0, during every operation;
//   - every page whose main and spare bytes are all 0xFF, while the host's
//     current operation is program (3); verify and read see the image page.
// Used by the MLC skip schemes through BBMgr_SkipMlc below, and by any scheme
// whose PageDataGet hands out one common page.
#pragma once

#include <cstddef>

#include "BadBlockMgr.h"
#include "FlashProgAPI.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeMemory.h"
#include "types.h"

class MlcPageFilter {
public:
    // Leaves nothing out.
    MlcPageFilter() = default;
    // Leaves pages[0 .. count - 1] of logical block 0 out (at most kMaxPages).
    MlcPageFilter(const u32* pages, size_t count);
    // Leaves out the all-0xFF pages of `pageBytes` bytes during program. The
    // page of 0xFF bytes it compares with comes from the heap; no memory
    // raises 553 "No Enough Memory!" with `file`.
    static MlcPageFilter BlankPages(FlashProgAPI* api, u32 pageBytes, u16 line, const char* file);

    // A page handed out in DATA_MODE_COMMON (data[0] for every socket):
    // data[0..3] := null when the rule leaves it out. True then.
    bool Apply(FlashProgAPI* api, u32 block, u32 page, u8** data) const;

    static constexpr size_t kMaxPages = 16;

private:
    u32 m_pages[kMaxPages] = {};
    size_t m_count = 0;
    HeapArray<u8> m_ff_page;  // blank rule: one page of 0xFF
    u32 m_page_bytes = 0;
};

// A plain skip ("Skip Bad Blocks" translation and counts) whose pages go
// through a page filter.
class BBMgr_SkipMlc : public BBMgr_Skip {
public:
    BBMgr_SkipMlc(const BB_SCHEME_ARGS& a, MlcPageFilter filter);

    // The base's page, then the filter.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    // PageDataGetRead stays the base's: reading back always gives the image page.

protected:
    MlcPageFilter m_filter;
};
