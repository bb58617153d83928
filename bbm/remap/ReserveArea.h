// The replacement search of the reserved-area schemes: a reserve is a range
// of blocks [first, end) from which bad blocks of the user area get their
// replacements, counted downward from end - 1 or upward from first, passing
// over the socket's listed bad blocks. A replacement never lies outside the
// reserve: when the reserve is used up the search says so, and the scheme
// fails the socket (or leaves the entry without replacement) as it states.
//
// Two ways of choosing are offered, so that every remap scheme can state its
// own on the same core:
//   - the rank rule (NthFree): the k-th block of the reserve, counted from
//     its start end, that is not on the list; the Monahans schemes give the
//     bad block b the rank k = the number of listed blocks <= b, so that bad
//     blocks inside the reserve consume a replacement as well;
//   - the walk (Walk): one cursor per socket that hands out the next block
//     that is not on the list, counting every block it passes over and every
//     block it hands out (the RBA families' consumed count and "next block to
//     try").
#pragma once

#include "BadBlockMgr.h"
#include "types.h"

// A socket's listed bad blocks (BadBlockMgr's list), ascending as the scan
// reports them. Lookups do not rely on the order.
class BadListView {
public:
    BadListView(const BadBlockMgr::BadBlkTable* list, u32 n) : m_list(list), m_n(list ? n : 0) {}

    u32 size() const { return m_n; }
    u32 operator[](u32 j) const { return m_list[j].blk; }
    bool Contains(u32 block) const;
    // The replacement the list names for `block` (the first entry's
    // replace_blk), or `block` itself when it is not listed.
    u32 ReplacementOf(u32 block) const;
    // Listed blocks b with b <= block.
    u32 CountAtMost(u32 block) const;
    // Listed blocks b with lo <= b < hi.
    u32 CountIn(u32 lo, u32 hi) const;

private:
    const BadBlockMgr::BadBlkTable* m_list;
    u32 m_n;
};

// Blocks of a reserve that a walk passes over besides the listed bad ones:
// blocks a scheme keeps for its own tables. They count as consumed.
class ReserveTakenBlocks {
public:
    virtual ~ReserveTakenBlocks() = default;
    virtual bool Taken(u32 block) const = 0;
};

class ReserveArea {
public:
    enum Direction { kDownward = 0, kUpward = 1 };

    // The blocks [first, end) (empty when end <= first), counted from end - 1
    // downward or from first upward.
    ReserveArea(u32 first, u32 end, Direction dir) : m_first(first), m_end(end > first ? end : first), m_dir(dir) {}

    u32 First() const { return m_first; }
    u32 End() const { return m_end; }
    u32 Size() const { return m_end - m_first; }
    Direction Dir() const { return m_dir; }
    bool Contains(u32 block) const { return block >= m_first && block < m_end; }

    // Rank rule: *block := the k-th (k >= 1) block of the reserve, counted
    // from its start end, that is not on the list. False (and *block left
    // alone) when the reserve holds fewer than k such blocks or k is 0.
    bool NthFree(const BadListView& bad, u32 k, u32* block) const;

    // The walk: a cursor on the reserve's start end.
    class Walk {
    public:
        Walk(const ReserveArea& area, const BadListView& bad);
        // The same walk that also passes over the blocks `taken` names
        // (none when it is null); `taken` must outlive the walk.
        Walk(const ReserveArea& area, const BadListView& bad, const ReserveTakenBlocks* taken);
        // *block := the next block that is not on the list, passing over
        // listed ones (each counted as consumed), then counting the handed-
        // out block and moving on. False, with *block left alone, when no
        // such block is left in the reserve (the blocks passed over still
        // count).
        bool Take(u32* block);
        // Blocks consumed: handed out plus listed ones passed over.
        u32 Consumed() const { return m_consumed; }
        // Blocks handed out.
        u32 Taken() const { return m_taken; }
        // The next block the walk would try; one beyond the reserve's far
        // end (first - 1 downward, end upward) once it is used up.
        u32 Next() const { return m_next; }
        // Blocks of the reserve not yet tried.
        bool Exhausted() const;

    private:
        const ReserveArea& m_area;
        BadListView m_bad;
        const ReserveTakenBlocks* m_held = nullptr;
        u32 m_next;
        u32 m_consumed;
        u32 m_taken;
    };

private:
    u32 m_first;
    u32 m_end;
    Direction m_dir;
};
