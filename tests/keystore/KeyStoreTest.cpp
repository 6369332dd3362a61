// Taking one record out of a key store: the order of the others kept, and no copy
// of the removed key left in any slot, the one vacated at the end included.
#include "keystore/KeyStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace velk::test {
namespace {

/// Records, as each slot is ended, whether it still held anything but zeros.
struct SlotCheck {
    std::vector<bool> endedWithBytes;
};

template <typename T>
struct CheckingAllocator {
    using value_type = T;
    explicit CheckingAllocator(SlotCheck* check) : m_check(check) {}
    template <typename U>
    CheckingAllocator(const CheckingAllocator<U>& other) : m_check(other.m_check) {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
    template <typename U>
    void destroy(U* p)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        m_check->endedWithBytes.push_back(
            std::any_of(bytes, bytes + sizeof(U), [](unsigned char b) { return b != 0; }));
        p->~U();
    }
    template <typename U>
    bool operator==(const CheckingAllocator<U>& other) const { return m_check == other.m_check; }
    SlotCheck* m_check;
};

KeyRecord keyWithId(std::uint32_t id)
{
    KeyRecord record{};
    record.KeyId = id;
    record.Algorithm = 1;
    std::memset(record.KeyBytes, static_cast<int>(0xA0 + id), sizeof record.KeyBytes);
    setFieldText(record.Comment, sizeof record.Comment, "key " + std::to_string(id));
    return record;
}

TEST(KeyStoreTest, EraseKeepsTheOrderAndWipesTheVacatedSlotBeforeItEnds)
{
    struct Case {
        std::size_t erased;
        std::vector<std::uint32_t> left;
    };
    for (const Case& c : {Case{0, {2, 3}}, Case{1, {1, 3}}, Case{2, {1, 2}}}) {
        SCOPED_TRACE(c.erased);
        SlotCheck check;
        std::vector<KeyRecord, CheckingAllocator<KeyRecord>> store{CheckingAllocator<KeyRecord>(&check)};
        store.reserve(3);
        for (std::uint32_t id : {1u, 2u, 3u})
            store.push_back(keyWithId(id));

        eraseKey(store, store.begin() + static_cast<std::ptrdiff_t>(c.erased));

        ASSERT_EQ(store.size(), 2u);
        for (std::size_t i = 0; i < store.size(); ++i) {
            const KeyRecord expected = keyWithId(c.left[i]);
            EXPECT_EQ(std::memcmp(&store[i], &expected, sizeof expected), 0) << "slot " << i;
        }
        ASSERT_EQ(check.endedWithBytes.size(), 1u) << "exactly one slot ends";
        EXPECT_FALSE(check.endedWithBytes[0]) << "the slot left at the end still held a key";
        // Nothing of the removed key stays in the room the store keeps.
        const KeyRecord removed = keyWithId(static_cast<std::uint32_t>(c.erased + 1));
        const auto* room = reinterpret_cast<const unsigned char*>(store.data());
        for (std::size_t i = 0; i < store.size(); ++i)
            EXPECT_NE(std::memcmp(room + i * sizeof(KeyRecord) + keyrecord::kKeyBytesOffset,
                                  removed.KeyBytes, sizeof removed.KeyBytes),
                      0);
    }
}

TEST(KeyStoreTest, EraseOfTheOnlyRecordLeavesAnEmptyStore)
{
    KeyStore store;
    store.push_back(keyWithId(7));
    eraseKey(store, store.begin());
    EXPECT_TRUE(store.empty());
}

} // namespace
} // namespace velk::test
