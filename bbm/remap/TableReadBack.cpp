// The read-back of a scheme's own on-chip table (see TableReadBack.h).
#include "bbm/remap/TableReadBack.h"

#include <cstring>

#include "ByteIO.h"

void TableReadBack::Take(FlashProgAPI* api, u32 blocks, u16 line, const char* file, u32 code, const char* msg) {
    if (m_map) return;
    m_map.Take(api, blocks, line, file, msg, code);
    m_blocks = blocks;
    std::memset(m_map.get(), 0, blocks);
}

void TableReadBack::Begin() {
    for (i32& r : m_read) r = -1;
    if (m_map) std::memset(m_map.get(), 0, m_blocks);
}

bool TableReadBack::Mark(u32 d, u32 block) {
    if (!m_map || block >= m_blocks || d >= MAX_SOCKET_NUM) return false;
    m_map[block] = (u8)(m_map[block] | (1u << d));
    return true;
}

bool TableReadBack::Hand(u8* map, u16 active) const {
    if (map == nullptr || !m_map) return false;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
        if ((active & (1u << d)) && m_read[d] != 0) return false;
    std::memcpy(map, m_map.get(), m_blocks);
    return true;
}

void TableReadBack::PageBytes(u8* dst, const u16* words, u32 count, u32 wordBytes) {
    if (wordBytes == 2) {
        for (u32 k = 0; k < count; ++k) PutLE16(dst + 2 * k, words[k]);
    } else {
        for (u32 k = 0; k < count; ++k) dst[k] = (u8)(words[k] & 0xFFu);
    }
}
