#include "ChunkPipeline.h"

#include "ChunkWork.h"
#include "ChunkWorkers.h"
#include "FileFailure.h"
#include "InputFile.h"
#include "WorkBuffer.h"
#include "platform/files/ReplacingFile.h"
#include "platform/secure/SecureZero.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace velk {
namespace {

using Outcome = FileProgress::Outcome;

// The progress window redraws about this often, not after every chunk.
constexpr auto kReportInterval = std::chrono::milliseconds(20);

// A cipher thread's stack held key and text bits the compiler spilled from
// registers; it is wiped before the thread ends and its stack is reused.
__attribute__((noinline)) void wipeUsedStack()
{
    unsigned char scratch[32 * 1024];
    secureZero(scratch, sizeof scratch);
}

// The threads of a ChunkWorkers. A stop signal may land on any of them: its
// handler only notes it, and the calling thread acts on it. Joins in every case.
class WorkerThreads {
public:
    explicit WorkerThreads(ChunkWorkers& workers) : m_workers(workers) {}
    ~WorkerThreads() { stopAndJoin(); }

    /// Starts the flusher and `count` workers; false when a thread cannot be
    /// created, with every thread started so far ended.
    bool start(unsigned count)
    {
        m_threads.reserve(count + 1);
        bool started = true;
        try {
            m_threads.emplace_back([this] { m_workers.flushLoop(); });
            for (unsigned i = 0; i < count; ++i)
                m_threads.emplace_back([this] {
                    m_workers.workLoop();
                    wipeUsedStack();
                });
        } catch (const std::system_error&) {
            started = false;
        }
        if (!started)
            stopAndJoin();
        return started;
    }

    void stopAndJoin()
    {
        m_workers.stop();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    ChunkWorkers& m_workers;
    std::vector<std::thread> m_threads;
};

} // namespace

ChunkPipeline::ChunkPipeline(InputFile& input, ReplacingFile& output, ChunkWork& work,
                             FileProgress& progress)
    : m_input(input), m_output(output), m_work(work), m_progress(progress)
{
}

Outcome ChunkPipeline::run(std::uint64_t offset, unsigned threads)
{
    const Outcome outcome = threads == 0 ? runOnCallingThread(offset) : runThreaded(offset, threads);
    if (outcome != Outcome::Completed)
        return outcome;
    // The work covers the input as it was opened: bytes added or cut meanwhile
    // would be lost from the output, or leave it short, and bytes rewritten in
    // place would leave a mix of two states that never existed together.
    if (!m_input.unchanged()) {
        recordFileFailure(m_input.failure(), FileFailure::Reason::Changed);
        return Outcome::Failed;
    }
    // Flushed before the last look at Cancel, so that a Cancel confirmed while a
    // slow device takes the data still stops the file.
    if (!m_output.flushWritten())
        return Outcome::Failed;
    // Nothing is in place yet: a Cancel confirmed during the flush still stops the file.
    return m_progress.abortRequested() ? Outcome::Aborted : Outcome::Completed;
}

Outcome ChunkPipeline::runOnCallingThread(std::uint64_t offset)
{
    WorkBuffer current(kWorkChunkBytes);
    WorkBuffer next(kWorkChunkBytes);
    const std::uint64_t total = m_input.size();
    const std::uint64_t start = offset;
    std::uint64_t written = 0;
    ssize_t got = m_input.readFull(current.data(), kWorkChunkBytes);
    while (got > 0) {
        const auto consumed = static_cast<std::size_t>(got);
        // Alone on its thread, a chunk handed to the check value is hashed at once.
        if (!m_work.passInput(offset - start, current.data(), consumed) ||
            (m_work.keepsInput() && !m_work.waitPassed(offset - start + consumed)))
            return Outcome::Failed;
        const std::size_t length = m_work.prepare(current.data(), consumed);
        for (std::size_t at = 0; at < length; at += kWorkSliceBytes) {
            const std::size_t slice = std::min(kWorkSliceBytes, length - at);
            m_work.transform(current.data() + at, current.data() + at, slice / 8);
            if (m_progress.reportBytes(offset + std::min(at + slice, consumed), total))
                return Outcome::Aborted;
        }
        // Whether input follows decides how much of a decrypted last block is written.
        ssize_t following = 0;
        if (consumed == kWorkChunkBytes)
            following = m_input.readFull(next.data(), kWorkChunkBytes);
        if (following < 0)
            return Outcome::Failed;
        const std::size_t size = m_work.outputLength(current.data(), length, following == 0);
        if (!m_work.passOutput(written, current.data(), size) ||
            (!m_work.keepsInput() && !m_work.waitPassed(written + size)) ||
            !m_output.write(current.data(), size))
            return Outcome::Failed;
        written += size;
        offset += consumed;
        std::swap(current, next);
        got = following;
    }
    return got < 0 ? Outcome::Failed : Outcome::Completed;
}

Outcome ChunkPipeline::runThreaded(std::uint64_t offset, unsigned threads)
{
    ChunkWorkers workers(m_input, m_output, m_work, offset, m_output.appendedBytes());
    WorkerThreads running(workers);
    if (!running.start(threads)) {
        m_work.restart();
        return runOnCallingThread(offset); // chunks written so far are written again, in place
    }
    const Outcome outcome = reportUntilDone(workers, offset);
    // The flusher may be in the middle of a long flush, a worker in a write.
    running.stopAndJoin();
    return outcome;
}

Outcome ChunkPipeline::reportUntilDone(ChunkWorkers& workers, std::uint64_t offset)
{
    // The threads only count; the percentages and estimates are reported here, a
    // slice at a time and in order, as the work on one thread would report them.
    const std::uint64_t total = m_input.size();
    std::uint64_t reported = offset;
    for (;;) {
        const ChunkWorkers::Status status =
            workers.waitUntil(std::chrono::steady_clock::now() + kReportInterval);
        const std::uint64_t done = offset + status.doneBytes;
        // At least one report per wait, so that events run and an abort is seen
        // even while no slice gets done (a slow disk).
        do {
            reported = std::min<std::uint64_t>(reported + kWorkSliceBytes, done);
            if (m_progress.reportBytes(reported, total))
                return Outcome::Aborted;
        } while (reported < done);
        if (status.failed) {
            if (const FileFailure& input = workers.inputFailure(); input.reason != FileFailure::Reason::None)
                recordFileFailure(m_input.failure(), input.reason, input.error);
            return Outcome::Failed;
        }
        if (status.finished)
            return Outcome::Completed;
    }
}

} // namespace velk
