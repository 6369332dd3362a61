#include "ChunkWorkers.h"

#include "ChunkWork.h"
#include "InputFile.h"
#include "platform/files/ReplacingFile.h"

#include <algorithm>
#include <cerrno>

namespace velk {
namespace {

// Written bytes after which the flusher flushes everything written so far. A
// flush at the commit alone would cost about as much as all the rest: on virtual
// disks a flush is what moves the bytes to real storage, and starting writeback
// does not. Flushing from the first few chunks on keeps the device busy while
// the cipher runs; the flushes grow by themselves when the device is the slower.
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
      m_shift(outputStart % kWorkChunkBytes),
      m_chunks(m_inputBytes == 0 ? 0 : (m_inputBytes + m_shift + kWorkChunkBytes - 1) / kWorkChunkBytes)
{
}

std::uint64_t ChunkWorkers::chunkStart(std::uint64_t index) const
{
    if (index == 0)
        return 0;
    if (index >= m_chunks)
        return m_inputBytes;
    // A chunk that would start inside a short final block leaves that block to the
    // last chunk alone: its padding is drawn at random, so it is made only once.
    return std::min(index * kWorkChunkBytes - m_shift, m_inputBytes / kBlock * kBlock);
}

void ChunkWorkers::workLoop()
{
    // A chunk's bytes handed to the check value stay as they are until hashed, so
    // each worker turns through a few buffers and waits for a hash only when it
    // comes back to a buffer whose bytes are still not hashed.
    constexpr std::size_t kHeld = 3;
    // Room for the partial blocks on both sides of a chunk.
    WorkBuffer buffers[kHeld] = {WorkBuffer(kWorkChunkBytes + 2 * kBlock), WorkBuffer(kWorkChunkBytes + 2 * kBlock),
                                 WorkBuffer(kWorkChunkBytes + 2 * kBlock)};
    WorkBuffer output(m_work.keepsInput() ? kWorkChunkBytes + 2 * kBlock : 0);
    std::uint64_t handedUntil[kHeld] = {};
    std::uint64_t lastHanded = 0;
    for (std::size_t turn = 0; !m_stopping.load(std::memory_order_relaxed); ++turn) {
        const std::size_t slot = turn % kHeld;
        if (handedUntil[slot] != 0 && !m_work.waitPassed(handedUntil[slot]))
            break;
        const std::uint64_t index = m_nextChunk.fetch_add(1);
        if (index >= m_chunks)
            break;
        WorkBuffer& out = m_work.keepsInput() ? output : buffers[slot];
        if (!workOn(buffers[slot], out, index, handedUntil[slot]))
            break;
        lastHanded = std::max(lastHanded, handedUntil[slot]);
    }
    // The buffers go with this thread: whatever hashes must be done with them.
    m_work.waitPassed(lastHanded);
}

bool ChunkWorkers::workOn(WorkBuffer& buffer, WorkBuffer& out, std::uint64_t index, std::uint64_t& handedUntil)
{
    // The chunk's own bytes, [begin, end) of the input; its whole blocks are read
    // and ciphered, so a block cut by a chunk edge is ciphered on both sides (the
    // same bytes each time) and each side writes its own part.
    const std::uint64_t begin = chunkStart(index);
    const std::uint64_t end = chunkStart(index + 1);
    const bool last = index + 1 == m_chunks;
    const std::uint64_t readFrom = begin / kBlock * kBlock;
    const std::uint64_t readTo = last ? end : (end + kBlock - 1) / kBlock * kBlock;
    const auto consumed = static_cast<std::size_t>(readTo - readFrom);
    const ssize_t got = m_input.readAt(buffer.data(), consumed, m_inputStart + readFrom);
    if (got < 0 || static_cast<std::size_t>(got) < consumed) {
        fail(got < 0 ? FileFailure{FileFailure::Reason::System, errno} : FileFailure{FileFailure::Reason::Changed});
        return false;
    }
    const std::size_t skip = static_cast<std::size_t>(begin - readFrom);
    const std::size_t own = static_cast<std::size_t>(end - readFrom);
    if (!m_work.passInput(begin, buffer.data() + skip, own - skip))
        return false;
    if (m_work.keepsInput())
        handedUntil = end;
    const std::size_t length = m_work.prepare(buffer.data(), consumed);
    for (std::size_t at = 0; at < length; at += kWorkSliceBytes) {
        if (m_stopping.load(std::memory_order_relaxed))
            return false;
        const std::size_t slice = std::min(kWorkSliceBytes, length - at);
        m_work.transform(buffer.data() + at, out.data() + at, slice / 8);
        // Progress counts the chunk's own input bytes; the padding of a final
        // piece is none.
        m_doneBytes += std::clamp(at + slice, skip, own) - std::clamp(at, skip, own);
    }
    const std::size_t upTo = last ? m_work.outputLength(out.data(), length, true) : own;
    const std::size_t size = upTo > skip ? upTo - skip : 0;
    if (!m_work.passOutput(begin, out.data() + skip, size))
        return false;
    if (!m_work.keepsInput())
        handedUntil = begin + size;
    if (!m_output.writeAt(m_outputStart + begin, out.data() + skip, size)) {
        fail({});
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
            fail({});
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

void ChunkWorkers::fail(FileFailure inputFailure)
{
    std::lock_guard lock(m_mutex);
    if (!m_failed) {
        m_failed = true;
        m_inputFailure = inputFailure;
    }
    m_stopping = true;
    m_work.cancel();
    m_statusChanged.notify_all();
    m_flushWanted.notify_all();
}

void ChunkWorkers::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_stopping = true;
    // Once every chunk is written every byte was handed over, and the hashing of
    // the last of them must run to its end.
    if (m_chunksWritten != m_chunks)
        m_work.cancel();
    m_statusChanged.notify_all();
    m_flushWanted.notify_all();
}

} // namespace velk
