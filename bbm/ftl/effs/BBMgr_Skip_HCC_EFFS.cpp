// "Skip HCC EFFS": the plain skip mapping, with the last page of logical
// block 0 replaced per socket by the socket's bad-block list for the EFFS
// file system.
//
// List page (2048 + 64 bytes, little-endian; 0xFF where nothing is said):
//      0 42 23 1A BB
//      4 u32 checksum of bytes 8..2047 (the EFFS CRC, register 1 at the start)
//      8 u16 number of listed bad blocks, then one u16 per block (low 16 bits)
//   2048 FF FF FF FF
//   2052 u32 code of the 2048 main bytes: P * 65536 + Q over 16-bit positions
//   2056 53 74 98 78
#include <cstdio>
#include <cstring>

#include "AlgorithmTypes.h"
#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/Crc.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/effs/EffsText.h"
#include "ose.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    static constexpr u32 kMain = 2048;
    static constexpr u32 kSpare = 64;
    static constexpr u32 kListAt = 10;
    static constexpr u32 kMaxListed = (kMain - kListAt) / 2;

    explicit BBMgr_Skip_HCC_EFFS(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_HCC_EFFS() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    // Socket's list page from its blocks.
    static void ListPageBuild(u8* page, const BadBlkTable* list, u32 n);

private:
    u32 m_page_size;
    HostArray<u8> m_list_page[MAX_SOCKET_NUM];
    bool m_list_ok[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_Skip_HCC_EFFS, 166, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS")

namespace {
const u8 kListSignature[4] = {0x42, 0x23, 0x1A, 0xBB};
const u8 kSpareSignature[4] = {0x53, 0x74, 0x98, 0x78};
}  // namespace

BBMgr_Skip_HCC_EFFS::BBMgr_Skip_HCC_EFFS(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a), m_page_size(m_mainarea_sz_bytes + m_spare_sz_bytes), m_list_ok{false, false, false, false} {}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() { dbgprintf("%s", EffsText::kDtor); }

void BBMgr_Skip_HCC_EFFS::Initialize() {
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != kMain || m_spare_sz_bytes != kSpare || m_dev_word_size != 1)
        MgrErrorRaisef(553, __LINE__, _BBFileName, EffsText::kGeometry, m_mainarea_sz_bytes, m_spare_sz_bytes,
                       8 * m_dev_word_size);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if (!m_list_page[d]) m_list_page[d].Take(m_api_p, m_page_size, __LINE__, _BBFileName, EffsText::kNoMemory);
}

void BBMgr_Skip_HCC_EFFS::ListPageBuild(u8* page, const BadBlkTable* list, u32 n) {
    std::memset(page, 0xFF, kMain + kSpare);
    for (u32 i = 0; i < 4; ++i) page[i] = kListSignature[i];
    u8* spare = page + kMain;
    for (u32 i = 0; i < 4; ++i) spare[8 + i] = kSpareSignature[i];
    PutLE16(page + 8, (u16)n);
    for (u32 j = 0; j < n; ++j) PutLE16(page + kListAt + 2 * j, (u16)(list[j].blk & 0xFFFFu));
    PutLE32(page + 4, kCrc32Effs.Compute(page + 8, kMain - 8));
    const SwHammingParities h = SwHammingParity(page, kMain, 16);
    PutLE16(spare + 4, (u16)h.q);
    PutLE16(spare + 6, (u16)h.p);
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_list_ok[d] = false;
        u8* page = m_list_page[d].get();
        if (page == nullptr) continue;
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        if (n > kMaxListed) {
            std::memset(page, 0xFF, m_page_size);
            char text[120];
            const int len = std::snprintf(text, sizeof text, EffsText::kListTooLong, (int)n, (int)kMaxListed,
                                          (int)SocketNumChange(d + 1));
            MgrLogMsg(text, len);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
            continue;
        }
        ListPageBuild(page, list, n);
        m_list_ok[d] = true;
    }
    return stop;
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block != 0 || page + 1 != m_pages_per_blk) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_list_ok[d] ? m_list_page[d].get() : nullptr;
}
