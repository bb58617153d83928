// "Samsung PocketMory Filesystem": the chip is split into 1, 2 or 4 banks of
// seven regions each (numbered settings, bank-relative). Region 2 is the TOC
// (first good block), region 3 two-plane pairs skipped past bad pairs,
// regions 4 and 7 data whose bad blocks are replaced from region 6 through
// the bank's VFL context list, region 5 the context blocks. Per socket and
// bank a 2012-byte VFL context page goes to page 0 of the first good context
// block and a state page to page 126 of the bank's first block, both with a
// 53-bit parity record per 512 bytes in the spare. Erased image pages are
// handed over without data, so they are neither programmed nor verified.
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BCH.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/xsr/XsrText.h"
#include "ose.h"

namespace {

constexpr u32 kRegions = 7;
constexpr u32 kBanksMax = 4;
constexpr u32 kCxtBytes = 2012;
constexpr u32 kListEntries = 800;
constexpr u32 kListOff = 152;
constexpr u32 kBitmapOff = 1752;
constexpr u32 kBitmapBytes = 256;
constexpr u32 kStateOff = 2008;
constexpr u32 kStatePage = 126;
constexpr u32 kUnmapped = 0xFFFFFFFFu;

// g(x) = (x + 1) * (generator of the 4-error BCH code over GF(2^13)).
constexpr u64 kParityGenerator = 0x3CF650C4FC8BFDull;
constexpr u32 kParityBits = 53;

const BCH& ParityCode() {
    static const BCH code(kParityGenerator, kParityBits);
    return code;
}

// The 7-byte parity of data[0..len-1]: the remainder of D(x) * x^53 mod g(x),
// most significant bit first from bit 7 of byte 0, the low 3 bits of byte 6
// zero.
void PocketMoryParity(const u8* data, u32 len, u8* parity7) {
    ParityCode().Encode(data, len, kBchMsbFirst, 0, BchPacking{false, false, true}, parity7, 7);
}

// Each socket's map from logical to physical block, one host map per socket
// over the whole device (unmapped: no data). The regions are placed by the
// scheme's own rules, so the core's partition table stays empty.
class PocketMoryMaps : public PartitionMaps {
public:
    PocketMoryMaps(FlashProgAPI* api, const char* file, u32 devBlocks)
        : PartitionMaps(api, file, devBlocks, XsrText::kPmPlainBad, PastEnd::kUnmapped, 1) {}
    using PartitionMaps::MapEntries;
};

}  // namespace

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    explicit BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_ARGS& a);
    ~BBMgr_SAMSUNG_Pocketmory() override;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override { return m_img_blocks; }
    u32 NumBlocksReadGet() override { return m_img_blocks; }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    u32 CheckInitialBad(u32 block, u32 dut) const;
    bool Bad(u32 dut, u32 block) const { return CheckInitialBad(block, dut) == 0; }
    void MakeVFLCxtLs();
    void MapBlocks();
    void MakeSpareData(u8* page, u8* spare, u8 kind) const;
    enum class Short { kToc, kVfs, kPairs, kPlain };
    void Fail(Short what, u32 dut);
    void MapSet(u32 dut, u32 logical, u32 phys);
    void ReplaceRegion(u32 dut, u32 start, u32 length, bool* vfsFailed);
    bool Bad6(u32 dut, u32 b, u32 x) const;

    u32 m_dwPad[kRegions] = {};
    PocketMoryMaps m_maps;
    HeapArray<u8> m_pbPageBuf[MAX_SOCKET_NUM];
    HeapArray<u8> m_pbBlankPage;
    u32 m_dwStart[kRegions] = {};
    u32 m_dwEnd[kRegions] = {};
    u32 m_dwLength[kRegions] = {};
    u32 m_dwOption[kRegions] = {};
    HostArray<u8> m_pVFLCxt[MAX_SOCKET_NUM][kBanksMax];
    u32 m_listed[MAX_SOCKET_NUM][kBanksMax] = {};  // list entries of regions 4 and 7
    u32 m_dwBankBase[kBanksMax] = {};
    u32 m_dwBankStart[kBanksMax] = {};
    bool m_r6Failed[MAX_SOCKET_NUM] = {};  // region-6 data over a replacement reported
    u32 m_dwTotBankNum = 1;
    u32 m_planes = 1;
    u32 m_bankBlocks = 0;
};

BB_SCHEME_UNIT(BBMgr_SAMSUNG_Pocketmory, 111, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory")

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_maps(a.api_p, _BBFileName, a.dev_blocks) {
    dbgprintf("%s", XsrText::kCtorPocketMory);
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() { dbgprintf("%s", XsrText::kDtorPocketMory); }

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    dbgprintf("%s", XsrText::kInitPocketMory);
    BadBlockMgr::Initialize();

    for (u32 r = 0; r < kRegions; ++r) {
        char name[32];
        std::snprintf(name, sizeof name, XsrText::kPmStart, r + 1);
        SFValueGetPrivate(name, &m_dwStart[r], (u16)__LINE__, _BBFileName);
        std::snprintf(name, sizeof name, XsrText::kPmEnd, r + 1);
        SFValueGetPrivate(name, &m_dwEnd[r], (u16)__LINE__, _BBFileName);
        std::snprintf(name, sizeof name, XsrText::kPmLength, r + 1);
        SFValueGetPrivate(name, &m_dwLength[r], (u16)__LINE__, _BBFileName);
        std::snprintf(name, sizeof name, XsrText::kPmOption, r + 1);
        SFValueGetPrivate(name, &m_dwOption[r], (u16)__LINE__, _BBFileName);
        // An End at the device size is already past its last block.
        if (m_dwEnd[r] >= m_dev_blocks && m_dwEnd[r] != 0xFFFFFFFFu)
            MgrErrorRaise(553, __LINE__, _BBFileName, XsrText::kPmEndExceeds);
    }

    const u32 opt = m_dwOption[0];
    m_dwTotBankNum = 1;
    if (opt & 0x0F000000u) m_dwTotBankNum *= 2;
    if (opt & 0xF0000000u) m_dwTotBankNum *= 2;
    m_planes = (opt & 0x000F0000u) ? 2u : 1u;
    m_bankBlocks = m_dev_blocks / m_dwTotBankNum;
    dbgprintf(XsrText::kPmBankNum, (int)m_dwTotBankNum);

    // The logical bank must fit its physical bank.
    if (m_dwEnd[6] == 0xFFFFFFFFu || m_dwEnd[6] + 1 > m_bankBlocks)
        MgrErrorRaise(553, __LINE__, _BBFileName, XsrText::kPmEndExceeds);
    // Regions in order, each one's data before the next one's start.
    for (u32 r = 0; r + 1 < kRegions; ++r) {
        if ((u64)m_dwStart[r] + m_dwLength[r] > m_dwStart[r + 1])
            MgrErrorRaise(553, __LINE__, _BBFileName, XsrText::kPmRegionOrder);
    }
    if ((u64)m_dwStart[6] + m_dwLength[6] > (u64)m_dwEnd[6] + 1)
        MgrErrorRaise(553, __LINE__, _BBFileName, XsrText::kPmRegionOrder);

    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
        m_dwBankStart[b] = b * (m_dwEnd[6] + 1);
        m_dwBankBase[b] = b * m_bankBlocks;
    }
    m_dwPad[0] = m_dwStart[0];
    for (u32 r = 1; r <= 5; ++r) m_dwPad[r] = m_dwStart[r] - m_dwStart[r - 1] - m_dwLength[r - 1];
    m_dwPad[6] = m_dwEnd[6] - m_dwStart[6] - m_dwLength[6] + 1;

    for (int r = 6; r >= 0; --r) {
        const u32 ri = (u32)r;
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            dbgprintf(XsrText::kPmPadDebug, (int)b, (int)m_dwBankStart[b], r, (int)m_dwPad[ri]);
            const u32 first = ri < 6 ? m_dwStart[ri] - m_dwPad[ri] : m_dwStart[6] + m_dwLength[6];
            for (u32 k = 0; k < m_dwPad[ri]; ++k) m_api_p->BlockSelectedSet(1, m_dwBankStart[b] + first + k, false);
            m_api_p->BlockSelectedSet(1, m_dwBankStart[b] + m_dwStart[4], true);
        }
        m_api_p->BlockSelectedSet(1, 0, true);
    }
    m_api_p->BlockSelectionCommit();

    const u32 pageBytes = m_mainarea_sz_bytes + m_spare_sz_bytes;
    m_maps.MapsAlloc();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_pbPageBuf[d]) {
            m_pbPageBuf[d] = HeapTake<u8>(m_api_p, pageBytes, (u16)__LINE__, _BBFileName, XsrText::kPmNoMemory);
            std::memset(m_pbPageBuf[d].get(), 0xFF, pageBytes);
        }
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            if (m_pVFLCxt[d][b]) continue;
            m_pVFLCxt[d][b].Take(m_api_p, kCxtBytes, (u16)__LINE__, _BBFileName, XsrText::kPmNoMemory);
            std::memset(m_pVFLCxt[d][b].get(), 0xFF, kCxtBytes);
        }
    }
    if (!m_pbBlankPage) {
        m_pbBlankPage = HeapTake<u8>(m_api_p, m_page_sz_bytes, (u16)__LINE__, _BBFileName, XsrText::kPmNoMemory);
        std::memset(m_pbBlankPage.get(), 0xFF, m_page_sz_bytes);
    }
}

u32 BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(u32 block, u32 dut) const {
    for (u32 k = 0; k < m_bad_blk_listed[dut]; ++k) {
        if (m_bad_blk_list[dut][k].blk == block) return 0;
    }
    return 1;
}

void BBMgr_SAMSUNG_Pocketmory::Fail(Short what, u32 dut) {
    char msg[96];
    const int s = (int)SocketNumChange(dut + 1);
    switch (what) {
    case Short::kToc: std::snprintf(msg, sizeof msg, XsrText::kPmTocShort, s); break;
    case Short::kVfs: std::snprintf(msg, sizeof msg, XsrText::kPmVfsShort, s); break;
    case Short::kPairs: std::snprintf(msg, sizeof msg, XsrText::kPmPairShort, s); break;
    case Short::kPlain: std::snprintf(msg, sizeof msg, XsrText::kPmPlainBad, s); break;
    }
    m_api_p->EvtLogPost(msg);
    m_api_p->SocketFailReport(6, (u8)(1u << dut), 0, 1);
}

void BBMgr_SAMSUNG_Pocketmory::MapSet(u32 dut, u32 logical, u32 phys) {
    if (logical < m_dev_blocks) m_maps.MapEntries(dut)[logical] = phys;
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            if (!Bad(d, m_dwBankBase[b])) continue;
            char msg[96];
            std::snprintf(msg, sizeof msg, XsrText::kPmSystemBad, (int)m_dwBankBase[b], (int)SocketNumChange(d + 1));
            m_api_p->EvtLogPost(msg);
            if (!m_api_p->SocketFailReport(6, (u8)(1u << d), 0, 1)) stop = true;
        }
    }
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            u8* c = m_pVFLCxt[d][b].get();
            const u32 base = m_dwBankBase[b];
            PutLE32(c, b);
            for (u32 e = 0; e < 65; ++e)
                PutLE16(c + 4 + 2 * e, e < 10 ? (u16)(m_dwStart[6] / m_planes + e) : (u16)0xFFFF);
            PutLE16(c + 134, 0);
            std::memset(c + kBitmapOff, 0xFF, kBitmapBytes);
            std::memset(c + kListOff, 0, 2 * kListEntries);
            PutLE32(c + 136, 0xFFFFFFFFu);
            PutLE32(c + 140, 3);
            PutLE16(c + 144, 0);
            PutLE16(c + 146, 0);
            PutLE16(c + 148, 0);
            PutLE16(c + 150, 0);
            u32 count = 0;
            u32 n = 0;
            for (u32 blk = m_dwStart[5]; blk < m_dwStart[6]; ++blk) {
                const u32 e = blk - m_dwStart[5];
                const bool bad = Bad(d, base + blk);
                if (bad) ++count;
                if (e < kListEntries) PutLE16(c + kListOff + 2 * e, bad ? (u16)0xFFFF : (u16)0);
            }
            auto listBad = [&](u32 blk) {
                ++count;
                if (n < kListEntries) {
                    PutLE16(c + kListOff + 2 * n, (u16)blk);
                    ++n;
                }
                if ((blk >> 6) < kBitmapBytes) c[kBitmapOff + (blk >> 6)] &= (u8)~(1u << (7 - ((blk >> 3) & 7)));
            };
            for (u32 blk = m_dwStart[3]; blk < m_dwStart[4]; ++blk) {
                if (Bad(d, base + blk)) listBad(blk);
            }
            for (u32 blk = m_dwStart[4]; blk < m_dwStart[5]; blk += m_planes) {
                const u32 s = (blk - m_dwStart[4]) >> 1;
                const bool bad = Bad(d, base + blk);
                if (bad) ++count;
                if (s < 4) c[kStateOff + s] = bad ? 1 : 0;
            }
            for (u32 blk = m_dwStart[6]; blk < m_bankBlocks; ++blk) {
                if (Bad(d, base + blk)) listBad(blk);
            }
            m_listed[d][b] = n;
            PutLE16(c + 144, (u16)count);
            PutLE16(c + 150, (u16)(m_planes == 2 ? (count + 1) / 2 : count));
        }
    }
}

bool BBMgr_SAMSUNG_Pocketmory::Bad6(u32 dut, u32 b, u32 x) const {
    return x >= m_dwStart[6] - m_dwStart[5] || Bad(dut, m_dwBankBase[b] + m_dwStart[5] + x);
}

void BBMgr_SAMSUNG_Pocketmory::ReplaceRegion(u32 dut, u32 start, u32 length, bool* vfsFailed) {
    for (u64 m = start; m <= (u64)start + length; m += 2) {
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            const u8* c = m_pVFLCxt[dut][b].get();
            for (u32 p = (u32)m; p <= (u32)m + 1; ++p) {
                u32 q = m_dwBankBase[b] + p;
                if (Bad(dut, q)) {
                    u32 x = 0;
                    while (x < m_listed[dut][b] && GetLE16(c + kListOff + 2 * x) != (u16)p) ++x;
                    if (x >= m_listed[dut][b] || Bad6(dut, b, x)) {
                        if (!vfsFailed[b]) Fail(Short::kVfs, dut);
                        vfsFailed[b] = true;
                        MapSet(dut, m_dwBankStart[b] + p, kUnmapped);  // never written
                        continue;
                    }
                    q = m_dwStart[5] + m_dwBankBase[b] + x;
                }
                MapSet(dut, m_dwBankStart[b] + p, q);
            }
        }
    }
}

void BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
    MakeVFLCxtLs();
    for (bool& f : m_r6Failed) f = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32* map = m_maps.MapEntries(d);
        std::memset(map, 0xFF, (size_t)m_dev_blocks * 4);
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            for (u32 k = 0; k < m_bankBlocks; ++k) MapSet(d, m_dwBankStart[b] + k, m_dwBankBase[b] + k);
        }
        u32 toc = 0;
        u32 vfs = 0;
        for (u32 k = 0; k < m_bad_blk_listed[d]; ++k) {
            const u32 blk = m_bad_blk_list[d][k].blk;
            if (blk >= m_dwStart[1] && blk <= m_dwEnd[1]) ++toc;
            if ((blk >= m_dwStart[3] && blk <= m_dwEnd[3]) || (blk >= m_dwStart[6] && blk <= m_dwEnd[6])) ++vfs;
        }
        bool tocFailed = false;
        if ((i64)m_dwEnd[1] - (i64)m_dwStart[1] - (i64)m_dwLength[1] + 1 < (i64)toc) {
            Fail(Short::kToc, d);
            tocFailed = true;
        }
        bool vfsFailed[kBanksMax] = {};
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            if ((i64)m_dwEnd[5] - (i64)m_dwStart[5] < (i64)vfs) {
                Fail(Short::kVfs, d);
                vfsFailed[b] = true;
            }
        }
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            const u32 last = m_dwEnd[1] > m_dwStart[1] ? m_dwEnd[1] : m_dwStart[1];
            u32 t = m_dwStart[1];
            while (t <= last && Bad(d, m_dwBankBase[b] + t)) ++t;
            if (t > last) {
                if (!tocFailed) Fail(Short::kToc, d);
                tocFailed = true;
                MapSet(d, m_dwBankStart[b] + m_dwStart[1], kUnmapped);
            } else {
                MapSet(d, m_dwBankStart[b] + m_dwStart[1], m_dwBankBase[b] + t);
            }
        }
        // Region 3, bank 0: the data's logical pairs go to good pairs in order.
        {
            const u32 s3 = m_dwStart[2];
            const u64 want = (u64)s3 + m_dwLength[2];
            u64 j = s3;
            for (u64 m = s3; j < want && m + 1 <= m_dwEnd[2]; m += 2) {
                if (Bad(d, (u32)m) || Bad(d, (u32)m + 1)) continue;
                MapSet(d, (u32)j, (u32)m);
                MapSet(d, (u32)j + 1, (u32)m + 1);
                j += 2;
            }
            if (j < want) Fail(Short::kPairs, d);
        }
        ReplaceRegion(d, m_dwStart[3], m_dwLength[3], vfsFailed);
        for (u32 b = 0; b < m_dwTotBankNum; ++b) {
            u8* c = m_pVFLCxt[d][b].get();
            // The first good context block: the block whose state is recorded.
            for (u32 x = 0; x < 4; ++x) {
                const u32 blk = m_dwStart[4] + x * m_planes;
                if (c[kStateOff + x] != 0 || blk >= m_dwStart[5] || Bad(d, m_dwBankBase[b] + blk)) continue;
                PutLE32(c + 140, (x + 3) % 4);
                MapSet(d, m_dwBankStart[b] + m_dwStart[4], m_dwBankBase[b] + blk);
                break;
            }
        }
        ReplaceRegion(d, m_dwStart[6], m_dwLength[6], vfsFailed);
        // No logical block stays on a bad block (pads would still be erased
        // there); region 1's data has no replacement and fails the socket.
        bool plainFailed = false;
        for (u32 k = 0; k < m_bad_blk_listed[d]; ++k) {
            const u32 blk = m_bad_blk_list[d][k].blk;
            for (u32 b = 0; b < m_dwTotBankNum; ++b) {
                if (blk < m_dwBankBase[b] || blk - m_dwBankBase[b] >= m_bankBlocks) continue;
                const u32 rel = blk - m_dwBankBase[b];
                const u32 logical = m_dwBankStart[b] + rel;
                if (logical < m_dev_blocks && map[logical] == blk) map[logical] = kUnmapped;
                if (rel >= m_dwStart[0] && rel - m_dwStart[0] < m_dwLength[0] && !plainFailed) {
                    Fail(Short::kPlain, d);
                    plainFailed = true;
                }
            }
        }
    }
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(u32 logical, u32* phys) {
    m_maps.Translate(logical, phys);
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(u8* page, u8* spare, u8 kind) const {
    spare[0] = 0xFF;
    spare[1] = 0x00;
    spare[2] = 0xFF;
    spare[3] = 0xFF;
    u32 sectors = 0;
    if (m_mainarea_sz_bytes == 2048 && m_spare_sz_bytes >= 64) sectors = 4;
    if (m_mainarea_sz_bytes == 4096 && m_spare_sz_bytes >= 104) sectors = 8;
    if (sectors == 0) return;
    const u32 head = sectors == 4 ? 12 : 20;   // FF FF FF FF, kind, 0xFF up to the first parity
    const u32 rec = head + 8 * sectors;        // 44 or 84 bytes
    u8* r = spare + 4;
    std::memset(r, 0xFF, head);
    r[4] = kind;
    for (u32 s = 0; s < sectors; ++s) {
        PocketMoryParity(page + 512 * s, 512, r + head + 8 * s);
        r[head + 8 * s + 7] = 0x00;
    }
    u8 block[512];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, r, rec);
    u8* tail = spare + 4 + rec;
    PocketMoryParity(block, 512, tail);
    tail[7] = 0x00;
    std::memcpy(tail + 8, tail, 8);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 main = m_mainarea_sz_bytes;
    const u32 pageBytes = main + m_spare_sz_bytes;
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
        const bool state = block == m_dwBankStart[b] && page == kStatePage;
        const bool cxt = !state && block == m_dwBankStart[b] + m_dwStart[4] && page == 0;
        if (!state && !cxt) continue;
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            u8* buf = m_pbPageBuf[d].get();
            const u8* c = m_pVFLCxt[d][b].get();
            std::memset(buf, 0xFF, pageBytes);
            if (state) {
                for (u32 k = 0; k < 4; ++k) buf[k] = c[kStateOff + k];
            } else {
                std::memset(buf, 0x00, main);
                for (u32 k = 0; k < kCxtBytes && k < main; ++k) buf[k] = c[k];
            }
            MakeSpareData(buf, buf + main, state ? (u8)0xFF : (u8)0x00);
            data[d] = buf;
        }
    }
    if (mode == DATA_MODE_COMMON && data[0] && std::memcmp(data[0], m_pbBlankPage.get(), m_page_sz_bytes) == 0)
        data[0] = nullptr;
    if (mode != DATA_MODE_COMMON || data[0] == nullptr) return;
    // A region-6 block that serves as a replacement holds that block's data:
    // its own image data would land on top of it.
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
        if (block < m_dwBankStart[b] + m_dwStart[5] || block >= m_dwBankStart[b] + m_dwStart[6]) continue;
        const u32 x = block - m_dwBankStart[b] - m_dwStart[5];
        u8* page0 = data[0];
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            data[d] = page0;
            if (x >= m_listed[d][b]) continue;
            data[d] = nullptr;
            mode = DATA_MODE_PER_DUT;
            if (!m_r6Failed[d]) Fail(Short::kVfs, d);
            m_r6Failed[d] = true;
        }
        if (mode == DATA_MODE_COMMON) {
            for (u32 d = 1; d < MAX_SOCKET_NUM; ++d) data[d] = nullptr;
        }
    }
}
