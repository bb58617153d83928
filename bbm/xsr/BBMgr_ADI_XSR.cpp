// "XSR with ADI solution": a GBBM v2.2 (XSR) volume behind a boot area.
// Blocks 0..7 hold the boot code in their first "BootCode SizeBlock" good
// blocks (bad blocks skipped, no replacement); the XSR user area from block 8
// is addressed 1:1 with bad blocks replaced from the RBA; the six special
// blocks are the logical blocks RBA start .. RBA start + 5. The partition page
// comes from the numbered partition settings, the large-page spare carries the
// ADI sector code, and page 1 of the first UPCB and first LPCB carries an empty
// map sector in its second half.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/gbbm/GbbmV2.h"
#include "bbm/ftl/koffs/AdiBootArea.h"
#include "bbm/xsr/XsrText.h"
#include "ose.h"

namespace {

const u8 B = GBBM_SRC_BLANK;
const u8 K5 = GBBM_SRC_SHARED;


// Blank blocks 1 and 2, first UPCB, second UPCB, first LPCB, second LPCB.
const GbbmRowPlan kBlankRow = {{B, B, B, B}, {B, B, B, B}, {Gbbm2kBlankPlan(), Gbbm2kBlankPlan()}};
const GbbmRowPlan kRows[6] = {
    kBlankRow,
    kBlankRow,
    {{0, 0, B, 3}, {0, B, 3, B}, {Gbbm2kPairPlan(0, B), Gbbm2kPairPlan(3, K5)}},
    kBlankRow,
    {{2, 2, 1, 4}, {2, 1, 4, B}, {Gbbm2kPairPlan(2, 1), Gbbm2kPairPlan(4, K5)}},
    kBlankRow,
};

const GbbmV2Layout kLayout = {
    GbbmVolume::GBBM_V22,
    GbbmV2Scheme::kSocketLimit,
    kRows,
    false,               // no "OS:" settings
    kXsrPartInfoTag,     // "XSRPARTI", rest of the main area 0xFF
    0xFF,
    kGbbmMapSectorHead,  // FE FC 01 00 on both maps
    GBBM_SPARE16_LAYOUT2,
    true,   // 512 words on 16 bits: pages doubled
    false,  // layout 3 gets the ADI code (SetSpareAreaValuesLargeDW below)
    true,   // 2 KB form for 1024 words on 16 bits and 2048 words on 8 bits
    true,   // other 2 KB-form sizes refused
    GBBM_SLOT_NONE,
    false,
};

}  // namespace

class BBMgr_ADI_XSR : public GbbmV2Scheme {
public:
    explicit BBMgr_ADI_XSR(const BB_SCHEME_ARGS& a);
    ~BBMgr_ADI_XSR() override;

    // Boot area: the skip rule; RBA start .. : the special blocks; the user
    // area: the block itself or its replacement.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // U + 6: read-back covers the six special blocks too.
    u32 NumBlocksReadGet() override;
    // The base check, the boot-area check, then the pages.
    bool BadBlocksReadNotify() override;
    // The pages of the volume, then the shared empty map page.
    bool PCBBufferGenerate() override;

    u32 BootLoaderBlksGet() const { return m_dwBootLoaderBlks; }
    // The shared page of special_block 5, as built.
    const u8* SharedPageGet() const override { return m_shared.get(); }

protected:
    void InitializePartInfo() override;
    void VolumeAreasSet() override;
    u32 LockedPcbNamedGet(u32 d) const override { return m_second_LPCB_blk[d]; }
    u32 LockedMapLowGet() const override { return kAdiBootAreaBlocks; }
    ReplaceSide ReplaceSideGet(u32 blk) const override;
    void SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 special_block) override;

private:
    // The ADI sector code of the page's first 512 bytes.
    void GetECC(const u8* sector, u8* out) const { AdiSectorEcc(sector, m_dev_word_size, out); }
    // Physical block of boot logical block l on DUT index d.
    u32 BootBlockGet(u32 d, u32 l) const;

    u32 m_dwBootLoaderBlks;
    HeapArray<u8> m_shared;  // the page of special_block 5
};

BB_SCHEME_UNIT(BBMgr_ADI_XSR, 172, "XSR with ADI solution", "..\\BBMgr_ADI_XSR")

BBMgr_ADI_XSR::BBMgr_ADI_XSR(const BB_SCHEME_ARGS& a)
    : GbbmV2Scheme(a, kLayout, _BBFileName), m_dwBootLoaderBlks(0) {}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() { dbgprintf("%s", XsrText::kDtorAdiXsr); }

void BBMgr_ADI_XSR::InitializePartInfo() {
    dbgprintf("%s", XsrText::kInitAdiXsr);
    GbbmV2Scheme::InitializePartInfo();
}

void BBMgr_ADI_XSR::VolumeAreasSet() {
    m_shared = HeapTake<u8>(m_api_p, m_page_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    GbbmFill(m_shared.get(), m_page_bytes, 0xFF);

    u32 rbaSize = 0;
    const SchemeSetting settings[] = {
        SchemeSetting::Required(m_setting_RBA_start, &m_usRBAStartNo),
        SchemeSetting::Required(m_setting_RBA_size, &rbaSize),
        SchemeSetting::Required(XsrText::kSettingBootCodeBlocks, &m_dwBootLoaderBlks),
    };
    // The size as read before the base Initialize (m_blk_bad_max, held to the
    // device's blocks), read again.
    const u32 rbaFirst = m_blk_bad_max + SpecialCountGet();
    SettingsRead(settings, _BBFileName);
    m_usRBABlkAmount = rbaSize;
    Post(XsrText::kLogAdiAreas, (int)m_usRBAStartNo, (int)m_usRBABlkAmount, (int)m_dwBootLoaderBlks);
    UnlockedStartStore();
    m_usUBAStartNo = kAdiBootAreaBlocks;
    m_UserBlkCount = m_img_blocks >= m_usRBABlkAmount ? m_img_blocks - m_usRBABlkAmount : 0;

    const u64 rbaEnd = (u64)m_usRBAStartNo + m_usRBABlkAmount;
    if ((rbaSize < m_dev_blocks ? rbaSize : m_dev_blocks) != rbaFirst) Raise(553, __LINE__, XsrText::kRbaSizeMismatch);
    if (m_img_blocks > m_dev_blocks) Raise(553, __LINE__, GbbmText::kImageExceedsDevice);
    if (rbaEnd > m_dev_blocks) Raise(553, __LINE__, GbbmText::kRbaExceedsDevice);
    if (m_UnlockedAreaStartBlk < kAdiBootAreaBlocks) Raise(553, __LINE__, GbbmText::kUnlockedBelowUba);
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) Raise(553, __LINE__, GbbmText::kUnlockedInRba);
    if (m_dwBootLoaderBlks >= kAdiBootAreaBlocks) Raise(553, __LINE__, XsrText::kBootOverlapsXsr);
    // The page data take the special blocks at U .. U + 5, the translation at
    // the RBA start: both must be the same blocks, at the device's end.
    if (rbaEnd != m_dev_blocks) Raise(553, __LINE__, GbbmText::kRbaNotAtEnd);
    if (m_UserBlkCount != m_usRBAStartNo) Raise(553, __LINE__, XsrText::kImageNotAtRba);

    for (u32 b = m_dwBootLoaderBlks; b < kAdiBootAreaBlocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    for (u32 b = m_usRBAStartNo; b < m_usRBAStartNo + SpecialCountGet(); ++b) m_api_p->BlockSelectedSet(1, b, true);
    for (u32 b = m_usRBAStartNo + SpecialCountGet(); b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();
}

u32 BBMgr_ADI_XSR::NumBlocksReadGet() { return m_UserBlkCount + SpecialCountGet(); }

GbbmVolume::ReplaceSide BBMgr_ADI_XSR::ReplaceSideGet(u32 blk) const {
    if (blk < kAdiBootAreaBlocks) return REPLACE_NONE;
    return GbbmV2Scheme::ReplaceSideGet(blk);
}

void BBMgr_ADI_XSR::SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8) {
    // Layout 3 with the ADI code at bytes 8..10; any page kind.
    GbbmSpareLargePage(spare, m_spare_sz_bytes);
    if (m_spare_sz_bytes >= 11) GetECC(page, spare + 8);
}

u32 BBMgr_ADI_XSR::BootBlockGet(u32 d, u32 l) const {
    // Block 0 is never skipped.
    return AdiBootBlock(BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]), l, 1);
}

void BBMgr_ADI_XSR::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical > NumBlocksProgGet()) Raise(40, __LINE__, nullptr);
    if (logical < kAdiBootAreaBlocks) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = BootBlockGet(d, logical);
        return;
    }
    if (logical >= m_usRBAStartNo && logical <= m_dev_blocks) {
        const u32 s = logical - m_usRBAStartNo;
        if (s >= SpecialCountGet()) Raise(40, __LINE__, nullptr);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = SpecialBlkGet(d, s);
        return;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (logical >= m_dev_blocks) Raise(553, __LINE__, GbbmText::kEffectiveBlockTooLarge);
        phys[d] = ReplacementGet(d, logical);
    }
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
    dbgprintf("%s", XsrText::kInitAdiXsr);
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    char line[160];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
        if (AdiBootAreaFailLine(line, sizeof line, bad, m_blk_bad_max, kAdiBootAreaBlocks - m_dwBootLoaderBlks, 0,
                                SocketNumChange(d + 1), ADI_BOOTLOADER_AREA) &&
            SocketFail(d, line))
            stop = true;
    }
    if (stop) return true;
    return PCBBufferGenerate();
}

bool BBMgr_ADI_XSR::PCBBufferGenerate() {
    const bool stop = GbbmV2Scheme::PCBBufferGenerate();
    // special_block 5: one empty map sector, the same for every DUT; built and
    // put into the device's byte order once per generation.
    if (!m_shared) Raise(32, __LINE__, BBText::kNotInitialized);
    u8* page = m_shared.get();
    GbbmFill(page, m_page_bytes, 0xFF);
    GbbmBmpPageBuild(page, m_mainarea_sz_bytes, 1, nullptr, 0, 0, 0, m_usRBAStartNo);
    SpareWrite(page, GBBM_KIND_PARTNER_PCB);
    PageByteOrder(page);
    return stop;
}
