// The bad-block manager: the abstract interface through which the NAND
// algorithm reaches the job's bad-block scheme, the base behaviour every
// scheme inherits, and the registry that builds a scheme by its unique ID.
//
// The engine owns exactly one scheme per job and calls it only through the
// virtual operations below, in this order of the interface. Schemes derive
// from BadBlockMgr directly or through one of the base schemes (BBMgr_Skip,
// BBMgr_Qualcomm, ...). How to write a scheme unit: include/BBSchemeUnit.h.
#pragma once

#include <cstddef>
#include <memory>

#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "TWAlgorithm.h"
#include "types.h"

// Styles in which a scheme wants the bad-block marks of a device judged.
enum BBMARK_STYLE_E {
    BBMARK_DEFAULT = 0,    // factory marks, read by the engine
    BBMARK_PAGECHECK = 1,  // the scheme names pages and expected values per block
    BBMARK_TABLE = 2,      // the scheme reads its own on-chip table
};

class BadBlockMgr {
public:
    // The record from which every scheme is constructed.
    struct BB_SCHEME_PARAMS {
        u32 dev_blocks;      // blocks of one device
        u32 img_blocks;      // blocks the image may cover
        u32 pages_per_blk;   // pages per block
        u32 blk_bad_max;     // maximum bad blocks per socket
        u32 mainarea_words;  // main area of a page in bus words
        u32 spare_words;     // spare area of a page in bus words
        FlashProgAPI* api_p;  // the host interface
        u8 data_width;       // bus width in bits, 8 or 16
        u32 die_avail_beg;   // first byte of the room of one die
        u32 die_img_beg;     // first byte of the image part of one die
        u32 die_avail_end;   // end of the room of one die
        u32 die_img_end;     // end of the image part of one die
        u32 dev_user_max;    // user-data maximum of the device in bytes; 0 = no die data
    };

    // What every scheme constructor takes: the record above and the scheme
    // class's own bad-block marker offset (its kMarkerOffset). Schemes pass
    // it to their base unchanged.
    struct BB_SCHEME_ARGS : BB_SCHEME_PARAMS {
        u32 marker_offset;
    };

    // The marker offset a scheme class hands the base; a class that needs
    // another one declares its own kMarkerOffset.
    static constexpr u32 kMarkerOffset = 0;

    // One entry of a socket's bad-block list.
    struct BadBlkTable {
        u32 blk;          // physical bad block
        u32 replace_blk;  // replacement block (remap schemes); 0 otherwise
    };

    enum DATA_MODE_E {
        DATA_MODE_COMMON = 0,   // data[0] is the page for every socket
        DATA_MODE_PER_DUT = 1,  // data[d] is the page of DUT index d; null: nothing for it
    };

    // Questions the registry asks a scheme unit.
    enum BB_SUPPORT_QUERY_E {
        BB_QUERY_NAME = 0,       // display name (const char*)
        BB_QUERY_UNIQUE_ID = 1,  // unique ID (an unsigned number in the pointer-sized answer)
        BB_QUERY_FILE_NAME = 2,  // source-file name (const char*)
        BB_QUERY_CONSTRUCT = 3,  // construction function (BBSchemeCtrFn)
    };

    // Tag of the allocation operator; every caller passes ALIGNED_BUF.
    enum ALIGNED_BUF_E { ALIGNED_BUF = 1 };

    typedef bool (*BBSchemeQueryFn)(BB_SUPPORT_QUERY_E q, void** answer);
    typedef BadBlockMgr* (*BBSchemeCtrFn)(BB_SCHEME_PARAMS* p);

    // A translated block that has no physical block on a socket. Schemes
    // answer it from BlockNumTranslate; the engine treats it (and any block
    // at or beyond the device's end) as "no data for that socket".
    static constexpr u32 BLOCK_UNMAPPED = 0xFFFFFFFFu;

    // Setting names shared by all schemes.
    static const char* const m_setting_RBA_start;
    static const char* const m_setting_RBA_size;
    static const char* const m_setting_UBA_start;
    static const char* const m_setting_BB_type;
    static const char* const m_setting_spare_area_type;
    static const char* const m_setting_needed_good_blk_start;
    static const char* const m_setting_needed_good_blk_size;

    explicit BadBlockMgr(const BB_SCHEME_ARGS& a);
    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // ---- the virtual interface, in its fixed order ----
    virtual void Initialize();
    virtual void BlockNumTranslate(u32 logical, u32* phys) = 0;
    virtual u32 NumBlocksProgGet() = 0;
    virtual u32 NumBlocksReadGet() = 0;
    virtual u32 NumWordsProgPerPageGet(u32 block, u32 page);
    virtual u32 NumWordsReadPerPageGet(u32 block, u32 page);
    virtual void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);
    virtual void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info);
    virtual int ReportBadBlock(u16 dutMask, u32 block);
    virtual int ReportBackBadBlock(u8* blockMaskMap);
    virtual void NewDevicesNotify();
    virtual bool BadBlocksReadNotify();
    virtual void NewImageDataNotify();
    virtual u32 GetBadBlockMarkOffset();
    virtual void PostBadBlockInfo();
    virtual int GetBlocksToMarkBad(int* counts, u32** blocks, u8* flags, int* extra);
    virtual void CleanUpGetBlocksToMarkBad(int* counts, u32** blocks);
    virtual bool FillBadBlocksWithZeros();
    virtual bool EraseBadBlockBeforeFillWithZeros();
    virtual bool HasSpecialBBmark();
    virtual u16* GetSpecialBBmark();
    virtual u32 GetNumBlocksPreProg();
    virtual i32 GetPreProgBlock(u32 i, u32* phys);
    virtual void BlockNumTranslate_Skip(u32 logical, u32* phys, u32 start);
    virtual void BBMgr_SwapEndian(u8* src, u32 len, u8* dst, u8 width);
    virtual bool BBMDisturbBlankCheck();
    virtual void BBTable_Flexmemcpy(u8* dst, u8* src, u32 count, u8 width);
    virtual int BB_QueryStyle();
    virtual int BB_InitialHandleBBMark();
    virtual int BB_MarkQueryPage(int i, int block, int& page, u16* cmpData, u16* cmpMask);
    virtual int BB_MarkAnalyzePageResult(int i, int block, u16* result);
    virtual int BB_MarkGetNumPages(int block);
    virtual int BB_TableQueryPage(int i, int& block, int& page);
    virtual int BB_TableAnalyzeResult(int i, u16** data);
    virtual int BB_TableGetNumPages();
    virtual bool BB_GetBadBlockInfo(u8* blockMaskMap);
    virtual u32 GetPIValue(u32* value, u32 n);
    virtual int QueryExpOnChipECCState(int block);
    virtual bool NeedBBMStyleErase();
    virtual int ErrorBitsAllowedPerSector(int block);
    virtual int TotallyErrorBitsAllowedInBlock(int block);
    virtual ~BadBlockMgr();

    // ---- object memory: the platform layer's aligned buffer ----
    // Every scheme object is created with new (BadBlockMgr::ALIGNED_BUF) and
    // given back with DeleteObj (or delete). The buffer is last in, first out.
    static void* operator new(size_t size, ALIGNED_BUF_E);
    // Gives the block back when a scheme's constructor raises an error.
    static void operator delete(void* p, ALIGNED_BUF_E);
    static void operator delete(void* p);
    // Runs the destructor, then gives the object's block back.
    void DeleteObj();

    // ---- utilities ----
    // 5 - n: with DUT index + 1, the socket number shown to users.
    static u32 SocketNumChange(u32 n);
    // A required numeric setting; absent raises error 553 "Missing parameter: %s"
    // with the caller's line and file.
    void SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file);
    // Posts a text of more than one event-log line as lines of at most 85
    // characters, each cut after its last comma.
    void MgrLogMsg(char* msg, int len);
    // Checks the user-data image size against maxBytes and the die values.
    void UserDataSizeCheck(u32 maxBytes);
    // The socket's listed bad blocks as plain block numbers (in m_bad_blk_tmp).
    u32 GetBadBlockTable(u32 nDUT, u32** table);

    // ---- registry (the one global BBSchemeRegistry) ----
    static int AddBBScheme(BBSchemeQueryFn fp);
    static int GetAllBBSchemes();
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p, const char* settingName);
    static bool GetBBSchemeCallBack(int id, BBSchemeQueryFn* fp);
    static bool BBSchemeGetName(BBSchemeQueryFn fp, const char** name);
    static bool BBSchemeContruct(BBSchemeQueryFn fp, BB_SCHEME_PARAMS* p, BadBlockMgr** obj);

    // One numeric setting a scheme reads with SettingsRead: its display name,
    // where the value goes, whether it is required, its default, its range
    // and the texts of its errors, as the scheme states them:
    //
    //   const SchemeSetting settings[] = {
    //       SchemeSetting::Required(kSettingRsv, &m_rsv, kMissedRsv).Range(1, m_dev_blocks, kRsvOverRange),
    //       SchemeSetting::Optional(kSettingFill, &fill, 0),
    //   };
    //   SettingsRead(settings, _BBFileName);
    struct SchemeSetting {
        const char* name;
        u32* value;
        bool required;
        u32 def;                   // the value of an absent optional setting
        const char* missing;       // printf text (the name as %s); null: "Missing parameter: %s"
        u32 min, max;              // accepted values, inclusive
        const char* out_of_range;  // null: every value is accepted
        u32 code;                  // the error code of both texts

        static constexpr SchemeSetting Required(const char* name, u32* value, const char* missing = nullptr) {
            return SchemeSetting{name, value, true, 0, missing, 0, 0xFFFFFFFFu, nullptr, 553};
        }
        static constexpr SchemeSetting Optional(const char* name, u32* value, u32 def) {
            return SchemeSetting{name, value, false, def, nullptr, 0, 0xFFFFFFFFu, nullptr, 553};
        }
        // Values outside lo..hi raise `text` (printf text, the value as %u).
        constexpr SchemeSetting Range(u32 lo, u32 hi, const char* text) const {
            SchemeSetting s = *this;
            s.min = lo;
            s.max = hi;
            s.out_of_range = text;
            return s;
        }
        constexpr SchemeSetting Code(u32 c) const {
            SchemeSetting s = *this;
            s.code = c;
            return s;
        }
    };

    // Reads the settings in their order: an absent required one raises its
    // missing text, an absent optional one takes its default, a value out of
    // its range raises its range text; `file` is the scheme's file name.
    void SettingsRead(const SchemeSetting* settings, size_t count, const char* file);
    template <size_t N>
    void SettingsRead(const SchemeSetting (&settings)[N], const char* file) {
        SettingsRead(settings, N, file);
    }

protected:
    // The host's error operation (through the platform layer when no host
    // interface was given). Does not return.
    [[noreturn]] void MgrErrorRaise(u32 code, u16 line, const char* file, const char* msg) const;
    [[noreturn]] void MgrErrorRaisef(u32 code, u16 line, const char* file, const char* fmt, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 5, 6)))
#endif
        ;

    // The base's checks of the scan, which BadBlocksReadNotify runs: a
    // socket with more bad blocks than the maximum, a bad block 0 (when
    // block0Fails) or a bad block in the required-good area posts its line
    // and is reported failed; true when the host answered a report with stop.
    bool SocketChecks(bool block0Fails);

    // The physical block of `logical` on DUT index d by the skip rule: the
    // logical-th good block at or above `start`, blocks below `start` taken
    // as they are. Costs one walk over the socket's list.
    u32 SkipBlockGet(u32 d, u32 logical, u32 start) const;

    // The constructor option "Bad Block Marker Offset" of the schemes without
    // handling: 1 moves the engine's mark to spare offset 48 on pages of 2048
    // main-area words (error 553 on other pages); other values change nothing.
    // file: the calling scheme's source-file name.
    void MarkerOffsetSettingApply(const char* file);

    u32 m_dev_blocks;
    u32 m_img_blocks;
    u32 m_die_avail_beg;
    u32 m_die_img_beg;
    u32 m_dev_user_max;
    u32 m_die_avail_end;
    u32 m_die_img_end;
    u32 m_pages_per_blk;
    u32 m_mainarea_sz_words;     // word count used for programming
    u32 m_mainarea_sz_words_rd;  // a second copy some schemes read for reading
    u32 m_spare_sz_words;
    u32 m_page_sz_words;
    u32 m_mainarea_sz_bytes;
    u32 m_spare_sz_bytes;
    u32 m_page_sz_bytes_rd;
    u32 m_page_sz_bytes;  // page of the image layout (main + spare)
    u32 m_dev_word_size;  // bytes per bus word
    u32 m_dev_width_bits;
    u32 m_bProgSpare;     // page data handed to the engine includes the spare area
    u32 m_blk_bad_max;    // final before the base Initialize, which sizes the lists
    u32 m_req_good_blk_start;
    u32 m_req_good_blk_num;  // 0 = no required-good area
    u8 m_bInitialized;
    FlashProgAPI* m_api_p;
    BadBlkTable* m_bad_blk_list[MAX_SOCKET_NUM];  // m_blk_bad_max + 1 entries each (in m_bad_blk_store)
    u32* m_bad_blk_tmp;                           // m_blk_bad_max + 1 words (in m_bad_blk_tmp_store)
    u32 m_bad_blk_listed[MAX_SOCKET_NUM];         // entries in the list, ascending
    u32 m_bad_blk_found[MAX_SOCKET_NUM];          // reported, not capped
    u32 m_bb_marker_offset;
    u32 m_post_info_cnt;

private:
    void ListsFree();

    std::unique_ptr<BadBlkTable[]> m_bad_blk_store[MAX_SOCKET_NUM];
    std::unique_ptr<u32[]> m_bad_blk_tmp_store;
};

typedef BadBlockMgr::BBSchemeQueryFn BBSchemeQueryFn;
typedef BadBlockMgr::BBSchemeCtrFn BBSchemeCtrFn;

typedef BadBlockMgr::BB_SCHEME_ARGS BB_SCHEME_ARGS;

// The scheme registry: query functions of the scheme units in registration
// order. The global one is filled from bbm/SchemeList.inc on first use (and by
// a static initialiser, so before the module's first process); it is safe to
// use from any static initialiser. Other instances serve tests.
class BBSchemeRegistry {
public:
    static const int kMaxEntries = 256;

    // One line of bbm/SchemeList.inc: the unit's query function and the ID,
    // display name and class the list names.
    struct ListedUnit {
        BBSchemeQueryFn query;
        u32 unique_id;
        const char* display_name;
        const char* class_name;
    };
    // The lines of bbm/SchemeList.inc, in registry order.
    static size_t ListedCount();
    static const ListedUnit& Listed(size_t i);

    BBSchemeRegistry() : m_count(0) {
        for (auto& e : m_entries) e = nullptr;
    }

    static BBSchemeRegistry& Global();

    // Appends fp; the new number of entries, or -1 when full.
    int Add(BBSchemeQueryFn fp);
    // The listing on the debug channel; the number of entries.
    int List() const;
    // Reads the scheme ID from the setting (null: "Bad block handling type")
    // and builds that scheme; errors through p->api_p.
    BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* p, const char* settingName) const;
    // The first entry whose unique ID is id; false and null when none.
    bool Find(int id, BBSchemeQueryFn* fp) const;

    int Count() const { return m_count; }
    BBSchemeQueryFn Entry(int i) const { return (i >= 0 && i < m_count) ? m_entries[i] : nullptr; }

private:
    struct FromSchemeList {};
    explicit BBSchemeRegistry(FromSchemeList);

    BBSchemeQueryFn m_entries[kMaxEntries];  // BBQ_Ptrs
    int m_count;                             // iNumBBQEntries
};
