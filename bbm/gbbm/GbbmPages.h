// Page formats of the GBBM volumes: the partition-control header page, the
// partition-information page, the EPIA page, the block-map page, their spare
// areas and the 2 KB sector form in which 2048-byte pages are put together.
//
// A page buffer holds one page: the main area followed by the spare area.
// Every builder here writes only inside the area it is given and writes all
// of it (content, then the fill behind it), byte by byte in format order, so
// that building a page twice gives the same bytes. All multi-byte fields are
// little-endian.
#pragma once

#include "BadBlockMgr.h"
#include "types.h"

// Sizes of the formats.
constexpr u32 kGbbmSectorBytes = 512;         // one sector of a map or of the 2 KB form
constexpr u32 kGbbmSlotBytes = 16;            // one spare slot of the 2 KB form
constexpr u32 kGbbm2kMainBytes = 2048;        // main area of the 2 KB sector form
constexpr u32 kGbbm2kSectors = 4;             // sectors (and spare slots) of the 2 KB form
constexpr u32 kGbbmPcbHeaderBytes = 20;       // content bytes of a partition-control header
constexpr u32 kGbbmMapEntriesPerSector = 127;  // map entries of one 512-byte sector
constexpr u32 kGbbmMapEntryBytes = 4;
constexpr u32 kGbbmMapHeadBytes = 4;
constexpr u32 kXsrPartMax = 31;               // entries of the partition table
constexpr u32 kXsrPartEntryBytes = 16;
constexpr u32 kXsrPartHeadBytes = 16;
constexpr u32 kGbbmEpiaTextBytes = 252;       // each of the two EPIA text fields
constexpr u32 kGbbmEpiaAreaBytes = 512;       // the scheme's EPIA text area
constexpr u32 kGbbmEpiaPageBytes = 512;       // content bytes of the EPIA page

// The page kinds a scheme generates, numbered as the spare writers take them
// (the `special_block` argument).
enum GbbmPageKind : u8 {
    GBBM_KIND_UNLOCKED_PCB = 0,  // "ULOCKPCH" naming the second UPCB
    GBBM_KIND_PART_INFO = 1,     // partition information (v2: no content)
    GBBM_KIND_LOCKED_PCB = 2,    // "LOCKPCHD"
    GBBM_KIND_UNLOCKED_MAP = 3,  // block map of the unlocked area
    GBBM_KIND_LOCKED_MAP = 4,    // block map of the locked area
    GBBM_KIND_PARTNER_PCB = 5,   // v2.2: "ULOCKPCH" naming the first UPCB
    GBBM_KIND_EPIA = 6,          // v2.2: EPIA page
};

// Signatures, first byte first.
extern const u8 kGbbmTagUnlocked[8];   // "ULOCKPCH"
extern const u8 kGbbmTagLocked[8];     // "LOCKPCHD"
extern const u8 kXsrPartInfoTag[8];    // "XSRPARTI"
extern const u8 kGbbmMapSectorHead[4];  // FE FC 01 00
extern const u8 kGbbmMapSectorHeadLocked[4];  // FE FC 00 00 (the locked map of the XSR volume)
extern const u8 kXsrPartiTag[8];       // "PARTI" and three 00 bytes
extern const u8 kXsrPartInfoVersion[4];  // 00 10 01 00 (0x00011000)

// One entry of the partition table.
struct XsrPartEntry {
    u32 id;
    u32 attribute;
    u32 start;   // first block
    u32 length;  // blocks
};

// buf[0..bytes-1] := value.
void GbbmFill(u8* buf, u32 bytes, u8 value);

// Partition-control header in main[0..mainBytes-1]: the tag, 01 00, the low 16
// bits of `block`, eight zero bytes, then 0xFF to the end of the main area.
void GbbmPcbHeaderBuild(u8* main, u32 mainBytes, const u8 tag[8], u32 block);

// Partition-information page in main[0..mainBytes-1]: the tag, 00 10 01 00,
// the count n, n entries of {ID, attribute, start, length}, then `fill` to the
// end of the main area. Entries that do not fit the main area are left out;
// the result is the number of entries written.
u32 XsrPartInfoPageBuild(u8* main, u32 mainBytes, const u8 tag[8], const XsrPartEntry* entries, u32 n, u8 fill);

// EPIA page in main[0..mainBytes-1]: the identifier, the size, the first 504
// bytes of the EPIA text area (the two 252-byte text fields), then 0xFF from
// byte 512 to the end of the main area.
void GbbmEpiaPageBuild(u8* main, u32 mainBytes, u32 epiaId, u32 epiaSize, const u8 text[kGbbmEpiaAreaBytes]);

// The EPIA text area: 0xFF, then each text copied into its 252-byte field up
// to its end; a text shorter than its field is followed by its zero
// terminator, the rest of the field keeps 0xFF. A null text leaves its field
// 0xFF.
void GbbmEpiaTextSet(u8 area[kGbbmEpiaAreaBytes], const char* inf1, const char* inf2);

// Number of the first n list entries whose bad block b lies in lo <= b < hi.
u32 GbbmMapEntryCount(const BadBlockMgr::BadBlkTable* list, u32 n, u32 lo, u32 hi);

// Block-map page in main[0..mainBytes-1]: `sectors` 512-byte sectors (those
// that fit the main area), each starting with `head` and holding up to 127
// entries {bad block, replacement - rbaStart} (low 16 bits each); the entries
// are the list entries with lo <= bad block < hi, in list order. Everything
// else of the main area is 0xFF. Entries beyond the sectors that fit are left
// out; the result is the number of entries written.
u32 GbbmBmpPageBuild(u8* main, u32 mainBytes, u32 sectors, const BadBlockMgr::BadBlkTable* list, u32 n, u32 lo,
                     u32 hi, u32 rbaStart, const u8 head[kGbbmMapHeadBytes] = kGbbmMapSectorHead);

// Map sectors that fit a main area of mainBytes, at most `sectors`.
u32 GbbmMapSectorsFit(u32 mainBytes, u32 sectors);

// Spare layout of a 512-byte main area on an 8-bit bus (layout 1), for page
// kind `kind`: EccGen3 of main[0..511] (not complemented) as E0 E1 E2, then
//   kinds 0, 2, 3: bytes 0..2 = field24 (24-bit), bytes 3..15 =
//                  FE FF FF E0 E1 E2 00 00 FF FF FF FF FF;
//   kinds 4, 5, 6: bytes 0..12 = FE FF FF E0 E1 E2 00 00 FF FF FF FF FF;
//   kind 1:        nothing.
// Bytes beyond spareBytes are not written.
void GbbmSpareSmallPage(u8* spare, u32 spareBytes, const u8* main512, u8 kind, u32 field24);

// The 24-bit field of layout 1 for kinds 0, 2 and 3 (0 for the others):
// kind 0 rbaStart * pagesPerBlock, kind 2 (devBlocks - 1) * pagesPerBlock,
// kind 3 rbaStart * pagesPerBlock + 2; the low 24 bits.
u32 GbbmSpareSmallPageField(u8 kind, u32 rbaStart, u32 devBlocks, u32 pagesPerBlock);

// Spare layout of a 512-word main area on a 16-bit bus (layout 2): bytes 5
// and 21 = 0xFE.
void GbbmSpareSmallPage16(u8* spare, u32 spareBytes);

// Spare layout of a large page (layout 3): bytes 0..7 = FF FF FF FF FF FE FF FF.
void GbbmSpareLargePage(u8* spare, u32 spareBytes);

// The four code bytes of a 512-byte sector: out[0..2] = EccGen3(sector,
// complemented), out[3] = 0xF0 when the sector holds an even number of 1-bits,
// 0xA0 when odd.
void GetECC(const u8* sector, u8* out);

// Layout 3 with the sector code: bytes 0..7 = FF FF FF FF FF FE FF FF, bytes
// 8..11 = GetECC(main512), bytes 12..15 = FF.
void GbbmSpareLargePageEcc(u8* spare, u32 spareBytes, const u8* main512);

// The marker sector of the XSR volume's first UPCB: 512 bytes of 0xFF with
// bytes 4..7 = 01 F8 00 00; and its spare slot: 16 bytes of 0xFF with byte 4 =
// 0xFE.
void GbbmMarkerSector(u8 out[kGbbmSectorBytes]);
void GbbmMarkerSlot(u8 out[kGbbmSlotBytes]);

// The sector code of the XSR volume's spare slots: with Pk / P'k the parity
// of the sector's data bits whose position bit k is 1 / 0 (SwHammingParity
// over 12 position bits), complemented,
//   e0 = P7 P'7 P6 P'6 P5 P'5 P4 P'4, e1 = P11 P'11 .. P8 P'8,
//   e2 = P'3 P3 P2 P'2 P1 P'1 P0 P'0   (bit 7 first);
// written to slot bytes 8, 9, 10, then bytes 8/9 and 10/11 exchanged: slot[8]
// = e1, slot[9] = e0, slot[10] = the former slot[11], slot[11] = e2.
void GbbmSlotSectorCode(const u8* sector, u8* slot);

// The 2 KB sector form, composed in a page buffer of pageBytes (main area
// 2048 bytes, then the spare): sector k at main bytes 512k .. 512k + 511, its
// spare slot at page bytes 2048 + 16k .. 2048 + 16k + 15. The buffer starts
// all 0xFF; writes that would leave the buffer are cut.
class Gbbm2kPage {
public:
    Gbbm2kPage(u8* buf, u32 pageBytes);
    // Sector k := piece (512 bytes).
    void Sector(u32 k, const u8* piece);
    // Sector k := 0xFF with its first four bytes copied from head.
    void HeadSector(u32 k, const u8* head);
    // Spare slot k := src[0..15].
    void Slot(u32 k, const u8* src);
    // Bytes 8..10 of spare slot k := EccGen3 of sector k as it stands,
    // complemented.
    void SlotEcc(u32 k);
    // Spare slot k := GbbmSlotSectorCode of sector k as it stands.
    void SlotSectorCode(u32 k);
    u8* data() const { return m_buf; }
    u32 size() const { return m_bytes; }

private:
    u8* m_buf;
    u32 m_bytes;
    void Put(u32 at, const u8* src, u32 n);
};

// What one 2 KB page is made of: for each k, sector k and spare slot k.
struct Gbbm2kPlan {
    const u8* sector[kGbbm2kSectors];  // a 512-byte piece; null: 0xFF
    bool head_only[kGbbm2kSectors];    // sector k is 0xFF with the first four bytes of sector[k]
    const u8* slot[kGbbm2kSectors];    // 16 spare bytes; null: 0xFF
};

// The code that the spare slots of a composed 2 KB page receive.
enum Gbbm2kSlotCode : u8 {
    GBBM_SLOT_NONE = 0,         // the slots as copied
    GBBM_SLOT_ECCGEN3 = 1,      // every slot taken from a page (non-null): the
                                // complemented EccGen3 of its sector at bytes 8..10
    GBBM_SLOT_SECTOR_CODE = 2,  // every slot: GbbmSlotSectorCode of its sector
};

// Composes the plan in buf (pageBytes), then writes the slot code.
void Gbbm2kCompose(u8* buf, u32 pageBytes, const Gbbm2kPlan& plan, Gbbm2kSlotCode code);
// The same; slotEcc true is GBBM_SLOT_ECCGEN3, false GBBM_SLOT_NONE.
void Gbbm2kCompose(u8* buf, u32 pageBytes, const Gbbm2kPlan& plan, bool slotEcc);
