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
// A member scheme plugs in its table page (PageDataGet), its partition
// checks and selection, the placement of its last partition, where its
// tag and entries lie in a read page (or which pages the read-back reads
// and how it takes them), its texts and its debug setting.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "types.h"

class ImxNfcFrame : public BBMgr_Qualcomm {
public:
    static constexpr u32 kPartitions = 16;
    static constexpr u32 kUnused = PartitionMaps::kUnused;
    static constexpr u32 kTablePages = 4;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSpareBytes = 64;

    // The family's partition checks, run as each partition is read (553).
    struct Checks {
        // End 0xFFFFFFFF: no check of that partition at all.
        bool skipUnusedEnd;
        // Size below Length: "Partition length exceeds partition size.".
        bool lengthCheck;
    };

    // file: the unit's source-file name; allocFail: the text of error 553
    // for a refused host allocation.
    ImxNfcFrame(const BB_SCHEME_ARGS& a, const char* file, Checks checks, const char* allocFail);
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
    // True when the read page (chip byte order) carries the table's tag.
    virtual bool TagAccepted(const u8* page) const = 0;
    // The debug level before a dump, a map or a read-back (by default kept).
    virtual void DebugRefresh() {}
    // Deselects and selects the blocks of the data operations once the
    // partitions are read; by default SelectPartitions(false), one commit.
    virtual void SelectionApply();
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
    virtual void PrintMappedBlocks(u32 d);
    // The read-back: how many pages the power-up reads, and which (by
    // default page 0 of each of the top kTablePages blocks).
    virtual u32 TablePages() const { return kTablePages; }
    virtual void TablePagePlace(u32 i, u32& block, u32& page);
    // Read page i of DUT d (chip byte order, m_page_sz_bytes): true when it
    // gives the DUT's table, whose bad blocks it marks (MarkBad). By default
    // the Linux-MTD-style decode (TagAccepted, TableByteOffset).
    virtual bool TablePageTake(u32 d, u32 i, const u8* page);
    // The line for an active DUT without a table among DUTs with one.
    virtual void PostFreshMixed(u32 d);

    // ---- frame services ----
    // Every block off for the data operations, then Start..Start + Length - 1
    // of every used partition on; with lastFromTop the last used partition's
    // top Length blocks (End - Length + 1 .. End) instead of its first. No
    // commit.
    void SelectPartitions(bool lastFromTop);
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

    const char* m_file;
    u32 m_debug = 0;
    u32 m_max_partitions = 0;
    HostArray<u8> m_page[MAX_SOCKET_NUM];  // m_page_sz_bytes each

private:
    class Model : public PartitionMaps {
    public:
        Model(ImxNfcFrame& owner, FlashProgAPI* api, const char* file, u32 devBlocks);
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

    void LastPartitionPlace(u32 d, u32 j, const BadBlkTable* list, u32 listed);
    void CapacityCheck(u32 d);

    Checks m_checks;
    const char* m_alloc_fail;
    HostArray<u16> m_special_mark;
    HostArray<u8> m_bad_mask;   // N bytes: bit d = DUT d's table lists the block bad
    HeapArray<u8> m_stage;      // one page of bus words as bytes
    i32 m_table_index = -1;
    u32 m_table_block[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    Model m_parts;
};
