// "Multiple Partition Uboot": "Generic Multiple Partition" with a Linux-MTD
// flash bad-block table (MtdBbtPage) on every socket: the main copy ("Bbt0")
// in page 0 of the device's last block and the mirror ("1tbB") in page 0 of
// the block before it, two bits per block (00 for the socket's reported bad
// blocks), each 512-byte sector protected by NfcRs9Ecc in the controller's
// sector layout (NfcSectorLayout of 528-byte sectors). The other pages of
// the two table blocks are blank. A bad block among the last four blocks of
// a socket fails that socket. Power-on mark check by page: a block is bad on
// a socket when page 0 differs from 0xFF at bytes 512, 517 and 2048 alike.
// Fixed to 8-bit pages of 2048 + 64 bytes.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "bbm/mpf/PageGeometry.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    // Page bytes the compare positions of the mark check refer to.
    static constexpr u32 kPageBytes = 2112;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSpareBytes = 64;
    static constexpr u32 kCmpPos[3] = {512, 517, 2048};

    explicit BBMgr_MPF_Uboot(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    // The two table blocks translate to themselves; the others by the maps.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int i, int block, int& page, u16* cmpData, u16* cmpMask) override;
    int BB_MarkAnalyzePageResult(int i, int block, u16* result) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;

private:
    // The blank page for every socket (DATA_MODE_COMMON).
    void GetBlankPage(DATA_MODE_E& mode, u8** data);
    // Table copy `type` (1 main, 2 mirror) of every socket, as written
    // (DATA_MODE_PER_DUT).
    void GetBBTable(int type, DATA_MODE_E& mode, u8** data);
    // The main + spare view of one socket's table page: 0xFF, the
    // descriptor of `type` at the start of the spare area, 00 for each of
    // the count listed bad blocks.
    void GenerateBBTable(int type, u8* page, const BadBlkTable* list, int count);
    // The sector parity of the view, then the view rearranged into the
    // sector layout, in place.
    void InsertECCInPage(u8* page);
    void RearrangePageBuffer(u8* page);

    HeapArray<u8> m_blank;                   // page bytes of 0xFF
    HeapArray<u8> m_table[MAX_SOCKET_NUM];  // page bytes each
    HeapArray<u8> m_view;                    // scratch for the rearrangement
    HeapArray<u16> m_cmp_data;               // page bytes entries
    HeapArray<u16> m_cmp_mask;               // page bytes entries
    HeapArray<u8> m_blk_masks;               // one byte of DUT bits per device block
    HeapArray<u8> m_bad_flags;               // one flag per device block (table building)
};

BB_SCHEME_UNIT(BBMgr_MPF_Uboot, 184, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot")

namespace {
// Expected value and compare mask of every page byte in the mark check. A
// set mask bit is not compared: the three positions compare the data byte
// of the 8-bit bus word (the bus compare mask), the others are not used.
const u16 kCmpData = 0x00FF;
const u16 kCmpMaskOther = 0x00FF;
const u16 kCmpMaskAtPos = 0xFF00;
}  // namespace

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(const BB_SCHEME_ARGS& a) : BBMgr_GenericMPF(a) {
    // No memory raises 553 with UbootText::kNoMemory as the file name and
    // no message.
    auto take8 = [this](size_t n) { return HeapTake<u8>(m_api_p, n, __LINE__, UbootText::kNoMemory, nullptr); };
    auto take16 = [this](size_t n) { return HeapTake<u16>(m_api_p, n, __LINE__, UbootText::kNoMemory, nullptr); };
    m_blank = take8(kPageBytes);
    for (auto& t : m_table) t = take8(kPageBytes);
    m_view = take8(kPageBytes);
    m_cmp_data = take16(kPageBytes);
    m_cmp_mask = take16(kPageBytes);
    m_blk_masks = take8(a.dev_blocks);
    m_bad_flags = take8(a.dev_blocks);

    for (u32 i = 0; i < kPageBytes; ++i) {
        m_blank[i] = 0xFF;
        m_cmp_data[i] = kCmpData;
        m_cmp_mask[i] = kCmpMaskOther;
    }
    for (u32 p : kCmpPos) m_cmp_mask[p] = kCmpMaskAtPos;
    for (u32 b = 0; b < a.dev_blocks; ++b) m_blk_masks[b] = 0;
}

void BBMgr_MPF_Uboot::Initialize() {
    // The table page, its sector layout and the compare positions are those
    // of this one page geometry.
    if (!IsPage2048Plus64x8(m_dev_word_size, m_mainarea_sz_words, m_spare_sz_words))
        MgrErrorRaise(553, __LINE__, _BBFileName, MpfPageText::kOnly2048Plus64);
    BBMgr_GenericMPF::Initialize();
    if (m_dev_blocks / 4 > m_mainarea_sz_words * m_dev_word_size)
        MgrErrorRaise(553, __LINE__, UbootText::kTableTooLarge, nullptr);
    m_api_p->BlockSelectedSet(1, m_dev_blocks - 2, true);
    m_api_p->BlockSelectionCommit();
    m_api_p->BlockSelectedSet(1, m_dev_blocks - 1, true);
    m_api_p->BlockSelectionCommit();
}

void BBMgr_MPF_Uboot::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical + 2 >= m_dev_blocks && logical < m_dev_blocks) {
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = logical;
        return;
    }
    BBMgr_GenericMPF::BlockNumTranslate(logical, phys);
}

void BBMgr_MPF_Uboot::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block + 2 < m_dev_blocks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    } else if (page != 0) {
        GetBlankPage(mode, data);
    } else {
        GetBBTable((int)(m_dev_blocks - block), mode, data);
    }
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_COMMON;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_blank.get();
}

void BBMgr_MPF_Uboot::GetBBTable(int type, DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        GenerateBBTable(type, m_table[d].get(), m_bad_blk_list[d], m_bad_blk_list[d] ? (int)m_bad_blk_listed[d] : 0);
        data[d] = m_table[d].get();
    }
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) InsertECCInPage(data[d]);
}

void BBMgr_MPF_Uboot::GenerateBBTable(int type, u8* page, const BadBlkTable* list, int count) {
    const MtdBbtCopy copy = (type == kMtdBbtMain || type == kMtdBbtMirror) ? (MtdBbtCopy)type : kMtdBbtNone;
    for (u32 b = 0; b < m_dev_blocks; ++b) m_bad_flags[b] = 0;
    for (int i = 0; i < count; ++i)
        if (list[i].blk < m_dev_blocks) m_bad_flags[list[i].blk] = 1;
    // The table fills the main area, the descriptor opens the spare area;
    // Initialize made sure that every block has its bits in the main area.
    if (!MtdBbtBuildPage(page, kPageBytes, MtdBbtSpareTagPlacement(kMainBytes), copy, m_bad_flags.get(),
                         m_dev_blocks))
        for (u32 i = 0; i < kPageBytes; ++i) page[i] = 0xFF;
}

void BBMgr_MPF_Uboot::InsertECCInPage(u8* page) {
    NfcRs9InsertPageEcc(page, kMainBytes, kSpareBytes);
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(u8* page) {
    for (u32 i = 0; i < kPageBytes; ++i) m_view[i] = page[i];
    NfcSectorInterleave(m_view.get(), page, kMainBytes, kSpareBytes);
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    const bool stop = BBMgr_GenericMPF::BadBlocksReadNotify();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        for (u32 i = 0; i < n; ++i) {
            if (list[i].blk + 4 < m_dev_blocks) continue;
            char line[96];
            std::snprintf(line, sizeof line, UbootText::kTableAreaBad, (int)d, (int)list[i].blk);
            m_api_p->EvtLogPost(line);
            m_api_p->SocketFailReport(AlgorithmTypes::BB_SCAN, (u8)(1u << d), 0, 0);
            break;
        }
    }
    return stop;
}

int BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_blk_masks[b] = 0;
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int i, int, int& page, u16* cmpData, u16* cmpMask) {
    page = i;
    for (u32 k = 0; k < kPageBytes; ++k) {
        cmpData[k] = m_cmp_data[k];
        cmpMask[k] = m_cmp_mask[k];
    }
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, u16* result) {
    const u16 bad = (u16)(result[kCmpPos[0]] & result[kCmpPos[1]] & result[kCmpPos[2]]);
    if (bad != 0 && block >= 0 && (u32)block < m_dev_blocks) m_blk_masks[(u32)block] = (u8)bad;
    return 0;
}

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(u8* blockMaskMap) {
    for (u32 b = 0; b < m_dev_blocks; ++b) blockMaskMap[b] = m_blk_masks[b];
    return true;
}
