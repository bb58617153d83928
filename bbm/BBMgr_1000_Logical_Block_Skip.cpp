// "1000 Logical Block Skip": the device is cut into zones of 1024 blocks, and
// each zone holds 1000 logical blocks skipped over its own bad blocks; zone 0
// holds one more (logical 0 to 1000 at blocks 0 to 1000; zone z >= 1 holds
// logical 1000z + 1 to 1000z + 1000 from block 1024z). A socket with more
// than 22 bad blocks in a zone fails. "Bad Block Marker Offset" 1 moves the
// engine's mark to spare offset 53 (pages of 2048 main-area words only).
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

class BBMgr_1000_Logical_Block_Skip : public BBMgr_Skip {
public:
    explicit BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_ARGS& a);
    ~BBMgr_1000_Logical_Block_Skip() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    // The zone's skip: from the zone's place of the block, over the bad
    // blocks from the zone's first block on.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // min(image blocks, device blocks - (24 per zone - 1)).
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

private:
    static constexpr u32 kZoneBlocks = 1024;
    static constexpr u32 kZoneLogical = 1000;
    static constexpr u32 kZoneBadMax = 22;
    static constexpr u32 kMarkerOffset53 = 53;

    u16 m_zones;
};

BB_SCHEME_UNIT(BBMgr_1000_Logical_Block_Skip, 21, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip")

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a, _BBFileName), m_zones((u16)(m_dev_blocks / kZoneBlocks)) {
    if (m_api_p == nullptr) return;
    u32 v = 0;
    const SchemeSetting settings[] = {SchemeSetting::Optional(BBText::kSettingBBMarkerOffset, &v, 0)};
    SettingsRead(settings, _BBFileName);
    if (v != 1) return;
    if (m_mainarea_sz_words != 2048) MgrErrorRaise(553, __LINE__, _BBFileName, BBText::kInvalidBBMarkerOffset);
    m_bb_marker_offset = kMarkerOffset53;
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() { dbgprintf("%s", FixedSkipText::kDtor1000); }

void BBMgr_1000_Logical_Block_Skip::Initialize() {
    if (m_zones == 0) MgrErrorRaise(553, __LINE__, _BBFileName, FixedSkipText::kZonesTooFew);
    BBMgr_Skip::Initialize();
}

u32 BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - ((kZoneBlocks - kZoneLogical) * m_zones - 1);
    return m_img_blocks < room ? m_img_blocks : room;
}

void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 z = logical == 0 ? 0 : (logical - 1) / kZoneLogical;
    const u32 place = z == 0 ? logical : logical + (kZoneBlocks - kZoneLogical) * z - 1;
    BlockNumTranslate(place, phys, kZoneBlocks * z);
}

bool BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (u32 z = 0; z < m_zones; ++z) {
            u32 n = 0;
            for (u32 i = 0; i < m_bad_blk_listed[d]; ++i) {
                const u32 b = m_bad_blk_list[d][i].blk;
                if (b >= kZoneBlocks * z && b < kZoneBlocks * (z + 1)) ++n;
            }
            if (n <= kZoneBadMax) continue;
            char line[96];
            std::snprintf(line, sizeof line, FixedSkipText::kZoneTooManyBad, (int)(d + 1), (int)z, (int)n);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
            break;
        }
    }
    return stop;
}
