// Pages left unprogrammed on multi-level-cell chips (see MlcPageFilter.h).
#include "bbm/MlcPageFilter.h"

#include <cstring>
#include <utility>

#include "bbm/BBText.h"
#include "ose.h"

namespace {
const u32 kOpProgram = 3;
}  // namespace

MlcPageFilter::MlcPageFilter(const u32* pages, size_t count) {
    m_count = count < kMaxPages ? count : kMaxPages;
    for (size_t i = 0; i < m_count; ++i) m_pages[i] = pages[i];
}

MlcPageFilter MlcPageFilter::BlankPages(FlashProgAPI* api, u32 pageBytes, u16 line, const char* file) {
    MlcPageFilter f;
    f.m_ff_page = HeapTake<u8>(api, pageBytes, line, file, BBText::kNoEnoughMemory);
    std::memset(f.m_ff_page.get(), 0xFF, pageBytes ? pageBytes : 1);
    f.m_page_bytes = pageBytes;
    return f;
}

bool MlcPageFilter::Apply(FlashProgAPI* api, u32 block, u32 page, u8** data) const {
    bool out = false;
    if (m_ff_page) {
        const u32* op = api ? api->CurrentOpGet() : nullptr;
        if (op != nullptr && *op == kOpProgram && data[0] != nullptr &&
            std::memcmp(data[0], m_ff_page.get(), m_page_bytes) == 0) {
            out = true;
            dbgprintf(MlcText::kPageSkip, (int)block, (int)page);
        }
    } else if (block == 0) {
        for (size_t i = 0; i < m_count && !out; ++i) out = m_pages[i] == page;
    }
    if (out)
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = nullptr;
    return out;
}

BBMgr_SkipMlc::BBMgr_SkipMlc(const BB_SCHEME_ARGS& a, MlcPageFilter filter)
    : BBMgr_Skip(a), m_filter(std::move(filter)) {}

void BBMgr_SkipMlc::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    m_filter.Apply(m_api_p, block, page, data);
}
