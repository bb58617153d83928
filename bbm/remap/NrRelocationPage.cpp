// The Monahans relocation table (see NrRelocationPage.h).
#include "bbm/remap/NrRelocationPage.h"

#include "ByteIO.h"
#include "bbm/BCH.h"
#include "bbm/remap/MonahansEcc.h"

namespace {

// One 16-bit table value in the page buffer's byte order.
void Put16(u8* p, u32 wordSize, u16 v) {
    if (wordSize == 2)
        PutBE16(p, v);
    else
        PutLE16(p, v);
}

}  // namespace

bool NrRelocationPage::Build(u8* page, u32 tableBytes, u32 wordSize, const u32* bad, const u32* repl, u32 n,
                             u32 noReplFrom) {
    if (wordSize != 1 && wordSize != 2) return false;
    if (tableBytes < 4) return false;
    page[0] = wordSize == 2 ? kMagic1 : kMagic0;
    page[1] = wordSize == 2 ? kMagic0 : kMagic1;
    Put16(page + 2, wordSize, (u16)n);
    bool whole = true;
    for (u32 j = 0; j < n; ++j) {
        if (4 + 4 * (u64)j + 4 > tableBytes) {
            whole = false;
            break;
        }
        u8* e = page + 4 + 4 * j;
        Put16(e, wordSize, (u16)bad[j]);
        Put16(e + 2, wordSize, bad[j] >= noReplFrom ? kNoReplacement : (u16)repl[j]);
    }
    return whole;
}

void NrRelocationPage::SpareEccPut(u8* page, u32 mainBytes, u32 spareBytes, u32 wordSize) {
    u8* spare = page + mainBytes;
    for (u32 s = 0; s < mainBytes / 512; ++s) {
        const u32 at = kSpareEccOffset + kEccBytes * s;
        if (at + kEccBytes > spareBytes) break;
        u8 e[kEccBytes];
        ECC_Monahans_6BYTE(page + 512 * s, e, (u8)wordSize);
        for (u32 i = 0; i < kEccBytes; i += 2) {
            spare[at + i] = wordSize == 2 ? e[i + 1] : e[i];
            spare[at + i + 1] = wordSize == 2 ? e[i] : e[i + 1];
        }
    }
}

void NrRelocationPage::SpareInternalEccErase(u8* page, u32 mainBytes, u32 spareBytes) {
    u8* spare = page + mainBytes;
    for (u32 s = 0; s < mainBytes / 512; ++s) {
        const u32 at = kInternalEccStride * s + kInternalEccOffset;
        if (at + kInternalEccBytes > spareBytes) break;
        for (u32 i = 0; i < kInternalEccBytes; ++i) spare[at + i] = 0xFF;
    }
}

void NrRelocationPage::SpareEcc2x3Put(u8* page, u32 mainBytes, u32 spareBytes, u32 wordSize, bool inOrder) {
    u8* spare = page + mainBytes;
    const bool exchange = wordSize == 2 && !inOrder;
    for (u32 s = 0; s < mainBytes / 512; ++s) {
        const u32 at = kSpareEccOffset + kEccBytes * s;
        if (at + kEccBytes > spareBytes) break;
        u8 e[kEccBytes];
        ECC_Monahans_2_3BByte(page + 512 * s, e);
        for (u32 i = 0; i < kEccBytes; i += 2) {
            spare[at + i] = exchange ? e[i + 1] : e[i];
            spare[at + i + 1] = exchange ? e[i] : e[i + 1];
        }
    }
}

void NrRelocationPage::SpareBootRomEccPut(u8* page, u32 mainBytes, u32 spareBytes, u32 wordSize, const u8* coded) {
    if (kBootRomEccOffset + kBootRomEccBytes > spareBytes) return;
    u8 e[kBootRomEccBytes];
    CalBootRomEcc(coded, e);
    u8* spare = page + mainBytes + kBootRomEccOffset;
    for (u32 k = 0; k < kBootRomEccBytes; k += 2) {
        const u8 first = e[kBootRomEccBytes - 1 - k];   // the chip's spare byte 32 + k
        const u8 second = e[kBootRomEccBytes - 2 - k];  // and 33 + k
        spare[k] = wordSize == 2 ? second : first;
        spare[k + 1] = wordSize == 2 ? first : second;
    }
}
