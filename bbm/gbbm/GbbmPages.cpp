// Page formats of the GBBM volumes (see GbbmPages.h).
#include "bbm/gbbm/GbbmPages.h"

#include "ByteIO.h"
#include "bbm/EccGen.h"

// Builds the main and spare areas of the special pages in buffers that the caller owns. Main-area
// builders first fill the whole area and then lay the content over it, whereas the spare writers
// set only their own bytes and leave the rest as it was. Spare codes are computed from main data,
// so the main area has to be finished before its spare is written. For 2048-byte pages,
// Gbbm2kCompose places ready-made sectors and slots through Gbbm2kPage and computes the codes
// last.
const u8 kGbbmTagUnlocked[8] = {'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H'};
const u8 kGbbmTagLocked[8] = {'L', 'O', 'C', 'K', 'P', 'C', 'H', 'D'};
const u8 kXsrPartInfoTag[8] = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'};
const u8 kGbbmMapSectorHead[4] = {0xFE, 0xFC, 0x01, 0x00};
const u8 kXsrPartInfoVersion[4] = {0x00, 0x10, 0x01, 0x00};
const u8 kGbbmMapSectorHeadLocked[4] = {0xFE, 0xFC, 0x00, 0x00};
const u8 kXsrPartiTag[8] = {'P', 'A', 'R', 'T', 'I', 0x00, 0x00, 0x00};

namespace {

// The 13 bytes of layout 1 that follow the 24-bit field (or start the spare
// of the map and EPIA kinds), with the three ECC bytes at 3..5.
void SmallPageTail(u8* out13, const u8 ecc[3]) {
    // Behind a 24-bit field this tail starts at spare byte 3, which puts the ECC at bytes 6..8;
    // without the field it starts at 0 and the ECC sits at 3..5.
    out13[0] = 0xFE;
    out13[1] = 0xFF;
    out13[2] = 0xFF;
    out13[3] = ecc[0];
    out13[4] = ecc[1];
    out13[5] = ecc[2];
    out13[6] = 0x00;
    out13[7] = 0x00;
    for (u32 i = 8; i < 13; ++i) out13[i] = 0xFF;
}

// Copies src[0..n-1] to dst at `at` within a buffer of `size` bytes, cutting
// what would fall outside.
void PutBounded(u8* dst, u32 size, u32 at, const u8* src, u32 n) {
    // This test comes first because size - at is unsigned and would wrap for a position past the
    // end. With a 16-byte spare, a write at 21 is dropped, and 16 bytes at 8 are cut to 8.
    if (at >= size) return;
    if (n > size - at) n = size - at;
    for (u32 i = 0; i < n; ++i) dst[at + i] = src[i];
}

}  // namespace

void GbbmFill(u8* buf, u32 bytes, u8 value) {
    for (u32 i = 0; i < bytes; ++i) buf[i] = value;
}

void GbbmPcbHeaderBuild(u8* main, u32 mainBytes, const u8 tag[8], u32 block) {
    u8 head[kGbbmPcbHeaderBytes];
    for (u32 i = 0; i < 8; ++i) head[i] = tag[i];
    head[8] = 0x01;
    head[9] = 0x00;
    // Block 0x0FFE is stored as FE 0F; higher bits of a block number above 0xFFFF are lost.
    PutLE16(head + 10, (u16)(block & 0xFFFF));
    PutLE32(head + 12, 0);  // a 64-bit zero
    PutLE32(head + 16, 0);
    GbbmFill(main, mainBytes, 0xFF);
    PutBounded(main, mainBytes, 0, head, kGbbmPcbHeaderBytes);
}

u32 XsrPartInfoPageBuild(u8* main, u32 mainBytes, const u8 tag[8], const XsrPartEntry* entries, u32 n, u8 fill) {
    GbbmFill(main, mainBytes, fill);
    u8 head[kXsrPartHeadBytes];
    for (u32 i = 0; i < 8; ++i) head[i] = tag[i];
    for (u32 i = 0; i < 4; ++i) head[8 + i] = kXsrPartInfoVersion[i];
    // The stored count is n even if the loop below runs out of room; only the return value tells
    // how many entries were written.
    PutLE32(head + 12, n);
    PutBounded(main, mainBytes, 0, head, kXsrPartHeadBytes);
    u32 written = 0;
    for (u32 i = 0; i < n; ++i) {
        const u32 at = kXsrPartHeadBytes + kXsrPartEntryBytes * i;
        // A 512-byte main area holds the head and 31 entries: entry 30 starts at 496 and ends
        // exactly at 512, entry 31 would start at 512 and stops the loop. Testing at > mainBytes
        // first keeps the subtraction from wrapping.
        if (at > mainBytes || mainBytes - at < kXsrPartEntryBytes) break;
        PutLE32(main + at, entries[i].id);
        PutLE32(main + at + 4, entries[i].attribute);
        PutLE32(main + at + 8, entries[i].start);
        PutLE32(main + at + 12, entries[i].length);
        ++written;
    }
    return written;
}

void GbbmEpiaPageBuild(u8* main, u32 mainBytes, u32 epiaId, u32 epiaSize, const u8 text[kGbbmEpiaAreaBytes]) {
    GbbmFill(main, mainBytes, 0xFF);
    u8 head[8];
    PutLE32(head, epiaId);
    PutLE32(head + 4, epiaSize);
    PutBounded(main, mainBytes, 0, head, 8);
    // 8 + 2 * 252 = 512, so the content exactly fills one 512-byte main area, and the last eight
    // bytes of the text area never reach the page.
    PutBounded(main, mainBytes, 8, text, 2 * kGbbmEpiaTextBytes);
}

void GbbmEpiaTextSet(u8 area[kGbbmEpiaAreaBytes], const char* inf1, const char* inf2) {
    GbbmFill(area, kGbbmEpiaAreaBytes, 0xFF);
    const char* texts[2] = {inf1, inf2};
    for (u32 t = 0; t < 2; ++t) {
        const char* s = texts[t];
        if (s == nullptr) continue;
        u8* field = area + t * kGbbmEpiaTextBytes;
        u32 i = 0;
        for (; i < kGbbmEpiaTextBytes && s[i] != '\0'; ++i) field[i] = (u8)s[i];
        // A text of 251 characters gets its terminator in the last byte of the field; one of 252
        // or more fills the field and has none, so a reader must stop at the field's length.
        if (i < kGbbmEpiaTextBytes) field[i] = 0x00;
    }
}

// Uses the same half-open range test as GbbmBmpPageBuild, so a count above that method's result
// means that entries did not fit.
u32 GbbmMapEntryCount(const BadBlockMgr::BadBlkTable* list, u32 n, u32 lo, u32 hi) {
    u32 count = 0;
    for (u32 i = 0; i < n; ++i)
        if (list[i].blk >= lo && list[i].blk < hi) ++count;
    return count;
}

u32 GbbmMapSectorsFit(u32 mainBytes, u32 sectors) {
    // The division rounds down: a main area of 2048 bytes gives 4 sectors, one below 512 bytes
    // gives 0 and so a map without entries.
    const u32 fit = mainBytes / kGbbmSectorBytes;
    return fit < sectors ? fit : sectors;
}

u32 GbbmBmpPageBuild(u8* main, u32 mainBytes, u32 sectors, const BadBlockMgr::BadBlkTable* list, u32 n, u32 lo,
                     u32 hi, u32 rbaStart, const u8 head[kGbbmMapHeadBytes]) {
    GbbmFill(main, mainBytes, 0xFF);
    const u32 fit = GbbmMapSectorsFit(mainBytes, sectors);
    for (u32 s = 0; s < fit; ++s)
        for (u32 i = 0; i < kGbbmMapHeadBytes; ++i) main[s * kGbbmSectorBytes + i] = head[i];
    const u32 capacity = fit * kGbbmMapEntriesPerSector;
    u32 written = 0;
    for (u32 i = 0; i < n && written < capacity; ++i) {
        const u32 b = list[i].blk;
        // A skipped block does not advance `written`, so the entries in the page stay gapless.
        if (b < lo || b >= hi) continue;
        // A sector is filled exactly, as 4 + 127 * 4 = 512. With written = 130 the entry goes to
        // sector 1, j = 3, at byte 512 + 4 + 12 = 528.
        const u32 sector = written / kGbbmMapEntriesPerSector;
        const u32 j = written % kGbbmMapEntriesPerSector;
        u8* e = main + sector * kGbbmSectorBytes + kGbbmMapHeadBytes + kGbbmMapEntryBytes * j;
        PutLE16(e, (u16)(b & 0xFFFF));
        // The replacement is stored relative to rbaStart: block 1003 with rbaStart 1000 gives 3.
        PutLE16(e + 2, (u16)((list[i].replace_blk - rbaStart) & 0xFFFF));
        ++written;
    }
    return written;
}

u32 GbbmSpareSmallPageField(u8 kind, u32 rbaStart, u32 devBlocks, u32 pagesPerBlock) {
    u64 v = 0;
    switch (kind) {
    case GBBM_KIND_UNLOCKED_PCB:
        v = (u64)rbaStart * pagesPerBlock;
        break;
    case GBBM_KIND_LOCKED_PCB:
        // With 4096 blocks of 32 pages this is 4095 * 32 = 131040 (0x1FFE0), which the spare
        // stores as E0 FF 01.
        v = (u64)(devBlocks - 1) * pagesPerBlock;
        break;
    case GBBM_KIND_UNLOCKED_MAP:
        v = (u64)rbaStart * pagesPerBlock + 2;
        break;
    default:
        break;
    }
    return (u32)(v & 0xFFFFFF);
}

void GbbmSpareSmallPage(u8* spare, u32 spareBytes, const u8* main512, u8 kind, u32 field24) {
    EccGen3(main512, false);
    // EccGen3 leaves its result in the shared ecc_gen, so the bytes are copied before another call
    // can replace them.
    const u8 ecc[3] = {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
    u8 bytes[16];
    switch (kind) {
    case GBBM_KIND_UNLOCKED_PCB:
    case GBBM_KIND_LOCKED_PCB:
    case GBBM_KIND_UNLOCKED_MAP:
        bytes[0] = (u8)(field24 & 0xFF);
        bytes[1] = (u8)((field24 >> 8) & 0xFF);
        bytes[2] = (u8)((field24 >> 16) & 0xFF);
        SmallPageTail(bytes + 3, ecc);
        PutBounded(spare, spareBytes, 0, bytes, 16);
        break;
    case GBBM_KIND_LOCKED_MAP:
    case GBBM_KIND_PARTNER_PCB:
    case GBBM_KIND_EPIA:
        SmallPageTail(bytes, ecc);
        PutBounded(spare, spareBytes, 0, bytes, 13);
        break;
    default:  // the partition page keeps its 0xFF spare
        break;
    }
}

void GbbmSpareSmallPage16(u8* spare, u32 spareBytes) {
    const u8 fe = 0xFE;
    PutBounded(spare, spareBytes, 5, &fe, 1);
    PutBounded(spare, spareBytes, 21, &fe, 1);
}

void GbbmSpareLargePage(u8* spare, u32 spareBytes) {
    static const u8 kHead[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    PutBounded(spare, spareBytes, 0, kHead, 8);
}

void GetECC(const u8* sector, u8* out) {
    EccGen3(sector, true);
    out[0] = ecc_gen[0];
    out[1] = ecc_gen[1];
    out[2] = ecc_gen[2];
    // P0 ^ Q0 is the parity of every data bit.
    const SwHammingParities pq = SwHammingParity(sector, kGbbmSectorBytes, 12);
    // An all-0xFF sector has 4096 one-bits, an even number, and gives 0xF0; clearing a single bit
    // turns it into 0xA0.
    out[3] = ((pq.p ^ pq.q) & 1) ? 0xA0 : 0xF0;
}

void GbbmSpareLargePageEcc(u8* spare, u32 spareBytes, const u8* main512) {
    u8 bytes[16];
    GbbmFill(bytes, 16, 0xFF);
    bytes[5] = 0xFE;
    GetECC(main512, bytes + 8);
    PutBounded(spare, spareBytes, 0, bytes, 16);
}

void GbbmMarkerSector(u8 out[kGbbmSectorBytes]) {
    GbbmFill(out, kGbbmSectorBytes, 0xFF);
    out[4] = 0x01;
    out[5] = 0xF8;
    out[6] = 0x00;
    out[7] = 0x00;
}

void GbbmMarkerSlot(u8 out[kGbbmSlotBytes]) {
    GbbmFill(out, kGbbmSlotBytes, 0xFF);
    out[4] = 0xFE;
}

// A blank 0xFF sector has even parity in every group, so e0, e1 and e2 are all 0xFF. A single
// 1-bit at position 0 sets every Q and no P, which gives e0 = e1 = 0xAA and e2 = 0x6A.
void GbbmSlotSectorCode(const u8* sector, u8* slot) {
    const SwHammingParities pq = SwHammingParity(sector, kGbbmSectorBytes, 12);
    auto P = [&](u32 k) { return (u32)((pq.p >> k) & 1); };
    auto Q = [&](u32 k) { return (u32)((pq.q >> k) & 1); };
    // Pairs from bit 7 down: (first, second) of position bits hi .. hi - 3.
    auto pairs = [&](u32 hi) {
        u32 v = 0;
        for (u32 i = 0; i < 4; ++i) v = (v << 2) | (P(hi - i) << 1) | Q(hi - i);
        return v;
    };
    const u8 e0 = (u8)~pairs(7);
    const u8 e1 = (u8)~pairs(11);
    // Written out by hand because the pair of position bit 3 has Q before P, unlike the other
    // pairs.
    const u8 e2 = (u8)~((Q(3) << 7) | (P(3) << 6) | (P(2) << 5) | (Q(2) << 4) | (P(1) << 3) | (Q(1) << 2) |
                        (P(0) << 1) | Q(0));
    // Saved before slot[11] is overwritten. A second run on the same slot would move the first
    // run's e2 into byte 10, so the slot must be freshly filled each time.
    const u8 former11 = slot[11];
    slot[8] = e1;
    slot[9] = e0;
    slot[10] = former11;
    slot[11] = e2;
}

// ------------------------------------------------------------ 2 KB sector form

Gbbm2kPage::Gbbm2kPage(u8* buf, u32 pageBytes) : m_buf(buf), m_bytes(pageBytes) { GbbmFill(m_buf, m_bytes, 0xFF); }

void Gbbm2kPage::Put(u32 at, const u8* src, u32 n) { PutBounded(m_buf, m_bytes, at, src, n); }

void Gbbm2kPage::Sector(u32 k, const u8* piece) {
    // Put only guards the end of the whole buffer; without this test k = 4 would write at byte
    // 2048, over the spare slots.
    if (k < kGbbm2kSectors) Put(k * kGbbmSectorBytes, piece, kGbbmSectorBytes);
}

void Gbbm2kPage::HeadSector(u32 k, const u8* head) {
    if (k >= kGbbm2kSectors) return;
    u8 sector[kGbbmSectorBytes];
    GbbmFill(sector, kGbbmSectorBytes, 0xFF);
    for (u32 i = 0; i < kGbbmMapHeadBytes; ++i) sector[i] = head[i];
    Put(k * kGbbmSectorBytes, sector, kGbbmSectorBytes);
}

void Gbbm2kPage::Slot(u32 k, const u8* src) {
    if (k < kGbbm2kSectors) Put(kGbbm2kMainBytes + k * kGbbmSlotBytes, src, kGbbmSlotBytes);
}

void Gbbm2kPage::SlotEcc(u32 k) {
    // The code reads the sector directly from the buffer, so the sector must lie in it whole; the
    // write of the result is still cut by Put.
    if (k >= kGbbm2kSectors || (u64)(k + 1) * kGbbmSectorBytes > m_bytes) return;
    EccGen3(m_buf + k * kGbbmSectorBytes, true);
    const u8 ecc[3] = {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
    Put(kGbbm2kMainBytes + k * kGbbmSlotBytes + 8, ecc, 3);
}

void Gbbm2kPage::SlotSectorCode(u32 k) {
    // GbbmSlotSectorCode writes without a bound, so the whole slot must fit: k = 3 needs a page of
    // at least 2112 bytes. The sector lies before the slots and then fits too.
    if (k >= kGbbm2kSectors || (u64)kGbbm2kMainBytes + (k + 1) * kGbbmSlotBytes > m_bytes) return;
    GbbmSlotSectorCode(m_buf + k * kGbbmSectorBytes, m_buf + kGbbm2kMainBytes + k * kGbbmSlotBytes);
}

void Gbbm2kCompose(u8* buf, u32 pageBytes, const Gbbm2kPlan& plan, bool slotEcc) {
    Gbbm2kCompose(buf, pageBytes, plan, slotEcc ? GBBM_SLOT_ECCGEN3 : GBBM_SLOT_NONE);
}

void Gbbm2kCompose(u8* buf, u32 pageBytes, const Gbbm2kPlan& plan, Gbbm2kSlotCode code) {
    Gbbm2kPage page(buf, pageBytes);
    for (u32 k = 0; k < kGbbm2kSectors; ++k) {
        if (plan.sector[k] == nullptr) continue;
        if (plan.head_only[k])
            page.HeadSector(k, plan.sector[k]);
        else
            page.Sector(k, plan.sector[k]);
    }
    // Slots follow the sectors because SlotEcc reads the sector from the buffer, and each code
    // follows its slot's copy, which would otherwise overwrite it.
    for (u32 k = 0; k < kGbbm2kSectors; ++k) {
        if (plan.slot[k] == nullptr) continue;
        page.Slot(k, plan.slot[k]);
        if (code == GBBM_SLOT_ECCGEN3) page.SlotEcc(k);
    }
    // Covers slots with a null plan entry too; where the sector is also blank, the slot stays all
    // 0xFF.
    if (code == GBBM_SLOT_SECTOR_CODE)
        for (u32 k = 0; k < kGbbm2kSectors; ++k) page.SlotSectorCode(k);
}
