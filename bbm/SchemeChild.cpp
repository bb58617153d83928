// A composite's child scheme, built through the registry (see SchemeChild.h).
#include "bbm/SchemeChild.h"

#include <cstdio>

#include "bbm/BBText.h"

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
    if (!BadBlockMgr::BBSchemeContruct(fp, params, &obj) || obj == nullptr)
        api->ErrorRaise(553, __LINE__, file, ChildText::kNotConstructed);
    return obj;
}
