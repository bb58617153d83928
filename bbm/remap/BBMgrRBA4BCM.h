// The RBA table-page family: a reserved block area (RBA) at the top of the
// chip supplies replacements for the bad user blocks, counted downward from
// the chip's last block (ReserveArea::Walk); each socket gets a block map,
// and its bad-block table page (RbaBbtPage's header and entries) goes into
// page 0 of the scheme's table blocks.
//
// BBMgrRBA4BCM ("BCM Rererved Style") is the model; the other members state
// what differs in an RbaFamily record and in their own Initialize, which sets
// the geometry members, runs GeometryCheck and takes the tables:
//   - the signature, the byte order and the sector code of the table page,
//     and its layout (plain main area with codes in the spare area, or the
//     528-byte chunks of 512 data and 16 spare bytes with Rs10Ecc codes);
//   - the counter rule of the header and where the walk stops;
//   - the blocks whose entries the table lists and which blocks carry user
//     data (a listed one without a replacement fails the socket);
//   - how the table blocks are placed and whether the other pages of the
//     table blocks carry blank pages instead of the image.
#pragma once

#include <cstddef>

#include "bbm/SchemeMemory.h"
#include "bbm/remap/RbaBbtPage.h"
#include "bbm/remap/RemapScheme.h"
#include "types.h"

class BBMgrRBA4BCM : public RemapScheme {
public:
    explicit BBMgrRBA4BCM(const BB_SCHEME_ARGS& a);
    ~BBMgrRBA4BCM() override;

    void Initialize() override;
    u32 NumBlocksProgGet() override;
    // The scan of the remap base; true as well when a block-0 report was
    // answered false.
    bool BadBlocksReadNotify() override;

protected:
    enum CountRule {
        kCountConsumed,        // replacements handed out plus bad RBA blocks passed over
        kCountListedAndPassed  // listed blocks below countBelow plus bad RBA blocks passed over
    };
    enum TablePlacement {
        kTableNearRba,  // first good block from m_bbt_blk[0] up, then from m_bbt_blk[1] down (fails the socket)
        kTableInGap,    // both in [m_bbt_blk[0], m_usRBAStart), distinct (error 553 "." when not)
        kTableAtBlock0  // the one table block m_bbt_blk[0] lies in physical block 0
    };
    enum PageFormat {
        kPlainPage,  // main area, then the spare area with codes at 16s + 9
        kChunks528   // 528-byte chunks: 512 data bytes, 6 x 0xFF, Rs10Ecc
    };

    struct RbaFamily {
        const char* file;  // the unit's file name, for its errors
        u32 signature;
        bool bigEndian;
        RbaBbtPage::MessageCode sectorCode;  // kPlainPage
        PageFormat format;
        CountRule count;
        TablePlacement placement;
        bool blankPages;    // other pages of the table blocks: the blank page
        bool lowerBadMax;   // m_blk_bad_max lowered to the RBA size (else raised to it)
        bool takeRbaStart;  // the walk may hand out the RBA's first block
        bool block0Check;   // a listed block 0 is reported (the socket goes on)
        bool mapDump;       // block maps and table page on the debug channel
        bool reservedAllocText;  // Rba25Text::kDbgAlloc, else RbaText::kDbgAlloc
        const char* dtorText;
    };

    BBMgrRBA4BCM(const BB_SCHEME_ARGS& a, const RbaFamily& family);
    // The record of "BCM Rererved Style".
    static RbaFamily BcmFamily();

    // The geometry errors of the family (error 553).
    void GeometryCheck();
    // The per-socket maps, replacement tables and pages, and the blank page
    // when the family has one.
    void FamilyTablesTake();

    // A member whose layout is fixed in blocks: the RBA from rbaStart to the
    // chip's end (a smaller chip: error 553), user blocks from ubaStart, the
    // two table blocks, the walk ending below the RBA and the remap and
    // entries up to it. Sets the geometry members, posts the total and
    // user-start lines, then GeometryCheck, the base's Initialize and
    // FamilyTablesTake.
    struct FixedLayout {
        u32 rbaStart;
        u32 ubaStart;
        u32 userBlocks;
        u32 tableBlocks[2];
        u32 countBelow;
        u32 userPhysEnd;
    };
    void FixedLayoutInitialize(const FixedLayout& l);

    ReserveArea Reserve() const override;
    bool ReplacementsChoose(u32 d, char* line, size_t size) override;
    void TablePageBuild(u32 d) override;
    bool IsTablePage(u32 block, u32 page) const override;
    void TablePagesHand(u32 block, u32 page, u8** data) override;
    void OtherPageData(u32 block, u32 page, DATA_MODE_E& mode, u8** data) override;
    void SocketLeftAsIs(u32 d) override;
    void ScanBegin() override;
    void ScanEnd() override;

    // Entries the socket's table page holds.
    u32 EntriesFit() const;
    // The table page of the header h and the n entries, in the family's layout.
    void PageLay(u8* page, const RbaBbtPage::Header& h, const u32* bad, const u32* repl, u32 n) const;
    // Places socket d's table blocks into its block map; false, with the
    // event-log line in line, when the socket fails.
    bool TableBlocksPlace(u32 d, char* line, size_t size);
    bool IsTableBlock(u32 block) const;

    struct BadBlkInfo {
        u32 dwSignature;
        u32 dwBadBlkCnt;
        u32 dwReDirectBlkIdx;
    };

    RbaFamily m_family;
    u32 m_usRBAStart;
    u32 m_rba_blocks;
    u32 m_uba_start;    // logical block l lies in physical block l + m_uba_start
    u32 m_user_blocks;  // logical user blocks 0 .. m_user_blocks - 1
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    u32 m_bbt_blk[2];   // logical table blocks (the same twice for one)
    u32 m_countBelow;   // kCountListedAndPassed
    u32 m_walkLimit;    // a listed block above it ends the walk
    u32 m_remapEnd;     // listed blocks at or above it keep their map entry
    u32 m_entryEnd;     // the table lists the listed blocks below it
    u32 m_userPhysEnd;  // physical blocks [m_uba_start, m_userPhysEnd) carry user data
    HostArray<u8> m_blank_page;
    bool m_stop;  // a block-0 report was answered false
};
