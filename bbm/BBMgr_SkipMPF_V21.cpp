// "Skip with Partition V21 style": the SMP partition model with 28 partitions
// and the standard special bad-block-mark descriptor. Inside a special block
// range ("SWP: Special Range Start Block" .. "SWP: Special Range End Block",
// 509..3708 by default, an even number of blocks) that lies in one partition,
// blocks go in pairs: a logical pair takes the next pair of good blocks at
// the cursor, and a pair with a bad block is skipped whole.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_SkipMPF.h"
#include "bbm/BBText.h"
#include "ose.h"

#include <cstdio>

namespace {

// The model with the pair step in the partition that holds the special range.
class PairStepPartitions : public SmpPartitionModel {
public:
    PairStepPartitions(FlashProgAPI* api, const char* file, u32 devBlocks, u32 pagesPerBlk)
        : SmpPartitionModel(api, file, devBlocks, pagesPerBlk, kMaxPartitions) {}

    void RangeSet(u32 first, u32 last) {
        m_swp_start = first;
        m_swp_end = last;
    }

protected:
    void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;

private:
    u32 m_swp_start = 0;
    u32 m_swp_end = 0;
};

void PairStepPartitions::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    const u32 start = Start(j), end = End(j);
    if (!(m_swp_start >= start && m_swp_end <= end)) {
        SmpPartitionModel::MapPartition(d, j, list, listed);
        return;
    }
    u32* map = MapEntries(d);
    u32 p = start;
    u32 c = 0;
    while (c < listed && list[c].blk < start) ++c;
    for (u32 l = start; l <= end;) {
        if (l >= m_swp_start && l <= m_swp_end) {
            // A pair with a bad block is passed whole.
            while (c < listed && (list[c].blk == p || list[c].blk == p + 1)) {
                while (c < listed && list[c].blk <= p + 1) ++c;
                p += 2;
            }
            map[l] = p;
            map[l + 1] = p + 1;
            l += 2;
            p += 2;
        } else {
            while (c < listed && list[c].blk < p) ++c;
            while (c < listed && list[c].blk == p) {
                ++p;
                ++c;
            }
            map[l] = p;
            ++p;
            ++l;
        }
    }

    // A skipped pair costs two blocks while the model's count takes its bad
    // block once: a data block placed past the partition's end fails the
    // socket here, unless the count already did.
    if (Bad(d, j) > Spare(j)) return;
    for (u32 l = start; l < start + Length(j); ++l) {
        if (map[l] <= end) continue;
        char line[96];
        std::snprintf(line, sizeof line, SmpText::kNotEnoughBlocks, (int)j, (int)BadBlockMgr::SocketNumChange(d + 1));
        m_api->EvtLogPost(line);
        m_api->SocketFailReport(6, (u8)(1u << d), 0, 1);
        return;
    }
}

}  // namespace

class BBMgr_SkipMPF_V21 : public SmpSkipScheme<PairStepPartitions> {
public:
    explicit BBMgr_SkipMPF_V21(const BB_SCHEME_ARGS& a);
    ~BBMgr_SkipMPF_V21() override;

protected:
    void SettingsBeforeParts() override;

private:
    u32 m_swp_start;
    u32 m_swp_end;
};

BB_SCHEME_UNIT(BBMgr_SkipMPF_V21, 215, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21")

BBMgr_SkipMPF_V21::BBMgr_SkipMPF_V21(const BB_SCHEME_ARGS& a)
    : SmpSkipScheme(a, _BBFileName), m_swp_start(509), m_swp_end(3708) {}

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() { dbgprintf("%s", SmpVariantText::kDtorV21); }

void BBMgr_SkipMPF_V21::SettingsBeforeParts() {
    const SchemeSetting range[] = {
        SchemeSetting::Optional(SmpVariantText::kSettingSwpStart, &m_swp_start, 509),
        SchemeSetting::Optional(SmpVariantText::kSettingSwpEnd, &m_swp_end, 3708),
    };
    SettingsRead(range, _BBFileName);
    if ((m_swp_end - m_swp_start + 1) & 1u) MgrErrorRaise(553, __LINE__, _BBFileName, SmpVariantText::kOddRange);
    m_parts.RangeSet(m_swp_start, m_swp_end);
}
