// A simulated host whose BufAlloc answers null once a number of blocks has
// been handed out, for the schemes' allocation checks.
#pragma once

#include "sim/host.h"

namespace remaptest {

class AllocFailHost : public sim::Host {
public:
    explicit AllocFailHost(int allowed) : m_allowed(allowed) {}
    void* BufAlloc(u32 bytes) override {
        if (m_allowed <= 0) return nullptr;
        --m_allowed;
        return sim::Host::BufAlloc(bytes);
    }

private:
    int m_allowed;
};

}  // namespace remaptest
