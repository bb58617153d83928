// "VOR No Map style": a managed boot area at the chip's start, its size
// given by the page geometry; its last R blocks are a reserve, and each bad
// user block of the area gets a good reserve block, counted down from the
// area's top. The map lives in memory only: nothing of the scheme's own is
// written, the target finds the replacements by its own scan.
#pragma once

#include "BadBlockMgr.h"
#include "bbm/SchemeMemory.h"

class BBMgrVOR_No_Map : public BadBlockMgr {
public:
    explicit BBMgrVOR_No_Map(const BB_SCHEME_ARGS& a);
    ~BBMgrVOR_No_Map() override;

    // The base's, then every block from B - R on deselected for data.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // min(image blocks, B - R).
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // The maps; a socket with too many bad blocks, or whose reserve runs out,
    // fails (a false answer of the host stops the job).
    bool BadBlocksReadNotify() override;

protected:
    // For the configurable form: the unit file its errors pass.
    BBMgrVOR_No_Map(const BB_SCHEME_ARGS& a, const char* unitFile);

    // The bad blocks the socket's test counts, and the limit and line it
    // compares them with.
    virtual u32 BadCounted(u32 d) const;
    virtual u32 BadAllowed() const { return m_reserve_blocks; }
    // The configurable form's line (only the area's bad blocks count).
    virtual bool AreaOnly() const;

    u32 m_area_blocks;     // B
    u32 m_reserve_blocks;  // R
    const char* m_dtor_text;  // the destructor's line

private:
    void Setup(const char* unitFile);
    // The too-many line and the socket's report.
    void TooManyPost(u32 d, u32 count, bool& stop);

    HeapArray<u32> m_blk_map[MAX_SOCKET_NUM];
};
