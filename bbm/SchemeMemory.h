// The owners a scheme holds its memory in.
//
//   HostArray<T>  elements taken from the host (BufAlloc), given back
//                 (BufFree) when the owner goes or is reset; a host refusal
//                 raises the error the caller names (553 with its file).
//   HeapArray<T>  elements from the heap (std::unique_ptr<T[]>), taken with
//                 HeapTake, which raises instead of throwing std::bad_alloc.
//
// Both give the memory back while a host error unwinds, so a destructor
// never frees by hand.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "types.h"

namespace scheme_memory {
// Raises through the host (or the platform layer without one); does not return.
[[noreturn]] inline void Raise(FlashProgAPI* api, u32 code, u16 line, const char* file, const char* msg) {
    if (api) api->ErrorRaise(code, line, file, msg);
    ExcErrorMsg(code, line, file, msg);
}
// Bytes of n elements of `size` bytes, or 0 when they do not fit the host's
// 32-bit sizes.
inline u32 Bytes(size_t n, size_t size) {
    if (n == 0 || size == 0) return 0;
    if (n > 0xFFFFFFFFu / size) return 0;
    return static_cast<u32>(n * size);
}
}  // namespace scheme_memory

template <class T>
class HostArray {
public:
    HostArray() = default;
    ~HostArray() { Reset(); }
    HostArray(const HostArray&) = delete;
    HostArray& operator=(const HostArray&) = delete;
    HostArray(HostArray&& o) noexcept : m_api(o.m_api), m_p(o.m_p), m_n(o.m_n) {
        o.m_p = nullptr;
        o.m_n = 0;
    }
    HostArray& operator=(HostArray&& o) noexcept {
        if (this != &o) {
            Reset();
            m_api = o.m_api;
            m_p = o.m_p;
            m_n = o.m_n;
            o.m_p = nullptr;
            o.m_n = 0;
        }
        return *this;
    }

    // Takes n elements (at least one) from the host, giving back what the
    // owner held. A refusal, or n elements beyond the host's 32-bit sizes,
    // raises `code` with `msg` and `file`.
    T* Take(FlashProgAPI* api, size_t n, u16 line, const char* file, const char* msg, u32 code = 553) {
        if (!TryTake(api, n)) scheme_memory::Raise(api, code, line, file, msg);
        return m_p;
    }
    // As Take, but answers false (and holds nothing) instead of raising.
    bool TryTake(FlashProgAPI* api, size_t n) {
        Reset();
        m_api = api;
        const u32 bytes = scheme_memory::Bytes(n ? n : 1, sizeof(T));
        if (api == nullptr || bytes == 0) return false;
        m_p = static_cast<T*>(api->BufAlloc(bytes));
        if (m_p == nullptr) return false;
        m_n = n;
        return true;
    }
    // Gives the elements back to the host.
    void Reset() {
        if (m_p && m_api) m_api->BufFree(m_p);
        m_p = nullptr;
        m_n = 0;
    }
    // Hands the elements to the caller, who gives them back (BufFree).
    T* Release() {
        T* p = m_p;
        m_p = nullptr;
        m_n = 0;
        return p;
    }

    T* get() const { return m_p; }
    size_t size() const { return m_n; }
    T& operator[](size_t i) const { return m_p[i]; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    FlashProgAPI* m_api = nullptr;
    T* m_p = nullptr;
    size_t m_n = 0;
};

template <class T>
using HeapArray = std::unique_ptr<T[]>;

// n value-initialised elements (at least one) from the heap; no memory
// raises `code` with `msg` and `file` through `api`.
template <class T>
HeapArray<T> HeapTake(FlashProgAPI* api, size_t n, u16 line, const char* file, const char* msg, u32 code = 553) {
    HeapArray<T> p(new (std::nothrow) T[n ? n : 1]());
    if (!p) scheme_memory::Raise(api, code, line, file, msg);
    return p;
}
