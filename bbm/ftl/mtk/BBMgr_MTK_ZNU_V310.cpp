// "MTK ZNU/QF7/RJ8 Style V310": a MediaTek image whose layout comes from the
// image itself. The 48-byte IM-file header at image byte 0 names a table of
// boot images, a table of code and file-system images and a control list of
// physical blocks. Per socket the boot images go from physical block 0 (the
// first) and through the control list (the others), the code images through
// the control list (the first, the CBR image, with fixed positions and spare
// blocks behind them), the file-system regions through their own maps with
// group-wise replacements. Logical block 0 is the re-mark block: it goes to
// the socket's last good block and carries the re-mark text and indicator, by
// which the next power-up recognises a programmed device. Every page goes to
// the chip as sectors of 512 + 16 bytes; the pages built per socket get a
// fresh 4-bit BCH code in each sector's spare bytes 8..14.
#include <cstdio>
#include <cstring>

#include "AlgorithmTypes.h"
#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBText.h"
#include "bbm/NfcSectorLayout.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/mtk/MtkScan.h"
#include "bbm/ftl/mtk/MtkSpare.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "bbm/mpf/bch_ecc.h"
#include "ose.h"

namespace T = MtkText::V310;

class BBMgr_MTK_ZNU_V310 : public BBMgr_Qualcomm {
public:
    static constexpr u32 kUnused = 0xFFFFFFFFu;
    static constexpr u32 kHeaderBytes = 48;
    static constexpr u32 kRecordBytes = 48;
    static constexpr u32 kBiOffset = 512;
    static constexpr u16 kGoodBiErased = 0xFFFF;
    static constexpr u16 kGoodBiRemarked = 0x1234;
    static constexpr u32 kMaxGroups = 256;
    // Flags of an image entry.
    static constexpr u32 kFlagMap = 0x01;
    static constexpr u32 kFlagFs = 0x04;
    static constexpr u32 kFlagUImage = 0x10;
    static constexpr u32 kFlagMapPage1 = 0x20;
    static constexpr u32 kFlagLastFirst = 0x40;
    static constexpr u32 kFlagBImage = 0x80;
    // m_blockUsed values.
    static constexpr u8 kBad = 1;    // bad, or the re-mark block
    static constexpr u8 kTaken = 2;  // given to an image block

    explicit BBMgr_MTK_ZNU_V310(const BB_SCHEME_ARGS& a);
    ~BBMgr_MTK_ZNU_V310() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    int BB_QueryStyle() override;
    int BB_MarkQueryPage(int i, int block, int& page, u16* cmpData, u16* cmpMask) override;
    int BB_MarkAnalyzePageResult(int i, int block, u16* result) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;

    // The 4-bit BCH code of one 528-byte sector (target byte order): the
    // parity of bytes 0..519 into bytes 520..526 bit 3.
    static void make_ecc_512_4bit_v31(u8* sector);

private:
    struct tImage {
        u32 start, count, flags, area;
    };
    struct Triple {
        u32 start, end, last;  // pages
    };
    // One file-system region: its record, where its map entries and its data
    // lie in the scheme's tables, and its blocks.
    struct Region {
        u32 image;                     // index into mImage
        u32 base;                      // logical block of its record
        u32 w0, w1, w2, w3, w5, w7;
        u32 dataBlocks;                // ceil(w7 / main bytes per block)
        u32 dataPages;                 // ceil(w7 / main bytes)
        u32 mapAt;                     // first entry in m_fsMap
        u32 dataAt;                    // first byte in m_fsRegionData[d]
        u32 DataFirst() const { return base + w0; }
    };

    void GetImageData(u64 offset, u8* buffer, u32 length, bool mainOnly);
    u32 Get16(const u8* p) const { return m_dev_word_size == 2 ? GetBE16(p) : GetLE16(p); }
    u32 Get32(const u8* p) const { return Get16(p) | (Get16(p + 2) << 16); }
    void Put16(u8* p, u16 v) const {
        if (m_dev_word_size == 2)
            PutBE16(p, v);
        else
            PutLE16(p, v);
    }
    void Put32(u8* p, u32 v) const {
        Put16(p, (u16)(v & 0xFFFFu));
        Put16(p + 2, (u16)(v >> 16));
    }
    [[noreturn]] void ImError(u16 line) const;
    void ReadTable(u32 offset, u32 count, HostArray<tImage>& table);
    void InitCodeData(u32 count);
    void InitFSData();
    void EnableBlocks(u32 from, u32 to, bool on);
    bool ImageCovers(const tImage& im, u32 block) const {
        return im.count != 0 && block >= im.start && block - im.start < im.count;
    }

    // Placement of DUT d; false: the socket failed (m_stop when the host
    // asked to stop).
    bool NotEnough(u32 d);
    bool Report(u32 d);
    bool MakeLastGoodBlockTable(u32 d);
    bool BadBlockOverNum(u32 d, const tImage& im);
    bool MakeBootRemapTable(u32 d);
    bool MakeCodeRemapTable(u32 d);
    bool MakeFSRemapTable(u32 d);
    bool Good(u32 d, u32 phys) const { return phys < m_dev_blocks && m_blockUsed[d][phys] == 0; }
    void Take(u32 d, u32 logical, u32 phys, u32 pos) {
        m_remapTable[d][logical] = phys;
        m_listPos[d][logical] = pos;
        m_blockUsed[d][phys] = kTaken;
    }

    // Pages.
    bool BuildPage(u32 d, u32 block, u32 page, const u8* image);
    void MakeBRLYTPage(u32 d);
    void MakeCBRPage(u32 d);
    void MakeListPage(u32 d);
    void MakeSpacePage(u32 d);
    bool MakeMappingTablePage(u32 page, u32 d, const tImage& im);
    bool FsDataPage(u32 d, u32 block, u32 page);
    void ConvertFormat(u8* dst, const u8* src, bool ecc);
    bool LastIsB() const { return m_codeImageCnt > 0 && (mImage[m_codeImageCnt - 1].flags & kFlagBImage) != 0; }

    HostArray<u8> m_biMismatch[2];
    HeapArray<char> m_remarkPattern;
    u32 m_remarkLen;
    u16 m_goodBi1;
    HostArray<u32> m_remapTable[MAX_SOCKET_NUM];
    HostArray<u32> m_listPos[MAX_SOCKET_NUM];
    HostArray<u8> m_blockUsed[MAX_SOCKET_NUM];
    HostArray<u8> m_dutPage[MAX_SOCKET_NUM];
    HostArray<u8> m_pageBuf;
    u8 m_imHeader[kHeaderBytes];
    u32 m_bootCnt;
    u32 m_imageCnt;
    HostArray<tImage> mBootImage;
    HostArray<tImage> mImage;
    u32 m_codeImageCnt;
    int m_uImageIdx;
    u32 m_fsImageCnt;
    u32 m_ctrlSize;
    HostArray<u32> m_ctrl;  // phyBlkIdx
    HostArray<Triple> m_bootInfo[MAX_SOCKET_NUM];
    HostArray<Triple> m_codeInfo[MAX_SOCKET_NUM];
    u32 m_bootRegionStartPage[MAX_SOCKET_NUM];
    u32 m_bootRegionEndPage[MAX_SOCKET_NUM];
    u32 m_cbrPrevBlock[MAX_SOCKET_NUM];
    u32 m_cbrStartBlock[MAX_SOCKET_NUM];
    u32 m_cbrEndBlock[MAX_SOCKET_NUM];
    u32 m_normalCBRBlockCount;
    u32 m_regionCnt;
    HostArray<Region> m_fsRegion;
    HostArray<u32> m_fsMap;
    u32 m_fsDataTotal;
    HostArray<u8> m_fsRegionData[MAX_SOCKET_NUM];
    HostArray<u32> m_fsDataBytes[MAX_SOCKET_NUM];
    bool m_stop;
};

BB_SCHEME_UNIT(BBMgr_MTK_ZNU_V310, 232, "MTK ZNU/QF7/RJ8 Style V310", "..\\BBMgr_MTK_ZNU_V310")

BBMgr_MTK_ZNU_V310::BBMgr_MTK_ZNU_V310(const BB_SCHEME_ARGS& a)
    : BBMgr_Qualcomm(a),
      m_remarkLen(0),
      m_goodBi1(kGoodBiRemarked),
      m_imHeader(),
      m_bootCnt(0),
      m_imageCnt(0),
      m_codeImageCnt(0),
      m_uImageIdx(-1),
      m_fsImageCnt(0),
      m_ctrlSize(0),
      m_bootRegionStartPage(),
      m_bootRegionEndPage(),
      m_cbrPrevBlock(),
      m_cbrStartBlock(),
      m_cbrEndBlock(),
      m_normalCBRBlockCount(0),
      m_regionCnt(0),
      m_fsDataTotal(0),
      m_stop(false) {
    dbgprintf("%s", T::kCtor);
}

BBMgr_MTK_ZNU_V310::~BBMgr_MTK_ZNU_V310() { dbgprintf("%s", T::kDtor); }

u32 BBMgr_MTK_ZNU_V310::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

void BBMgr_MTK_ZNU_V310::ImError(u16 line) const { MgrErrorRaise(553, line, _BBFileName, T::kImFileError); }

void BBMgr_MTK_ZNU_V310::GetImageData(u64 offset, u8* buffer, u32 length, bool mainOnly) {
    const u64 limit = (u64)m_dev_blocks * m_pages_per_blk * m_page_sz_bytes;
    if (offset >= limit || buffer == nullptr || length == 0) {
        dbgprintf(T::kDbgInvalidParameter, (int)offset, (unsigned)(uintptr_t)buffer, (int)length);
        MgrErrorRaise(553, __LINE__, _BBFileName, T::kInvalidParameter);
    }
    u32 done = 0;
    while (done < length) {
        u32 take = length - done;
        if (mainOnly) {
            const u32 in = (u32)(offset % m_page_sz_bytes);
            const u32 rest = in < m_mainarea_sz_bytes ? m_mainarea_sz_bytes - in : 0;
            if (take > rest) take = rest;
        }
        if (take > 0) {
            if (offset + take > 0xFFFFFFFFull) MgrErrorRaise(553, __LINE__, _BBFileName, T::kSizeUnmatch);
            u8* p = buffer + done;
            if (m_api_p->ImageBufGet((u32)offset, &p, take) != take || p == nullptr)
                MgrErrorRaise(553, __LINE__, _BBFileName, T::kSizeUnmatch);
            if (p != buffer + done) std::memmove(buffer + done, p, take);
        }
        done += take;
        offset += take + (mainOnly ? m_spare_sz_bytes : 0u);
    }
}

void BBMgr_MTK_ZNU_V310::EnableBlocks(u32 from, u32 to, bool on) {
    for (u32 b = from; b < to; ++b) m_api_p->BlockSelectedSet(1, b, on ? 1u : 0u);
}

void BBMgr_MTK_ZNU_V310::ReadTable(u32 offset, u32 count, HostArray<tImage>& table) {
    table.Take(m_api_p, count, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    std::memset(table.get(), 0, sizeof(tImage) * (count ? count : 1));
    if (count == 0) return;
    HostArray<u8> raw;
    raw.Take(m_api_p, (size_t)count * 16, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    GetImageData(offset, raw.get(), count * 16, true);
    const u32 limit = NumBlocksProgGet();
    for (u32 i = 0; i < count; ++i) {
        const u8* e = raw.get() + 16 * i;
        tImage& im = table[i];
        im = tImage{Get32(e), Get32(e + 4), Get32(e + 8), Get32(e + 12)};
        // Every image lies in the blocks that can be programmed, and its
        // area in the device.
        if (im.start >= limit || im.count > limit - im.start || im.area > m_dev_blocks) ImError(__LINE__);
    }
}

void BBMgr_MTK_ZNU_V310::Initialize() {
    BadBlockMgr::Initialize();
    // The target's controller keeps sectors of 512 data and 16 spare bytes.
    const u32 sectors = m_mainarea_sz_bytes / NfcSectorLayout::kSectorDataBytes;
    if (sectors == 0 || m_mainarea_sz_bytes % NfcSectorLayout::kSectorDataBytes != 0 ||
        m_spare_sz_bytes != sectors * NfcSectorLayout::kSectorSpareBytes)
        MgrErrorRaise(553, __LINE__, _BBFileName, T::kGeometry);
    for (auto& m : m_biMismatch) {
        if (!m) m.Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m.get(), 0, m_dev_blocks);
    }

    EnableBlocks(0, NumBlocksProgGet(), false);

    GetImageData(0, m_imHeader, kHeaderBytes, true);
    const u8* h = m_imHeader;
    const u32 pageSize = Get16(h), blockSize = Get16(h + 2), word8 = Get32(h + 8);
    const u32 ioWidth = word8 & 0xFFu, featureSet = word8 >> 8;
    const u32 fdmVer = Get16(h + 12), eccVer = Get16(h + 14), imexVer = Get32(h + 16);
    dbgprintf(T::kDbgHeader, (int)pageSize, (int)fdmVer);
    if (featureSet != 0 || fdmVer != 0x0500 || eccVer != 3 || imexVer != 1) {
        dbgprintf(T::kDbgNotSupported, (unsigned)featureSet, (unsigned)fdmVer, (unsigned)eccVer, (unsigned)imexVer);
        MgrErrorRaise(553, __LINE__, _BBFileName, T::kNotSupported);
    }
    if ((u64)blockSize * 1024 != (u64)m_pages_per_blk * m_mainarea_sz_bytes || pageSize != m_mainarea_sz_bytes ||
        ioWidth != m_dev_width_bits) {
        dbgprintf(T::kDbgUnmatch, (unsigned)blockSize, (unsigned)pageSize, (unsigned)ioWidth);
        MgrErrorRaise(553, __LINE__, _BBFileName, T::kUnmatch);
    }

    // Tables: no more entries than the device has blocks, and the generated
    // pages that list them must hold them.
    m_bootCnt = Get16(h + 44);
    m_imageCnt = Get16(h + 46);
    if ((u64)20 * m_bootCnt + 12 > m_mainarea_sz_bytes || (u64)16 * m_imageCnt + 44 > m_mainarea_sz_bytes)
        ImError(__LINE__);
    ReadTable(Get32(h + 32), m_bootCnt, mBootImage);
    ReadTable(Get32(h + 36), m_imageCnt, mImage);

    m_codeImageCnt = m_imageCnt;
    for (u32 i = 0; i < m_imageCnt; ++i)
        if (mImage[i].flags & kFlagFs) {
            m_codeImageCnt = i;
            break;
        }
    m_fsImageCnt = m_imageCnt - m_codeImageCnt;
    dbgprintf(T::kDbgCounts, (int)m_codeImageCnt, (int)m_fsImageCnt);

    const u32 ctrlOffset = Get32(h + 40);
    u8 word[4];
    GetImageData(ctrlOffset, word, 4, true);
    m_ctrlSize = Get32(word);
    dbgprintf(T::kDbgCtrlSize, (int)m_ctrlSize);
    if (m_ctrlSize > m_dev_blocks) ImError(__LINE__);
    m_ctrl.Take(m_api_p, m_ctrlSize, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    if (m_ctrlSize > 0) {
        HostArray<u8> raw;
        raw.Take(m_api_p, (size_t)m_ctrlSize * 4, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        GetImageData((u64)ctrlOffset + 4, raw.get(), m_ctrlSize * 4, true);
        for (u32 i = 0; i < m_ctrlSize; ++i) {
            m_ctrl[i] = Get32(raw.get() + 4 * i);
            if (m_ctrl[i] >= m_dev_blocks) ImError(__LINE__);
        }
    }
    dbgprintf(T::kDbgCtrlEntries, (unsigned)(m_ctrlSize > 0 ? m_ctrl[0] : kUnused),
              (unsigned)(m_ctrlSize > 461 ? m_ctrl[461] : kUnused));

    if (m_codeImageCnt != 0) InitCodeData(m_codeImageCnt);
    m_regionCnt = 0;
    if (m_fsImageCnt != 0) InitFSData();

    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_remapTable[d]) m_remapTable[d].Take(m_api_p, N, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_listPos[d]) m_listPos[d].Take(m_api_p, N, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_dutPage[d])
            m_dutPage[d].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_blockUsed[d]) m_blockUsed[d].Take(m_api_p, N, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        if (!m_fsDataBytes[d]) m_fsDataBytes[d].Take(m_api_p, N, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        m_bootInfo[d].Take(m_api_p, m_bootCnt, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        m_codeInfo[d].Take(m_api_p, m_codeImageCnt, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_remapTable[d].get(), 0xFF, (size_t)N * 4);
        std::memset(m_listPos[d].get(), 0xFF, (size_t)N * 4);
        std::memset(m_dutPage[d].get(), 0xFF, m_page_sz_bytes);
        std::memset(m_blockUsed[d].get(), 0, N);
        std::memset(m_fsDataBytes[d].get(), 0, (size_t)N * 4);
        std::memset(m_bootInfo[d].get(), 0, sizeof(Triple) * (m_bootCnt ? m_bootCnt : 1));
        std::memset(m_codeInfo[d].get(), 0, sizeof(Triple) * (m_codeImageCnt ? m_codeImageCnt : 1));
    }

    for (u32 i = 0; i < m_bootCnt; ++i) EnableBlocks(mBootImage[i].start, mBootImage[i].start + mBootImage[i].count, true);
    for (u32 i = 0; i < m_codeImageCnt; ++i) EnableBlocks(mImage[i].start, mImage[i].start + mImage[i].count, true);
    // Logical block 0 is the re-mark block: no image may cover it.
    bool covered = false;
    for (u32 i = 0; i < m_bootCnt; ++i) covered = covered || ImageCovers(mBootImage[i], 0);
    for (u32 i = 0; i < m_imageCnt; ++i) covered = covered || ImageCovers(mImage[i], 0);
    if (covered) MgrErrorRaise(553, __LINE__, _BBFileName, T::kDummyBlk);
    m_api_p->BlockSelectedSet(1, 0, 1);
    m_api_p->BlockSelectionCommit();

    if (!m_pageBuf) m_pageBuf.Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    std::memset(m_pageBuf.get(), 0xFF, m_page_sz_bytes);

    char* text = nullptr;
    const char* pattern = T::kRemarkPattern;
    if (m_api_p->SFStringGet(T::kSettingRemark, &text) && text != nullptr) {
        dbgprintf(T::kDbgRemark, text);
        pattern = text;
    }
    const size_t len = std::strlen(pattern);
    if (len > kBiOffset) MgrErrorRaise(553, __LINE__, _BBFileName, T::kRemarkTooLong);
    m_remarkPattern = HeapTake<char>(m_api_p, len + 1, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    std::memcpy(m_remarkPattern.get(), pattern, len + 1);
    m_remarkLen = (u32)len;
    u32 bi = 0;
    m_goodBi1 = kGoodBiRemarked;
    if (m_api_p->SFValueGet(T::kSettingRemarkBi, &bi)) {
        dbgprintf(T::kDbgRemarkBi, (unsigned)bi);
        m_goodBi1 = (u16)(bi & 0xFFFFu);
    }
}

void BBMgr_MTK_ZNU_V310::InitCodeData(u32 count) {
    m_uImageIdx = -1;
    for (u32 i = 0; i < count; ++i) {
        const u32 f = mImage[i].flags;
        if ((f & kFlagBImage) && i + 1 != count) MgrErrorRaise(553, __LINE__, _BBFileName, T::kBImageNotLast);
        if (f & kFlagUImage) {
            if (!LastIsB()) MgrErrorRaise(553, __LINE__, _BBFileName, T::kUImageNotLast);
            m_uImageIdx = (int)i;
        }
    }
    tImage& cbr = mImage[0];
    u8 word[4];
    GetImageData((u64)cbr.start * m_pages_per_blk * m_page_sz_bytes + 20, word, 4, true);
    m_normalCBRBlockCount = Get32(word);
    dbgprintf(T::kDbgCbrCount, (int)m_normalCBRBlockCount);
    const u32 limit = NumBlocksProgGet();
    if (m_normalCBRBlockCount > (limit - cbr.start) / 2) ImError(__LINE__);
    cbr.area = cbr.count;
    cbr.count = 2 * m_normalCBRBlockCount;
}

void BBMgr_MTK_ZNU_V310::InitFSData() {
    dbgprintf("%s", T::kDbgFsStart);
    const u64 B = (u64)m_pages_per_blk * m_page_sz_bytes;
    const u32 Bm = m_pages_per_blk * m_mainarea_sz_bytes;
    const u32 main = m_mainarea_sz_bytes;
    // First the walk over the records, counting regions and map entries.
    u32 regions = 0;
    u64 entries = 0;
    u64 dataBytes = 0;
    for (int pass = 0; pass < 2; ++pass) {
        u32 r = 0;
        u32 mapAt = 0;
        u32 dataAt = 0;
        for (u32 k = m_codeImageCnt; k < m_imageCnt; ++k) {
            const tImage& im = mImage[k];
            const u64 end = (u64)im.start + im.count;
            u64 c = im.start;
            while (c < end) {
                u8 rec[kRecordBytes];
                GetImageData(c * B, rec, kRecordBytes, false);
                Region g{};
                g.image = k;
                g.base = (u32)c;
                g.w0 = Get32(rec);
                g.w1 = Get32(rec + 4);
                g.w2 = Get32(rec + 8);
                g.w3 = Get32(rec + 12);
                g.w5 = Get32(rec + 20);
                g.w7 = Get32(rec + 28);
                g.dataBlocks = (u32)(((u64)g.w7 + Bm - 1) / Bm);
                g.dataPages = (u32)(((u64)g.w7 + main - 1) / main);
                const u64 next = c + g.w0 + g.dataBlocks + g.w3;
                const u64 dataRoom = (u64)g.dataPages * main;
                // The record's counts must fit the image, its groups and its
                // data, and the walk must move on.
                if (next > end || next == c || g.w1 == 0 || g.w1 > kMaxGroups || g.w3 > g.w2 ||
                    g.w2 > m_dev_blocks || g.w7 < 16 || 2 * (u64)g.w3 > dataRoom)
                    ImError(__LINE__);
                if (pass == 0) {
                    entries += g.w2;
                    dataBytes += (u64)g.dataPages * m_page_sz_bytes;
                    if (entries > 0xFFFFFFFFull || dataBytes > 0xFFFFFFFFull) ImError(__LINE__);
                } else {
                    g.mapAt = mapAt;
                    g.dataAt = dataAt;
                    u32* map = m_fsMap.get() + mapAt;
                    if (g.w2 > 0) {
                        HostArray<u8> raw;
                        raw.Take(m_api_p, (size_t)g.w2 * 4, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
                        GetImageData(c * B + kRecordBytes, raw.get(), g.w2 * 4, false);
                        for (u32 e = 0; e < g.w2; ++e) {
                            map[e] = Get32(raw.get() + 4 * e);
                            if ((map[e] & 0xFFu) >= g.w1 || (map[e] >> 8) >= m_dev_blocks) ImError(__LINE__);
                        }
                    }
                    // The replacement numbers of the extra blocks' groups
                    // lie in the region data.
                    for (u32 e = 0; e < g.w3; ++e)
                        if ((u64)g.w7 - 16 + 2 * (map[e] & 0xFFu) + 2 > dataRoom) ImError(__LINE__);
                    m_fsRegion[r] = g;
                    EnableBlocks(g.DataFirst(), (u32)next, true);
                    mapAt += g.w2;
                    dataAt += g.dataPages * m_page_sz_bytes;
                }
                ++r;
                c = next;
            }
        }
        if (pass == 0) {
            regions = r;
            m_regionCnt = regions;
            m_fsDataTotal = (u32)dataBytes;
            m_fsRegion.Take(m_api_p, regions, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
            m_fsMap.Take(m_api_p, (size_t)entries, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        }
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_fsRegionData[d].Take(m_api_p, m_fsDataTotal, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        std::memset(m_fsRegionData[d].get(), 0, m_fsDataTotal ? m_fsDataTotal : 1);
    }
}

void BBMgr_MTK_ZNU_V310::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_remapTable[d]) std::memset(m_remapTable[d].get(), 0xFF, (size_t)m_dev_blocks * 4);
        if (m_listPos[d]) std::memset(m_listPos[d].get(), 0xFF, (size_t)m_dev_blocks * 4);
        if (m_dutPage[d]) std::memset(m_dutPage[d].get(), 0xFF, m_page_sz_bytes);
        if (m_blockUsed[d]) std::memset(m_blockUsed[d].get(), 0, m_dev_blocks);
        if (m_fsDataBytes[d]) std::memset(m_fsDataBytes[d].get(), 0, (size_t)m_dev_blocks * 4);
    }
}

bool BBMgr_MTK_ZNU_V310::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM && !m_stop; ++d) {
        if (!m_blockUsed[d]) continue;
        for (u32 i = 0; i < m_bad_blk_listed[d]; ++i)
            if (m_bad_blk_list[d][i].blk < m_dev_blocks) m_blockUsed[d][m_bad_blk_list[d][i].blk] = kBad;
        if (MakeLastGoodBlockTable(d) && MakeBootRemapTable(d) && MakeCodeRemapTable(d)) MakeFSRemapTable(d);
    }
    return m_stop;
}

bool BBMgr_MTK_ZNU_V310::Report(u32 d) {
    if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) m_stop = true;
    return false;
}

bool BBMgr_MTK_ZNU_V310::NotEnough(u32 d) {
    char line[64];
    std::snprintf(line, sizeof line, T::kNotEnoughBlocks, (int)SocketNumChange(d + 1));
    if (mtk::SocketFail(m_api_p, d, line)) m_stop = true;
    return false;
}

bool BBMgr_MTK_ZNU_V310::MakeLastGoodBlockTable(u32 d) {
    for (u32 b = m_dev_blocks; b-- > 0;) {
        if (m_blockUsed[d][b] != 0) continue;
        m_blockUsed[d][b] = kBad;
        m_remapTable[d][0] = b;
        return true;
    }
    return Report(d);
}

bool BBMgr_MTK_ZNU_V310::BadBlockOverNum(u32 d, const tImage& im) {
    if (im.area == 0) return true;
    u32 marked = 0;
    for (u32 b = im.start; b - im.start < im.count && b < m_dev_blocks; ++b) {
        if (m_blockUsed[d][b] == kBad) ++marked;
        if (marked > im.area) {
            char line[64];
            std::snprintf(line, sizeof line, T::kNotEnoughBlocks, (int)SocketNumChange(d + 1));
            m_api_p->EvtLogPost(line);
            return false;
        }
    }
    return true;
}

bool BBMgr_MTK_ZNU_V310::MakeBootRemapTable(u32 d) {
    const u32 P = m_pages_per_blk;
    u32 p = 0;
    for (u32 i = 0; i < m_bootCnt; ++i) {
        const tImage& im = mBootImage[i];
        if (!BadBlockOverNum(d, im)) return Report(d);
        for (u32 k = im.start; k - im.start < im.count; ++k) {
            if (i == 0) {
                while (p < m_dev_blocks && !Good(d, p)) ++p;
                if (p >= m_dev_blocks) return NotEnough(d);
                Take(d, k, p, p);
            } else {
                while (p < m_ctrlSize && !Good(d, m_ctrl[p])) ++p;
                if (p >= m_ctrlSize) return NotEnough(d);
                Take(d, k, m_ctrl[p], p);
            }
            ++p;
        }
        if (i == 0 && m_ctrlSize > 0 && im.count > 0) {
            const u32 last = m_remapTable[d][im.start + im.count - 1];
            for (u32 t = 0; t < m_ctrlSize; ++t)
                if (m_ctrl[t] == last) {
                    p = t + 1;
                    break;
                }
        }
        Triple& tr = m_bootInfo[d][i];
        const u32 first = i == 0 ? im.start : (im.count > 0 ? m_listPos[d][im.start] : p);
        tr.start = first * P;
        tr.last = p * P - 1;
        tr.end = im.area != 0 ? tr.start + im.area * P : p * P;
        p = tr.end / P;
    }
    // A table of fewer than two boot images has an empty boot region after
    // the first one.
    m_bootRegionEndPage[d] = m_bootCnt > 0 ? m_bootInfo[d][m_bootCnt - 1].end : 0;
    m_bootRegionStartPage[d] = m_bootCnt > 1 ? m_bootInfo[d][1].start : m_bootRegionEndPage[d];
    return true;
}

bool BBMgr_MTK_ZNU_V310::MakeCodeRemapTable(u32 d) {
    if (m_codeImageCnt == 0) return true;
    const u32 P = m_pages_per_blk;
    const tImage& cbr = mImage[0];
    if (cbr.area == 0 || cbr.count == 0) MgrErrorRaise(553, __LINE__, _BBFileName, T::kInvalidCbr);
    const u32 e = m_bootRegionEndPage[d] / P;
    m_cbrPrevBlock[d] = e - 1;
    m_cbrStartBlock[d] = e;
    m_cbrEndBlock[d] = e + cbr.area - 1;
    u32 q = e;
    for (u32 i = 0; i < m_codeImageCnt; ++i) {
        const tImage& im = mImage[i];
        if (!BadBlockOverNum(d, im)) return Report(d);
        u32 r = e + 2 * m_normalCBRBlockCount;
        for (u32 k = im.start; k - im.start < im.count; ++k) {
            if (i == 0) {
                if (q >= m_ctrlSize) return NotEnough(d);
                if (Good(d, m_ctrl[q])) {
                    Take(d, k, m_ctrl[q], q);
                } else {
                    // A bad CBR block is replaced from the positions after
                    // the CBR blocks, inside the CBR area.
                    while (r < m_ctrlSize && r <= m_cbrEndBlock[d] && !Good(d, m_ctrl[r])) ++r;
                    if (r >= m_ctrlSize || r > m_cbrEndBlock[d]) return NotEnough(d);
                    Take(d, k, m_ctrl[r], q);
                    ++r;
                }
            } else {
                while (q < m_ctrlSize && !Good(d, m_ctrl[q])) ++q;
                if (q >= m_ctrlSize) return NotEnough(d);
                Take(d, k, m_ctrl[q], q);
            }
            ++q;
            if ((im.flags & kFlagLastFirst) && k > im.start) {
                u32* t = m_remapTable[d].get();
                u32* l = m_listPos[d].get();
                const u32 a = t[im.start], b = l[im.start];
                t[im.start] = t[k];
                l[im.start] = l[k];
                t[k] = a;
                l[k] = b;
            }
        }
        if (i == 0) q = r;
        Triple& tr = m_codeInfo[d][i];
        tr.start = i == 0 ? m_cbrStartBlock[d] * P : m_codeInfo[d][i - 1].end + 1;
        tr.last = q * P - 1;
        tr.end = im.area != 0 ? tr.start + im.area * P - 1 : q * P - 1;
        q = (tr.end + 1) / P;
    }
    return true;
}

bool BBMgr_MTK_ZNU_V310::MakeFSRemapTable(u32 d) {
    if (m_regionCnt == 0) return true;
    dbgprintf(T::kDbgFsRemap, (int)d);
    const u32 Bm = m_pages_per_blk * m_mainarea_sz_bytes;
    const u32 main = m_mainarea_sz_bytes;
    for (u32 ri = 0; ri < m_regionCnt; ++ri) {
        const Region& g = m_fsRegion[ri];
        const u32* M = m_fsMap.get() + g.mapAt;
        const u32 first = g.DataFirst();
        const u32 D = g.dataBlocks;
        u8* data = m_fsRegionData[d].get() + g.dataAt;
        GetImageData((u64)first * m_pages_per_blk * m_page_sz_bytes, data, g.dataPages * m_page_sz_bytes, false);
        // Data byte n of the region lies in raw page n / main.
        auto at = [&](u32 n) { return data + (size_t)(n / main) * m_page_sz_bytes + n % main; };
        HostArray<u32> cursor;
        cursor.Take(m_api_p, g.w1, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 k = 0; k < g.w1; ++k) cursor[k] = g.w5;
        bool replaced = false;
        for (u32 e = 0; e < g.w3; ++e) {
            const u32 b = M[e] >> 8, grp = M[e] & 0xFFu;
            const u32 logical = first + D + e;
            if (Good(d, b)) {
                Take(d, logical, b, e);
                continue;
            }
            u32 c = cursor[grp];
            while (c < g.w2 && ((M[c] & 0xFFu) != grp || !Good(d, M[c] >> 8))) ++c;
            if (c >= g.w2) return NotEnough(d);
            Take(d, logical, M[c] >> 8, c);
            const u16 v = (u16)(c / g.w1);
            Put16(at(2 * e), v);
            Put16(at(g.w7 - 16 + 2 * grp), (u16)(v + 1));
            cursor[grp] = c + 1;
            replaced = true;
        }
        if (replaced)
            for (u32 t = 0; t < D; ++t) {
                const u32 rest = g.w7 - t * Bm;
                m_fsDataBytes[d][first + t] = rest < Bm ? rest : Bm;
            }
        u32 t = 0;
        for (u32 pos = g.w2; t < D && pos-- > cursor[0];) {
            if ((M[pos] & 0xFFu) != 0 || !Good(d, M[pos] >> 8)) continue;
            Take(d, first + t, M[pos] >> 8, pos);
            ++t;
        }
        if (t < D) return NotEnough(d);
    }
    return true;
}

void BBMgr_MTK_ZNU_V310::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        phys[d] = (m_remapTable[d] && logical < m_dev_blocks) ? m_remapTable[d][logical] : kUnused;
        if (phys[d] == kUnused) {
            dbgprintf(MtkText::kZnuDbgUnused, (int)logical);
            phys[d] = BLOCK_UNMAPPED;
        }
    }
}

// ------------------------------------------------------------ pages

void BBMgr_MTK_ZNU_V310::make_ecc_512_4bit_v31(u8* sector) {
    BchPacking packing{false, true, true, true};
    BchM13(4)->Encode(sector, 520, kBchLsbFirst, 0, packing, sector + 520, 7);
}

void BBMgr_MTK_ZNU_V310::ConvertFormat(u8* dst, const u8* src, bool ecc) {
    const u32 sectors = m_mainarea_sz_bytes / NfcSectorLayout::kSectorDataBytes;
    NfcSectorLayout::FromMainSpare(dst, src, sectors);
    if (!ecc) return;
    const bool wide = m_dev_word_size == 2;
    if (wide) BBMgr_SwapEndian(dst, m_page_sz_bytes, dst, 16);
    for (u32 s = 0; s < sectors; ++s) make_ecc_512_4bit_v31(dst + NfcSectorLayout::SectorOffset(s));
    if (wide) BBMgr_SwapEndian(dst, m_page_sz_bytes, dst, 16);
}

void BBMgr_MTK_ZNU_V310::MakeBRLYTPage(u32 d) {
    u8* b = m_pageBuf.get();
    Put32(b + 12, m_bootRegionStartPage[d]);
    Put32(b + 16, m_bootRegionEndPage[d]);
    for (u32 r = 1; r < m_bootCnt; ++r) {
        Put32(b + 20 * r + 8, m_bootInfo[d][r].start);
        Put32(b + 20 * r + 12, m_bootInfo[d][r].end);
    }
}

void BBMgr_MTK_ZNU_V310::MakeCBRPage(u32 d) { Put32(m_pageBuf.get() + 64, m_cbrStartBlock[d]); }

void BBMgr_MTK_ZNU_V310::MakeListPage(u32 d) {
    u8* b = m_pageBuf.get();
    Put32(b + 20, m_cbrPrevBlock[d]);
    Put32(b + 24, m_cbrStartBlock[d]);
    Put32(b + 28, m_cbrEndBlock[d]);
    const u32 n = m_codeImageCnt - (LastIsB() ? 1u : 0u);
    for (u32 m = 1; m < n; ++m) {
        if ((int)m == m_uImageIdx) continue;
        Put32(b + 36 + 16 * m, m_codeInfo[d][m].start);
        Put32(b + 40 + 16 * m, m_codeInfo[d][m].end);
    }
}

void BBMgr_MTK_ZNU_V310::MakeSpacePage(u32 d) {
    u8* b = m_pageBuf.get();
    const u32 P = m_pages_per_blk;
    for (u32 o = 128; o <= 140; o += 4) Put32(b + o, kUnused);
    if (m_uImageIdx >= 0) {
        const Triple& t = m_codeInfo[d][(u32)m_uImageIdx];
        Put32(b + 128, t.start / P);
        Put32(b + 132, t.last / P);
    }
    if (LastIsB()) {
        const Triple& t = m_codeInfo[d][m_codeImageCnt - 1];
        Put32(b + 136, t.start / P);
        Put32(b + 140, t.last / P);
    }
    for (u32 j = 0; j < 20; ++j) {
        const u32 m = j + 1;
        if (m >= m_codeImageCnt || (mImage[m].flags & (kFlagBImage | kFlagUImage))) continue;
        const Triple& t = m_codeInfo[d][m];
        u8* slot = b + (j < 10 ? 8 + 12 * j : 24 + 12 * j);
        const u32 start = t.start / P, last = t.last / P;
        Put32(slot, start);
        Put32(slot + 4, last);
        Put32(slot + 8, mImage[m].area != 0 ? start + mImage[m].area - 1 : last);
    }
    // The MediaTek checksum of the 67 words before it; on a 16-bit bus the
    // words stand as two bus words each.
    u32 sum = 0;
    if (m_dev_word_size == 2)
        for (u32 o = 0; o < 268; o += 4) sum += Get32(b + o);
    else
        sum = mtk::Sum32LE(b, 67);
    Put32(b + 268, sum);
}

bool BBMgr_MTK_ZNU_V310::MakeMappingTablePage(u32 page, u32 d, const tImage& im) {
    const u32 k = m_mainarea_sz_bytes / 4;
    const u32 j = (im.flags & kFlagMapPage1) ? page - 1 : page;
    const u64 first = (u64)j * k;
    if (first >= im.count) return false;
    u8* b = m_pageBuf.get();
    for (u64 e = first; e < im.count && e < first + k; ++e) {
        const u64 l = (u64)im.start + 1 + e;
        Put32(b + 4 * (e - first), l < m_dev_blocks ? m_listPos[d][(u32)l] : kUnused);
    }
    return true;
}

bool BBMgr_MTK_ZNU_V310::FsDataPage(u32 d, u32 block, u32 page) {
    const u32 bytes = m_fsDataBytes[d][block];
    if (bytes == 0 || page >= (bytes + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes) return false;
    for (u32 ri = 0; ri < m_regionCnt; ++ri) {
        const Region& g = m_fsRegion[ri];
        const u32 first = g.DataFirst();
        if (block < first || block - first >= g.dataBlocks) continue;
        if (page == 0) dbgprintf(T::kDbgFsPage, (int)(g.image - m_codeImageCnt), (int)ri);
        const u32 raw = (block - first) * m_pages_per_blk + page;
        if (raw >= g.dataPages || !m_fsRegionData[d]) break;
        std::memcpy(m_pageBuf.get(), m_fsRegionData[d].get() + g.dataAt + (size_t)raw * m_page_sz_bytes,
                    m_page_sz_bytes);
        return true;
    }
    MgrErrorRaise(553, __LINE__, _BBFileName, T::kAlgoLogicError);
}

bool BBMgr_MTK_ZNU_V310::BuildPage(u32 d, u32 block, u32 page, const u8* image) {
    std::memcpy(m_pageBuf.get(), image, m_page_sz_bytes);
    if (m_bootCnt > 0 && mBootImage[0].count > 0 && block == mBootImage[0].start) {
        if (page != 1) return false;
        MakeBRLYTPage(d);
        return true;
    }
    if (m_codeImageCnt > 0 && mImage[0].count > 0 && block == mImage[0].start) {
        if (page == 0)
            MakeCBRPage(d);
        else if (page == 2)
            MakeListPage(d);
        else if (page == 3)
            MakeSpacePage(d);
        else
            return false;
        return true;
    }
    for (u32 m = 1; m < m_codeImageCnt; ++m) {
        const tImage& im = mImage[m];
        if (!(im.flags & (kFlagMap | kFlagLastFirst)) || im.start != block || im.count == 0) continue;
        if ((im.flags & kFlagMapPage1) && page == 0) return false;
        return MakeMappingTablePage(page, d, im);
    }
    return FsDataPage(d, block, page);
}

void BBMgr_MTK_ZNU_V310::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u8* image = data[0];
    mode = DATA_MODE_COMMON;
    if (block == 0) {
        u8* b = m_dutPage[0].get();
        std::memset(b, 0xFF, m_page_sz_bytes);
        if (page == 0) {
            std::memcpy(b, m_remarkPattern.get(), m_remarkLen);
            b[kBiOffset] = (u8)(m_goodBi1 & 0xFFu);
            b[kBiOffset + 1] = (u8)(m_goodBi1 >> 8);
            // On a 16-bit bus: word 256 the indicator, the text in pairs.
            if (m_dev_word_size == 2) BBMgr_SwapEndian(b, m_page_sz_bytes, b, 16);
        }
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = b;
        return;
    }
    bool any = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!BuildPage(d, block, page, image)) continue;
        ConvertFormat(m_dutPage[d].get(), m_pageBuf.get(), true);
        data[d] = m_dutPage[d].get();
        any = true;
        mode = DATA_MODE_PER_DUT;
    }
    if (!any) {
        ConvertFormat(m_dutPage[0].get(), image, false);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_dutPage[0].get();
        return;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (data[d] == m_dutPage[d].get()) continue;
        ConvertFormat(m_dutPage[d].get(), image, false);
        data[d] = m_dutPage[d].get();
    }
}

// ------------------------------------------------------------ re-mark check

int BBMgr_MTK_ZNU_V310::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MTK_ZNU_V310::BB_MarkGetNumPages(int) { return 2; }

int BBMgr_MTK_ZNU_V310::BB_MarkQueryPage(int i, int, int& page, u16* cmpData, u16* cmpMask) {
    page = i / 2;
    const u16 bi = (i % 2) == 0 ? kGoodBiErased : m_goodBi1;
    if (m_dev_width_bits == 8) {
        cmpData[kBiOffset] = (u16)(bi & 0xFFu);
        cmpMask[kBiOffset] = 0xFF00;
        cmpData[kBiOffset + 1] = (u16)(bi >> 8);
        cmpMask[kBiOffset + 1] = 0xFF00;
    } else if (m_dev_width_bits == 16) {
        cmpData[kBiOffset / 2] = bi;
        cmpMask[kBiOffset / 2] = 0;
    } else {
        MgrErrorRaise(553, __LINE__, _BBFileName, T::kUnsupportedWidth);
    }
    return 0;
}

int BBMgr_MTK_ZNU_V310::BB_MarkAnalyzePageResult(int i, int block, u16* result) {
    if (block < 0 || (u32)block >= m_dev_blocks) MgrErrorRaise(553, __LINE__, _BBFileName, T::kParamentError);
    u16 word = 0;
    if (m_dev_width_bits == 8)
        word = (u16)(result[kBiOffset] & result[kBiOffset + 1]);
    else if (m_dev_width_bits == 16)
        word = result[kBiOffset / 2];
    else
        MgrErrorRaise(553, __LINE__, _BBFileName, T::kUnsupportedWidth);
    if (m_biMismatch[i % 2]) m_biMismatch[i % 2][(u32)block] = (u8)(word & 0xFFu);
    return word;
}

bool BBMgr_MTK_ZNU_V310::BB_GetBadBlockInfo(u8* blockMaskMap) {
    if (!m_biMismatch[0] || !m_biMismatch[1]) return false;
    u8 remarked = 0;
    bool others = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_api_p->SocketStateGet((u16)(4 - d)) != 1) {
            dbgprintf(T::kDbgNotActive, (int)(4 - d));
            continue;
        }
        const u8 bit = (u8)(1u << d);
        bool decided = false;
        for (u32 b = m_dev_blocks; b-- > 0;) {
            const bool notErased = (m_biMismatch[0][b] & bit) != 0;
            const bool notRemarked = (m_biMismatch[1][b] & bit) != 0;
            if (notErased && notRemarked) continue;
            decided = true;
            if (!notErased) {
                others = true;
            } else {
                remarked |= bit;
                m_biMismatch[0][b] = (u8)(m_biMismatch[0][b] & ~bit);
            }
            break;
        }
        if (!decided) {
            char line[128];
            std::snprintf(line, sizeof line, T::kNoDecision, (int)SocketNumChange(d + 1));
            m_api_p->EvtLogPost(line);
            dbgprintf(T::kDbgNoDecision, (int)d);
            others = true;
        }
    }
    if (!others) {
        std::memcpy(blockMaskMap, m_biMismatch[0].get(), m_dev_blocks);
        return true;
    }
    if (remarked != 0) {
        char line[64];
        std::snprintf(line, sizeof line, T::kDisableReprogram, (int)remarked);
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::PROGRAM, remarked, 0, 1)) dbgprintf("%s", T::kDbgException);
    }
    return false;
}
