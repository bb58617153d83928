// The partition-image core of the UBI schemes. Image block 0 carries the
// partition table:
//   byte 4     the partition count, little-endian u32
//   byte 512   15 entries of four little-endian u32: LStart, LSize, PStart,
//              PSize (on a 16-bit device the two bytes of every 16-bit word
//              of the entries are exchanged first)
//   byte 752   15 flag bytes, 1 = UBI partition
// The walk stops at the first entry with LSize 0 (at most 15 entries).
//
// Logical blocks: 0 is the table block and is never programmed; partition
// j's data are logical LStart + 1 .. LStart + LSize; after the image's own
// blocks (1 + the sum of LSize) every UBI partition in table order has
// PSize - LSize blank blocks (its blank range). Each socket's map sends
// partition j's data blocks, then its blank blocks, to the partition's good
// blocks from PStart up, in order; a block past PStart + PSize - 1 gets no
// block (BLOCK_UNMAPPED), so a failed socket never reaches into the next
// partition.
//
// The table is not trusted: PSize < LSize, a range past the device and
// overlapping physical ranges are refused with 552.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "types.h"

class UbiPartitionImage : public PartitionMaps {
public:
    static constexpr u32 kMaxEntries = 15;
    static constexpr u32 kCountOffset = 4;
    static constexpr u32 kEntriesOffset = 512;
    static constexpr u32 kFlagsOffset = 752;
    static constexpr u32 kTableBytes = kFlagsOffset + kMaxEntries;

    struct Entry {
        u32 lstart, lsize, pstart, psize;
    };
    struct Range {
        u32 start, end;  // end exclusive
    };

    // How a scheme treats blank ranges that run past the image: refused
    // (dwEnd must lie below the image's blocks) or cut at the image's end.
    enum class BlankEnd { kRefuse, kCut };

    UbiPartitionImage(FlashProgAPI* api, const char* file, u32 devBlocks);

    // Reads and checks the table of image block 0, selects the blocks for
    // data operations and takes the maps. imgBlocks: the image's blocks.
    // A cut blank range selects logical block 0 and sets BlankOverflow().
    void TableRead(u32 imgBlocks, u32 wordSize, BlankEnd blankEnd);

    u32 Partitions() const { return m_parts; }
    const Entry& PartEntry(u32 j) const { return m_entry[j]; }
    bool Ubi(u32 j) const { return m_ubi[j] == 1; }
    const Range& Blank(u32 j) const { return m_blank[j]; }
    u32 RealBlocks() const { return m_tot_real; }
    u32 TotalBlocks() const { return m_tot; }
    bool BlankOverflow() const { return m_overflow; }
    // The UBI partition whose data blocks hold logical block, or kNone.
    u32 DataPartitionOf(u32 logical) const;
    // The UBI partition whose blank range holds logical block, or kNone.
    u32 BlankPartitionOf(u32 logical) const;
    static constexpr u32 kNone = 0xFFFFFFFFu;

    // The answer of a generated page for logical block: every socket whose
    // map has a block for it receives `page`, the others nothing; with page
    // null no socket receives anything (the page is skipped).
    void PerSocket(u32 block, u8* page, BadBlockMgr::DATA_MODE_E& mode, u8** data) const;

    // Sets logical block 0 of DUT d to phys.
    void BlockZeroSet(u32 d, u32 phys) {
        if (u32* map = MapEntries(d)) map[0] = phys;
    }

protected:
    void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;

private:
    Entry m_entry[kMaxEntries] = {};
    Range m_blank[kMaxEntries] = {};
    u8 m_ubi[kMaxEntries] = {};
    u32 m_parts = 0;
    u32 m_tot_real = 0;
    u32 m_tot = 0;
    u32 m_img_blocks = 0;
    bool m_overflow = false;
};

// The UBI erase-counter header page (main and spare): 0xFF but for the
// header in main bytes 0..63 (magic "UBI#", version 1, erase counter 0, VID
// header at 2048, data at 4096, the image sequence number imgSeq[0..3] as the
// image stores it, the CRC), each 32-bit word with its bytes reversed, and
// the 7-byte BCH code of each 512-byte sector at spare bytes 16s + 9. On a
// 16-bit device the bytes of every 16-bit word are then exchanged.
void UbiEcHeaderPage(u8* page, u32 mainBytes, u32 spareBytes, const u8* imgSeq, u32 wordSize);
