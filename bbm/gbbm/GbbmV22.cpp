// GBBM v2.2 volumes (see GbbmV22.h).
#include "bbm/BBText.h"
#include "bbm/gbbm/GbbmV22.h"

#include <cstdio>

#include "ose.h"

namespace {
// Generated pages kept in the host workspace: seven kinds for each DUT index.
const u32 kWorkspacePages = MAX_SOCKET_NUM * GbbmV22Scheme::kKinds;
// Composition pages (one per DUT index) and the blank page, from the heap.
const u32 kHeapPages = MAX_SOCKET_NUM + 1;
}  // namespace

GbbmV22Scheme::GbbmV22Scheme(const BB_SCHEME_ARGS& a, const char* file)
    : GbbmVolume(a, GBBM_V22, file),
      m_epia_id(0),
      m_epia_size(0),
      m_part_count(0),
      m_ws_pages(nullptr) {
    GbbmFill(m_epia_text, kGbbmEpiaAreaBytes, 0xFF);
    for (u32 i = 0; i < kXsrPartMax; ++i) {
        m_part_id[i] = m_part_attribute[i] = m_part_start[i] = m_part_length[i] = 0;
        m_part_table[i] = XsrPartEntry{0, 0, 0, 0};
    }
}

GbbmV22Scheme::~GbbmV22Scheme() {}

// ------------------------------------------------------------ buffers

u8* GbbmV22Scheme::Page(u32 d, u32 kind) const { return m_ws_pages + (size_t)(d * kKinds + kind) * m_page_bytes; }

// Each DUT index has one composition page, reused for every composed page, so data handed out from
// it lasts only until that DUT's next composed page.
u8* GbbmV22Scheme::Compose(u32 d) const { return m_heap.get() + (size_t)d * m_page_bytes; }

// The blank page lies behind the composition pages and is shared by all DUTs. Writing to it would
// change every page that is served blank.
u8* GbbmV22Scheme::Blank() const { return m_heap.get() + (size_t)MAX_SOCKET_NUM * m_page_bytes; }

// Returns null before the workspace is set and for an index out of range. The page comes back as
// PCBBufferGenerate left it, with its spare written and its bytes already in bus order.
const u8* GbbmV22Scheme::GeneratedPageGet(u32 d, u32 kind) const {
    if (m_ws_pages == nullptr || d >= MAX_SOCKET_NUM || kind >= kKinds) return nullptr;
    return Page(d, kind);
}

// This count must match what the Serve methods hand out, because PCBBufferGenerate turns it into
// the entry limit of a map. Pages of 512 words show only the first map sector, while Serve2kPage
// puts sectors 0 and 1 on page 1. With 127 entries in each sector the limits are 127 and 254.
u32 GbbmV22Scheme::MapSectorsOnChip() const {
    const u32 words = m_mainarea_sz_words;
    if (words == 512) return 1;
    if ((words == 1024 && m_dev_width_bits == 16) || (words == 2048 && m_dev_width_bits == 8)) return 2;
    return GbbmMapSectorsFit(m_mainarea_sz_bytes, kMapSectors);
}

// ------------------------------------------------------------ Initialize

void GbbmV22Scheme::InitializePartInfo() {
    // The count is read by itself first because it bounds the loop below; its range keeps the loop
    // inside the partition arrays.
    const SchemeSetting count[] = {
        SchemeSetting::Required(GbbmText::kSettingPartCount, &m_part_count)
            .Range(0, kXsrPartMax, GbbmText::kTooManyPartitions),
    };
    SettingsRead(count, m_file);
    // The four settings of each partition, partition by partition.
    char id[48], attribute[48], start[48], length[48];
    for (u32 i = 0; i < m_part_count; ++i) {
        const unsigned n = i + 1;
        std::snprintf(id, sizeof id, GbbmText::kSettingPartId, n);
        std::snprintf(attribute, sizeof attribute, GbbmText::kSettingPartAttribute, n);
        std::snprintf(start, sizeof start, GbbmText::kSettingPartStart, n);
        std::snprintf(length, sizeof length, GbbmText::kSettingPartLength, n);
        const SchemeSetting part[] = {
            SchemeSetting::Required(id, &m_part_id[i]),
            SchemeSetting::Required(attribute, &m_part_attribute[i]),
            SchemeSetting::Required(start, &m_part_start[i]),
            SchemeSetting::Required(length, &m_part_length[i]),
        };
        // The read belongs inside the loop, while the four name buffers still hold this
        // partition's names; the next pass overwrites them.
        SettingsRead(part, m_file);
    }
}

void GbbmV22Scheme::EpiaSettingsRead() {
    const SchemeSetting epia[] = {
        SchemeSetting::Required(GbbmText::kSettingEpiaId, &m_epia_id),
        SchemeSetting::Required(GbbmText::kSettingEpiaSize, &m_epia_size),
    };
    SettingsRead(epia, m_file);
    char* inf1 = nullptr;
    char* inf2 = nullptr;
    // The texts are fetched directly, so a missing or null one has to be turned into error 553
    // here.
    if (!m_api_p->SFStringGet(GbbmText::kSettingEpiaInf1, &inf1) || inf1 == nullptr)
        MgrErrorRaisef(553, __LINE__, m_file, BBText::kMissingParameter, GbbmText::kSettingEpiaInf1);
    if (!m_api_p->SFStringGet(GbbmText::kSettingEpiaInf2, &inf2) || inf2 == nullptr)
        MgrErrorRaisef(553, __LINE__, m_file, BBText::kMissingParameter, GbbmText::kSettingEpiaInf2);
    GbbmEpiaTextSet(m_epia_text, inf1, inf2);
}

// The steps depend on each other. BadBlockLimitSet must come before the base Initialize, which
// sizes the lists from m_blk_bad_max. AreasCheck needs the RBA, UBA and unlocked starts in place,
// and SpecialBlocksSelect needs the user block count that AreasCheck computes.
void GbbmV22Scheme::Initialize() {
    InitializePartInfo();
    UnlockedStartRead();
    BadBlockLimitSet();
    BadBlockMgr::Initialize();

    // This is the unit of size for both buffers, so it is set before them. For 2048 + 64 words of
    // one byte it is 2112: the workspace needs 28 x 2112 = 59136 bytes and the heap 5 x 2112 =
    // 10560.
    m_page_bytes = (m_mainarea_sz_words + m_spare_sz_words) * m_dev_word_size;
    u8* ws = nullptr;
    const u32 wsBytes = m_api_p->WorkspaceGet(&ws);
    // The product is formed in 64 bits, so that it cannot wrap to a small number and pass.
    if (ws == nullptr || (u64)wsBytes < (u64)kWorkspacePages * m_page_bytes)
        Raise(545, __LINE__, GbbmText::kWorkspaceTooSmall);
    m_ws_pages = ws;
    GbbmFill(m_ws_pages, kWorkspacePages * m_page_bytes, 0xFF);
    m_heap = HeapTake<u8>(m_api_p, (size_t)kHeapPages * m_page_bytes, __LINE__, m_file, BBText::kNoEnoughMemory);
    GbbmFill(m_heap.get(), kHeapPages * m_page_bytes, 0xFF);

    AreaSettingsRead();
    UnlockedStartStore();
    EpiaSettingsRead();
    AreasCheck();
    SpecialBlocksSelect();
}

// ------------------------------------------------------------ page generation

void GbbmV22Scheme::BuildPage(u32 d, u32 kind) {
    u8* page = Page(d, kind);
    const u32 main = m_mainarea_sz_bytes;
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = m_bad_blk_listed[d];
    switch (kind) {
    case GBBM_KIND_UNLOCKED_PCB:
        // The first UPCB carries the number of the second, and GBBM_KIND_PARTNER_PCB below carries
        // the number of the first, so the two blocks point at each other. Both numbers come from
        // CalculateReplacementBlks, which has to run before.
        GbbmPcbHeaderBuild(page, main, kGbbmTagUnlocked, m_second_UPCB_blk[d]);
        break;
    case GBBM_KIND_PART_INFO:
        XsrPartInfoPageBuild(page, main, kXsrPartInfoTag, m_part_table, m_part_count, 0xFF);
        break;
    case GBBM_KIND_LOCKED_PCB:
        GbbmPcbHeaderBuild(page, main, kGbbmTagLocked, m_second_LPCB_blk[d]);
        break;
    case GBBM_KIND_UNLOCKED_MAP:
        // The two maps split at the unlocked start, as ReplaceSideGet does: this one is bounded by
        // the unlocked start and the RBA start, the locked one by 0 and the unlocked start.
        GbbmBmpPageBuild(page, main, kMapSectors, list, n, m_UnlockedAreaStartBlk, m_usRBAStartNo, m_usRBAStartNo);
        break;
    case GBBM_KIND_LOCKED_MAP:
        GbbmBmpPageBuild(page, main, kMapSectors, list, n, 0, m_UnlockedAreaStartBlk, m_usRBAStartNo);
        break;
    case GBBM_KIND_PARTNER_PCB:
        GbbmPcbHeaderBuild(page, main, kGbbmTagUnlocked, m_first_UPCB_blk[d]);
        break;
    case GBBM_KIND_EPIA:
        GbbmEpiaPageBuild(page, main, m_epia_id, m_epia_size, m_epia_text);
        break;
    default:
        break;
    }
}

// The spare lies directly behind the main area in the same buffer. A page size without a layout
// raises here, while the pages are generated, and not first when they are served.
void GbbmV22Scheme::SpareWrite(u8* page, u8 kind) {
    u8* spare = page + m_mainarea_sz_bytes;
    switch (m_mainarea_sz_words) {
    case 512:
        if (m_dev_width_bits == 8)
            SetSpareAreaValues(page, spare, kind);
        else
            GbbmSpareSmallPage16(spare, m_spare_sz_bytes);
        break;
    case 1024:
    case 2048:
        SetSpareAreaValuesLargeDW(page, spare, kind);
        break;
    default:
        PageSizeUnsupported(__LINE__);
    }
}

bool GbbmV22Scheme::PCBBufferGenerate() {
    if (m_ws_pages == nullptr || !m_heap) Raise(32, __LINE__, BBText::kNotInitialized);  // Initialize did not finish
    for (u32 j = 0; j < m_part_count; ++j)
        m_part_table[j] = XsrPartEntry{m_part_id[j], m_part_attribute[j], m_part_start[j], m_part_length[j]};
    // Sets the special blocks and replacements that the pages below contain. On a stop request the
    // method returns before it touches a page, so pages from an earlier run stay in the workspace.
    if (CalculateReplacementBlks()) return true;

    bool stop = false;
    // Each map is held to this limit by itself. On a 512-word page, 130 entries in one map exceed
    // 127 and the DUT fails; on a 2048-word page with an 8-bit bus they fit within 254.
    const u32 capacity = MapSectorsOnChip() * kGbbmMapEntriesPerSector;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        // Every page is built from 0xFF, so that a rebuild gives the same bytes.
        for (u32 k = 0; k < kKinds; ++k) GbbmFill(Page(d, k), m_page_bytes, 0xFF);
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = m_bad_blk_listed[d];
        // A DUT whose maps the chip's pages cannot carry whole gets no pages.
        if (n > kSocketLimit || GbbmMapEntryCount(list, n, m_UnlockedAreaStartBlk, m_usRBAStartNo) > capacity ||
            GbbmMapEntryCount(list, n, 0, m_UnlockedAreaStartBlk) > capacity) {
            // The loop goes on after a stop request, so each remaining DUT still gets its pages or
            // its own report. The refused DUT's pages stay at 0xFF.
            if (MapTooSmallFail(d)) stop = true;
            continue;
        }
        for (u32 k = 0; k < kKinds; ++k) {
            // The order is fixed: the spare step is given the finished main area, and the byte
            // exchange covers main and spare together, so it must come last and run once for each
            // build.
            BuildPage(d, k);
            SpareWrite(Page(d, k), (u8)k);
            PageByteOrder(Page(d, k));
        }
    }
    return stop;
}

// ------------------------------------------------------------ page data

// Main area of 512 words on an 8-bit bus: the generated pages as they are.
void GbbmV22Scheme::ServeSmallPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data) {
    // Logical U + 2 gives the PCB on page 1, a blank page 3 and the map on page 5 and all later
    // pages. The second UPCB (s = 3) drops through to the blank page.
    if (s == 2) {  // first UPCB
        if (page < 2) return ServeKind(GBBM_KIND_UNLOCKED_PCB, mode, data);
        if (page < 4) return ServeBlank(mode, data);
        return ServeKind(GBBM_KIND_UNLOCKED_MAP, mode, data);
    }
    if (s == 4) {  // first LPCB
        if (page < 2) return ServeKind(GBBM_KIND_LOCKED_PCB, mode, data);
        if (page < 4) return ServeKind(GBBM_KIND_PART_INFO, mode, data);
        return ServeKind(GBBM_KIND_LOCKED_MAP, mode, data);
    }
    ServeBlank(mode, data);
}

// Main area of 512 words on a 16-bit bus: the pages with their first sector
// doubled.
void GbbmV22Scheme::ServeSmallPage16(u32 s, u32 page, DATA_MODE_E& mode, u8** data) {
    if (s == 2) {
        // Page 1 is blank in the first UPCB but carries the partition information in the first
        // LPCB. Pages from 4 on are blank in both, whereas on the 8-bit bus the map runs to the
        // end of the block.
        if (page == 0) return ServeDoubled(GBBM_KIND_UNLOCKED_PCB, mode, data);
        if (page == 2 || page == 3) return ServeDoubled(GBBM_KIND_UNLOCKED_MAP, mode, data);
    } else if (s == 4) {
        if (page == 0) return ServeDoubled(GBBM_KIND_LOCKED_PCB, mode, data);
        if (page == 1) return ServeDoubled(GBBM_KIND_PART_INFO, mode, data);
        if (page == 2 || page == 3) return ServeDoubled(GBBM_KIND_LOCKED_MAP, mode, data);
    }
    ServeBlank(mode, data);
}

// The 2 KB sector form: sector k of every page is piece m of a generated
// page; each slot that carries generated content gets its sector's code.
void GbbmV22Scheme::Serve2kPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data) {
    const bool bigPage = m_dev_width_bits == 8;  // 2048 words on an 8-bit bus
    // The second UPCB has content only on the 2048-word page; on the 1024-word page it is served
    // blank.
    const bool upcb = s == 2 || (s == 3 && bigPage);
    const u32 lastPage = bigPage ? 2 : 1;
    if ((!upcb && s != 4) || page > lastPage) return ServeBlank(mode, data);

    const u32 main = m_mainarea_sz_bytes;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        auto piece = [&](u32 kind, u32 m) -> const u8* { return Page(d, kind) + m * kGbbmSectorBytes; };
        auto spare = [&](u32 kind) -> const u8* { return Page(d, kind) + main; };
        Gbbm2kPlan plan = {};
        if (page == 0 && upcb) {
            const u32 head = s == 2 ? GBBM_KIND_UNLOCKED_PCB : GBBM_KIND_PARTNER_PCB;
            plan.sector[0] = plan.sector[1] = piece(head, 0);
            plan.slot[0] = plan.slot[1] = spare(GBBM_KIND_UNLOCKED_PCB);
            if (bigPage) {
                plan.sector[2] = plan.sector[3] = piece(GBBM_KIND_EPIA, 0);
                plan.slot[2] = plan.slot[3] = spare(GBBM_KIND_UNLOCKED_PCB);
            }
        } else if (page == 0) {
            plan.sector[0] = plan.sector[1] = piece(GBBM_KIND_LOCKED_PCB, 0);
            plan.slot[0] = plan.slot[1] = spare(GBBM_KIND_LOCKED_PCB);
            plan.sector[2] = plan.sector[3] = piece(GBBM_KIND_PART_INFO, 0);
            plan.slot[2] = plan.slot[3] = spare(GBBM_KIND_PART_INFO);
        } else {
            // Page 1 carries map sectors 0 and 1, page 2 sectors 2 and 3 for
            // a DUT with more entries than two sectors hold.
            if (page == 2 && m_bad_blk_listed[d] <= kSocketLimit) {
                data[d] = Blank();
                continue;
            }
            const u32 map = upcb ? GBBM_KIND_UNLOCKED_MAP : GBBM_KIND_LOCKED_MAP;
            const u32 first = page == 1 ? 0 : 2;
            // Each map sector goes out twice in a row, so page 1 is laid out as map sectors 0, 0,
            // 1, 1.
            plan.sector[0] = plan.sector[1] = piece(map, first);
            plan.sector[2] = plan.sector[3] = piece(map, first + 1);
            for (u32 k = 0; k < kGbbm2kSectors; ++k) plan.slot[k] = spare(map);
        }
        Gbbm2kCompose(Compose(d), m_page_bytes, plan, true);
        data[d] = Compose(d);
    }
}

void GbbmV22Scheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    // User blocks are left to the base class. With 976 user blocks, block 978 gives s = 2 below,
    // the first UPCB.
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (m_ws_pages == nullptr || !m_heap) Raise(32, __LINE__, BBText::kNotInitialized);
    const u32 s = block - m_UserBlkCount;
    // The blank blocks and the second LPCB are blank on every page size.
    if (s == 0 || s == 1 || s == 5) return ServeBlank(mode, data);
    const u32 words = m_mainarea_sz_words;
    const u32 width = m_dev_width_bits;
    if (words == 512 && width == 8) return ServeSmallPage(s, page, mode, data);
    if (words == 512 && width == 16) return ServeSmallPage16(s, page, mode, data);
    if ((words == 1024 && width == 16) || (words == 2048 && width == 8)) {
        if (m_spare_sz_bytes < kGbbm2kSectors * kGbbmSlotBytes) {
            dbgprintf(GbbmText::kPageSizeDebug, (int)words);
            Raise(552, __LINE__, GbbmText::kNoSpareLayout);
        }
        return Serve2kPage(s, page, mode, data);
    }
    PageSizeUnsupported(__LINE__);
}
