// The GBBM volume: the base of every scheme that writes a Samsung GBBM volume
// (GBBM v2, GBBM v2.2 and the XSR/RFS volumes built on them).
//
// Each socket's device is split into areas (physical blocks; all sockets share
// the areas, not the bad blocks):
//
//   0 .. UBA start - 1                 below the user area; nothing is programmed
//   UBA start .. unlocked start - 1    locked area (first part of the user area)
//   unlocked start .. RBA start - 1    unlocked area ("second partition")
//   RBA start .. device end            reserved block area: special blocks and
//                                      replacement blocks
//
// Logical blocks 0 .. U - 1 are the user blocks: logical l goes to physical
// UBA start + l, or to that block's replacement when it is bad. Logical U ..
// U + specials - 1 are the special blocks, head specials (from the RBA start
// upward) first, then top specials (from the device's last block downward):
//
//   v2:   first UPCB, second UPCB | first LPCB
//   v2.2: blank 1, blank 2, first UPCB, second UPCB | first LPCB, second LPCB
//
// Every listed bad block below the unlocked start is replaced from a front
// that runs downward from just below the lowest top special; every listed bad
// block of the unlocked area from a front that runs upward from just above the
// highest head special; a listed bad block inside the RBA keeps itself.
//
// A scheme derives from GbbmVolume, runs the Initialize steps below in its own
// order, builds its pages in PCBBufferGenerate (which runs
// CalculateReplacementBlks first) and serves them in PageDataGet.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/gbbm/GbbmPages.h"
#include "bbm/gbbm/GbbmText.h"

class GbbmVolume : public BadBlockMgr {
public:
    enum Generation {
        GBBM_V2 = 0,   // three special blocks
        GBBM_V22 = 1,  // six special blocks
    };

    // How a listed bad block is replaced.
    enum ReplaceSide {
        REPLACE_DOWN = 0,  // from the downward front (below the top specials)
        REPLACE_UP = 1,    // from the upward front (above the head specials)
        REPLACE_SELF = 2,  // keeps itself (inside the RBA)
        REPLACE_NONE = 3,  // gets no replacement (its entry is left as it is)
    };

    ~GbbmVolume() override;

    // ---- scheme interface ----
    // l < U: UBA start + l or its replacement, per DUT (553 "effective block
    // number exceeds device size" beyond the device); U <= l: the special
    // block of row l - U; l >= NumBlocksProgGet(): error 40.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // U + specials.
    u32 NumBlocksProgGet() override;
    // U: read-back covers the user blocks.
    u32 NumBlocksReadGet() override;
    // Main + spare words; main words alone only for a user block while the
    // spare is not programmed.
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    // Main words, plus spare words when the spare is programmed.
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    // The base check; unless it stops the job, PCBBufferGenerate().
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Places the special blocks and replacements, then builds every
    // generated page of every DUT; true when a socket-fail report asked to
    // stop the job.
    virtual bool PCBBufferGenerate() = 0;
    // Places the special blocks and the replacements of every DUT index;
    // true when a socket-fail report asked to stop the job.
    virtual bool CalculateReplacementBlks();

    // ---- the volume as placed (read by the pages and by tests) ----
    Generation GenerationGet() const { return m_generation; }
    u32 UserBlkCountGet() const { return m_UserBlkCount; }
    u32 SpecialCountGet() const { return m_head_count + m_top_count; }
    // The special block of row s (logical U + s) on DUT index d.
    u32 SpecialBlkGet(u32 d, u32 s) const;
    // The block that stands for physical block `blk` on DUT index d: the
    // replacement of the first list entry of blk, else blk itself.
    u32 ReplacementGet(u32 d, u32 blk) const;
    // Whether blk is among the DUT's listed bad blocks.
    bool Listed(u32 d, u32 blk) const;
    u32 RbaStartGet() const { return m_usRBAStartNo; }
    u32 RbaSizeGet() const { return m_usRBABlkAmount; }
    u32 UbaStartGet() const { return m_usUBAStartNo; }
    u32 UnlockedStartGet() const { return m_UnlockedAreaStartBlk; }
    u32 ListedGet(u32 d) const { return d < MAX_SOCKET_NUM ? m_bad_blk_listed[d] : 0; }
    const BadBlkTable* ListGet(u32 d) const { return d < MAX_SOCKET_NUM ? m_bad_blk_list[d] : nullptr; }

protected:
    // file: the scheme's source-file name, passed with its errors.
    GbbmVolume(const BB_SCHEME_ARGS& a, Generation generation, const char* file);

    // ---- the scheme's page buffers and how pages are handed out ----
    // DUT d's generated page of a kind, its compose buffer, the blank page.
    virtual u8* Page(u32 d, u32 kind) const = 0;
    virtual u8* Compose(u32 d) const = 0;
    virtual u8* Blank() const = 0;
    // The blank page on every socket.
    void ServeBlank(DATA_MODE_E& mode, u8** data);
    // Each DUT's generated page of the kind.
    void ServeKind(u32 kind, DATA_MODE_E& mode, u8** data);
    // Each DUT's generated page of the kind with its first sector repeated
    // in the second (built in the DUT's compose buffer).
    void ServeDoubled(u32 kind, DATA_MODE_E& mode, u8** data);

    // ---- Initialize steps, in the order a scheme runs them ----
    // Reads "Unlocked area: Start block" (kept until UnlockedStartStore).
    void UnlockedStartRead();
    // Reads "RBA area: Number of blocks" and sets m_blk_bad_max to it less
    // the special blocks (an RBA larger than the device counts as the
    // device's blocks: AreasCheck refuses it later); an RBA smaller than the
    // special blocks raises 553. Runs before the base Initialize, which sizes
    // the lists.
    void BadBlockLimitSet();
    // Reads "RBA area: Start block", "RBA area: Number of blocks" and "UBA
    // area: Start block" with their event-log lines.
    void AreaSettingsRead();
    // Stores the unlocked start read before and posts its line.
    void UnlockedStartStore();
    // The area checks in their order (553 with their texts), then U; an image
    // that leaves no user area raises 553.
    void AreasCheck();
    // Selects the special logical blocks for data operations and erase.
    void SpecialBlocksSelect();

    // ---- helpers of the page builders ----
    // Posts the formatted line to the event log.
    void Post(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Posts `line`, then reports DUT index d failed (read, address 0, data
    // 1); true when the host answered that the job must stop.
    bool SocketFail(u32 d, const char* line);
    // The map-too-small line and socket-fail report for DUT index d.
    bool MapTooSmallFail(u32 d);
    // On a 16-bit bus whose host does not store words high byte first
    // (option 8 false): the two bytes of every word of the page exchanged.
    void PageByteOrder(u8* page);
    // The error of a special page on a page size without a layout: 256 main
    // words 552 "Under development."; other sizes the debug line
    // "m_page_size = %d\n" and 552 "Not defined spare area.".
    [[noreturn]] void PageSizeUnsupported(u16 line);
    // The spare layout of a 512-byte main area on an 8-bit bus.
    void SetSpareAreaValues(u8* page, u8* spare, u8 special_block);
    // The spare layout of large pages; a kind outside the scheme's page kinds
    // prints "special_block = %d\n" and raises 552 "Not a special block.".
    virtual void SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 special_block);
    // Page kinds the scheme generates (5 for v2, 7 for v2.2).
    virtual u32 PageKindCountGet() const;
    // Replacement rule of a listed bad block.
    virtual ReplaceSide ReplaceSideGet(u32 blk) const;

    [[noreturn]] void Raise(u32 code, u16 line, const char* msg) const { MgrErrorRaise(code, line, m_file, msg); }

    Generation m_generation;
    const char* m_file;
    u32 m_head_count;  // specials from the RBA start upward
    u32 m_top_count;   // specials from the device's last block downward

    u8 m_bus_width;  // bits, 8 or 16
    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_usUBAStartNo;
    u32 m_UserBlkCount;  // U
    u32 m_UnlockedAreaStartBlk;
    u32 m_unlocked_setting;  // "Unlocked area: Start block" as read first
    u32 m_page_bytes;        // (main + spare words) x bytes per word
    u32 m_first_LPCB_blk[MAX_SOCKET_NUM];   // highest good block
    u32 m_second_LPCB_blk[MAX_SOCKET_NUM];  // v2.2: next good block below it
    u32 m_blank1_blk[MAX_SOCKET_NUM];       // v2.2: first good block at or above the RBA start
    u32 m_blank2_blk[MAX_SOCKET_NUM];       // v2.2: second
    u32 m_first_UPCB_blk[MAX_SOCKET_NUM];   // v2: first, v2.2: third good block from the RBA start
    u32 m_second_UPCB_blk[MAX_SOCKET_NUM];  // v2: second, v2.2: fourth

private:
    // The special blocks of row s (logical U + s), one per DUT index; null
    // beyond the specials.
    const u32* SpecialRow(u32 s) const;
    u32* SpecialRow(u32 s);
};
