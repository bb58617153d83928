// Volumes with one-sector block maps and five page kinds (see GbbmV2.h).
#include "bbm/BBText.h"
#include "bbm/gbbm/GbbmV2.h"

#include "ByteIO.h"
#include "ose.h"

namespace {

const u8 B = GBBM_SRC_BLANK;
const u8 IMG = GBBM_SRC_IMAGE;

// "Samsung GBBM2": the LPCB's pages 2 and 3 and its 2 KB page 0's second half
// come from the image.
const GbbmRowPlan kRowsPlain[3] = {
    {{0, 0, B, 3}, {0, 0, B, 3}, {Gbbm2kPairPlan(0, B), Gbbm2kMapPlan(3)}},
    {{B, B, B, B}, {B, B, B, B}, {Gbbm2kBlankPlan(), Gbbm2kBlankPlan()}},
    {{2, 2, IMG, 4},
     {2, 2, IMG, 4},
     {{{2, 2, IMG, IMG}, {0, 0, 2, 3}, {2, 2, IMG, IMG}, {0, 0, 2, 3}}, Gbbm2kMapPlan(4)}},
};

// "Samsung GBBM2_UPCB": both UPCBs carry the header and their own image
// block's second half on a 2 KB page 0, and the unlocked map on page 1.
#define GBBM_2K_UPCB_HEAD {{0, 0, IMG, IMG}, {0, 0, 2, 3}, {0, 0, IMG, IMG}, {0, 0, 2, 3}}
const GbbmRowPlan kRowsUpcb[3] = {
    {{0, 0, B, 3}, {0, 0, B, 3}, {GBBM_2K_UPCB_HEAD, Gbbm2kMapPlan(3)}},
    {{B, B, B, B}, {B, B, B, B}, {GBBM_2K_UPCB_HEAD, Gbbm2kMapPlan(3)}},
    kRowsPlain[2],
};

const GbbmV2Layout kLayoutPlain = {
    GbbmVolume::GBBM_V2, GbbmV2Scheme::kSocketLimit, kRowsPlain, true, nullptr, 0xFF, kGbbmMapSectorHead,
    GBBM_SPARE16_BLANK, false, false, false, false, GBBM_SLOT_NONE, false,
};
const GbbmV2Layout kLayoutUpcb = {
    GbbmVolume::GBBM_V2, GbbmV2Scheme::kSocketLimit, kRowsUpcb, true, nullptr, 0xFF, kGbbmMapSectorHead,
    GBBM_SPARE16_LAYOUT1, false, false, true, false, GBBM_SLOT_NONE, false,
};

const GbbmV2Layout& LayoutOf(int variant) { return variant == 1 ? kLayoutUpcb : kLayoutPlain; }

const u8* MarkerSector() {
    static u8 sector[kGbbmSectorBytes];
    static const bool built = (GbbmMarkerSector(sector), true);
    (void)built;
    return sector;
}

const u8* MarkerSlot() {
    static u8 slot[kGbbmSlotBytes];
    static const bool built = (GbbmMarkerSlot(slot), true);
    (void)built;
    return slot;
}

}  // namespace

GbbmV2Scheme::GbbmV2Scheme(const BB_SCHEME_ARGS& a, Variant variant, const char* file)
    : GbbmVolume(a, GBBM_V2, file), m_variant(variant), m_layout(LayoutOf(variant)) {}

GbbmV2Scheme::GbbmV2Scheme(const BB_SCHEME_ARGS& a, const GbbmV2Layout& layout, const char* file)
    : GbbmVolume(a, layout.generation, file), m_variant(GBBM2_OTHER), m_layout(layout) {}

GbbmV2Scheme::~GbbmV2Scheme() {}

// ------------------------------------------------------------ buffers

u8* GbbmV2Scheme::Page(u32 d, u32 kind) const { return m_buffers.get() + (size_t)(d * kKinds + kind) * m_page_bytes; }

u8* GbbmV2Scheme::Compose(u32 d) const {
    return m_buffers.get() + (size_t)(MAX_SOCKET_NUM * kKinds + d) * m_page_bytes;
}

u8* GbbmV2Scheme::Blank() const {
    return m_buffers.get() + (size_t)(MAX_SOCKET_NUM * kKinds + MAX_SOCKET_NUM) * m_page_bytes;
}

const u8* GbbmV2Scheme::GeneratedPageGet(u32 d, u32 kind) const {
    if (!m_buffers || d >= MAX_SOCKET_NUM || kind >= kKinds) return nullptr;
    return Page(d, kind);
}

// ------------------------------------------------------------ Initialize

void GbbmV2Scheme::MainSizeCheck() {
    // The 2 KB sector form is laid out for a main area of 2048 bytes only.
    const u32 words = m_mainarea_sz_words;
    const bool form2k = words == 1024 || (words == 2048 && m_layout.form2k_2048words);
    if (form2k && m_mainarea_sz_bytes != kGbbm2kMainBytes) {
        dbgprintf(GbbmText::kPageSizeDebug, (int)words);
        Raise(552, __LINE__, GbbmText::kNoSpareLayout);
    }
}

void GbbmV2Scheme::InitializePartInfo() {
    if (m_layout.part_tag != nullptr) m_parts.Read(m_api_p, false, XsrPartInfo::COUNT_NONZERO_STARTS);
}

void GbbmV2Scheme::Initialize() {
    if (m_layout.refuse_unlaid) MainSizeCheck();
    InitializePartInfo();
    UnlockedStartRead();
    BadBlockLimitSet();
    BadBlockMgr::Initialize();

    m_page_bytes = (m_mainarea_sz_words + m_spare_sz_words) * m_dev_word_size;
    const size_t pages = MAX_SOCKET_NUM * kKinds + MAX_SOCKET_NUM + 1;
    m_buffers = HeapTake<u8>(m_api_p, pages * m_page_bytes, __LINE__, m_file, BBText::kNoEnoughMemory);
    GbbmFill(m_buffers.get(), (u32)(pages * m_page_bytes), 0xFF);
    if (m_layout.part_tag != nullptr)
        m_part_table = HeapTake<XsrPartEntry>(m_api_p, kXsrPartMax, __LINE__, m_file, BBText::kNoEnoughMemory);

    VolumeAreasSet();
}

void GbbmV2Scheme::VolumeAreasSet() {
    AreaSettingsRead();
    if (m_layout.os_settings) {
        u32 osStart = 0, osSize = 0;  // required, not used
        const SchemeSetting os[] = {
            SchemeSetting::Required(GbbmText::kSettingOsStart, &osStart),
            SchemeSetting::Required(GbbmText::kSettingOsSize, &osSize),
        };
        SettingsRead(os, m_file);
    }
    UnlockedStartStore();
    LpcbLocationRead();
    AreasCheck();
    SpecialBlocksSelect();
}

void GbbmV2Scheme::LpcbLocationRead() {}

// ------------------------------------------------------------ page generation

void GbbmV2Scheme::BuildPage(u32 d, u32 kind) {
    u8* page = Page(d, kind);
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = m_bad_blk_listed[d];
    switch (kind) {
    case GBBM_KIND_UNLOCKED_PCB:
        GbbmPcbHeaderBuild(page, m_mainarea_sz_bytes, kGbbmTagUnlocked, m_second_UPCB_blk[d]);
        break;
    case GBBM_KIND_PART_INFO:
        if (m_layout.part_tag != nullptr)
            XsrPartInfoPageBuild(page, m_mainarea_sz_bytes, m_layout.part_tag, m_part_table.get(),
                                 m_parts.PartitionNumGet(), m_layout.part_fill);
        break;
    case GBBM_KIND_LOCKED_PCB:
        GbbmPcbHeaderBuild(page, m_mainarea_sz_bytes, kGbbmTagLocked, LockedPcbNamedGet(d));
        break;
    case GBBM_KIND_UNLOCKED_MAP:
        GbbmBmpPageBuild(page, m_mainarea_sz_bytes, 1, list, n, m_UnlockedAreaStartBlk, m_usRBAStartNo,
                         m_usRBAStartNo);
        break;
    case GBBM_KIND_LOCKED_MAP:
        GbbmBmpPageBuild(page, m_mainarea_sz_bytes, 1, list, n, LockedMapLowGet(), m_UnlockedAreaStartBlk, m_usRBAStartNo,
                         m_layout.locked_map_head);
        break;
    default:
        break;
    }
}

void GbbmV2Scheme::SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 special_block) {
    GbbmVolume::SetSpareAreaValuesLargeDW(page, spare, special_block);
    if (m_layout.large_spare_ecc) GbbmSpareLargePageEcc(spare, m_spare_sz_bytes, page);
}

void GbbmV2Scheme::SpareWrite(u8* page, u8 kind) {
    u8* spare = page + m_mainarea_sz_bytes;
    switch (m_mainarea_sz_words) {
    case 512:
        if (m_dev_width_bits == 8 || m_layout.spare16 == GBBM_SPARE16_LAYOUT1)
            SetSpareAreaValues(page, spare, kind);
        else if (m_layout.spare16 == GBBM_SPARE16_LAYOUT2)
            GbbmSpareSmallPage16(spare, m_spare_sz_bytes);
        break;  // otherwise the spare stays 0xFF
    case 1024:
    case 2048:
        SetSpareAreaValuesLargeDW(page, spare, kind);
        break;
    default:
        PageSizeUnsupported(__LINE__);
    }
}

bool GbbmV2Scheme::PCBBufferGenerate() {
    if (!m_buffers) Raise(32, __LINE__, BBText::kNotInitialized);  // Initialize did not finish
    if (m_layout.part_tag != nullptr) {
        if (!m_part_table) Raise(32, __LINE__, BBText::kNotInitialized);
        u32 format = 0;
        const SchemeSetting settings[] = {SchemeSetting::Required(GbbmText::kSettingPartFormat, &format)};
        SettingsRead(settings, m_file);
        const u64 blockBytes = (u64)m_pages_per_blk * m_mainarea_sz_words * m_dev_word_size;
        m_parts.TableBuild(m_part_table.get(), format, blockBytes);
    }
    if (CalculateReplacementBlks()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        // Every page is built from 0xFF, so that a rebuild gives the same bytes.
        for (u32 k = 0; k < kKinds; ++k) GbbmFill(Page(d, k), m_page_bytes, 0xFF);
        if (m_bad_blk_listed[d] > m_layout.socket_limit) {
            if (MapTooSmallFail(d)) stop = true;
            continue;
        }
        for (u32 k = 0; k < kKinds; ++k) {
            BuildPage(d, k);
            SpareWrite(Page(d, k), (u8)k);
            PageByteOrder(Page(d, k));
        }
    }
    return stop;
}

// ------------------------------------------------------------ page data

u8* GbbmV2Scheme::ImagePage(u32 block, u32 page, ImagePageInfo& info) {
    DATA_MODE_E mode;
    u8* ptrs[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(block, page, mode, ptrs, info);
    return ptrs[0];
}

u8* GbbmV2Scheme::LpcbImagePage0(ImagePageInfo& info) { return ImagePage(m_UserBlkCount + 2, 0, info); }

u8* GbbmV2Scheme::ImageOf(u32 s, ImagePageInfo& info) {
    if (s == m_head_count) return LpcbImagePage0(info);
    return ImagePage(m_UserBlkCount + s, 0, info);
}

void GbbmV2Scheme::ServeSmallPage(u32 block, u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const GbbmRowPlan& row = m_layout.rows[s];
    const u8* table = m_dev_width_bits == 16 ? row.small16 : row.small8;
    const u8 src = table[page == 0 ? 0 : page == 1 ? 1 : page < 4 ? 2 : 3];
    if (src == GBBM_SRC_IMAGE) return BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (src >= kKinds) return ServeBlank(mode, data);
    if (m_dev_width_bits == 16 && m_layout.doubled16) return ServeDoubled(src, mode, data);
    ServeKind(src, mode, data);
}

void GbbmV2Scheme::Serve2kPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (page > 1) return ServeBlank(mode, data);
    const Gbbm2kPagePlan& p = m_layout.rows[s].big[page];
    bool content = false, image = false;
    for (u32 k = 0; k < kGbbm2kSectors; ++k) {
        content = content || p.sector_src[k] != GBBM_SRC_BLANK || p.slot_src[k] != GBBM_SRC_BLANK;
        image = image || p.sector_src[k] == GBBM_SRC_IMAGE || p.slot_src[k] == GBBM_SRC_IMAGE;
    }
    // A page of nothing but 0xFF: its slot codes are 0xFF as well.
    if (!content) return ServeBlank(mode, data);

    const u32 main = m_mainarea_sz_bytes;
    const u8* img = image ? ImageOf(s, info) : nullptr;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        Gbbm2kPlan plan = {};
        for (u32 k = 0; k < kGbbm2kSectors; ++k) {
            const u8 src = p.sector_src[k];
            const u8 piece = p.sector_piece[k];
            const bool headOnly = piece == kGbbmHeadOnly;
            const u32 at = headOnly ? 0 : (u32)(piece % kGbbm2kSectors) * kGbbmSectorBytes;
            if (src < kKinds) plan.sector[k] = Page(d, src) + at;
            if (src == GBBM_SRC_IMAGE) plan.sector[k] = img + at;
            if (src == GBBM_SRC_MARKER) plan.sector[k] = MarkerSector();
            if (src == GBBM_SRC_SHARED && SharedPageGet() != nullptr) plan.sector[k] = SharedPageGet() + at;
            plan.head_only[k] = headOnly && plan.sector[k] != nullptr;

            const u8 slot = p.slot_src[k];
            if (slot < kKinds) plan.slot[k] = Page(d, slot) + main;
            if (slot == GBBM_SRC_IMAGE)
                plan.slot[k] = img + main + (u32)(p.slot_piece[k] % kGbbm2kSectors) * kGbbmSlotBytes;
            if (slot == GBBM_SRC_MARKER) plan.slot[k] = MarkerSlot();
            if (slot == GBBM_SRC_SHARED && SharedPageGet() != nullptr) plan.slot[k] = SharedPageGet() + main;
        }
        Gbbm2kCompose(Compose(d), m_page_bytes, plan, m_layout.slot_code);
        if (m_variant == GBBM2_UPCB && page == 0 && s == 1) {
            // The second UPCB's header names the first UPCB.
            u8 field[2];
            PutLE16(field, (u16)(m_first_UPCB_blk[d] & 0xFFFF));
            const bool swapped = m_dev_width_bits == 16 && !m_api_p->HostOptionGet(8);
            for (u32 k = 0; k < 2; ++k) {
                Compose(d)[k * kGbbmSectorBytes + 10] = swapped ? field[1] : field[0];
                Compose(d)[k * kGbbmSectorBytes + 11] = swapped ? field[0] : field[1];
            }
        }
        data[d] = Compose(d);
    }
}

void GbbmV2Scheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    if (m_layout.debug_511 && block == 511) dbgprintf(GbbmText::kBlock511Debug, (int)(block - m_UserBlkCount));
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_buffers) Raise(32, __LINE__, BBText::kNotInitialized);
    const u32 s = block - m_UserBlkCount;
    const u32 words = m_mainarea_sz_words;
    if (words == 512) return ServeSmallPage(block, s, page, mode, data, info);
    if (words == 1024 || (words == 2048 && m_layout.form2k_2048words)) {
        // The 2 KB sector form needs a 2048-byte main area and four spare slots.
        if (m_mainarea_sz_bytes != kGbbm2kMainBytes || m_spare_sz_bytes < kGbbm2kSectors * kGbbmSlotBytes) {
            dbgprintf(GbbmText::kPageSizeDebug, (int)words);
            Raise(552, __LINE__, GbbmText::kNoSpareLayout);
        }
        return Serve2kPage(s, page, mode, data, info);
    }
    if (words == 2048) Raise(552, __LINE__, GbbmText::kUnderDevelopment);
    PageSizeUnsupported(__LINE__);
}
