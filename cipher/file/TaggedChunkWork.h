#pragma once

#include "ChunkWork.h"
#include "CipherTextTag.h"

namespace velk {

/// Chunk work whose cipher blocks feed the file's tag, when the file has one: the
/// tag's waits, its cancel and its restart follow the chunks'.
class TaggedChunkWork : public ChunkWork {
public:
    /// `tag` may be null: a file without a check value.
    explicit TaggedChunkWork(CipherTextTag* tag) : m_tag(tag) {}

    bool waitPassed(std::uint64_t end) override { return !m_tag || m_tag->waitHashed(end); }
    void cancel() override
    {
        if (m_tag)
            m_tag->cancel();
    }
    void restart() override
    {
        if (m_tag)
            m_tag->restart();
    }

protected:
    /// Hands `size` cipher bytes starting `at` bytes in to the tag; true without one.
    bool passToTag(std::uint64_t at, const std::uint8_t* data, std::size_t size)
    {
        return !m_tag || m_tag->add(at, data, size);
    }

    CipherTextTag* const m_tag;
};

} // namespace velk
