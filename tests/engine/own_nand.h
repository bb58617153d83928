// A NAND algorithm object of the test's own on the simulated programmer,
// beside the module's: built by one of StdNand's factories from copies of the
// device's records that the test changes (geometry, the setting that chooses
// the scheme, an OTP description, sector records), given the programmer's
// host, initialised and powered up like the module's, and destroyed again
// before the programmer goes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/device_def.h"
#include "engine/stdnand.h"
#include "sim/programmer.h"

namespace ownnand {

// Copies of the device records of this build.
struct Records {
    DEVPARMS parms;
    StdNandParamsPins params;
    std::vector<DEVSECTORS> sectors;
    DEVPINS* pins;

    explicit Records(TWAlgorithm* alg)
        : parms(*alg->GetDevParms()), params(DeviceParamsPins()), pins(alg->GetDevPins()) {
        const DEVSECTORS* s = static_cast<FlashAlg*>(alg)->GetDevSectors();
        sectors.assign(s, s + parms.num_sectors);
    }
    // Sector records appended behind the device's own (n bytes each).
    void AddSectors(u32 count, u32 bytes) {
        u32 at = sectors.back().last_byte + 1;
        for (u32 i = 0; i < count; ++i, at += bytes) sectors.push_back(DEVSECTORS{at, at + bytes - 1});
        parms.num_sectors = (u32)sectors.size();
    }
};

// Builds the object with `create` inside the programmer's call boundary,
// hands it the host and initialises it; null when any step failed.
inline StdNand* Make(sim::Programmer& prog, const std::function<StdNand*()>& create) {
    StdNand* obj = nullptr;
    auto r = prog.Call("create", [&] {
        obj = create();
        return obj != nullptr;
    });
    EXPECT_TRUE(r.ok() && obj != nullptr) << r.error.message;
    if (obj == nullptr) return nullptr;
    static_cast<FlashAlg*>(obj)->ProgApiPtrSet(&prog.host());
    r = prog.Call("Initialize", [&] { return static_cast<FlashAlg*>(obj)->Initialize(); });
    EXPECT_TRUE(r.ok()) << r.error.code << " " << r.error.message << r.fault;
    return obj;
}

inline sim::CallResult PowerUp(sim::Programmer& prog, StdNand* obj) {
    return prog.Call("PowerUp", [&] { return static_cast<FlashAlg*>(obj)->PowerUp(); });
}

inline void Drop(sim::Programmer& prog, StdNand*& obj) {
    if (obj == nullptr) return;
    prog.Call("destroy", [&] {
        TWAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
        return 0;
    });
    obj = nullptr;
}

}  // namespace ownnand
