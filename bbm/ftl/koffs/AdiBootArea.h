// The boot area of the ADI schemes: blocks 0..7 hold the boot code in their
// first good blocks, bad blocks skipped and never replaced.
#pragma once

#include <cstddef>

#include "bbm/remap/ReserveArea.h"
#include "types.h"

constexpr u32 kAdiBootAreaBlocks = 8;

// The physical block of boot logical block l: c = l, then as long as the
// listed bad blocks b with lowestSkipped <= b in the blocks added since the
// last round (lower .. c) are n > 0, c grows by n.
u32 AdiBootBlock(const BadListView& bad, u32 l, u32 lowestSkipped);

// How the boot-area line names the area.
enum AdiBootWording {
    ADI_BOOT_PARTITION = 0,   // "... in boot partition ..." (KoFFS)
    ADI_BOOTLOADER_AREA = 1,  // "... in BootLoader Area ..." (XSR)
};

// The event-log line that fails a socket after the scan, in line[0..size-1]:
// "Found too many bad blocks ..." when it lists more than `max` blocks, else
// the boot-area line (padding, socket) when more than `padding` of its listed
// blocks b with lowestCounted <= b < 8 are bad. False: the socket passes.
bool AdiBootAreaFailLine(char* line, size_t size, const BadListView& bad, u32 max, u32 padding, u32 lowestCounted,
                         u32 socket, AdiBootWording wording);
