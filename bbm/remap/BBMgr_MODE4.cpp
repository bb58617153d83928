// "Marlowick Mode4 style" and the table page it shares with Mode5: the
// signature, a 0x00 and FF FF, the count of listed blocks plus one, two zero
// bytes and the listed blocks, 16-bit little-endian, 0xFF to the end of the
// page, spare area included.
#include "bbm/remap/BBMgr_MODE4.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "ByteIO.h"
#include "bbm/BBText.h"
#include "bbm/remap/RemapText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_MODE4, 53, "Marlowick Mode4 style", "..\\BBMgr_MODE4")

namespace {
const u32 kSignatureBytes = 13;
}  // namespace

BBMgr_MODE4::BBMgr_MODE4(const BB_SCHEME_ARGS& a)
    : BBMgr_MODE4(a, _BBFileName, Format{ModeText::kSignatureMode4, 19, false}, ModeText::kDtorMode4) {}

BBMgr_MODE4::BBMgr_MODE4(const BB_SCHEME_ARGS& a, const char* unitFile, const Format& format, const char* dtorText)
    : BBMgr_Skip(a, unitFile), m_blk_offset(0), m_file(unitFile), m_format(format), m_dtor_text(dtorText), m_refused{} {}

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("%s", m_dtor_text); }

void BBMgr_MODE4::Initialize() {
    BadBlockMgr::Initialize();
    for (auto& p : m_mode_page)
        if (!p) {
            p = HeapTake<u8>(m_api_p, m_page_sz_bytes, __LINE__, m_file, BBText::kNoEnoughMemory);
            std::memset(p.get(), 0xFF, m_page_sz_bytes);
        }
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(ModeText::kSettingBlkOffset, &m_blk_offset, 0),
    };
    SettingsRead(settings, m_file);
}

u32 BBMgr_MODE4::UserBlocks() const {
    const u64 reserved = (u64)m_blk_offset + m_blk_bad_max;
    const u32 avail = reserved < m_dev_blocks ? (u32)(m_dev_blocks - reserved) : 0;
    return m_img_blocks < avail ? m_img_blocks : avail;
}

u32 BBMgr_MODE4::NumBlocksProgGet() { return UserBlocks() + (m_blk_offset == 0 ? 1 : 0); }

u32 BBMgr_MODE4::NumBlocksReadGet() { return UserBlocks(); }

void BBMgr_MODE4::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 n = NumBlocksProgGet();
    if (m_blk_offset == 0 && logical + 1 == n)
        BBMgr_Skip::BlockNumTranslate(0, phys, 0);
    else
        BBMgr_Skip::BlockNumTranslate(logical + m_blk_offset + 1, phys, 0);
}

void BBMgr_MODE4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 n = NumBlocksProgGet();
    if (block >= n || page >= m_pages_per_blk) MgrErrorRaise(40, __LINE__, m_file, nullptr);
    if (m_blk_offset == 0 && block + 1 == n) {
        mode = DATA_MODE_PER_DUT;
        for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_refused[d] ? nullptr : m_mode_page[d].get();
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

u32 BBMgr_MODE4::EntriesFit() const {
    const u32 head = m_format.list_offset;
    return m_page_sz_bytes < head ? 0 : (m_page_sz_bytes - head) / 2;
}

bool BBMgr_MODE4::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        m_refused[d] = m_bad_blk_listed[d] > EntriesFit();
        if (m_refused[d]) {
            char line[96];
            std::snprintf(line, sizeof line, BBText::kTooManyBadBlocks, (int)SocketNumChange(d + 1),
                          (int)m_bad_blk_listed[d]);
            m_api_p->EvtLogPost(line);
            if (!m_api_p->SocketFailReport(AlgorithmTypes::READ, (u8)(1u << d), 0, 1)) stop = true;
        }
        TablePageBuild(d);
    }
    return stop;
}

void BBMgr_MODE4::TablePageBuild(u32 d) {
    u8* page = m_mode_page[d].get();
    std::memset(page, 0xFF, m_page_sz_bytes);
    if (m_page_sz_bytes < m_format.list_offset) return;
    const u32 c = m_bad_blk_listed[d];
    for (u32 i = 0; i < kSignatureBytes; ++i) page[i] = (u8)m_format.signature[i];
    page[13] = 0x00;
    page[14] = 0xFF;
    page[15] = 0xFF;
    if (m_format.count16) {
        PutLE16(page + 16, (u16)(c + 1));
        page[18] = 0x00;
        page[19] = 0x00;
    } else {
        page[16] = (u8)((c + 1) & 0xFFu);
        page[17] = 0x00;
        page[18] = 0x00;
    }
    if (m_refused[d]) return;
    for (u32 k = 0; k < c; ++k) PutLE16(page + m_format.list_offset + 2 * k, (u16)m_bad_blk_list[d][k].blk);
}
