// Device definition of this build: Samsung K9K8G08U0A, 8 Gbit x8 NAND in a
// 48-pin TSOP on the K852 socket adapter.
#include "device_def.h"
#include "stdnand.h"

namespace {

DEVPARMS g_devparms = {
    1,                 // record word
    K852_ADAPTER,      // adapter number
    100, 0,            //
    0xEC,              // maker ID
    0xD3,              // device ID
    8, 0,              // bus width
    0x42000000u,       // device size in bytes, spare areas included
    8192,              // sectors (blocks)
    48,                // package pins
    330, 800, 330,     // supply levels in 10 mV
    0,                 //
    5000,              // erase time-out
    700,               // program time-out
    3,                 //
    0x8000,            // bad-block mark position
    1,                 // option word 1
    8,                 // option word 2
    0,                 // option word 3
    {0},
};

DEVPINS g_devpins[48];
DEVSECTORS g_devsectors[8192];

StdNandParamsPins g_params = {
    8192, 8192, 64, 160, 2048, 64, 3, 30, 500,
    0x0A,     // WE
    9,        // RE
    0xBC,     // ALE
    0xBD,     // CLE
    8,        // CE
    0xA9,     // SE
    nullptr,  // "Bad block handling type"
    0,        // block offset
    0, 0,
};

void BuildTables() {
    for (auto& p : g_devpins) p = DEVPINS{0x1F, 0};
    auto pin = [](int n, u32 id, u32 cls) { g_devpins[n - 1] = DEVPINS{id, cls}; };
    pin(7, 0x0F, 1);
    pin(8, 9, 4);
    pin(9, 8, 1);
    pin(12, 1, 0x0A);
    pin(13, 3, 0x0B);
    pin(16, 0xBD, 1);
    pin(17, 0xBC, 1);
    pin(18, 0x0A, 4);
    pin(19, 0x0C, 1);
    for (int i = 0; i < 4; ++i) pin(29 + i, 0x20 + (u32)i, 4);
    pin(36, 3, 0x0B);
    pin(37, 1, 0x0A);
    for (int i = 0; i < 4; ++i) pin(41 + i, 0x24 + (u32)i, 4);
    for (u32 n = 0; n < 8192; ++n) g_devsectors[n] = DEVSECTORS{n * 135168u, n * 135168u + 135167u};
}

}  // namespace

const DEVPARMS& DeviceParms() { return g_devparms; }
const DEVPINS* DevicePins() {
    BuildTables();
    return g_devpins;
}
const DEVSECTORS* DeviceSectors() {
    BuildTables();
    return g_devsectors;
}
const StdNandParamsPins& DeviceParamsPins() { return g_params; }

TWAlgorithm* AlgoCreate() {
    BuildTables();
    StdNand* alg = StdNand::CreateObj(&g_devparms, g_devpins, g_devsectors, &g_params, 0, 0, 0, 0, 0, false);
    if (alg == nullptr) return nullptr;
    return static_cast<FlashAlg*>(alg);
}
