// "VELKO UBI Style": an image whose block 0 holds its partition table (see
// UbiPartitionImage). In a UBI partition every erase block the image leaves
// empty, and every spare physical block of the partition, gets a generated
// UBI erase-counter header in page 0 and nothing else. A data block whose
// page 0 is empty but whose later pages hold data is programmed from the
// image as it stands, with an event-log line naming it.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/SchemeMemory.h"
#include "bbm/ftl/ubi/UbiPartitionImage.h"
#include "bbm/ftl/ubi/UbiText.h"
#include "ose.h"

#include <cstdio>

class BBMgr_VELKOUBI : public BBMgr_Qualcomm {
public:
    explicit BBMgr_VELKOUBI(const BB_SCHEME_ARGS& a);
    ~BBMgr_VELKOUBI() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

private:
    UbiPartitionImage m_core;
    HostArray<u8> m_ubiPage[UbiPartitionImage::kMaxEntries];
    HostArray<u8> m_empty;  // per image block: 1 = a UBI data block the image leaves empty
};

BB_SCHEME_UNIT(BBMgr_VELKOUBI, 250, "VELKO UBI Style", "..\\BBMgr_VELKOUBI")

BBMgr_VELKOUBI::BBMgr_VELKOUBI(const BB_SCHEME_ARGS& a) : BBMgr_Qualcomm(a), m_core(a.api_p, _BBFileName, a.dev_blocks) {}

BBMgr_VELKOUBI::~BBMgr_VELKOUBI() { dbgprintf("%s", UbiText::kVelkoDtor); }

void BBMgr_VELKOUBI::Initialize() {
    dbgprintf("%s", UbiText::kVelkoInit);
    BadBlockMgr::Initialize();
    m_core.TableRead(m_img_blocks, m_dev_word_size, UbiPartitionImage::BlankEnd::kRefuse);

    const u32 pageBytes = m_page_sz_bytes;
    const u64 blockBytes = (u64)m_pages_per_blk * pageBytes;
    HostArray<u8> buf;
    buf.Take(m_api_p, pageBytes, __LINE__, _BBFileName, UbiText::kNoMemory);
    auto imageRead = [&](u64 off, u32 len, u8* to, u32 what) {
        u8* p = to;
        if (off + len > 0xFFFFFFFFu || m_api_p->ImageBufGet((u32)off, &p, len) < len)
            MgrErrorRaisef(552, __LINE__, _BBFileName, UbiText::kShortBlock, what);
    };
    auto allFF = [](const u8* p, u32 n) {
        for (u32 i = 0; i < n; ++i)
            if (p[i] != 0xFF) return false;
        return true;
    };

    // Which UBI data blocks the image leaves empty, decided on the whole
    // block so that no page of data is dropped.
    m_empty.Take(m_api_p, m_img_blocks ? m_img_blocks : 1, __LINE__, _BBFileName, UbiText::kNoMemory);
    for (u32 b = 0; b < m_img_blocks; ++b) m_empty[b] = 0;
    for (u32 j = 0; j < m_core.Partitions(); ++j) {
        if (!m_core.Ubi(j)) continue;
        const UbiPartitionImage::Entry& e = m_core.PartEntry(j);
        for (u32 b = e.lstart + 1; b > e.lstart && b - e.lstart <= e.lsize && b < m_img_blocks; ++b) {
            bool empty = true;
            bool first = true;
            for (u32 pg = 0; pg < m_pages_per_blk && empty; ++pg) {
                imageRead(b * blockBytes + (u64)pg * pageBytes, pageBytes, buf.get(), b);
                empty = allFF(buf.get(), pageBytes);
                if (pg == 0) first = empty;
            }
            m_empty[b] = empty ? 1 : 0;
            if (first && !empty) {
                char line[120];
                const int n = std::snprintf(line, sizeof line, UbiText::kKeptBlock, b);
                MgrLogMsg(line, n);
            }
        }
    }

    // One header page per UBI partition, with the sequence number of the
    // partition's own first block.
    for (u32 j = 0; j < m_core.Partitions(); ++j) {
        if (!m_core.Ubi(j)) continue;
        const UbiPartitionImage::Entry& e = m_core.PartEntry(j);
        u8 seq[4];
        imageRead((u64)(e.lstart + 1u) * blockBytes + 24u, 4, seq, e.lstart + 1u);
        m_ubiPage[j].Take(m_api_p, pageBytes, __LINE__, _BBFileName, UbiText::kNoMemory);
        UbiEcHeaderPage(m_ubiPage[j].get(), m_mainarea_sz_bytes, pageBytes - m_mainarea_sz_bytes, seq, m_dev_word_size);
    }
    dbgprintf("%s", UbiText::kLoadingComplite);
}

void BBMgr_VELKOUBI::BlockNumTranslate(u32 logical, u32* phys) { m_core.Translate(logical, phys); }

u32 BBMgr_VELKOUBI::NumBlocksProgGet() { return m_img_blocks; }

bool BBMgr_VELKOUBI::BadBlocksReadNotify() {
    dbgprintf("%s", UbiText::kVelkoBbRead);
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    dbgprintf("%s", UbiText::kVelkoMap);
    m_core.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}

void BBMgr_VELKOUBI::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    u32 j = m_core.DataPartitionOf(block);
    if (j != UbiPartitionImage::kNone) {
        if (block < m_img_blocks && m_empty[block]) m_core.PerSocket(block, page == 0 ? m_ubiPage[j].get() : nullptr, mode, data);
        return;
    }
    j = m_core.BlankPartitionOf(block);
    if (j == UbiPartitionImage::kNone) return;
    bool blank = page == 0;
    for (u32 i = 0; blank && i < m_page_sz_bytes; ++i) blank = data[0][i] == 0xFF;
    m_core.PerSocket(block, blank ? m_ubiPage[j].get() : nullptr, mode, data);
}
