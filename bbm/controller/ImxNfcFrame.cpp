// The i.MX NFC family frame (see ImxNfcFrame.h).
#include "bbm/controller/ImxNfcFrame.h"

#include <cstdarg>
#include <cstdio>

#include "ByteIO.h"
#include "LM_Phapi.h"
#include "bbm/EccGen.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/NfcRs9Ecc.h"

namespace {
const PartitionMaps::PartitionSettings kQmpNames{QmpText::kSettingStart, QmpText::kSettingEnd,
                                                 QmpText::kSettingLength, PartitionMaps::PartitionUnits::kBlocks};
}  // namespace

// ------------------------------------------------------------ the model

ImxNfcFrame::Model::Model(ImxNfcFrame& owner, FlashProgAPI* api, const char* file, u32 devBlocks,
                          const char* notEnough)
    : PartitionMaps(api, file, devBlocks, notEnough, PastEnd::kUnmapped, kPartitions),
      m_owner(owner) {
    IdentityFill();
}

void ImxNfcFrame::Model::Read(BadBlockMgr& mgr) {
    m_part_count = 0;
    PartitionSettingsRead(mgr, kQmpNames, kPartitions, Absent::kRaise);
}

void ImxNfcFrame::Model::PartitionRead(u32 j) {
    const u32 start = m_part_start[j], end = m_part_end[j], len = m_part_len[j];
    const Checks& c = m_owner.m_checks;
    if (c.skipUnusedEnd && end == kUnused) return;
    if (end > m_dev_blocks && end != kUnused) Raise(553, __LINE__, ImxNfcText::kEndExceedsDevice);
    if (end < start) Raise(553, __LINE__, ImxNfcText::kStartExceedsEnd);
    if (c.lengthCheck && Size(j) < len)
        Raise(553, __LINE__, c.lengthText != nullptr ? c.lengthText : ImxNfcText::kLengthExceedsSize);
    if (j > 0 && (c.skipUnusedEnd || start != kUnused) && m_part_end[j - 1] >= start)
        Raise(553, __LINE__, ImxNfcText::kOverlap);
}

void ImxNfcFrame::Model::SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    if (m_owner.KeepsBlocks(j))
        BadCount(d, j, list, listed);
    else
        PartitionMaps::SpareCheck(d, j, list, listed);
}

void ImxNfcFrame::Model::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    if (m_owner.KeepsBlocks(j)) {
        m_owner.KeptPlaced(d, j, list, listed);  // the identity fill stands
        return;
    }
    if (j + 1 == m_part_count && m_owner.LastPartitionFromTop()) {
        TopDownPlace(d, j, list, listed);
        return;
    }
    if (j + 1 == m_part_count && m_owner.LastPartitionHoldsTable())
        m_owner.LastPartitionPlace(d, j, list, listed);
    else
        SkipPlace(d, m_part_start[j], m_part_end[j], list, listed);
}

void ImxNfcFrame::Model::TopDownPlace(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    u32* map = MapEntries(d);
    if (map == nullptr) return;
    const i64 start = m_part_start[j], end = m_part_end[j];
    u32 i = listed;  // the list is ascending: walked from its top
    i64 cur = end;
    for (i64 l = end; l >= start; --l) {
        while (cur >= start && i > 0 && (i64)list[i - 1].blk >= cur) {
            if ((i64)list[i - 1].blk == cur) --cur;
            --i;
        }
        map[l] = cur >= start ? (u32)cur : BadBlockMgr::BLOCK_UNMAPPED;
        --cur;
    }
}

// ------------------------------------------------------------ the frame

ImxNfcFrame::ImxNfcFrame(const BB_SCHEME_ARGS& a, const char* file, Checks checks, const char* allocFail,
                         const char* notEnough)
    : BBMgr_Qualcomm(a),
      m_file(file),
      m_checks(checks),
      m_alloc_fail(allocFail),
      m_parts(*this, a.api_p, file, a.dev_blocks, notEnough) {}

ImxNfcFrame::~ImxNfcFrame() = default;

void ImxNfcFrame::Post(const char* fmt, ...) {
    char line[160];
    va_list ap;
    va_start(ap, fmt);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(line, sizeof line, fmt, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    m_api_p->EvtLogPost(line);
}

void ImxNfcFrame::DebugReadKeep() {
    u32 v = 0;
    if (m_api_p->SFValueGet(ImxNfcText::kSettingDebug, &v)) m_debug = v;
}

void ImxNfcFrame::SocketFail(u32 d, u32 address, u32 data) {
    m_api_p->SocketFailReport(6, (u8)(1u << d), address, (u16)data);
}

void ImxNfcFrame::Initialize() {
    // The table pages are four sectors of 512 + 16 bytes.
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes)
        MgrErrorRaisef(552, __LINE__, m_file, ImxNfcText::kPageSizeNotSupported, (unsigned)m_mainarea_sz_bytes,
                       (unsigned)m_spare_sz_bytes);
    BadBlockMgr::Initialize();

    for (auto& p : m_page)
        if (!p) p.Take(m_api_p, m_page_sz_bytes, __LINE__, m_file, m_alloc_fail);
    if (!m_bad_mask) m_bad_mask.Take(m_api_p, m_dev_blocks, __LINE__, m_file, m_alloc_fail);
    if (!m_stage) m_stage = HeapTake<u8>(m_api_p, (size_t)m_page_sz_words * 2, __LINE__, m_file, m_alloc_fail);
    if (!m_table) m_table = HeapTake<u8>(m_api_p, TableBytes(), __LINE__, m_file, m_alloc_fail);

    m_parts.Read(*this);
    for (u32 k = 0; k < kPartitions; ++k)
        if (m_parts.Used(k)) m_max_partitions = k + 1;
    m_parts.CountSet(m_max_partitions);

    SelectionApply();

    m_parts.MapsAlloc();

    if (!m_special_mark) {
        u32 valid = 0, offset = 0, masks = 0;
        SpecialMarkSettings(valid, offset, masks);
        u16 codes[SpecialBBMarkDescriptor::kEntries];
        const SpecialMarkStatus st =
            StandardSpecialBBMarkFill(codes, m_dev_word_size, m_mainarea_sz_words, valid, offset, masks, true);
        if (st == kSpecialMarkBadWidth) MgrErrorRaise(553, __LINE__, m_file, ImxNfcText::kBadDataWidth);
        if (st == kSpecialMarkBadOffset)
            MgrErrorRaisef(553, __LINE__, m_file, ImxNfcText::kOffsetPastDescriptor, (unsigned)offset,
                           (unsigned)(SpecialBBMarkDescriptor::kEntries - 2));
        m_special_mark.Take(m_api_p, SpecialBBMarkDescriptor::kEntries, __LINE__, m_file, m_alloc_fail);
        for (u32 k = 0; k < SpecialBBMarkDescriptor::kEntries; ++k) m_special_mark[k] = codes[k];
    }
}

void ImxNfcFrame::SpecialMarkSettings(u32& valid, u32& offset, u32& masks) {
    m_api_p->SFValueGet(SpecialMarkText::kSettingValid, &valid);
    m_api_p->SFValueGet(BBText::kSettingBBMarkerOffset, &offset);
    m_api_p->SFValueGet(SpecialMarkText::kSettingMasks, &masks);
}

void ImxNfcFrame::SelectionApply() {
    PartitionsSelect();
    m_api_p->BlockSelectionCommit();
}

void ImxNfcFrame::PartitionsSelect() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, b, false);
    const bool lastTable = m_max_partitions > 0 && LastPartitionHoldsTable();
    const u32 skipParts = lastTable ? m_max_partitions - 1 : m_max_partitions;
    for (u32 k = 0; k < skipParts; ++k) {
        if (!m_parts.Used(k)) continue;
        const u64 end = (u64)m_parts.Start(k) + m_parts.Length(k);
        for (u64 b = m_parts.Start(k); b < end && b < m_dev_blocks; ++b) m_api_p->BlockSelectedSet(1, (u32)b, true);
    }
    if (lastTable) {
        u32 first = 0, count = 0;
        LastImageBlocks(m_max_partitions - 1, first, count);
        for (u32 i = count; i-- > 0;)
            if ((u64)first + i < m_dev_blocks) m_api_p->BlockSelectedSet(1, first + i, true);
    }
}

void ImxNfcFrame::LastImageBlocksFromEnd(u32 j, u32& first, u32& count) const {
    // The length check keeps them inside the partition.
    count = m_parts.Length(j);
    first = m_parts.End(j) - count + 1;
}

void ImxNfcFrame::MirrorCheck(u32 d) {
    if (!LastPartitionHoldsTable() || m_max_partitions == 0) return;
    // The mirror stays on block N - 2; it is written only where that block
    // carries an image block.
    const u32 mirror = m_dev_blocks - 2;
    u32 first = 0, count = 0;
    LastImageBlocks(m_max_partitions - 1, first, count);
    if (mirror < first || (u64)mirror >= (u64)first + count || !ListedBad(d, mirror)) return;
    Post(ImxNfcText::kMirrorOnBad, (int)mirror, (int)SocketNumChange(d + 1));
    SocketFail(d, mirror, 1);
}

bool ImxNfcFrame::SpareMainTag(const u8* page) const {
    const u8* at = page + kTagAt;
    return MtdBbtTagOf(at) == kMtdBbtMain && at[4] == kMtdBbtVersion && at[5] == 0xFF;
}

void ImxNfcFrame::PostSearchingLevels(const char* fmt, int i) {
    const unsigned blk = (unsigned)(m_dev_blocks - kTablePages) + (unsigned)i;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (m_debug > 0 && i == 0) Post(fmt, i, blk, (unsigned)m_mainarea_sz_words);
    if (m_debug > 2 && i < 10) Post(fmt, i, blk, (unsigned)m_mainarea_sz_words);
#pragma GCC diagnostic pop
}

void ImxNfcFrame::PostHelloLevels(const char* fmt, u32 d, int i, const u8* page) {
    if (m_debug <= 1) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Post(fmt, (int)d, (unsigned)(m_dev_blocks - kTablePages + (u32)i), i, (unsigned)m_mainarea_sz_words,
         (unsigned)::ActiveDUTMaskGet(), (unsigned)d, (unsigned)page[512], (unsigned)page[513]);
#pragma GCC diagnostic pop
}

void ImxNfcFrame::PostSignatureAbove(u32 level, u32 d, int i) {
    if (m_debug > level)
        Post(ImxNfcText::kSignatureFound, (int)SocketNumChange(d + 1), (int)(m_dev_blocks - kTablePages) + i, i);
}

void ImxNfcFrame::SelectBoth(u32 b, bool on) {
    m_api_p->BlockSelectedSet(0, b, on);
    m_api_p->BlockSelectedSet(1, b, on);
    m_api_p->BlockSelectionCommit();
}

void ImxNfcFrame::PostAddingBad(u32 d, u32 block, u32 b, u32 at, u8 now) {
    if (m_debug <= 1) return;
    Post(ImxNfcText::kAddingBad, (unsigned)SocketNumChange(d + 1), (unsigned)(m_dev_blocks - block), (int)b,
         (unsigned)at, (unsigned)now, (unsigned)(b % 4));
}

u32 ImxNfcFrame::TableBytes() const {
    const u32 blocks = m_dev_blocks < TableEntries() ? m_dev_blocks : TableEntries();
    return (blocks + 3) / 4;
}

void ImxNfcFrame::TablePageBuild(u32 d, MtdBbtCopy copy, u32 block, u8* page) {
    for (u32 k = 0; k < m_page_sz_bytes; ++k) page[k] = 0xFF;
    MtdBbtPutDescriptor(page + kTagAt, copy, kTagBytes);
    const u32 blocks = m_dev_blocks < TableEntries() ? m_dev_blocks : TableEntries();
    const u32 bytes = TableBytes();
    u8* table = m_table.get();
    for (u32 j = 0; j < bytes; ++j) table[j] = 0xFF;
    const BadBlkTable* list = m_bad_blk_list[d];
    for (u32 i = 0; i < Listed(d); ++i) {
        const u32 b = list[i].blk;
        // Beyond the entries or under code bytes: the socket has failed.
        if (b >= blocks || TableByteHeld(b / 4) || TableByteOffset(b / 4) >= m_page_sz_bytes) continue;
        MtdBbtMarkBad(table, bytes, b);
        PostAddingBad(d, block, b, TableByteOffset(b / 4), table[b / 4]);
    }
    for (u32 j = 0; j < bytes; ++j) {
        const u32 at = TableByteOffset(j);
        if (!TableByteHeld(j) && at < m_page_sz_bytes) page[at] = table[j];
    }
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
}

namespace {
const u8 kMainKnown[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const u8 kMirrorKnown[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
}  // namespace

void ImxNfcFrame::RsKnownAnswerCheck(MtdBbtCopy copy, bool postSanity) {
    // Sector 0 of a table page without bad blocks against its known check
    // bytes: the encoder must give them before any table is written.
    u8 sector[kSectorBytes];
    for (u32 k = 0; k < kSectorBytes; ++k) sector[k] = 0xFF;
    MtdBbtPutDescriptor(sector + kTagAt, copy, kTagBytes);
    u8 ecc[9];
    NfcRs9Ecc(sector, ecc);
    if (postSanity)
        Post(ImxNfcText::kSanityCheck, ecc[0], ecc[1], ecc[2], ecc[3], ecc[4], ecc[5], ecc[6], ecc[7], ecc[8]);
    KnownAnswerCompare(copy == kMtdBbtMain ? kMainKnown : kMirrorKnown, ecc, 9);
}

void ImxNfcFrame::KnownAnswerCompare(const u8* known, const u8* got, u32 n) {
    bool wrong = false;
    for (u32 k = 0; k < n; ++k) {
        if (got[k] == known[k]) continue;
        Post(ImxNfcText::kEccCalcError, (unsigned)k, (unsigned)known[k], (unsigned)got[k]);
        wrong = true;
    }
    if (wrong) MgrErrorRaise(552, __LINE__, m_file, ImxNfcText::kWrongEcc);
}

void ImxNfcFrame::BbtSettingsRead(u32& bbtEnabled) {
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(ImxNfcText::kSettingBbtEnabled, &bbtEnabled, 0)
            .Range(0, 1, ImxNfcText::kBbtEnabledRange),
        SchemeSetting::Optional(ImxNfcText::kSettingDebug, &m_debug, 1),
    };
    SettingsRead(settings, m_file);
}

MtdBbtCopy ImxNfcFrame::TablePagesStart(u32 block, DATA_MODE_E& mode) {
    mode = DATA_MODE_PER_DUT;
    for (auto& buf : m_page)
        for (u32 k = 0; k < m_page_sz_bytes; ++k) buf[k] = 0xFF;
    return block == m_dev_blocks - 1 ? kMtdBbtMain : kMtdBbtMirror;
}

void ImxNfcFrame::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical > m_dev_blocks - 1) MgrErrorRaise(552, __LINE__, m_file, ImxNfcText::kWrongBlock);
    m_parts.Translate(logical, phys);
}

u32 ImxNfcFrame::NumBlocksProgGet() { return m_dev_blocks; }
u32 ImxNfcFrame::NumBlocksReadGet() { return NumBlocksProgGet(); }
bool ImxNfcFrame::HasSpecialBBmark() { return true; }
u16* ImxNfcFrame::GetSpecialBBmark() { return m_special_mark.get(); }
u32 ImxNfcFrame::GetNumBlocksPreProg() { return 1; }

i32 ImxNfcFrame::GetPreProgBlock(u32 i, u32* phys) {
    // The table blocks from the top down.
    const u32 top = m_dev_blocks - 1 - (i < GetNumBlocksPreProg() && i < m_dev_blocks ? i : 0);
    BlockNumTranslate(top, phys);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Post(PreProgText(), (int)top);
#pragma GCC diagnostic pop
    return (i32)top;
}

bool ImxNfcFrame::ListedBad(u32 d, u32 b) const {
    const BadBlkTable* list = m_bad_blk_list[d];
    for (u32 i = 0; i < Listed(d); ++i)
        if (list[i].blk == b) return true;
    return false;
}

bool ImxNfcFrame::BadBlocksReadNotify() {
    if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
    DebugRefresh();
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        CapacityCheck(d);
        AfterMap(d);
    }
    if (DumpAfterMap()) {
        const u16 active = ::ActiveDUTMaskGet();
        for (u32 d = MAX_SOCKET_NUM; d-- > 0;) {
            if (!(active & (1u << d))) continue;
            for (u32 k = 0; k < m_max_partitions; ++k) PrintPartitionTable(d, k);
        }
        for (u32 d = MAX_SOCKET_NUM; d-- > 0;) PrintMappedBlocks(d);
    }
    return false;
}

void ImxNfcFrame::CapacityCheck(u32 d) {
    const BadBlkTable* list = m_bad_blk_list[d];
    for (u32 i = 0; i < Listed(d); ++i) {
        const u32 b = list[i].blk;
        if (b >= TableEntries())
            Post(ImxNfcText::kBadBeyondTable, (int)b, (int)SocketNumChange(d + 1), (int)TableEntries());
        else if (TableByteHeld(b / 4))
            Post(ImxNfcText::kBadUnderCode, (int)b, (int)SocketNumChange(d + 1), (unsigned)TableByteOffset(b / 4));
        else
            continue;
        SocketFail(d, 0, 1);
        return;
    }
}

void ImxNfcFrame::LastImageBlocks(u32 j, u32& first, u32& count) const {
    first = m_parts.Start(j);
    count = m_parts.Length(j);
}

void ImxNfcFrame::LastPartitionPlace(u32 d, u32 j, const BadBlkTable* list, u32 listed) {
    const int skt = (int)SocketNumChange(d + 1);
    const u32 start = m_parts.Start(j), end = m_parts.End(j);
    if ((i32)end <= (i32)start) {
        Post(ImxNfcText::kTooManyBad, (int)m_parts.Bad(d, j), (int)j, skt);
        SocketFail(d, m_parts.Bad(d, j), 0x4444);
        return;
    }
    // The highest block at or below End that the socket does not list bad.
    const u32 cand = TopGoodBlockFrom(list, listed, end, 1);
    if (cand == BLOCK_UNMAPPED) {
        Post(ImxNfcText::kNoTableBlock, (int)j, skt);
        SocketFail(d, 0, 1);
        m_parts.Entries(d)[m_dev_blocks - 1] = BLOCK_UNMAPPED;
        return;
    }
    const u32 top = m_dev_blocks - 1;
    u32 first = 0, count = 0;
    LastImageBlocks(j, first, count);
    if (cand != top && cand >= first && (u64)cand < (u64)first + count) {
        // The block already carries that image block one to one: nothing
        // goes to it twice.
        Post(ImxNfcText::kTableBlockTaken, (int)cand, skt, (int)cand, (int)j);
        SocketFail(d, cand, 1);
        m_parts.Entries(d)[top] = BLOCK_UNMAPPED;
        return;
    }
    m_parts.Entries(d)[top] = cand;
    if (cand != top) Post(ImxNfcText::kMappedTable, skt, (int)cand);
}

void ImxNfcFrame::PrintPartitionTable(u32 d, u32 k) {
    if (k == 0) Post("%s", ImxNfcText::kPartitionHeader);
    if (!m_parts.Used(k)) return;
    Post(ImxNfcText::kPartitionRow, (unsigned)SocketNumChange(d + 1), (unsigned)k, (int)m_parts.Start(k),
         (int)m_parts.End(k), (int)m_parts.Length(k), (int)m_parts.Bad(d, k));
}

void ImxNfcFrame::PrintMappedBlocks(u32 d) {
    const u32* map = Map(d);
    if (map == nullptr) return;
    for (u32 i = 0; i < Listed(d); ++i) {
        const u32 b = m_bad_blk_list[d][i].blk;
        if (b >= m_dev_blocks) continue;
        Post(ImxNfcText::kMappedRow, (int)SocketNumChange(d + 1), (int)b, (int)map[b]);
    }
}

void ImxNfcFrame::PrintMappedRows(u32 d, bool notUsedLines) {
    const u32* map = Map(d);
    if (map == nullptr) return;
    for (u32 i = 0; i < Listed(d); ++i) {
        const u32 b = m_bad_blk_list[d][i].blk;
        if (b >= m_dev_blocks) continue;
        if (map[b] != b)
            Post(ImxNfcText::kMappedRow, (int)SocketNumChange(d + 1), (int)b, (int)map[b]);
        else if (notUsedLines)
            Post(ImxNfcText::kMappedNotUsed, (int)SocketNumChange(d + 1), (int)b);
    }
}

void ImxNfcFrame::KeptReport(u32 d, u32 j, const BadBlkTable* list, u32 listed, bool ignoredLines) {
    const int skt = (int)SocketNumChange(d + 1);
    if (m_parts.Bad(d, j) >= m_parts.Size(j)) {
        Post(ImxNfcText::kNoGoodInBoot, (int)j, skt);
        SocketFail(d, 0, 1);
    }
    if (!ignoredLines) return;
    for (u32 i = 0; i < listed; ++i) {
        const u32 b = list[i].blk;
        if (b < m_parts.Start(j) || b > m_parts.End(j)) continue;
        Post(ImxNfcText::kBootBadIgnored, skt, (int)j, (int)i, (int)b, (int)b, (int)m_parts.End(j));
    }
}

void ImxNfcFrame::BlankBadBlocks(u32 block, u32 page, DATA_MODE_E& mode, u8** data, const char* lineFmt) {
    if (block >= m_dev_blocks) return;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32* map = Map(d);
        if (map == nullptr) continue;
        const u32 phys = map[block];
        if (phys == BLOCK_UNMAPPED || !ListedBad(d, phys)) continue;
        mode = DATA_MODE_PER_DUT;
        data[d] = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (page == 0 && m_debug != 0) Post(lineFmt, (unsigned)SocketNumChange(d + 1), (unsigned)block);
#pragma GCC diagnostic pop
    }
}

void ImxNfcFrame::SwapEndianBuff(u8* buf, u32 len) { SwapPairs(buf, len); }

void ImxNfcFrame::Flexmemcpy(u8* dst, const u16* words, u32 count, u8 width) {
    if (count == 0) count = m_mainarea_sz_words + m_spare_sz_words;
    if (count > m_page_sz_words) count = m_page_sz_words;
    // The words as they lie in the controller's memory (big-endian), then
    // the bus width's bytes.
    u8* stage = m_stage.get();
    for (u32 k = 0; k < count; ++k) PutBE16(stage + 2 * k, words[k]);
    if (FlexmemcpyConvert(dst, stage, count, width, m_dev_width_bits, m_page_sz_words) != kByteOrderOk)
        MgrErrorRaise(553, __LINE__, m_file, ImxNfcText::kFlexmemcpyError);
}

void ImxNfcFrame::HammingTablePage(u32 d, u8* page, MtdBbtCopy copy) {
    const u32 T = m_mainarea_sz_words / 4;
    for (u32 k = 0; k < T; ++k) page[k] = 0xFF;
    MtdBbtPutDescriptor(page + T, copy, 6);
    // A block beyond the entries is not written (the socket has failed).
    for (u32 i = 0; i < Listed(d); ++i) MtdBbtMarkBad(page, T, m_bad_blk_list[d][i].blk);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
    const u32 ecc = make_ecc_512byte(page);
    page[T + 6] = (u8)(ecc & 0xFFu);
    page[T + 7] = (u8)((ecc >> 8) & 0xFFu);
    page[T + 8] = (u8)((ecc >> 16) & 0xFFu);
    const u32 ecc3 = make_ecc_3byte(page + T);
    page[T + 9] = (u8)(ecc3 & 0xFFu);
    page[T + 10] = (u8)((ecc3 >> 8) & 0xFFu);
}

void ImxNfcFrame::HammingPostSearching(int i) {
    if (i == 0) Post(ImxNfcText::kSearching173, i, (unsigned)m_mainarea_sz_words);
}

void ImxNfcFrame::HammingPostSignature(u32 d, int i) { PostSignatureAbove(1, d, i); }

void ImxNfcFrame::HammingPostOwnBlockBad(u32 d, u32 b, int i, bool enable) {
    Post(enable ? ImxNfcText::kOwnBadEnable173 : ImxNfcText::kOwnBadDisable173, (int)SocketNumChange(d + 1), (int)b,
         i);
}

// ------------------------------------------------------------ read-back

int ImxNfcFrame::BB_QueryStyle() { return BBMARK_TABLE; }
int ImxNfcFrame::BB_TableGetNumPages() { return (int)TablePages(); }

int ImxNfcFrame::BB_InitialHandleBBMark() {
    m_table_index = -1;
    if (m_bad_mask)
        for (u32 b = 0; b < m_dev_blocks; ++b) m_bad_mask[b] = 0;
    if (TablesClearedPerScan()) TableBlocksClear();
    return 1;
}

void ImxNfcFrame::TableBlocksClear() {
    for (auto& t : m_table_block) t = 0;
}

void ImxNfcFrame::TablePagePlace(u32 i, u32& block, u32& page) {
    block = m_dev_blocks - kTablePages + i;
    page = 0;
}

int ImxNfcFrame::BB_TableQueryPage(int i, int& block, int& page) {
    if (i < 0 || (u32)i >= TablePages()) return 0;
    u32 b = 0, p = 0;
    TablePagePlace((u32)i, b, p);
    block = (int)b;
    page = (int)p;
    return 1;
}

void ImxNfcFrame::MarkBad(u32 d, u32 b) {
    if (m_bad_mask && b < m_dev_blocks && d < MAX_SOCKET_NUM) m_bad_mask[b] = (u8)(m_bad_mask[b] | (1u << d));
}

bool ImxNfcFrame::TablePageTake(u32 d, u32 i, const u8* page) {
    if (!TagAcceptedOn(d, page)) return false;
    PostSignature(d, (int)i);
    u32 blk = 0, pg = 0;
    TablePagePlace(i, blk, pg);
    // Entry bytes only: the tag and what follows never decode as blocks.
    u32 bytes = (TableEntries() + 3) / 4;
    const u32 devBytes = (m_dev_blocks + 3) / 4;
    if (bytes > devBytes) bytes = devBytes;
    for (u32 j = 0; j < bytes; ++j) {
        if (TableByteHeld(j)) continue;  // code bytes, no entries
        const u32 at = TableByteOffset(j);
        if (at >= m_page_sz_bytes) break;
        const u32 v = page[at];
        if (v == 0xFF) continue;
        for (u32 k = 0; k < 4; ++k) {
            if (((v >> (2 * k)) & 3u) != 0) continue;
            const u32 b = 4 * j + k;
            if (b >= m_dev_blocks) break;
            if (b != blk)
                MarkBad(d, b);
            else
                OwnBlockBad(d, b, (int)i, j);  // the table marks its own block bad
        }
    }
    return true;
}

int ImxNfcFrame::BB_TableAnalyzeResult(int i, u16** data) {
    PostSearching(i);
    DebugRefresh();
    if (i < 0 || (u32)i >= TablePages() || data == nullptr) return 0;
    u32 blk = 0, pg = 0;
    TablePagePlace((u32)i, blk, pg);
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d)) || data[d] == nullptr || !m_page[d]) continue;
        u8* page = m_page[d].get();
        Flexmemcpy(page, data[d], m_mainarea_sz_words + m_spare_sz_words, 0);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
        PostPageRead(d, i, page);
        if (!TablePageTake(d, (u32)i, page)) continue;
        m_table_block[d] = blk;
        m_table_index = i;
    }
    return ReadOn(i);
}

void ImxNfcFrame::OwnBlockBad(u32 d, u32 b, int i, u32 j) {
    if (m_debug == 0) return;
    const bool enable = OwnBadEnables();
    PostOwnBlockBad(d, b, i, j, enable);
    SelectBoth(m_dev_blocks - 1, enable);
}

void ImxNfcFrame::PostFreshMixed(u32) { Post(ImxNfcText::kFreshMixed, (unsigned)m_table_index); }

bool ImxNfcFrame::BB_GetBadBlockInfo(u8* blockMaskMap) {
    if (blockMaskMap == nullptr || m_table_index < 0) return false;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d)) || m_table_block[d] != 0) continue;
        PostFreshMixed(d);
        SocketFail(d, 0x4242, 1);
    }
    for (u32 b = 0; b < m_dev_blocks; ++b) blockMaskMap[b] = m_bad_mask[b];
    return true;
}
