// The MBBS partition model (see MbbsPartitionModel.h).
#include "bbm/mpf/MbbsPartitionModel.h"

#include <cstdio>

#include "bbm/mpf/MpfText.h"
#include "ose.h"

namespace {

bool Listed(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 b) {
    for (u32 i = 0; i < listed; ++i)
        if (list[i].blk == b) return true;
    return false;
}

}  // namespace

MbbsPartitionModel::MbbsPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks)
    : QmpPartitionModel(api, file, devBlocks, QmpText::kNotEnoughBlocksSkt, kMaxPartitions, 0) {
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        m_placement[j] = Placement::kSkip;
        m_size[j] = kUnused;
    }
}

void MbbsPartitionModel::ReadMbbsSettings(bool debugLines) {
    const char* const names[3] = {MbbsText::kSettingStart, MbbsText::kSettingLength, MbbsText::kSettingSize};
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        u32 v[3] = {kUnused, kUnused, kUnused};
        bool present = true;
        for (u32 k = 0; k < 3 && present; ++k) {
            char name[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(name, sizeof name, names[k], (int)j);
#pragma GCC diagnostic pop
            present = m_api->SFValueGet(name, &v[k]);
        }
        m_part_start[j] = kUnused;
        m_part_end[j] = kUnused;
        m_part_len[j] = 0;
        m_size[j] = kUnused;
        if (!present) continue;
        const u32 start = v[0], length = v[1], size = v[2];
        if (length > size) Raise(553, __LINE__, MbbsText::kSizeTooSmall);
        // Partitions 0 and 1 are not compared; an unused partition j - 1
        // holds no blocks.
        if (j >= 2 && Used(j - 1) && (u64)m_part_start[j - 1] + m_size[j - 1] > start)
            Raise(553, __LINE__, MbbsText::kOverlap);
        m_part_start[j] = start;
        m_part_len[j] = length;
        m_size[j] = size;
        m_part_end[j] = start + size - 1;
        if (debugLines) dbgprintf(MbbsText::kDbgPartition, (int)j, (unsigned)start, (unsigned)length, (unsigned)size);
    }
}

void MbbsPartitionModel::PlacementSet(u32 first, u32 last, Placement placement, u32 group) {
    for (u32 j = first; j <= last && j < kMaxPartitions; ++j) m_placement[j] = placement;
    if (placement == Placement::kGroups) m_group = group;
}

void MbbsPartitionModel::Rebuild(BadBlockMgr::BadBlkTable* const* lists, const u32* listed) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        for (bool& e : m_ended[d]) e = false;
        m_next_inplace[d] = 0;
    }
    MapBlocks(lists, listed);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if (Map(d) != nullptr) UnusedGroupsCheck(d, kMaxPartitions);
}

void MbbsPartitionModel::InPlaceFail(u32 d, u32 j) {
    NotEnough(d, j);
    m_ended[d][(int)m_placement[j]] = true;
}

void MbbsPartitionModel::UnusedGroupsCheck(u32 d, u32 below) {
    for (u32 k = m_next_inplace[d]; k < below && !m_ended[d][(int)Placement::kGroups]; ++k)
        if (m_placement[k] == Placement::kGroups && !Used(k)) InPlaceFail(d, k);
    if (below > m_next_inplace[d]) m_next_inplace[d] = below;
}

void MbbsPartitionModel::SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    if (m_placement[j] == Placement::kSkip) QmpPartitionModel::SpareCheck(d, j, list, listed);
}

void MbbsPartitionModel::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    const Placement how = m_placement[j];
    if (how == Placement::kSkip) {
        QmpPartitionModel::MapPartition(d, j, list, listed);
        return;
    }
    UnusedGroupsCheck(d, j);
    m_next_inplace[d] = j + 1;
    if (m_ended[d][(int)how]) return;

    u32* map = MapEntries(d);
    const u32 start = m_part_start[j], end = m_part_end[j];  // end below the device (MapBlocks)
    const bool empty = end < start || end == kUnused;
    switch (how) {
        case Placement::kSingle: {
            bool good = false;
            for (u32 b = start; !empty && b <= end; ++b) {
                if (Listed(list, listed, b)) continue;
                map[b] = b;
                good = true;
            }
            if (!good) InPlaceFail(d, j);
            break;
        }
        case Placement::kPairs: {
            // The Size is even (checked with the settings): every pair lies
            // inside the partition.
            bool good = false;
            for (u32 b = start; !empty && b < end; b += 2) {
                if (Listed(list, listed, b) || Listed(list, listed, b + 1)) continue;
                map[b] = b;
                map[b + 1] = b + 1;
                good = true;
            }
            if (!good) InPlaceFail(d, j);
            break;
        }
        case Placement::kGroups: {
            if (empty || m_group == 0) {
                InPlaceFail(d, j);
                break;
            }
            for (u64 g = start; g <= end; g += m_group) {
                const u64 last = g + m_group - 1 < end ? g + m_group - 1 : end;
                bool good = false;
                for (u64 b = g; b <= last; ++b) {
                    if (Listed(list, listed, (u32)b)) continue;
                    map[b] = (u32)b;
                    good = true;
                }
                if (!good) {
                    InPlaceFail(d, j);
                    break;
                }
            }
            break;
        }
        case Placement::kSkip:
            break;
    }
}
