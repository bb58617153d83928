// The frame of the i.MX NAND flash controller (NFC) schemes: up to 16 QMP
// partitions ("QMP Partition <n> Start/End/Length", in blocks, all
// required), a per-socket block map, a Linux-MTD-style bad-block table page
// (MtdBbtPage) in the last partition, the block selection, the special-mark
// program, the read-back of the on-chip table at power-up (table style) and
// the debug dumps.
//
// Maps: every block maps to itself; partitions 0..P-2 (P: one more than the
// highest used partition) get the skip placement over their blocks, their
// logical blocks past End unmapped. The last partition keeps its blocks 1:1
// and only places the table block: logical block N - 1 (N the device's
// blocks) goes to the socket's highest good block at or below End. A member
// may keep partitions block for block instead, or place the last one from
// its End downward. A socket
// fails (SocketFailReport(6, DUT bit, ...)) with its line posted, its map
// still built, when a partition holds more of its bad blocks than spares,
// when its table block is also the block of an image block of the last
// partition, when no good block is left for the table, or when one of its
// bad blocks lies beyond the table's entries.
//
// Read-back: by default page 0 of blocks N - 4 .. N - 1 of every active
// socket; a page with the scheme's tag gives its entries (00 = bad) as the
// socket's bad blocks; sockets without a table among sockets with one are
// failed (address 0x4242). A member may read other pages and take them its
// own way.
//
// Generated table pages are built here (TablePageBuild) at the member's
// placement of the table bytes; table bytes that lie under the member's
// code bytes hold no entries: a socket with a listed bad block there fails,
// and the read-back passes them over.
//
// A member scheme plugs in its table page (PageDataGet) and code bytes, its
// partition checks and selection, the placement of its last partition,
// where its tag and entries lie in a read page, what a table marking its
// own block bad does, its texts and its debug setting.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "types.h"

class ImxNfcFrame : public BBMgr_Qualcomm {
public:
    static constexpr u32 kPartitions = 16;
    static constexpr u32 kUnused = PartitionMaps::kUnused;
    static constexpr u32 kTablePages = 4;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSpareBytes = 64;
    // A generated table page is four sectors of 512 data and 16 spare bytes;
    // the tag "Bbt0"/"1tbB", 01, FF opens sector 0's spare bytes.
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kTagAt = 512;
    static constexpr u32 kTagBytes = 6;

    // The family's partition checks, run as each partition is read (553).
    struct Checks {
        // End 0xFFFFFFFF: no check of that partition at all.
        bool skipUnusedEnd;
        // Size below Length: "Partition length exceeds partition size.".
        bool lengthCheck;
        // Another text for that check (nullptr: the one above).
        const char* lengthText = nullptr;
    };

    // file: the unit's source-file name; allocFail: the text of error 553
    // for a refused host allocation; notEnough: the line of a partition
    // with more bad blocks than spares (partition index, socket number).
    ImxNfcFrame(const BB_SCHEME_ARGS& a, const char* file, Checks checks, const char* allocFail,
                const char* notEnough = ImxNfcText::kNotEnoughBlocks);
    ~ImxNfcFrame() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    u32 GetNumBlocksPreProg() override;
    i32 GetPreProgBlock(u32 i, u32* phys) override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;

    bool IsPartitionUsed(u32 n) const { return n < kPartitions && m_parts.Used(n); }
    u32 MaxPartitions() const { return m_max_partitions; }
    u32 DebugLevel() const { return m_debug; }
    const PartitionMaps& Partitions() const { return m_parts; }
    // DUT d's block where the read-back found its table (0: none).
    u32 TableBlock(u32 d) const { return d < MAX_SOCKET_NUM ? m_table_block[d] : 0; }

    // The two bytes of every pair of buf[0..len-1] exchanged.
    static void SwapEndianBuff(u8* buf, u32 len);

protected:
    // ---- what a member plugs in ----
    // Blocks whose entries the table page holds.
    virtual u32 TableEntries() const = 0;
    // Page offset of table byte j in a read or written page.
    virtual u32 TableByteOffset(u32 j) const = 0;
    // True when table byte j lies under code bytes: it holds no entries, a
    // socket with a listed bad block there fails, and the read-back skips it.
    virtual bool TableByteHeld(u32 j) const { return (void)j, false; }
    // True when the read page (chip byte order) carries the table's tag.
    virtual bool TagAccepted(const u8* page) const = 0;
    // The debug level before a dump, a map or a read-back (by default kept).
    virtual void DebugRefresh() {}
    // Deselects and selects the blocks of the data operations once the
    // partitions are read; by default every block off, then Start..Start +
    // Length - 1 of every used partition on (the last partition's
    // LastImageBlocks when it holds the table; PartitionsSelect), one commit.
    virtual void SelectionApply();
    // True when DUT d's read page (chip byte order) is taken as its table;
    // by default when it carries the table's tag.
    virtual bool TagAcceptedOn(u32 d, const u8* page) const { return (void)d, TagAccepted(page); }
    // The read-back's answer after table page i: 1 reads on (by default
    // always), 0 stops.
    virtual int ReadOn(int i) const { return (void)i, 1; }
    // True when every scan starts without a found table (by default); false
    // keeps the table blocks until TableBlocksClear.
    virtual bool TablesClearedPerScan() const { return true; }
    // True when the last partition holds the table block (its blocks 1:1);
    // false makes it an ordinary skip partition.
    virtual bool LastPartitionHoldsTable() const { return true; }
    // True when the last partition is placed from its End down instead:
    // logical block End - k on the (k + 1)-th good block counted down from
    // End (none below Start: unmapped).
    virtual bool LastPartitionFromTop() const { return false; }
    // First and count of the last partition's blocks that carry image data
    // on their own block (a table block among them is refused).
    virtual void LastImageBlocks(u32 j, u32& first, u32& count) const;
    // The placement of the last partition of DUT d when it holds the table:
    // its blocks 1:1, logical block N - 1 on the highest good block at or
    // below End (a socket without one fails).
    virtual void LastPartitionPlace(u32 d, u32 j, const BadBlkTable* list, u32 listed);
    // The read-back found DUT d's table (read from block N - 4 + i, table
    // byte j) marking block b, its own block, bad: with a debug level not 0
    // the line is posted and logical block N - 1 is selected for erase and
    // data (OwnBadEnables) or deselected.
    virtual void OwnBlockBad(u32 d, u32 b, int i, u32 j);
    virtual bool OwnBadEnables() const { return m_debug >= 2; }
    // The values the special-mark program is built from: by default the
    // settings "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad
    // Block Mark Masks" (0 when absent).
    virtual void SpecialMarkSettings(u32& valid, u32& offset, u32& masks);
    // True when partition j is placed block for block: its listed bad
    // blocks stay in place (KeptFull when every block is bad).
    virtual bool KeepsBlocks(u32 j) const { return (void)j, false; }
    // Kept partition j of DUT d, its bad blocks counted (Bad(d, j)).
    virtual void KeptPlaced(u32 d, u32 j, const BadBlkTable* list, u32 listed) { (void)d, (void)j, (void)list, (void)listed; }
    // After the maps of DUT d are built (the table block placed).
    virtual void AfterMap(u32 d) { (void)d; }
    // Dumps after the maps: by default when the debug level is not 0.
    virtual bool DumpAfterMap() const { return m_debug != 0; }
    // The member's lines.
    virtual const char* PreProgText() const = 0;
    virtual void PostSearching(int i) = 0;
    virtual void PostPageRead(u32 d, int i, const u8* page) { (void)d, (void)i, (void)page; }
    virtual void PostSignature(u32 d, int i) = 0;
    virtual void PostOwnBlockBad(u32 d, u32 b, int i, u32 j, bool enable) = 0;
    // Table page of logical block `block` being built for DUT d: listed bad
    // block b cleared at page offset `at`, the byte now `now`; by default the
    // line at debug levels above 1.
    virtual void PostAddingBad(u32 d, u32 block, u32 b, u32 at, u8 now);
    virtual void PrintMappedBlocks(u32 d);
    // The read-back: how many pages the power-up reads, and which (by
    // default page 0 of each of the top kTablePages blocks).
    virtual u32 TablePages() const { return kTablePages; }
    virtual void TablePagePlace(u32 i, u32& block, u32& page);
    // Read page i of DUT d (chip byte order, m_page_sz_bytes): true when it
    // gives the DUT's table, whose bad blocks it marks (MarkBad). By default
    // the Linux-MTD-style decode (TagAcceptedOn, TableByteOffset).
    virtual bool TablePageTake(u32 d, u32 i, const u8* page);
    // The line for an active DUT without a table among DUTs with one.
    virtual void PostFreshMixed(u32 d);

    // ---- frame services ----
    // Kept partition j of DUT d: the DUT fails when every block of it is bad
    // ("Not enough good blocks ..."); with ignoredLines each of its bad
    // blocks is posted ("BB found & ignored ...").
    void KeptReport(u32 d, u32 j, const BadBlkTable* list, u32 listed, bool ignoredLines);
    // Each DUT whose block for logical `block` is one of its listed bad
    // blocks gets no data for the page (mode per DUT); with the debug level
    // not 0, page 0 posts lineFmt (socket, block) for it.
    void BlankBadBlocks(u32 block, u32 page, DATA_MODE_E& mode, u8** data, const char* lineFmt);
    // DUT d's listed bad blocks: "SKT:%d, Blocks mapped %d --> %d" where the
    // block maps elsewhere, and with notUsedLines "... --> Not used" where it
    // maps to itself.
    void PrintMappedRows(u32 d, bool notUsedLines);
    // Marks block b bad for DUT d in the read-back's result (b below N).
    void MarkBad(u32 d, u32 b);
    // The generated table page of DUT d for logical block `block` (copy: main
    // or mirror) in page (m_page_sz_bytes): every byte 0xFF, the tag "Bbt0"
    // or "1tbB", 01, FF at page bytes 512..517, the entries (MtdBbtPage) of
    // DUT d's listed bad blocks below TableEntries() cleared, table byte j at
    // TableByteOffset(j) (held bytes passed over); on a 16-bit bus the page
    // swapped in pairs. The member adds its code bytes.
    void TablePageBuild(u32 d, MtdBbtCopy copy, u32 block, u8* page);
    // "BBT Enabled" (absent 0; 0 or 1) and the debug level (absent 1), the
    // settings of the schemes with generated tables.
    void BbtSettingsRead(u32& bbtEnabled);
    // Page 0 of table block `block` (N - 1: main copy, else the mirror)
    // begins: mode per DUT, the four page buffers all 0xFF; gives the copy.
    MtdBbtCopy TablePagesStart(u32 block, DATA_MODE_E& mode);
    // An encoder's n bytes `got` against `known`: every byte that differs is
    // posted, then 552 "Bbt0 Signature has wrong ECC value.".
    void KnownAnswerCompare(const u8* known, const u8* got, u32 n);
    // The Reed-Solomon encoder (NfcRs9Ecc) against the known check bytes of
    // sector 0 of a clean table page of `copy`: every byte that differs is
    // posted, then 552 "Bbt0 Signature has wrong ECC value."; with
    // postSanity the computed bytes are posted first.
    void RsKnownAnswerCheck(MtdBbtCopy copy, bool postSanity);
    // The last partition's image blocks from its End downward (End - Length
    // + 1 .. End).
    void LastImageBlocksFromEnd(u32 j, u32& first, u32& count) const;
    // The mirror stays on block N - 2: a socket fails where that block is
    // bad and carries one of the last partition's image blocks.
    void MirrorCheck(u32 d);
    // True when page bytes 512..517 hold "Bbt0", 01, FF (the main copy).
    bool SpareMainTag(const u8* page) const;
    // The searching line of the generated tables: at debug levels above 0
    // for i = 0, above 2 again for every i below 10.
    void PostSearchingLevels(const char* fmt, int i);
    // The per-socket line of a page read back, at debug levels above 1.
    void PostHelloLevels(const char* fmt, u32 d, int i, const u8* page);
    // The signature line of a table found, at debug levels above `level`.
    void PostSignatureAbove(u32 level, u32 d, int i);
    // Block b selected (on) or deselected for erase and data, committed.
    void SelectBoth(u32 b, bool on);
    // DUT d's map for a member's own placement (null before the maps).
    u32* MapEntries(u32 d) { return m_parts.Entries(d); }
    void PrintPartitionTable(u32 d, u32 k);
    void Post(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // The debug level from "Debug Messages in Eventlog", kept when absent.
    void DebugReadKeep();
    // data's main + spare words (engine order) as the chip's bytes in dst.
    void Flexmemcpy(u8* dst, const u16* words, u32 count, u8 width);
    // True when DUT d lists block b bad.
    bool ListedBad(u32 d, u32 b) const;
    u32 Listed(u32 d) const { return m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0; }
    const u32* Map(u32 d) const { return m_parts.Map(d); }
    void SocketFail(u32 d, u32 address, u32 data);
    // Every block off, then Start..Start + Length - 1 of every used
    // partition on; no commit.
    void PartitionsSelect();
    // DUT d's logical block goes to phys (after the maps are built).
    void MapSet(u32 d, u32 logical, u32 phys) { m_parts.Entries(d)[logical] = phys; }
    // No DUT has a found table.
    void TableBlocksClear();
    // The Hamming-coded table page of DUT d in page (its other bytes kept):
    // bytes 0..T-1 (T = main-area words / 4) 0xFF with 00 for each of the
    // DUT's bad blocks below 4T, the tag of `copy`, 01, FF at T, the 3-byte
    // code of bytes 0..511 at T + 6 and the code of bytes T..T+2 at T + 9,
    // each least significant byte first. On a 16-bit bus the page is
    // swapped in pairs before the codes are computed.
    void HammingTablePage(u32 d, u8* page, MtdBbtCopy copy);
    // The read-back lines of the schemes with the Hamming-coded page.
    void HammingPostSearching(int i);
    void HammingPostSignature(u32 d, int i);
    void HammingPostOwnBlockBad(u32 d, u32 b, int i, bool enable);

    const char* m_file;
    u32 m_debug = 0;
    u32 m_max_partitions = 0;
    HostArray<u8> m_page[MAX_SOCKET_NUM];  // m_page_sz_bytes each

private:
    class Model : public PartitionMaps {
    public:
        Model(ImxNfcFrame& owner, FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnough);
        void Read(BadBlockMgr& mgr);
        void CountSet(u32 n) { m_part_count = n; }
        void IdentityFill() { IdentityFillSet(true); }
        using PartitionMaps::SkipPlace;
        void TopDownPlace(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed);
        u32* Entries(u32 d) { return MapEntries(d); }

    protected:
        void PartitionRead(u32 j) override;
        void SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;
        void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;

    private:
        ImxNfcFrame& m_owner;
    };

    void CapacityCheck(u32 d);
    // Bytes of the table: its entries for the device's blocks.
    u32 TableBytes() const;

    Checks m_checks;
    const char* m_alloc_fail;
    HostArray<u16> m_special_mark;
    HostArray<u8> m_bad_mask;   // N bytes: bit d = DUT d's table lists the block bad
    HeapArray<u8> m_stage;      // one page of bus words as bytes
    HeapArray<u8> m_table;      // the table bytes of the page being built
    i32 m_table_index = -1;
    u32 m_table_block[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    Model m_parts;
};
