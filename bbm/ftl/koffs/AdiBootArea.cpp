// The boot area of the ADI schemes (see AdiBootArea.h).
#include "bbm/ftl/koffs/AdiBootArea.h"

#include <cstdio>

#include "bbm/ftl/koffs/AdiKoffsText.h"
#include "bbm/remap/RemapText.h"

u32 AdiBootBlock(const BadListView& bad, u32 l, u32 lowestSkipped) {
    u32 c = l, lower = 0;
    for (;;) {
        const u32 from = lower > lowestSkipped ? lower : lowestSkipped;
        const u32 n = from <= c ? bad.CountIn(from, c + 1) : 0;
        lower = c + 1;
        c += n;
        if (n == 0) return c;
    }
}

bool AdiBootAreaFailLine(char* line, size_t size, const BadListView& bad, u32 max, u32 padding, u32 lowestCounted,
                         u32 socket, AdiBootWording wording) {
    if (bad.size() > max) {
        std::snprintf(line, size, MonText::kTooManyBadBlocks, (int)bad.size(), (int)socket, (int)max);
        return true;
    }
    if (bad.CountIn(lowestCounted, kAdiBootAreaBlocks) <= padding) return false;
    if (wording == ADI_BOOTLOADER_AREA)
        std::snprintf(line, size, AdiKoffsText::kBootLoaderAreaTooManyBad, (int)padding, (int)socket);
    else
        std::snprintf(line, size, AdiKoffsText::kBootAreaTooManyBad, (int)padding, (int)socket);
    return true;
}
