// How a bad-block scheme unit is written.
//
// RULES-PLACEHOLDER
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
