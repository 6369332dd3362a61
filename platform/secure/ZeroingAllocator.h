#pragma once

#include "SecureZero.h"

#include <cstddef>
#include <new>

namespace velk {

/// An allocator that wipes memory before giving it back, so that containers of key
/// material leave no copies behind when they grow or shrink.
template <typename T>
struct ZeroingAllocator {
    using value_type = T;

    ZeroingAllocator() noexcept = default;
    template <typename U>
    ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        secureZero(p, n * sizeof(T));
        ::operator delete(p);
    }

    template <typename U>
    bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

} // namespace velk
