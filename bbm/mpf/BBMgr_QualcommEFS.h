// "Qualcomm MSM6100 EFS style" and its kin: the image's boot/code partition
// (logical 0 .. boot size - 1) over the good blocks from block 0, the
// file-system part (from the image start block on) over the good blocks from
// the file system's device start block; the blocks between the two are
// padding that absorbs the boot partition's bad blocks. The image's gap
// (boot size .. image start - 1) carries no data. Each socket's map is a
// host array of one entry per device block.
//
// The family differs in its socket check (SocketCheck) and in what the gap's
// logical blocks get: no block (GapRule::kNone), or the good blocks after
// the boot partition as far as they reach below the device start block,
// those beyond getting none and not erased (GapRule::kContinue).
#pragma once

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/SchemeMemory.h"

class BBMgr_QualcommEFS : public BBMgr_Qualcomm {
public:
    explicit BBMgr_QualcommEFS(const BB_SCHEME_ARGS& a);
    ~BBMgr_QualcommEFS() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    // The socket's map; a gap block without a physical block gives
    // BLOCK_UNMAPPED, an entry at or past the device's end error 40.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;

protected:
    enum class GapRule { kNone, kContinue };
    // For the family's other units: their file for the errors, their gap
    // rule; the destructor leaves its line to the unit.
    BBMgr_QualcommEFS(const BB_SCHEME_ARGS& a, const char* unitFile, GapRule gap);

    // The scheme's check of DUT d (n listed bad blocks, socket number s):
    // true and the line for the event log when the socket fails.
    virtual bool SocketCheck(u32 d, u32 n, int s, char* line, size_t size) const;
    // The padding check the family shares: more listed blocks up to the
    // device start block than padding blocks.
    bool PaddingShort(u32 d, u32 n, int s, char* line, size_t size) const;

    u32 m_efs_img_start = 1023;
    u32 m_efs_dev_start = 1023;
    u32 m_efs_padding = 0;
    u32 m_boot_size = 900;

private:
    void MapBlocks();

    const char* m_unit_file;
    GapRule m_gap;
    HostArray<u32> m_map[MAX_SOCKET_NUM];
};
