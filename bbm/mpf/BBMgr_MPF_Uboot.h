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
#pragma once

#include <memory>

#include "bbm/mpf/BBMgr_GenericMPF.h"

namespace UbootText {
inline constexpr char kTableTooLarge[] = "Bad block manager does not support creating tables larger than 1 page.";
inline constexpr char kNoMemory[] = "Not Enough Available memory.";
inline constexpr char kTableAreaBad[] = "Device failed due to bad block in table area: skt:%d blkNum:%d";
}  // namespace UbootText

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    // Page bytes the compare positions of the mark check refer to.
    static constexpr u32 kPageBytes = 2112;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSpareBytes = 64;
    static constexpr u32 kCmpPos[3] = {512, 517, 2048};

    BBMgr_MPF_Uboot(const BB_SCHEME_ARGS& a);
    ~BBMgr_MPF_Uboot() override;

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

    // The blank page for every socket (DATA_MODE_COMMON).
    virtual void GetBlankPage(DATA_MODE_E& mode, u8** data);
    // Table copy `type` (1 main, 2 mirror) of every socket, as written
    // (DATA_MODE_PER_DUT).
    virtual void GetBBTable(int type, DATA_MODE_E& mode, u8** data);
    // The main + spare view of one socket's table page: 0xFF, the
    // descriptor of `type` at the start of the spare area, 00 for each of
    // the count listed bad blocks.
    virtual void GenerateBBTable(int type, u8* page, const BadBlkTable* list, int count);
    // The sector parity of the view, then the view rearranged into the
    // sector layout, in place.
    virtual void InsertECCInPage(u8* page);
    virtual void RearrangePageBuffer(u8* page);

private:
    std::unique_ptr<u8[]> m_blank;               // page bytes of 0xFF
    std::unique_ptr<u8[]> m_table[MAX_SOCKET_NUM];  // page bytes each
    std::unique_ptr<u8[]> m_view;                // scratch for the rearrangement
    std::unique_ptr<u16[]> m_cmp_data;           // page bytes entries
    std::unique_ptr<u16[]> m_cmp_mask;           // page bytes entries
    std::unique_ptr<u8[]> m_blk_masks;           // one byte of DUT bits per device block
    std::unique_ptr<u8[]> m_bad_flags;           // one flag per device block (table building)
};
