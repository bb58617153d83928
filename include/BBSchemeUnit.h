// How a bad-block scheme unit is written. Every scheme follows these rules;
// the sweep test (tests/bbm/test_scheme_sweep.cpp) and the scheme-list test
// hold them.
//
// The unit
//   One scheme is one unit, bbm/<folder>/<Class>.cpp, named as its class
//   (with a header beside it only when other units derive from the class).
//   The class derives from BadBlockMgr, BBMgr_Skip or BBMgr_Qualcomm, or from
//   a family base of its folder; it overrides only the virtual operations of
//   BadBlockMgr it changes. Its constructor takes the one record and passes
//   it on:
//
//     class BBMgr_Foo : public BBMgr_Skip {
//     public:
//         explicit BBMgr_Foo(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
//         ~BBMgr_Foo() override;        // prints FooText::kDtor
//         void Initialize() override;
//         ...
//     };
//     BB_SCHEME_UNIT(BBMgr_Foo, 123, "Foo display name", "..\BBMgr_Foo")
//
//   BB_SCHEME_UNIT comes after the class and before the code that raises
//   the unit's errors: it gives the unit its ID, display name, source-file
//   name (_BBFileName, passed with every error the unit raises) and
//   Construct, each written once. A class that needs a bad-block marker
//   offset other than 0 declares `static constexpr u32 kMarkerOffset`. On the
//   32-bit build a class larger than LM_SCHEME_OBJ_CAPACITY does not compile.
//   Then one line in bbm/SchemeList.inc, at the unit's place in the registry
//   order, with the same class, ID and name:  BB_SCHEME(BBMgr_Foo, 123, "Foo
//   display name"). Nothing else in the system names a scheme; adding one
//   touches no other scheme.
//
// Folders
//   One folder per subsystem, in building order: bbm/ (framework, skip
//   schemes, shared codes and models) < bbm/mpf < bbm/remap <
//   bbm/controller < bbm/ftl < bbm/gbbm < bbm/xsr; a family with several
//   units may have a subfolder inside its subsystem's folder (bbm/ftl/mtk/).
//   A folder includes only include/, its own folder and earlier folders,
//   never a later one. A code or model a lower folder needs lives in the
//   lowest folder that uses it (Hamming, BCH, Reed-Solomon, CRC, page
//   formats, partition maps, reserve search), once, and is reused.
//
// Texts
//   Every text users, the host or the debug channel see (event-log lines,
//   error messages, setting names, debug and destructor lines) is a constant
//   in the folder's one text header: bbm/BBText.h, bbm/mpf/MpfText.h,
//   bbm/remap/RemapText.h, bbm/gbbm/GbbmText.h, ... (a namespace per family
//   inside it). Texts are kept exactly as given, typos included; code and
//   tests use the constants.
//
// Settings
//   A scheme lists its numeric settings and reads them with
//   BadBlockMgr::SettingsRead (SchemeSetting::Required / Optional, with a
//   Range and the scheme's own texts); numbered partition settings go through
//   PartitionMaps::PartitionSettingsRead (prefix by the name texts, units,
//   count). Checks of one setting against another follow the read, in code.
//   No memory is sized by a setting before the setting is checked.
//
// Memory
//   Host memory (BufAlloc/BufFree) is held in HostArray<T>, heap memory in
//   HeapArray<T> taken with HeapTake (bbm/SchemeMemory.h): every allocation
//   is checked (553 with the unit's file unless the scheme states another
//   answer), and memory goes back when its owner goes, also while a host
//   error unwinds. Destructors print their line and free nothing by hand.
//   The object itself lives in the platform layer's aligned buffer (the
//   registry's Construct places it there).
//
// Errors
//   MgrErrorRaise / MgrErrorRaisef (code, __LINE__, _BBFileName, text): the
//   host's error, which does not return. Schemes never catch it.
//
// Chip bytes
//   Every on-chip table, header and ECC byte is written byte by byte in the
//   order of its format (include/ByteIO.h), never by copying a struct or an
//   integer from memory, so the 32-bit big-endian build writes the same
//   chips.
//
// Tests
//   A unit's tests go to tests/<its folder>/ and build the scheme through
//   the registry (tests/bbm/SchemeFixture.h); they check error code, file
//   (asked of the unit: bbmtest::UnitFile(id)) and message, and for on-chip
//   structures the bytes on the simulated chips (tests/support/ChipJob.h).
//   A new unit adds its least settings to the sweep's table.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"

// The name of a unit's query function.
#define BB_SCHEME_QUERY_FN(Class) BBSchemeQuery_##Class

// Builds a T from the record and T's marker offset, in the aligned buffer.
// A constructor that raises gives the memory back.
template <class T>
BadBlockMgr* BBSchemeNew(BadBlockMgr::BB_SCHEME_PARAMS* p) {
    const BadBlockMgr::BB_SCHEME_ARGS args{*p, T::kMarkerOffset};
    return new (BadBlockMgr::ALIGNED_BUF) T(args);
}

// The answers of a unit's query function.
inline bool BBSchemeAnswer(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer, const char* name, u32 id,
                           const char* file, BBSchemeCtrFn ctr) {
    switch (q) {
    case BadBlockMgr::BB_QUERY_NAME:
        *answer = const_cast<char*>(name);
        return true;
    case BadBlockMgr::BB_QUERY_UNIQUE_ID:
        *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        return true;
    case BadBlockMgr::BB_QUERY_FILE_NAME:
        *answer = const_cast<char*>(file);
        return true;
    case BadBlockMgr::BB_QUERY_CONSTRUCT:
        *answer = reinterpret_cast<void*>(ctr);
        return true;
    }
    return false;
}

// The registration of a scheme unit: its class, unique ID, display name and
// source-file name, each written here once. Defines the unit's file-local
// _BBSchemeName, _BBFileName, _BBUniqueID, Construct and _fpBBSchemeCtr, and
// its query function BBSchemeQuery_<Class>. Comes after the class definition
// and before the code that raises the unit's errors (they pass _BBFileName).
#define BB_SCHEME_UNIT(Class, UniqueId, DisplayName, FileName)                                      \
    static_assert(sizeof(void*) != 4 || sizeof(Class) <= LM_SCHEME_OBJ_CAPACITY,                    \
                  #Class " does not fit the aligned buffer beside the engine objects");            \
    namespace {                                                                                     \
    const char _BBSchemeName[] = DisplayName;                                                       \
    const char _BBFileName[] = FileName;                                                            \
    const u32 _BBUniqueID = (UniqueId);                                                             \
    BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* p) { return BBSchemeNew<Class>(p); }     \
    const BBSchemeCtrFn _fpBBSchemeCtr = &Construct;                                                \
    }                                                                                               \
    bool BB_SCHEME_QUERY_FN(Class)(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer);               \
    bool BB_SCHEME_QUERY_FN(Class)(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {              \
        return BBSchemeAnswer(q, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);  \
    }
