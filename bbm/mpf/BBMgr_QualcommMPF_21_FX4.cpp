// "Qualcomm V2.1 FlashFXPro 4": one chip shared by two registered schemes,
// built by ID. The QMP v2.1 scheme (115) sees the whole chip with all its
// partitions; the FlashFX Pro 4.1 scheme (210) takes the last partition, from
// its Start F to the chip's end, as a chip of its own numbered from 0, and
// gives page 0 of its two header blocks, which get a fixed spare-area
// signature here. Every job block has one owner (QmpFxSplit): blocks below F
// scheme 115 with the job's own number, blocks from F on scheme 210 with
// block - F (its header blocks are F + H - 2 and F + H - 1).
//
// The FlashFX area takes no data offset, so job and physical numbers of the
// split are the same and bad-block reports follow it too.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeChild.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpFxSplit.h"
#include "ose.h"

class BBMgr_QualcommMPF_21_FX4 : public BadBlockMgr {
public:
    explicit BBMgr_QualcommMPF_21_FX4(const BB_SCHEME_ARGS& a)
        : BadBlockMgr(a),
          m_params(a),
          m_qmp_p(nullptr),
          m_fx_p(nullptr),
          m_FXstartBlock(0),
          m_data_offset(0),
          m_data_offset_blks(0) {}
    ~BBMgr_QualcommMPF_21_FX4() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int ReportBadBlock(u16 dutMask, u32 block) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    int QueryExpOnChipECCState(int block) override;

private:
    QmpFxBlock Split(u32 block) const { return QmpFxSplit(block, m_FXstartBlock, m_dev_blocks); }
    // H: the FlashFX child's blocks, its two header blocks the last.
    u32 FxBlocks() { return m_fx_p->NumBlocksProgGet(); }
    // Page 0 of one of the FlashFX header blocks.
    bool IsFxHeaderPage(u32 block, u32 page);

    BB_SCHEME_PARAMS m_params;  // the record the composite was built from
    BadBlockMgr* m_qmp_p;
    BadBlockMgr* m_fx_p;
    u32 m_FXstartBlock;      // F
    u32 m_data_offset;       // "QMP Data Offset" as set
    u32 m_data_offset_blks;  // d
};

BB_SCHEME_UNIT(BBMgr_QualcommMPF_21_FX4, 279, "Qualcomm V2.1 FlashFXPro 4", "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4")

BBMgr_QualcommMPF_21_FX4::~BBMgr_QualcommMPF_21_FX4() {
    dbgprintf("%s", QmpFxText::kDtor);
    SchemeChildRelease(m_qmp_p);
    SchemeChildRelease(m_fx_p);
}

void BBMgr_QualcommMPF_21_FX4::Initialize() {
    dbgprintf(QmpFxText::kDbgInitialize, (int)m_dev_word_size);
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != 2048) MgrErrorRaise(553, __LINE__, _BBFileName, ChildText::kOnly2048);

    u32 n = 0;
    const SchemeSetting count[] = {SchemeSetting::Required(Qmp21Text::kSettingMaxPartitions, &n)};
    SettingsRead(count, _BBFileName);
    const int last = (int)n - 1;
    char name[48];
    std::snprintf(name, sizeof name, QmpFxText::kSettingLastStart, last);
    const SchemeSetting layout[] = {SchemeSetting::Required(name, &m_FXstartBlock),
                                    SchemeSetting::Required(Qmp21Text::kSettingDataOffset, &m_data_offset)};
    SettingsRead(layout, _BBFileName);
    const u64 blockWords = (u64)(m_mainarea_sz_words + m_spare_sz_words) * m_pages_per_blk;
    m_data_offset_blks = blockWords ? (u32)(m_data_offset / blockWords) : 0;
    // With an offset the FlashFX area's last user blocks would share their
    // job numbers with its header blocks and never be written.
    if (m_data_offset_blks > 0)
        MgrErrorRaisef(553, __LINE__, _BBFileName, QmpFxText::kDataOffsetWithFx, (unsigned)m_data_offset_blks);
    const u32 F = m_FXstartBlock;
    if (F >= m_dev_blocks)
        MgrErrorRaisef(553, __LINE__, _BBFileName, QmpFxText::kFxStartPastDevice, last, (unsigned)F,
                       (unsigned)m_dev_blocks);

    char line[64];
    std::snprintf(line, sizeof line, QmpFxText::kEvtFxStart, (int)F);
    m_api_p->EvtLogPost(line);
    dbgprintf(QmpFxText::kDbgDevBlocks, (int)m_dev_blocks);

    if (m_qmp_p == nullptr) m_qmp_p = SchemeChildConstruct(&m_params, 115, _BBFileName);
    if (m_fx_p == nullptr) {
        BB_SCHEME_PARAMS fx = m_params;
        fx.dev_blocks = m_params.dev_blocks - F;
        // An image that ends before F leaves the FlashFX area none (its own
        // check refuses that), never a wrapped count.
        fx.img_blocks = m_params.img_blocks > F ? m_params.img_blocks - F : 0;
        m_fx_p = SchemeChildConstruct(&fx, 210, _BBFileName);
    }
    SchemeChildStart(m_qmp_p, m_api_p, _BBFileName, QmpFxText::kQmpNotConstructed);

    // Scheme 210 selects its header blocks h and h + 1 in its own numbers,
    // which are job blocks of the QMP area: they keep the selection scheme
    // 115 left them.
    HostArray<u8> before;
    before.Take(m_api_p, m_dev_blocks, __LINE__, _BBFileName, QmpFxText::kNoMemory);
    for (u32 b = 0; b < m_dev_blocks; ++b) before[b] = m_api_p->BlockSelectedGet(1, b) ? 1 : 0;
    SchemeChildStart(m_fx_p, m_api_p, _BBFileName, ChildText::kFxNotConstructed);

    const u32 H = FxBlocks();
    for (u32 b = H - 2; b < H; ++b)
        if (b < m_dev_blocks) m_api_p->BlockSelectedSet(1, b, before[b] != 0);
    // The two header blocks always carry data.
    for (u32 b = H - 2; b < H; ++b)
        if ((u64)F + b < m_dev_blocks) m_api_p->BlockSelectedSet(1, F + b, true);
    m_api_p->BlockSelectionCommit();
}

u32 BBMgr_QualcommMPF_21_FX4::NumBlocksProgGet() {
    const u32 n = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    const u64 fx = (u64)m_FXstartBlock + FxBlocks();
    return fx < n ? (u32)fx : n;
}

u32 BBMgr_QualcommMPF_21_FX4::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_QualcommMPF_21_FX4::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = logical;
    const QmpFxBlock o = Split(logical);
    if (o.owner == QmpFxOwner::Qmp) {
        m_qmp_p->BlockNumTranslate(logical, phys);
        return;
    }
    if (o.owner == QmpFxOwner::None) MgrErrorRaise(553, __LINE__, _BBFileName, ChildText::kTranslateOverRange);
    m_fx_p->BlockNumTranslate(o.block, phys);
    // An unmapped block stays unmapped.
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if (phys[d] != BLOCK_UNMAPPED) phys[d] += m_FXstartBlock;
    if ((u64)o.block + 2 >= FxBlocks()) dbgprintf(ChildText::kDbgTranslate, (int)logical, (int)phys[0]);
}

bool BBMgr_QualcommMPF_21_FX4::IsFxHeaderPage(u32 block, u32 page) {
    const QmpFxBlock o = Split(block);
    return page == 0 && o.owner == QmpFxOwner::Fx && (u64)o.block + 2 >= FxBlocks();
}

void BBMgr_QualcommMPF_21_FX4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!IsFxHeaderPage(block, page)) {
        // The image's page, pages 1 and up of the header blocks too.
        m_qmp_p->PageDataGet(block, page, mode, data, info);
        return;
    }
    m_fx_p->PageDataGet(Split(block).block, 0, mode, data, info);
    FxHeaderSignatureStamp(data, m_mainarea_sz_bytes);
}

int BBMgr_QualcommMPF_21_FX4::ReportBadBlock(u16 dutMask, u32 block) {
    const int r = BadBlockMgr::ReportBadBlock(dutMask, block);
    if (r != 0) return r;
    const QmpFxBlock o = Split(block);
    if (o.owner == QmpFxOwner::Qmp) return m_qmp_p->ReportBadBlock(dutMask, o.block);
    if (o.owner == QmpFxOwner::Fx) return m_fx_p->ReportBadBlock(dutMask, o.block);
    return 0;
}

void BBMgr_QualcommMPF_21_FX4::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_qmp_p->NewDevicesNotify();
    m_fx_p->NewDevicesNotify();
}

bool BBMgr_QualcommMPF_21_FX4::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) stop = m_qmp_p->BadBlocksReadNotify();
    if (!stop) stop = m_fx_p->BadBlocksReadNotify();
    const u32 shown[] = {0x700u, 0x800u};
    for (u32 blk : shown) {
        if (blk >= m_dev_blocks) continue;
        u32 phys[MAX_SOCKET_NUM];
        BlockNumTranslate(blk, phys);
        dbgprintf(QmpFxText::kDbgTranslated, (int)blk, (int)phys[3]);
    }
    return stop;
}

int BBMgr_QualcommMPF_21_FX4::QueryExpOnChipECCState(int) { return 0; }
