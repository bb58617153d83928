// The MediaTek scan checks (see MtkScan.h).
#include "bbm/ftl/mtk/MtkScan.h"

#include <cstdio>

#include "bbm/ftl/mtk/BBMgr_MTKModel.h"
#include "bbm/ftl/mtk/MtkText.h"

namespace mtk {

bool SocketFail(FlashProgAPI* api, u32 d, const char* line) {
    api->EvtLogPost(line);
    // The host's answer is inverted: a false return from SocketFailReport becomes true here,
    // meaning stop.
    return !api->SocketFailReport(6, (u8)(1u << d), 0, 1);
}

bool ScanChecks(FlashProgAPI* api, BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32 bbMax,
                bool fsExist, u32 fsStart, u32 regions, u32 logicalBlocks) {
    bool stop = false;
    // The subtraction is unsigned, so it relies on that bound; 2 regions with 480 logical blocks
    // leave 488 - 480 = 8.
    const u32 allowance = BBMgr_MTKModel::kRegionData * regions - logicalBlocks;  // L <= 244 R (Initialize)
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlockMgr::BadBlkTable* list = lists[d];
        const u32 n = list ? listed[d] : 0;
        char line[96];
        const int s = (int)BadBlockMgr::SocketNumChange(d + 1);
        if (n > bbMax) {
            std::snprintf(line, sizeof line, MtkText::kTooManyBad, (int)n, s, (int)bbMax);
            // The call stands left of || so that it still runs once stop is true; swapped, later
            // failing sockets would go unreported.
            stop = SocketFail(api, d, line) || stop;
            // A socket over the total gets one report only; its file-system count is skipped.
            continue;
        }
        if (!fsExist) continue;
        u32 inFs = 0;
        // The end is formed in 64 bits so that a large start cannot wrap.
        for (u32 i = 0; i < n; ++i)
            if (list[i].blk >= fsStart && (u64)list[i].blk < (u64)fsStart + (u64)BBMgr_MTKModel::kRegionBlocks * regions)
                ++inFs;
        if (inFs > allowance) {
            std::snprintf(line, sizeof line, MtkText::kTooManyBadInFs, (int)inFs, s, (int)allowance);
            stop = SocketFail(api, d, line) || stop;
        }
    }
    return stop;
}

}  // namespace mtk
