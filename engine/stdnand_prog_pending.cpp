// NAND algorithm: TEMPORARY weak placeholders for operations the program and
// verify units call whose own units are not in the tree yet (the image mark
// check, bad-block marking and filling, the Flux-Stride engine). Each raises
// error 33 (operation not supported). A unit that defines one of them
// replaces the placeholder; this file goes once all of them exist.
#include "engine/stdnand_text.h"
#include "stdnand.h"

#define STDNAND_PENDING() Raise(33, __LINE__, StdNandText::kNotYetAvailable)

__attribute__((weak)) void StdNand::CheckImageBadBlkmark(u32, u8**, BadBlockMgr::DATA_MODE_E, u32, u32, u16*) {
    STDNAND_PENDING();
}
