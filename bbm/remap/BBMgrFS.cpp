// "File System style": the last M blocks of the chip are a reserve; each
// listed bad block gets the next good reserve block, counted upward, and the
// {bad, replacement} pairs go into page 0 of block 0 from byte 8 on, after
// the image's first 8 bytes, 16-bit little-endian (high byte first on a
// 16-bit bus whose image words are stored low byte first).
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/remap/RemapText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgrFS : public BadBlockMgr {
public:
    explicit BBMgrFS(const BB_SCHEME_ARGS& a);
    ~BBMgrFS() override;

    void Initialize() override;
    // A listed block to its replacement; others below the reserve to
    // themselves, the rest M blocks up.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // min(image blocks, N - M).
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Block 0 page 0 per socket: the image page with the socket's pairs.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    static constexpr u32 kMapOffset = 8;

    // The replacements and each socket's table; true: stop the job.
    bool BMPBufferGenerate();
    u32 PairsFit() const { return m_map_page_bytes < kMapOffset ? 0 : (m_map_page_bytes - kMapOffset) / 4; }

    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_map_page_bytes;
    bool m_refused[MAX_SOCKET_NUM];  // socket without a table
    HostArray<u8> m_fs_map[MAX_SOCKET_NUM];
    HostArray<u8> m_fs_map_page0[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgrFS, 11, "File System style", "..\\BBMgr_FS")

BBMgrFS::BBMgrFS(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_usRBAStartNo(0), m_usRBABlkAmount(0), m_map_page_bytes(0), m_refused{} {}

BBMgrFS::~BBMgrFS() { dbgprintf("%s", FsText::kDtor); }

void BBMgrFS::Initialize() {
    m_api_p->EvtLogPost(FsText::kEvtNoImagePage);
    m_usRBABlkAmount = m_blk_bad_max;
    m_map_page_bytes = m_page_sz_bytes;
    BadBlockMgr::Initialize();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_fs_map[d]) {
            m_fs_map[d].Take(m_api_p, m_map_page_bytes, __LINE__, _BBFileName, FsText::kAllocMap);
            std::memset(m_fs_map[d].get(), 0xFF, m_map_page_bytes);
        }
        if (!m_fs_map_page0[d])
            m_fs_map_page0[d].Take(m_api_p, m_map_page_bytes, __LINE__, _BBFileName, FsText::kAllocMapPage0);
    }
    m_req_good_blk_start = 0;
    m_req_good_blk_num = 1;
    for (u32& n : m_bad_blk_listed) n = 0;

    const u32 N = m_dev_blocks;
    const u32 M = m_usRBABlkAmount;
    m_usRBAStartNo = M <= N ? N - M : 0;
    char line[96];
    std::snprintf(line, sizeof line, FsText::kEvtRbaStart, (int)m_usRBAStartNo, (int)M);
    m_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, FsText::kEvtUbaStart, 0);
    m_api_p->EvtLogPost(line);

    if (m_img_blocks > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kImageTooLarge);
    if (N == 0) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaExceeds);
    if ((u64)m_usRBAStartNo + M > N) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kRbaExceeds);
    if (m_usRBAStartNo == 0) MgrErrorRaise(553, __LINE__, _BBFileName, RbaText::kUbaInRba);

    const u64 max_user = (u64)m_page_sz_bytes * (N - M) * m_pages_per_blk;
    const u32 max_user32 = max_user > 0xFFFFFFFFull ? 0xFFFFFFFFu : (u32)max_user;
    std::snprintf(line, sizeof line, FsText::kEvtMaxUserData, (int)max_user32);
    m_api_p->EvtLogPost(line);
    UserDataSizeCheck(max_user32);
}

u32 BBMgrFS::NumBlocksProgGet() {
    const u32 user = m_dev_blocks - m_usRBABlkAmount;
    return m_img_blocks < user ? m_img_blocks : user;
}

u32 BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgrFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrFS::BMPBufferGenerate() {
    bool stop = false;
    if (m_map_page_bytes < kMapOffset) return stop;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        BadBlkTable* list = m_bad_blk_list[d];
        const u32 c = m_bad_blk_listed[d];
        const BadListView L(list, c);
        m_refused[d] = false;
        if (L.Contains(0)) {
            char line[64];
            std::snprintf(line, sizeof line, FsText::kBlock0Bad, (int)d + 1);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 0)) stop = true;
        }
        // The reserve's good blocks, ascending, one per listed block; a
        // reserve used up, or more pairs than the page holds, fail the
        // socket.
        const ReserveArea rba(m_usRBAStartNo, m_dev_blocks, ReserveArea::kUpward);
        ReserveArea::Walk walk(rba, L);
        u32 placed = 0;
        for (u32 k = 0; k < c; ++k) {
            u32 r = 0;
            if (walk.Take(&r)) {
                list[k].replace_blk = r;
                ++placed;
            } else {
                list[k].replace_blk = BLOCK_UNMAPPED;
            }
        }
        if (placed < c || c > PairsFit()) {
            char line[96];
            std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, (int)SocketNumChange(d + 1),
                          (int)(walk.Consumed() + (c - placed)));
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
            m_refused[d] = true;
        }

        u8* map = m_fs_map[d].get();
        std::memset(map + kMapOffset, 0xFF, m_map_page_bytes - kMapOffset);
        if (m_refused[d]) continue;
        const bool high_first = m_dev_word_size == 2 && !m_api_p->HostOptionGet(8);
        for (u32 k = 0; k < c; ++k) {
            u8* at = map + kMapOffset + 4 * k;
            if (high_first) {
                PutBE16(at, (u16)list[k].blk);
                PutBE16(at + 2, (u16)list[k].replace_blk);
            } else {
                PutLE16(at, (u16)list[k].blk);
                PutLE16(at + 2, (u16)list[k].replace_blk);
            }
        }
    }
    return stop;
}

void BBMgrFS::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32 p = logical < m_usRBAStartNo ? logical : logical + m_usRBABlkAmount;
        for (u32 j = 0; j < m_bad_blk_listed[d]; ++j)
            if (m_bad_blk_list[d][j].blk == logical) {
                p = m_bad_blk_list[d][j].replace_blk;
                break;
            }
        phys[d] = p;
    }
}

void BBMgrFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page != 0) return;
    mode = DATA_MODE_PER_DUT;
    const u8* image = data[0];
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (m_refused[d]) {
            data[d] = nullptr;
            continue;
        }
        u8* out = m_fs_map_page0[d].get();
        std::memcpy(out, image, m_map_page_bytes);
        std::memcpy(out + kMapOffset, m_fs_map[d].get() + kMapOffset, m_map_page_bytes - kMapOffset);
        data[d] = out;
    }
}
