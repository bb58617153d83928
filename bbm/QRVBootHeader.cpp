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
