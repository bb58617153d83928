// The standard special bad-block-mark descriptor.
#include "bbm/BBText.h"
#include "bbm/SpecialMark.h"

#include <cstdio>

#include "LM_Phapi.h"

namespace {

// Builds the 64-entry array that tells the power-on scan where bad-block marks lie.
// StandardSpecialBBMarkRead gets the settings and hands them to StandardSpecialBBMarkBuild, which
// has StandardSpecialBBMarkFill apply the rules to a stack copy. Fill only returns a status; Build
// turns a refusal into a host error before it takes host memory.
[[noreturn]] void Raise(FlashProgAPI* api, u16 line, const char* file, const char* msg) {
    api->ErrorRaise(553, line, file, msg);
    // Reached only if ErrorRaise comes back; a [[noreturn]] function must not return to its
    // caller.
    ExcErrorMsg(553, line, file, msg);
}

}  // namespace

SpecialMarkStatus StandardSpecialBBMarkFill(u16* entries, u32 wordSize, u32 mainWords, u32 valid, u32 offset,
                                            u32 masks, bool smallPageEntry5Only) {
    if (wordSize != 1 && wordSize != 2) return kSpecialMarkBadWidth;
    // Entry 63 is kept for the end code, so 62 is the highest usable offset. With valid 0 the
    // offset is not used, and any value passes.
    if (valid != 0 && offset >= SpecialBBMarkDescriptor::kEntries - 1) return kSpecialMarkBadOffset;

    for (u32 k = 0; k < SpecialBBMarkDescriptor::kEntries - 1; ++k) entries[k] = SpecialBBMarkDescriptor::kIgnore;
    entries[SpecialBBMarkDescriptor::kEntries - 1] = SpecialBBMarkDescriptor::kEnd;

    // A page of 512 main bytes also carries a mark in spare word 5.
    const bool smallPage = mainWords * wordSize == 512;
    u16 code = (wordSize == 1) ? SpecialBBMarkDescriptor::kLowByteAnd : SpecialBBMarkDescriptor::kWordAnd;
    // On an 8-bit bus, or without a valid mark, the masks have no effect. Values other than 1 and
    // 2 keep the whole-word code.
    if (wordSize == 2 && valid != 0) {
        if (masks == 1)
            code = SpecialBBMarkDescriptor::kLowByteAnd;
        else if (masks == 2)
            code = SpecialBBMarkDescriptor::kHighByteAnd;
    }
    // Entry 0 is skipped only when all three conditions hold; in other layouts entry 5 is not the
    // sole mark word, so the flag changes nothing.
    if (!(smallPage && smallPageEntry5Only && wordSize == 1)) entries[0] = code;
    if (smallPage) entries[5] = code;
    // The marked entries share one code: a 16-bit bus with 1024 main words, masks 2 and offset 3
    // gives 5 in entries 0 and 3, and 0 in the rest up to 62.
    if (valid != 0) entries[offset] = code;
    return kSpecialMarkOk;
}

HostArray<u16> StandardSpecialBBMarkBuild(FlashProgAPI* api, u32 wordSize, u32 mainWords,
                                          const SpecialMarkSettings& settings, const char* file) {
    const u32 offset = settings.offset;
    u16 scratch[SpecialBBMarkDescriptor::kEntries];
    const SpecialMarkStatus st = StandardSpecialBBMarkFill(scratch, wordSize, mainWords, settings.valid, offset,
                                                           settings.masks);
    if (st == kSpecialMarkBadWidth) Raise(api, __LINE__, file, SpecialMarkText::kBadDataWidth);
    if (st == kSpecialMarkBadOffset) {
        char msg[128];
        std::snprintf(msg, sizeof msg, SpecialMarkText::kOffsetPastDescriptor, (unsigned)offset);
        Raise(api, __LINE__, file, msg);
    }
    HostArray<u16> d;
    d.Take(api, SpecialBBMarkDescriptor::kEntries, __LINE__, file, BBText::kNoEnoughMemory);
    for (u32 k = 0; k < SpecialBBMarkDescriptor::kEntries; ++k) d[k] = scratch[k];
    // Ownership passes to the caller. The array goes back through the same api when its owner
    // ends, so api must outlive it.
    return d;
}

HostArray<u16> StandardSpecialBBMarkRead(BadBlockMgr& mgr, FlashProgAPI* api, u32 wordSize, u32 mainWords,
                                         const char* file) {
    SpecialMarkSettings mark;
    const BadBlockMgr::SchemeSetting settings[] = {
        BadBlockMgr::SchemeSetting::Optional(SpecialMarkText::kSettingValid, &mark.valid, 0),
        BadBlockMgr::SchemeSetting::Optional(BBText::kSettingBBMarkerOffset, &mark.offset, 0),
        BadBlockMgr::SchemeSetting::Optional(SpecialMarkText::kSettingMasks, &mark.masks, 0),
    };
    // Fills mark through the pointers held in the settings table, so it has to run before mark is
    // passed on below.
    mgr.SettingsRead(settings, file);
    return StandardSpecialBBMarkBuild(api, wordSize, mainWords, mark, file);
}
