#pragma once

#include "FileFailure.h"
#include "WorkBuffer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace velk {

class ChunkWork;
class InputFile;
class ReplacingFile;

/// The shared state of a threaded ChunkPipeline and the loops its threads run.
/// Each worker takes the next chunk of the input, reads it at its offset, ciphers
/// it and writes it at its place in the output, so that a chunk stays on one core
/// from the read to the write and no thread waits for another; the flusher
/// flushes what was written, a few chunks at a time, while the rest is made.
/// Chunks are cut where the output crosses a multiple of the chunk size, so that
/// each is written whole into the page cache's own units and no two chunks share
/// a page. The input's size when it was opened bounds the work: a file found
/// shorter than that fails as changed. Nothing here touches the progress display.
class ChunkWorkers {
public:
    /// The input from `inputStart` to its size, into the output from `outputStart`.
    ChunkWorkers(InputFile& input, ReplacingFile& output, ChunkWork& work, std::uint64_t inputStart,
                 std::uint64_t outputStart);

    /// Thread bodies; each returns at the end of the work, on a failure or once
    /// stop() was called.
    void workLoop();
    void flushLoop();

    /// What the calling thread sees of the work.
    struct Status {
        std::uint64_t doneBytes = 0; ///< input bytes ciphered so far
        bool finished = false;       ///< every chunk written
        bool failed = false;         ///< a read or write failed, or the input shrank
    };
    /// Waits until the work is finished or failed, or until `deadline`.
    Status waitUntil(std::chrono::steady_clock::time_point deadline);

    /// After a failed run: why the input failed (a read error, or the input found
    /// shorter than its size); Reason::None when the output failed, whose own
    /// error then says why.
    const FileFailure& inputFailure() const { return m_inputFailure; }

    /// Makes every loop return within one slice of its current work.
    void stop();

private:
    static constexpr std::uint64_t kBlock = 8;

    /// Where chunk `index` starts, in input bytes after the input's start.
    std::uint64_t chunkStart(std::uint64_t index) const;
    /// Works on chunk `index`, read into `buffer` and ciphered into `out` (which
    /// may be `buffer`); `handedUntil` gets the end of what was handed to the
    /// work's check value from `buffer`.
    bool workOn(WorkBuffer& buffer, WorkBuffer& out, std::uint64_t index, std::uint64_t& handedUntil);
    void fail(FileFailure inputFailure);

    InputFile& m_input;
    ReplacingFile& m_output;
    ChunkWork& m_work;
    const std::uint64_t m_inputStart;
    const std::uint64_t m_outputStart;
    const std::uint64_t m_inputBytes;
    const std::uint64_t m_shift; ///< where the output starts within a chunk
    const std::uint64_t m_chunks;

    std::atomic<std::uint64_t> m_nextChunk{0};
    std::atomic<std::uint64_t> m_doneBytes{0};
    std::atomic<bool> m_stopping{false}; ///< stopped or failed, seen between slices

    std::mutex m_mutex;
    std::condition_variable m_statusChanged; // calling thread waits
    std::condition_variable m_flushWanted;   // flusher waits
    std::uint64_t m_chunksWritten = 0;
    std::uint64_t m_writtenBytes = 0;
    std::uint64_t m_flushedBytes = 0;
    bool m_failed = false;
    bool m_stopped = false;
    FileFailure m_inputFailure;
};

} // namespace velk
