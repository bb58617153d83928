// "QMP with Special BB Mark": the QMP partition scheme whose power-on scan,
// when the engine's "bad block detection" asks for the scheme's style, tests
// a mark in the main area page by page: in pages "BBM location Page within
// Block" .. + "BBM location Pages" - 1 of every block, the "BBM bytes in Main
// Area" bytes from bus word "BBM location in Main Area" must read 0xFF, or
// the block is bad on that socket. The scheme keeps the scan's result, one
// byte of DUT bits per block, and hands it to the engine as the scan's
// table. The QMP descriptor stays for scans of the engine's own style.
#include "BBSchemeUnit.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/BBMgr_QualcommMPF.h"
#include "bbm/mpf/MpfText.h"
#include "ose.h"

#include <cstdio>
#include <cstring>

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    explicit BBMgr_QMP_spBBM(const BB_SCHEME_ARGS& a);
    ~BBMgr_QMP_spBBM() override;

    void Initialize() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int i, int block, int& page, u16* cmpData, u16* cmpMask) override;
    int BB_MarkAnalyzePageResult(int i, int block, u16* result) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(u8* blockMaskMap) override;

private:
    // The mark's settings, each taken when acceptable (else the default).
    void MarkSettingsRead();
    // The bus-word index of mark byte k: a word per byte on an 8-bit bus,
    // two bytes per word on a 16-bit bus; any other width raises.
    u32 MarkWord(u32 k) const;
    // One step of k over the mark's bytes: 1 per byte, 2 per 16-bit word.
    u32 MarkStep() const { return m_dev_word_size == 2 ? 2u : 1u; }

    HeapArray<u8> m_BBTable;  // N bytes: bit d = DUT index d found the mark not erased
    u16 m_bbm_page = 0;       // first page tested
    u16 m_bbm_pages = 2;      // pages tested from m_bbm_page on
    u16 m_bbm_loc = 0;        // first bus word of the mark in the main area
    u16 m_bbm_bytes = 0;      // bytes of the mark
};

BB_SCHEME_UNIT(BBMgr_QMP_spBBM, 219, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM")

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(const BB_SCHEME_ARGS& a) : BBMgr_QualcommMPF(a) {
    dbgprintf("%s", QmpVariantText::kConstructSpBBM);
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() { dbgprintf("%s", QmpVariantText::kDestructSpBBM); }

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("%s", QmpVariantText::kInitializeSpBBM);
    BBMgr_QualcommMPF::Initialize();
    if (!m_BBTable)
        m_BBTable = HeapTake<u8>(m_api_p, m_dev_blocks, __LINE__, _BBFileName, QmpVariantText::kNoMemBBTable);
    MarkSettingsRead();

    char line[128];
    m_api_p->EvtLogPost(QmpVariantText::kBbmLine1);
    std::snprintf(line, sizeof line, QmpVariantText::kBbmLine2, (int)m_bbm_loc, (int)m_bbm_bytes);
    m_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, QmpVariantText::kBbmLine3, (int)m_bbm_page, (int)m_bbm_page + m_bbm_pages - 1);
    m_api_p->EvtLogPost(line);
    m_api_p->EvtLogPost(QmpVariantText::kBbmLine4);
}

void BBMgr_QMP_spBBM::MarkSettingsRead() {
    const u32 P = m_pages_per_blk, W = m_mainarea_sz_words, w = m_dev_word_size;
    u32 page = 0, pages = 2, loc = 0, bytes = w;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(QmpVariantText::kSettingBbmPage, &page, page),
        SchemeSetting::Optional(QmpVariantText::kSettingBbmPages, &pages, pages),
        SchemeSetting::Optional(QmpVariantText::kSettingBbmLoc, &loc, loc),
        SchemeSetting::Optional(QmpVariantText::kSettingBbmBytes, &bytes, bytes),
    };
    SettingsRead(settings, _BBFileName);
    // Each value is held against the ones accepted before it; one that is
    // not accepted leaves the default. A mark of no pages or no bytes would
    // test nothing and let every factory bad block read good: not accepted.
    m_bbm_page = page < P ? (u16)page : 0;
    m_bbm_pages = pages != 0 && pages <= P - m_bbm_page ? (u16)pages : 2;
    m_bbm_loc = loc < W ? (u16)loc : 0;
    m_bbm_bytes = bytes != 0 && (u64)bytes <= (u64)(W - m_bbm_loc) * w ? (u16)bytes : (u16)w;
}

u32 BBMgr_QMP_spBBM::MarkWord(u32 k) const {
    if (m_dev_word_size == 1) return m_bbm_loc + k;
    if (m_dev_word_size == 2) return m_bbm_loc + k / 2;
    MgrErrorRaise(553, __LINE__, _BBFileName, QmpVariantText::kWidthNotSupported);
}

int BBMgr_QMP_spBBM::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
    if (m_BBTable) std::memset(m_BBTable.get(), 0, m_dev_blocks);
    return 1;
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int) { return m_bbm_pages; }

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int i, int, int& page, u16* cmpData, u16* cmpMask) {
    page = i + m_bbm_page;
    for (u32 k = 0; k < m_mainarea_sz_words; ++k) {
        cmpData[k] = 0xFFFF;
        cmpMask[k] = 0xFFFF;
    }
    // A mask bit of 1 leaves its data bit out of the compare: on an 8-bit
    // bus each mark byte is the low byte of its word; on a 16-bit bus whole
    // words, and an odd last byte is the low byte of its word.
    const u32 step = MarkStep();
    for (u32 k = 0; k < m_bbm_bytes; k += step) {
        const u32 word = MarkWord(k);
        cmpMask[word] = step == 2 && k + 1 < m_bbm_bytes ? 0x0000 : 0xFF00;
    }
    return 1;
}

int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, u16* result) {
    u32 acc = 0;
    const u32 step = MarkStep();
    for (u32 k = 0; k < m_bbm_bytes; k += step) acc |= result[MarkWord(k)];
    const u8 bad = (u8)(acc & 0x0F);
    if (m_BBTable && block >= 0 && (u32)block < m_dev_blocks) m_BBTable[(u32)block] = (u8)(m_BBTable[(u32)block] | bad);
    // The high byte stays 0: every tested page of the block is read.
    return bad;
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(u8* blockMaskMap) {
    if (m_BBTable) std::memcpy(blockMaskMap, m_BBTable.get(), m_dev_blocks);
    return true;
}
