// Volumes with one-sector block maps and five page kinds: the GBBM v2 volumes
// (three special blocks per socket: the first and second UPCB at the start of
// the RBA, the LPCB at the top of the device) of "Samsung GBBM2" and "Samsung
// GBBM2_UPCB", and the XSR and RFS volumes built on the same pages, whose
// partition page comes from the numbered partition settings (XsrPartInfo).
//
// What differs between them is data, a GbbmV2Layout: the generation (how many
// special blocks), the socket limit, the content of page kind 1 and the map
// heads, the spare layouts, and for every special block which page carries
// what (GbbmRowPlan). Each scheme is a unit of its own.
#pragma once

#include "bbm/SchemeMemory.h"
#include "bbm/gbbm/GbbmText.h"
#include "bbm/gbbm/GbbmVolume.h"
#include "bbm/gbbm/XsrPartInfo.h"

// Where the bytes of a special page (or of one sector or spare slot of a
// 2 KB page) come from: a page kind 0..4 of the DUT, or one of these.
enum GbbmSource : u8 {
    GBBM_SRC_BLANK = 0xFF,   // 0xFF
    GBBM_SRC_IMAGE = 0xFE,   // the image's page 0 of the special block (see ImageOf)
    GBBM_SRC_MARKER = 0xFD,  // the marker sector and its slot (GbbmMarkerSector)
    GBBM_SRC_SHARED = 0xFC,  // the scheme's one shared page (SharedPageGet), same on every DUT
};
// Piece code of a 2 KB sector: the kind's first four bytes on a 0xFF sector.
constexpr u8 kGbbmHeadOnly = 0x80;

// One page of the 2 KB sector form: sector k is piece sector_piece[k] (0..3,
// or kGbbmHeadOnly) of source sector_src[k]; spare slot k is bytes 0..15 of
// the spare of slot_src[k] (for the image: its slot slot_piece[k]).
struct Gbbm2kPagePlan {
    u8 sector_src[4];
    u8 sector_piece[4];
    u8 slot_src[4];
    u8 slot_piece[4];
};

// A 2 KB page of nothing but 0xFF.
constexpr Gbbm2kPagePlan Gbbm2kBlankPlan() {
    return {{GBBM_SRC_BLANK, GBBM_SRC_BLANK, GBBM_SRC_BLANK, GBBM_SRC_BLANK},
            {0, 0, 0, 0},
            {GBBM_SRC_BLANK, GBBM_SRC_BLANK, GBBM_SRC_BLANK, GBBM_SRC_BLANK},
            {0, 0, 0, 0}};
}
// Page 1 of a UPCB or LPCB in the 2 KB form: the map's (kind k) first sector
// twice, then twice its head on a blank sector; every slot the map's spare.
constexpr Gbbm2kPagePlan Gbbm2kMapPlan(u8 k) {
    return {{k, k, k, k}, {0, 0, kGbbmHeadOnly, kGbbmHeadOnly}, {k, k, k, k}, {0, 0, 0, 0}};
}
// Sectors 0, 1 the first piece of kind a, sectors 2, 3 the first piece of b
// (b may be a source other than a kind); the slots likewise.
constexpr Gbbm2kPagePlan Gbbm2kPairPlan(u8 a, u8 b) { return {{a, a, b, b}, {0, 0, 0, 0}, {a, a, b, b}, {0, 0, 0, 0}}; }

// What one special block carries.
struct GbbmRowPlan {
    u8 small8[4];           // 512-word pages, 8-bit bus: page 0, page 1, pages 2-3, pages 4..
    u8 small16[4];          // the same on a 16-bit bus
    Gbbm2kPagePlan big[2];  // 2 KB sector form: pages 0 and 1 (the others blank)
};

// Spare of a 512-word page on a 16-bit bus.
enum GbbmSpare16 : u8 {
    GBBM_SPARE16_BLANK = 0,    // left 0xFF
    GBBM_SPARE16_LAYOUT1 = 1,  // as on the 8-bit bus
    GBBM_SPARE16_LAYOUT2 = 2,  // bytes 5 and 21 = 0xFE
};

struct GbbmV2Layout {
    GbbmVolume::Generation generation;  // GBBM_V2: 3 special blocks, GBBM_V22: 6
    u32 socket_limit;                   // a DUT listing more gets no pages
    const GbbmRowPlan* rows;            // one per special block, in logical order
    bool os_settings;                   // requires "OS: Start block" and "OS: Number of blocks"
    // Partition information: read from the numbered settings, built as page
    // kind 1 with this tag and fill; null tag: kind 1 has no content.
    const u8* part_tag;
    u8 part_fill;
    const u8* locked_map_head;  // map-sector head of kind 4 (kind 3: FE FC 01 00)
    GbbmSpare16 spare16;
    bool doubled16;          // 512 words on a 16-bit bus: main bytes 512..1023 repeat 0..511
    bool large_spare_ecc;    // layout 3 carries GetECC of the page's first sector
    bool form2k_2048words;   // 2048-word main areas take the 2 KB sector form too
    bool refuse_unlaid;      // Initialize refuses main areas the pages have no layout for
    Gbbm2kSlotCode slot_code;
    bool debug_511;          // "block_num = 511, blk_num = %d\n" for block 511
};

class GbbmV2Scheme : public GbbmVolume {
public:
    static const u32 kKinds = 5;
    // The limit of "Samsung GBBM2" and every scheme of this base.
    static const u32 kSocketLimit = 127;

    ~GbbmV2Scheme() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool PCBBufferGenerate() override;

    // The generated page of kind `kind` (0..4) of DUT index d, as built.
    const u8* GeneratedPageGet(u32 d, u32 kind) const;
    // The partition table as last built (PartitionNumGet() entries).
    const XsrPartEntry* PartitionTableGet() const { return m_part_table.get(); }
    const XsrPartInfo& PartInfoGet() const { return m_parts; }

protected:
    enum Variant {
        GBBM2_PLAIN = 0,  // "Samsung GBBM2"
        GBBM2_UPCB = 1,   // "Samsung GBBM2_UPCB"
        GBBM2_OTHER = 2,  // a volume of its own layout
    };
    GbbmV2Scheme(const BB_SCHEME_ARGS& a, Variant variant, const char* file);
    GbbmV2Scheme(const BB_SCHEME_ARGS& a, const GbbmV2Layout& layout, const char* file);

    // Initialize's first step: the partition settings (layouts with a
    // partition page).
    virtual void InitializePartInfo();
    // Initialize's step between storing the unlocked start and the area
    // checks (the LPCB location of the UPCB variant).
    virtual void LpcbLocationRead();
    // Initialize's steps after the base Initialize and the page buffers: the
    // area settings, their checks and the selection of the special blocks.
    virtual void VolumeAreasSet();
    // The block the locked partition-control header names (the first LPCB).
    virtual u32 LockedPcbNamedGet(u32 d) const { return m_first_LPCB_blk[d]; }
    // The lowest bad block the locked map lists (0: from the start).
    virtual u32 LockedMapLowGet() const { return 0; }
    // The page that GBBM_SRC_SHARED names (its spare after the main area);
    // null: none, the plan's entry stays 0xFF.
    virtual const u8* SharedPageGet() const { return nullptr; }
    // The spare of a generated page of the kind, by the main area's size.
    void SpareWrite(u8* page, u8 kind);
    // The image page whose sectors and spare slots go where a 2 KB plan of
    // special block s names the image (the LPCB: logical block U + 2, page 0;
    // another block: its own logical block's page 0).
    virtual u8* LpcbImagePage0(ImagePageInfo& info);
    u8* ImageOf(u32 s, ImagePageInfo& info);

    // Image page `page` of logical block `block` through the base rule.
    u8* ImagePage(u32 block, u32 page, ImagePageInfo& info);

    u32 PageKindCountGet() const override { return kKinds; }
    void SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 special_block) override;

    Variant m_variant;
    const GbbmV2Layout& m_layout;
    XsrPartInfo m_parts;

private:
    u8* Page(u32 d, u32 kind) const override;
    u8* Compose(u32 d) const override;
    u8* Blank() const override;
    void BuildPage(u32 d, u32 kind);
    void ServeSmallPage(u32 block, u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);
    void Serve2kPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);
    void MainSizeCheck();

    // 4 x 5 generated pages, 4 composition pages and the blank page.
    HeapArray<u8> m_buffers;
    HeapArray<XsrPartEntry> m_part_table;
};
