/*
 * Moves a file through a fixed ring of buffers with one reading thread, several ciphering threads
 * and one writing thread. Chunks are numbered from 0 and take buffers in turn; m_published,
 * m_claiming and m_written, guarded by m_mutex, say how far each stage has come. Slices are
 * claimed through atomics without the lock, and a buffer returns to the reader only after its
 * chunk is written. A failure is only recorded, and the other loops end when stop() is called.
 */
#include "ChunkRing.h"

#include "ChunkWork.h"
#include "InputFile.h"
#include "platform/files/ReplacingFile.h"

#include <algorithm>

namespace velk {
namespace {

// Written bytes after which the writer asks the device to start on them: the
// flush at the commit then finds little left, and the disk works while the
// cipher does instead of after it.
constexpr std::uint64_t kWritebackBytes = 4u << 20;

} // namespace

ChunkRing::ChunkRing(InputFile& input, ReplacingFile& output, ChunkWork& work)
    : m_input(input), m_output(output), m_work(work)
{
    for (Chunk& c : m_chunks)
        c.data.resize(kWorkChunkBytes);
}

void ChunkRing::readLoop()
{
    for (std::uint64_t sequence = 0;; ++sequence) {
        {
            std::unique_lock lock(m_mutex);
            // Chunk 8 shares its buffer with chunk 0 in a ring of eight, so it waits until
            // m_written reaches 1.
            m_spaceFreed.wait(lock, [&] { return m_stopped || sequence < m_written + m_chunks.size(); });
            if (m_stopped)
                return;
        }
        // The buffer is free: no other thread looks at it until it is published.
        Chunk& c = chunk(sequence);
        const ssize_t got = m_input.readFull(c.data.data(), kWorkChunkBytes);
        if (got < 0) {
            fail();
            return;
        }
        const auto consumed = static_cast<std::size_t>(got);
        const std::size_t length = consumed > 0 ? m_work.prepare(c.data.data(), consumed) : 0;

        std::lock_guard lock(m_mutex);
        // A full chunk cannot tell whether it is the last; only the next read shows that. The
        // previous chunk is still in its buffer, since writable() holds it back until endKnown is
        // set.
        if (sequence > 0) {
            Chunk& previous = chunk(sequence - 1);
            previous.endKnown = true;
            previous.last = consumed == 0;
        }
        if (consumed > 0) {
            c.consumed = consumed;
            c.length = length;
            // Rounded up, so a length of two slices and 8 bytes makes three slices, the last one
            // short.
            c.slices = (length + kWorkSliceBytes - 1) / kWorkSliceBytes;
            c.claimed = 0;
            c.ciphered = 0;
            c.endKnown = c.last = consumed < kWorkChunkBytes;
            ++m_published;
        }
        const bool ended = consumed < kWorkChunkBytes;
        m_inputEnded = ended;
        // All cipher threads can share the new chunk. The writer is woken too, because the
        // previous chunk may just have become writable or the input may have ended.
        m_chunkRead.notify_all();
        m_chunkReady.notify_one();
        if (ended)
            return;
    }
}

void ChunkRing::cipherLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_chunkRead.wait(lock, [&] { return m_stopped || m_claiming < m_published || m_inputEnded; });
        // Nothing left to claim after the wait means that the input has ended.
        if (m_stopped || m_claiming == m_published)
            return;
        const std::uint64_t sequence = m_claiming;
        Chunk& c = chunk(sequence);
        // Counted under the lock before any slice is claimed, which keeps the buffer from being
        // written or refilled while this thread uses it.
        ++c.workers;
        lock.unlock();

        std::size_t index = 0;
        // fetch_add gives each index to one thread. Each thread leaves with an index past the end,
        // so two threads on 3 slices can leave `claimed` at 5.
        while (!m_stopping.load(std::memory_order_relaxed) &&
               (index = c.claimed.fetch_add(1)) < c.slices) {
            const std::size_t at = kWorkSliceBytes * index;
            const std::size_t size = std::min(kWorkSliceBytes, c.length - at);
            m_work.transform(c.data.data() + at, size / 8);
            // Progress counts input bytes: the padding of a final piece is none.
            m_doneBytes += std::min(at + size, c.consumed) - std::min(at, c.consumed);
            ++c.ciphered;
        }

        // Several threads leave the same chunk, but only the first still finds m_claiming at its
        // number and moves it on.
        lock.lock();
        // Every slice of the chunk is handed out: claims go on with the next one.
        if (m_claiming == sequence)
            ++m_claiming;
        if (--c.workers == 0 && c.ciphered == c.slices)
            m_chunkReady.notify_one();
    }
}

// Call with m_mutex held. Finished slices alone are not enough: a thread may still be making its
// last, failing claim on the chunk, and reuse would reset the counter under it.
bool ChunkRing::writable(std::uint64_t sequence)
{
    if (sequence >= m_published)
        return false;
    const Chunk& c = chunk(sequence);
    return c.ciphered == c.slices && c.workers == 0 && c.endKnown;
}

void ChunkRing::writeLoop()
{
    std::uint64_t unflushed = 0;
    for (std::uint64_t sequence = 0;; ++sequence) {
        std::unique_lock lock(m_mutex);
        m_chunkReady.wait(lock, [&] {
            return m_stopped || writable(sequence) || (m_inputEnded && sequence == m_published);
        });
        if (m_stopped)
            return;
        // Not stopped and not writable leaves only the end of the input with every chunk written;
        // an empty input gets here at sequence 0.
        if (!writable(sequence)) {
            m_finished = true;
            m_statusChanged.notify_all();
            return;
        }
        Chunk& c = chunk(sequence);
        // Once writable, the chunk stays unchanged until m_written grows, so the slow write can
        // run without the lock.
        const bool last = c.last;
        lock.unlock();

        const std::size_t size = m_work.outputLength(c.data.data(), c.length, last);
        if (!m_output.write(c.data.data(), size)) {
            fail();
            return;
        }
        unflushed += size;
        if (unflushed >= kWritebackBytes) {
            m_output.startWriteback();
            unflushed = 0;
        }

        lock.lock();
        ++m_written;
        m_spaceFreed.notify_one();
    }
}

ChunkRing::Status ChunkRing::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_statusChanged.wait_until(lock, deadline, [&] { return m_finished || m_failed; });
    return {m_doneBytes, m_finished, m_failed};
}

// Wakes only the calling thread. The other loops may wait for a chunk that will not come, so the
// caller must follow with stop().
void ChunkRing::fail()
{
    std::lock_guard lock(m_mutex);
    m_failed = true;
    m_statusChanged.notify_all();
}

void ChunkRing::stop()
{
    // Set under the lock, so that no loop can test its condition, miss the change and then sleep
    // through the notification.
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_stopping = true;
    m_spaceFreed.notify_all();
    m_chunkRead.notify_all();
    m_chunkReady.notify_all();
    m_statusChanged.notify_all();
}

} // namespace velk
