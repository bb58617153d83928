/*
 * Asks each registry entry's query function for a name and an id, then renders the answers as
 * tab-separated text lines.
 */
#include "bbm/BBText.h"
#include "nandjob/schemes.h"

#include "BadBlockMgr.h"

namespace nandjob {

std::vector<SchemeInfo> RegisteredSchemes() {
    std::vector<SchemeInfo> out;
    const BBSchemeRegistry& reg = BBSchemeRegistry::Global();
    for (int i = 0; i < reg.Count(); ++i) {
        SchemeInfo s;
        BBSchemeQueryFn fp = reg.Entry(i);
        void* name = nullptr;
        void* id = nullptr;
        if (fp && fp(BadBlockMgr::BB_QUERY_NAME, &name) && name && fp(BadBlockMgr::BB_QUERY_UNIQUE_ID, &id)) {
            s.ok = true;
            s.name = static_cast<const char*>(name);
            // The id travels in the pointer value itself, so it is never dereferenced, and 0 still
            // counts as an answer.
            s.id = (uint32_t) reinterpret_cast<uintptr_t>(id);
        }
        // Failed entries are kept too, so an index here equals the registry index.
        out.push_back(s);
    }
    return out;
}

std::string SchemesText() {
    std::string out;
    for (const SchemeInfo& s : RegisteredSchemes()) {
        if (s.ok)
            out += std::to_string(s.id) + "\t" + s.name + "\n";
        else
            out += "?\t" + std::string(BBText::kErrorQuerying) + "\n";
    }
    return out;
}

}  // namespace nandjob
