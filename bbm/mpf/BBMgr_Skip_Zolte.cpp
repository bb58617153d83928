// "Skip Zolte" (see BBMgr_Skip_Zolte.h).
#include "bbm/BBText.h"
#include "bbm/mpf/BBMgr_Skip_Zolte.h"

#include <cstdio>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/mpf/PageGeometry.h"
#include "bbm/mpf/bch_ecc.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_Skip_Zolte, 267, "Skip Zolte", "..\\BBMgr_Skip_Zolte")

namespace {
const u8 kSpareTag[2] = {0x85, 0x19};
const u32 kSectorBytes = 512;
const u32 kEccBytes = 13;
const int kEccT = 8;
}  // namespace

BBMgr_Skip_Zolte::BBMgr_Skip_Zolte(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a),
      m_parts(a.api_p, _BBFileName, a.dev_blocks, SmpText::kNotEnoughBlocks),
      m_blocksize(0) {}

BBMgr_Skip_Zolte::~BBMgr_Skip_Zolte() { dbgprintf("%s", BBText::kDtorSkip); }

void BBMgr_Skip_Zolte::Initialize() {
    // The head page's spare layout and parity quarters are those of this one
    // page geometry.
    if (!IsPage2048Plus64x8(m_dev_word_size, m_mainarea_sz_words, m_spare_sz_words))
        MgrErrorRaise(553, __LINE__, _BBFileName, MpfPageText::kOnly2048Plus64);
    BadBlockMgr::Initialize();
    m_parts.ReadSettingsOptional(*this);

    // The partitions follow one another without gaps (checked before the
    // selection changes).
    for (u32 j = 0; j + 1 < QmpPartitionModel::kMaxPartitions && m_parts.Used(j); ++j) {
        if (!m_parts.Used(j + 1) || m_parts.Start(j + 1) - 1 == m_parts.End(j)) continue;
        char line[160];
        m_api_p->EvtLogPost(ZolteText::kCheckFailed);
        std::snprintf(line, sizeof line, ZolteText::kNotContiguous, (int)(j + 1), (int)m_parts.Start(j + 1), (int)j,
                      (int)m_parts.End(j));
        m_api_p->EvtLogPost(line);
        MgrErrorRaise(40, __LINE__, _BBFileName, ZolteText::kCheckFailed);
    }
    m_parts.ImagePartsCheck();
    m_parts.DeselectGaps(true, true);

    m_blocksize = m_pages_per_blk * m_mainarea_sz_words * m_dev_word_size;
    dbgprintf(ZolteText::kBlockSize, (unsigned)m_blocksize);

    m_api_p->BlockSelectedSet(1, 0, true);
    m_api_p->BlockSelectionCommit();

    if (!m_head) {
        m_head.Take(m_api_p, kHeadBufBytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < kHeadBytes * MAX_SOCKET_NUM; ++i) m_head[i] = 0;
    }
    const u32 pageBytes = (m_mainarea_sz_words + m_spare_sz_words) * m_dev_word_size;
    for (auto& p : m_page) {
        if (p) continue;
        p.Take(m_api_p, pageBytes + kPageExtra, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
        for (u32 i = 0; i < pageBytes + kPageExtra; ++i) p[i] = 0xFF;
    }
}

bool BBMgr_Skip_Zolte::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) GenerateHead();
    return stop;
}

void BBMgr_Skip_Zolte::GenerateHead() {
    if (!m_head) return;
    for (u32 i = 0; i < kHeadBytes * MAX_SOCKET_NUM; ++i) m_head[i] = 0;
    const u32 bs = m_blocksize;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        // The skip translation of the socket; past the device (an absent
        // partition included) error 40 naming the partition's setting.
        auto translate = [this, d](u32 j, const char* which, u32 logical) {
            const u32 phys = SkipBlockGet(d, logical, 0);
            if (phys >= m_dev_blocks)
                MgrErrorRaisef(40, __LINE__, _BBFileName, ZolteText::kHeadPastDevice, (unsigned)(j + 1), which,
                               (unsigned)logical, (unsigned)SocketNumChange(d + 1));
            return phys;
        };
        u8* h = m_head.get() + kHeadBytes * d;
        PutLE32(h + 0, ZolteText::kMagic);
        PutLE32(h + 4, ZolteText::kEntries);
        u32 offset = 0, size = 0;
        for (u32 j = 0; j < ZolteText::kEntries; ++j) {
            u32 first;
            if (j == 0) {
                first = translate(0, ZolteText::kHeadStart, m_parts.Start(0));
                offset = bs * first;
            } else {
                offset = offset + size;
                first = bs ? offset / bs : 0;
            }
            const u32 length = bs * m_parts.Length(j);
            size = bs * (translate(j, ZolteText::kHeadEnd, m_parts.End(j)) - first + 1);
            u8* e = h + 8 + kEntryBytes * j;
            PutLE32(e + 0, offset);
            PutLE32(e + 4, length);
            PutLE32(e + 8, size);
            for (u32 k = 0; k < 16; ++k) e[12 + k] = (u8)ZolteText::kNames[j][k];
        }
    }
}

void BBMgr_Skip_Zolte::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != 0 || page != 0 || !m_head) return;

    const u32 main = m_mainarea_sz_words * m_dev_word_size;
    const u32 spare = m_spare_sz_words * m_dev_word_size;
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* p = m_page[d].get();
        for (u32 i = 0; i < main + spare; ++i) p[i] = 0xFF;
        const u8* h = m_head.get() + kHeadBytes * d;
        for (u32 i = 0; i < kHeadBytes; ++i) p[i] = h[i];
        p[main + 1] = kSpareTag[0];
        p[main + 2] = kSpareTag[1];
        for (u32 j = 0; j < 4; ++j)
            bch_ecc(p + (main / 4) * j, (int)kSectorBytes, p + main + 3 + (spare / 4) * j, (int)kEccBytes, kEccT);
        data[d] = p;
    }
}
