// "Skip With ReedSolomonECC": the plain skip from block 0 with one logical
// block more than "Skip Bad Blocks" programs. Every block, the extra one
// included, carries the image; the scheme adds no code of its own despite
// its name.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "ose.h"

// Block counts come from the base plus one, page content from BadBlockMgr, and this class settles
// the data mode on top. Initialize prepares the setting, the per-socket buffers and the table
// block number; BadBlocksReadNotify then keeps m_bSetBBTable in step with the bad-block read.
class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    BBMgr_Skip_With_ReedSolomonECC(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_With_ReedSolomonECC() override;

    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    // Exchanges the bytes of each pair (i, i + 1), i = 0, 2, ... below len.
    virtual void SwapBuff(u8* buf, u32 len);

    static constexpr u32 kMarkPositionAbsent = 0x0FFFFFFF;

private:
    u16 m_table_block;  // B
    u8 m_bSetBBTable;
    u32 m_mark_pos;
    HostArray<u8> m_list[MAX_SOCKET_NUM];  // per DUT, one page
};

BB_SCHEME_UNIT(BBMgr_Skip_With_ReedSolomonECC, 242, "Skip With ReedSolomonECC", "..\\BBMgr_Skip_With_ReedSolomonECC")

BBMgr_Skip_With_ReedSolomonECC::BBMgr_Skip_With_ReedSolomonECC(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a, _BBFileName), m_table_block(0), m_bSetBBTable(0), m_mark_pos(0) {}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() { dbgprintf("%s", Mtk6516Text::kDtor); }

void BBMgr_Skip_With_ReedSolomonECC::SwapBuff(u8* buf, u32 len) {
    // Testing i + 1 keeps the partner byte inside the buffer: len 5 swaps (0,1) and (2,3) and
    // leaves byte 4 alone.
    for (u32 i = 0; i + 1 < len; i += 2) {
        const u8 t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
    BadBlockMgr::Initialize();
    u32 pos = kMarkPositionAbsent;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(Mtk6516Text::kSettingMarkPosition, &pos, kMarkPositionAbsent),
    };
    SettingsRead(settings, _BBFileName);
    // The sentinel means the setting was not given; it becomes position 0 and is never stored.
    m_mark_pos = pos == kMarkPositionAbsent ? 0 : pos;
    for (auto& l : m_list) {
        // A repeated Initialize keeps the buffers it already has, contents included.
        if (l) continue;
        l.Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < m_page_sz_bytes; ++i) l[i] = 0x00;
    }
    // Number of the extra block: with a base count of 1000, 1001 blocks are programmed and this is
    // 1000.
    m_table_block = (u16)(NumBlocksProgGet() - 1);
    dbgprintf("%s", Mtk6516Text::kInit242);
}

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

// Goes through the program count so that both operations cover the same blocks.
u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
    // The flag is 0 while the base handles the notification and 1 afterwards, even when the base
    // asks to stop.
    m_bSetBBTable = 0;
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    m_bSetBBTable = 1;
    dbgprintf(Mtk6516Text::kSetTableLine, (int)m_bSetBBTable);
    return stop;
}

void BBMgr_Skip_With_ReedSolomonECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                                 ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    // Must follow the base call, which receives mode by reference and could set it otherwise.
    mode = DATA_MODE_COMMON;
}
