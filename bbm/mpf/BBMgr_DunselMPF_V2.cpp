// "Dunsel Multiple Partition V2 style": the Dunsel scheme (64-entry
// descriptor, DUT form of the out-of-blocks line) with valid-page counts for
// the partitions from the fifth on. "QMP Partition %d validpagecnt" counts
// the pages of a partition's image data that are programmed, from its first
// image page; the pages behind them in the partition's last image block get
// no data, so the engine neither programs nor verifies them. Reads are the
// image's.
#include "BBSchemeUnit.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "ose.h"

#include <cstdio>

class BBMgr_DunselMPF_V2 : public QmpPartitionScheme {
public:
    static constexpr u32 kFirstCounted = 4;  // partition 5, counted from 0

    explicit BBMgr_DunselMPF_V2(const BB_SCHEME_ARGS& a);
    ~BBMgr_DunselMPF_V2() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

protected:
    // The valid-page counts, the layout check, then the gap deselection with
    // 16 commits.
    void SelectionApply() override;
    // The 64-entry QMP descriptor once.
    void SpecialMarkPrepare() override;

private:
    u32 m_part_vpc[QmpPartitionModel::kMaxPartitions] = {};  // read for 4 .. m_part_count - 1
    u32 m_part_count = 0;  // leading used partitions: the index of the first unused one
};

BB_SCHEME_UNIT(BBMgr_DunselMPF_V2, 221, "Dunsel Multiple Partition V2 style", "..\\BBMgr_DunselMPF_V2")

BBMgr_DunselMPF_V2::BBMgr_DunselMPF_V2(const BB_SCHEME_ARGS& a)
    : QmpPartitionScheme(a, _BBFileName, _BBFileName, QmpVariantText::kNotEnoughBlocksDut) {}

BBMgr_DunselMPF_V2::~BBMgr_DunselMPF_V2() { dbgprintf("%s", QmpVariantText::kDtorDunselMpfV2); }

void BBMgr_DunselMPF_V2::SelectionApply() {
    m_part_count = 0;
    while (m_part_count < QmpPartitionModel::kMaxPartitions && m_parts.Used(m_part_count)) ++m_part_count;
    for (u32 k = kFirstCounted; k < m_part_count; ++k) {
        char name[48];
        std::snprintf(name, sizeof name, QmpVariantText::kSettingValidPageCnt, (unsigned)(k + 1));
        m_part_vpc[k] = 0;
        SFValueGetPrivate(name, &m_part_vpc[k], __LINE__, _BBFileName);
    }
    m_parts.LayoutCheck(true);
    m_parts.DeselectGaps(true, true);
}

void BBMgr_DunselMPF_V2::SpecialMarkPrepare() { QmpSpecialMarkTake(SpecialBBMarkDescriptor::kEntries); }

void BBMgr_DunselMPF_V2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    const u32 P = m_pages_per_blk;
    for (u32 k = kFirstCounted; k < m_part_count; ++k) {
        if (block != m_parts.Start(k) + m_parts.Length(k) - 1) continue;
        // Pages 0 .. lim of the last image block are programmed, lim + 1 of
        // them: a count of 150 over three 64-page blocks programs 151 pages.
        // A count below (Length - 1) x P makes lim wrap far past the block,
        // and nothing is left out. Both are the scheme's rule as it stands.
        const u32 lim = m_part_vpc[k] - (m_parts.Length(k) - 1) * P;
        if (page > lim && page < P) {
            for (int d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = nullptr;
            return;
        }
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}
