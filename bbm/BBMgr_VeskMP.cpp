// "Vesk MultiPartition": three partitions, boot code [0, tokens start),
// tokens [tokens start, OS start) and OS image [OS start, N). Each partition
// is the skip translation from its first block; the boot-code and tokens
// partitions end in a reserve of blocks taken out of the data operations,
// and a socket fails when either holds more bad blocks than its reserve.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "ose.h"

#include <cstdio>

class BBMgr_VeskMP : public BBMgr_Skip {
public:
    BBMgr_VeskMP(const BB_SCHEME_ARGS& a);
    ~BBMgr_VeskMP() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

private:
    bool InReserve(u32 b) const;
    bool ListedBad(u32 b) const;

    u32 m_dwBootCodeMaxBB;
    u32 m_dwTokensMaxBB;
    u32 m_dwTokensPhyStartBlock;
    u32 m_dwOSImagePhyStartBlock;
};

BB_SCHEME_UNIT(BBMgr_VeskMP, 93, "Vesk MultiPartition", "..\\BBMgr_Vesk_MultiPartition")

BBMgr_VeskMP::BBMgr_VeskMP(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a), m_dwBootCodeMaxBB(0), m_dwTokensMaxBB(0), m_dwTokensPhyStartBlock(0), m_dwOSImagePhyStartBlock(0) {
    dbgprintf("%s", VeskText::kCtor);
}

BBMgr_VeskMP::~BBMgr_VeskMP() { dbgprintf("%s", VeskText::kDtor); }

void BBMgr_VeskMP::Initialize() {
    BadBlockMgr::Initialize();
    const SchemeSetting settings[] = {
        SchemeSetting::Required(VeskText::kSettingBootCodeMaxBB, &m_dwBootCodeMaxBB, VeskText::kMissedBootCodeMaxBB),
        SchemeSetting::Required(VeskText::kSettingTokensMaxBB, &m_dwTokensMaxBB, VeskText::kMissedTokensMaxBB),
        SchemeSetting::Required(VeskText::kSettingTokensStart, &m_dwTokensPhyStartBlock, VeskText::kMissedTokensStart),
        SchemeSetting::Required(VeskText::kSettingOSImageStart, &m_dwOSImagePhyStartBlock,
                                VeskText::kMissedOSImageStart),
    };
    SettingsRead(settings, _BBFileName);
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock)
        MgrErrorRaise(553, __LINE__, _BBFileName, VeskText::kBootCodeMaxBBTooLarge);
    // The tokens partition is [tokens start, OS start) and the OS image ends
    // at the device's end: an OS start outside would wrap the sizes below.
    if (m_dwOSImagePhyStartBlock < m_dwTokensPhyStartBlock || m_dwOSImagePhyStartBlock > m_dev_blocks)
        MgrErrorRaisef(553, __LINE__, _BBFileName, VeskText::kOSImageStartOutside, (unsigned)m_dwOSImagePhyStartBlock,
                       (unsigned)m_dwTokensPhyStartBlock, (unsigned)m_dev_blocks);
    if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock)
        MgrErrorRaise(553, __LINE__, _BBFileName, VeskText::kTokensMaxBBTooLarge);

    for (u32 b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        m_api_p->BlockSelectedSet(1, b, false);
    for (u32 b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();

    dbgprintf("%s", VeskText::kInitialize);
    dbgprintf(VeskText::kSettingsLine, (int)m_dwBootCodeMaxBB, (int)m_dwTokensMaxBB, (int)m_dwTokensPhyStartBlock,
              (int)m_dwOSImagePhyStartBlock);
}

bool BBMgr_VeskMP::InReserve(u32 b) const {
    return (b >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB && b < m_dwTokensPhyStartBlock) ||
           (b >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB && b < m_dwOSImagePhyStartBlock);
}

bool BBMgr_VeskMP::ListedBad(u32 b) const {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        if (list == nullptr) continue;
        for (u32 i = 0; i < m_bad_blk_listed[d]; ++i)
            if (list[i].blk == b) return true;
    }
    return false;
}

void BBMgr_VeskMP::BlockNumTranslate(u32 logical, u32* phys) {
    if (InReserve(logical)) {
        // The highest block that is good on every socket.
        u32 c = m_dev_blocks - 1;
        while (c > 0 && ListedBad(c)) --c;
        if (NumBlocksProgGet() > c) MgrErrorRaise(553, __LINE__, _BBFileName, VeskText::kTooManyBadBlocks);
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = c;
        return;
    }
    const u32 start = logical < m_dwTokensPhyStartBlock    ? 0
                      : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                           : m_dwOSImagePhyStartBlock;
    BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

u32 BBMgr_VeskMP::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_VeskMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_VeskMP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const BadBlkTable* list = m_bad_blk_list[d];
        const u32 n = list ? m_bad_blk_listed[d] : 0;
        u32 boot = 0, tokens = 0;
        for (u32 i = 0; i < n; ++i) {
            const u32 b = list[i].blk;
            if (b < m_dwTokensPhyStartBlock)
                ++boot;
            else if (b < m_dwOSImagePhyStartBlock)
                ++tokens;
        }
        char line[96];
        if (boot > m_dwBootCodeMaxBB)
            std::snprintf(line, sizeof line, VeskText::kBootCodeFull, (int)boot, (int)d);
        else if (tokens > m_dwTokensMaxBB)
            std::snprintf(line, sizeof line, VeskText::kTokensFull, (int)tokens, (int)d);
        else
            continue;
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(6, (u8)(1u << d), 0, 1)) return true;
    }
    return false;
}
