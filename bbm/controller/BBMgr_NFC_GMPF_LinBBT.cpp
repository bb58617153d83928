// "Multi-Partition w NFC an BBT": up to 16 QMP partitions ("QMP Partition
// <n> Start", "... End", "... Length", all required) with the skip placement
// per partition and socket, only the image part of each partition selected
// for the data operations, and the last used partition as the table area:
// page 0 of each of its blocks carries the socket's Linux-MTD-style table
// (two bits per block, 00 bad) in bytes 0..511, "Bbt0" 01 FF FF at 512..518
// and the i.MX NFC Reed-Solomon parity of bytes 0..518 at 519..527; the rest
// of the page is 0xFF. On a 16-bit bus the tag's bytes are written pairwise
// exchanged (62 42 30 74 FF 01 FF), the table as it is. With one used
// partition no table is written. The table holds blocks 0..2047: a socket
// with a bad block beyond it fails. Bad blocks are filled with zeros; reads
// compare against the image.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "bbm/SpecialMark.h"
#include "ose.h"

class BBMgr_NFC_GMPF_LinBBT : public QmpPartitionScheme {
public:
    static constexpr u32 kTableBytes = 512;
    static constexpr u32 kTableEntries = 4 * kTableBytes;
    static constexpr u32 kTagAt = 512;
    static constexpr u32 kParityAt = 519;
    static constexpr u32 kSectorBytes = 528;

    explicit BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_ARGS& a);
    ~BBMgr_NFC_GMPF_LinBBT() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool FillBadBlocksWithZeros() override { return true; }

    // The first block of the table area (N: no table).
    u32 TableStart() const { return m_table_start; }

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override;

private:
    // DUT d's table page; false when one of its bad blocks lies beyond the
    // table (the socket fails).
    bool TableBuild(u32 d);

    u32 m_table_start;
    HostArray<u8> m_page[MAX_SOCKET_NUM];
    HeapArray<u8> m_flags;  // kTableEntries: 1 = bad on the socket being built
    bool m_page_ready[MAX_SOCKET_NUM] = {false, false, false, false};
};

BB_SCHEME_UNIT(BBMgr_NFC_GMPF_LinBBT, 160, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT")

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, NfcLinBbtText::kNotEnoughBlocks), m_table_start(a.dev_blocks) {
    // The mark program is fixed by the bus width.
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        MgrErrorRaise(553, __LINE__, _BBFileName, SpecialMarkText::kBadDataWidth);
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() { dbgprintf("%s", NfcLinBbtText::kDtor); }

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
    if (m_page_sz_bytes < kSectorBytes)
        MgrErrorRaisef(552, __LINE__, _BBFileName, NfcLinBbtText::kPageTooSmall, (unsigned)m_page_sz_bytes);
    for (bool& r : m_page_ready) r = false;
    QmpPartitionScheme::Initialize();
    for (auto& p : m_page)
        if (!p) p.Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, NfcLinBbtText::kNoMemory);
    if (!m_flags) m_flags = HeapTake<u8>(m_api_p, kTableEntries, __LINE__, _BBFileName, NfcLinBbtText::kNoMemory);
}

void BBMgr_NFC_GMPF_LinBBT::SelectionApply() {
    m_parts.ImageRangesCheck();
    m_parts.LayoutCheck(false);
    m_parts.SelectImageOnly();
    m_api_p->BlockSelectionCommit();

    // The last used partition holds the tables, unless it is the first.
    m_table_start = m_dev_blocks;
    for (u32 j = QmpPartitionModel::kMaxPartitions; j-- > 0;) {
        if (!m_parts.Used(j)) continue;
        if (m_parts.Start(j) != m_parts.Start(0)) m_table_start = m_parts.Start(j);
        break;
    }
}

void BBMgr_NFC_GMPF_LinBBT::SpecialMarkPrepare() {
    if (m_special_mark) return;
    m_special_mark.Take(m_api_p, SpecialBBMarkDescriptor::kEntries, __LINE__, _BBFileName, NfcLinBbtText::kNoMemory);
    NfcMpfSpecialMarkFill(m_special_mark.get(), m_dev_word_size);
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
    dbgprintf("%s", NfcLinBbtText::kNotify);
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    dbgprintf("%s", NfcLinBbtText::kNotifyBuild);
    bool stop = false;
    char line[128];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_page_ready[d] = false;
        const u32 listed = m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0;
        const int skt = (int)SocketNumChange(d + 1);
        if (listed > m_blk_bad_max) {
            std::snprintf(line, sizeof line, NfcLinBbtText::kTooManyBad, (int)listed, skt, (int)m_blk_bad_max);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
            continue;
        }
        if (!m_page[d]) continue;
        if (TableBuild(d)) {
            m_page_ready[d] = true;
            continue;
        }
        // Only a table area needs the entries.
        if (m_table_start >= m_dev_blocks) continue;
        const u32 beyond = listed ? m_bad_blk_list[d][listed - 1].blk : 0;
        std::snprintf(line, sizeof line, ImxNfcText::kBadBeyondTable, (int)beyond, skt, (int)kTableEntries);
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
    }
    dbgprintf("%s", NfcLinBbtText::kCallMapBlocks);
    dbgprintf("%s", NfcLinBbtText::kMapBlocks);
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return stop;
}

bool BBMgr_NFC_GMPF_LinBBT::TableBuild(u32 d) {
    const u32 listed = m_bad_blk_listed[d];
    // The list is ascending: its last entry is the highest bad block.
    if (listed > 0 && m_bad_blk_list[d][listed - 1].blk >= kTableEntries) return false;
    for (u32 b = 0; b < kTableEntries; ++b) m_flags[b] = 0;
    for (u32 i = 0; i < listed; ++i) m_flags[m_bad_blk_list[d][i].blk] = 1;

    u8* page = m_page[d].get();
    const MtdBbtPlacement where{0, kTableBytes, kTagAt, 7};
    const u32 blocks = m_dev_blocks < kTableEntries ? m_dev_blocks : kTableEntries;
    if (!MtdBbtBuildPage(page, m_page_sz_bytes, where, kMtdBbtMain, m_flags.get(), blocks)) return false;
    // A 16-bit bus reads the tag word by word.
    if (m_dev_word_size == 2)
        for (u32 k = kTagAt; k + 1 < kTagAt + 6; k += 2) {
            const u8 t = page[k];
            page[k] = page[k + 1];
            page[k + 1] = t;
        }
    NfcRs9Ecc(page, page + kParityAt);
    dbgprintf(NfcLinBbtText::kEccFor, (int)SocketNumChange(d + 1));
    for (u32 k = 0; k < 9; ++k) dbgprintf(NfcLinBbtText::kEccByte, (unsigned)page[kParityAt + k]);
    return true;
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block < m_table_start || page != 0) return;
    dbgprintf(NfcLinBbtText::kLocation, (int)block, (int)page);
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_page_ready[d] ? m_page[d].get() : nullptr;
}
