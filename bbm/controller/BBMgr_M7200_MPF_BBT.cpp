// "M7200 Multiple Partition style": up to 16 partitions given in blocks by
// the SMP partition settings ("SMP Partition <n> Start", "... End", "...
// Length", all required), placed by the QMP partition model (skip placement
// per partition and socket, the gaps deselected), and the target's bad-block
// table in logical block N - 1, which each socket keeps on its highest good
// block among the top four:
//
//   page 0: the signature page, the same on every socket: 0xFF with byte 3
//           0x00 and bytes 28..31 BB BB AC AC;
//   page 1: the socket's table page: entry of block b at 519 (b / 256) +
//           2 (b mod 256), FF 3F for a bad block and FF FF for a good one,
//           BB BB AC AC at 2084;
//
// both as one 2112-byte stream of four 519-byte sectors (512 data bytes and
// 7 parity bytes) and a 29-byte tail with its 7 parity bytes at 2105. The
// parity is BCH t = 4 over GF(2^13), the bytes most significant bit first,
// the 52 parity bits from the highest degree down and four zero bits. On a
// 16-bit bus both pages go out with the bytes of every pair exchanged. A
// socket fails with four bad blocks in a row, with a bad block beyond the
// table's 1024 entries, with its top four blocks bad, or when its table
// block also holds an image block. Pages are 2048 + 64 bytes.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BCH.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "bbm/mpf/bch_ecc.h"
#include "ose.h"

class BBMgr_M7200_MPF_BBT : public QmpPartitionScheme {
public:
    static constexpr u32 kPageBytes = 2112;
    static constexpr u32 kSectorBytes = 512;
    static constexpr u32 kParityBytes = 7;
    static constexpr u32 kSectors = 4;
    static constexpr u32 kTailAt = kSectors * (kSectorBytes + kParityBytes);  // 2076
    static constexpr u32 kTailBytes = kPageBytes - kParityBytes - kTailAt;     // 29
    static constexpr u32 kTableEntries = kSectors * kSectorBytes / 2;          // 1024
    static constexpr u32 kTopBlocks = 4;

    explicit BBMgr_M7200_MPF_BBT(const BB_SCHEME_ARGS& a);
    ~BBMgr_M7200_MPF_BBT() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

    // 7 parity bytes of data[0..length-1] into out.
    static void CalculateECC(u8* out, const u8* data, u32 length);
    // The four sector parities and the tail parity of a 2112-byte page.
    static void MakeSpare(u8* page);

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override;

private:
    void MapBlocks();
    // DUT d's table page; false when a bad block lies beyond its entries.
    bool TablePageBuild(u32 d);
    // DUT d's table block, or BLOCK_UNMAPPED (the socket failed).
    u32 TableBlockChoose(u32 d);
    void SocketFail(u32 d, const char* line);
    void SwapPairs(u8* page) const;

    HeapArray<u8> m_signature;
    HeapArray<u8> m_table[MAX_SOCKET_NUM];
    bool m_table_ready[MAX_SOCKET_NUM] = {false, false, false, false};
    u32 m_table_block[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_M7200_MPF_BBT, 117, "M7200 Multiple Partition style", "..\\BBMgr_M7200_MPF_BBT")

namespace {

const PartitionMaps::PartitionSettings kSmpBlocks{SmpText::kSettingStart, SmpText::kSettingEnd, SmpText::kSettingLength,
                                                  PartitionMaps::PartitionUnits::kBlocks};
const u32 kMarkAt = 2084;  // BB BB AC AC of the table page

void PutMark(u8* at) {
    at[0] = 0xBB;
    at[1] = 0xBB;
    at[2] = 0xAC;
    at[3] = 0xAC;
}

}  // namespace

BBMgr_M7200_MPF_BBT::BBMgr_M7200_MPF_BBT(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt) {
    m_setting_names = &kSmpBlocks;
    for (u32& b : m_table_block) b = BLOCK_UNMAPPED;
    dbgprintf("%s", M7200Text::kCtor);
}

BBMgr_M7200_MPF_BBT::~BBMgr_M7200_MPF_BBT() { dbgprintf("%s", M7200Text::kDtor); }

void BBMgr_M7200_MPF_BBT::CalculateECC(u8* out, const u8* data, u32 length) {
    BchM13(4)->Encode(data, length, kBchMsbFirst, 0, BchPacking{false, false, true}, out, kParityBytes);
}

void BBMgr_M7200_MPF_BBT::MakeSpare(u8* page) {
    for (u32 k = 0; k < kSectors; ++k) {
        u8* sector = page + (kSectorBytes + kParityBytes) * k;
        CalculateECC(sector + kSectorBytes, sector, kSectorBytes);
    }
    CalculateECC(page + kTailAt + kTailBytes, page + kTailAt, kTailBytes);
}

void BBMgr_M7200_MPF_BBT::SwapPairs(u8* page) const {
    if (m_dev_word_size != 2) return;
    for (u32 k = 0; k + 1 < kPageBytes; k += 2) {
        const u8 t = page[k];
        page[k] = page[k + 1];
        page[k + 1] = t;
    }
}

void BBMgr_M7200_MPF_BBT::Initialize() {
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64)
        MgrErrorRaisef(552, __LINE__, _BBFileName, M7200Text::kPageSize, (unsigned)m_mainarea_sz_bytes,
                       (unsigned)m_spare_sz_bytes);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_table_ready[d] = false;
        m_table_block[d] = BLOCK_UNMAPPED;
    }
    QmpPartitionScheme::Initialize();
    dbgprintf("%s", M7200Text::kInit);

    // Built afresh on every initialisation, so its bytes are exchanged once.
    dbgprintf("%s", M7200Text::kWriteFirst);
    if (!m_signature) m_signature = HeapTake<u8>(m_api_p, kPageBytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    u8* sig = m_signature.get();
    for (u32 k = 0; k < kPageBytes; ++k) sig[k] = 0xFF;
    sig[3] = 0x00;
    PutMark(sig + 28);
    MakeSpare(sig);
    SwapPairs(sig);

    for (auto& t : m_table)
        if (!t) t = HeapTake<u8>(m_api_p, kPageBytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    dbgprintf("%s", M7200Text::kWriteSecond);
}

void BBMgr_M7200_MPF_BBT::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
    m_api_p->BlockSelectedSet(1, m_dev_blocks - 1, true);
    m_api_p->BlockSelectionCommit();
}

void BBMgr_M7200_MPF_BBT::SpecialMarkPrepare() { QmpSpecialMarkTake(m_spare_sz_words * m_dev_word_size); }

void BBMgr_M7200_MPF_BBT::BlockNumTranslate(u32 logical, u32* phys) {
    QmpPartitionScheme::BlockNumTranslate(logical, phys);
    if (logical == m_dev_blocks - 1)
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = m_table_block[d];
}

void BBMgr_M7200_MPF_BBT::SocketFail(u32 d, const char* line) {
    m_api_p->EvtLogPost(line);
    m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool BBMgr_M7200_MPF_BBT::BadBlocksReadNotify() {
    dbgprintf("%s", M7200Text::kNotify);
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 listed = list ? m_bad_blk_listed[d] : 0;
        u32 run = 0;
        for (u32 i = 1; i < listed; ++i) {
            run = list[i].blk == list[i - 1].blk + 1 ? run + 1 : 0;
            if (run < 3) continue;
            char line[96];
            std::snprintf(line, sizeof line, M7200Text::kFourStraight, (int)SocketNumChange(d + 1));
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
            break;
        }
    }
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_M7200_MPF_BBT::MapBlocks() {
    dbgprintf("%s", M7200Text::kMapBlocks);
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_table_ready[d] = TablePageBuild(d);
        m_table_block[d] = m_table_ready[d] ? TableBlockChoose(d) : BLOCK_UNMAPPED;
        if (m_table_block[d] == BLOCK_UNMAPPED) m_table_ready[d] = false;
    }
}

bool BBMgr_M7200_MPF_BBT::TablePageBuild(u32 d) {
    const BadBlkTable* list = m_bad_blk_list[d];
    const u32 listed = list ? m_bad_blk_listed[d] : 0;
    // The list is ascending: its last entry is the highest bad block.
    if (listed > 0 && list[listed - 1].blk >= kTableEntries) {
        u32 i = 0;
        while (list[i].blk < kTableEntries) ++i;
        char line[128];
        std::snprintf(line, sizeof line, M7200Text::kBadBeyondTable, (int)list[i].blk, (int)SocketNumChange(d + 1),
                      (int)kTableEntries);
        SocketFail(d, line);
        return false;
    }
    u8* page = m_table[d].get();
    for (u32 k = 0; k < kPageBytes; ++k) page[k] = 0xFF;
    PutMark(page + kMarkAt);
    for (u32 i = 0; i < listed; ++i) {
        const u32 b = list[i].blk;
        page[(kSectorBytes + kParityBytes) * (b / 256) + 2 * (b % 256) + 1] = 0x3F;
    }
    dbgprintf("%s", M7200Text::kMakeSpare);
    MakeSpare(page);
    SwapPairs(page);
    return true;
}

u32 BBMgr_M7200_MPF_BBT::TableBlockChoose(u32 d) {
    const u32 N = m_dev_blocks;
    const int skt = (int)SocketNumChange(d + 1);
    char line[128];
    const u32 c = TopGoodBlock(m_bad_blk_list[d], m_bad_blk_listed[d], N, 1);
    if (c == BLOCK_UNMAPPED || c + kTopBlocks < N) {
        std::snprintf(line, sizeof line, M7200Text::kNoTableBlock, skt);
        SocketFail(d, line);
        return BLOCK_UNMAPPED;
    }
    // No image block of the socket may sit on it.
    const u32* map = m_parts.Map(d);
    for (u32 j = 0; j < QmpPartitionModel::kMaxPartitions && map; ++j) {
        if (!m_parts.Used(j)) continue;
        const u64 past = (u64)m_parts.Start(j) + m_parts.Length(j);
        for (u64 l = m_parts.Start(j); l < past && l < N - 1; ++l) {
            if (map[l] != c) continue;
            std::snprintf(line, sizeof line, M7200Text::kTableBlockTaken, (int)c, skt, (int)l);
            SocketFail(d, line);
            return BLOCK_UNMAPPED;
        }
    }
    return c;
}

void BBMgr_M7200_MPF_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != m_dev_blocks - 1 || page > 1) return;
    if (page == 0) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_signature.get();
        dbgprintf("%s", M7200Text::kFirstPage);
        return;
    }
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_table_ready[d] ? m_table[d].get() : nullptr;
    dbgprintf("%s", M7200Text::kSecondPage);
}
