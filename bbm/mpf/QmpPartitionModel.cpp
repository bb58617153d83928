// The QMP partition model (see QmpPartitionModel.h).
#include "bbm/BBText.h"
#include "bbm/mpf/QmpPartitionModel.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"

QmpPartitionModel::QmpPartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, const char* notEnoughFmt)
    : PartitionMaps(api, file, devBlocks, notEnoughFmt, PastEnd::kUnmapped), m_part_gap() {
    for (auto& s : m_part_start) s = kUnused;
    m_part_count = kMaxPartitions;
}

// ------------------------------------------------------------ settings

namespace {
const PartitionMaps::PartitionSettings kQmpNames{QmpText::kSettingStart, QmpText::kSettingEnd, QmpText::kSettingLength,
                                                 PartitionMaps::PartitionUnits::kBlocks};
}  // namespace

void QmpPartitionModel::ReadSettings(BadBlockMgr& mgr) {
    m_check_end_on_read = true;
    PartitionSettingsRead(mgr, kQmpNames, kMaxPartitions, Absent::kRaise);
}

void QmpPartitionModel::ReadSettingsOptional(BadBlockMgr& mgr) {
    m_check_end_on_read = false;
    PartitionSettingsRead(mgr, kQmpNames, kMaxPartitions, Absent::kUnused);
}

void QmpPartitionModel::PartitionRead(u32 j) {
    // End is the partition's last block: the device's block count is already
    // past it.
    if (m_check_end_on_read && m_part_end[j] >= m_dev_blocks && m_part_end[j] != kUnused)
        Raise(553, __LINE__, SmpText::kEndExceedsDevice);
}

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
        if ((u64)m_part_start[j] + m_part_len[j] > 0xFFFFFFFFull) Raisef(553, __LINE__, QmpText::kLengthTooLarge, n);
        if (prev < kMaxPartitions && m_part_start[j] < m_part_start[prev] + m_part_len[prev])
            Raisef(553, __LINE__, QmpText::kImageOverlap, n, prev + 1);
        prev = j;
    }
}

void QmpPartitionModel::LayoutCheck(bool usedRun) {
    u32 prev = kMaxPartitions;         // the last used partition so far
    u32 firstUnused = kMaxPartitions;  // the first unused partition so far
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        const unsigned n = j + 1;
        if (!Used(j)) {
            if (firstUnused == kMaxPartitions) firstUnused = j;
            continue;
        }
        if (usedRun && firstUnused < j) Raisef(553, __LINE__, QmpText::kUsedAfterUnused, n, firstUnused + 1);
        // An End of all ones would make the size and the block walks wrap.
        if (m_part_end[j] == kUnused) Raise(553, __LINE__, SmpText::kEndExceedsDevice);
        if (m_part_end[j] < m_part_start[j]) Raisef(553, __LINE__, QmpText::kEndBelowStart, n);
        if (m_part_len[j] > Size(j)) Raisef(553, __LINE__, QmpText::kLengthTooLarge, n);
        if (prev < kMaxPartitions && m_part_start[j] <= m_part_end[prev])
            Raisef(553, __LINE__, QmpText::kOutOfOrder, n, prev + 1);
        prev = j;
    }
}

void QmpPartitionModel::ImageRangesCheck() {
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        if (!Used(j)) continue;
        const u32 s = m_part_start[j];
        if ((i32)s < 0 || s > m_dev_blocks) Raise(553, __LINE__, QmpText::kStartInvalid);
        const u64 past = (u64)s + m_part_len[j];
        if (past > m_dev_blocks) Raise(553, __LINE__, QmpText::kLengthInvalid);
    }
}

// ------------------------------------------------------------ selection

void QmpPartitionModel::DeselectDown(u32 hi, u32 lo) {
    if (hi > m_dev_blocks) hi = m_dev_blocks;
    for (u32 b = hi; b-- > lo;) m_api->BlockSelectedSet(1, b, false);
}

void QmpPartitionModel::DeselectGaps(bool tailAfterLast16, bool commitEach) {
    const u32 N = m_dev_blocks;
    // The end of partition j's image part; with LayoutCheck done it is at
    // most End + 1 <= N + 1.
    auto imageEnd = [this](u32 j) { return m_part_start[j] + m_part_len[j]; };
    auto diff = [](u32 a, u32 b) { return a > b ? a - b : 0u; };

    for (u32 j = kMaxPartitions; j-- > 0;) {
        if (!Used(j)) {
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
            if (j == kMaxPartitions - 1 && tailAfterLast16 && imageEnd(j) != N) DeselectDown(N, imageEnd(j));
            if (j > 0) {
                // The spare blocks of partition j - 1 and the gap up to j.
                m_part_gap[j] = diff(m_part_start[j], imageEnd(j - 1));
                DeselectDown(m_part_start[j], m_part_start[j] - m_part_gap[j]);
            } else {
                m_part_gap[0] = m_part_start[0];
                DeselectDown(m_part_start[0], 0);
            }
        }
        if (commitEach) m_api->BlockSelectionCommit();
    }
}

void QmpPartitionModel::SelectImageOnly() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api->BlockSelectedSet(1, b, false);
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        if (!Used(j)) continue;
        u64 past = (u64)m_part_start[j] + m_part_len[j];
        if (past > m_dev_blocks) past = m_dev_blocks;
        for (u32 b = m_part_start[j]; b < (u32)past; ++b) m_api->BlockSelectedSet(1, b, true);
    }
}

// ------------------------------------------------------------ descriptors

namespace {

[[noreturn]] void Raise553(FlashProgAPI* api, u16 line, const char* file, const char* msg) {
    scheme_memory::Raise(api, 553, line, file, msg);
}

}  // namespace

bool QmpPageSizeSupported(u32 mainBytes) {
    return mainBytes == 512 || mainBytes == 2048 || mainBytes == 4096 || mainBytes == 8192;
}

HostArray<u16> QmpSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, u32 mainWords, u32 spareWords, u32 valid,
                                   u32 offset, u32 masks, const char* file) {
    // The standard codes of entries 0 and 5 (the offset entry takes entry
    // 0's code): the standard builder's rules, with the offset at 0.
    u16 std64[SpecialBBMarkDescriptor::kEntries];
    if (StandardSpecialBBMarkFill(std64, wordSize, mainWords, valid, 0, masks) != kSpecialMarkOk)
        Raise553(api, __LINE__, file, SpecialMarkText::kBadDataWidth);

    const u32 L = spareWords * wordSize;
    const bool smallPage = mainWords * wordSize == 512;
    if (L < 2 || (smallPage && L < 7)) Raise553(api, __LINE__, file, QmpText::kPageSizeNotSupported);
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
    if (valid != 0) d[offset] = std64[0];
    return d;
}

HostArray<u16> SevenCodeSpecialMarkBuild(FlashProgAPI* api, u32 wordSize, const char* file) {
    if (wordSize != 1 && wordSize != 2) Raise553(api, __LINE__, file, SpecialMarkText::kBadDataWidth);
    HostArray<u16> d;
    d.Take(api, 9, __LINE__, file, BBText::kNoEnoughMemory);  // 18 bytes
    const u16 code = wordSize == 1 ? SpecialBBMarkDescriptor::kLowByteAnd : SpecialBBMarkDescriptor::kWordAnd;
    d[0] = code;
    for (u32 k = 1; k < 5; ++k) d[k] = SpecialBBMarkDescriptor::kIgnore;
    d[5] = code;
    d[6] = SpecialBBMarkDescriptor::kEnd;
    return d;
}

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

void QmpPartitionScheme::Initialize() {
    BadBlockMgr::Initialize();
    m_parts.ReadSettings(*this);
    SelectionApply();
    m_parts.MapsAlloc();
    SpecialMarkPrepare();
}

void QmpPartitionScheme::BlockNumTranslate(u32 logical, u32* phys) { m_parts.Translate(logical, phys); }

u32 QmpPartitionScheme::NumBlocksProgGet() { return m_dev_blocks; }

bool QmpPartitionScheme::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}

void QmpPartitionScheme::SpecialMarkPrepare() {
    if (!m_special_mark) m_special_mark = SevenCodeSpecialMarkBuild(m_api_p, m_dev_word_size, m_scheme_file);
}

bool QmpPartitionScheme::HasSpecialBBmark() { return true; }

u16* QmpPartitionScheme::GetSpecialBBmark() { return m_special_mark.get(); }
