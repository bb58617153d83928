// "Qualcomm Multiple Partition v2.1": the QMP partition model with the number
// of partitions a setting ("QMP Max Partitions"), the partition settings
// numbered from 0 ("QMP Partition 0 Start", ...), and an image that carries
// "QMP Data Offset" bytes (a whole number d of blocks, main and spare area)
// in front of device block 0.
//
// Logical block b of the job is image block b and belongs to device block
// b - d: the image blocks of partition j, Start + d .. Start + Length + d - 1,
// are the selected ones (one commit), and image block Start + d + k goes to
// the k-th good block at or above Start on each socket. Bad blocks below
// Start do not shift the partition. The map entries of Start .. Start + d - 1
// lie below Start (below block 0 they wrap); those blocks are deselected.
//
// Settings that describe no sound layout are refused with error 553 before
// the block selection changes: besides the QMP model's refusals, a used
// partition whose Length + d exceeds it. The special bad-block mark is the
// 64-entry descriptor with the default entry (5 on an 8-bit bus with
// 512-byte pages, else 0) and "BB Mark position" compared.
#pragma once

#include <memory>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/QmpPartitionModel.h"

// The v2.1 partition table: count partitions counted from 0, a data offset
// of `offset` blocks.
class Qmp21PartitionModel : public QmpPartitionModel {
public:
    Qmp21PartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, u32 count, u32 offset);

    // Start, End and Length of partitions 0..count-1 in that order (all
    // required); an End above the device that is not 0xFFFFFFFF raises error
    // 553 "Partition End Address exceeds device size." as it is read.
    void ReadSettings(BadBlockMgr& mgr);
    // The QMP model's layout refusals, then a used partition whose Length
    // plus the data offset exceeds its size (error 553).
    void OffsetCheck();

    u32 Offset() const { return m_offset; }

protected:
    // The skip placement with the cursor `offset` blocks below Start.
    void MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) override;

    u32 m_offset;
};

class BBMgr_QualcommMPF_21 : public BBMgr_Qualcomm {
public:
    explicit BBMgr_QualcommMPF_21(const BB_SCHEME_ARGS& a);
    ~BBMgr_QualcommMPF_21() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // None before Initialize.
    const Qmp21PartitionModel* Partitions() const { return m_parts.get(); }

protected:
    // For a scheme built on this one: the source-file name of its errors and
    // its destructor line.
    BBMgr_QualcommMPF_21(const BB_SCHEME_ARGS& a, const char* file, const char* dtorLine);

    // The scheme's partition table (a scheme with another placement gives
    // its own model); null when there is no memory for it.
    virtual Qmp21PartitionModel* ModelNew(u32 count, u32 offset);
    // The descriptor entry of "BB Mark position" on a 16-bit bus: its word.
    virtual u32 MarkPositionWord(u32 pos) const;

    const char* m_file;
    const char* m_dtor_line;
    u32 m_part_max = 0;          // "QMP Max Partitions"
    u32 m_data_offset = 0;       // "QMP Data Offset", in bus words
    u32 m_data_offset_blks = 0;  // the data offset in blocks
    // Declared before the model: the maps go back before the descriptor.
    HostArray<u16> m_special_mark;
    std::unique_ptr<Qmp21PartitionModel> m_parts;
};
