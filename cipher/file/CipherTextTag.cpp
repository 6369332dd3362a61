#include "CipherTextTag.h"

#include "CheckValue.h"

#include <atomic>
#include <chrono>

namespace velk {
namespace {

std::atomic<bool> g_metering{false};
std::atomic<std::uint64_t> g_meteredNanoseconds{0};

// Adds the bytes to `value`, timed when the meter runs. The steady clock is read
// without a system call, where a thread's own processor-time clock costs one per
// reading, which would add to the very times being compared; a hash takes tens of
// microseconds, rarely long enough to lose its core.
void hash(CheckValue& value, const std::uint8_t* data, std::size_t size)
{
    if (!g_metering.load(std::memory_order_relaxed)) {
        value.addCipherBlocks(data, size);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    value.addCipherBlocks(data, size);
    g_meteredNanoseconds += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

void startTagMeter()
{
    g_meteredNanoseconds = 0;
    g_metering = true;
}

std::uint64_t tagMeterNanoseconds() { return g_meteredNanoseconds; }

bool CipherTextTag::add(std::uint64_t at, const std::uint8_t* data, std::size_t size)
{
    std::unique_lock lock(m_mutex);
    if (m_cancelled)
        return false;
    if (size == 0)
        return true;
    m_waiting.emplace(at, Piece{data, size});
    if (m_hashing || m_waiting.begin()->first != m_added)
        return true; // whoever hashes, or hands in the bytes before these, takes them
    m_hashing = true;
    while (!m_cancelled && !m_waiting.empty() && m_waiting.begin()->first == m_added) {
        const Piece piece = m_waiting.begin()->second;
        m_waiting.erase(m_waiting.begin());
        // Hashed outside the lock: the other workers hand in and go on meanwhile.
        lock.unlock();
        hash(m_value, piece.data, piece.size);
        lock.lock();
        m_added += piece.size;
        m_advanced.notify_all();
    }
    m_hashing = false;
    m_advanced.notify_all();
    return true;
}

bool CipherTextTag::waitHashed(std::uint64_t end)
{
    std::unique_lock lock(m_mutex);
    m_advanced.wait(lock, [&] { return m_added >= end || (m_cancelled && !m_hashing); });
    return m_added >= end;
}

void CipherTextTag::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_waiting.clear();
    m_advanced.notify_all();
}

void CipherTextTag::restart()
{
    std::lock_guard lock(m_mutex);
    m_value.restart();
    m_waiting.clear();
    m_added = 0;
    m_cancelled = false;
}

std::uint64_t CipherTextTag::added() const
{
    std::lock_guard lock(m_mutex);
    return m_added;
}

} // namespace velk
