// Field access of the boot-control header and the top placement.
#include "bbm/QRVBootHeader.h"

#include "bbm/NfcSectorLayout.h"

u32 QRVBootHeader::Field(const u8* page, u32 logical) {
    u32 v = 0;
    for (u32 i = 0; i < 4; ++i) v |= (u32)page[NfcSectorLayout::PageOffset(logical + i)] << (8 * i);
    return v;
}

void QRVBootHeader::FieldSet(u8* page, u32 logical, u32 value) {
    for (u32 i = 0; i < 4; ++i) page[NfcSectorLayout::PageOffset(logical + i)] = (u8)((value >> (8 * i)) & 0xFF);
}

bool QRVBootHeader::HasSignature(const u8* page) { return Field(page, kOffSignature) == kSignature; }

u32 TopGoodBlock(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks, u32 k) {
    if (k == 0) return BadBlockMgr::BLOCK_UNMAPPED;
    u32 n = listed;  // entries above the cursor are passed
    u32 found = 0;
    for (u32 b = devBlocks; b-- > 0;) {
        while (n > 0 && list[n - 1].blk > b) --n;
        if (n > 0 && list[n - 1].blk == b) continue;
        if (++found == k) return b;
    }
    return BadBlockMgr::BLOCK_UNMAPPED;
}
