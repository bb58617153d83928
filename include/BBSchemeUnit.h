// How a bad-block scheme unit is written.
//
// A scheme lives in one unit bbm/<folder>/BBMgr_<Name>.cpp (with a header
// beside it only when other schemes derive from its class). The unit holds:
//
//   1. The scheme class, derived from BadBlockMgr or another scheme class,
//      with the 14 constructor arguments passed to its base unchanged and a
//      static Construct:
//
//        class BBMgr_Foo : public BBMgr_Skip {
//        public:
//            BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}
//            ~BBMgr_Foo() override;   // prints "BBMgr_Foo: dtor\n", frees
//            static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
//            ...
//        };
//        BB_SCHEME_CONSTRUCT(BBMgr_Foo, 0)   // 0: the marker offset
//
//   2. Its registration, once per unit:
//
//        BB_SCHEME_UNIT(BBMgr_Foo, BBMgr_Foo, 123, "Foo display name")
//
//      This defines the unit's file-local _BBSchemeName, _BBFileName
//      ("..\BBMgr_Foo"), _BBUniqueID and _fpBBSchemeCtr, and its query
//      function BBSchemeQuery_BBMgr_Foo. _BBFileName is the file argument of
//      the unit's own errors, so the macro comes before the code that raises
//      them. A unit that registers another unit's class names that class:
//        BB_SCHEME_UNIT(BBMgr_Bar, BBMgr_Skip, 181, "Bar")
//      BB_SCHEME_UNIT_FILE gives a file name other than "..\" + the unit.
//
//   3. One line in bbm/SchemeList.inc, at the unit's place in the registry
//      order:  BB_SCHEME(BBMgr_Foo)
//
// Nothing else in the system names a scheme.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

// The name of a unit's query function.
#define BB_SCHEME_QUERY_FN(Unit) BBSchemeQuery_##Unit

// Builds a T from the record's 13 fields and the marker offset, in the
// aligned buffer. A constructor that raises gives the memory back.
template <class T>
BadBlockMgr* BBSchemeNew(BadBlockMgr::BB_SCHEME_PARAMS* p, u32 marker_offset) {
    return new (BadBlockMgr::ALIGNED_BUF)
        T(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->mainarea_words, p->spare_words,
          p->api_p, p->data_width, p->die_avail_beg, p->die_img_beg, p->die_avail_end, p->die_img_end,
          p->dev_user_max, marker_offset);
}

// Defines Class::Construct with the class's marker-offset constant.
#define BB_SCHEME_CONSTRUCT(Class, MarkerOffset)                             \
    BadBlockMgr* Class::Construct(BadBlockMgr::BB_SCHEME_PARAMS* p) {        \
        return BBSchemeNew<Class>(p, (MarkerOffset));                        \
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

#define BB_SCHEME_UNIT_FILE(Unit, Class, UniqueId, DisplayName, FileName)                           \
    namespace {                                                                                     \
    const char _BBSchemeName[] = DisplayName;                                                       \
    const char _BBFileName[] = FileName;                                                            \
    const u32 _BBUniqueID = (UniqueId);                                                             \
    const BBSchemeCtrFn _fpBBSchemeCtr = &Class::Construct;                                         \
    }                                                                                               \
    bool BB_SCHEME_QUERY_FN(Unit)(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer);                \
    bool BB_SCHEME_QUERY_FN(Unit)(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {               \
        return BBSchemeAnswer(q, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);  \
    }

#define BB_SCHEME_UNIT(Unit, Class, UniqueId, DisplayName) \
    BB_SCHEME_UNIT_FILE(Unit, Class, UniqueId, DisplayName, "..\\" #Unit)
