// "1000 Logical Block Skip 2.0": the device is cut into zones of 1024 blocks,
// and zone z holds the 1000 logical blocks 1000z to 1000z + 999, skipped over
// its own bad blocks from block 1024z. A socket whose bad blocks leave a zone
// too few good blocks for the logical blocks it programs there fails (the
// blocks would otherwise run into the next zone, onto blocks of its own).
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_Skip {
public:
    explicit BBMgr_2_1000_LogBlock_Skip(const BB_SCHEME_ARGS& a);
    ~BBMgr_2_1000_LogBlock_Skip() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    // The zone's skip: from the zone's place of the block, over the bad
    // blocks from the zone's first block on.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // min(image blocks, device blocks - 24 per zone).
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

private:
    static constexpr u32 kZoneBlocks = 1024;
    static constexpr u32 kZoneLogical = 1000;

    u16 m_zones;
};

BB_SCHEME_UNIT(BBMgr_2_1000_LogBlock_Skip, 54, "1000 Logical Block Skip 2.0", "..\\BBMgr_2_1000_LogBlock_Skip")

BBMgr_2_1000_LogBlock_Skip::BBMgr_2_1000_LogBlock_Skip(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a, _BBFileName), m_zones(0) {}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() { dbgprintf("%s", FixedSkipText::kDtor1000v2); }

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
    m_zones = (u16)(m_dev_blocks / kZoneBlocks);
    if (m_zones == 0) MgrErrorRaise(553, __LINE__, _BBFileName, FixedSkipText::kZonesTooFew);
    BBMgr_Skip::Initialize();
}

u32 BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - (kZoneBlocks - kZoneLogical) * m_zones;
    return m_img_blocks < room ? m_img_blocks : room;
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 z = logical / kZoneLogical;
    BlockNumTranslate(logical + (kZoneBlocks - kZoneLogical) * z, phys, kZoneBlocks * z);
}

// The base checks, then per socket and zone: the zone's good blocks must hold
// every logical block of the zone below NumBlocksProgGet().
bool BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    const u32 prog = NumBlocksProgGet();
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        // A last zone that the device ends inside counts as far as it goes.
        for (u32 z = 0; kZoneLogical * z < prog && kZoneBlocks * z < m_dev_blocks; ++z) {
            const u32 first = kZoneBlocks * z;
            const u32 end = first + kZoneBlocks < m_dev_blocks ? first + kZoneBlocks : m_dev_blocks;
            const u32 need = prog - kZoneLogical * z < kZoneLogical ? prog - kZoneLogical * z : kZoneLogical;
            u32 n = 0;
            for (u32 i = 0; i < m_bad_blk_listed[d]; ++i) {
                const u32 b = m_bad_blk_list[d][i].blk;
                if (b >= first && b < end) ++n;
            }
            if (end - first - n >= need) continue;
            char line[96];
            std::snprintf(line, sizeof line, FixedSkipText::kZoneTooManyBad, (int)(d + 1), (int)z, (int)n);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
            break;
        }
    }
    return stop;
}
