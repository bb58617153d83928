// The QMP partition model (see QmpPartitionModel.h).
#include "bbm/BBText.h"
#include "bbm/mpf/QmpPartitionModel.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"

// Builds the family's usual table: kMaxPartitions partitions, with the settings' number 1 standing
// for index 0.
QmpPartitionModel::QmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnoughFmt)
    : QmpPartitionModel(api, file, devBlocks, notEnoughFmt, kMaxPartitions, 1) {}

QmpPartitionModel::QmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnoughFmt,
                                     u32 count, u32 firstNumber)
    : PartitionMaps(api, file, devBlocks, notEnoughFmt, PastEnd::kUnmapped, count), m_first_number(firstNumber) {
    m_part_gap = HeapTake<u32>(api, m_capacity, __LINE__, file, BBText::kNoEnoughMemory);
    for (u32 j = 0; j < m_capacity; ++j) {
        // Until settings are read every partition counts as unused, so walks that test Used() pass
        // over it.
        m_part_start[j] = kUnused;
        m_part_gap[j] = 0;
    }
    m_part_count = m_capacity;
}

// ------------------------------------------------------------ settings

namespace {
const PartitionMaps::PartitionSettings kQmpNames{QmpText::kSettingStart, QmpText::kSettingEnd, QmpText::kSettingLength,
                                                 PartitionMaps::PartitionUnits::kBlocks};
}  // namespace

void QmpPartitionModel::ReadSettings(BadBlockMgr& mgr, const PartitionSettings* names) {
    // The flag has to be set before the read starts, because PartitionRead consults it while the
    // partitions are still being read.
    m_check_end_on_read = true;
    PartitionSettingsRead(mgr, names ? *names : kQmpNames, m_part_count, Absent::kRaise);
}

void QmpPartitionModel::ReadSettingsOptional(BadBlockMgr& mgr) {
    // Clears what an earlier ReadSettings may have left set, so that PartitionRead lets every End
    // through.
    m_check_end_on_read = false;
    PartitionSettingsRead(mgr, kQmpNames, kMaxPartitions, Absent::kUnused);
}

// Refuses an End at or past the block count: with 1024 blocks, 1023 passes and 1024 raises. The
// all-ones value passes here, since an unused partition may carry it; LayoutCheck refuses it for a
// used one.
void QmpPartitionModel::PartitionRead(u32 j) {
    // End is the partition's last block: the device's block count is already
    // past it.
    if (m_check_end_on_read && m_part_end[j] >= m_dev_blocks && m_part_end[j] != kUnused)
        Raise(553, __LINE__, SmpText::kEndExceedsDevice);
}

// Partitions that start below m_spare_check_below get the full base check with their real length;
// those at or above it go through the same check with the length set to zero for the call.
void QmpPartitionModel::SpareCheck(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    if (m_part_start[j] < m_spare_check_below) {
        PartitionMaps::SpareCheck(d, j, list, listed);
        return;
    }
    // Counted only: with no image blocks asked of it, no count of bad
    // blocks (at most the partition's size) exceeds its spare blocks.
    const u32 len = m_part_len[j];
    m_part_len[j] = 0;
    PartitionMaps::SpareCheck(d, j, list, listed);
    // The real length must come back, because the selection and layout methods work from
    // m_part_len.
    m_part_len[j] = len;
}

// Makes one ascending pass that looks only at Start and Length, never at End. prev and firstUnused
// hold kMaxPartitions as "none yet", so neither comparison can fire before there is something to
// compare with.
void QmpPartitionModel::ImagePartsCheck() {
    u32 prev = kMaxPartitions;
    u32 firstUnused = kMaxPartitions;
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        const unsigned n = j + 1;
        if (!Used(j)) {
            if (firstUnused == kMaxPartitions) firstUnused = j;
            continue;
        }
        if (firstUnused < j) Raisef(553, __LINE__, QmpText::kUsedAfterUnused, n, firstUnused + 1);
        // The sum is formed in 64 bits because a 32-bit one would wrap and pass: Start 0xFFFFFFF0
        // with Length 0x10 gives 0x100000000 and is refused, Length 0xF is accepted. This also
        // keeps the 32-bit sum for prev in the next test from wrapping.
        if ((u64)m_part_start[j] + m_part_len[j] > 0xFFFFFFFFull) Raisef(553, __LINE__, QmpText::kLengthTooLarge, n);
        if (prev < kMaxPartitions && m_part_start[j] < m_part_start[prev] + m_part_len[prev])
            Raisef(553, __LINE__, QmpText::kImageOverlap, n, prev + 1);
        prev = j;
    }
}

// The tests build on each other: End is proved sound before Size() is used, and prev only ever
// names a partition that passed all of them. Comparing with the last used partition is enough,
// since the accepted ones ascend.
void QmpPartitionModel::LayoutCheck(bool usedRun) {
    const u32 count = m_part_count;
    u32 prev = count;         // the last used partition so far
    u32 firstUnused = count;  // the first unused partition so far
    for (u32 j = 0; j < count; ++j) {
        const unsigned n = j + m_first_number;
        if (!Used(j)) {
            if (firstUnused == count) firstUnused = j;
            continue;
        }
        if (usedRun && firstUnused < j) Raisef(553, __LINE__, QmpText::kUsedAfterUnused, n, firstUnused + m_first_number);
        // An End of all ones would make the size and the block walks wrap.
        if (m_part_end[j] == kUnused) Raise(553, __LINE__, SmpText::kEndExceedsDevice);
        // End is inclusive, so End equal to Start is accepted as a partition of one block.
        if (m_part_end[j] < m_part_start[j]) Raisef(553, __LINE__, QmpText::kEndBelowStart, n);
        if (m_part_len[j] > Size(j)) Raisef(553, __LINE__, QmpText::kLengthTooLarge, n);
        // Because End is inclusive, sharing one block is already an overlap: after a partition
        // 0..99, a Start of 99 is refused and 100 is accepted.
        if (prev < count && m_part_start[j] <= m_part_end[prev])
            Raisef(553, __LINE__, QmpText::kOutOfOrder, n, prev + m_first_number);
        prev = j;
    }
}

void QmpPartitionModel::ImageRangesCheck() {
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        if (!Used(j)) continue;
        const u32 s = m_part_start[j];
        // A Start equal to the block count passes this test, but then only a Length of 0 passes
        // the next one.
        if ((i32)s < 0 || s > m_dev_blocks) Raise(553, __LINE__, QmpText::kStartInvalid);
        const u64 past = (u64)s + m_part_len[j];
        if (past > m_dev_blocks) Raise(553, __LINE__, QmpText::kLengthInvalid);
    }
}

// ------------------------------------------------------------ selection

void QmpPartitionModel::DeselectDown(u32 hi, u32 lo) {
    if (hi > m_dev_blocks) hi = m_dev_blocks;
    // The test compares before it decrements, so the walk visits hi - 1 down to lo, ends properly
    // at lo = 0, and does nothing when hi <= lo.
    for (u32 b = hi; b-- > lo;) m_api->BlockSelectedSet(1, b, false);
}

// Example with N = 1024, partition 1 at 0..99 with Length 40, partition 2 at 100..1023 with Length
// 50 and the rest unused: index 2 records a gap of 874 and deselects 1023..150, index 1 records 60
// and deselects 99..40, index 0 records 0.
void QmpPartitionModel::DeselectGaps(bool tailAfterLast16, bool commitEach) {
    const u32 N = m_dev_blocks;
    // The end of partition j's image part; with LayoutCheck done it is at
    // most End + 1 <= N + 1.
    auto imageEnd = [this](u32 j) { return m_part_start[j] + m_part_len[j]; };
    // Stops at 0 instead of wrapping, so an image part that reaches or passes the limit gives an
    // empty gap and not a huge one.
    auto diff = [](u32 a, u32 b) { return a > b ? a - b : 0u; };

    const u32 count = m_part_count;
    for (u32 j = count; j-- > 0;) {
        if (!Used(j)) {
            // With the used partitions forming one run from partition 1, this holds for a single
            // index, the first unused one. An unused partition between used ones would deselect up
            // to the device's end, later partitions included, hence the need for
            // LayoutCheck(true).
            if (j > 0 && Used(j - 1)) {
                // The tail behind the last used partition's image part.
                m_part_gap[j] = diff(N, imageEnd(j - 1));
                DeselectDown(N, N - m_part_gap[j]);
            } else if (j == 0) {
                // No partition is used: every block lies outside them.
                m_part_gap[0] = N;
                DeselectDown(N, 0);
            } else {
                m_part_gap[j] = 0;
            }
        } else {
            // When the last partition is used, no unused index follows to take the tail, so it is
            // handled here if the scheme asks for it. This tail is not recorded in m_part_gap,
            // whose entry j holds the gap in front of partition j.
            if (j == count - 1 && tailAfterLast16 && imageEnd(j) != N) DeselectDown(N, imageEnd(j));
            if (j > 0) {
                // The spare blocks of partition j - 1 and the gap up to j.
                m_part_gap[j] = diff(m_part_start[j], imageEnd(j - 1));
                DeselectDown(m_part_start[j], m_part_start[j] - m_part_gap[j]);
            } else {
                m_part_gap[0] = m_part_start[0];
                DeselectDown(m_part_start[0], 0);
            }
        }
        // Runs for steps that deselected nothing as well, so the number of commits equals the
        // partition count whatever the layout.
        if (commitEach) m_api->BlockSelectionCommit();
    }
}

void QmpPartitionModel::SelectImageOnly() {
    // Starting from an empty selection makes the result independent of what was selected before.
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api->BlockSelectedSet(1, b, false);
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        if (!Used(j)) continue;
        u64 past = (u64)m_part_start[j] + m_part_len[j];
        // An image part that runs over the device's end is cut there; after that the value fits 32
        // bits, and a Start beyond the end selects nothing.
        if (past > m_dev_blocks) past = m_dev_blocks;
        for (u32 b = m_part_start[j]; b < (u32)past; ++b) m_api->BlockSelectedSet(1, b, true);
    }
}

// Only deselects: a block inside a moved image part keeps the state it had. With offset 4, Start
// 10 and Length 3, blocks 14 to 16 are left alone.
void QmpPartitionModel::SelectImagePartsMoved(u32 offset) {
    const u32 N = m_dev_blocks;
    for (u32 b = 0; b < offset && b < N; ++b) m_api->BlockSelectedSet(1, b, false);
    for (u32 b = 0; b < N; ++b) {
        bool image = false;
        for (u32 j = 0; j < m_part_count && !image; ++j) {
            if (!Used(j)) continue;
            // Widened to 64 bits so that a large Start plus offset cannot wrap round to a low
            // block.
            const u64 first = (u64)m_part_start[j] + offset;
            image = b >= first && b < first + m_part_len[j];
        }
        if (b < offset || !image) m_api->BlockSelectedSet(1, b, false);
    }
    m_api->BlockSelectionCommit();
}

// ------------------------------------------------------------ descriptors

namespace {

// Marked noreturn because the builders below carry on after a failed check as if the condition
// held.
[[noreturn]] void Raise553(FlashProgAPI* api, u16 line, const char* file, const char* msg) {
    scheme_memory::Raise(api, 553, line, file, msg);
}

}  // namespace

bool QmpPageSizeSupported(u32 mainBytes) {
    return mainBytes == 512 || mainBytes == 2048 || mainBytes == 4096 || mainBytes == 8192;
}

// The descriptor has one entry per spare byte even on a 16-bit bus: 32 spare words of 2 bytes give
// 64 entries.
HostArray<u16> QmpSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, u32 mainWords, u32 spareWords, u32 valid,
                                   u32 offset, u32 masks, const char* file) {
    return QmpSpecialMarkBuildN(api, wordSize, mainWords, spareWords * wordSize, valid, offset, masks, file);
}

// All argument checks come before the host buffer is taken, so a refused setting leaves nothing
// allocated.
HostArray<u16> QmpSpecialMarkBuildN(FlashProgAPI* api, u32 wordSize, u32 mainWords, u32 entries, u32 valid,
                                    u32 offset, u32 masks, const char* file) {
    // The standard codes of entries 0 and 5 (the offset entry takes entry
    // 0's code): the standard builder's rules, with the offset at 0.
    u16 std64[SpecialBBMarkDescriptor::kEntries];
    if (StandardSpecialBBMarkFill(std64, wordSize, mainWords, valid, 0, masks) != kSpecialMarkOk)
        Raise553(api, __LINE__, file, SpecialMarkText::kBadDataWidth);

    const u32 L = entries;
    const bool smallPage = mainWords * wordSize == 512;
    // The end code needs an entry of its own: entry 0 plus the end take 2 entries, and on 512-byte
    // pages entry 5 plus the end in entry 6 take 7. It also keeps L - 1 and L - 2 below from
    // wrapping.
    if (L < 2 || (smallPage && L < 7)) Raise553(api, __LINE__, file, QmpText::kPageSizeNotSupported);
    // The last entry is kept for the end code, so with 64 entries offset 62 is the highest
    // accepted. The offset is ignored when the mark is not valid.
    if (valid != 0 && offset >= L - 1) {
        char msg[128];
        std::snprintf(msg, sizeof msg, QmpText::kOffsetPastDescriptor, (unsigned)offset, (unsigned)(L - 2));
        Raise553(api, __LINE__, file, msg);
    }

    HostArray<u16> d;
    d.Take(api, L, __LINE__, file, BBText::kNoEnoughMemory);
    for (u32 k = 0; k + 1 < L; ++k) d[k] = SpecialBBMarkDescriptor::kIgnore;
    d[L - 1] = SpecialBBMarkDescriptor::kEnd;
    d[0] = std64[0];
    if (smallPage) d[5] = std64[5];
    // Written last, so an offset of 5 on a 512-byte page replaces the standard code of entry 5
    // with that of entry 0.
    if (valid != 0) d[offset] = std64[0];
    return d;
}

HostArray<u16> QmpTwoEntryMarkBuild(FlashProgAPI* api, u32 wordSize, u32 first, u32 second, const char* file) {
    if (wordSize != 1 && wordSize != 2) Raise553(api, __LINE__, file, SpecialMarkText::kBadDataWidth);
    const u32 last = SpecialBBMarkDescriptor::kEntries - 1;
    const u32 entries[2] = {first, second};
    for (u32 e : entries) {
        // Positions up to last - 1 are usable, since the last entry takes the end code. Equal
        // positions are accepted and give a single compared entry.
        if (e < last) continue;
        char msg[128];
        std::snprintf(msg, sizeof msg, QmpText::kMarkPositionPastEnd, (unsigned)e, (unsigned)(last - 1));
        Raise553(api, __LINE__, file, msg);
    }
    HostArray<u16> d;
    d.Take(api, SpecialBBMarkDescriptor::kEntries, __LINE__, file, BBText::kNoEnoughMemory);  // 128 bytes
    for (u32 k = 0; k < last; ++k) d[k] = SpecialBBMarkDescriptor::kIgnore;
    d[last] = SpecialBBMarkDescriptor::kEnd;
    const u16 code = wordSize == 1 ? SpecialBBMarkDescriptor::kLowByteAnd : SpecialBBMarkDescriptor::kWordAnd;
    d[first] = code;
    d[second] = code;
    return d;
}

HostArray<u16> ImpSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, const char* file) {
    if (wordSize != 1 && wordSize != 2) Raise553(api, __LINE__, file, SpecialMarkText::kBadDataWidth);
    HostArray<u16> d;
    // Sized for the 8-bit layout, whose end code sits in entry 54; on a 16-bit bus the end code is
    // in entry 28 and the entries after it stay at the ignore code.
    d.Take(api, 55, __LINE__, file, BBText::kNoEnoughMemory);  // 110 bytes
    for (u32 k = 0; k < 55; ++k) d[k] = SpecialBBMarkDescriptor::kIgnore;
    // Spare bytes 0, 52 and 53: as bytes on an 8-bit bus, as words 0, 26
    // and 27 on a 16-bit bus.
    const u16 code = wordSize == 1 ? SpecialBBMarkDescriptor::kLowByteAnd : SpecialBBMarkDescriptor::kWordAnd;
    // Turns the byte position into a bus-word index: 52 on an 8-bit bus, 26 on a 16-bit one.
    const u32 second = 52 / wordSize;
    d[0] = code;
    d[second] = code;
    d[second + 1] = code;
    d[second + 2] = SpecialBBMarkDescriptor::kEnd;
    return d;
}

HostArray<u16> SevenCodeSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, const char* file) {
    if (wordSize != 1 && wordSize != 2) Raise553(api, __LINE__, file, SpecialMarkText::kBadDataWidth);
    HostArray<u16> d;
    // Only entries 0 to 6 are written; the last two lie behind the end code, so a reader has to
    // stop there.
    d.Take(api, 9, __LINE__, file, BBText::kNoEnoughMemory);  // 18 bytes
    const u16 code = wordSize == 1 ? SpecialBBMarkDescriptor::kLowByteAnd : SpecialBBMarkDescriptor::kWordAnd;
    d[0] = code;
    for (u32 k = 1; k < 5; ++k) d[k] = SpecialBBMarkDescriptor::kIgnore;
    d[5] = code;
    d[6] = SpecialBBMarkDescriptor::kEnd;
    return d;
}

// The caller owns the buffer and must provide SpecialBBMarkDescriptor::kEntries entries, as the
// whole range is filled. The width is tested first, so a refusal leaves the buffer untouched.
bool NfcMpfSpecialMarkFill(u16* entries, u32 wordSize) {
    if (wordSize != 1 && wordSize != 2) return false;
    for (u32 k = 0; k < SpecialBBMarkDescriptor::kEntries; ++k) entries[k] = SpecialBBMarkDescriptor::kIgnore;
    if (wordSize == 1) {
        entries[0] = SpecialBBMarkDescriptor::kLowByteAnd;
        entries[53] = SpecialBBMarkDescriptor::kLowByteAnd;
        entries[54] = SpecialBBMarkDescriptor::kEnd;
    } else {
        entries[0] = SpecialBBMarkDescriptor::kWordAnd;
        entries[5] = SpecialBBMarkDescriptor::kWordAnd;
        entries[6] = SpecialBBMarkDescriptor::kEnd;
    }
    return true;
}

// ------------------------------------------------------------ scheme base

QmpPartitionScheme::QmpPartitionScheme(const BB_SCHEME_ARGS& a, const char* schemeFile, const char* modelFile,
                                       const char* notEnoughFmt)
    : BBMgr_Qualcomm(a), m_scheme_file(schemeFile), m_parts(a.api_p, modelFile, a.dev_blocks, notEnoughFmt) {}

QmpPartitionScheme::QmpPartitionScheme(const BB_SCHEME_ARGS& a, const char* schemeFile, const char* modelFile,
                                       const char* notEnoughFmt, u32 partitions)
    : BBMgr_Qualcomm(a), m_scheme_file(schemeFile),
      m_parts(a.api_p, modelFile, a.dev_blocks, notEnoughFmt, partitions, 1) {}

// The order matters: the selection is worked out from the settings, and a layout refused in
// SelectionApply raises before any maps are taken. A scheme with its own setting names must set
// m_setting_names before this runs.
void QmpPartitionScheme::Initialize() {
    BadBlockMgr::Initialize();
    m_parts.ReadSettings(*this, m_setting_names);
    SelectionApply();
    m_parts.MapsAlloc();
    SpecialMarkPrepare();
}

void QmpPartitionScheme::BlockNumTranslate(u32 logical, u32* phys) { m_parts.Translate(logical, phys); }

u32 QmpPartitionScheme::NumBlocksProgGet() { return m_dev_blocks; }

// A true from the base means stop, and the maps are then not built. Otherwise the result is false
// even if MapBlocks finds a socket short of good blocks.
bool QmpPartitionScheme::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}

void QmpPartitionScheme::SpecialMarkPrepare() {
    // A descriptor that already exists is kept, so a repeated Initialize takes no second buffer.
    if (!m_special_mark) m_special_mark = SevenCodeSpecialMarkBuild(m_api_p, m_dev_word_size, m_scheme_file);
}

void QmpPartitionScheme::QmpSpecialMarkTake(u32 entries) {
    // With a descriptor in place the settings are not read again, so changed values have no effect
    // on this object.
    if (m_special_mark) return;
    u32 valid = 0, offset = 0, masks = 0;
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(SpecialMarkText::kSettingValid, &valid, 0),
        SchemeSetting::Optional(BBText::kSettingBBMarkerOffset, &offset, 0),
        SchemeSetting::Optional(SpecialMarkText::kSettingMasks, &masks, 0),
    };
    SettingsRead(settings, m_scheme_file);
    m_special_mark = QmpSpecialMarkBuildN(m_api_p, m_dev_word_size, m_mainarea_sz_words, entries, valid, offset,
                                          masks, m_scheme_file);
}

bool QmpPartitionScheme::HasSpecialBBmark() { return true; }

// The scheme keeps ownership; the pointer is good only as long as the object lives and is null
// until SpecialMarkPrepare has built the descriptor.
u16* QmpPartitionScheme::GetSpecialBBmark() { return m_special_mark.get(); }
