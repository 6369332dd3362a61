#include "SecurePages.h"

#include "SecureZero.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velk {
namespace {

// Small blocks come in power-of-two classes from 64 bytes to half a page; a page of
// the pool serves one class. Key records, a few round-key tables and the like fit.
constexpr std::size_t kSmallestClass = 64;
constexpr int kClassCount = 6; // 64 .. 2048

std::size_t pageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t largestSmallBlock()
{
    return kSmallestClass << (kClassCount - 1);
}

std::atomic<bool> g_allLocked{true};

// The system calls themselves: AddressSanitizer replaces mlock with a call that locks
// nothing, and the sanitized test run must see the pages as they are in the product.
int lockPages(void* pages, std::size_t length)
{
    return static_cast<int>(syscall(SYS_mlock, pages, length));
}

void unlockPages(void* pages, std::size_t length)
{
    syscall(SYS_munlock, pages, length);
}

std::size_t roundToPages(std::size_t size)
{
    const std::size_t page = pageSize();
    if (size > SIZE_MAX - page)
        throw std::bad_alloc();
    return (size + page - 1) / page * page;
}

// Maps `length` bytes (a multiple of the page size), keeps them out of dumps and
// locks them when the limit allows.
void* mapSecure(std::size_t length)
{
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // A dump must not see the keys even where locking is not allowed, so a kernel
    // without MADV_DONTDUMP is no reason to refuse memory, but a failed lock is noted.
    madvise(pages, length, MADV_DONTDUMP);
    if (lockPages(pages, length) != 0)
        g_allLocked.store(false, std::memory_order_relaxed);
    return pages;
}

struct FreeBlock {
    FreeBlock* next;
};

class Pool {
public:
    void* take(int sizeClass)
    {
        std::lock_guard lock(m_mutex);
        FreeBlock*& head = m_free[sizeClass];
        if (!head)
            carvePage(sizeClass);
        FreeBlock* block = head;
        head = block->next;
        block->next = nullptr; // handed out zeroed, link included
        return block;
    }

    void give(void* block, int sizeClass) noexcept
    {
        secureZero(block, classSize(sizeClass));
        std::lock_guard lock(m_mutex);
        auto* free = static_cast<FreeBlock*>(block);
        free->next = m_free[sizeClass];
        m_free[sizeClass] = free;
    }

    static std::size_t classSize(int sizeClass) { return kSmallestClass << sizeClass; }

private:
    void carvePage(int sizeClass)
    {
        const std::size_t size = classSize(sizeClass);
        auto* page = static_cast<unsigned char*>(mapSecure(pageSize()));
        for (std::size_t at = pageSize(); at >= size; at -= size) {
            auto* block = reinterpret_cast<FreeBlock*>(page + at - size);
            block->next = m_free[sizeClass];
            m_free[sizeClass] = block;
        }
    }

    std::mutex m_mutex;
    FreeBlock* m_free[kClassCount] = {};
};

// Never destroyed: blocks may be released by destructors of other static objects.
Pool& pool()
{
    // Never destroyed (blocks may be given back by other objects' destructors at
    // exit), and not on the heap: in a module that is unloaded, a heap pool would
    // lose its only pointer with the module's data and count as leaked.
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    static Pool* instance = new (storage) Pool;
    return *instance;
}

int classOf(std::size_t size)
{
    int sizeClass = 0;
    while (Pool::classSize(sizeClass) < size)
        ++sizeClass;
    return sizeClass;
}

} // namespace

void* allocateSecure(std::size_t size)
{
    if (size == 0)
        size = 1;
    if (size <= largestSmallBlock())
        return pool().take(classOf(size));
    return mapSecure(roundToPages(size));
}

void releaseSecure(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size == 0)
        size = 1;
    if (size <= largestSmallBlock()) {
        pool().give(block, classOf(size));
        return;
    }
    const std::size_t length = (size + pageSize() - 1) / pageSize() * pageSize();
    secureZero(block, length);
    unlockPages(block, length);
    munmap(block, length);
}

bool securePagesLocked() noexcept
{
    return g_allLocked.load(std::memory_order_relaxed);
}

} // namespace velk
