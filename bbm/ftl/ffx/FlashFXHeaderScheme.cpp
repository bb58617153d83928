#include "bbm/ftl/ffx/FlashFXHeaderScheme.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AlgorithmTypes.h"
#include "ByteIO.h"
#include "bbm/Crc.h"
#include "bbm/EccGen.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

namespace {
const u8 kHeaderTag[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
const u32 kStatusHeader = 1;
const u8 kSpareSignature[4] = {0x42, 0x64, 0xD9, 0x12};

// The two header blocks of a socket: the replacement walk passes over them.
class HeaderBlocks : public ReserveTakenBlocks {
public:
    HeaderBlocks(u32 a, u32 b) : m_a(a), m_b(b) {}
    bool Taken(u32 block) const override { return block == m_a || block == m_b; }

private:
    u32 m_a, m_b;
};
}  // namespace

FlashFXHeaderScheme::FlashFXHeaderScheme(const BB_SCHEME_ARGS& a, const Layout& layout)
    : BadBlockMgr(a), m_layout(layout), m_header_size(0), m_ReservedAreaBlocks(0), m_serial(0), m_buf_bytes(0) {
    const u32 N = a.dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_HeaderPhyBlock[d] = layout.headerHighest ? N - 1 : N - 2;
        m_HeaderPhyBlockNext[d] = layout.headerHighest ? N - 2 : N - 1;
    }
}

void FlashFXHeaderScheme::Post(const char* fmt, ...) {
    char text[320];
    va_list ap;
    va_start(ap, fmt);
    int len = std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (len < 0) return;
    if ((size_t)len >= sizeof text) len = (int)sizeof text - 1;
    MgrLogMsg(text, len);
}

u32 FlashFXHeaderScheme::PageShift(u32 bytes) {
    u32 s = 1;
    while (s < 31 && (1u << s) < bytes) ++s;
    return s;
}

u32 FlashFXHeaderScheme::NANDCalcSwEcc(const u8* data, u32 length) {
    // Positions repeat every 512 bytes: the parities of the pieces add up.
    u32 p = 0, q = 0;
    for (u32 at = 0; at < length; at += 512) {
        const u32 n = length - at < 512 ? length - at : 512;
        const SwHammingParities h = SwHammingParity(data + at, n, 12);
        p ^= h.p;
        q ^= h.q;
    }
    return (q & 0xFFFu) << 12 | (p & 0xFFFu);
}

void FlashFXHeaderScheme::HeaderBuild(u8* out, u32 blocks, u32 reserve, u32 serial, u32 pagesPerBlock,
                                      u32 mainBytes, u32 next, const Entry* used, u32 nUsed) {
    const u32 entries = reserve + 2;
    const u32 size = kHeaderFixed + 4 * entries;
    std::memset(out, 0xFF, size);
    for (u32 i = 0; i < 8; ++i) out[i] = kHeaderTag[i];
    PutLE32(out + 8, serial);
    PutLE32(out + 12, 12);
    PutLE16(out + 16, (u16)pagesPerBlock);
    out[18] = (u8)PageShift(mainBytes);
    out[19] = 0;
    PutLE16(out + 20, (u16)entries);
    PutLE16(out + 22, 0);
    PutLE32(out + 24, blocks - entries);
    PutLE32(out + 28, entries);
    PutLE32(out + 32, 1);
    PutLE32(out + 36, next & 0x00FFFFFFu);
    PutLE32(out + 40, 0);
    PutLE32(out + kCrcOffset, 0);
    for (u32 j = 0; j < nUsed; ++j) {
        const Entry& e = used[j];
        if (e.block >= blocks || blocks - 1 - e.block >= entries) continue;
        PutLE32(out + kHeaderFixed + 4 * (blocks - 1 - e.block), (e.number & 0x0FFFFFFFu) | (e.status & 0xFu) << 28);
    }
    PutLE32(out + kCrcOffset, kCrc32IsoHdlc.Compute(out, size));
}

void FlashFXHeaderScheme::Initialize() {
    const u32 N = m_dev_blocks;
    u32 R = (u32)((u64)N * m_layout.reservePer1024 / 1024);
    u32 max = 0;
    if (m_api_p->SFValueGet(FfxText::kSettingBbMax, &max) && max < N) R = max;
    m_blk_bad_max = R;
    m_ReservedAreaBlocks = R + 2;
    dbgprintf(FfxText::kDbgReserve, R, m_ReservedAreaBlocks);
    const SchemeSetting serial[] = {SchemeSetting::Optional(FfxText::kSettingSerial, &m_serial, 0)};
    SettingsRead(serial, m_layout.file);
    dbgprintf(FfxText::kDbgSerial, m_serial);

    BadBlockMgr::Initialize();
    m_header_size = kHeaderFixed + 4 * (R + 2);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        // A header of another size than the buffers held (a second
        // Initialize with other settings) takes new ones.
        const size_t bytes = (size_t)m_header_size + m_page_sz_bytes;
        if (!m_header_buf[d] || m_buf_bytes != bytes)
            m_header_buf[d] = HeapTake<u8>(m_api_p, bytes, __LINE__, m_layout.file, FfxText::kNoMemory);
        if (!m_page_buf[d])
            m_page_buf[d] = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, m_layout.file, FfxText::kNoMemory);
        std::memset(m_header_buf[d].get(), 0xFF, bytes);
        std::memset(m_page_buf[d].get(), 0xFF, m_page_sz_bytes);
    }
    m_buf_bytes = (size_t)m_header_size + m_page_sz_bytes;

    const u32 M = m_img_blocks;
    const u32 header = HeaderLogical();
    if (M < N) Post(FfxText::kWarnImgBlocks, (int)M, (int)N, (int)header);
    Post(FfxText::kTruncated, (int)(N - R), (int)(N - 1));
    for (u32 b = N - R; b < N && b < M; ++b)
        if (b != header) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectedSet(1, header, true);
    m_api_p->BlockSelectionCommit();
    Post("%s", FfxText::kLoadFromMaster);
}

u32 FlashFXHeaderScheme::NumBlocksProgGet() { return m_img_blocks; }

u32 FlashFXHeaderScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void FlashFXHeaderScheme::NewImageDataNotify() {}

void FlashFXHeaderScheme::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical == HeaderLogical()) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = m_HeaderPhyBlock[d];
        dbgprintf(FfxText::kDbgHeaderBlocks, (int)phys[0], (int)phys[1], (int)phys[2], (int)phys[3]);
        return;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] = BadListView(m_bad_blk_list[d], m_bad_blk_listed[d]).ReplacementOf(logical);
}

bool FlashFXHeaderScheme::IsHeaderPage(u32 block, u32 page) const {
    return block == HeaderLogical() && m_mainarea_sz_bytes != 0 && page <= m_header_size / m_mainarea_sz_bytes;
}

void FlashFXHeaderScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!IsHeaderPage(block, page)) return;
    const u32 main = m_mainarea_sz_bytes;
    const DATA_MODE_E from = mode;
    mode = DATA_MODE_PER_DUT;
    u8* image[MAX_SOCKET_NUM];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) image[d] = from == DATA_MODE_COMMON ? data[0] : data[d];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = m_page_buf[d].get();
        if (image[d] != nullptr)
            std::memcpy(buf, image[d], m_page_sz_bytes);
        else
            std::memset(buf, 0xFF, m_page_sz_bytes);
        // The header buffer holds a page of 0xFF beyond the header.
        std::memcpy(buf, m_header_buf[d].get() + (size_t)page * main, main);
        data[d] = buf;
    }
}

bool FlashFXHeaderScheme::SocketFail(u32 d, bool headerBlock) {
    if (headerBlock)
        Post(FfxText::kNoHeaderBlock, (int)d);
    else
        Post(FfxText::kNoHeaderNext, (int)d);
    m_HeaderPhyBlock[d] = BLOCK_UNMAPPED;
    m_HeaderPhyBlockNext[d] = BLOCK_UNMAPPED;
    return !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool FlashFXHeaderScheme::SocketPlace(u32 d, bool* stop) {
    const u32 N = m_dev_blocks;
    const u32 R = m_blk_bad_max;
    const u32 low = N - R;  // the reserve: low .. N - 1
    BadBlkTable* list = m_bad_blk_list[d];
    const u32 n = list ? m_bad_blk_listed[d] : 0;
    const BadListView bad(list, n);
    for (u32 j = 0; j < n; ++j) list[j].replace_blk = BLOCK_UNMAPPED;

    // The two highest good blocks; the higher must lie above the reserve's
    // first block, the lower inside the reserve.
    u32 first = N - 1;
    while (first > low && bad.Contains(first)) --first;
    if (first <= low || bad.Contains(first)) {
        *stop = SocketFail(d, m_layout.headerHighest);
        return false;
    }
    u32 second = first - 1;
    while (second > low && bad.Contains(second)) --second;
    if (second < low || bad.Contains(second)) {
        *stop = SocketFail(d, !m_layout.headerHighest);
        return false;
    }
    m_HeaderPhyBlock[d] = m_layout.headerHighest ? first : second;
    m_HeaderPhyBlockNext[d] = m_layout.headerHighest ? second : first;

    // Replacements from the top of the reserve down; a bad reserve block
    // above its first block stands for itself.
    const ReserveArea reserve(low, N, ReserveArea::kDownward);
    const HeaderBlocks held(first, second);
    ReserveArea::Walk walk(reserve, bad, &held);
    for (u32 j = 0; j < n; ++j) {
        if (list[j].blk > low) {
            list[j].replace_blk = list[j].blk;
            continue;
        }
        u32 block = 0;
        if (!walk.Take(&block)) {
            for (u32 k = 0; k < n; ++k) list[k].replace_blk = BLOCK_UNMAPPED;
            char text[120];
            const int len = std::snprintf(text, sizeof text, FfxText::kRsvTooSmall, (int)(n + 2), (int)(d + 1));
            MgrLogMsg(text, len);
            m_HeaderPhyBlock[d] = BLOCK_UNMAPPED;
            m_HeaderPhyBlockNext[d] = BLOCK_UNMAPPED;
            *stop = !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
            return false;
        }
        list[j].replace_blk = block;
    }
    return true;
}

bool FlashFXHeaderScheme::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        bool stop = false;
        SocketPlace(d, &stop);
        if (stop) {
            // Sockets not reached get no header.
            for (u32 e = d + 1; e < MAX_SOCKET_NUM; ++e) {
                m_HeaderPhyBlock[e] = BLOCK_UNMAPPED;
                m_HeaderPhyBlockNext[e] = BLOCK_UNMAPPED;
            }
            BMPBufferGenerate();
            return true;
        }
    }
    return BMPBufferGenerate();
}

bool FlashFXHeaderScheme::BMPBufferGenerate() {
    const u32 N = m_dev_blocks;
    const u32 R = m_blk_bad_max;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_header_buf[d]) MgrErrorRaise(553, __LINE__, m_layout.file, FfxText::kNoMemory);
        u8* buf = m_header_buf[d].get();
        std::memset(buf, 0xFF, m_header_size);
        if (m_HeaderPhyBlock[d] == BLOCK_UNMAPPED) continue;
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        HeapArray<Entry> used = HeapTake<Entry>(m_api_p, (size_t)n + 2, __LINE__, m_layout.file, FfxText::kNoMemory);
        u32 k = 0;
        for (u32 j = 0; j < n; ++j)
            if (list[j].replace_blk != BLOCK_UNMAPPED) used[k++] = Entry{list[j].replace_blk, list[j].blk, 0};
        used[k++] = Entry{m_HeaderPhyBlock[d], m_HeaderPhyBlock[d], kStatusHeader};
        used[k++] = Entry{m_HeaderPhyBlockNext[d], m_HeaderPhyBlockNext[d], kStatusHeader};
        HeaderBuild(buf, N, R, m_serial, m_pages_per_blk, m_mainarea_sz_bytes, m_HeaderPhyBlockNext[d], used.get(), k);
        BBMgr_SwapEndian(buf, m_header_size, nullptr, 0);
    }
    return false;
}

void FlashFXHeaderScheme::SectorCodesPut(u8* page, u32 pos) const {
    const u32 main = m_mainarea_sz_bytes;
    u8* spare = page + main;
    for (u32 k = 0; k < main / 512; ++k) {
        const u32 c = NANDCalcSwEcc(page + 512 * k, 512);
        spare[pos + 3 * k] = (u8)(~c & 0xFFu);
        spare[pos + 3 * k + 1] = (u8)(~(c >> 8) & 0xFFu);
        spare[pos + 3 * k + 2] = (u8)(~(c >> 16) & 0xFFu);
    }
}

bool FlashFXHeaderScheme::SpareSignaturePut(u8* spare, u32 mainBytes) {
    if (mainBytes == 512) {
        for (u32 i = 0; i < 4; ++i) spare[i] = kSpareSignature[i];
        spare[4] = 0x0F;
        return true;
    }
    if (mainBytes == 2048) {
        spare[1] = 0x0F;
        for (u32 i = 0; i < 4; ++i) spare[2 + i] = kSpareSignature[i];
        return true;
    }
    return false;
}
