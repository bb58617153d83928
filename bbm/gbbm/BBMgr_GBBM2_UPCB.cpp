// "Samsung GBBM2_UPCB": the GBBM v2 volume (see GbbmV2.h) with a choice of
// where the image keeps the LPCB's data ("LPCB location in image file"), the
// 2 KB sector form on both bus widths, the small-page spare layout on both
// bus widths, and read-back of the special blocks.
#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/gbbm/GbbmV2.h"
#include "ose.h"

class BBMgr_GBBM2_UPCB : public GbbmV2Scheme {
public:
    BBMgr_GBBM2_UPCB(const BB_SCHEME_ARGS& a);
    ~BBMgr_GBBM2_UPCB() override;

    void Initialize() override;
    // U + 3: read-back covers the special blocks too.
    u32 NumBlocksReadGet() override;
    // With the LPCB's data in the image's last block, a page read from the
    // LPCB goes where PageDataGetExtra(device blocks - 1, page) points.
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    // Page `page` of image block `block`, from the window when it holds the
    // whole page, else fetched from the host (ImageBufGet) into the scheme's
    // own page; error 40 outside the image or when nothing was fetched.
    virtual void PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);

protected:
    void LpcbLocationRead() override;
    u8* LpcbImagePage0(ImagePageInfo& info) override;

private:
    u32 m_LPCB_Location;  // 0: logical block U + 2; 1: the image's last block
    HeapArray<u8> m_extra;  // a page fetched with ImageBufGet
};

BB_SCHEME_UNIT(BBMgr_GBBM2_UPCB, 28, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB")

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(const BB_SCHEME_ARGS& a)
    : GbbmV2Scheme(a, GBBM2_UPCB, _BBFileName), m_LPCB_Location(0) {}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() { dbgprintf("%s", GbbmText::kDtorGbbm2Upcb); }

void BBMgr_GBBM2_UPCB::Initialize() {
    m_extra = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    GbbmV2Scheme::Initialize();
}

u32 BBMgr_GBBM2_UPCB::NumBlocksReadGet() { return m_UserBlkCount + 3; }

void BBMgr_GBBM2_UPCB::LpcbLocationRead() {
    u32 v = 0;
    const SchemeSetting settings[] = {SchemeSetting::Required(GbbmText::kSettingLpcbLocation, &v)};
    SettingsRead(settings, _BBFileName);
    m_LPCB_Location = 0;
    switch (v) {
    case 0:
        m_api_p->EvtLogPost(GbbmText::kLpcbLocation0);
        break;
    case 1:
        m_api_p->EvtLogPost(GbbmText::kLpcbLocation1);
        m_LPCB_Location = 1;
        break;
    case 2:
        m_api_p->EvtLogPost(GbbmText::kLpcbLocation2);
        break;
    default:
        Post(GbbmText::kLpcbLocationBad, (int)v);
        break;
    }
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    const u64 bytes = m_page_sz_bytes;
    const u64 off = ((u64)block * m_pages_per_blk + page) * bytes;
    const u64 limit = (u64)m_img_blocks * m_pages_per_blk * bytes;
    if (off >= limit || page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    const u64 winOff = ((u64)info.beg_data_offset_hi << 32) | info.beg_data_offset_lo;
    u8* p = nullptr;
    if (info.end_data_p >= info.beg_data_p) {
        const u64 winLen = (u64)(info.end_data_p - info.beg_data_p) + 1;
        if (off >= winOff && off - winOff <= winLen && winLen - (off - winOff) >= bytes)
            p = info.beg_data_p + (off - winOff);
    }
    if (p == nullptr) {
        if (off > 0xFFFFFFFFull) Raise(40, __LINE__, nullptr);
        GbbmFill(m_extra.get(), m_page_sz_bytes, 0xFF);  // a short copy leaves 0xFF behind
        p = m_extra.get();
        if (m_api_p->ImageBufGet((u32)off, &p, m_page_sz_bytes) == 0 || p == nullptr) Raise(40, __LINE__, nullptr);
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    if (m_LPCB_Location == 1 && block == m_UserBlkCount + 2) {
        DATA_MODE_E mode;
        u8* ptrs[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
        PageDataGetExtra(m_dev_blocks - 1, page, mode, ptrs, info);
        data = ptrs[0];
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

u8* BBMgr_GBBM2_UPCB::LpcbImagePage0(ImagePageInfo& info) {
    if (m_LPCB_Location != 1) return GbbmV2Scheme::LpcbImagePage0(info);
    DATA_MODE_E mode;
    u8* ptrs[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    PageDataGetExtra(m_dev_blocks - 1, 0, mode, ptrs, info);
    return ptrs[0];
}
