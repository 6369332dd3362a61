#include "ChunkWorkers.h"

#include "ChunkWork.h"
#include "InputFile.h"
#include "platform/files/ReplacingFile.h"

#include <algorithm>
#include <cerrno>

namespace velk {
namespace {

// Written bytes after which the flusher flushes them. Handing the device its
// work while the cipher runs leaves little for the flush at the commit, which
// otherwise costs about as much as all the rest: on virtual disks a flush is
// what moves the bytes to real storage, and starting writeback alone does not.
// Small flushes cost little more than one large one.
constexpr std::uint64_t kFlushBytes = 4u << 20;

} // namespace

ChunkWorkers::ChunkWorkers(InputFile& input, ReplacingFile& output, ChunkWork& work,
                           std::uint64_t inputStart, std::uint64_t outputStart)
    : m_input(input),
      m_output(output),
      m_work(work),
      m_inputStart(inputStart),
      m_outputStart(outputStart),
      m_inputBytes(input.size() > inputStart ? input.size() - inputStart : 0),
      m_chunks((m_inputBytes + kWorkChunkBytes - 1) / kWorkChunkBytes)
{
}

void ChunkWorkers::workLoop()
{
    WorkBuffer buffer(kWorkChunkBytes);
    while (!m_stopping.load(std::memory_order_relaxed)) {
        const std::uint64_t index = m_nextChunk.fetch_add(1);
        if (index >= m_chunks || !workOn(buffer, index))
            return;
    }
}

bool ChunkWorkers::workOn(WorkBuffer& buffer, std::uint64_t index)
{
    const std::uint64_t offset = index * kWorkChunkBytes;
    const auto consumed = static_cast<std::size_t>(std::min<std::uint64_t>(kWorkChunkBytes, m_inputBytes - offset));
    const ssize_t got = m_input.readAt(buffer.data(), consumed, m_inputStart + offset);
    if (got < 0 || static_cast<std::size_t>(got) < consumed) {
        fail(got < 0 ? errno : 0, got >= 0);
        return false;
    }
    const std::size_t length = m_work.prepare(buffer.data(), consumed);
    for (std::size_t at = 0; at < length; at += kWorkSliceBytes) {
        if (m_stopping.load(std::memory_order_relaxed))
            return false;
        const std::size_t slice = std::min(kWorkSliceBytes, length - at);
        m_work.transform(buffer.data() + at, slice / 8);
        // Progress counts input bytes: the padding of a final piece is none.
        m_doneBytes += std::min(at + slice, consumed) - std::min(at, consumed);
    }
    const std::size_t size = m_work.outputLength(buffer.data(), length, index + 1 == m_chunks);
    if (!m_output.writeAt(m_outputStart + offset, buffer.data(), size)) {
        fail(0, false);
        return false;
    }

    std::lock_guard lock(m_mutex);
    m_writtenBytes += size;
    if (++m_chunksWritten == m_chunks) {
        m_statusChanged.notify_all();
        m_flushWanted.notify_all();
    } else if (m_writtenBytes - m_flushedBytes >= kFlushBytes) {
        m_flushWanted.notify_one();
    }
    return true;
}

void ChunkWorkers::flushLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_flushWanted.wait(lock, [&] {
            return m_stopped || m_failed || m_chunksWritten == m_chunks ||
                   m_writtenBytes - m_flushedBytes >= kFlushBytes;
        });
        // The commit flushes the rest.
        if (m_stopped || m_failed || m_chunksWritten == m_chunks)
            return;
        const std::uint64_t flushing = m_writtenBytes;
        lock.unlock();
        const bool flushed = m_output.flushWritten();
        lock.lock();
        if (!flushed) {
            lock.unlock();
            fail(0, false);
            return;
        }
        m_flushedBytes = flushing;
    }
}

ChunkWorkers::Status ChunkWorkers::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_statusChanged.wait_until(lock, deadline, [&] { return m_failed || m_chunksWritten == m_chunks; });
    return {m_doneBytes, m_chunksWritten == m_chunks && !m_failed, m_failed};
}

void ChunkWorkers::fail(int readError, bool shrank)
{
    std::lock_guard lock(m_mutex);
    if (!m_failed) {
        m_failed = true;
        m_readError = readError;
        m_inputShrank = shrank;
    }
    m_stopping = true;
    m_statusChanged.notify_all();
    m_flushWanted.notify_all();
}

void ChunkWorkers::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_stopping = true;
    m_statusChanged.notify_all();
    m_flushWanted.notify_all();
}

} // namespace velk
