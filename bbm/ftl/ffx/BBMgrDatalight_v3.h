// The FlashFX block-map core: the top R = N * 24 / 1024 blocks of every chip
// are a reserve; a bad block of the user area is replaced by a good reserve
// block (counted from the top down), so every user block keeps its logical
// number; two copies of a block-map page, in the highest adjacent pair of free
// reserve blocks, tell the translation layer which reserve block stands in
// for which user block, which reserve blocks are bad and where the map lies.
// Logical blocks 0 .. U - 1 are the image, U and U + 1 the two map copies.
//
// Block-map page (main area, little-endian fields; all 0xFF elsewhere; on a
// 16-bit bus every byte pair of the page exchanged):
//   0  DB C0 95 77 7A 5C F7 2C        16 = bytes 8..11
//   8  u32 N - R, bit 31 odd parity   20 = bytes 12..13
//  12  u16 block-size code, bit 15    22 u16 page size 512 / 2048
//      odd parity                     24 FF FF
//  14  u16 0x0000 copy 0, 0xFFFF      26 u16 R, bit 15 odd parity; 28 = 26
//      copy 1                         30 FF FF
//  32  the map, one u32 per reserve block, index k for block N - 1 - k.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/SchemeMemory.h"
#include "types.h"

class BBMgrDatalight_v3 : public BadBlockMgr {
public:
    // Map entries.
    static constexpr u32 kEntryFree = 0xFFFFFFFFu;
    static constexpr u32 kEntryBad = 0x7FFFFFFEu;
    static constexpr u32 kEntryMap = 0x7FFFFFFFu;
    static constexpr u32 kEntryReplaces = 0x80000000u;  // OR the user block
    static constexpr u32 kMapOffset = 32;                // first map byte of the page

    explicit BBMgrDatalight_v3(const BB_SCHEME_ARGS& a);
    ~BBMgrDatalight_v3() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // Builds every socket's map and both block-map pages; true asks the
    // engine to stop.
    virtual bool BMPBufferGenerate();
    // Fills socket d's map (MapEntries() entries), writes the replacement of
    // each listed user-area bad block, and answers the higher block of the
    // block-map pair (the top block when no free pair exists). A socket
    // already failed, or without a pair, gets no replacements.
    virtual u32 BlockMapGenerate(int dut, u32* map, bool fromTop);

    // Sets or clears bit `bit` of the field so that the whole field has odd
    // (parity 1) or even (any other parity) parity. 553 for a bit outside it.
    void InsertParityBit(u16& field, int parity, int bit) const;
    void InsertParityBit(u32& field, int parity, int bit) const;

    // The 3-byte Hamming code of data[0..count-1] as a 32-bit value:
    // bits 6 + 2k + 1 / 6 + 2k the complemented row parities of byte-index
    // bit k (over the bytes whose index bit k is 1 / is 0), k = 0..12;
    // bits 0..5 the complemented column parities CP0..CP5.
    static u32 DclEccGenerate(const u8* data, u32 count);

    // Entries of one block-map page: (main bytes - 32) / 4.
    u32 MapEntries() const;
    // The block-size code of offset 12 for blocks of `bytes` main-area bytes.
    static u16 BlockSizeCode(u32 bytes);

protected:
    // The logical block of copy 0.
    u32 UserBlocks() const { return m_user_blk_num; }
    // Copy j (0, 1) of socket d's block-map page, in the order handed to the
    // engine.
    u8* BmpPage(u32 d, u32 j) { return m_bmp_page[d][j].get(); }
    // The copy number of logical block `block` with page 0 (U, U + 1), error
    // 32 for any other block at or above U.
    u32 BmpCopyOf(u32 block) const;
    // Socket d's copy j built from its map (natural byte order, not yet
    // exchanged for the bus).
    void BmpPageBuild(u8* page, const u32* map, u32 copy);
    // The header values of a block-map page, before their parity bits:
    // offsets 8 / 16, 12 / 20 and 26 / 28.
    struct BmpFields {
        u32 first;      // the reserve's first block (N - R) in this core
        u32 blockSize;  // the block-size code; low 16 bits kept
        u32 reserve;    // R; low 16 bits kept
    };
    BmpFields CoreBmpFields() const;
    // The same page with the given header values and the first `mapLen`
    // map entries (at most the page's entries; the rest stay 0xFFFFFFFF).
    void BmpPageBuild(u8* page, const u32* map, u32 mapLen, u32 copy, const BmpFields& fields);

    // The core's part of Initialize once the framework has sized the lists:
    // the listed counts cleared, the page buffers, the reserve as the top R
    // blocks with the geometry checks (errors under `file`), U and the two
    // map blocks selected, one commit. `mapHoldsReserve`: refuse a reserve
    // with more blocks than the page's map has entries.
    void ReserveSetUp(u32 R, const char* file, bool mapHoldsReserve);

    // The top-down block map of socket d (map of mapLen entries, entry k for
    // block N - 1 - k): the block-map pair at the top, moving down past bad
    // blocks (a good block between two bad ones given up and marked bad),
    // then the replacements of the listed bad blocks up to the reserve's
    // first block, ascending, each the next block below the pair and the
    // replacements before it that is not listed; a listed block passed over
    // is marked bad. Bad reserve blocks below the last replacement stay
    // free. The replacements stop at the reserve's first block.
    struct TopDownOptions {
        u32 passBelow = 0;           // listed blocks below this get nothing
        bool relativeEntries = false;  // entry = (block - passBelow), odd parity in bit 31
    };
    struct TopDownResult {
        u32 firstCopy;  // the block of copy 0; BLOCK_UNMAPPED without a pair in the reserve
        bool short_;    // the reserve ran out: some listed block has no replacement
    };
    TopDownResult TopDownMapBuild(u32 d, u32* map, u32 mapLen, const TopDownOptions& opt);
    // Fails socket d as the scheme reports it: the line (count, d + 1), then
    // the report; true when the host asks to stop.
    enum FailKind { kReserveTooSmall, kMapTooSmall };
    bool SocketFail(u32 d, FailKind kind, u32 count);

    u32 m_rba_start_blk;  // N - R
    u32 m_rba_blk_num;    // R
    u32 m_uba_start_blk;  // 0
    u32 m_user_blk_num;   // U
    u32 m_page_buf_size;  // bytes of one page, spare included
    HeapArray<u8> m_bmp_page[MAX_SOCKET_NUM][2];
    HeapArray<u8> m_blank_page;
    HostArray<u16> m_special_mark;
    u32 m_top_blk;                              // N - 1
    u32 m_first_bmp_blk[MAX_SOCKET_NUM];        // copy 0; BLOCK_UNMAPPED without a pair
    u32 m_failed_mask;                          // sockets failed in this scan (bit d)
    const char* m_dtor_line;                    // printed by the destructor
};
