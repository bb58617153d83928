// "UBIFS Multiple Partition Style": the partition table and placement of the
// UBI partition-image core. Every blank block of a UBI partition gets, in
// page 0 and nothing else, the partition's template page: page j + 1 of
// image block 0 for partition j, main and spare as the image stores them.
// The image's own data blocks are programmed as they stand. A blank range
// that would run past the image is cut at its end; logical block 0 then
// serves as one more blank block on the device's last block, for a socket
// without any bad block and only when that block lies outside every
// partition's range.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/ubi/UbiPartitionImage.h"
#include "bbm/ftl/ubi/UbiText.h"
#include "ose.h"

class BBMgr_UBIFSMPF : public BBMgr_Qualcomm {
public:
    explicit BBMgr_UBIFSMPF(const BB_SCHEME_ARGS& a);
    ~BBMgr_UBIFSMPF() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    UbiPartitionImage m_core;
    HostArray<u8> m_ubiPage[UbiPartitionImage::kMaxEntries];
};

BB_SCHEME_UNIT(BBMgr_UBIFSMPF, 282, "UBIFS Multiple Partition Style", "..\\BBMgr_UBIFSMPF")

BBMgr_UBIFSMPF::BBMgr_UBIFSMPF(const BB_SCHEME_ARGS& a) : BBMgr_Qualcomm(a), m_core(a.api_p, _BBFileName, a.dev_blocks) {}

BBMgr_UBIFSMPF::~BBMgr_UBIFSMPF() { dbgprintf("%s", UbiText::kUbifsDtor); }

void BBMgr_UBIFSMPF::Initialize() {
    dbgprintf("%s", UbiText::kUbifsInit);
    BadBlockMgr::Initialize();
    m_core.TableRead(m_img_blocks, m_dev_word_size, UbiPartitionImage::BlankEnd::kCut);
    for (u32 j = 0; j < m_core.Partitions(); ++j) {
        if (!m_core.Ubi(j)) continue;
        if (j + 1 >= m_pages_per_blk) MgrErrorRaisef(552, __LINE__, _BBFileName, UbiText::kTemplatePastBlock, j + 1, (int)j);
        u8* p = m_ubiPage[j].Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, UbiText::kNoMemory);
        if (m_api_p->ImageBufGet((j + 1) * m_page_sz_bytes, &p, m_page_sz_bytes) < m_page_sz_bytes)
            MgrErrorRaisef(552, __LINE__, _BBFileName, UbiText::kTemplatePastBlock, j + 1, (int)j);
    }
    dbgprintf("%s", UbiText::kLoadingComplete);
}

void BBMgr_UBIFSMPF::BlockNumTranslate(u32 logical, u32* phys) { m_core.Translate(logical, phys); }

u32 BBMgr_UBIFSMPF::NumBlocksProgGet() { return m_img_blocks; }

bool BBMgr_UBIFSMPF::BadBlocksReadNotify() {
    dbgprintf("%s", UbiText::kUbifsBbRead);
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    dbgprintf("%s", UbiText::kUbifsMap);
    m_core.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    if (m_core.BlankOverflow()) {
        // The device's last block may serve block 0 only when no partition
        // owns it.
        const u32 last = m_dev_blocks - 1;
        bool free = true;
        for (u32 j = 0; j < m_core.Partitions(); ++j) {
            const UbiPartitionImage::Entry& e = m_core.PartEntry(j);
            if (last >= e.pstart && last - e.pstart < e.psize) free = false;
        }
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
            m_core.BlockZeroSet(d, free && m_bad_blk_listed[d] == 0 && m_bad_blk_found[d] == 0 ? last : BLOCK_UNMAPPED);
    }
    return false;
}

void BBMgr_UBIFSMPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block == 0) {
        // Block 0 serves the cut range only; the table itself is never
        // programmed.
        const u32 j = m_core.BlankOverflow() && m_img_blocks > 0 ? m_core.BlankPartitionOf(m_img_blocks - 1)
                                                                  : UbiPartitionImage::kNone;
        m_core.PerSocket(block, j != UbiPartitionImage::kNone && page == 0 ? m_ubiPage[j].get() : nullptr, mode, data);
        return;
    }
    const u32 j = m_core.BlankPartitionOf(block);
    if (j == UbiPartitionImage::kNone) return;
    m_core.PerSocket(block, page == 0 ? m_ubiPage[j].get() : nullptr, mode, data);
}
