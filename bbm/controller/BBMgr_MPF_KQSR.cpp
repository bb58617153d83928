// "Skip MPF KQRS": up to 16 QMP partitions ("QMP Partition <n> Start", "...
// End", "... Length" and "... Attribute", all required; the attribute is
// read but not used) with the skip placement per partition and socket, only
// the image part of each partition and block 0 selected for the data
// operations; and in logical block 0 of every socket two pages of its own:
//
//   pages 0, 1, 2: the bad-block list: BA DD B1 0C, the count (big-endian
//                  16 bits), the bad blocks in ascending order (low 16 bits
//                  each, big-endian), the CRC-16 of all that, low byte first;
//   page 3:        the status page: "STAT", the count, 00 01, 00 01, six
//                  zero bytes, zero bytes at 1266..1269 and the CRC-16 of
//                  bytes 0..2019 at 2020, low byte first;
//
// the rest of each main area 0xFF, and in the spare area the BCH parity
// (t = 8 over GF(2^13), 13 bytes) of main sector k at spare byte 4 + 14 k.
// The pages are built in the host's workspace, two per socket. From page 4
// on block 0 carries the image. When no partition holds block 0, logical
// block 0 stays on physical block 0, where the target looks for the tables.
// A socket with more bad blocks than the list page holds (1020) fails and
// gets no table pages. Pages are 2112 bytes (2048 + 64).
#include <cstdio>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/Crc.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "bbm/mpf/bch_ecc.h"
#include "ose.h"

class BBMgr_MPF_KQSR : public QmpPartitionScheme {
public:
    static constexpr u32 kPageBytes = 2112;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSectorBytes = 512;
    static constexpr u32 kSectors = 4;
    // Entries between byte 6 and the CRC at the end of the main area.
    static constexpr u32 kMaxListed = (kMainBytes - 8) / 2;
    static constexpr u32 kWorkspacePages = 2 * MAX_SOCKET_NUM;

    explicit BBMgr_MPF_KQSR(const BB_SCHEME_ARGS& a);
    ~BBMgr_MPF_KQSR() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool HasSpecialBBmark() override { return false; }
    u16* GetSpecialBBmark() override { return nullptr; }

protected:
    void SelectionApply() override;
    void SpecialMarkPrepare() override {}

private:
    u8* ListPage(u32 d) const { return m_ws + (size_t)2 * d * kPageBytes; }
    u8* StatusPage(u32 d) const { return ListPage(d) + kPageBytes; }
    void PagesBuild(u32 d);

    u32 m_attr[QmpPartitionModel::kMaxPartitions];
    u8* m_ws = nullptr;  // the host's workspace
    bool m_block0_in_partition = false;
    bool m_pages_ready[MAX_SOCKET_NUM] = {false, false, false, false};
};

BB_SCHEME_UNIT(BBMgr_MPF_KQSR, 237, "Skip MPF KQRS", "..\\BBMgr_Skip_MPF_KQRS")

namespace {

// The sector parities at spare byte 4 + 14 k.
void SpareParity(u8* page) {
    for (u32 k = 0; k < BBMgr_MPF_KQSR::kSectors; ++k)
        BchT8M13Ecc(page + BBMgr_MPF_KQSR::kSectorBytes * k, page + BBMgr_MPF_KQSR::kMainBytes + 4 + 14 * k);
}

// The CRC of page[0..len-1], low byte first at page[len].
void CrcPut(u8* page, u32 len) {
    const u32 crc = kCrc16P8005Preset4F4E.Compute(page, len);
    page[len] = (u8)(crc & 0xFFu);
    page[len + 1] = (u8)(crc >> 8);
}

}  // namespace

BBMgr_MPF_KQSR::BBMgr_MPF_KQSR(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, KqrsText::kNotEnoughBlocks) {
    for (u32& v : m_attr) v = 0;
}

BBMgr_MPF_KQSR::~BBMgr_MPF_KQSR() { dbgprintf("%s", KqrsText::kDtor); }

void BBMgr_MPF_KQSR::Initialize() {
    if (m_page_sz_bytes != kPageBytes)
        MgrErrorRaisef(552, __LINE__, _BBFileName, KqrsText::kPageSizeNotSupported, (unsigned)m_page_sz_bytes);
    for (bool& r : m_pages_ready) r = false;
    QmpPartitionScheme::Initialize();

    u8* ws = nullptr;
    const u32 size = m_api_p->WorkspaceGet(&ws);
    if (ws == nullptr || (u64)size < (u64)kWorkspacePages * kPageBytes)
        MgrErrorRaise(545, __LINE__, _BBFileName, KqrsText::kWorkspaceTooSmall);
    m_ws = ws;
}

void BBMgr_MPF_KQSR::SelectionApply() {
    char names[QmpPartitionModel::kMaxPartitions][40];
    SchemeSetting settings[QmpPartitionModel::kMaxPartitions] = {};
    for (u32 j = 0; j < QmpPartitionModel::kMaxPartitions; ++j) {
        std::snprintf(names[j], sizeof names[j], KqrsText::kSettingAttribute, (unsigned)(j + 1));
        settings[j] = SchemeSetting::Required(names[j], &m_attr[j]);
    }
    SettingsRead(settings, QmpPartitionModel::kMaxPartitions, _BBFileName);

    m_parts.ImageRangesCheck();
    m_parts.LayoutCheck(false);
    m_parts.SelectImageOnly();
    m_api_p->BlockSelectedSet(1, 0, true);
    m_api_p->BlockSelectionCommit();

    m_block0_in_partition = false;
    for (u32 j = 0; j < QmpPartitionModel::kMaxPartitions; ++j)
        if (m_parts.Used(j) && m_parts.Start(j) == 0) m_block0_in_partition = true;
}

void BBMgr_MPF_KQSR::BlockNumTranslate(u32 logical, u32* phys) {
    QmpPartitionScheme::BlockNumTranslate(logical, phys);
    // The tables' home is physical block 0.
    if (logical == 0 && !m_block0_in_partition)
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = 0;
}

bool BBMgr_MPF_KQSR::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    if (m_ws == nullptr) return stop;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const u32 c = m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0;
        u8* pages = ListPage(d);
        for (u32 i = 0; i < 2 * kPageBytes; ++i) pages[i] = 0xFF;
        m_pages_ready[d] = c <= kMaxListed;
        if (m_pages_ready[d]) {
            PagesBuild(d);
            continue;
        }
        char line[128];
        std::snprintf(line, sizeof line, KqrsText::kListTooLong, (int)c, (int)SocketNumChange(d + 1), (int)kMaxListed);
        m_api_p->EvtLogPost(line);
        if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
    }
    return stop;
}

void BBMgr_MPF_KQSR::PagesBuild(u32 d) {
    const u32 c = m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0;
    u8* list = ListPage(d);
    PutBE32(list, 0xBADDB10Cu);
    PutBE16(list + 4, (u16)c);
    for (u32 i = 0; i < c; ++i) PutBE16(list + 6 + 2 * i, (u16)(m_bad_blk_list[d][i].blk & 0xFFFFu));
    CrcPut(list, 6 + 2 * c);
    SpareParity(list);

    u8* stat = StatusPage(d);
    stat[0] = 'S';
    stat[1] = 'T';
    stat[2] = 'A';
    stat[3] = 'T';
    PutBE16(stat + 4, (u16)c);
    PutBE16(stat + 6, 1);
    PutBE16(stat + 8, 1);
    for (u32 i = 10; i < 16; ++i) stat[i] = 0;
    for (u32 i = 1266; i < 1270; ++i) stat[i] = 0;
    CrcPut(stat, 2020);
    SpareParity(stat);
}

void BBMgr_MPF_KQSR::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block == 0 && page < 4) {
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
            data[d] = m_pages_ready[d] ? (page < 3 ? ListPage(d) : StatusPage(d)) : nullptr;
        return;
    }
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}
