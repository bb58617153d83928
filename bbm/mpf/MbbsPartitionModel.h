// The partition model of the MBBS schemes: up to 16 partitions given by the
// optional settings "ALG_MBBS: Partition <n> Start", "... Length" and
// "... Size" (n = 0..15, in blocks; Length read only with Start present, Size
// only with both); a partition is used only when all three are given, and
// ends at Start + Size - 1.
//
// The partitions fall into consecutive groups, each with its own placement:
//   - in place (kSingle): a block keeps its number, a bad one is left out
//     on its socket; a partition without a good block fails the socket;
//   - in place by pairs (kPairs): a pair keeps its numbers only when both
//     blocks are good; a partition without a good pair fails the socket;
//   - in place by groups of G blocks (kGroups): each block of a group keeps
//     its number when good; a group without a good block fails the socket
//     (the last group ends at End);
//   - skip (kSkip): the QMP skip placement with its spare check.
// The first failure in an in-place group of partitions ends that group's
// placement on the socket: its later partitions of the group stay unmapped. Unused partitions are
// passed over, except in the groups of G, where the step counts an unused
// partition as a group without a good block (every socket fails).
#pragma once

#include "bbm/mpf/QmpPartitionModel.h"
#include "types.h"

class MbbsPartitionModel : public QmpPartitionModel {
public:
    enum class Placement { kSkip, kSingle, kPairs, kGroups };

    MbbsPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks);

    // Reads the 16 partitions (debugLines: one debug line per used
    // partition). Error 553: a Length above the Size ("Partition size too
    // small for data."); a partition j >= 2 beginning inside the used
    // partition j - 1 ("Partition overlap.").
    void ReadMbbsSettings(bool debugLines);

    // Partitions 0..last get `placement`, the next ones up to the next call's
    // last theirs; the rest keep kSkip. group: G of kGroups.
    void PlacementSet(u32 first, u32 last, Placement placement, u32 group = 0);
    Placement PlacementOf(u32 j) const { return m_placement[j]; }

    // The maps of every socket from its bad-block list (MapBlocks and the
    // in-place rules above).
    void Rebuild(BadBlockMgr::BadBlkTable* const* lists, const u32* listed);

    // Size setting of partition j (0xFFFFFFFF unused).
    u32 SizeSetting(u32 j) const { return m_size[j]; }

protected:
    void SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;
    void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;

private:
    // Fails DUT d at partition j and ends the step of j's placement.
    void InPlaceFail(u32 d, u32 j);
    // The unused partitions of the groups of G from the socket's next one up
    // to `below` (exclusive) fail the socket at the first of them.
    void UnusedGroupsCheck(u32 d, u32 below);

    Placement m_placement[kMaxPartitions];
    u32 m_size[kMaxPartitions];
    u32 m_group = 0;
    // Per socket and placement: its step ended at a failure.
    bool m_ended[MAX_SOCKET_NUM][4] = {};
    u32 m_next_inplace[MAX_SOCKET_NUM] = {0, 0, 0, 0};
};
