// "None_IgnoreBB": like "None", but the pages of a block that is factory-bad
// on a socket are not written to that socket. Block 0 is written everywhere.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "ose.h"

class BBMgr_None_IgnoreBB : public BadBlockMgr {
public:
    BBMgr_None_IgnoreBB(const BB_SCHEME_ARGS& a);
    ~BBMgr_None_IgnoreBB() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    void MapsIdentitySet();

    // Per DUT index, m_dev_blocks entries from the host: entry b is b for a
    // good block and 0 for a listed bad block.
    HostArray<u32> m_map[MAX_SOCKET_NUM];
};

BB_SCHEME_UNIT(BBMgr_None_IgnoreBB, 273, "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB")

BBMgr_None_IgnoreBB::BBMgr_None_IgnoreBB(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {
    MarkerOffsetSettingApply(_BBFileName);
}

BBMgr_None_IgnoreBB::~BBMgr_None_IgnoreBB() { dbgprintf("%s", BBText::kDtorNoneIgnoreBB); }

void BBMgr_None_IgnoreBB::Initialize() {
    BadBlockMgr::Initialize();
    // A map larger than the host can address is refused as no memory.
    for (auto& m : m_map)
        if (!m) m.Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    MapsIdentitySet();
}

void BBMgr_None_IgnoreBB::MapsIdentitySet() {
    for (auto& m : m_map)
        if (m)
            for (u32 b = 0; b < m_dev_blocks; ++b) m[b] = b;
}

bool BBMgr_None_IgnoreBB::BadBlocksReadNotify() {
    MapsIdentitySet();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_map[d]) continue;
        for (u32 i = 0; i < m_bad_blk_listed[d]; ++i) {
            const u32 b = m_bad_blk_list[d][i].blk;
            if (b < m_dev_blocks) m_map[d][b] = 0;
        }
    }
    return false;
}

void BBMgr_None_IgnoreBB::BlockNumTranslate(u32 logical, u32* phys) {
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (logical >= m_dev_blocks)
            phys[d] = BLOCK_UNMAPPED;
        else
            phys[d] = m_map[d] ? m_map[d][logical] : logical;
    }
}

u32 BBMgr_None_IgnoreBB::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

u32 BBMgr_None_IgnoreBB::NumBlocksReadGet() { return m_img_blocks; }

void BBMgr_None_IgnoreBB::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block == 0 || block >= m_dev_blocks) return;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (!m_map[d] || m_map[d][block] != 0) continue;
        mode = DATA_MODE_PER_DUT;
        data[d] = nullptr;
        if (page == 0) dbgprintf(BBText::kDropBlock, (int)block, (int)SocketNumChange((u32)d + 1));
    }
}
