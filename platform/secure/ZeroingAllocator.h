#pragma once

#include "SecurePages.h"

#include <cstddef>
#include <new>

namespace velk {

/// An allocator for containers of key material and plain text: their memory is locked
/// and kept out of core dumps (SecurePages.h), and wiped before it is given back, so
/// that they leave no copies behind when they grow or shrink.
template <typename T>
struct ZeroingAllocator {
    using value_type = T;

    ZeroingAllocator() noexcept = default;
    template <typename U>
    ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateSecure(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { releaseSecure(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

} // namespace velk
