#include "sim/nand/page_store.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__has_include)
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#endif

// Under AddressSanitizer a slot that is not handed out stays poisoned, so a
// page used after its erase is still reported as it was with a heap block.
#if defined(__SANITIZE_ADDRESS__)
#define NAND_PAGE_STORE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NAND_PAGE_STORE_ASAN 1
#endif
#endif
#if defined(NAND_PAGE_STORE_ASAN)
#include <sanitizer/asan_interface.h>
#define NAND_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define NAND_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define NAND_POISON(p, n) ((void)(p), (void)(n))
#define NAND_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace sim {

namespace {

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

PageStore::PageStore(uint32_t page_bytes)
    : m_page_bytes(page_bytes),
      m_slot_bytes(RoundUp(std::max<size_t>(page_bytes, 1), 16)),
      m_slots_per_chunk(m_slot_bytes < kChunkBytes ? kChunkBytes / m_slot_bytes : 1),
      m_chunk_bytes(RoundUp(m_slots_per_chunk * m_slot_bytes, kChunkBytes)) {}

PageStore::~PageStore() {
    for (void* c : m_chunks) {
        NAND_UNPOISON(c, m_chunk_bytes);
        std::free(c);
    }
}

void PageStore::AddChunk() {
    // Room for every slot first: nothing leaks if this throws, and Free()
    // never allocates.
    m_chunks.reserve(m_chunks.size() + 1);
    m_free.reserve((m_chunks.size() + 1) * m_slots_per_chunk);
    void* c = nullptr;
    if (posix_memalign(&c, kChunkBytes, m_chunk_bytes) != 0) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // Advice only: without huge pages the chunk works the same.
    madvise(c, m_chunk_bytes, MADV_HUGEPAGE);
#endif
    NAND_POISON(c, m_chunk_bytes);
    m_chunks.push_back(c);
    m_next = static_cast<uint8_t*>(c);
    m_unused = m_slots_per_chunk;
}

PageStore::Page PageStore::Allocate() {
    uint8_t* p;
    if (!m_free.empty()) {
        p = m_free.back();
        m_free.pop_back();
    } else {
        if (m_unused == 0) AddChunk();
        p = m_next;
        m_next += m_slot_bytes;
        --m_unused;
    }
    NAND_UNPOISON(p, m_page_bytes);
    return Page(p, Release{this});
}

void PageStore::Free(uint8_t* p) {
    NAND_POISON(p, m_page_bytes);
    m_free.push_back(p);
}

}  // namespace sim
