// "BBM QIMG": the QMP partition map (one skip map per partition and socket),
// and per socket:
//   - a Linux-MTD-style bad-block table, main copy "Bbt0" and mirror
//     "1tbB", in page 0 of the socket's two highest good blocks (logical
//     blocks N - 1 and N - 2 stand for them), read back at the next power-up
//     in place of the factory-mark scan (table mark style);
//   - two block-head tables, WFS0 and WFS1, of 32768 little-endian words
//     each, in the first three blocks of two partitions: word 0 the
//     software version, word 1 + t the distance of the socket's physical
//     block of logical block S + 3 + t from that of S, word 32767 the
//     table's word CRC.
// Every page the scheme builds carries per 512-byte sector the 3-byte
// Hamming code, the letters A F M and the two half-sector parities in the
// sector's spare chunk.
//
// Read-back: page 0 of physical blocks N - 1 .. N - 4 in turn, until every
// active socket has found a table; a "Bbt0" page is always taken (its marks
// added), a "1tbB" page only by a socket without a table yet, so a table
// moved down by bad top blocks is found as well as one in the top blocks.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/Crc.h"
#include "bbm/EccGen.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/ftl/qimg/QimgText.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_BBM_QIMG : public QmpPartitionScheme {
public:
    explicit BBMgr_BBM_QIMG(const BB_SCHEME_ARGS& a);
    ~BBMgr_BBM_QIMG() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    u16* GetSpecialBBmark() override { return nullptr; }
    u32 GetNumBlocksPreProg() override { return 2; }
    i32 GetPreProgBlock(u32 i, u32* phys) override;
    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** data) override;
    int BB_TableGetNumPages() override { return (int)kCandidates; }
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;

    static constexpr u32 kTableBytes = 2048;       // the bitmap: blocks 0..8191
    static constexpr u32 kHeadBytes = 131072;      // a block-head table
    static constexpr u32 kHeadWords = kHeadBytes / 4;
    static constexpr u32 kHeadEntries = kHeadWords - 2;  // words 1..32766
    static constexpr u32 kHeadBlocks = 3;
    static constexpr u32 kCandidates = 4;          // table blocks read back: N - 1 .. N - 4
    static constexpr u32 kTagAt = 8;               // spare byte of the descriptor
    static constexpr u32 kDescriptorBytes = 5;     // tag and version

    // The block-head CRC of buf[0..len-1] as little-endian words; 0xFFFFFFFF
    // for a length that is not a multiple of 4.
    static u32 crc32word(const u8* buf, u32 len);

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override {}

private:
    u32 GETBBTBLOCK(u32 d, u32 logical);
    void mapBBT();
    void GenerateBlockHead();
    // False (socket reported) when a block of the table has no physical block.
    bool FillBlockHead(u32 d, u32 start, u8* table);
    void SetSpareECC(u8* page);
    void SetSpareBBTSignature(u8* page, u32 logical, u32 d);
    u8* HeadPage(u32 d, u32 block, u32 page);

    u32 m_SwVersion = 0;
    u32 m_TotalBlocks = 0;
    u32 m_BlockHeadStartPartition = 2;
    u32 m_headStart[2] = {0, 0};  // S0, S1
    u32 m_debugLevel = 0;
    int m_bbtRound = -1;
    u32 m_bbtFound[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    u32 m_tableBlk[MAX_SOCKET_NUM][2];
    bool m_headOk[MAX_SOCKET_NUM] = {false, false, false, false};
    HostArray<u8> m_bbtBad[MAX_SOCKET_NUM];  // per block: 1 = listed bad
    HostArray<u8> m_pageOut[MAX_SOCKET_NUM];
    HostArray<u8> m_WFS0Table[MAX_SOCKET_NUM];
    HostArray<u8> m_WFS1Table[MAX_SOCKET_NUM];
    HostArray<u8> m_readBuf[MAX_SOCKET_NUM];  // two bytes per bus word
    HostArray<u8> m_bbtMarks;                 // per block: DUTs whose read-back table marks it bad
};

BB_SCHEME_UNIT(BBMgr_BBM_QIMG, 75, "BBM QIMG", "..\\BBMgr_BBM_QIMG")

namespace {

// The table page: the bitmap fills main bytes 0..2047, the descriptor
// (tag and version) sits at spare bytes 8..12.
MtdBbtPlacement TablePlacement(u32 mainBytes) {
    MtdBbtPlacement p;
    p.tableOffset = 0;
    p.tableBytes = BBMgr_BBM_QIMG::kTableBytes;
    p.tagOffset = mainBytes + BBMgr_BBM_QIMG::kTagAt;
    p.descriptorBytes = BBMgr_BBM_QIMG::kDescriptorBytes;
    return p;
}

u8 ByteParity(const u8* data, u32 len) {
    u32 x = 0;
    for (u32 i = 0; i < len; ++i) x ^= data[i];
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    return (u8)(x & 1u);
}

void Post(FlashProgAPI* api, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void Post(FlashProgAPI* api, const char* fmt, ...) {
    char line[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    api->EvtLogPost(line);
}

}  // namespace

BBMgr_BBM_QIMG::BBMgr_BBM_QIMG(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {
    for (auto& t : m_tableBlk) t[0] = t[1] = BLOCK_UNMAPPED;
}

BBMgr_BBM_QIMG::~BBMgr_BBM_QIMG() { dbgprintf("%s", QimgText::kDtor); }

u32 BBMgr_BBM_QIMG::crc32word(const u8* buf, u32 len) {
    if (len % 4 != 0 || len == 0) return 0xFFFFFFFFu;
    // kCrc32Preloaded shifts left with 0x04C11DB7: its table is the
    // most-significant-bit-first table of the polynomial (entry 1 =
    // 0x04C11DB7), which this word loop indexes from the low byte.
    u32 c = ~GetLE32(buf);
    for (u32 i = 1; i < len / 4; ++i) {
        for (int k = 0; k < 4; ++k) c = kCrc32Preloaded.Entry(c & 0xFFu) ^ (c >> 8);
        c ^= GetLE32(buf + 4 * i);
    }
    return ~c;
}

// ------------------------------------------------------------ set-up

void BBMgr_BBM_QIMG::Initialize() {
    dbgprintf(QimgText::kDbgBuild, __DATE__, __TIME__);
    const u32 sectors = m_mainarea_sz_bytes / 512;
    if (m_dev_blocks > 4 * kTableBytes || m_dev_blocks < 8 || m_mainarea_sz_bytes < kTableBytes ||
        m_mainarea_sz_bytes % 512 != 0 || m_spare_sz_bytes < kTagAt + kDescriptorBytes ||
        m_spare_sz_bytes / sectors < 7 || (u64)m_pages_per_blk * m_mainarea_sz_bytes > kHeadBytes)
        MgrErrorRaisef(553, __LINE__, _BBFileName, QimgText::kGeometry, (unsigned)m_dev_blocks,
                       (unsigned)m_pages_per_blk, (unsigned)m_mainarea_sz_bytes, (unsigned)m_spare_sz_bytes);

    QmpPartitionScheme::Initialize();

    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_bbtBad[d]) {
            m_bbtBad[d].Take(m_api_p, N, __LINE__, _BBFileName, QimgText::kNoMemory);
            for (u32 b = 0; b < N; ++b) m_bbtBad[d][b] = 0;
        }
        if (!m_pageOut[d]) {
            m_pageOut[d].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, QimgText::kNoMemory);
            for (u32 i = 0; i < m_page_sz_bytes; ++i) m_pageOut[d][i] = 0xFF;
        }
        for (HostArray<u8>* t : {&m_WFS0Table[d], &m_WFS1Table[d]}) {
            if (*t) continue;
            std::memset(t->Take(m_api_p, kHeadBytes, __LINE__, _BBFileName, QimgText::kNoMemory), 0, kHeadBytes);
        }
        if (!m_readBuf[d]) m_readBuf[d].Take(m_api_p, 2 * (size_t)m_page_sz_words, __LINE__, _BBFileName, QimgText::kNoMemory);
    }
    if (!m_bbtMarks) {
        m_bbtMarks.Take(m_api_p, N, __LINE__, _BBFileName, QimgText::kNoMemory);
        for (u32 b = 0; b < N; ++b) m_bbtMarks[b] = 0;
    }
}

void BBMgr_BBM_QIMG::SelectionApply() {
    m_parts.LayoutCheck(true);

    // The block-head settings are checked before any selection changes.
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(QimgText::kSettingSwVersion, &m_SwVersion, 0),
        SchemeSetting::Optional(QimgText::kSettingTotalBlocks, &m_TotalBlocks, 0)
            .Range(0, kHeadEntries, QimgText::kTotalBlocksRange),
        SchemeSetting::Optional(QimgText::kSettingHeadPartition, &m_BlockHeadStartPartition, 2)
            .Range(1, QmpPartitionModel::kMaxPartitions - 1, QimgText::kHeadPartitionRange),
    };
    SettingsRead(settings, _BBFileName);
    u32 v = 0;
    if (m_api_p->SFValueGet(QimgText::kSettingSwVersion, &v)) dbgprintf(QimgText::kDbgSwVersion, (unsigned)v);
    if (m_api_p->SFValueGet(QimgText::kSettingTotalBlocks, &v)) dbgprintf(QimgText::kDbgTotalBlocks, (unsigned)v);
    const bool headGiven = m_api_p->SFValueGet(QimgText::kSettingHeadPartition, &v);
    const u32 N = m_dev_blocks;
    for (u32 h = 0; h < 2; ++h) {
        const u32 j = m_BlockHeadStartPartition - 1 + h;  // partition number j + 1
        if (!m_parts.Used(j)) MgrErrorRaisef(553, __LINE__, _BBFileName, QimgText::kHeadPartitionUnused, (unsigned)(j + 1));
        m_headStart[h] = m_parts.Start(j);
        if ((u64)m_headStart[h] + kHeadBlocks + m_TotalBlocks > N)
            MgrErrorRaisef(553, __LINE__, _BBFileName, QimgText::kHeadPastDevice, (unsigned)(j + 1),
                           (unsigned)m_headStart[h]);
    }

    m_parts.DeselectGaps(true, true);
    m_api_p->BlockSelectedSet(1, N - 1, 1);
    m_api_p->BlockSelectedSet(1, N - 2, 1);
    if (headGiven) {
        dbgprintf(QimgText::kDbgHeadPartition, (unsigned)m_BlockHeadStartPartition);
        dbgprintf(QimgText::kDbgHeadStart, (unsigned)m_headStart[0]);
        dbgprintf(QimgText::kDbgHeadTotal, (unsigned)kHeadBlocks);
    }
    for (u32 h = 0; h < 2; ++h)
        for (u32 b = 0; b < kHeadBlocks; ++b) m_api_p->BlockSelectedSet(1, m_headStart[h] + b, 1);
    m_api_p->BlockSelectionCommit();
}

// ------------------------------------------------------------ maps and tables

void BBMgr_BBM_QIMG::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (auto& f : m_bbtFound) f = 0;
}

bool BBMgr_BBM_QIMG::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_tableBlk[d][0] = GETBBTBLOCK(d, m_dev_blocks - 1);
        m_tableBlk[d][1] = GETBBTBLOCK(d, m_dev_blocks - 2);
    }
    mapBBT();
    GenerateBlockHead();
    return false;
}

u32 BBMgr_BBM_QIMG::GETBBTBLOCK(u32 d, u32 logical) {
    const u32 N = m_dev_blocks;
    u32 k;
    if (logical == N - 1)
        k = 1;
    else if (logical == N - 2)
        k = 2;
    else
        MgrErrorRaise(553, __LINE__, _BBFileName, QimgText::kGetBbtBlockRange);
    // The k-th good block from the top of the device.
    const u32 block = TopGoodBlock(m_bad_blk_list[d], m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0, N, k);
    if (block < N - 4 || block == BLOCK_UNMAPPED) {
        char line[96];
        std::snprintf(line, sizeof line, QimgText::kBbtAreaExceeded, (int)d, (int)block);
        m_api_p->EvtLogPost(line);
        m_api_p->SocketFailReport(AlgorithmTypes::PROGRAM, (u8)(1u << d), N - 1, (u16)((N - 5) & 0xFFFFu));
    }
    return block;
}

void BBMgr_BBM_QIMG::mapBBT() {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* bad = m_bbtBad[d].get();
        if (bad == nullptr) {
            dbgprintf("%s", QimgText::kDbgMapBbtFailed);
            continue;
        }
        for (u32 b = 0; b < m_dev_blocks; ++b) bad[b] = 0;
        const u32 n = m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0;
        for (u32 i = 0; i < n; ++i)
            if (m_bad_blk_list[d][i].blk < m_dev_blocks) bad[m_bad_blk_list[d][i].blk] = 1;
    }
}

bool BBMgr_BBM_QIMG::FillBlockHead(u32 d, u32 start, u8* table) {
    const u32* map = m_parts.Map(d);
    std::memset(table, 0, kHeadBytes);
    PutLE32(table, m_SwVersion);
    const u32 base = map ? map[start] : BLOCK_UNMAPPED;
    for (u32 t = 0; t < m_TotalBlocks; ++t) {
        const u32 l = start + kHeadBlocks + t;
        const u32 phys = map ? map[l] : BLOCK_UNMAPPED;
        if (base == BLOCK_UNMAPPED || phys == BLOCK_UNMAPPED) {
            char line[96];
            std::snprintf(line, sizeof line, QimgText::kHeadUnmapped, (int)SocketNumChange(d + 1),
                          (int)(base == BLOCK_UNMAPPED ? start : l));
            m_api_p->EvtLogPost(line);
            m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
            return false;
        }
        PutLE32(table + 4 * (1 + t), phys - base);
    }
    return true;
}

void BBMgr_BBM_QIMG::GenerateBlockHead() {
    dbgprintf(QimgText::kDbgTotal, (int)m_TotalBlocks);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_headOk[d] = false;
        u8* tables[2] = {m_WFS0Table[d].get(), m_WFS1Table[d].get()};
        if (tables[0] == nullptr || tables[1] == nullptr) {
            dbgprintf("%s", QimgText::kDbgHeadFailed);
            continue;
        }
        bool ok = true;
        for (u32 h = 0; h < 2 && ok; ++h) {
            ok = FillBlockHead(d, m_headStart[h], tables[h]);
            if (!ok) break;
            const u32 crc = crc32word(tables[h], kHeadBytes - 4);
            dbgprintf(h == 0 ? QimgText::kDbgWfs0Crc : QimgText::kDbgWfs1Crc, (unsigned)crc);
            PutLE32(tables[h] + kHeadBytes - 4, crc);
        }
        m_headOk[d] = ok;
    }
}

// ------------------------------------------------------------ pages

void BBMgr_BBM_QIMG::SetSpareECC(u8* page) {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    const u32 chunk = m_spare_sz_bytes / sectors;
    for (u32 s = 0; s < sectors; ++s) {
        const u8* sector = page + 512 * s;
        u8* spare = page + m_mainarea_sz_bytes + chunk * s;
        EccGen3(sector, false);
        spare[0] = ecc_gen[0];
        spare[1] = ecc_gen[1];
        spare[2] = ecc_gen[2];
        spare[3] = 0x41;
        spare[4] = 0x46;
        spare[5] = 0x4D;
        spare[6] = (u8)(ByteParity(sector, 256) | (ByteParity(sector + 256, 256) << 1));
    }
}

void BBMgr_BBM_QIMG::SetSpareBBTSignature(u8* page, u32 logical, u32 d) {
    MtdBbtCopy copy;
    if (logical == m_dev_blocks - 1)
        copy = kMtdBbtMain;
    else if (logical == m_dev_blocks - 2)
        copy = kMtdBbtMirror;
    else
        MgrErrorRaise(553, __LINE__, _BBFileName, QimgText::kSignatureRange);
    // Every byte 0xFF, the socket's bitmap and the descriptor.
    if (!MtdBbtBuildPage(page, m_page_sz_bytes, TablePlacement(m_mainarea_sz_bytes), copy, m_bbtBad[d].get(),
                         m_dev_blocks))
        MgrErrorRaisef(553, __LINE__, _BBFileName, QimgText::kGeometry, (unsigned)m_dev_blocks,
                       (unsigned)m_pages_per_blk, (unsigned)m_mainarea_sz_bytes, (unsigned)m_spare_sz_bytes);
}

u8* BBMgr_BBM_QIMG::HeadPage(u32 d, u32 block, u32 page) {
    const u8* table = nullptr;
    if (block >= m_headStart[0] && block < m_headStart[0] + kHeadBlocks)
        table = m_WFS0Table[d].get();
    else
        table = m_WFS1Table[d].get();
    if (!m_headOk[d] || table == nullptr) return nullptr;
    u8* out = m_pageOut[d].get();
    const u32 from = page * m_mainarea_sz_bytes;  // pages x main bytes is at most the table
    std::memcpy(out, table + from, m_mainarea_sz_bytes);
    std::memset(out + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    SetSpareECC(out);
    return out;
}

void BBMgr_BBM_QIMG::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 N = m_dev_blocks;
    if ((block == N - 1 || block == N - 2) && page == 0) {
        mode = DATA_MODE_PER_DUT;
        const u16 active = ::ActiveDUTMaskGet();
        dbgprintf(QimgText::kDbgActive, (int)block, (unsigned)active);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            data[d] = nullptr;
            if (!(active & (1u << d)) || !m_pageOut[d] || !m_bbtBad[d]) continue;
            u8* out = m_pageOut[d].get();
            SetSpareBBTSignature(out, block, d);
            SetSpareECC(out);
            data[d] = out;
        }
        return;
    }
    const bool head0 = block >= m_headStart[0] && block < m_headStart[0] + kHeadBlocks;
    const bool head1 = block >= m_headStart[1] && block < m_headStart[1] + kHeadBlocks;
    if (!head0 && !head1) return;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = HeadPage(d, block, page);
}

// ------------------------------------------------------------ translation

void BBMgr_BBM_QIMG::BlockNumTranslate(u32 logical, u32* phys) {
    m_parts.Translate(logical, phys);
    for (u32 j = 0; j < 2; ++j) {
        if (logical != m_dev_blocks - 1 - j) continue;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = m_tableBlk[d][j];
    }
}

i32 BBMgr_BBM_QIMG::GetPreProgBlock(u32 i, u32* phys) {
    if (i > 1) MgrErrorRaise(553, __LINE__, _BBFileName, QimgText::kPreProgRange);
    const u32 logical = m_dev_blocks - 1 - i;
    BlockNumTranslate(logical, phys);
    char line[96];
    std::snprintf(line, sizeof line, QimgText::kPreProgBlock, (int)logical);
    m_api_p->EvtLogPost(line);
    return (i32)logical;
}

// ------------------------------------------------------------ read-back

int BBMgr_BBM_QIMG::BB_InitialHandleBBMark() {
    m_bbtRound = -1;
    // A scan that ended early leaves no socket taken as found.
    for (auto& f : m_bbtFound) f = 0;
    if (m_bbtMarks)
        for (u32 b = 0; b < m_dev_blocks; ++b) m_bbtMarks[b] = 0;
    return 1;
}

int BBMgr_BBM_QIMG::BB_TableQueryPage(int i, int& block, int& page) {
    if (i < 0 || (u32)i >= kCandidates) return 0;
    block = (int)(m_dev_blocks - 1 - (u32)i);
    page = 0;
    return 1;
}

int BBMgr_BBM_QIMG::BB_TableAnalyzeResult(int i, u16** data) {
    u32 v = 0;
    if (m_api_p->SFValueGet(ImxNfcText::kSettingDebug, &v)) m_debugLevel = v;
    if (i < 0 || (u32)i >= kCandidates) return 0;
    const u32 N = m_dev_blocks;
    const u32 own = N - 1 - (u32)i;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d)) || data == nullptr || data[d] == nullptr || !m_readBuf[d] || !m_bbtMarks) continue;
        // The words as they lie in the controller's memory (big-endian),
        // then the bus width's bytes.
        u8* buf = m_readBuf[d].get();
        for (u32 w = 0; w < m_page_sz_words; ++w) PutBE16(buf + 2 * w, data[d][w]);
        if (FlexmemcpyConvert(buf, buf, m_page_sz_words, 0, m_dev_width_bits, m_page_sz_words) != kByteOrderOk)
            MgrErrorRaise(553, __LINE__, _BBFileName, kMsgFlexmemcpyError);
        BBMgr_SwapEndian(buf, 0, nullptr, 0);

        const u8* tag = buf + m_mainarea_sz_bytes + kTagAt;
        const MtdBbtCopy copy = MtdBbtTagOf(tag);
        const bool found = tag[4] == kMtdBbtVersion &&
                           (copy == kMtdBbtMain || (copy == kMtdBbtMirror && m_bbtFound[d] == 0));
        if (!found) continue;
        const int socket = (int)SocketNumChange(d + 1);
        if (m_debugLevel > 1) Post(m_api_p, QimgText::kSignatureFound, socket, (int)own, i);
        const u32 tableBytes = N / 4 < m_mainarea_sz_bytes ? N / 4 : m_mainarea_sz_bytes;
        for (u32 b = 0; b < 4 * tableBytes; ++b) {
            if (!MtdBbtIsBad(buf, tableBytes, b)) continue;
            if (b != own) {
                m_bbtMarks[b] = (u8)(m_bbtMarks[b] | (1u << d));
                continue;
            }
            // The table's own block is never listed bad.
            if (m_debugLevel == 0) continue;
            const u32 on = m_debugLevel == 1 ? 0 : 1;
            if (on)
                Post(m_api_p, QimgText::kOwnMarkEnable, socket, (int)b, i);
            else
                Post(m_api_p, QimgText::kOwnMarkDisable, socket, (int)b, i);
            m_api_p->BlockSelectedSet(0, b, on);
            m_api_p->BlockSelectedSet(1, b, on);
            m_api_p->BlockSelectionCommit();
        }
        m_bbtFound[d] = own;
        m_bbtRound = i;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if ((active & (1u << d)) && m_bbtFound[d] == 0) return 1;
    return 0;
}

bool BBMgr_BBM_QIMG::BB_GetBadBlockInfo(u8* blockMaskMap) {
    if (m_bbtRound < 0 || blockMaskMap == nullptr || !m_bbtMarks) return false;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!(active & (1u << d)) || m_bbtFound[d] != 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, QimgText::kMixed, (unsigned)m_bbtRound);
        m_api_p->EvtLogPost(line);
        m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0x4242, 1);
    }
    for (u32 b = 0; b < m_dev_blocks; ++b) blockMaskMap[b] = m_bbtMarks[b];
    return true;
}
