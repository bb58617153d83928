// "Skip_MX31": the plain skip from block 0 for the logical blocks below
// N - M (N device blocks, M maximum bad blocks); logical blocks N - 4 .. N - 1
// are the boot-control blocks and go to the four highest good blocks of each
// socket. Their first eight pages are served per socket from the workspace:
// the image's pages with the boot-control header (QRVBootHeader) patched with
// the socket's block numbers and bad-block count, and fresh sector and spare
// codes on pages 0..2.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/NfcSectorLayout.h"
#include "bbm/QRVBootHeader.h"
#include "bbm/SchemeMemory.h"
#include "ose.h"

class BBMgr_Skip_MX31 : public BBMgr_Skip {
public:
    BBMgr_Skip_MX31(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_MX31() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    // One workspace area: the first eight pages of a boot-control block.
    static constexpr u32 kAreaBytes = 0x4200;
    static constexpr u32 kAreaPages = kAreaBytes / NfcSectorLayout::kPageBytes;
    static constexpr u32 kAreas = 1 + MAX_SOCKET_NUM;
    // Pages of an area whose sector and spare codes are rewritten.
    static constexpr u32 kCodedPages = 3;

private:
    u32 m_page_bytes;
    HostArray<u32> m_map[MAX_SOCKET_NUM];  // per DUT, N entries; BLOCK_UNMAPPED = not mapped
    struct Entry {
        u32 m_entry_kind;
        u32 m_entry_block;
    };
    Entry m_entries[QRVBootHeader::kEntries];
    u8* m_ws;  // area 0: the image's pages; area d + 1: the pages of DUT index d
};

BB_SCHEME_UNIT(BBMgr_Skip_MX31, 134, "Skip_MX31", "..\\BBMgr_Skip_MX31")

BBMgr_Skip_MX31::BBMgr_Skip_MX31(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a),
      m_page_bytes(m_mainarea_sz_bytes + m_spare_sz_bytes),
      m_entries(),
      m_ws(nullptr) {
    MarkerOffsetSettingApply(_BBFileName);
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("%s", BBText::kDtorSkipMX31); }

void BBMgr_Skip_MX31::Initialize() {
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    const u32 M = m_blk_bad_max;
    // Areas of eight pages of the sector layout: other page sizes would run
    // past them. N - M - 4 blocks of plain skip must exist.
    if (m_page_bytes != NfcSectorLayout::kPageBytes)
        MgrErrorRaise(553, __LINE__, _BBFileName, BootControlText::kMx31PageSize);
    if (N < 4 || M > N - 4) MgrErrorRaise(553, __LINE__, _BBFileName, BootControlText::kMx31DeviceTooSmall);

    for (auto& m : m_map) {
        if (m) continue;
        m.Take(m_api_p, N, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 b = 0; b < N; ++b) m[b] = BLOCK_UNMAPPED;
    }

    for (u32 b = 0; b < N; ++b) m_api_p->BlockSelectedSet(1, b, b < N - M - 4 || b >= N - 4);
    m_api_p->BlockSelectionCommit();

    u8* ws = nullptr;
    const u32 wsBytes = m_api_p->WorkspaceGet(&ws);
    if (ws == nullptr || wsBytes < kAreas * kAreaBytes)
        MgrErrorRaisef(553, __LINE__, _BBFileName, BootControlText::kMx31WorkspaceTooSmall, (unsigned)wsBytes,
                       (unsigned)(kAreas * kAreaBytes));
    const u64 offset = (u64)(N - 4) * m_pages_per_blk * m_page_bytes;
    if (offset > 0xFFFFFFFFull) MgrErrorRaise(553, __LINE__, _BBFileName, BootControlText::kMx31ImageOffset);
    const u32 got = m_api_p->ImageBufGet((u32)offset, &ws, kAreaBytes);
    if (got < kAreaBytes)
        MgrErrorRaisef(553, __LINE__, _BBFileName, BootControlText::kMx31ImageShort, (unsigned)got,
                       (unsigned)kAreaBytes);
    m_ws = ws;
    if (!QRVBootHeader::HasSignature(m_ws)) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);

    for (u32 j = 0; j < QRVBootHeader::kEntries; ++j) {
        Entry& e = m_entries[j];
        e.m_entry_kind = QRVBootHeader::Field(m_ws, QRVBootHeader::EntryKindOffset(j));
        e.m_entry_block = QRVBootHeader::Field(m_ws, QRVBootHeader::EntryBlockOffset(j));
        // A used entry's block indexes the socket maps.
        if (e.m_entry_kind != QRVBootHeader::kKindUnused && e.m_entry_block >= N)
            MgrErrorRaisef(553, __LINE__, _BBFileName, BootControlText::kMx31EntryBlock, (unsigned)j,
                           (unsigned)e.m_entry_block);
    }
}

void BBMgr_Skip_MX31::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_ws == nullptr) return;
    for (u32 a = 1; a < kAreas; ++a)
        for (u32 i = 0; i < kAreaBytes; ++i) m_ws[a * kAreaBytes + i] = m_ws[i];
}

bool BBMgr_Skip_MX31::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_ws == nullptr) return false;  // Initialize did not finish
    const u32 N = m_dev_blocks;
    const u32 M = m_blk_bad_max;

    for (auto& m : m_map)
        for (u32 b = 0; b < N; ++b) m[b] = BLOCK_UNMAPPED;
    u32 phys[MAX_SOCKET_NUM];
    for (u32 l = 0; l < N - M; ++l) {
        BBMgr_Skip::BlockNumTranslate(l, phys, 0);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) m_map[d][l] = phys[d];
    }
    for (u32 l = N - 4; l < N; ++l)
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
            m_map[d][l] = TopGoodBlock(m_bad_blk_list[d], m_bad_blk_listed[d], N, N - l);

    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* area = m_ws + (d + 1) * kAreaBytes;
        QRVBootHeader::FieldSet(area, QRVBootHeader::kOffBlock, m_map[d][N - M - 4]);
        QRVBootHeader::FieldSet(area, QRVBootHeader::kOffBadCount, m_bad_blk_listed[d]);
        for (u32 j = 0; j < QRVBootHeader::kEntries; ++j) {
            const Entry& e = m_entries[j];
            if (e.m_entry_kind == QRVBootHeader::kKindUnused) continue;
            // Checked below N when read from the image.
            const u32 b = e.m_entry_block < N ? m_map[d][e.m_entry_block] : BLOCK_UNMAPPED;
            QRVBootHeader::FieldSet(area, QRVBootHeader::EntryBlockOffset(j), b);
        }
        for (u32 p = 0; p < kCodedPages; ++p) {
            u8* page = area + p * m_page_bytes;
            for (u32 s = 0; s < NfcSectorLayout::kSectors; ++s) {
                NfcSectorLayout::SectorEccWrite(page, s);
                NfcSectorLayout::SpareCodeWrite(page, s);
            }
        }
    }
    return false;
}

void BBMgr_Skip_MX31::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = (m_map[d] && logical < m_dev_blocks) ? m_map[d][logical] : BLOCK_UNMAPPED;
}

u32 BBMgr_Skip_MX31::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_Skip_MX31::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= m_dev_blocks - 4 && block < m_dev_blocks && page < kAreaPages && m_ws != nullptr) {
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_ws + (d + 1) * kAreaBytes + page * m_page_bytes;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}
