// The scheme registry: the query functions of the scheme units in
// registration order, the lookup by unique ID and the debug listing.
//
// The order is fixed in one place, bbm/SchemeList.inc. The global registry
// registers that list when it is first used; the static initialiser below
// makes that happen before the module's first process runs. Naming every
// unit's query function here also keeps each scheme unit in the link.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "ose.h"

#define BB_SCHEME(Class, UniqueId, DisplayName) \
    bool BB_SCHEME_QUERY_FN(Class)(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer);
#include "bbm/SchemeList.inc"
#undef BB_SCHEME

namespace {

// The list as written: each unit's query function with the ID and name the
// list gives it (the test of the list compares them with the unit's own).
const BBSchemeRegistry::ListedUnit kListedUnits[] = {
#define BB_SCHEME(Class, UniqueId, DisplayName) {&BB_SCHEME_QUERY_FN(Class), (UniqueId), DisplayName, #Class},
#include "bbm/SchemeList.inc"
#undef BB_SCHEME
};

const size_t kListBufBytes = 2048;
const size_t kListFlushAt = 1024;
const size_t kSettingNameBytes = 100;

u32 AnswerToId(void* answer) { return (u32) reinterpret_cast<uintptr_t>(answer); }

// The setting that selects the scheme, as the caller names it.
void SettingNameCopy(char (&name)[kSettingNameBytes], const char* settingName) {
    std::snprintf(name, sizeof name, "%s", settingName ? settingName : BadBlockMgr::m_setting_BB_type);
}

[[maybe_unused]] const bool g_registered = (BBSchemeRegistry::Global(), true);

}  // namespace

BBSchemeRegistry::BBSchemeRegistry(FromSchemeList) : BBSchemeRegistry() {
    for (const ListedUnit& u : kListedUnits) Add(u.query);
}

size_t BBSchemeRegistry::ListedCount() { return sizeof kListedUnits / sizeof kListedUnits[0]; }

const BBSchemeRegistry::ListedUnit& BBSchemeRegistry::Listed(size_t i) { return kListedUnits[i]; }

BBSchemeRegistry& BBSchemeRegistry::Global() {
    static BBSchemeRegistry registry{FromSchemeList{}};
    return registry;
}

int BBSchemeRegistry::Add(BBSchemeQueryFn fp) {
    if (m_count < kMaxEntries) {
        m_entries[m_count++] = fp;
        return m_count;
    }
    dbgprintf(BBText::kRegistryOverRange, m_count);
    return -1;
}

int BBSchemeRegistry::List() const {
    // The listing runs without a host: no memory raises through the platform layer.
    const HeapArray<char> buf =
        HeapTake<char>(nullptr, kListBufBytes, __LINE__, BBText::kFile, BBText::kNoEnoughMemory);
    char* text = buf.get();
    std::snprintf(text, kListBufBytes, "%s", BBText::kRegistryHead);
    for (int i = 0; i < m_count; ++i) {
        BBSchemeQueryFn fp = m_entries[i];
        if (fp == nullptr) ExcErrorMsg(32, __LINE__, BBText::kFile, BBText::kAssertQueryNull);
        void* answers[4] = {nullptr, nullptr, nullptr, nullptr};
        bool ok = true;
        for (int q = 0; q < 4 && ok; ++q) ok = fp((BadBlockMgr::BB_SUPPORT_QUERY_E)q, &answers[q]);
        size_t len = std::strlen(text);
        if (ok)
            std::snprintf(text + len, kListBufBytes - len, BBText::kRegistryLine, static_cast<const char*>(answers[0]),
                          (unsigned)AnswerToId(answers[1]), static_cast<const char*>(answers[2]));
        else
            std::snprintf(text + len, kListBufBytes - len, "%s", BBText::kRegistryQueryError);
        if (std::strlen(text) >= kListFlushAt) {
            dbgprintf("%s", text);
            text[0] = '\0';
        }
    }
    if (text[0] != '\0') dbgprintf("%s", text);
    return m_count;
}

bool BBSchemeRegistry::Find(int id, BBSchemeQueryFn* fp) const {
    *fp = nullptr;
    for (int i = 0; i < m_count; ++i) {
        void* answer = nullptr;
        if (m_entries[i] && m_entries[i](BadBlockMgr::BB_QUERY_UNIQUE_ID, &answer) &&
            AnswerToId(answer) == (u32)id) {
            *fp = m_entries[i];
            return true;
        }
    }
    return false;
}

BadBlockMgr* BBSchemeRegistry::Construct(BadBlockMgr::BB_SCHEME_PARAMS* p, const char* settingName) const {
    char name[kSettingNameBytes];
    SettingNameCopy(name, settingName);
    FlashProgAPI* api = p->api_p;

    u32 id = 0;
    if (!api->SFValueGet(name, &id)) {
        char msg[kSettingNameBytes + 32];
        std::snprintf(msg, sizeof msg, BBText::kMissingParameter, name);
        api->ErrorRaise(553, __LINE__, BBText::kFile, msg);
    }

    BBSchemeQueryFn fp = nullptr;
    if (!Find((int)id, &fp)) {
        char msg[kSettingNameBytes + 32];
        std::snprintf(msg, sizeof msg, BBText::kUnsupportedScheme, name, (unsigned)id);
        api->ErrorRaise(553, __LINE__, BBText::kFile, msg);
    }

    const char* display = nullptr;
    if (!BadBlockMgr::BBSchemeGetName(fp, &display))
        api->ErrorRaise(553, __LINE__, BBText::kFile, BBText::kErrorQuerying);
    char line[160];
    std::snprintf(line, sizeof line, "%s%s", BBText::kSchemeChosen, display);
    api->EvtLogPost(line);

    BadBlockMgr* obj = nullptr;
    if (!BadBlockMgr::BBSchemeContruct(fp, p, &obj))
        api->ErrorRaise(553, __LINE__, BBText::kFile, BBText::kErrorConstructing);
    return obj;
}

// ------------------------------------------------ BadBlockMgr's statics

int BadBlockMgr::AddBBScheme(BBSchemeQueryFn fp) { return BBSchemeRegistry::Global().Add(fp); }

int BadBlockMgr::GetAllBBSchemes() { return BBSchemeRegistry::Global().List(); }

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* p, const char* settingName) {
    return BBSchemeRegistry::Global().Construct(p, settingName);
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBSchemeQueryFn* fp) { return BBSchemeRegistry::Global().Find(id, fp); }

bool BadBlockMgr::BBSchemeGetName(BBSchemeQueryFn fp, const char** name) {
    *name = nullptr;
    void* answer = nullptr;
    if (!fp(BB_QUERY_NAME, &answer)) return false;
    *name = static_cast<const char*>(answer);
    return *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BBSchemeQueryFn fp, BB_SCHEME_PARAMS* p, BadBlockMgr** obj) {
    void* answer = nullptr;
    if (!fp(BB_QUERY_CONSTRUCT, &answer) || answer == nullptr) return false;
    *obj = reinterpret_cast<BBSchemeCtrFn>(answer)(p);
    return true;
}
