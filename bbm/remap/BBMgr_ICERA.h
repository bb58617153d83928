// "BBM ICERA": header copies at the start of the chip, then the boot-code
// copies and up to five file-system partitions, each region mapped by the
// skip rule from its own start.
//
//   logical 0 .. H-1         header copy blocks (not translated): page 0 the
//                            image page with the chip's block count, the
//                            copy number and the physical blocks where the
//                            boot copies start (and a checksum); page 1 the
//                            socket's bad-block bitmap; both with code fields
//                            in the spare area
//   H .. H+B*K-1             K boot copies of B blocks, skip from H
//   H+B*K .. F-1             spare of the boot area (deselected)
//   F .. P-1                 partitions, each followed by its bad-block
//                            reserve (reserves and gaps deselected)
//
// At power-up page 1 of every header block is read back and the union of the
// bitmaps is the chips' bad-block map. The two IDs differ in the code of
// their table pages (and 240's header also names the last boot block).
#pragma once

#include "BadBlockMgr.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/TableReadBack.h"

class BBMgr_ICERA : public BadBlockMgr {
public:
    explicit BBMgr_ICERA(const BB_SCHEME_ARGS& a);
    ~BBMgr_ICERA() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;

    static constexpr u32 kParts = 5;
    static constexpr u32 kFragmentBytes = 528;
    // Byte offset of fragment j's code field in a page of `main` main bytes.
    static u32 CodeOffset(u32 main, u32 j) { return main + 16 * j + 8; }

    // The first present partition holding `block`, or -1.
    int FindFSPartition(int block) const;
    // The header checksum of data[0..len-1] (len / 4 groups of x0 x1 x2 x3:
    // s += x2 + x0 << 8 + x1 << 16, the halves ORed down to 16 bits,
    // complemented); stored little-endian.
    static u32 CalculateChecksumI4(const u8* data, u32 len);

    u32 HeaderCopies() const { return m_dwNumHeaderCpy; }
    u32 BootSpareBlocks() const { return m_dwBootCodeSpareBlocks; }
    u32 PartStart(u32 p) const { return m_dwFSPartStartBlock[p]; }
    u32 PartBlocks(u32 p) const { return m_dwFSPartDataBlocks[p]; }
    i32 PartMaxBB(u32 p) const { return m_dwFSPartMaxBB[p]; }
    bool PartPresent(u32 p) const;

    // What the two IDs do not share.
    struct Variant {
        const char* file;      // the unit's source-file name
        const char* dbgInit;   // "<class>::Initialize ()\n"
        const char* dbgName;   // "<class>:\n"
        const char* dtor;      // "<class>: dtor\n"
        bool lastBootBlock;    // header bytes 56..59: the last boot block
    };

protected:
    BBMgr_ICERA(const BB_SCHEME_ARGS& a, const Variant& v);

    // The code fields of a page in device byte order (PB bytes).
    virtual void CodePass(u8* page) const;
    // Whether the code fields of a page read back from DUT index d (device
    // byte order, PB bytes) match its bytes; `i` is the table page index.
    // May change the page.
    virtual bool CodesMatch(u32 d, int i, u8* page);

    u32 Fragments() const { return m_page_sz_bytes / kFragmentBytes; }
    // P = min(I, N - M): the blocks walked.
    u32 ProgBlocks() const {
        const u32 user = m_dev_blocks - m_blk_bad_max;
        return m_img_blocks < user ? m_img_blocks : user;
    }
    // Bytes of one fragment code field.
    virtual u32 CodeBytes() const { return 2; }

private:
    void PartitionsSet(u32 P);
    // Whether DUT index d's list holds `block`.
    bool Listed(u32 d, u32 block) const;
    void HeaderPageBuild(u32 d, u32 copy, const u8* image, const u32 (&boot)[5][MAX_SOCKET_NUM]);
    void BitmapPageBuild(u32 d);

    Variant m_v;
    i32 m_last_table_page;
    u32 m_dwNumHeaderCpy;
    u32 m_dwMaxBBallowedWithinHeaderArea;
    u32 m_dwBootCodeBlocks;
    u32 m_dwBootCodeCopies;
    u32 m_dwImageFSStartBlock;
    u32 m_dwFSPartStartBlock[kParts];
    u32 m_dwFSPartDataBlocks[kParts];
    i32 m_dwFSPartMaxBB[kParts];
    u32 m_dwBootCodeSpareBlocks;
    HostArray<u8> m_EccPage_p[MAX_SOCKET_NUM];  // the socket's table page, device byte order
    TableReadBack m_BadBlockInfo_p;           // byte b: DUT indices whose bitmap marks b
};
