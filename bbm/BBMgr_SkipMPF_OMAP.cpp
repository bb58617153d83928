// "Skip with Partition style", 16 partitions, with a boot partition: the SMP
// partition model whose partition 1 carries a copy of the image's first block
// (every page with its spare bytes) in each of its blocks but the last. The
// boot partition tolerates one bad block; the other partitions are the
// model's. The blocks outside every partition keep the host's selection and
// are not mapped. No special bad-block-mark descriptor.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SmpPartitionModel.h"
#include "ose.h"

class BBMgr_SkipMPF_OMAP : public BBMgr_Skip {
public:
    static constexpr u32 kPartitions = 16;

    BBMgr_SkipMPF_OMAP(const BB_SCHEME_ARGS& a);
    ~BBMgr_SkipMPF_OMAP() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

private:
    u8* m_boot_buf;  // the host's workspace: image block 0, page after page
    u32 m_page_bytes;
    SmpPartitionModel m_parts;
};

BB_SCHEME_UNIT(BBMgr_SkipMPF_OMAP, 120, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot")

BBMgr_SkipMPF_OMAP::BBMgr_SkipMPF_OMAP(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a),
      m_boot_buf(nullptr),
      m_page_bytes(m_mainarea_sz_bytes + m_spare_sz_bytes),
      m_parts(a.api_p, _BBFileName, a.dev_blocks, a.pages_per_blk, kPartitions) {}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() { dbgprintf("%s", SmpVariantText::kDtorOmap); }

void BBMgr_SkipMPF_OMAP::Initialize() {
    BadBlockMgr::Initialize();
    m_boot_buf = nullptr;
    m_parts.ReadSettings(*this);
    if (m_parts.Count() == 0) MgrErrorRaise(553, __LINE__, _BBFileName, SmpVariantText::kNoBootPartition);

    // The boot partition: every block but the last carries the boot copy.
    const u32 start = m_parts.Start(0), end = m_parts.End(0);
    for (u32 b = start; b < end; ++b) m_api_p->BlockSelectedSet(1, b, true);
    m_api_p->BlockSelectedSet(1, end, false);
    m_parts.LengthSet(0, m_parts.Size(0) - 1);

    m_parts.DeselectTails(1);
    m_api_p->BlockSelectionCommit();
    m_parts.MapsAlloc();

    // Image block 0 into the workspace, whole: a short workspace or image
    // would hand the chips bytes that are not the boot block.
    const u64 bytes = (u64)m_page_bytes * m_pages_per_blk;
    if (bytes > 0xFFFFFFFFull) MgrErrorRaise(553, __LINE__, _BBFileName, SmpVariantText::kBootBlockTooLarge);
    u8* ws = nullptr;
    const u32 wsBytes = m_api_p->WorkspaceGet(&ws);
    if (ws == nullptr || wsBytes < bytes)
        MgrErrorRaisef(553, __LINE__, _BBFileName, SmpVariantText::kBootWorkspaceSmall, (unsigned)wsBytes,
                       (unsigned)bytes);
    const u32 got = m_api_p->ImageBufGet(0, &ws, (u32)bytes);
    if (got < bytes || ws == nullptr)
        MgrErrorRaisef(553, __LINE__, _BBFileName, SmpVariantText::kBootImageShort, (unsigned)got,
                       (unsigned)bytes);
    m_boot_buf = ws;
}

void BBMgr_SkipMPF_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (m_boot_buf != nullptr && m_parts.Count() > 0 && block <= m_parts.End(0)) {
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_boot_buf + page * m_page_bytes;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

void BBMgr_SkipMPF_OMAP::BlockNumTranslate(u32 logical, u32* phys) { m_parts.Translate(logical, phys); }

u32 BBMgr_SkipMPF_OMAP::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF_OMAP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}
