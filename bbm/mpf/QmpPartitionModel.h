// The QMP partition model, shared by the multiple-partition schemes.
//
// Up to 16 partitions are given in blocks by the numbered job settings
// "QMP Partition <n> Start", "... End" (inclusive) and "... Length" (the
// blocks that carry image data), n = 1..16, all 48 required; a Start of
// 0xFFFFFFFF marks a partition unused. Inside each used partition, and for
// each socket separately, the logical blocks go to the partition's good
// blocks in ascending order; the rest of the partition is spare. A socket
// fails when a partition holds more of its bad blocks than spare blocks.
//
// Two pieces vary between the schemes and are chosen by each scheme:
//   - which blocks stay selected for the data operations (DeselectGaps, the
//     gap deselection from the last partition down; or SelectImageOnly, every
//     block off and then exactly the image part of each partition on);
//   - the special bad-block-mark descriptor handed to the power-on scan
//     (QmpSpecialMarkBuild, SevenCodeSpecialMarkBuild, NfcMpfSpecialMarkFill).
// QmpPartitionScheme is the scheme base that puts the two together with the
// model; a scheme derives from it and supplies SelectionApply and
// SpecialMarkPrepare.
//
// Settings that describe no sound layout are refused with error 553 before
// any block selection changes (LayoutCheck): a used partition whose End lies
// below its Start or is 0xFFFFFFFF, a Length larger than its partition,
// partitions overlapping or out of ascending block order, and (for the gap
// deselection) a used partition behind an unused one. Map entries whose
// good block would lie beyond the partition's End are unmapped
// (BadBlockMgr::BLOCK_UNMAPPED), so a socket that ran out of good blocks never
// gets a block of the next partition or one past the device.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/PartitionMaps.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/MpfText.h"
#include "types.h"

class QmpPartitionModel : public PartitionMaps {
public:
    static constexpr u32 kMaxPartitions = 16;
    static constexpr u32 kUnused = PartitionMaps::kUnused;

    // file: the source-file name of the model's errors; notEnoughFmt: the
    // scheme's line for a partition out of good blocks (partition index from
    // 0, socket number).
    QmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnoughFmt);
    // A table of `count` partitions (at least one) whose setting names number
    // partition 0 `firstNumber`.
    QmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnoughFmt, u32 count,
                      u32 firstNumber);

    // Reads Start, End and Length of partitions 1..16 in that order (all
    // required, through mgr's SFValueGetPrivate). An End above the device's
    // block count that is not 0xFFFFFFFF raises error 553 "Partition End
    // Address exceeds device size." as soon as it is read. names: the three
    // name formats of a scheme with settings of its own (null: the QMP ones).
    void ReadSettings(BadBlockMgr& mgr, const PartitionSettings* names = nullptr);
    // The same settings, each optional: an absent Start or End keeps
    // 0xFFFFFFFF, an absent Length 0. Nothing is checked.
    void ReadSettingsOptional(BadBlockMgr& mgr);

    // The refusals above (error 553), over the model's partitions. usedRun:
    // the used partitions must be partitions 1..k without an unused one
    // between them.
    void LayoutCheck(bool usedRun);
    // For a scheme that holds no partition ends: the used partitions must be
    // partitions 1..k, and each one's image part must begin at or behind the
    // end of the image part before it, without passing 2^32 (error 553).
    void ImagePartsCheck();

    // Error 553 "Partition Start Address is invalid value." for a used
    // Start beyond the device (or negative as a signed number), "Partition
    // Length is invalid value." for Start + Length beyond it.
    void ImageRangesCheck();

    // DeselectGaps, SelectImageOnly, ImagePartsCheck and ImageRangesCheck
    // walk the 16 partitions of the first constructor's table.

    // The gap deselection (data operations), for partitions 16 down to 1:
    // the head in front of partition 1, the blocks between each partition's
    // image part and the next partition, and, after the last used partition,
    // the blocks to the device's end. The blocks of one step are deselected
    // from the highest down. tailAfterLast16: when partition 16 is used, the
    // blocks behind its image part are deselected too. commitEach: one
    // BlockSelectionCommit after the step of each partition, used or not.
    // Needs LayoutCheck(true) first.
    void DeselectGaps(bool tailAfterLast16, bool commitEach);

    // Every block deselected (data operations), ascending; then the image
    // part of each used partition selected, ascending. No commit.
    void SelectImageOnly();

    // For an image that carries `offset` whole blocks in front of device
    // block 0: blocks 0..offset-1 deselected (data operations), ascending;
    // then every block b of the device, ascending, deselected when b lies
    // below offset or outside the image part of every used partition moved
    // by offset (Start + offset .. Start + Length + offset - 1); then one
    // BlockSelectionCommit. Needs LayoutCheck first, over the model's
    // partitions.
    void SelectImagePartsMoved(u32 offset);

    // The maps are those of PartitionMaps over all 16 partitions, the unused
    // ones passed: a partition out of good blocks posts the scheme's line,
    // and map entries whose good block would lie beyond the partition's End
    // stay unmapped.

    u32 Gap(u32 j) const { return m_part_gap[j]; }

protected:
    // The End check of ReadSettings, as each partition is read.
    void PartitionRead(u32 j) override;

    // Deselects hi - 1 down to lo (hi taken at most N; nothing when lo >= hi).
    void DeselectDown(u32 hi, u32 lo);

    u32 m_part_gap[kMaxPartitions];  // blocks the gap step of each partition deselected
    bool m_check_end_on_read = false;
    u32 m_first_number = 1;  // the settings' number of partition 0
};

// ---- special bad-block-mark descriptors ----

// Main areas of 512, 2048, 4096 or 8192 bytes carry the QMP descriptor.
bool QmpPageSizeSupported(u32 mainBytes);

// The QMP descriptor: one code per spare-area byte (spareWords x wordSize
// entries), the standard codes (SpecialMark.h) in entry 0, in entry 5 on
// 512-byte pages and, with the mark valid, in the entry `offset`; the end
// code in the last entry. valid, offset and masks: the settings "Special BB
// Mark Valid", "Bad Block Marker Offset" and "Bad Block Mark Masks" (absent:
// 0). Taken from the host. Error 553 with `file`: a bus word size other than
// 1 or 2 bytes ("device data width specified niether 16 nor 8!?"), a valid
// mark whose offset reaches the last entry, a spare area too small for the
// codes ("Page Size is not supported"), no memory ("No Enough Memory!");
// nothing is allocated then.
HostArray<u16> QmpSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, u32 mainWords, u32 spareWords, u32 valid,
                                   u32 offset, u32 masks, const char* file);
// The same codes in a descriptor of `entries` entries, whatever the spare
// area's size (the end code in entry entries - 1).
HostArray<u16> QmpSpecialMarkBuildN(FlashProgAPI* api, u32 wordSize, u32 mainWords, u32 entries, u32 valid,
                                    u32 offset, u32 masks, const char* file);

// The fixed descriptor of the IMP partitions in a 110-byte host buffer:
// spare bytes 0, 52 and 53 compared (8-bit bus: entries 0, 52, 53 code 3,
// end code in 54; 16-bit bus: words 0, 26, 27 code 1, end code in 28, the
// rest 0). Error 553 as above for the width and for no memory.
HostArray<u16> ImpSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, const char* file);

// The 64-entry descriptor with the standard code of the bus width (3 on an
// 8-bit bus, 1 on a 16-bit bus) in the entries `first` and `second` and the
// end code in entry 63. Error 553 with `file`: another bus word size
// ("device data width specified niether 16 nor 8!?"), an entry at or past
// 63 (QmpText::kMarkPositionPastEnd, the entry), no memory.
HostArray<u16> QmpTwoEntryMarkBuild(FlashProgAPI* api, u32 wordSize, u32 first, u32 second, const char* file);

// The seven-code descriptor of the generic family in an 18-byte host buffer:
// spare words 0 and 5 compared (3 on an 8-bit bus, 1 on a 16-bit bus), words
// 1..4 ignored, then the end code. Error 553 as above for the width and for
// no memory.
HostArray<u16> SevenCodeSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, const char* file);

// The 64-entry descriptor of "NFC MPF": 8-bit bus spare bytes 0 and 53
// (end code in 54), 16-bit bus spare words 0 and 5 (end code in 6), every
// other entry 0. False (nothing written) for another bus word size.
bool NfcMpfSpecialMarkFill(u16* entries, u32 wordSize);

// ---- the scheme base ----

// A scheme of the QMP family: BBMgr_Qualcomm with the partition model and a
// special mark. Initialize runs BadBlockMgr::Initialize, reads the partition
// settings, applies the scheme's selection (SelectionApply), takes the maps
// and prepares the scheme's descriptor (SpecialMarkPrepare; the family's
// seven-code descriptor unless the scheme has another). Translation is the
// map lookup; every block of the device is walked by Program;
// BadBlocksReadNotify runs the base check and, when it does not ask to stop,
// builds the maps (their socket failures never stop the job). The maps and
// the descriptor go back to the host with the object; the base prints no
// destructor line of its own.
class QmpPartitionScheme : public BBMgr_Qualcomm {
public:
    // schemeFile: the source-file name of the errors the base raises for the
    // scheme; modelFile: that of the model's settings and map errors;
    // notEnoughFmt: the line for a partition out of good blocks.
    QmpPartitionScheme(const BB_SCHEME_ARGS& a, const char* schemeFile, const char* modelFile,
                       const char* notEnoughFmt);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    const QmpPartitionModel& Partitions() const { return m_parts; }

protected:
    // Checks the layout the scheme needs and changes the block selection.
    virtual void SelectionApply() = 0;
    // Builds m_special_mark when still none (and any check that runs on
    // every Initialize); by default the seven-code descriptor.
    virtual void SpecialMarkPrepare();
    // Builds m_special_mark when still none: the QMP descriptor of `entries`
    // entries with the settings "Special BB Mark Valid", "Bad Block Marker
    // Offset" and "Bad Block Mark Masks" (absent: 0), errors with the
    // scheme's file.
    void QmpSpecialMarkTake(u32 entries);

    const char* m_scheme_file;
    // The name formats of the partition settings (null: the QMP ones).
    const PartitionMaps::PartitionSettings* m_setting_names = nullptr;
    // Declared before the model: the maps go back before the descriptor.
    HostArray<u16> m_special_mark;
    QmpPartitionModel m_parts;
};
