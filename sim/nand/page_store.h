// Page slots of one chip's store, carved from large chunks.
//
// Every page a chip stores has the same size, and a chip that is written at
// all is mostly written a lot. A heap block of its own per page faults the
// fresh memory in one small page at a time, which was most of the host time
// of a program. The store takes memory in chunks of 2 MiB, aligned to 2 MiB
// and marked for transparent huge pages where the kernel has them, hands out
// slots from them in turn and keeps the slots given back (an erased page)
// for the next pages. The chunks are released with the store, which must
// outlive every slot it handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

class PageStore {
public:
    // Gives a slot back to its store.
    struct Release {
        PageStore* store = nullptr;
        void operator()(uint8_t* p) const { store->Free(p); }
    };
    // One page slot, null for a page that holds nothing; reset() gives it back.
    using Page = std::unique_ptr<uint8_t[], Release>;

    static constexpr size_t kChunkBytes = size_t(2) << 20;

    explicit PageStore(uint32_t page_bytes);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // A slot of page_bytes bytes, content undefined.
    Page Allocate();

    size_t SlotsPerChunk() const { return m_slots_per_chunk; }
    size_t Chunks() const { return m_chunks.size(); }

private:
    void Free(uint8_t* p);
    void AddChunk();

    const size_t m_page_bytes;
    const size_t m_slot_bytes;  // page bytes rounded up to 16
    const size_t m_slots_per_chunk;
    const size_t m_chunk_bytes;
    std::vector<void*> m_chunks;
    size_t m_unused = 0;          // slots of the last chunk never handed out
    uint8_t* m_next = nullptr;    // the first of them
    std::vector<uint8_t*> m_free;  // slots given back
};

}  // namespace sim
