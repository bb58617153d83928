// "Trellimark R840 0.4": "Qualcomm Multiple Partition v2.1" whose partition 0
// is written one to one: logical block l of it goes to device block l - d
// (d: the data offset in blocks), a bad one stays unmapped on that socket
// (the socket gets no data for it), nothing is shifted and partition 0 has
// no spare check. The other partitions are placed as in v2.1, except that
// every listed bad block the cursor meets is stepped over, also those below
// the partition's Start; a socket whose block 7 is bad gets
// "Block#7 is bad on DUT<n>" and a failure report for each used partition
// from partition 1 on. On a 16-bit bus "BB Mark position" is a spare word.
#include <cstdio>
#include <new>

#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"
#include "bbm/mpf/MpfText.h"

namespace {

class Trellimark84Model : public Qmp21PartitionModel {
public:
    using Qmp21PartitionModel::Qmp21PartitionModel;

protected:
    void SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;
    void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;
};

bool Listed(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 b) {
    for (u32 i = 0; i < listed; ++i)
        if (list[i].blk == b) return true;
    return false;
}

}  // namespace

class BBMgr_TM_R840_04 : public BBMgr_QualcommMPF_21 {
public:
    explicit BBMgr_TM_R840_04(const BB_SCHEME_ARGS& a);

protected:
    Qmp21PartitionModel* ModelNew(u32 count, u32 offset) override;
    u32 MarkPositionWord(u32 pos) const override { return pos; }
};

BB_SCHEME_UNIT(BBMgr_TM_R840_04, 182, "Trellimark R840 0.4", "..\\BBMgr_TM_R840_04")

BBMgr_TM_R840_04::BBMgr_TM_R840_04(const BB_SCHEME_ARGS& a)
    : BBMgr_QualcommMPF_21(a, _BBFileName, Qmp21Text::kDtorTrellimark) {}

Qmp21PartitionModel* BBMgr_TM_R840_04::ModelNew(u32 count, u32 offset) {
    return new (std::nothrow) Trellimark84Model(m_api_p, m_file, m_dev_blocks, count, offset);
}

namespace {

void Trellimark84Model::SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    if (j == 0) return;
    QmpPartitionModel::SpareCheck(d, j, list, listed);
    // The walk also steps over the bad blocks its cursor meets below Start;
    // a socket whose image part is pushed past End by them has run out of
    // good blocks as well.
    const u32 spare = Size(j) - m_part_len[j];
    if (Bad(d, j) <= spare) {
        const u32 start = m_part_start[j];
        const u32 from = start > m_offset ? start - m_offset : 0;
        u32 below = 0;
        for (u32 i = 0; i < listed; ++i)
            if (list[i].blk >= from && list[i].blk < start) ++below;
        if ((u64)Bad(d, j) + below > spare) NotEnough(d, j);
    }
    if (Listed(list, listed, 7)) {
        char line[64];
        std::snprintf(line, sizeof line, Qmp21Text::kBlock7Bad, (int)BadBlockMgr::SocketNumChange(d + 1));
        m_api->EvtLogPost(line);
        m_api->SocketFailReport(6, (u8)(1u << d), 0, 1);
    }
}

void Trellimark84Model::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    if (j > 0) {
        SkipPlace(d, m_part_start[j], m_part_end[j], list, listed, m_offset, StepOver::kAll);
        return;
    }
    u32* map = MapEntries(d);
    for (u32 l = m_part_start[0]; l <= m_part_end[0]; ++l) {
        const u32 p = l - m_offset;  // below block 0 it wraps, as v2.1's entries do
        map[l] = Listed(list, listed, p) ? BadBlockMgr::BLOCK_UNMAPPED : p;
    }
}

}  // namespace
