// "Monahans BBM" and the base of its variants: a reserve of R blocks supplies
// a replacement for each bad block the scan finds, and each socket's
// {bad block, replacement} pairs go into the relocation table at the start of
// the last page of block 0, in front of the image's own bytes of that page.
//
// A variant states only what differs:
//   - its texts (file name, Initialize and destructor lines) and R before
//     Initialize, through the protected constructor;
//   - SettingsStep(): the spare-size check and the settings read after
//     BadBlockMgr::Initialize (default: R from "MON: Number of Reserved
//     blocks", "Spare area", the force-fill switch, the next reserve block);
//   - Reserve() and Idle(): where replacements are counted and which blocks
//     are taken out of the data operations (default: counted downward over
//     [next - R, next), the top R blocks of the chip deselected);
//   - SpareFill(): the table page's spare area after the image's bytes are
//     merged into it (default: the 6-byte codes when "Spare area" asks);
//   - WordSizeRefused(): a bus width the table has no layout for (default: a
//     debug line, the page left without table);
//   - QueryExpOnChipECCState, a BadBlockMgr operation, where it differs.
#pragma once

#include <cstddef>

#include "bbm/remap/RemapScheme.h"
#include "types.h"

class BBMgr_Monahans : public RemapScheme {
public:
    explicit BBMgr_Monahans(const BB_SCHEME_ARGS& a);
    ~BBMgr_Monahans() override;  // prints the class's destructor line

    // The class's debug line, BadBlockMgr::Initialize, SettingsStep, the
    // deselection of Idle() and the tables.
    void Initialize() override;
    using RemapScheme::BlockNumTranslate;
    // min(image blocks, device blocks - R).
    u32 NumBlocksProgGet() override;
    // Start is ignored: there is no skipping.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    struct MonahansTexts {
        const char* file;            // the unit's file name, for its errors
        const char* dbg_initialize;  // printf text, the word size as %d
        const char* dtor;
    };
    BBMgr_Monahans(const BB_SCHEME_ARGS& a, const MonahansTexts& texts, u32 rsvBlocks);

    // ---- variation points ----
    virtual void SettingsStep();
    ReserveArea Reserve() const override;
    virtual ReserveArea Idle() const;
    virtual void SpareFill(u8* table);
    virtual void WordSizeRefused();

    // ---- what the family shares ----
    // The rank rule over Reserve(); more listed blocks than R, or a block that
    // carries image data and gets no replacement outside the user area and
    // Idle(), fails the socket.
    bool ReplacementsChoose(u32 d, char* line, size_t size) override;
    void TablePageBuild(u32 d) override;
    // The last page of block 0.
    bool IsTablePage(u32 block, u32 page) const override;
    // Each socket's table in front of the image's bytes of the page, then
    // SpareFill.
    void TablePagesHand(u32 block, u32 page, u8** data) override;
    // Blocks beyond the user area and pages beyond the block raise error 40.
    void PageCheck(u32 block, u32 page) override;
    // The force-fill option leaves the other table-area pages erased.
    void OtherPageData(u32 block, u32 page, DATA_MODE_E& mode, u8** data) override;

    // The spare-size check of every variant (553 with the unit's file).
    void LargePageCheck();
    // Error 553 "No Enough space for the BB table\n" when the table of R
    // entries does not fit in front of the main area's end.
    void TableSizeCheck();
    // The boot-ROM BCH code of coded (the page's first 2080 bytes in the chip's
    // byte order, or table itself) into table's spare area; nothing on a page
    // shorter than the coded bytes.
    void BootRomEccPut(u8* table, const u8* coded);

    MonahansTexts m_texts;
    u32 m_rsv_blk_num;   // R
    u32 m_rsv_next_blk;  // one past the replacement area, counted downward from here - 1
    u8 m_bUpdateEcc;     // spare codes on the table page ("Spare area" non-zero)
    u8 m_bForceFillFF;   // pages ppb - 24 .. ppb - 2 of block 0 left erased
};
