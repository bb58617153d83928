// A composite's child scheme, built through the registry (see SchemeChild.h).
#include "bbm/SchemeChild.h"

#include <cstdio>

#include "bbm/BBText.h"

// Builds, starts and gives back the scheme object that a composite holds as its child. The ID
// leads to a query function, which then supplies first the display name and then the object. The
// pointer that comes out is the one SchemeChildStart initializes and SchemeChildRelease later
// deletes.
BadBlockMgr* SchemeChildConstruct(BadBlockMgr::BB_SCHEME_PARAMS* params, int id, const char* file) {
    FlashProgAPI* api = params->api_p;
    BBSchemeQueryFn fp = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(id, &fp)) {
        char msg[64];
        std::snprintf(msg, sizeof msg, ChildText::kUnsupportedFormat, ChildText::kUnsupported, (unsigned)id);
        api->ErrorRaise(553, __LINE__, file, msg);
    }
    const char* name = nullptr;
    if (!BadBlockMgr::BBSchemeGetName(fp, &name)) api->ErrorRaise(553, __LINE__, file, ChildText::kNotConstructed);
    char line[160];
    std::snprintf(line, sizeof line, "%s%s", BBText::kSchemeChosen, name);
    api->EvtLogPost(line);
    BadBlockMgr* obj = nullptr;
    // Success with a null object counts as a failure too, so both cases raise the same error.
    if (!BadBlockMgr::BBSchemeContruct(fp, params, &obj) || obj == nullptr)
        api->ErrorRaise(553, __LINE__, file, ChildText::kNotConstructed);
    return obj;
}

void FxHeaderSignatureStamp(u8* const* data, u32 offset) {
    static const u8 kSignature[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (data[d] == nullptr) continue;
        // Each non-null page must hold at least offset + 8 bytes: offset 2048 overwrites bytes
        // 2048..2055.
        for (u32 i = 0; i < sizeof kSignature; ++i) data[d][offset + i] = kSignature[i];
    }
}

void SchemeChildStart(BadBlockMgr* child, FlashProgAPI* api, const char* file, const char* missing) {
    if (child == nullptr) {
        api->ErrorRaise(553, __LINE__, file, missing);
        // Keeps a null child from being dereferenced below, should ErrorRaise come back.
        return;
    }
    child->Initialize();
    child->NewImageDataNotify();
}

void SchemeChildRelease(BadBlockMgr*& child) {
    if (child == nullptr) return;
    child->DeleteObj();
    // The parameter is a reference, so this clears the owner's own pointer and a second call does
    // nothing.
    child = nullptr;
}
