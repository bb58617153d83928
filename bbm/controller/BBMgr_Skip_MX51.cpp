// "Skip_MX51": chips of 4096 + 224-byte pages for the boot ROM of an i.MX51.
// The image is laid out with the plain skip from block 0 for the logical
// blocks below N - M (N device blocks, M maximum bad blocks). The image's
// block N - 4 begins with the boot control block (QRVBootHeader, in a page of
// eight sectors of 512 data, 12 free and 14 parity bytes); its first four
// pages go, per socket, to the four highest good blocks (logical N - 1 ..
// N - 4), patched with the socket's physical block numbers and bad-block
// count and with fresh 8-bit BCH parity on sectors 0 and 1. The block that
// the boot control block names before its first entry with block 0 gets,
// on page 0 and per socket with bad blocks, the BADT page: "BADT", the
// count, up to 129 bad blocks (LE32 each) and the parity of bytes 0..523.
//
// A socket fails, its map still built, when one of its top blocks also
// receives an image block, or when it has more bad blocks than the BADT
// page holds.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"
#include "bbm/QRVBootHeader.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Mx51Bch.h"
#include "ByteIO.h"
#include "ose.h"

class BBMgr_Skip_MX51 : public BBMgr_Skip {
public:
    static constexpr u32 kMainBytes = 4096;
    static constexpr u32 kSpareBytes = 224;
    static constexpr u32 kPageBytes = kMainBytes + kSpareBytes;
    static constexpr u32 kSectorBytes = 538;
    static constexpr u32 kSectorSpare = kSectorBytes - 512;
    static constexpr u32 kCodedBytes = 524;  // data and free bytes of a sector
    static constexpr u32 kParityBytes = 14;
    static constexpr u32 kCopyPages = 4;
    static constexpr u32 kCopyBytes = kCopyPages * kPageBytes;
    static constexpr u32 kAreas = 1 + MAX_SOCKET_NUM;
    static constexpr u32 kTopBlocks = 4;
    static constexpr u32 kBadtEntries = (kCodedBytes - 8) / 4;
    static constexpr u32 kMarkEntries = 200;
    static constexpr u32 kMarkEnd = 15;
    static constexpr u32 kHeaderWord = 0xCB000002u;  // bytes 02 00 00 CB
    static constexpr u32 kOffHeaderWord = 40;
    static constexpr u32 kOffOne1 = 56;
    static constexpr u32 kOffOne2 = 60;

    explicit BBMgr_Skip_MX51(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_MX51() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override { return m_dev_blocks; }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_mark.get(); }

    // The 14 parity bytes of a 524-byte sector.
    static void ECC_Skip_MX51_14BYTE(const u8* sector, u8* ecc14);
    // The logical BADT block (BLOCK_UNMAPPED: none named).
    u32 BadtBlock() const { return m_badt; }

private:
    u8* Area(u32 d) { return m_ws + kCopyBytes * (d + 1); }
    void MarkProgramBuild();
    void Patch(u32 d);
    void TopCheck(u32 d);
    void BadtBuild(u32 d, u8* page);
    void Post(const char* fmt, int a, int b = 0, int c = 0);

    u32 m_block_bytes;
    HostArray<u16> m_mark;
    HostArray<u32> m_map[MAX_SOCKET_NUM];  // N entries; BLOCK_UNMAPPED = not mapped
    struct Entry {
        u32 type;
        u32 block;
    };
    Entry m_entries[QRVBootHeader::kEntries];
    u8* m_ws = nullptr;  // area 0: the image's pages; area d + 1: DUT d's copy
    u32 m_badt = BLOCK_UNMAPPED;
    HostArray<u8> m_page[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_Skip_MX51, 177, "Skip_MX51", "..\\BBMgr_Skip_MX51")

BBMgr_Skip_MX51::BBMgr_Skip_MX51(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a), m_block_bytes(m_page_sz_bytes * m_pages_per_blk), m_entries() {
    dbgprintf(Mx51Text::kPagePattern, (int)m_mainarea_sz_bytes, (int)m_spare_sz_bytes);
    u32 v = 0;
    if (m_api_p == nullptr || !m_api_p->SFValueGet(BBText::kSettingBBMarkerOffset, &v)) return;
    if (v != 0 && v != 2 && v != 3) return;
    if (m_mainarea_sz_words != kMainBytes) MgrErrorRaise(553, __LINE__, _BBFileName, BBText::kInvalidBBMarkerOffset);
    m_bb_marker_offset = v == 0 ? 0 : v == 2 ? 96 : 183;
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() { dbgprintf("%s", Mx51Text::kDtor177); }

void BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(const u8* sector, u8* ecc14) {
    Mx51BchEcc(sector, kCodedBytes, 8, ecc14);
}

void BBMgr_Skip_MX51::Post(const char* fmt, int a, int b, int c) {
    char line[160];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(line, sizeof line, fmt, a, b, c);
#pragma GCC diagnostic pop
    m_api_p->EvtLogPost(line);
}

void BBMgr_Skip_MX51::Initialize() {
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    const u32 M = m_blk_bad_max;
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes) {
        dbgprintf("%s", Mx51Text::kPageSize177);
        MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }
    // The last image block N - M - 4 must exist.
    if (N < kTopBlocks + 1 || M > N - kTopBlocks - 1)
        MgrErrorRaise(553, __LINE__, _BBFileName, Mx51Text::kDeviceTooSmall177);

    for (auto& m : m_map)
        if (!m) m.Take(m_api_p, N, __LINE__, _BBFileName, Mx51Text::kNoMemory);

    for (u32 b = N - M - 3; b + kTopBlocks < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    for (u32 b = N - 3; b < N; ++b) m_api_p->BlockSelectedSet(1, b, true);
    m_api_p->BlockSelectionCommit();

    u8* ws = nullptr;
    const u32 wsBytes = m_api_p->WorkspaceGet(&ws);
    if (ws == nullptr || wsBytes < kAreas * kCopyBytes)
        MgrErrorRaise(545, __LINE__, _BBFileName, Mx51Text::kWorkspaceTooSmall);
    const u64 offset = (u64)m_block_bytes * (N - kTopBlocks);
    if (offset > 0xFFFFFFFFull) MgrErrorRaise(553, __LINE__, _BBFileName, Mx51Text::kDeviceTooSmall177);
    const u32 got = m_api_p->ImageBufGet((u32)offset, &ws, kCopyBytes);
    if (got < kCopyBytes) MgrErrorRaisef(553, __LINE__, _BBFileName, Mx51Text::kImageShort177, (unsigned)got, (unsigned)kCopyBytes);
    m_ws = ws;
    if (!QRVBootHeader::HasSignature(m_ws)) {
        m_api_p->EvtLogPost(Mx51Text::kWrongSignatureLog);
        dbgprintf("%s", Mx51Text::kWrongSignatureDbg);
        m_ws = nullptr;
        MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }

    m_badt = BLOCK_UNMAPPED;
    for (u32 j = 0; j < QRVBootHeader::kEntries; ++j) {
        Entry& e = m_entries[j];
        e.type = QRVBootHeader::Field(m_ws, QRVBootHeader::EntryKindOffset(j), kSectorSpare);
        e.block = QRVBootHeader::Field(m_ws, QRVBootHeader::EntryBlockOffset(j), kSectorSpare);
        // A used entry's block indexes the socket maps.
        if (e.type != QRVBootHeader::kKindUnused && e.block >= N) {
            m_ws = nullptr;
            MgrErrorRaisef(552, __LINE__, _BBFileName, Mx51Text::kEntryBlockBeyond, (unsigned)j, (unsigned)e.block);
        }
        if (j > 0 && e.block == 0 && m_entries[j - 1].block != 0) m_badt = m_entries[j - 1].block;
    }
    if (m_badt == BLOCK_UNMAPPED) m_api_p->EvtLogPost(Mx51Text::kNoBadtBlock);

    if (!m_mark) MarkProgramBuild();
    for (auto& p : m_page)
        if (!p) p.Take(m_api_p, kPageBytes, __LINE__, _BBFileName, Mx51Text::kNoMemory);
}

void BBMgr_Skip_MX51::MarkProgramBuild() {
    u32 valid = 0, offset = 0;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(SpecialMarkText::kSettingValid, &valid, 0),
        SchemeSetting::Optional(BBText::kSettingBBMarkerOffset, &offset, 0),
    };
    SettingsRead(settings, _BBFileName);
    u16 code = 0;
    if (m_dev_word_size == 1)
        code = 3;
    else if (m_dev_word_size == 2)
        code = 1;
    else
        MgrErrorRaise(553, __LINE__, _BBFileName, Mx51Text::kBadDataWidth);
    if (valid != 0 && offset >= kMarkEntries - 1)
        MgrErrorRaisef(553, __LINE__, _BBFileName, Mx51Text::kOffsetPastProgram, (unsigned)offset,
                       (unsigned)(kMarkEntries - 2));
    m_mark.Take(m_api_p, kMarkEntries, __LINE__, _BBFileName, Mx51Text::kNoMemory);
    for (u32 k = 0; k < kMarkEntries; ++k) m_mark[k] = 0;
    m_mark[kMarkEntries - 1] = kMarkEnd;
    m_mark[0] = code;
    if (m_mainarea_sz_words == 512) m_mark[5] = code;
    if (valid != 0) m_mark[offset] = code;
}

void BBMgr_Skip_MX51::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_ws == nullptr) return;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        for (u32 i = 0; i < kCopyBytes; ++i) Area(d)[i] = m_ws[i];
}

bool BBMgr_Skip_MX51::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_ws == nullptr || !m_page[MAX_SOCKET_NUM - 1]) return false;  // Initialize did not finish
    const u32 N = m_dev_blocks;
    const u32 M = m_blk_bad_max;
    for (auto& m : m_map)
        for (u32 b = 0; b < N; ++b) m[b] = BLOCK_UNMAPPED;
    u32 phys[MAX_SOCKET_NUM];
    for (u32 l = 0; l + M < N; ++l) {
        BBMgr_Skip::BlockNumTranslate(l, phys, 0);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) m_map[d][l] = phys[d];
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 listed = m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0;
        for (u32 l = N - kTopBlocks; l < N; ++l) m_map[d][l] = TopGoodBlock(m_bad_blk_list[d], listed, N, N - l);
        TopCheck(d);
        if (m_badt != BLOCK_UNMAPPED && listed > kBadtEntries) {
            Post(Mx51Text::kBadtFull, (int)listed, (int)SocketNumChange(d + 1), (int)kBadtEntries);
            m_api_p->SocketFailReport(6, (u8)(1u << d), 0, 1);
        }
        Patch(d);
    }
    return false;
}

void BBMgr_Skip_MX51::TopCheck(u32 d) {
    // An image block the skip puts on a boot control copy would be lost.
    const u32 N = m_dev_blocks;
    const u32* map = m_map[d].get();
    for (u32 l = 0; l + kTopBlocks < N; ++l) {
        const u32 b = map[l];
        if (b == BLOCK_UNMAPPED) continue;
        bool top = false;
        for (u32 k = N - kTopBlocks; k < N; ++k) top = top || map[k] == b;
        if (!top || !m_api_p->BlockSelectedGet(1, l)) continue;
        Post(Mx51Text::kTopBlockHoldsData, (int)b, (int)SocketNumChange(d + 1), (int)l);
        m_api_p->SocketFailReport(6, (u8)(1u << d), b, 1);
        return;
    }
}

void BBMgr_Skip_MX51::Patch(u32 d) {
    const u32 N = m_dev_blocks;
    const u32* map = m_map[d].get();
    u8* area = Area(d);
    QRVBootHeader::FieldSet(area, kOffHeaderWord, kHeaderWord, kSectorSpare);
    QRVBootHeader::FieldSet(area, QRVBootHeader::kOffBlock, map[N - m_blk_bad_max - kTopBlocks], kSectorSpare);
    QRVBootHeader::FieldSet(area, kOffOne1, 1, kSectorSpare);
    QRVBootHeader::FieldSet(area, kOffOne2, 1, kSectorSpare);
    QRVBootHeader::FieldSet(area, QRVBootHeader::kOffBadCount, m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0,
                            kSectorSpare);
    for (u32 j = 0; j < QRVBootHeader::kEntries; ++j) {
        const Entry& e = m_entries[j];
        if (e.type == QRVBootHeader::kKindUnused) continue;
        // Checked below N when read from the image.
        QRVBootHeader::FieldSet(area, QRVBootHeader::EntryBlockOffset(j), e.block < N ? map[e.block] : BLOCK_UNMAPPED,
                                kSectorSpare);
    }
    for (u32 s = 0; s < 2; ++s) ECC_Skip_MX51_14BYTE(area + kSectorBytes * s, area + kSectorBytes * s + kCodedBytes);
}

void BBMgr_Skip_MX51::BadtBuild(u32 d, u8* page) {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 listed = list ? m_bad_blk_listed[d] : 0;
    PutLE32(page + 4, listed);
    // Beyond the entries nothing is written (the socket has failed).
    for (u32 k = 0; k < listed && k < kBadtEntries; ++k) PutLE32(page + 8 + 4 * k, list[k].blk);
    ECC_Skip_MX51_14BYTE(page, page + kCodedBytes);
}

void BBMgr_Skip_MX51::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = m_map[d] && logical < m_dev_blocks ? m_map[d][logical] : BLOCK_UNMAPPED;
}

void BBMgr_Skip_MX51::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 N = m_dev_blocks;
    if (m_ws == nullptr || !m_page[MAX_SOCKET_NUM - 1]) return;
    if (block >= N - kTopBlocks && block < N && page < kCopyPages) {
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = Area(d) + kPageBytes * page;
        return;
    }
    if (block >= N - kTopBlocks || block != m_badt || page != 0 || data[0] == nullptr) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 i = 0; i < kPageBytes; ++i) m_page[d][i] = image[i];
        data[d] = m_page[d].get();
    }
    static const u8 kBadt[4] = {'B', 'A', 'D', 'T'};
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_bad_blk_list[d] || m_bad_blk_listed[d] == 0) continue;
        u8* buf = m_page[d].get();
        for (u32 i = 0; i < 4; ++i) {
            if (buf[i] == kBadt[i]) continue;
            Post(Mx51Text::kBadtSignature, (int)SocketNumChange(d + 1));
            if (!m_api_p->SocketFailReport(6, (u8)(1u << d), 0, 1)) return;
        }
        BadtBuild(d, buf);
    }
}
