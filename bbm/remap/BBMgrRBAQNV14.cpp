// "RBAQNV14": the RBA table-page family for a controller that stores pages as
// 528-byte chunks (512 data bytes, 16 spare bytes with a Reed-Solomon code).
// The reserved area starts at block 960; user data are shifted up one
// physical block (logical l in physical l + 1, or its replacement), and the
// little-endian table goes into physical block 0, addressed as the last
// logical block 959; the table's other pages carry blank chunks.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/remap/BBMgrRBA4BCM.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

class BBMgrRBAQNV14 : public BBMgrRBA4BCM {
public:
    explicit BBMgrRBAQNV14(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    u32 NumBlocksProgGet() override;

protected:
    // The framework's checks without the block-0 refusal (a bad block 0 is
    // reported while the socket is mapped).
    bool ScanChecks() override;

private:
    static constexpr u32 kRbaStart = 960;
    static constexpr u32 kTableBlock = kRbaStart - 1;
    static constexpr u32 kMarkEntries = 50;

    // Built once; the scheme answers the framework's "no special mark".
    HostArray<u16> m_special_mark;
};

BB_SCHEME_UNIT(BBMgrRBAQNV14, 277, "RBAQNV14", "..\\BBMgrRBAQNV14")

BBMgrRBAQNV14::BBMgrRBAQNV14(const BB_SCHEME_ARGS& a)
    : BBMgrRBA4BCM(a, RbaFamily{_BBFileName,
                                0x8192A5A6u,
                                false,    // little-endian
                                nullptr,  // the chunks carry Rs10Ecc
                                kChunks528,
                                kCountListedAndPassed,
                                kTableAtBlock0,
                                true,   // blank pages
                                true,   // m_blk_bad_max at most the RBA
                                true,   // the RBA's first block is a replacement too
                                true,   // block 0 reported
                                false,  // no map or page dump
                                false,  // "Rererved alloc"
                                Rba14Text::kDtor}) {}

void BBMgrRBAQNV14::Initialize() {
    const u32 N = m_dev_blocks;
    FixedLayoutInitialize(FixedLayout{kRbaStart, 1, kTableBlock, {kTableBlock, kTableBlock}, kRbaStart, kRbaStart});

    if (m_special_mark.get() == nullptr) {
        u32 at = 0;
        if (m_dev_word_size == 1) at = 48;
        else if (m_dev_word_size == 2) at = 24;
        else MgrErrorRaise(553, __LINE__, _BBFileName, Rba14Text::kBadDataWidth);
        u16* mark = m_special_mark.Take(m_api_p, kMarkEntries, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < kMarkEntries; ++i) mark[i] = 0;
        mark[at] = at == 48 ? 3 : 1;
        mark[at + 1] = 15;
    }

    m_api_p->BlockSelectedSet(1, kTableBlock, true);
    dbgprintf(Rba14Text::kDbgBbtEnabled, (int)kTableBlock);
    m_api_p->BlockSelectionCommit();
    ReserveDeselect(kRbaStart, N);
}

u32 BBMgrRBAQNV14::NumBlocksProgGet() { return m_user_blocks + 1; }

bool BBMgrRBAQNV14::ScanChecks() { return SocketChecks(false); }
