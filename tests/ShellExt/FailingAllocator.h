#pragma once

#include <cstddef>

// This test program replaces the global operator new and delete (malloc and free
// underneath), and exports them, so that VelkMenu.so, loaded into it, allocates
// through them too: a test can make an allocation inside the module fail.
namespace velk::test {

/// From now on every operator new of at least `size` bytes throws std::bad_alloc
/// (the nothrow forms return null), until the guard ends.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t size);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace velk::test
