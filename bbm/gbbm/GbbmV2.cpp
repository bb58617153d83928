// GBBM v2 volumes (see GbbmV2.h).
#include "bbm/BBText.h"
#include "bbm/gbbm/GbbmV2.h"

#include "ByteIO.h"
#include "ose.h"

GbbmV2Scheme::GbbmV2Scheme(const BB_SCHEME_ARGS& a, Variant variant, const char* file)
    : GbbmVolume(a, GBBM_V2, file), m_variant(variant) {}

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

void GbbmV2Scheme::Initialize() {
    UnlockedStartRead();
    BadBlockLimitSet();
    BadBlockMgr::Initialize();

    m_page_bytes = (m_mainarea_sz_words + m_spare_sz_words) * m_dev_word_size;
    const size_t pages = MAX_SOCKET_NUM * kKinds + MAX_SOCKET_NUM + 1;
    m_buffers = HeapTake<u8>(m_api_p, pages * m_page_bytes, __LINE__, m_file, BBText::kNoEnoughMemory);
    GbbmFill(m_buffers.get(), (u32)(pages * m_page_bytes), 0xFF);

    AreaSettingsRead();
    u32 osStart = 0, osSize = 0;  // required, not used
    const SchemeSetting os[] = {
        SchemeSetting::Required(GbbmText::kSettingOsStart, &osStart),
        SchemeSetting::Required(GbbmText::kSettingOsSize, &osSize),
    };
    SettingsRead(os, m_file);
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
    case GBBM_KIND_LOCKED_PCB:
        GbbmPcbHeaderBuild(page, m_mainarea_sz_bytes, kGbbmTagLocked, m_first_LPCB_blk[d]);
        break;
    case GBBM_KIND_UNLOCKED_MAP:
        GbbmBmpPageBuild(page, m_mainarea_sz_bytes, 1, list, n, m_UnlockedAreaStartBlk, m_usRBAStartNo,
                         m_usRBAStartNo);
        break;
    case GBBM_KIND_LOCKED_MAP:
        GbbmBmpPageBuild(page, m_mainarea_sz_bytes, 1, list, n, 0, m_UnlockedAreaStartBlk, m_usRBAStartNo);
        break;
    default:  // kind 1 has no content in v2
        break;
    }
}

void GbbmV2Scheme::SpareWrite(u8* page, u8 kind) {
    u8* spare = page + m_mainarea_sz_bytes;
    switch (m_mainarea_sz_words) {
    case 512:
        if (m_dev_width_bits == 8 || m_variant == GBBM2_UPCB) SetSpareAreaValues(page, spare, kind);
        break;  // plain v2 on a 16-bit bus keeps the spare 0xFF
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
    if (CalculateReplacementBlks()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        // Every page is built from 0xFF, so that a rebuild gives the same bytes.
        for (u32 k = 0; k < kKinds; ++k) GbbmFill(Page(d, k), m_page_bytes, 0xFF);
        if (m_bad_blk_listed[d] > kSocketLimit) {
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

void GbbmV2Scheme::ServeBlank(DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_COMMON;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = Blank();
}

void GbbmV2Scheme::ServeKind(u32 kind, DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = Page(d, kind);
}

void GbbmV2Scheme::ServeSmallPage(u32 block, u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (s == 1) return ServeBlank(mode, data);
    if (page < 2) return ServeKind(s == 0 ? GBBM_KIND_UNLOCKED_PCB : GBBM_KIND_LOCKED_PCB, mode, data);
    if (page >= 4) return ServeKind(s == 0 ? GBBM_KIND_UNLOCKED_MAP : GBBM_KIND_LOCKED_MAP, mode, data);
    if (s == 0) return ServeBlank(mode, data);
    BadBlockMgr::PageDataGet(block, page, mode, data, info);  // the LPCB's pages 2 and 3: the image
}

void GbbmV2Scheme::Serve2kPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const bool upcb = m_variant == GBBM2_UPCB;
    if (page > 1 || (s == 1 && !upcb)) return ServeBlank(mode, data);

    const u32 main = m_mainarea_sz_bytes;
    u8* image = nullptr;
    if (page == 0 && s == 2) image = LpcbImagePage0(info);
    if (page == 0 && s < 2 && upcb) image = ImagePage(m_UserBlkCount + s, 0, info);

    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        Gbbm2kPlan plan = {};
        if (page == 0) {
            const u8* head = Page(d, s == 2 ? GBBM_KIND_LOCKED_PCB : GBBM_KIND_UNLOCKED_PCB);
            plan.sector[0] = plan.sector[1] = head;
            plan.slot[0] = plan.slot[1] = head + main;
            if (s == 2 || upcb) {
                plan.sector[2] = image + 2 * kGbbmSectorBytes;
                plan.sector[3] = image + 3 * kGbbmSectorBytes;
                plan.slot[2] = image + main + 2 * kGbbmSlotBytes;
                plan.slot[3] = image + main + 3 * kGbbmSlotBytes;
            }
        } else {
            const u8* map = Page(d, s == 2 ? GBBM_KIND_LOCKED_MAP : GBBM_KIND_UNLOCKED_MAP);
            for (u32 k = 0; k < kGbbm2kSectors; ++k) {
                plan.sector[k] = map;
                plan.head_only[k] = k >= 2;
                plan.slot[k] = map + main;
            }
        }
        Gbbm2kCompose(Compose(d), m_page_bytes, plan, false);
        if (page == 0 && s == 1) {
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
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_buffers) Raise(32, __LINE__, BBText::kNotInitialized);
    const u32 s = block - m_UserBlkCount;
    const u32 words = m_mainarea_sz_words;
    if (words == 512) return ServeSmallPage(block, s, page, mode, data, info);
    if (words == 1024 || (words == 2048 && m_variant == GBBM2_UPCB)) {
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
