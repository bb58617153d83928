// The XJ two-copy bad-block tables: each socket's table is a header page
// tagged "BBT" and a page with two bits per block (11 good, 00 bad), kept in
// two copies in the socket's two highest good blocks (logical N - 1 and
// N - 2, N device blocks). Every 256 main bytes of a table page carry a
// 16-bit Hamming code (NAND_m_Ecc1Calculate) at spare bytes 2m, 2m + 1, so
// the engine's bad-block mark check moves to spare byte 48. The pages are
// built per socket in the host's workspace.
//
// BBMgr_XJ_BBT ("Skip_XJ_BBT") lays the data blocks 0 .. N - maximum bad
// blocks - 1 out by the plain skip from block 0; BBMgr_XJ_BBT_MPF
// ("Skip_XJ_BBT_MPF") by the 16 QMP partitions. A data block that would
// meet the table blocks fails its socket and is not written.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeMemory.h"

class BBMgr_XJ_BBT : public BBMgr_Skip {
public:
    static constexpr u32 kMarkerOffset = 0;
    // The engine's mark check goes to this spare byte.
    static constexpr u32 kMarkSpareByte = 48;
    // Pages per socket in the workspace: header and state page of copy 0,
    // then of copy 1.
    static constexpr u32 kPagesPerSocket = 4;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kCodeBytes = 16;     // eight codes at spare 0..15
    static constexpr u32 kMaxBlocks = 8192;   // blocks a state page holds
    static constexpr u32 kWorkspaceMin = 33792;
    static constexpr u32 kHeaderCountAt = 16;  // the bad-block count

    explicit BBMgr_XJ_BBT(const BB_SCHEME_ARGS& a);
    ~BBMgr_XJ_BBT() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    // Socket d's workspace page k (0..3); null before Initialize.
    const u8* TablePage(u32 d, u32 k) const;
    // The physical block of copy c (0: logical N - 1, 1: logical N - 2).
    u32 TableBlock(u32 d, u32 c) const { return m_table[d][c]; }

protected:
    // For the member scheme: its unit's file and destructor line.
    BBMgr_XJ_BBT(const BB_SCHEME_ARGS& a, const char* unitFile, const char* dtorLine);

    // The data blocks of every socket from its bad-block list.
    virtual void DataMapsBuild();
    // Socket d's data block for logical (below N - 2), unmapped where none.
    virtual u32 DataBlock(u32 d, u32 logical) const;

    // Logical N - 1 and N - 2 selected for the data operations.
    void TableBlocksSelect();
    // The workspace, at least kWorkspaceMin bytes and four pages per socket
    // (error 545).
    void WorkspaceTake();

    const char* m_file;

private:
    void GeometryCheck();
    u8* Page(u32 d, u32 k) const { return m_ws + (d * kPagesPerSocket + k) * m_page_bytes; }
    void TablesBuild();
    void TableCodesWrite(u8* page);

    u32 m_main_bytes;
    u32 m_spare_bytes;
    u32 m_page_bytes;
    HostArray<u32> m_map[MAX_SOCKET_NUM];  // per DUT, N entries (the plain skip)
    u32 m_phys[MAX_SOCKET_NUM];            // the last translation
    u8* m_ws;
    u32 m_ws_bytes;
    u32 m_table[MAX_SOCKET_NUM][2];  // copy 0, copy 1
    const char* m_dtor_line;
};
