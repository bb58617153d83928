// The load module's records for the OS loader and the host's tools.
#pragma once

#include "types.h"

#define LM_CONFIG_BLOCK_SIZE 4164u
#define LM_BUILD_RECORD_SIZE 1040u

// Configuration block (offset 20 holds its own address, set by the loader).
u8* lm_configuration();
// Build record.
const u8* algo_signature();
