// "MTK_MTD_MP": up to 32 partitions, each with a physical start and a data
// size given in bytes ("Partition <p> Physical Start", "Partition <p> Data
// Size", p from 0; both rounded down to blocks). The image holds the
// partitions' data back to back: partition p's data is the logical blocks
// that follow those of partitions 0..p-1. A logical block goes to its
// partition's physical start plus its offset in the partition, moved up by
// every bad block of the socket from block 0. Logical blocks outside every
// partition's data are taken out of the data operations.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "ose.h"

#include <cstdio>

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    static constexpr u32 kPartitions = 32;
    static constexpr u32 kUnused = 0xFFFFFFFFu;

    BBMgr_MTK_MTD_MP(const BB_SCHEME_ARGS& a);
    ~BBMgr_MTK_MTD_MP() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

private:
    // The used partition whose data holds logical block l, or kPartitions.
    u32 PartitionOf(u32 l) const;

    u32 m_phys_start[kPartitions];
    u32 m_data_start[kPartitions];
    u32 m_data_size[kPartitions];
};

BB_SCHEME_UNIT(BBMgr_MTK_MTD_MP, 213, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP")

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(const BB_SCHEME_ARGS& a)
    : BadBlockMgr(a), m_phys_start(), m_data_start(), m_data_size() {
    for (u32& s : m_phys_start) s = kUnused;
    dbgprintf("%s", MtkMtdText::kCtor);
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { dbgprintf("%s", MtkMtdText::kDtor); }

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("%s", MtkMtdText::kInitialize);
    const u32 blockBytes = m_mainarea_sz_bytes * m_pages_per_blk;
    for (u32 p = 0; p < kPartitions; ++p) {
        m_phys_start[p] = kUnused;
        m_data_start[p] = 0;
        m_data_size[p] = 0;
        char startName[48], sizeName[48];
        std::snprintf(startName, sizeof startName, MtkMtdText::kSettingPhysStart, (int)p);
        std::snprintf(sizeName, sizeof sizeName, MtkMtdText::kSettingDataSize, (int)p);
        u32 start = kUnused, size = 0;
        const bool hasStart = m_api_p->SFValueGet(startName, &start);
        if (!m_api_p->SFValueGet(sizeName, &size)) size = 0;
        if (hasStart && blockBytes != 0) m_phys_start[p] = start / blockBytes;
        if (blockBytes != 0) m_data_size[p] = size / blockBytes;
        if (p > 0) m_data_start[p] = m_data_start[p - 1] + m_data_size[p - 1];
        if (m_phys_start[p] != kUnused) {
            char line[96];
            std::snprintf(line, sizeof line, MtkMtdText::kPartitionLine, (int)p, (int)m_phys_start[p],
                          (int)m_data_start[p], (int)m_data_size[p]);
            m_api_p->EvtLogPost(line);
        }
    }
    // Two partitions on the same blocks would place two logical blocks on
    // one block.
    for (u32 p = 0; p < kPartitions; ++p) {
        if (m_phys_start[p] == kUnused || m_data_size[p] == 0) continue;
        const u64 pBeg = m_phys_start[p], pEnd = pBeg + m_data_size[p];
        for (u32 q = p + 1; q < kPartitions; ++q) {
            if (m_phys_start[q] == kUnused || m_data_size[q] == 0) continue;
            const u64 qBeg = m_phys_start[q], qEnd = qBeg + m_data_size[q];
            if (pBeg < qEnd && qBeg < pEnd)
                MgrErrorRaisef(553, __LINE__, _BBFileName, MtkMtdText::kPartitionsOverlap, (unsigned)q, (unsigned)p);
        }
    }

    for (u32 l = 0; l < NumBlocksProgGet(); ++l)
        if (m_api_p->BlockSelectedGet(1, l) && PartitionOf(l) == kPartitions) m_api_p->BlockSelectedSet(1, l, false);
    m_api_p->BlockSelectionCommit();

    m_api_p->EvtLogPost(MtkMtdText::kNoPadding);
    m_api_p->EvtLogPost(MtkMtdText::kFirmware);
}

u32 BBMgr_MTK_MTD_MP::PartitionOf(u32 l) const {
    for (u32 p = 0; p < kPartitions; ++p)
        if (m_phys_start[p] != kUnused && l >= m_data_start[p] && l - m_data_start[p] < m_data_size[p]) return p;
    return kPartitions;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = logical;
    const u32 p = PartitionOf(logical);
    if (p == kPartitions) {
        dbgprintf(MtkMtdText::kNoPartition, (int)logical);
        MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }
    BlockNumTranslate_Skip(logical - m_data_start[p] + m_phys_start[p], phys, 0);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (phys[d] < m_dev_blocks) continue;
        dbgprintf(MtkMtdText::kOverRange, (int)logical, (int)d, (int)phys[d], (int)m_dev_blocks);
        MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    }
}

u32 BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

u32 BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }
