#include "CipherTextTag.h"

#include "CheckValue.h"

namespace velk {

bool CipherTextTag::add(std::uint64_t at, const std::uint8_t* data, std::size_t size)
{
    std::unique_lock lock(m_mutex);
    m_advanced.wait(lock, [&] { return m_cancelled || m_added == at; });
    if (m_cancelled)
        return false;
    // Hashing under the lock keeps the order; the next worker waits for it anyway.
    m_value.addCipherBlocks(data, size);
    m_added += size;
    m_advanced.notify_all();
    return true;
}

void CipherTextTag::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_advanced.notify_all();
}

void CipherTextTag::restart()
{
    std::lock_guard lock(m_mutex);
    m_value.restart();
    m_added = 0;
    m_cancelled = false;
}

std::uint64_t CipherTextTag::added() const
{
    std::lock_guard lock(m_mutex);
    return m_added;
}

} // namespace velk
