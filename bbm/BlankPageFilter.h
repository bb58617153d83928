// The all-0xFF page rule of the MLC skips: while the host programs (current
// operation 3), a page whose image bytes, main and spare area, are all 0xFF
// is handed out without data for any socket, so the engine leaves it erased
// and the chip's cells are not stressed for nothing. Every other operation
// (verify, read) gets the image's page, so verify still compares the blank
// page with the chip.
#pragma once

#include "FlashProgAPI.h"
#include "types.h"

namespace blank_page {

// The host's current operation is a program (CurrentOpGet answers 3).
bool Programming(FlashProgAPI* api);

// All `bytes` bytes at `page` are 0xFF (false for no page).
bool AllErased(const u8* page, u32 bytes);

// The rule on a page a scheme hands out in common mode: when the host
// programs and data[0]'s `pageBytes` bytes are all 0xFF, data[0..3] become
// null and the debug channel gets "Page Skip on Blk = %d, Page = %d\n".
// Answers whether the page was taken out.
bool Skip(FlashProgAPI* api, u32 block, u32 page, u8** data, u32 pageBytes);

}  // namespace blank_page
