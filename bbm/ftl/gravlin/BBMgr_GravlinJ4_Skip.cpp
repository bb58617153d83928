// "Gravlin Bad Block Management": three fixed areas (boot and DMSS code, data
// 1, data 2), each laid out by skipping bad blocks from its own first block,
// and in pages 0..7 of block 0 the target file system's system block: its
// name, three drive records and per drive the list of the bad blocks the
// layout passed over. Those pages hold four 528-byte sectors each, every one
// protected by a Reed-Solomon code over GF(2^10) with six check symbols.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/gravlin/GravlinText.h"
#include "bbm/mpf/NfcRs9Ecc.h"
#include "ose.h"

class BBMgr_GravlinJ4_Skip : public BadBlockMgr {
public:
    explicit BBMgr_GravlinJ4_Skip(const BB_SCHEME_ARGS& a);
    ~BBMgr_GravlinJ4_Skip() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    static constexpr u32 kAreas = 3;
    static constexpr u32 kPageBytes = 2112;
    static constexpr u32 kSysPages = 8;
    static constexpr u32 kSysBlockBytes = 16384;
    static constexpr u32 kSysPagesBytes = kSysPages * kPageBytes;
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kSectorData = 520;
    static constexpr u32 kLayoutBlocks = 2048;
    static constexpr u32 kListOffset = 2560;
    static constexpr u32 kListBytes = 2048;
    static constexpr u32 kListEntries = (kListBytes - 12 - 8) / 4;  // 507: up to the end tag
    static constexpr u32 kUnused = 0xFFFFFFFFu;

    // The code bytes 520..527 of a sector from its 520 reversed bytes.
    static void SectorCode(const u8* reversed, u8* code);
    // out := the programmed 528-byte sector of a work sector.
    static void shm_gen_ecc520(const u8* work, u8* out);

private:
    void BMPBufferGenerate();
    void init_system_block(u32 d);
    void fill_j4_system_parameters(u32 d);
    // False when a drive list ran full on the socket.
    bool MapBlocks(u32 d);
    bool add_bad_block(u32 drive, u32 block);
    static u32 getLogicalPartion(u32 block);
    void gen_nand_system_block_image(u32 d);
    void SysPut32(u32 offset, u32 v) { PutLE32(m_curSysBlock + offset, v); }

    u32 m_areaEnd[kAreas];
    u32 m_areaBlocks[kAreas];
    HostArray<u32> m_blockMap[MAX_SOCKET_NUM];
    HostArray<u8> m_sysBlock[MAX_SOCKET_NUM];
    HostArray<u8> m_sysPages[MAX_SOCKET_NUM];
    u8* m_curSysBlock;
    u32 m_listCount[kAreas];
};

BB_SCHEME_UNIT(BBMgr_GravlinJ4_Skip, 118, "Gravlin Bad Block Management", "..\\BBMgr_GravlinJ4_Skip")

namespace {
const ReedSolomon& GravlinCode() {
    static const ReedSolomon code(10, 0x409, 0, 6);
    return code;
}

u16 ByteSymbol(u8 v) {
    u32 s = 0;
    for (u32 i = 0; i < 8; ++i) s |= (((u32)v >> i) & 1u) << (9 - i);
    return (u16)s;
}
}  // namespace

BBMgr_GravlinJ4_Skip::BBMgr_GravlinJ4_Skip(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_areaEnd(), m_areaBlocks(), m_curSysBlock(nullptr), m_listCount() {}

BBMgr_GravlinJ4_Skip::~BBMgr_GravlinJ4_Skip() { dbgprintf("%s", GravlinText::kDtor); }

void BBMgr_GravlinJ4_Skip::Initialize() {
    const SchemeSetting settings[] = {
        SchemeSetting::Required(GravlinText::kSettingBootSize, &m_areaBlocks[0]).Range(0, 384, GravlinText::kBootTooLarge),
        SchemeSetting::Required(GravlinText::kSettingData1Size, &m_areaBlocks[1]).Range(0, 640, GravlinText::kData1TooLarge),
        SchemeSetting::Required(GravlinText::kSettingData2Size, &m_areaBlocks[2]).Range(0, 1023, GravlinText::kData2TooLarge),
    };
    SettingsRead(settings, _BBFileName);
    // The system block pages and the areas are laid out for 2112-byte pages
    // on at least 2048 blocks.
    if (m_mainarea_sz_bytes + m_spare_sz_bytes != kPageBytes || m_mainarea_sz_bytes != 2048 ||
        m_page_sz_bytes != kPageBytes || m_pages_per_blk < kSysPages || m_dev_blocks < kLayoutBlocks)
        MgrErrorRaisef(553, __LINE__, _BBFileName, GravlinText::kGeometry, (unsigned)m_dev_blocks,
                       (unsigned)m_pages_per_blk, (unsigned)(m_mainarea_sz_bytes + m_spare_sz_bytes));

    m_areaEnd[0] = 384;
    m_areaEnd[1] = 1024;
    m_areaEnd[2] = 2047;
    for (auto& m : m_blockMap) {
        if (m) continue;
        m.Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, GravlinText::kNoMemory);
        for (u32 b = 0; b < m_dev_blocks; ++b) m[b] = kUnused;
    }

    const u32 first[kAreas] = {0, 384, 1024};
    for (u32 a = 0; a < kAreas; ++a)
        for (u32 b = first[a] + m_areaBlocks[a]; b < m_areaEnd[a]; ++b) m_api_p->BlockSelectedSet(1, b, 0);
    m_api_p->BlockSelectedSet(1, 0, 1);
    m_api_p->BlockSelectionCommit();

    BadBlockMgr::Initialize();
    dbgprintf("%s", GravlinText::kInitOut);
}

u32 BBMgr_GravlinJ4_Skip::NumBlocksProgGet() {
    const u32 room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_GravlinJ4_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_GravlinJ4_Skip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool full[MAX_SOCKET_NUM] = {};
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        init_system_block(d);
        fill_j4_system_parameters(d);
        full[d] = !MapBlocks(d);
        gen_nand_system_block_image(d);
    }
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!full[d]) continue;
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
    }
    return stop;
}

void BBMgr_GravlinJ4_Skip::init_system_block(u32 d) {
    if (!m_sysBlock[d]) m_sysBlock[d].Take(m_api_p, kSysBlockBytes, __LINE__, _BBFileName, GravlinText::kNoMemory);
    if (!m_sysPages[d]) m_sysPages[d].Take(m_api_p, kSysPagesBytes, __LINE__, _BBFileName, GravlinText::kNoMemory);
    for (u32 i = 0; i < kSysBlockBytes; ++i) m_sysBlock[d][i] = 0xFF;
    for (u32 i = 0; i < kSysPagesBytes; ++i) m_sysPages[d][i] = 0xFF;
}

void BBMgr_GravlinJ4_Skip::fill_j4_system_parameters(u32 d) {
    m_curSysBlock = m_sysBlock[d].get();
    const u32 nameLen = sizeof GravlinText::kFsName;  // with its zero byte
    for (u32 i = 0; i < nameLen; ++i) {
        m_curSysBlock[i] = (u8)GravlinText::kFsName[i];
        m_curSysBlock[15872 + i] = (u8)GravlinText::kFsName[i];
    }
    SysPut32(512, 3);
    SysPut32(516, 13);
    SysPut32(520, 11);
    SysPut32(524, 0xFF);
    const u32 start[kAreas] = {16, 6144, 16384};
    const u32 length[kAreas] = {6128, 10240, 16384};
    for (u32 a = 0; a < kAreas; ++a) {
        const u32 rec = 528 + 164 * a;
        SysPut32(rec, 0x00010001u);
        SysPut32(rec + 4, start[a]);
        SysPut32(rec + 8, length[a]);
        const u32 list = kListOffset + kListBytes * a;
        for (u32 i = 0; i < 8; ++i) {
            m_curSysBlock[list + i] = (u8)GravlinText::kListTag[i];
            m_curSysBlock[list + kListBytes - 8 + i] = (u8)GravlinText::kListTag[i];
        }
        SysPut32(list + 8, 0);
        m_listCount[a] = 0;
    }
}

u32 BBMgr_GravlinJ4_Skip::getLogicalPartion(u32 block) { return block >= 1024 ? 2 : block >= 384 ? 1 : 0; }

bool BBMgr_GravlinJ4_Skip::add_bad_block(u32 drive, u32 block) {
    dbgprintf(GravlinText::kAddBadBlock, (int)drive, (int)block);
    if (m_listCount[drive] >= kListEntries) return false;
    SysPut32(kListOffset + kListBytes * drive + 12 + 4 * m_listCount[drive], 16 * block);
    ++m_listCount[drive];
    return true;
}

bool BBMgr_GravlinJ4_Skip::MapBlocks(u32 d) {
    dbgprintf(GravlinText::kMapBlocksIn, (int)d);
    u32* map = m_blockMap[d].get();
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = kUnused;
    u32* bad = nullptr;
    const u32 nbad = GetBadBlockTable(d, &bad);
    const u32 first[kAreas] = {0, 384, 1024};
    const u32 progBlocks = NumBlocksProgGet();
    const u32 last[kAreas] = {m_areaBlocks[0], 384 + m_areaBlocks[1], progBlocks};
    bool ok = true;
    for (u32 a = 0; a < kAreas; ++a) {
        // Bad blocks of the list below the area's first block play no part.
        u32 k = 0;
        while (k < nbad && bad[k] < first[a]) ++k;
        u32 phys = first[a];
        for (u32 l = first[a]; l < last[a]; ++l) {
            while (phys < m_dev_blocks && k < nbad && bad[k] == phys) {
                if (!add_bad_block(getLogicalPartion(phys), phys)) ok = false;
                ++k;
                ++phys;
            }
            if (phys >= m_dev_blocks) break;  // no block left on the device
            map[l] = phys++;
        }
        if (a < 2 && phys > m_areaEnd[a]) MgrErrorRaise(553, __LINE__, _BBFileName, GravlinText::kAreaOverrun);
    }
    for (u32 a = 0; a < kAreas; ++a) SysPut32(kListOffset + kListBytes * a + 8, m_listCount[a]);
    if (!ok) {
        for (u32 a = 0; a < kAreas; ++a) {
            if (m_listCount[a] < kListEntries) continue;
            char msg[96];
            std::snprintf(msg, sizeof msg, GravlinText::kListFull, (int)SocketNumChange(d + 1), (int)a);
            m_api_p->EvtLogPost(msg);
        }
    }
    return ok;
}

void BBMgr_GravlinJ4_Skip::SectorCode(const u8* reversed, u8* code) {
    u16 msg[kSectorData];
    for (u32 i = 0; i < kSectorData; ++i) msg[i] = ByteSymbol(reversed[i]);
    u16 parity[6];
    GravlinCode().Encode(msg, kSectorData, parity);
    // R0 is the coefficient of x^5.
    const u16 regs[6] = {parity[5], parity[4], parity[3], parity[2], parity[1], parity[0]};
    PackSymbols(regs, 6, 10, SymbolStreamOrder{false, true}, 4, false, code);
}

void BBMgr_GravlinJ4_Skip::shm_gen_ecc520(const u8* work, u8* out) {
    for (u32 g = 0; g < kSectorData / 4; ++g)
        for (u32 r = 0; r < 4; ++r) out[4 * g + r] = work[4 * g + 3 - r];
    SectorCode(out, out + kSectorData);
}

void BBMgr_GravlinJ4_Skip::gen_nand_system_block_image(u32 d) {
    const u8* sys = m_sysBlock[d].get();
    u8* pages = m_sysPages[d].get();
    for (u32 p = 0; p < kSysPages; ++p) {
        for (u32 k = 0; k < 4; ++k) {
            u8 work[kSectorBytes];
            for (u32 i = 0; i < kSectorBytes; ++i) work[i] = 0xFF;
            for (u32 i = 0; i < 512; ++i) work[i] = sys[2048 * p + 512 * k + i];
            if (p < 2) {
                // The factory mark's place of pages 0 and 1 (page bytes
                // 2048..2051) stays 0xFF; its four bytes travel in sector 0.
                if (k == 0)
                    for (u32 i = 0; i < 4; ++i) work[512 + i] = sys[2048 * p + 2000 + i];
                if (k == 3)
                    for (u32 i = 0; i < 4; ++i) work[2000 - 1536 + i] = 0xFF;
            }
            shm_gen_ecc520(work, pages + kPageBytes * p + kSectorBytes * k);
        }
    }
}

void BBMgr_GravlinJ4_Skip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    dbgprintf(GravlinText::kPageDataOut, (int)block, (int)page);
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page >= kSysPages || !m_sysPages[0]) return;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* pg = m_sysPages[d].get() + kPageBytes * page;
        data[d] = pg;
        dbgprintf(GravlinText::kDumpSocket, (int)d);
        for (u32 i = 0; i < kPageBytes; ++i) {
            if (i % 16 == 0) dbgprintf(GravlinText::kDumpOffset, (unsigned)i);
            dbgprintf(GravlinText::kDumpByte, (unsigned)pg[i]);
        }
        dbgprintf("\n");
    }
}

void BBMgr_GravlinJ4_Skip::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 p = (m_blockMap[d] && logical < m_dev_blocks) ? m_blockMap[d][logical] : kUnused;
        if (p == kUnused) MgrErrorRaise(553, __LINE__, _BBFileName, GravlinText::kUnusedTranslated);
        phys[d] = p;
    }
}
