// "Marlowick Mode4 style": the plain skip with one table page of each
// socket's bad blocks, written into every page of the socket's first good
// block when the setting "device blocks offset" is 0; image block l goes to
// the skip translation of l + offset + 1.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeMemory.h"

class BBMgr_MODE4 : public BBMgr_Skip {
public:
    explicit BBMgr_MODE4(const BB_SCHEME_ARGS& a);
    ~BBMgr_MODE4() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // min(image blocks, N - offset - M), plus the table block when the offset is 0.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    // The base's, then every socket's table page; a list longer than the
    // page holds fails the socket.
    bool BadBlocksReadNotify() override;

protected:
    // The page format of the variant: signature, where the count and the
    // list begin, and whether the count has two bytes.
    struct Format {
        const char* signature;  // 13 ASCII bytes
        u32 list_offset;
        bool count16;
    };
    BBMgr_MODE4(const BB_SCHEME_ARGS& a, const char* unitFile, const Format& format, const char* dtorText);

    // min(image blocks, N - offset - M).
    u32 UserBlocks() const;

    u32 m_blk_offset;

private:
    u32 EntriesFit() const;
    void TablePageBuild(u32 d);

    const char* m_file;
    Format m_format;
    const char* m_dtor_text;
    bool m_refused[MAX_SOCKET_NUM];
    HeapArray<u8> m_mode_page[MAX_SOCKET_NUM];
};
