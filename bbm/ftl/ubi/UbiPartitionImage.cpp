#include "bbm/ftl/ubi/UbiPartitionImage.h"

#include "ByteIO.h"
#include "LM_Phapi.h"
#include "bbm/Crc.h"
#include "bbm/mpf/bch_ecc.h"
#include "bbm/ftl/ubi/UbiText.h"
#include "ose.h"

UbiPartitionImage::UbiPartitionImage(FlashProgAPI* api, const char* file, u32 devBlocks)
    : PartitionMaps(api, file, devBlocks, UbiText::kNotEnough, PastEnd::kUnmapped, kMaxEntries) {}

void UbiPartitionImage::TableRead(u32 imgBlocks, u32 wordSize, BlankEnd blankEnd) {
    m_img_blocks = imgBlocks;
    u8 table[kTableBytes];
    u8* p = table;
    if (m_api->ImageBufGet(0, &p, kTableBytes) < kTableBytes) Raise(552, __LINE__, UbiText::kShortImage);
    const u32 count = GetLE32(table + kCountOffset);
    dbgprintf(UbiText::kNumPartitions, (int)count);
    if (count == 0) Raise(553, __LINE__, UbiText::kNoPartitions);
    u8* ent = table + kEntriesOffset;
    if (wordSize == 2)
        for (u32 i = 0; i + 1 < kMaxEntries * 16; i += 2) {
            const u8 t = ent[i];
            ent[i] = ent[i + 1];
            ent[i + 1] = t;
        }

    m_parts = 0;
    m_overflow = false;
    u32 total = 1;
    for (u32 j = 0; j < kMaxEntries; ++j) {
        Entry e{GetLE32(ent + 16 * j), GetLE32(ent + 16 * j + 4), GetLE32(ent + 16 * j + 8), GetLE32(ent + 16 * j + 12)};
        if (e.lsize == 0) break;
        dbgprintf(UbiText::kEntry, (int)j, (int)e.lstart, (int)e.lsize, (int)e.pstart, (int)e.psize);
        if (e.psize < e.lsize) Raisef(552, __LINE__, UbiText::kPSizeBelowLSize, (int)j, e.psize, e.lsize);
        if (e.pstart >= m_dev_blocks || e.psize > m_dev_blocks - e.pstart)
            Raisef(552, __LINE__, UbiText::kPastDevice, (int)j, e.pstart, e.psize, m_dev_blocks);
        for (u32 k = 0; k < j; ++k) {
            const Entry& o = m_entry[k];
            if (e.pstart < o.pstart + o.psize && o.pstart < e.pstart + e.psize)
                Raisef(552, __LINE__, UbiText::kOverlap, (int)k, (int)j);
        }
        m_entry[j] = e;
        m_ubi[j] = table[kFlagsOffset + j];
        m_part_start[j] = e.pstart;
        m_part_end[j] = e.pstart + e.psize - 1;
        m_part_len[j] = e.lsize;
        // Logical numbers are kept in 32 bits; a total that wraps is a table
        // that no image holds.
        if (e.lsize > 0xFFFFFFFFu - total) Raisef(552, __LINE__, UbiText::kPastDevice, (int)j, e.pstart, e.psize, m_dev_blocks);
        total += e.lsize;
        m_parts = j + 1;
    }
    m_part_count = m_parts;
    m_tot_real = m_tot = total;
    dbgprintf(UbiText::kTotImg, (int)m_tot);
    dbgprintf(UbiText::kTotRealImg, (int)m_tot_real);

    auto select = [&](u32 b, bool on) {
        if (b < m_img_blocks) m_api->BlockSelectedSet(1, b, on);
    };
    select(0, false);
    m_api->BlockSelectionCommit();
    for (u32 j = 0; j < m_parts; ++j) {
        if (!Ubi(j)) continue;
        const Entry& e = m_entry[j];
        const u32 last = e.lstart + e.lsize < m_img_blocks ? e.lstart + e.lsize : m_img_blocks - 1;
        for (u32 b = e.lstart + 1; b <= last && b > e.lstart; ++b) select(b, true);
        m_api->BlockSelectionCommit();
        const u32 st = m_tot;
        u32 end = st + (e.psize - e.lsize);
        if (st >= m_img_blocks) Raise(32, __LINE__, UbiText::kDwStBelow);
        if (blankEnd == BlankEnd::kRefuse) {
            if (end >= m_img_blocks) Raise(32, __LINE__, UbiText::kDwEndBelow);
        } else if (end > m_img_blocks) {
            m_overflow = true;
            select(0, true);
            m_api->BlockSelectionCommit();
            end = m_img_blocks;
        }
        dbgprintf(UbiText::kBlankRange, (int)j, (int)st, (int)e.psize, (int)e.lsize, (int)end);
        m_blank[j] = {st, end};
        for (u32 b = st; b < end; ++b) select(b, true);
        m_api->BlockSelectionCommit();
        m_tot = end;
    }
    for (u32 b = m_tot; b < m_img_blocks; ++b) select(b, false);
    m_api->BlockSelectionCommit();
    MapsAlloc();
}

u32 UbiPartitionImage::DataPartitionOf(u32 logical) const {
    if (logical == 0 || logical >= m_tot_real) return kNone;
    for (u32 j = 0; j < m_parts; ++j)
        if (Ubi(j) && logical > m_entry[j].lstart && logical - m_entry[j].lstart <= m_entry[j].lsize) return j;
    return kNone;
}

u32 UbiPartitionImage::BlankPartitionOf(u32 logical) const {
    for (u32 j = 0; j < m_parts; ++j)
        if (Ubi(j) && logical >= m_blank[j].start && logical < m_blank[j].end) return j;
    return kNone;
}

void UbiPartitionImage::PerSocket(u32 block, u8* page, BadBlockMgr::DATA_MODE_E& mode, u8** data) const {
    u32 phys[MAX_SOCKET_NUM];
    Translate(block, phys);
    mode = BadBlockMgr::DATA_MODE_PER_DUT;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
        const bool has = page != nullptr && phys[d] != BadBlockMgr::BLOCK_UNMAPPED;
        data[d] = has ? page : nullptr;
        if (page != nullptr && !has)
            dbgprintf(UbiText::kSkipSocket, (int)BadBlockMgr::SocketNumChange(d + 1), (int)block, 0);
    }
}

void UbiPartitionImage::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    u32* map = MapEntries(d);
    const Entry& e = m_entry[j];
    if (e.lstart + e.lsize + 1 >= m_dev_blocks || e.lstart + e.lsize < e.lstart) Raise(32, __LINE__, UbiText::kEndPart);
    // The partition's logical blocks in placement order: its data, then its
    // blank blocks; the k-th takes the k-th good block from PStart.
    const u32 data = e.lsize;
    const u32 blank = Ubi(j) ? m_blank[j].end - m_blank[j].start : 0;
    u32 c = 0;
    u32 p = e.pstart;
    const u32 end = e.pstart + e.psize;  // exclusive, checked against the device
    for (u32 k = 0; k < data + blank; ++k) {
        while (c < listed && list[c].blk < p) ++c;
        while (p < end && c < listed && list[c].blk == p) {
            ++p;
            ++c;
        }
        const u32 logical = k < data ? e.lstart + 1 + k : m_blank[j].start + (k - data);
        if (logical < m_dev_blocks) map[logical] = p < end ? p : BadBlockMgr::BLOCK_UNMAPPED;
        if (p < end) ++p;
    }
}

void UbiEcHeaderPage(u8* page, u32 mainBytes, u32 spareBytes, const u8* imgSeq, u32 wordSize) {
    for (u32 i = 0; i < mainBytes + spareBytes; ++i) page[i] = 0xFF;
    // The header as UBI defines it (big-endian fields), then stored with the
    // four bytes of every 32-bit word reversed.
    u8 h[64] = {};
    PutBE32(h + 0, 0x55424923u);  // "UBI#"
    h[4] = 1;                      // version
    PutBE32(h + 16, 2048);         // VID header offset
    PutBE32(h + 20, 4096);         // data offset
    for (u32 i = 0; i < 4; ++i) h[24 + i] = imgSeq[3 - i];
    PutBE32(h + 60, kCrc32ReflectedRaw.Compute(h, 60));
    for (u32 w = 0; w < 16 && 4 * w + 3 < mainBytes; ++w)
        for (u32 i = 0; i < 4; ++i) page[4 * w + i] = h[4 * w + 3 - i];
    // Spare: the 4-bit BCH code of every 512-byte sector and nine 0xFF bytes.
    u8* spare = page + mainBytes;
    const u32 sectors = (mainBytes + 511) / 512;
    for (u32 s = 0; s < sectors && 16 * s + 16 <= spareBytes; ++s) {
        u8 msg[521];
        for (u32 i = 0; i < 521; ++i) msg[i] = 0xFF;
        for (u32 i = 0; i < 512 && 512 * s + i < mainBytes; ++i) msg[i] = page[512 * s + i];
        BchT4M14Ecc(msg, spare + 16 * s + 9);
    }
    if (wordSize == 2)
        for (u32 i = 0; i + 1 < mainBytes + spareBytes; i += 2) {
            const u8 t = page[i];
            page[i] = page[i + 1];
            page[i + 1] = t;
        }
}
