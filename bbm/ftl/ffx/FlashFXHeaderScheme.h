// The FlashFX 3.3 bad-block header core: the image covers the chip and is
// programmed block for block; the top R blocks form the reserve, whose image
// data is left out except for the header's logical block. Each socket's
// header (FlashFXBbmHeader) goes into one of its two highest good blocks, the
// other one is kept for the next header; every bad user block gets a good
// reserve block, counted from the top down, passing over the two header
// blocks.
//
// FlashFXBbmHeader, H = 48 + 4 * (R + 2) bytes, little-endian:
//    0 "dBBM5.00"            8 u32 serial number     12 u32 12
//   16 u16 pages per block  18 u8 page shift  19 0  20 u16 R + 2  22 0
//   24 u32 N - (R + 2)      28 u32 R + 2             32 u32 1
//   36 the other header block (bits 0..23, then 0)   40 0
//   44 u32 CRC-32 of the H bytes, computed with 44..47 zero
//   48 one entry per block N - 1 - i, i = 0 .. R + 1: 0xFFFFFFFF when free,
//      else the block number it stands for in bits 0..27 and the status in
//      bits 28..31 (0 a replacement or a bad reserve block, 1 a header block).
// On a 16-bit bus every byte pair of the finished header is exchanged.
//
// The variations: the reserve's share of the chip, the header's logical
// block (M - 2 or M - 1) and which of the two top good blocks holds the
// header.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/SchemeMemory.h"
#include "types.h"

class FlashFXHeaderScheme : public BadBlockMgr {
public:
    struct Layout {
        u32 reservePer1024;   // R = N * reservePer1024 / 1024 without "BB: max allowed"
        u32 headerFromEnd;    // the header's logical block is M - headerFromEnd
        bool headerHighest;   // the header takes the highest good block (else the one below)
        const char* file;     // the unit's file name, passed with its errors
    };

    static constexpr u32 kHeaderFixed = 48;  // bytes before the entries
    static constexpr u32 kCrcOffset = 44;

    FlashFXHeaderScheme(const BB_SCHEME_ARGS& a, const Layout& layout);
    ~FlashFXHeaderScheme() override = default;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    // Builds the four headers; answers false.
    virtual bool BMPBufferGenerate();

    // The header bytes into out[0 .. kHeaderFixed + 4 * (reserve + 2) - 1] in
    // natural byte order, CRC included. blocks: device blocks; next: the other
    // header block; used: (block, stored number, status) of every used entry.
    struct Entry {
        u32 block;
        u32 number;
        u32 status;
    };
    static void HeaderBuild(u8* out, u32 blocks, u32 reserve, u32 serial, u32 pagesPerBlock, u32 mainBytes,
                            u32 next, const Entry* used, u32 nUsed);
    // The smallest s >= 1 with 2^s >= bytes.
    static u32 PageShift(u32 bytes);
    // The sector code: bits 0..11 P, bits 12..23 Q of the bit positions
    // 8 * (i mod 512) + b of data[0..length-1].
    static u32 NANDCalcSwEcc(const u8* data, u32 length);

    u32 Reserve() const { return m_blk_bad_max; }
    u32 HeaderSize() const { return m_header_size; }
    u32 HeaderLogical() const { return m_img_blocks - m_layout.headerFromEnd; }
    u32 HeaderBlock(u32 d) const { return m_HeaderPhyBlock[d]; }
    u32 HeaderBlockNext(u32 d) const { return m_HeaderPhyBlockNext[d]; }

protected:
    // A page of the header's logical block that carries header bytes.
    bool IsHeaderPage(u32 block, u32 page) const;
    // The sector codes of the page's main area from spare byte pos on, three
    // complemented bytes per 512-byte sector; the page in natural order.
    void SectorCodesPut(u8* page, u32 pos) const;
    // The spare signature of a header page: 42 64 D9 12 0F at spare bytes
    // 0..4 for a 512-byte main area, 0F 42 64 D9 12 at 1..5 for a 2048-byte
    // one; false (nothing written) for any other main area.
    static bool SpareSignaturePut(u8* spare, u32 mainBytes);
    // Posts a line to the event log.
    void Post(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    const Layout m_layout;
    u32 m_header_size;
    HeapArray<u8> m_header_buf[MAX_SOCKET_NUM];
    HeapArray<u8> m_page_buf[MAX_SOCKET_NUM];
    u32 m_ReservedAreaBlocks;
    u32 m_serial;
    u32 m_HeaderPhyBlock[MAX_SOCKET_NUM];
    u32 m_HeaderPhyBlockNext[MAX_SOCKET_NUM];

private:
    size_t m_buf_bytes;  // bytes of each header buffer

    // Chooses socket d's header blocks and replacements; false when the
    // socket failed (it gets no header). *stop is set when the host asks to
    // stop.
    bool SocketPlace(u32 d, bool* stop);
    // Socket d without its header block (headerBlock) or the next one: the
    // line, no header, the report; true when the host asks to stop.
    bool SocketFail(u32 d, bool headerBlock);
};
