// "Skip_XJ_BBT" (see BBMgr_Skip_XJ_BBT.h): the plain skip from block 0 with
// the two table copies in the two highest good blocks.
#include "bbm/controller/BBMgr_Skip_XJ_BBT.h"

#include <cstdio>

#include "AlgorithmTypes.h"
#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/EccGen.h"
#include "bbm/PartitionMaps.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/MtdBbtPage.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_XJ_BBT, 227, "Skip_XJ_BBT", "..\\BBMgr_Skip_XJ_BBT")

namespace {
// A plain byte array without a closing zero, so sizeof gives 3 and the copy loop writes exactly
// the tag.
const u8 kHeaderTag[3] = {'B', 'B', 'T'};
// This byte holds the copy number, 0 or 1. It is the one field in which the two header pages
// differ; their codes follow from it.
const u32 kHeaderCopyAt = 8;
const u32 kHeaderKindAt = 13;
const u8 kHeaderKind = 0x02;
const u32 kHeaderFieldBytes = 31;  // bytes 0..30: the fields, 00 where unused
const u32 kChunkBytes = 256;
}  // namespace

// Delegates to the protected constructor, through which the member scheme supplies its own file
// and destructor line.
BBMgr_XJ_BBT::BBMgr_XJ_BBT(const BB_SCHEME_ARGS& a) : BBMgr_XJ_BBT(a, _BBFileName, XjBbtText::kDtor) {}

BBMgr_XJ_BBT::BBMgr_XJ_BBT(const BB_SCHEME_ARGS& a, const char* unitFile, const char* dtorLine)
    : BBMgr_Skip(a, unitFile),
      m_file(unitFile),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_mainarea_sz_bytes + m_spare_sz_bytes),
      m_phys(),
      m_ws(nullptr),
      m_ws_bytes(0),
      m_dtor_line(dtorLine) {
    for (auto& t : m_table) t[0] = t[1] = BLOCK_UNMAPPED;
    GeometryCheck();
    // Set after GeometryCheck, which demands a spare area reaching past this byte.
    m_bb_marker_offset = kMarkSpareByte;
}

BBMgr_XJ_BBT::~BBMgr_XJ_BBT() { dbgprintf("%s", m_dtor_line); }

void BBMgr_XJ_BBT::GeometryCheck() {
    // The table pages are laid out in bytes for 2048-byte main areas, the
    // codes and the moved mark in the first 49 spare bytes, and one state
    // page holds 8192 blocks.
    if (m_mainarea_sz_words != kMainBytes || m_spare_bytes <= kMarkSpareByte)
        MgrErrorRaise(553, __LINE__, m_file, XjBbtText::kGeometry);
    if (m_dev_width_bits != 8) MgrErrorRaise(553, __LINE__, m_file, XjBbtText::kGeometryBus);
    // The test for fewer than two blocks comes first so that the subtraction cannot wrap. With the
    // limit kept, N - m_blk_bad_max is at least 2 wherever it is used below.
    if (m_dev_blocks < 2 || m_dev_blocks > kMaxBlocks || m_blk_bad_max > m_dev_blocks - 2)
        MgrErrorRaise(553, __LINE__, m_file, XjBbtText::kGeometryBlocks);
}

void BBMgr_XJ_BBT::Initialize() {
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    for (auto& m : m_map) {
        if (m) continue;
        m.Take(m_api_p, N, __LINE__, m_file, BBText::kNoEnoughMemory);
        for (u32 b = 0; b < N; ++b) m[b] = BLOCK_UNMAPPED;
    }
    // Logical N - maximum bad blocks .. N - 3 carry nothing.
    for (u32 b = N - m_blk_bad_max; b + 2 < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    // Follows the deselection loop and precedes the commit, so the table blocks are part of the
    // committed selection. With N = 1024 and a maximum of 20, logical 1004..1021 are off and 1022
    // and 1023 are on.
    TableBlocksSelect();
    m_api_p->BlockSelectionCommit();
    WorkspaceTake();
}

void BBMgr_XJ_BBT::TableBlocksSelect() {
    m_api_p->BlockSelectedSet(1, m_dev_blocks - 1, true);
    m_api_p->BlockSelectedSet(1, m_dev_blocks - 2, true);
}

void BBMgr_XJ_BBT::WorkspaceTake() {
    u8* ws = nullptr;
    const u32 bytes = m_api_p->WorkspaceGet(&ws);
    // Computed in 64 bits before the comparison. A 2048 + 64 byte page makes 8448 bytes per
    // socket.
    const u64 need = (u64)MAX_SOCKET_NUM * kPagesPerSocket * m_page_bytes;
    if (ws == nullptr || bytes < kWorkspaceMin || bytes < need)
        MgrErrorRaise(545, __LINE__, m_file, KqrsText::kWorkspaceTooSmall);
    m_ws = ws;
    m_ws_bytes = bytes;
}

const u8* BBMgr_XJ_BBT::TablePage(u32 d, u32 k) const {
    // Answers null for a missing workspace or an index out of range, since Page itself does no
    // checks.
    return (m_ws == nullptr || d >= MAX_SOCKET_NUM || k >= kPagesPerSocket) ? nullptr : Page(d, k);
}

void BBMgr_XJ_BBT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_ws == nullptr) return;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 k = 0; k < kPagesPerSocket; ++k) {
            u8* p = Page(d, k);
            // Even pages are headers and start with their zeroed fields; odd pages are state pages
            // and start as all 0xFF, which reads as every block good.
            const u32 zeros = (k % 2 == 0) ? kHeaderFieldBytes : 0;
            for (u32 i = 0; i < m_page_bytes; ++i) p[i] = i < zeros ? 0x00 : 0xFF;
        }
    }
}

void BBMgr_XJ_BBT::DataMapsBuild() {
    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_map[d]) continue;
        // Clears the whole map first, so nothing from the previous devices survives above the data
        // range.
        for (u32 b = 0; b < N; ++b) m_map[d][b] = BLOCK_UNMAPPED;
        // The skip rule without its error: a block past the device meets the
        // table blocks and fails the socket below.
        for (u32 l = 0; l < N - m_blk_bad_max; ++l) m_map[d][l] = SkipBlockGet(d, l, 0);
    }
}

u32 BBMgr_XJ_BBT::DataBlock(u32 d, u32 logical) const {
    return (m_map[d] && logical < m_dev_blocks) ? m_map[d][logical] : BLOCK_UNMAPPED;
}

bool BBMgr_XJ_BBT::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_ws == nullptr) return false;  // Initialize did not finish
    // The maps must be built before the tables: TablesBuild asks DataBlock where the data went to
    // find collisions. DataMapsBuild and DataBlock are virtual, so both steps follow the layout of
    // the derived scheme.
    DataMapsBuild();
    TablesBuild();
    return false;
}

// Writes one code per 256-byte chunk into the spare area. With 2048 main bytes chunk 3 starts at
// 768 and its code goes to 2048 + 6 = 2054. Eight codes fill spare bytes 0..15, and the mark byte
// 48 keeps its 0xFF.
void BBMgr_XJ_BBT::TableCodesWrite(u8* page) {
    for (u32 m = 0; m < m_main_bytes / kChunkBytes; ++m)
        PutLE16(page + m_main_bytes + 2 * m, NAND_m_Ecc1Calculate(page + kChunkBytes * m));
}

void BBMgr_XJ_BBT::TablesBuild() {
    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 listed = list ? m_bad_blk_listed[d] : 0;
        char line[96];
        for (u32 c = 0; c < 2; ++c) {
            // Copy 0 takes the highest good block and copy 1 the next. If block 1023 of 1024 is
            // bad, they land on 1022 and 1021.
            m_table[d][c] = TopGoodBlock(list, listed, N, c + 1);
            if (m_table[d][c] != BLOCK_UNMAPPED) continue;
            std::snprintf(line, sizeof line, XjBbtText::kNoTableBlock, (int)c, (int)SocketNumChange(d + 1));
            m_api_p->EvtLogPost(line);
            // The mask names this socket alone, so the others carry on; the loop goes on to build
            // the pages here as well.
            m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
        }
        // No data block on or above the lower table block: it would overwrite
        // a table (or lie past the device).
        const u32 low = m_table[d][1];
        for (u32 l = 0; l + 2 < N; ++l) {
            const u32 p = DataBlock(d, l);
            if (p == BLOCK_UNMAPPED || p < low) continue;
            std::snprintf(line, sizeof line, XjBbtText::kTableMet, (int)l, (int)p, (int)SocketNumChange(d + 1));
            m_api_p->EvtLogPost(line);
            m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1);
            // One collision is enough to fail the socket, so later ones are not reported.
            break;
        }

        for (u32 c = 0; c < 2; ++c) {
            u8* header = Page(d, 2 * c);
            u8* state = Page(d, 2 * c + 1);
            // Both pages are rebuilt from their blank form, otherwise marks of an earlier device
            // would stay in the state page.
            for (u32 i = 0; i < m_page_bytes; ++i) {
                header[i] = i < kHeaderFieldBytes ? 0x00 : 0xFF;
                state[i] = 0xFF;
            }
            for (u32 i = 0; i < sizeof kHeaderTag; ++i) header[i] = kHeaderTag[i];
            header[kHeaderCopyAt] = (u8)c;
            header[kHeaderKindAt] = kHeaderKind;
            PutLE32(header + kHeaderCountAt, listed);
            for (u32 i = 0; i < listed; ++i) MtdBbtMarkBad(state, m_main_bytes, list[i].blk);
            // The codes come last because they are calculated over the finished main bytes.
            TableCodesWrite(header);
            TableCodesWrite(state);
        }
    }
}

void BBMgr_XJ_BBT::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 N = m_dev_blocks;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u32 p = BLOCK_UNMAPPED;
        if (logical == N - 1) {
            p = m_table[d][0];
        } else if (logical == N - 2) {
            p = m_table[d][1];
        } else if (logical < N) {
            p = DataBlock(d, logical);
            // Same limit as the collision check in TablesBuild: a data block at or above the lower
            // table block is left unmapped, so it cannot overwrite a table.
            if (p != BLOCK_UNMAPPED && p >= m_table[d][1]) p = BLOCK_UNMAPPED;
        }
        m_phys[d] = p;
        phys[d] = p;
    }
}

u32 BBMgr_XJ_BBT::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_XJ_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_XJ_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 N = m_dev_blocks;
    if (m_ws != nullptr && page < 2 && (block == N - 1 || block == N - 2)) {
        // Pages 0 and 1 of the block map to workspace pages 0 and 1 for copy 0, and to 2 and 3 for
        // copy 1. Later pages of these blocks go to the base.
        const u32 first = block == N - 1 ? 0 : 2;
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = Page(d, first + page);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}
