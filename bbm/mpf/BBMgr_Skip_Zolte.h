// "Skip Zolte": the plain skip scheme over up to 16 QMP partitions (all
// settings optional) whose blocks outside the partitions' image parts are
// taken out of the data operations, with the partitions required to follow
// one another without gaps. Page 0 of logical block 0 of every socket
// carries that socket's 428-byte partition head (nine entries: offset,
// image length and size in bytes on that socket, and a name), every number
// little-endian, with the spare bytes 85 19 and BchT8M13Ecc parity of each
// 512-byte quarter of the main area. Fixed to 8-bit pages of 2048 + 64
// bytes.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeMemory.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"

class BBMgr_Skip_Zolte : public BBMgr_Skip {
public:
    static constexpr u32 kHeadBytes = 428;
    static constexpr u32 kEntryBytes = 28;
    static constexpr u32 kHeadBufBytes = 1812;
    static constexpr u32 kPageExtra = 100;

    explicit BBMgr_Skip_Zolte(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_Zolte() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    // Builds every socket's head from its bad blocks.
    void GenerateHead();
    // Socket d's head (kHeadBytes), null before Initialize.
    const u8* Head(u32 d) const { return m_head ? m_head.get() + kHeadBytes * d : nullptr; }
    u32 BlockSize() const { return m_blocksize; }

private:
    QmpPartitionModel m_parts;
    u32 m_blocksize;
    HostArray<u8> m_head;                  // kHeadBufBytes
    HostArray<u8> m_page[MAX_SOCKET_NUM];  // page bytes + kPageExtra each
};
