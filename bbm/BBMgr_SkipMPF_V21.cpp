// "Skip with Partition V21 style": the SMP partition model with 28 partitions
// and the standard special bad-block-mark descriptor. Inside a special block
// range ("SWP: Special Range Start Block" .. "SWP: Special Range End Block",
// 509..3708 by default, an even number of blocks) that lies in one partition,
// blocks go in pairs: a logical pair takes the next pair of good blocks at
// the cursor, and a pair with a bad block is skipped whole.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"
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

class BBMgr_SkipMPF_V21 : public BBMgr_Skip {
public:
    BBMgr_SkipMPF_V21(const BB_SCHEME_ARGS& a);
    ~BBMgr_SkipMPF_V21() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    PairStepPartitions m_parts;
    HostArray<u16> m_special_mark;  // 64 entries
    u32 m_swp_start;
    u32 m_swp_end;
};

BB_SCHEME_UNIT(BBMgr_SkipMPF_V21, 215, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21")

BBMgr_SkipMPF_V21::BBMgr_SkipMPF_V21(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a), m_parts(a.api_p, _BBFileName, a.dev_blocks, a.pages_per_blk), m_swp_start(509), m_swp_end(3708) {}

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() { dbgprintf("%s", SmpVariantText::kDtorV21); }

void BBMgr_SkipMPF_V21::Initialize() {
    BadBlockMgr::Initialize();
    const SchemeSetting range[] = {
        SchemeSetting::Optional(SmpVariantText::kSettingSwpStart, &m_swp_start, 509),
        SchemeSetting::Optional(SmpVariantText::kSettingSwpEnd, &m_swp_end, 3708),
    };
    SettingsRead(range, _BBFileName);
    if ((m_swp_end - m_swp_start + 1) & 1u) MgrErrorRaise(553, __LINE__, _BBFileName, SmpVariantText::kOddRange);
    m_parts.RangeSet(m_swp_start, m_swp_end);

    m_parts.ReadSettings(*this);
    m_parts.DeselectTails();
    m_parts.DeselectOutside();
    m_api_p->BlockSelectionCommit();
    m_parts.MapsAlloc();
    if (!m_special_mark)
        m_special_mark = StandardSpecialBBMarkRead(*this, m_api_p, m_dev_word_size, m_mainarea_sz_words, _BBFileName);
}

void BBMgr_SkipMPF_V21::BlockNumTranslate(u32 logical, u32* phys) { m_parts.Translate(logical, phys); }

u32 BBMgr_SkipMPF_V21::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF_V21::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}

bool BBMgr_SkipMPF_V21::HasSpecialBBmark() { return true; }

u16* BBMgr_SkipMPF_V21::GetSpecialBBmark() { return m_special_mark.get(); }
