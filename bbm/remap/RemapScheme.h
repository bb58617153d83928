// The base of the reserved-area (remap) schemes. A part of every chip is a
// reserve that the image never occupies; the bad blocks the power-up scan
// lists get replacements from it, and each socket gets a table page of its
// own that tells the chip's boot code where its blocks went.
//
// What the family shares lives here: the per-socket replacement tables and
// table pages, the translation of a listed block to its replacement, the
// reserve's deselection, the scan's course (sockets the framework failed
// stay 1:1, a socket whose replacements cannot be chosen is failed with its
// scheme's event-log line and translated 1:1), and the page-data hook that
// hands each socket its table page at the table's block and page.
//
// A scheme states what differs:
//   - its layout (RemapLayout): file name, how it translates, where its
//     replacement table lives, the fill byte of a fresh table page, the text
//     of a refused buffer and when the table pages are built;
//   - Reserve(): the reserve replacements are chosen from;
//   - ReplacementsChoose(): the replacement rule, usually one of the two
//     offered below (ReplacementsByRank, ReplacementsByWalk), and the checks
//     that fail the socket;
//   - TablePageBuild() and IsTablePage(): the table page and where it goes;
//   - optionally the other hooks (ScanBegin, ScanEnd, SocketLeftAsIs,
//     TablePagesHand, PageCheck, OtherPageData).
// Its Initialize calls BadBlockMgr::Initialize, reads its settings
// (SettingsRead) and calls TablesTake and ReserveDeselect, each in the order
// the scheme needs.
#pragma once

#include <cstddef>

#include "BadBlockMgr.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/ReserveArea.h"
#include "types.h"

class RemapScheme : public BadBlockMgr {
public:
    // How the scheme translates a logical block.
    enum Translation {
        // A listed block to its replacement, every other block to itself, and
        // every block to itself on a socket without replacements (before the
        // scan, failed). A result beyond the chip raises error 40.
        kByList,
        // Through a map of every block per socket (host memory, all blocks
        // without a block until the scan fills it); a block beyond the chip
        // has no block.
        kByBlockMap,
    };
    // Where the replacement table of a socket lives.
    enum ReplacementMemory { kReplInHost, kReplInHeap };
    // When the table pages are built.
    enum PageBuild {
        kPageOfEachRemappedSocket,  // right after a socket's replacements
        kPagesOfAllAfterScan,       // of every socket, after ScanEnd
    };

    struct RemapLayout {
        const char* file;  // the scheme's file name, for its errors
        Translation translation;
        ReplacementMemory repl_memory;
        u8 page_fill;           // bytes of a table page before its first build
        const char* no_memory;  // error 553 of a refused buffer
        PageBuild page_build;
    };

    RemapScheme(const BB_SCHEME_ARGS& a, const RemapLayout& layout);
    ~RemapScheme() override;

    // The translation the layout names, for every socket.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // NumBlocksProgGet(), through the virtual interface.
    u32 NumBlocksReadGet() override;
    // PageCheck, the framework's page, then the table pages at IsTablePage
    // (TablePagesHand) or OtherPageData elsewhere.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    // The framework's checks; when they stop the power-up every socket is
    // translated 1:1. Otherwise ScanBegin, then per socket: SocketLeftAsIs
    // for one the framework failed (its list cut short), else
    // ReplacementsChoose, failing the socket (SocketFail) when it answers
    // false; then ScanEnd. True when a socket-fail report was answered false.
    bool BadBlocksReadNotify() override;

protected:
    // ---- what each scheme states ----
    // The reserve its replacements come from.
    virtual ReserveArea Reserve() const = 0;
    // Chooses socket d's replacements into Repl(d) (one per listed block, in
    // list order) and checks that the socket can be built; false, with the
    // event-log line of the failed socket in line[0..size-1], when not.
    virtual bool ReplacementsChoose(u32 d, char* line, size_t size) = 0;
    // Socket d's table page (TablePage(d)) from its list and replacements.
    virtual void TablePageBuild(u32 d) = 0;
    // Whether the table page goes to (block, page).
    virtual bool IsTablePage(u32 block, u32 page) const = 0;

    // ---- hooks with a default ----
    // The framework's checks of the scan (BadBlockMgr::BadBlocksReadNotify);
    // true when a socket-fail report was answered false.
    virtual bool ScanChecks() { return BadBlockMgr::BadBlocksReadNotify(); }
    virtual void ScanBegin() {}
    virtual void ScanEnd() {}
    // A socket the framework failed at this scan: translated 1:1.
    virtual void SocketLeftAsIs(u32 d) { OneToOne(d); }
    // data[d] := TablePage(d) for every socket; mode is already per DUT,
    // data[0] still the image's page.
    virtual void TablePagesHand(u32 block, u32 page, u8** data);
    // Before the framework's page: a scheme's own range checks.
    virtual void PageCheck(u32 block, u32 page);
    // A page that is not the table page, after the framework's.
    virtual void OtherPageData(u32 block, u32 page, DATA_MODE_E& mode, u8** data);

    // ---- what the family shares ----
    // Every socket's tables, given back first: the block map (kByBlockMap,
    // every entry BLOCK_UNMAPPED), the replacement table of replEntries
    // entries (in the host before the table page, in the heap after it) and
    // the table page (page_fill). A refused buffer raises no_memory.
    void TablesTake(u32 replEntries);
    // Takes [first, end) out of the data operations and commits.
    void ReserveDeselect(u32 first, u32 end);
    // Posts the line, translates socket d 1:1 and reports it failed; false
    // when the host answers that the job is to stop.
    bool SocketFail(u32 d, const char* line);
    // Socket d translated 1:1.
    void OneToOne(u32 d);

    // The rank rule over Reserve(): the listed block b gets the k-th block
    // of the reserve that is not listed, k = the listed blocks <= b, when it
    // lies at or above userEnd (it never carries image data of its own);
    // without one a block at or above userEnd gets BLOCK_UNMAPPED, and one
    // below it leaves the socket unbuildable (false).
    bool ReplacementsByRank(u32 d, u32 userEnd);
    // The same rule where the blocks of `idle` are out of the data operations
    // as well: a block carries image data of its own when it lies below
    // userEnd and outside idle.
    bool ReplacementsByRank(u32 d, u32 userEnd, const ReserveArea& idle);
    // The walk over Reserve(): listed blocks in list order take the walk's
    // next block while the walk's next block lies above the reserve's first
    // one; a listed block above `limit` ends it (no replacement for it nor
    // for those after it). Entries without one are BLOCK_UNMAPPED. Answers
    // the entries given one (the first ones of the list). With floorIncluded
    // the reserve's first block may be handed out as well.
    u32 ReplacementsByWalk(u32 d, ReserveArea::Walk& walk, u32 limit, bool floorIncluded = false);
    // Every entry of socket d's list without replacement.
    void ReplacementsClear(u32 d);

    BadListView List(u32 d) const { return BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]); }
    u32* Repl(u32 d) const { return m_repl[d]; }
    u8* TablePage(u32 d) const { return m_table_page[d].get(); }
    u32* BlockMap(u32 d) const { return m_block_map[d].get(); }
    const char* File() const { return m_layout.file; }
    // Every socket's block map on the debug channel: the blocks that do not
    // map to themselves, between rules.
    void BlockMapDump() const;

private:
    void TablesFree();

    RemapLayout m_layout;
    HostArray<u32> m_block_map[MAX_SOCKET_NUM];
    HostArray<u32> m_repl_host[MAX_SOCKET_NUM];
    HeapArray<u32> m_repl_heap[MAX_SOCKET_NUM];
    HostArray<u8> m_table_page[MAX_SOCKET_NUM];
    u32* m_repl[MAX_SOCKET_NUM];  // the one of the two replacement tables in use
    u32 m_repl_entries;
    // The socket's replacements were chosen at the last scan (kByList).
    u8 m_remapped[MAX_SOCKET_NUM];
};
