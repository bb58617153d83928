// "Skip with QRV": the plain skip from block 0 for the ordinary blocks; the
// last four logical blocks below NumBlocksProgGet are the boot-control blocks
// and go to the four highest good blocks of each socket. Page 0 of a
// boot-control block carries the boot-control header (QRVBootHeader), which is
// patched for each socket with its bad blocks and given fresh sector codes.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/NfcSectorLayout.h"
#include "bbm/QRVBootHeader.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SpecialMark.h"
#include "ose.h"

class BBMgr_Skip_QRV : public BadBlockMgr {
public:
    BBMgr_Skip_QRV(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_QRV() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // Blocks below NumBlocksProgGet() - 4: the skip from `start`; a result at
    // or beyond the device's end raises error 40 for any socket. The four
    // blocks above: the top placement per socket.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

    // The header patch of one socket on a copy of the image page: the block
    // number moved past the socket's bad blocks, the bad-block count, the
    // ascending run of entry block numbers moved up past the bad blocks, the
    // last entry moved down past the bad blocks at the top, then the codes of
    // all four sectors.
    static void HeaderPatch(u8* page, const BadBlkTable* list, u32 listed);

private:
    static constexpr u32 kDescriptorEntries = 56;
    u32 BootBase();  // first boot-control logical block

    HostArray<u8> m_page_buf[MAX_SOCKET_NUM];  // per DUT: the patched header page
    HostArray<u16> m_special_mark;             // 56 entries
};

BB_SCHEME_UNIT(BBMgr_Skip_QRV, 84, "Skip with QRV", "..\\BBMgr_Skip_QRV")

BBMgr_Skip_QRV::BBMgr_Skip_QRV(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {}

BBMgr_Skip_QRV::~BBMgr_Skip_QRV() { dbgprintf("%s", BBText::kDtorSkipQRV); }

void BBMgr_Skip_QRV::Initialize() {
    BadBlockMgr::Initialize();
    if (m_dev_word_size != 1) MgrErrorRaise(553, __LINE__, _BBFileName, SpecialMarkText::kBadDataWidth);
    // The header patch and the sector codes cover one page of the sector
    // layout; any other page size would run past the page buffers.
    if (m_page_sz_bytes != NfcSectorLayout::kPageBytes)
        MgrErrorRaise(553, __LINE__, _BBFileName, BootControlText::kQrvPageSize);
    // The boot-control blocks are the last four below NumBlocksProgGet; with
    // fewer blocks the read count would wrap.
    if (NumBlocksProgGet() < 4) MgrErrorRaise(553, __LINE__, _BBFileName, BootControlText::kQrvNoBootBlocks);
    if (!m_special_mark) {
        u16* d =
            m_special_mark.Take(m_api_p, kDescriptorEntries, __LINE__, _BBFileName, BootControlText::kQrvAllocFailed);
        for (u32 k = 0; k < kDescriptorEntries; ++k) d[k] = SpecialBBMarkDescriptor::kIgnore;
        // Spare bytes 0 and 53 compared, combined by AND.
        d[0] = SpecialBBMarkDescriptor::kLowByteAnd;
        d[53] = SpecialBBMarkDescriptor::kLowByteAnd;
        d[54] = SpecialBBMarkDescriptor::kEnd;
    }
    for (auto& b : m_page_buf)
        if (!b) b.Take(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BootControlText::kQrvAllocFailed);
}

u32 BBMgr_Skip_QRV::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_Skip_QRV::NumBlocksReadGet() { return NumBlocksProgGet() - 4; }

u32 BBMgr_Skip_QRV::BootBase() { return NumBlocksProgGet() - 4; }

void BBMgr_Skip_QRV::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip_QRV::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    const u32 base = BootBase();
    if (logical < base) {
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
            phys[d] = SkipBlockGet(d, logical, start);
            if (phys[d] >= m_dev_blocks) MgrErrorRaise(40, __LINE__, _BBFileName, nullptr);
        }
        return;
    }
    // k = 4 for the lowest boot-control block, 1 for the highest; blocks
    // beyond the four have no place (k wraps to a count no chip has).
    const u32 k = NumBlocksProgGet() - logical;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        phys[d] =
            (k >= 1 && k <= 4) ? TopGoodBlock(m_bad_blk_list[d], m_bad_blk_listed[d], m_dev_blocks, k) : BLOCK_UNMAPPED;
}

void BBMgr_Skip_QRV::HeaderPatch(u8* page, const BadBlkTable* list, u32 listed) {
    typedef QRVBootHeader H;
    // Moves v up by one for every listed block at or below the running v.
    auto skip = [list, listed](u32 v) {
        for (u32 i = 0; i < listed; ++i)
            if (list[i].blk <= v && v != 0xFFFFFFFFu) ++v;
        return v;
    };

    H::FieldSet(page, H::kOffBlock, skip(H::Field(page, H::kOffBlock)));
    H::FieldSet(page, H::kOffBadCount, listed);

    u32 e[H::kEntries];
    for (u32 j = 0; j < H::kEntries; ++j) e[j] = H::Field(page, H::EntryBlockOffset(j));
    // The ascending run at the front of the entries (at most 14 of them).
    u32 c = 14;
    for (u32 j = 1; j < 15; ++j) {
        if (e[j] <= e[j - 1]) {
            c = j;
            break;
        }
    }
    for (u32 i = 0; i < c; ++i) e[i] = skip(e[i]);
    // The last entry counts down from the top past the bad blocks there.
    for (u32 i = listed; i-- > 0;) {
        if (list[i].blk < e[15]) break;
        --e[15];
    }
    for (u32 i = 0; i < c; ++i) H::FieldSet(page, H::EntryBlockOffset(i), e[i]);
    H::FieldSet(page, H::EntryBlockOffset(15), e[15]);

    for (u32 s = 0; s < NfcSectorLayout::kSectors; ++s) NfcSectorLayout::SectorEccWrite(page, s);
}

void BBMgr_Skip_QRV::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block < BootBase() || page != 0) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        u8* buf = m_page_buf[d].get();
        for (u32 i = 0; i < m_page_sz_bytes; ++i) buf[i] = image[i];
        HeaderPatch(buf, m_bad_blk_list[d], m_bad_blk_list[d] ? m_bad_blk_listed[d] : 0);
        data[d] = buf;
    }
}

bool BBMgr_Skip_QRV::HasSpecialBBmark() { return true; }

u16* BBMgr_Skip_QRV::GetSpecialBBmark() { return m_special_mark.get(); }
