// Field access of the boot-control header and the top placement.
#include "bbm/QRVBootHeader.h"

#include "bbm/NfcSectorLayout.h"

// Reads and writes little-endian 32-bit fields by logical data offset, so that callers need not
// count the spare bytes between sectors. The short forms pass the NfcSectorLayout spare size to
// the long ones, and both directions find each byte through PageOffsetOf.
u32 QRVBootHeader::Field(const u8* page, u32 logical) {
    return Field(page, logical, NfcSectorLayout::kSectorSpareBytes);
}

void QRVBootHeader::FieldSet(u8* page, u32 logical, u32 value) {
    FieldSet(page, logical, value, NfcSectorLayout::kSectorSpareBytes);
}

namespace {
u32 PageOffsetOf(u32 logical, u32 sectorSpare) {
    return logical + sectorSpare * (logical / NfcSectorLayout::kSectorDataBytes);
}
}  // namespace

u32 QRVBootHeader::Field(const u8* page, u32 logical, u32 sectorSpare) {
    u32 v = 0;
    // Each byte is located on its own, so a field may cross a sector end: with 16 spare bytes,
    // logical 510..513 are read from page offsets 510, 511, 528 and 529.
    for (u32 i = 0; i < 4; ++i) v |= (u32)page[PageOffsetOf(logical + i, sectorSpare)] << (8 * i);
    return v;
}

void QRVBootHeader::FieldSet(u8* page, u32 logical, u32 value, u32 sectorSpare) {
    for (u32 i = 0; i < 4; ++i) page[PageOffsetOf(logical + i, sectorSpare)] = (u8)((value >> (8 * i)) & 0xFF);
}

bool QRVBootHeader::HasSignature(const u8* page) { return Field(page, kOffSignature) == kSignature; }
