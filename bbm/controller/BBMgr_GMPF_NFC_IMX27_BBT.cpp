// "Generic MPF IMX27 BBT": the i.MX NFC frame with the bad-block tables
// generated per socket from its own bad blocks: a main copy "Bbt0" for
// logical block N - 1 and a mirror "1tbB" for logical block N - 2, placed
// on the two highest good blocks among the top four of the chip (the main
// table on the higher one). Every partition is an ordinary skip partition
// and must end at or below N - 5. The table page is the frame's
// Hamming-coded page over a page of 0xFF: 2-bit entries from byte 0, the
// tag at T (T = main-area words / 4), the codes at T + 6 and T + 9; pages 1
// and up of the table blocks are left unprogrammed. Both table blocks are
// programmed ahead of the others. The table holds 4T blocks.
//
// The read-back takes a main tag always and a mirror tag only on a socket
// without a table yet, and stops once every active socket has one; the
// found tables are forgotten only with a new set of chips.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/PartitionMaps.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxNfcFrame.h"
#include "bbm/mpf/MtdBbtPage.h"

class BBMgr_GMPF_NFC_IMX27_BBT : public ImxNfcFrame {
public:
    explicit BBMgr_GMPF_NFC_IMX27_BBT(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    u32 GetNumBlocksPreProg() override { return 2; }

protected:
    u32 TableEntries() const override { return m_mainarea_sz_words; }
    u32 TableByteOffset(u32 j) const override { return j; }
    bool TagAccepted(const u8* page) const override;
    bool TagAcceptedOn(u32 d, const u8* page) const override;
    int ReadOn(int i) const override;
    bool TablesClearedPerScan() const override { return false; }
    void SelectionApply() override;
    bool LastPartitionHoldsTable() const override { return false; }
    void AfterMap(u32 d) override;
    void DebugRefresh() override { DebugReadKeep(); }
    const char* PreProgText() const override { return ImxNfcText::kPreProg173; }
    void PostSearching(int i) override { HammingPostSearching(i); }
    void PostSignature(u32 d, int i) override { HammingPostSignature(d, i); }
    void PostOwnBlockBad(u32 d, u32 b, int i, u32, bool enable) override { HammingPostOwnBlockBad(d, b, i, enable); }
    void PrintMappedBlocks(u32) override {}

private:
    static constexpr u32 kTopBlocks = 4;
    u32 TagOffset() const { return m_mainarea_sz_words / 4; }
    MtdBbtCopy TagAt(const u8* page) const;
};

BB_SCHEME_UNIT(BBMgr_GMPF_NFC_IMX27_BBT, 270, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT")

BBMgr_GMPF_NFC_IMX27_BBT::BBMgr_GMPF_NFC_IMX27_BBT(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{false, false}, ImxNfcText::kMallocFailed) {}

void BBMgr_GMPF_NFC_IMX27_BBT::Initialize() {
    Post(ImxNfcText::kBuilt270, __DATE__, __TIME__);
    ImxNfcFrame::Initialize();
}

void BBMgr_GMPF_NFC_IMX27_BBT::NewDevicesNotify() {
    ImxNfcFrame::NewDevicesNotify();
    TableBlocksClear();
}

void BBMgr_GMPF_NFC_IMX27_BBT::SelectionApply() {
    // The top four blocks belong to the tables.
    if (m_max_partitions > 0) {
        const u32 end = Partitions().End(m_max_partitions - 1);
        if (m_dev_blocks < kTopBlocks + 1 || end > m_dev_blocks - kTopBlocks - 1)
            MgrErrorRaise(553, __LINE__, _BBFileName, ImxNfcText::kNoBlocksForBbts);
    }
    PartitionsSelect();
    m_api_p->BlockSelectedSet(1, m_dev_blocks - 1, true);
    m_api_p->BlockSelectedSet(1, m_dev_blocks - 2, true);
    m_api_p->BlockSelectionCommit();
}

void BBMgr_GMPF_NFC_IMX27_BBT::AfterMap(u32 d) {
    const int skt = (int)SocketNumChange(d + 1);
    const u32 top = m_dev_blocks - 1;
    u32 found[2] = {BLOCK_UNMAPPED, BLOCK_UNMAPPED};
    u32 good = 0;
    if (m_dev_blocks > kTopBlocks)
        for (u32 k = 1; k <= 2; ++k) {
            const u32 b = TopGoodBlock(m_bad_blk_list[d], Listed(d), m_dev_blocks, k);
            if (b == BLOCK_UNMAPPED || b + kTopBlocks < m_dev_blocks) break;
            found[good++] = b;
        }
    if (good < 2) {
        MapSet(d, top, BLOCK_UNMAPPED);
        MapSet(d, top - 1, BLOCK_UNMAPPED);
        Post(ImxNfcText::kTooManyBadInBbts, (int)(kTopBlocks - good), skt);
        SocketFail(d, kTopBlocks - good, 0x5555);
        return;
    }
    // A table never goes onto a block that carries image data.
    const PartitionMaps& p = Partitions();
    const u32* map = Map(d);
    for (u32 j = 0; j < m_max_partitions; ++j) {
        if (!p.Used(j)) continue;
        for (u32 l = p.Start(j), n = 0; n < p.Length(j) && l < top - 1; ++l, ++n) {
            if (map[l] != found[0] && map[l] != found[1]) continue;
            Post(ImxNfcText::kBbtOnImageBlock, (int)map[l], skt, (int)l);
            SocketFail(d, map[l], 1);
            MapSet(d, top, BLOCK_UNMAPPED);
            MapSet(d, top - 1, BLOCK_UNMAPPED);
            return;
        }
    }
    MapSet(d, top, found[0]);
    MapSet(d, top - 1, found[1]);
    Post(ImxNfcText::kBbtsMapped, skt, (int)top, (int)found[0], (int)(top - 1), (int)found[1]);
}

MtdBbtCopy BBMgr_GMPF_NFC_IMX27_BBT::TagAt(const u8* page) const {
    const u8* at = page + TagOffset();
    if (at[4] != kMtdBbtVersion || at[5] != 0xFF) return kMtdBbtNone;
    return MtdBbtTagOf(at);
}

bool BBMgr_GMPF_NFC_IMX27_BBT::TagAccepted(const u8* page) const { return TagAt(page) != kMtdBbtNone; }

bool BBMgr_GMPF_NFC_IMX27_BBT::TagAcceptedOn(u32 d, const u8* page) const {
    const MtdBbtCopy c = TagAt(page);
    return c == kMtdBbtMain || (c == kMtdBbtMirror && TableBlock(d) == 0);
}

int BBMgr_GMPF_NFC_IMX27_BBT::ReadOn(int i) const {
    if (i < 0 || i >= (int)kTablePages) return 0;
    const u16 active = ::ActiveDUTMaskGet();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if ((active & (1u << d)) && TableBlock(d) == 0) return 1;
    return 0;
}

void BBMgr_GMPF_NFC_IMX27_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                           ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != m_dev_blocks - 1 && block != m_dev_blocks - 2) return;
    if (page != 0) {
        data[0] = nullptr;  // pages 1 and up stay erased
        return;
    }
    const MtdBbtCopy copy = block == m_dev_blocks - 1 ? kMtdBbtMain : kMtdBbtMirror;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = m_page[d].get();
        for (u32 k = 0; k < m_page_sz_bytes; ++k) buf[k] = 0xFF;
        HammingTablePage(d, buf, copy);
        data[d] = buf;
    }
}
