// Tables of the device-definition unit.
#pragma once

#include "TWAlgorithm.h"

// Socket adapter model numbers.
#define K852_ADAPTER 852u
#define K317_ADAPTER 317u

const DEVPARMS& DeviceParms();
const DEVPINS* DevicePins();
const DEVSECTORS* DeviceSectors();
const StdNandParamsPins& DeviceParamsPins();
