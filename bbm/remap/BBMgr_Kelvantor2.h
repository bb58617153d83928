// "Kelvantor2": a chip cut into fixed regions, each mapped by the skip rule
// with its own start and last block; runs of consecutive good blocks chosen
// per socket from block 65 on and in each language group; a management page
// (tag, region and run addresses, two check words, the bad blocks) in page 0
// of logical blocks 0 and 65; and the image's pointer tables copied per
// socket into the host workspace, each address moved by the distance its
// block moved on that socket, with its check word rewritten beside it.
// Addresses count main-area bytes: block b is b * A, A = main bytes * pages.
// The two IDs differ only in the layout data the constructor sets.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeMemory.h"

class BBMgr_Kelvantor2 : public BBMgr_Skip {
public:
    explicit BBMgr_Kelvantor2(const BB_SCHEME_ARGS& a);
    ~BBMgr_Kelvantor2() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    // The 24-bit check word of data[0..len-1] (len <= 255): column byte,
    // high and low line byte, each bit-reversed; stored 00 c rh rl.
    static u32 tools_calculate_ecc(const u8* data, u32 len);

    static constexpr u32 kNone = 0xFFFFFFFFu;
    static constexpr u32 kMaxRuns = 10;
    static constexpr u32 kMaxGroups = 5;
    static constexpr u32 kMaxListed = 200;

    // The first block >= start not on DUT d's list.
    u32 Search_Valid_Block(u32 d, u32 start) const;
    // The first x >= start with x .. x + n - 1 all good; kNone when no such
    // run ends below `limit`.
    u32 Assign_Dynamic_Region(u32 d, u32 start, u32 n, u32 limit) const;
    void Store_Address_Into_Managment_Block(u32 d, u32 slot, u32 block);
    void Store_ECC_Into_Managment_Block(u32 d, u32 which, u32 word);

    const u8* MgmtPage(u32 d) const { return m_mgmt_page[d].get(); }
    u32 RunBlock(u32 d, u32 j) const { return m_run_blk[d][j]; }
    u32 GroupBlock(u32 d, u32 g, u32 ab) const { return m_group_blk[d][g][ab]; }
    u32 Group(u32 g) const { return m_group0 + 398 * g; }
    u8* WorkspaceBlock(u32 w) const { return m_workspace + (size_t)w * BlockBytes(); }

    struct Run {
        u32 n;      // blocks
        u32 slots;  // 1: x; 2: x, x + n; 3: x, x + n, x + n
    };
    struct FixedSlot {
        u32 slot, block;
    };
    struct Region {
        u32 lo, hi;  // logical lo..hi: skip from lo, last hi
    };
    // A pointer table and its check words outside the groups: image blocks
    // img and img + 1 into workspace blocks ws, ws + 1; DUT k's at dut + 2k,
    // dut + 2k + 1; its pointers go to the run's block `run` + `off`.
    struct Table {
        u32 img, ws, dut, run, off;
    };
    struct Layout {
        const Run* runs;
        u32 run_cnt;
        u32 run_end;  // runs lie below it; logical blocks after the runs up to it map to it
        FixedSlot fixed[6];
        u32 fixed_cnt;
        FixedSlot search[3];  // slot := first good block >= block
        Region regions[4];    // the plain skip regions (the last ends below the groups)
        Table tables[2];
        u32 table_cnt;
        u32 group_ws;     // workspace block of group 0
        u32 ws_blocks;    // workspace blocks used
        bool tail;        // blocks N - 330 .. N - 1 after three groups
        const char* dtor;  // the destructor's line
    };

protected:
    // For a derived unit: errors pass `unitFile`.
    BBMgr_Kelvantor2(const BB_SCHEME_ARGS& a, const char* unitFile);

    // The layout of ID 65 with its language count.
    void LayoutSet(const Layout& layout, u32 groups, u32 group0);
    u32 BlockBytes() const { return m_page_sz_bytes * m_pages_per_blk; }

private:
    u32 Skip(u32 d, u32 logical, u32 start, u32 last, bool* shared) const;
    // Block of `l` on DUT d; *shared: another logical block owns that block.
    u32 Map(u32 d, u32 l, bool* shared) const;
    void ImageBlockRead(u32 image_block, u32 ws_block);
    bool FailSocket(u32 d, const char* line);
    bool ChooseBlocks(u32 d);

    const char* m_file;
    Layout m_layout{};
    u32 m_groups;
    u32 m_group0;
    u32 m_A;
    HostArray<u8> m_mgmt_page[MAX_SOCKET_NUM];
    u32 m_run_blk[MAX_SOCKET_NUM][kMaxRuns];
    u32 m_group_blk[MAX_SOCKET_NUM][kMaxGroups][2];
    u8* m_workspace;
    bool m_shared_failed[MAX_SOCKET_NUM];
    u32 m_main_bytes, m_page_bytes;
};
