#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace velk {

class CheckValue;

/// Feeds a CheckValue the cipher blocks of a file in file order while the
/// pipeline's workers make them in any order: a worker whose bytes are not next
/// waits until those before them were added. The chunk workers take chunks in
/// order, so the worker holding the earliest bytes never waits; the wait of the
/// others is about one hash of a chunk, far shorter than ciphering it.
class CipherTextTag {
public:
    explicit CipherTextTag(CheckValue& value) : m_value(value) {}

    /// Adds `size` bytes that start `at` bytes into the cipher blocks, once every
    /// byte before them was added; false when cancel() came first.
    bool add(std::uint64_t at, const std::uint8_t* data, std::size_t size);
    /// Makes every waiting and later add() return false.
    void cancel();
    /// Starts again from the first cipher byte, not cancelled.
    void restart();
    /// Cipher bytes added so far.
    std::uint64_t added() const;

private:
    CheckValue& m_value;
    mutable std::mutex m_mutex;
    std::condition_variable m_advanced;
    std::uint64_t m_added = 0;
    bool m_cancelled = false;
};

} // namespace velk
