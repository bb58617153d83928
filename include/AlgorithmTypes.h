// Enumerations shared by the host and every algorithm.
#pragma once

#include "types.h"

class AlgorithmTypes {
public:
    enum ALGO_TYPE_E : u32 {
        ALGO_TYPE_ROOT = 1,
        ALGO_TYPE_FLASH = 2,
        ALGO_TYPE_FAMILY3 = 3,
        ALGO_TYPE_FAMILY4 = 4,
        ALGO_TYPE_STDNAND = 5,
        ALGO_TYPE_FAMILY6 = 6,
        ALGO_TYPE_FAMILY8 = 8,
        ALGO_TYPE_FAMILY9 = 9,
    };

    enum ALG_SUPPORT_QUERY_E : u32 {
        ALG_SUPPORT_IMAGE_PAGING = 0,
        ALG_SUPPORT_FLUX_STRIDE = 2,
    };

    enum DEV_OP_E : u32 {
        ID_CHECK = 0,
        BLANK_CHECK = 1,
        ERASE = 2,
        PROGRAM = 3,
        VERIFY = 5,
        READ = 6,
        BB_SCAN = 7,
        NO_FAIL = 23,
    };

    enum OSC_FREQ_E : u32 {
        OSC_FREQ_0 = 0,
    };
};

enum PROG_API_TYPE_E : u32 {
    PROG_API_ROOT = 1,
    PROG_API_FLASH = 2,
};

// Pin identifiers as the host and the device tables name them.
typedef u32 PIN_NAME_E;
