// The MediaTek schemes' checks after a power-up scan: a socket with more bad
// blocks than the maximum, or with more bad blocks in the file-system
// regions than their allowance, posts its line and is reported failed.
#pragma once

#include "BadBlockMgr.h"
#include "types.h"

namespace mtk {

// Posts the socket's line and reports DUT d failed (SocketFailReport(6, DUT
// bit, 0, 1)); true when the host answers stop.
bool SocketFail(FlashProgAPI* api, u32 d, const char* line);

// The checks of every socket over its listed bad blocks: more than bbMax
// ("... %d bad blocks on socket %d, max %d"), or, with a file system, more
// in blocks fsStart .. fsStart + 256 regions - 1 than 244 regions - logical
// blocks. True when a host answer asked to stop.
bool ScanChecks(FlashProgAPI* api, BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32 bbMax,
                bool fsExist, u32 fsStart, u32 regions, u32 logicalBlocks);

}  // namespace mtk
