// The bad-block schemes of the load module, from its registry, in registry
// order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nandjob {

struct SchemeInfo {
    bool ok = false;  // the unit answered both questions
    uint32_t id = 0;
    std::string name;
};

std::vector<SchemeInfo> RegisteredSchemes();

// "ID<TAB>display name", one line per scheme.
std::string SchemesText();

}  // namespace nandjob
