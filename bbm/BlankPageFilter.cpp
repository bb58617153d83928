// The all-0xFF page rule (see BlankPageFilter.h).
#include "bbm/BlankPageFilter.h"

#include "BadBlockMgr.h"
#include "bbm/BBText.h"
#include "ose.h"

namespace blank_page {

namespace {
constexpr u32 kOpProgram = 3;
}  // namespace

bool Programming(FlashProgAPI* api) {
    const u32* op = api != nullptr ? api->CurrentOpGet() : nullptr;
    return op != nullptr && *op == kOpProgram;
}

bool AllErased(const u8* page, u32 bytes) {
    if (page == nullptr) return false;
    for (u32 i = 0; i < bytes; ++i)
        if (page[i] != 0xFF) return false;
    return true;
}

bool Skip(FlashProgAPI* api, u32 block, u32 page, u8** data, u32 pageBytes) {
    if (!Programming(api) || !AllErased(data[0], pageBytes)) return false;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = nullptr;
    dbgprintf(BlankPageText::kPageSkip, (int)block, (int)page);
    return true;
}

}  // namespace blank_page
