// "BBM_Parwick": the QMP partition scheme over 256 partitions ("QMP
// Partition <n> Start", "... End", "... Length", n = 1..256, all required),
// the gap deselection with one commit per partition and the QMP descriptor.
// A logical block whose good block would lie beyond its partition's End gets
// no block, and its page data goes to no socket: page data is handed to each
// socket separately, none where the block is unmapped. Partitions from "MTD1
// Start block" on never fail a socket (absent: every partition is checked).
#include "BBSchemeUnit.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

class BBMgr_Parwick : public QmpPartitionScheme {
public:
    explicit BBMgr_Parwick(const BB_SCHEME_ARGS& a);
    ~BBMgr_Parwick() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override;

private:
    static constexpr u32 kPartitions = 256;

    u32 m_MTD1_StartBLK = 0xFFFFFFFFu;
    u32 m_MTD2_StartBLK = 0xFFFFFFFFu;
    u32 m_MTD3_StartBLK = 0xFFFFFFFFu;
    u32 m_MTD4_StartBLK = 0xFFFFFFFFu;
};

BB_SCHEME_UNIT(BBMgr_Parwick, 265, "BBM_Parwick", "..\\BBMgr_Parwick")

BBMgr_Parwick::BBMgr_Parwick(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpText::kNotEnoughBlocksSkt, kPartitions) {}

BBMgr_Parwick::~BBMgr_Parwick() { dbgprintf("%s", QmpCopyText::kDtorParwick); }

void BBMgr_Parwick::Initialize() {
    QmpPartitionScheme::Initialize();

    // Only the MTD1 value is used; an absent one leaves every partition
    // checked.
    const SchemeSetting mtd[] = {
        SchemeSetting::Optional(QmpCopyText::kSettingMtd1Start, &m_MTD1_StartBLK, 0xFFFFFFFFu),
        SchemeSetting::Optional(QmpCopyText::kSettingMtd2Start, &m_MTD2_StartBLK, 0xFFFFFFFFu),
        SchemeSetting::Optional(QmpCopyText::kSettingMtd3Start, &m_MTD3_StartBLK, 0xFFFFFFFFu),
        SchemeSetting::Optional(QmpCopyText::kSettingMtd4Start, &m_MTD4_StartBLK, 0xFFFFFFFFu),
    };
    SettingsRead(mtd, _BBFileName);
    const u32 values[4] = {m_MTD1_StartBLK, m_MTD2_StartBLK, m_MTD3_StartBLK, m_MTD4_StartBLK};
    const char* const lines[4] = {QmpCopyText::kMtd1StartBlk, QmpCopyText::kMtd2StartBlk, QmpCopyText::kMtd3StartBlk,
                                  QmpCopyText::kMtd4StartBlk};
    for (u32 k = 0; k < 4; ++k) {
        if (values[k] == 0xFFFFFFFFu) continue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        dbgprintf(lines[k], (unsigned)values[k]);
#pragma GCC diagnostic pop
    }
    m_parts.SpareCheckBelow(m_MTD1_StartBLK);
}

void BBMgr_Parwick::SelectionApply() {
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
    for (u32 j = kPartitions; j-- > 0;) {
        if (m_parts.Used(j)) {
            if (j == 0) dbgprintf(QmpCopyText::kPad, 0, (unsigned)m_parts.Gap(0));
            if (j != kPartitions - 1) dbgprintf("%s", QmpCopyText::kPass);
        } else if (j > 0 && m_parts.Used(j - 1)) {
            dbgprintf(QmpCopyText::kPad, (int)j, (unsigned)m_parts.Gap(j));
        }
    }
}

void BBMgr_Parwick::SpecialMarkPrepare() {
    if (!QmpPageSizeSupported(m_mainarea_sz_words * m_dev_word_size))
        MgrErrorRaise(553, __LINE__, _BBFileName, QmpText::kPageSizeNotSupported);
    QmpSpecialMarkTake(m_spare_sz_words * m_dev_word_size);
}

void BBMgr_Parwick::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_PER_DUT;
    u32 phys[MAX_SOCKET_NUM];
    m_parts.Translate(block, phys);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if (phys[d] == BLOCK_UNMAPPED) data[d] = nullptr;
}
