// "TI X-Loader and FFX3.0": two code images from fixed start blocks, each
// skipped past its bad blocks with its free tail left unprogrammed, then a
// FlashFX Pro 3 file system from block F laid out by the block-map core:
// user blocks keep their numbers, bad ones are replaced from the top R
// blocks (R the engine's maximum bad-block count), and the top-down block
// map counts its replaced blocks from F.
//
//   0 .. S1 - 1       skipped from block 0
//   S1 .. S1 + L1 - 1 image 1, skipped from S1;  .. S2 - 1 deselected
//   S2 .. S2 + L2 - 1 image 2, skipped from S2;  .. F - 1  deselected
//   F .. U - 1        file system, 1:1 or the replacement; U, U + 1 the map
//
// Block-map header: 8 / 16 A - B with A = N - F and B = A * 3 / 128,
// 12 / 20 main-area bus words per block, 26 / 28 B (each with its parity
// bit); map entries of replaced blocks (block - F) with odd parity in bit 31.
#include <cstdio>
#include <cstring>

#include "AlgorithmTypes.h"
#include "BBSchemeUnit.h"
#include "bbm/ftl/ffx/BBMgrDatalight_v3.h"
#include "bbm/ftl/ffx/FlashFXText.h"
#include "bbm/remap/ReserveArea.h"
#include "ose.h"

class BBMgr_TI_XL_FFX3 : public BBMgrDatalight_v3 {
public:
    static constexpr u32 kMapLen = 1024;  // the builder's map

    explicit BBMgr_TI_XL_FFX3(const BB_SCHEME_ARGS& a) : BBMgrDatalight_v3(a) { m_dtor_line = FfxText::kDtorTi; }
    ~BBMgr_TI_XL_FFX3() override = default;  // the core prints kDtorTi

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    u16* GetSpecialBBmark() override { return nullptr; }
    bool BMPBufferGenerate() override;

private:
    // The skip maps of the code images: every logical block below F.
    void MapBlocks();
    // Posts the line of the area (count, socket number) and reports socket d
    // failed; true when the host asks to stop.
    enum ImageArea { kImage1, kImage2, kBelowImage1 };
    bool ImageFail(u32 d, ImageArea area, u32 count);

    HostArray<u32> m_skip_map[MAX_SOCKET_NUM];
    u32 m_padding1 = 0, m_padding2 = 0;
    u32 m_start1 = 0, m_start2 = 53, m_fs_start = 165, m_size1 = 52, m_size2 = 56;
};

BB_SCHEME_UNIT(BBMgr_TI_XL_FFX3, 141, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3")

void BBMgr_TI_XL_FFX3::Initialize() {
    BadBlockMgr::Initialize();
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(FfxText::kSettingTiStart1, &m_start1, 0),
        SchemeSetting::Optional(FfxText::kSettingTiStart2, &m_start2, 53),
        SchemeSetting::Optional(FfxText::kSettingTiFsStart, &m_fs_start, 165),
        SchemeSetting::Optional(FfxText::kSettingTiSize1, &m_size1, 52),
        SchemeSetting::Optional(FfxText::kSettingTiSize2, &m_size2, 56),
    };
    SettingsRead(settings, _BBFileName);

    char text[160];
    int len = std::snprintf(text, sizeof text, FfxText::kTiPtn1, (int)m_start1, (int)m_size1);
    MgrLogMsg(text, len);
    len = std::snprintf(text, sizeof text, FfxText::kTiPtn2, (int)m_start2, (int)m_size2);
    MgrLogMsg(text, len);
    len = std::snprintf(text, sizeof text, FfxText::kTiFfxPtn, (int)m_fs_start);
    MgrLogMsg(text, len);

    if (!(m_start1 < m_start2 && m_start2 < m_fs_start)) MgrErrorRaise(553, __LINE__, _BBFileName, FfxText::kTiOrder);
    // An image larger than its area would leave a negative padding.
    if (m_size1 > m_start2 - m_start1)
        MgrErrorRaisef(553, __LINE__, _BBFileName, FfxText::kTiImage1Size, m_size1, m_start2 - m_start1);
    if (m_size2 > m_fs_start - m_start2)
        MgrErrorRaisef(553, __LINE__, _BBFileName, FfxText::kTiImage2Size, m_size2, m_fs_start - m_start2);
    const u32 R = m_blk_bad_max;
    // The file system needs blocks below the two map blocks (and so every
    // start lies on the device).
    const u32 img = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    const u32 userEnd = img >= R ? img - R : 0;
    if (m_fs_start >= userEnd) MgrErrorRaisef(553, __LINE__, _BBFileName, FfxText::kTiFsStartBeyond, m_fs_start, userEnd);
    m_padding1 = m_start2 - m_start1 - m_size1;
    m_padding2 = m_fs_start - m_start2 - m_size2;

    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_skip_map[d]) m_skip_map[d].Take(m_api_p, N, __LINE__, _BBFileName, FfxText::kMallocFailed);
        for (u32 b = 0; b < N; ++b) m_skip_map[d].get()[b] = BLOCK_UNMAPPED;
    }
    for (u32 b = m_start1 + m_size1; b < m_start2; ++b) m_api_p->BlockSelectedSet(1, b, false);
    for (u32 b = m_start2 + m_size2; b < m_fs_start; ++b) m_api_p->BlockSelectedSet(1, b, false);
    // The reserve of the file system, U and the two map blocks; commits all.
    ReserveSetUp(R, _BBFileName, false);
}

bool BBMgr_TI_XL_FFX3::ImageFail(u32 d, ImageArea area, u32 count) {
    char line[160];
    const int n = (int)count, socket = (int)SocketNumChange(d + 1);
    const int len = area == kImage1   ? std::snprintf(line, sizeof line, FfxText::kTiImage1Bad, n, socket)
                    : area == kImage2 ? std::snprintf(line, sizeof line, FfxText::kTiImage2Bad, n, socket)
                                      : std::snprintf(line, sizeof line, FfxText::kTiBelowImage1Bad, n, socket);
    MgrLogMsg(line, len);
    return !m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
        const u32 count1 = bad.CountIn(0, m_start2);
        const u32 count2 = bad.CountIn(m_start2, m_fs_start);
        const u32 below = bad.CountIn(0, m_start1);
        if (count1 > m_padding1)
            stop |= ImageFail(d, kImage1, count1);
        else if (count2 > m_padding2)
            stop |= ImageFail(d, kImage2, count2);
        else if (below > 0)
            stop |= ImageFail(d, kBelowImage1, below);
    }
    if (stop) return true;
    MapBlocks();
    return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
    struct Area {
        u32 logical, count, from, end;  // logical blocks, first physical block, first block beyond
    };
    const Area areas[3] = {
        {0, m_start1, 0, m_start1},
        {m_start1, m_size1, m_start1, m_start2},
        {m_start2, m_size2, m_start2, m_fs_start},
    };
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32* map = m_skip_map[d].get();
        const BadListView bad(m_bad_blk_list[d], m_bad_blk_listed[d]);
        for (u32 b = 0; b < m_fs_start; ++b) map[b] = 0;  // the paddings: never programmed
        for (const Area& a : areas) {
            u32 phys = a.from;
            for (u32 l = a.logical; l < a.logical + a.count; ++l) {
                while (phys < a.end && bad.Contains(phys)) ++phys;
                // Past its area (a socket reported failed): no block.
                map[l] = phys < a.end ? phys++ : BLOCK_UNMAPPED;
            }
        }
    }
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical >= m_fs_start) {
        BBMgrDatalight_v3::BlockNumTranslate(logical, phys);
        return;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = m_skip_map[d] ? m_skip_map[d].get()[logical] : BLOCK_UNMAPPED;
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
    HeapArray<u32> mapOwner = HeapTake<u32>(m_api_p, kMapLen, __LINE__, _BBFileName, FfxText::kMallocFailed);
    u32* map = mapOwner.get();
    const u32 entries = MapEntries() < kMapLen ? MapEntries() : kMapLen;
    const u32 A = m_dev_blocks - m_fs_start;
    const u32 B = A * 3 / 128;
    const BmpFields fields{A - B, m_mainarea_sz_words * m_pages_per_blk, B};
    TopDownOptions opt;
    opt.passBelow = m_fs_start;
    opt.relativeEntries = true;

    bool stop = false;
    m_failed_mask = 0;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 j = 0; j < 2; ++j) std::memset(BmpPage(d, j), 0x50 + 2 * (int)d + (int)j, m_page_buf_size);
        const TopDownResult built = TopDownMapBuild(d, map, kMapLen, opt);
        m_first_bmp_blk[d] = built.firstCopy;

        const u32 count = m_bad_blk_listed[d];
        if (count + 2 > m_rba_blk_num) stop |= SocketFail(d, kReserveTooSmall, count);
        if (count + 2 > entries) stop |= SocketFail(d, kMapTooSmall, count);
        if (built.short_ && !(m_failed_mask & (1u << d))) stop |= SocketFail(d, kReserveTooSmall, count);

        for (u32 j = 0; j < 2; ++j) {
            u8* page = BmpPage(d, j);
            BmpPageBuild(page, map, kMapLen, j, fields);
            BBMgr_SwapEndian(page, m_page_buf_size, nullptr, 0);
        }
    }
    return stop;
}
